#pragma once

// The binary interface between a VST2 host and a plug-in on 64-bit Linux: the
// effect record the plug-in hands to the host, the host callback and the
// dispatcher codes, events, editor rectangle and time information that this
// plug-in and our test host use. Written from the interface's published
// layout; only what is used is named.

#include <cstddef>
#include <cstdint>

namespace Quilvane::Vst2
{
struct AEffect;

/** The host's callback: (effect, opcode, index, value, pointer, float) → answer. */
using HostCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt);
using DispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                         void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, std::int32_t frames);
using SetParameterProc = void (*)(AEffect* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, std::int32_t index);

/** 'VstP', the first field of every effect record. */
inline constexpr std::int32_t kEffectMagic = 0x56737450;

/** The effect record. Field order and widths are the interface. */
struct AEffect
{
    std::int32_t magic = kEffectMagic;
    DispatcherProc dispatcher = nullptr;
    ProcessProc process = nullptr; // the accumulating form, long unused; kept pointing at processReplacing
    SetParameterProc setParameter = nullptr;
    GetParameterProc getParameter = nullptr;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t flags = 0;
    std::intptr_t reserved1 = 0;
    std::intptr_t reserved2 = 0;
    std::int32_t initialDelay = 0;
    std::int32_t realQualities = 0;
    std::int32_t offQualities = 0;
    float ioRatio = 1.0f;
    void* object = nullptr; // the plug-in's own object
    void* user = nullptr;   // the host's
    std::int32_t uniqueID = 0;
    std::int32_t version = 0;
    ProcessProc processReplacing = nullptr;
    ProcessDoubleProc processDoubleReplacing = nullptr;
    char future[56] = {};
};

/** Effect flags. */
enum EffectFlags : std::int32_t
{
    kFlagHasEditor = 1 << 0,
    kFlagCanReplacing = 1 << 4,
    kFlagProgramChunks = 1 << 5,
    kFlagIsSynth = 1 << 8,
    kFlagNoSoundInStop = 1 << 9
};

/** Dispatcher opcodes (host to plug-in). */
enum EffectOpcode : std::int32_t
{
    kEffOpen = 0,
    kEffClose = 1,
    kEffSetProgram = 2,
    kEffGetProgram = 3,
    kEffSetProgramName = 4,
    kEffGetProgramName = 5,
    kEffGetParamLabel = 6,
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffSetSampleRate = 10,
    kEffSetBlockSize = 11,
    kEffMainsChanged = 12,
    kEffEditGetRect = 13,
    kEffEditOpen = 14,
    kEffEditClose = 15,
    kEffEditIdle = 19,
    kEffGetChunk = 23,
    kEffSetChunk = 24,
    kEffProcessEvents = 25,
    kEffCanBeAutomated = 26,
    kEffString2Parameter = 27,
    kEffGetProgramNameIndexed = 29,
    kEffGetPlugCategory = 35,
    kEffSetBypass = 44,
    kEffGetEffectName = 45,
    kEffGetVendorString = 47,
    kEffGetProductString = 48,
    kEffGetVendorVersion = 49,
    kEffVendorSpecific = 50,
    kEffCanDo = 51,
    kEffGetTailSize = 52,
    kEffGetVstVersion = 58,
    kEffStartProcess = 71,
    kEffStopProcess = 72,
    kEffSetProcessPrecision = 77,
    kEffGetNumMidiInputChannels = 78,
    kEffGetNumMidiOutputChannels = 79
};

/** Host callback opcodes (plug-in to host). */
enum HostOpcode : std::int32_t
{
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostCurrentId = 2,
    kHostIdle = 3,
    kHostGetTime = 7,
    kHostIOChanged = 13,
    kHostSizeWindow = 15,
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostGetCurrentProcessLevel = 23,
    kHostGetVendorString = 32,
    kHostGetProductString = 33,
    kHostGetVendorVersion = 34,
    kHostVendorSpecific = 35,
    kHostCanDo = 37,
    kHostUpdateDisplay = 42,
    kHostBeginEdit = 43,
    kHostEndEdit = 44
};

/** The plug-in category answered to kEffGetPlugCategory. */
inline constexpr std::intptr_t kPlugCategorySynth = 2;
/** The interface version answered to kEffGetVstVersion. */
inline constexpr std::intptr_t kInterfaceVersion = 2400;
/** The host's process level while it renders offline. */
inline constexpr std::intptr_t kProcessLevelOffline = 4;

/** Text sizes (bytes, terminator included) the plug-in writes into host buffers. */
inline constexpr std::int32_t kLabelBytes = 9;        // 8 characters
inline constexpr std::int32_t kParamTextBytes = 32;   // names and display texts
inline constexpr std::int32_t kProgramNameBytes = 25; // 24 characters
inline constexpr std::int32_t kProductTextBytes = 64; // effect, vendor and product names

/** One event of a kEffProcessEvents block. */
struct VstEvent
{
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

inline constexpr std::int32_t kMidiEventType = 1;

/** The MIDI form of VstEvent. */
struct VstMidiEvent
{
    std::int32_t type; // kMidiEventType
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

/** The block of events of kEffProcessEvents (the host allocates it with numEvents pointers). */
struct VstEvents
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    VstEvent* events[2];
};

/** The event pointers of a block, numEvents of them. The two that `events`
    declares are only the least a block holds: the pointers are read and
    written in the block's memory, never through the two-element array,
    whose bounds every pointer after the second lies past. */
inline VstEvent** EventPointers(VstEvents& block)
{
    return reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(&block) + offsetof(VstEvents, events));
}
inline VstEvent* const* EventPointers(const VstEvents& block)
{
    return reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(&block) + offsetof(VstEvents, events));
}

/** The editor's rectangle of kEffEditGetRect. */
struct ERect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

/** The host's transport of kHostGetTime. */
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};

enum TimeInfoFlags : std::int32_t
{
    kTimeTransportPlaying = 1 << 1,
    kTimePpqPosValid = 1 << 9,
    kTimeTempoValid = 1 << 10,
    kTimeBarsValid = 1 << 11,
    kTimeTimeSigValid = 1 << 13
};

/** The entry every VST2 plug-in exports: given the host's callback, answers a new effect. */
using PluginMainProc = AEffect* (*)(HostCallback host);

/** A four-character code as the interface's 32-bit numbers spell it ('VstP'). */
constexpr std::int32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

static_assert(sizeof(void*) != 8 || sizeof(AEffect) == 192, "the effect record's 64-bit layout");
static_assert(sizeof(VstMidiEvent) == 32, "the MIDI event's layout");
} // namespace Quilvane::Vst2
