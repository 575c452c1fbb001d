#pragma once
// The block record: what the host hands the processor for one render call and
// what the processor hands back. Owned by the host; the output lists it points
// to belong to the processor and stay valid until the next block.

#include "ProcessorRecords.h"

#include <cstddef>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** The host's own transport words at the start of the record (the processor
    does not read them). */
struct HostTransportHeader
{
    int32_t offline;
    float sampleRate;
    float tempo;
    uint8_t playing;
};

/** A list the record points to: a count and the records. */
template <class T>
struct RecordList
{
    uint32_t count;
    T* records;
};

/** One block of processing. Counts are unsigned 32-bit unless marked. */
struct QuilvaneProcessData
{
    HostTransportHeader header;

    float** outputs; // output channel buffers; the processor fills them, cleared unless given at +0 (kRenderGiven*)
    float** inputs;  // input channel buffers; read only: the processor does not write them (the
                     // host keeps them at +0 beyond what it copied in, and skips clearing them at rest)
    uint32_t inputCount;
    uint32_t outputCount;
    uint32_t frameCount; // frames in every buffer of this call

    RecordList<const MidiRecord> midiIn;            // delivered through QueueMidiMessage
    RecordList<const ParameterChange> parametersIn; // delivered through SetParameterValue
    RecordList<const DataPacket> dataIn;            // delivered through SetDataParameter
    RecordList<ParameterChange> parametersOut;      // the host's array of 4096
    RecordList<const DataPacket> dataOut;           // the processor's packet list
    RecordList<const MidiRecord> midiOut;           // written by the processor's render call

    float** auxiliaryBuffers; // cleared by the processor's render call unless given at +0 (kRenderGivenFeedbackZero)
    uint32_t auxiliaryCount;  // at most 255

    int32_t offline; // 1 when the host renders offline
    float sampleRate;
    float tempo; // beats per minute; 120 when the host gives none
    uint8_t playing;
    float songPosition; // in quarter notes

    const void* extraEvents; // at most listCapacity entries (interface level 4 and above); read only:
                             // the processor does not write them
    uint32_t extraEventCount;

    PartNotes** parts; // per-part note lists, written by the processor's render call
    uint32_t partCount;

    int32_t hostWord;
    float hostValue;

    /** What the host knows of the buffers it hands in (kRenderGiven* bits, or 0), and on
        return what the render call knows of the buffers it handed back (kRenderReport*
        bits). The host sets it before each call, and clears it before the first; the
        processor reads the given bits before it writes the word, and a processor that does
        not report leaves no kRenderReport* bit set (it may leave the given bits). */
    uint32_t renderReport;
};

/** Every feedback buffer (auxiliaryBuffers) holds +0 over the call's frames. */
constexpr uint32_t kRenderReportFeedbackZero = 1u;
/** Every output buffer holds +0 over the call's frames. */
constexpr uint32_t kRenderReportOutputsZero = 2u;

/** Given by the host: every feedback buffer already holds +0 over the call's frames, so
    the processor need not clear it. Bits apart from the report's, so that a word a host
    hands back unchanged, or a processor that never reads it, gives nothing. */
constexpr uint32_t kRenderGivenFeedbackZero = 1u << 8;
/** Given by the host: every output buffer already holds +0 over the call's frames. */
constexpr uint32_t kRenderGivenOutputsZero = 1u << 9;
/** Given by the host: the call runs in the default floating-point environment with
    denormal inputs and results flushed to zero (on x86 the SSE control at its defaults
    with flush-to-zero and denormals-are-zero set, the x87 unit at its defaults), the
    environment the processor's render would set for itself; it then need not. */
constexpr uint32_t kRenderGivenFlushing = 1u << 10;

/** Given by the host in these bits (a count, 0 to 255): the call may render up to this
    many further slices after the first, one after the other in this call, each the same
    call again as the host would make it next: the record as it stands (the host asks only
    for a slice that brings no MIDI, parameter value or input audio, with the transport
    stopped), the events cleared before each, the outputs and feedback buffers given at +0.
    The processor renders a further slice only after one that left every output and
    feedback buffer at +0 and put nothing in any output list (MIDI, part notes, parameter
    changes); the record then holds what the last slice rendered handed back. A host that
    asks hands out +0 for the frames of every slice before the last. */
constexpr uint32_t kRenderGivenRestSlicesShift = 16;
/** Reported by the processor in these bits: how many further slices it rendered (never
    more than the host asked for; 0 from a processor that does not know the count). */
constexpr uint32_t kRenderReportRestSlicesShift = 24;
/** The largest count of either field. */
constexpr uint32_t kRestSlicesLargest = 255;

static_assert(sizeof(HostTransportHeader) == 16, "host header: 13 bytes used");
static_assert(offsetof(QuilvaneProcessData, outputs) == 16 && offsetof(QuilvaneProcessData, inputs) == 24 &&
                  offsetof(QuilvaneProcessData, inputCount) == 32 && offsetof(QuilvaneProcessData, outputCount) == 36 &&
                  offsetof(QuilvaneProcessData, frameCount) == 40,
              "audio fields");
static_assert(sizeof(RecordList<const MidiRecord>) == 16 && offsetof(RecordList<const MidiRecord>, records) == 8,
              "a list is a count and a pointer");
static_assert(offsetof(QuilvaneProcessData, midiIn) == 48 && offsetof(QuilvaneProcessData, parametersIn) == 64 &&
                  offsetof(QuilvaneProcessData, dataIn) == 80,
              "input lists");
static_assert(offsetof(QuilvaneProcessData, parametersOut) == 96 && offsetof(QuilvaneProcessData, dataOut) == 112 &&
                  offsetof(QuilvaneProcessData, midiOut) == 128,
              "output lists");
static_assert(offsetof(QuilvaneProcessData, auxiliaryBuffers) == 144 &&
                  offsetof(QuilvaneProcessData, auxiliaryCount) == 152 &&
                  offsetof(QuilvaneProcessData, offline) == 156 && offsetof(QuilvaneProcessData, sampleRate) == 160 &&
                  offsetof(QuilvaneProcessData, tempo) == 164 && offsetof(QuilvaneProcessData, playing) == 168 &&
                  offsetof(QuilvaneProcessData, songPosition) == 172,
              "auxiliary buffers and transport");
static_assert(offsetof(QuilvaneProcessData, extraEvents) == 176 &&
                  offsetof(QuilvaneProcessData, extraEventCount) == 184 &&
                  offsetof(QuilvaneProcessData, parts) == 192 && offsetof(QuilvaneProcessData, partCount) == 200 &&
                  offsetof(QuilvaneProcessData, hostWord) == 204 && offsetof(QuilvaneProcessData, hostValue) == 208 &&
                  offsetof(QuilvaneProcessData, renderReport) == 212,
              "extra events, parts, host words and the render report");
static_assert(sizeof(QuilvaneProcessData) == 216, "block record");
} // namespace Processor
} // namespace Quilvane
