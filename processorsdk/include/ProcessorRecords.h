#pragma once
// The fixed records that cross the processor interface: MIDI messages,
// parameter changes, data packets, per-part note lists and the parameter
// information record. Their layouts are binary interface.

#include <cstddef>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** One MIDI message (16 bytes), used in both directions. */
struct MidiRecord
{
    uint8_t bytes[3];     // status byte and two data bytes
    uint8_t zero;         // always 0
    int32_t sampleOffset; // frame offset in the host's block (host side); the processor writes 0
    int64_t length;       // message length, 3
};

/** One parameter change (12 bytes), host to processor and back. */
struct ParameterChange
{
    int32_t id;
    int32_t sampleOffset; // frame offset in the host's block (host side); the processor writes 0
    float value;          // normalised position 0 to 1
};

/** One data packet (24 bytes), host to processor and back. The bytes belong to
    the sender and stay valid until the next block. */
struct DataPacket
{
    int32_t id;
    int32_t padding;
    int64_t size; // in bytes
    void* data;
};

/** A per-part note list that the block record points to. */
struct PartNotes
{
    int32_t count;
    int32_t padding;
    const MidiRecord* records;
};

/** Parameter information (288 bytes), filled by the processor into a record
    that the host has prepared with its defaults. */
struct ParameterInfoRecord
{
    static constexpr size_t kNameSize = 256;
    static constexpr int32_t kValueParameter = 1;
    static constexpr int32_t kDataParameter = 0;

    char name[kNameSize]; // NUL-terminated
    float minimum;        // host default 0.0
    float maximum;        // host default 1.0
    int32_t valueCount;   // discrete values the host expects; 0 = continuous (host default)
    int32_t reserved1;
    int32_t kind; // kValueParameter or kDataParameter
    int32_t reserved2;
    int64_t dataSize; // bytes of a data parameter
};

static_assert(sizeof(MidiRecord) == 16 && offsetof(MidiRecord, length) == 8, "MIDI record");
static_assert(sizeof(ParameterChange) == 12 && offsetof(ParameterChange, value) == 8, "parameter change");
static_assert(sizeof(DataPacket) == 24 && offsetof(DataPacket, size) == 8 && offsetof(DataPacket, data) == 16,
              "data packet");
static_assert(sizeof(PartNotes) == 16 && offsetof(PartNotes, records) == 8, "per-part notes");
static_assert(sizeof(ParameterInfoRecord) == 288, "parameter information record");
static_assert(offsetof(ParameterInfoRecord, minimum) == 256 && offsetof(ParameterInfoRecord, maximum) == 260 &&
                  offsetof(ParameterInfoRecord, valueCount) == 264 && offsetof(ParameterInfoRecord, kind) == 272 &&
                  offsetof(ParameterInfoRecord, dataSize) == 280,
              "parameter information offsets");
} // namespace Processor
} // namespace Quilvane
