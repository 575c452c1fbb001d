#pragma once
// Faults and notices of a processing thread, kept until another thread reports
// them. The processing threads must not log, print, lock or allocate, so they
// only count what happened (with the latest details) in atomic words; the
// set-up thread, the message thread's timer or the owner's destruction writes
// the lines later, with the texts the processing path stands for.

#include <array>
#include <atomic>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class ProcessingDiagnostics
{
public:
    enum Kind : std::uint32_t
    {
        // ---- Handler and rebufferizer
        kParamIdMinusOne,       // a parameter entry with engine id -1 reached a slice
        kParameterOutputLost,   // processor parameter changes that did not fit (amount)
        kMidiOutputLost,        // processor MIDI output that did not fit (amount)
        kBlockSizeMismatch,     // a = promised block size, b = the block's
        kInputCountMismatch,    // a = block's count, b = set-up's
        kOutputCountMismatch,   // a = block's count, b = set-up's
        kFeedbackCountMismatch, // a = block's count, b = set-up's
        kUnknownMidiSlot,       // a slot MIDI output list beyond those in use
        kNoSliceSize,           // a block before any slice size was set
        kDumpWhileProcessing,   // the processor asked for a dump while processing
        // ---- Block record set-up and tear-down
        kManagerNotSetUp,
        kWrongSlot,
        kTooManySlotMidiOutputs, // a = the processor's count
        kNoOutputBus,
        kUnsupportedChannels,    // a = channel count
        kUnsupportedAuxChannels, // a = channel count
        kMidiInputOverflow,
        kEventReadError,
        kNoteOnReceived, // a = pitch, b = velocity
        kNoteOffReceived,
        kPolyPressureReceived, // a = pitch, b = pressure
        kPolyAftertouchIgnored,
        kControlChangeIgnored,
        kProgramChangeIgnored,
        kChannelAftertouchIgnored,
        kPitchbendIgnored,
        kSysexIgnored,
        kDataEventIgnored,
        kUnhandledEventType,      // a = the host's event type
        kChannelFiltered,         // a = channel, b = selection
        kTearDownWrongSlot,       // a = slot
        kTearDownWrongInstrument, // a = instrument index
        kDataOutputOverflow,
        kEngineParamNotFound, // a = engine id
        kParameterOutputQueueFull,
        kMidiParameterQueueFull,
        kTooManyFeedbackStreams,
        kWrongValueToMap,    // a = engine id
        kDataMessageDropped, // a = size in bytes
        kReleaseQueueFull,
        // ---- Parameter input set-up
        kWrongInstrumentValue,   // a = instrument id of the queued value
        kParamIdOutOfRange,      // a = parameter id, b = deduced slot
        kUnknownParamId,         // a = parameter id
        kInvalidProcessorSlot,   // a = slot
        kParamNotConnected,      // a = parameter id
        kParameterInputOverflow, // a = parameter id
        kMappableOverflow,       // a = parameter id
        kParameterPacketFailed,  // a = parameter id
        kForwardQueueFull,       // a = destination slot
        // ---- Mixer
        kBlockTooLarge, // a = frame count
        kStatisticsQueueFull,
        kKindCount
    };

    /** Longest text kept of a processor log line written while processing. */
    static constexpr std::uint32_t kEngineLineSize = 256;

    /** `alsoNoted`, when given, is raised with the object's own mark at every note: a flag that
        several objects share, which their common report lowers. */
    explicit ProcessingDiagnostics(std::atomic<bool>* alsoNoted = nullptr) noexcept : mAlsoNoted(alsoNoted) {}
    ProcessingDiagnostics(const ProcessingDiagnostics&) = delete;
    ProcessingDiagnostics& operator=(const ProcessingDiagnostics&) = delete;

    /** Processing thread: notes one occurrence; `amount` adds to the kind's
        total, `a` and `b` are its latest details. Lock-free, no allocation. */
    void Note(Kind kind, std::int64_t amount = 1, std::int64_t a = 0, std::int64_t b = 0) noexcept;
    /** Note with details and an amount of 1. */
    void NoteDetails(Kind kind, std::int64_t a, std::int64_t b = 0) noexcept { Note(kind, 1, a, b); }

    /** Processing thread: keeps a log line of the processor for a later report
        (the first one since the last report; later ones are only counted). */
    void NoteEngineLine(const char* text, std::int32_t type) noexcept;

    /** Any thread but a processing one: writes what was noted since the last
        report and clears it. Answers the number of lines written. */
    int Report();

    /** Occurrences of a kind not yet reported. */
    std::uint64_t Pending(Kind kind) const;
    /** Any thread (one load): whether something was noted since the last report began, so that
        a sleeping reader is woken for it. */
    bool HasNoted() const { return mNoted.load(std::memory_order_acquire); }

private:
    struct Counter
    {
        std::atomic<std::uint64_t> mCount{0};
        std::atomic<std::int64_t> mTotal{0};
        std::atomic<std::int64_t> mA{0};
        std::atomic<std::int64_t> mB{0};
    };

    /** After each note's words, so that a report that lowers it first takes them in. */
    void MarkNoted() noexcept
    {
        mNoted.store(true, std::memory_order_release);
        if (mAlsoNoted != nullptr)
            mAlsoNoted->store(true, std::memory_order_release);
    }

    std::array<Counter, kKindCount> mCounters;
    std::atomic<bool> mNoted{false};
    std::atomic<bool>* mAlsoNoted = nullptr;

    // One kept line of the processor: 0 free, 1 being written, 2 ready.
    std::atomic<int> mEngineLineState{0};
    std::int32_t mEngineLineType = 0;
    char mEngineLine[kEngineLineSize] = {};
    std::atomic<std::uint64_t> mEngineLinesDropped{0};
};
} // namespace Quilvane::WrapperLib
