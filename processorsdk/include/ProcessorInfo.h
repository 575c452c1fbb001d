#pragma once
// The processor's information record and its generations. The host copies the
// record field by field and writes parts of it back, so every offset below is
// binary interface between the plug-in bundle and the processor library.

#include <cstddef>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** Level-1 record: what every host reads. */
struct Info
{
    int32_t parameterCount; // number of parameter ids
    int32_t outputCount;    // audio output channels the host must supply
    int32_t inputCount;     // audio input channels
};

/** Level-2 record: adds the slice-based processing fields. */
struct Info_V2 : Info
{
    int32_t auxiliaryCount; // auxiliary buffers the host supplies with every block
    int32_t sliceSize;      // frames per render call; the host writes it back
    int32_t interfaceLevel; // generation of the processor interface answered
};

/** Level-3 record: level-3 hosts read the same six fields as level-2 hosts. */
struct Info_V3 : Info_V2
{
};

/** Level-4 record: adds the capacity of the block record's extra event list. */
struct Info_V4 : Info_V3
{
    int32_t listCapacity;
};

/** The level-5 fields without an interface table, as a processor object embeds
    them for level-5 hosts (the host writes the slice size back into it). */
struct InfoRecord_V5 : Info_V4
{
    bool infoFlag; // kept by the host; when set it does not collect MIDI output
};

/** Level-5 record: the first generation with an interface table (virtual
    destructor only); the Info_V4 fields follow the table at offset 8. */
struct Info_V5 : Info_V4
{
    virtual ~Info_V5() = default;

    bool infoFlag;
};

/** Level-6 record, the full record a level-6 to level-9 processor owns and
    hands out through its information slot. */
struct Info_V6 : Info_V5
{
    int32_t partCount;   // per-part note pages returned with each block
    float minSampleRate; // lowest accepted sample rate (read by level-9 hosts)
    float maxSampleRate; // highest accepted sample rate (read by level-9 hosts)
};

// The layouts the host relies on. offsetof on records with an interface table
// is conditionally supported; GCC and Clang give the Itanium layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(Info) == 12, "level-1 record is three int32");
static_assert(sizeof(Info_V2) == 24 && sizeof(Info_V3) == 24, "levels 2 and 3 read 24 bytes");
static_assert(offsetof(Info_V2, auxiliaryCount) == 12 && offsetof(Info_V2, sliceSize) == 16 &&
                  offsetof(Info_V2, interfaceLevel) == 20,
              "level-2 fields");
static_assert(sizeof(Info_V4) == 28 && offsetof(Info_V4, listCapacity) == 24, "level-4 record");
static_assert(sizeof(InfoRecord_V5) == 32 && offsetof(InfoRecord_V5, infoFlag) == 28,
              "embedded level-5 record (29 bytes used)");
static_assert(offsetof(Info_V5, parameterCount) == 8 && offsetof(Info_V5, infoFlag) == 36,
              "Info_V5: table, then the Info_V4 fields at 8, then the flag");
static_assert(sizeof(Info_V6) == 56, "Info_V6 is 56 bytes");
static_assert(offsetof(Info_V6, parameterCount) == 8 && offsetof(Info_V6, outputCount) == 12 &&
                  offsetof(Info_V6, inputCount) == 16 && offsetof(Info_V6, auxiliaryCount) == 20 &&
                  offsetof(Info_V6, sliceSize) == 24 && offsetof(Info_V6, interfaceLevel) == 28 &&
                  offsetof(Info_V6, listCapacity) == 32 && offsetof(Info_V6, infoFlag) == 36 &&
                  offsetof(Info_V6, partCount) == 40 && offsetof(Info_V6, minSampleRate) == 44 &&
                  offsetof(Info_V6, maxSampleRate) == 48,
              "Info_V6 field offsets");
#pragma GCC diagnostic pop
} // namespace Processor
} // namespace Quilvane
