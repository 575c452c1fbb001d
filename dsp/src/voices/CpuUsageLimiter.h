#pragma once
// The CPU usage limiter: caps the share of each block's real-time budget that
// the instrument may use ("PolyMaxAllowedCPU", a percentage; 0 switches it
// off). It times three stages of every block with the time-stamp counter,
// keeps the last three durations of each, and from them predicts what the
// next voice would cost.
//
// How the processor calls it (all on the audio thread; the limiter lives
// inside the voice manager, which is its Target):
//   - when "PolyMaxAllowedCPU" changes: SetBudget(value);
//   - when prepared: SetScale(sampleRate, maxFrames);
//   - at the start of a block: BeginBlock() (starts the full-block stage, sets
//     the block flag, clears the voice-start count);
//   - after the block's MIDI events: StartMeasure(kVoicesProcess); after the
//     layers are rendered: EndMeasure(kVoicesProcess);
//   - on entry of every voice start: BeginVoiceStart(); on every exit of it:
//     EndMeasure(kStartVoice);
//   - after the whole block: EndMeasure(kFullProcess), then the voice manager's
//     ShedVoicesForLoad() and TickPolyphonyDisplay() (which use
//     VoicesToShed and EstimateVoices);
//   - when the note state is reset: ClearStatistics().
// The voice manager asks Evaluate(continuing) before it starts a voice.

#include "PerfLogger.h"

#include <cstdint>
#include <optional>

namespace Quilvane::engine
{
class CpuUsageLimiter
{
public:
    /** What the limiter reads its voice counts from (the voice manager). */
    class Target
    {
    public:
        virtual ~Target() = default;
        /** Voices in the active list. */
        virtual std::uint32_t ActiveCount() const = 0;
        /** Active voices plus those started in this block under verdict 1. */
        virtual std::uint32_t ActiveAndStartedCount() const = 0;
        /** Voices being faded out fast. */
        virtual std::uint32_t CountFadingVoices() const = 0;
        /** Notes waiting for a voice: pending retriggers plus deferred notes. */
        virtual std::uint32_t WaitingNoteCount() const = 0;
    };

    /** The measured stages, as columns of the measure set. */
    enum Column : int
    {
        kFullProcess = 0,
        kVoicesProcess = 1,
        kStartVoice = 2,
        kColumnCount = 3
    };

    /** The answers of Evaluate. */
    enum Verdict : int
    {
        kStartNow = 0,     ///< the voice fits: start it
        kStartCounted = 1, ///< start it, but keep it out of the active list until the next block
        kDefer = 2,        ///< it would fit in a block without this block's starts: defer the note
        kSteal = 3         ///< no room for another voice: steal one instead
    };

    /** How many durations each history keeps. */
    static constexpr int kHistoryLength = 3;

    /** The last durations of one stage (nanoseconds), oldest first. */
    struct History
    {
        std::int64_t values[kHistoryLength] = {};
        int count = 0;

        /** Appends a value, dropping the oldest when three are kept. */
        void Push(std::int64_t value);
        /** The largest kept value, 0 when empty. */
        std::int64_t Largest() const;
        /** The newest kept value, 0 when empty. */
        std::int64_t Last() const { return count > 0 ? values[count - 1] : 0; }
    };

    /** Registers the measure set ("FullProcess", "VoicesProcess", "StartVoice"
        in microseconds). Not for the audio thread. */
    explicit CpuUsageLimiter(Target* target);
    ~CpuUsageLimiter();

    CpuUsageLimiter(const CpuUsageLimiter&) = delete;
    CpuUsageLimiter& operator=(const CpuUsageLimiter&) = delete;

    /** Budget in percent of a block; above 0 switches the limiter on. */
    void SetBudget(float percent);
    /** scale = sampleRate / (maxFrames x 1e9): nanoseconds x scale x 100 is a
        percentage of one block. */
    void SetScale(float sampleRate, std::uint32_t maxFrames);

    /** Processor step at the start of a block, when enabled: starts the
        full-block stage, sets the block flag and clears the voice-start count. */
    void BeginBlock();
    /** On entry of a voice start, when enabled: starts the voice-start stage
        and, while the block flag is set, counts the start. */
    void BeginVoiceStart();
    /** Starts timing a stage from now. */
    void StartMeasure(int column);
    /** Ends a stage (only when enabled): its elapsed time since StartMeasure is
        recorded and goes into the stage's history (RecordMeasure). */
    void EndMeasure(int column);
    /** What EndMeasure does with a stage's elapsed time once it has reported
        it to the performance logger: pushes it into the stage's history and
        derives the per-voice value (voices stage) or the overhead (full
        block, which also clears the block flag). Tests feed scripted loads
        through it. */
    void RecordMeasure(int column, std::int64_t elapsedNs);

    /** The verdict (a Verdict) for one voice start; `continuing` is true for a
        note that already waited for a voice. */
    int Evaluate(bool continuing) const;
    /** How many voices fit the budget; no value when disabled or nothing was
        measured yet. */
    std::optional<std::uint32_t> EstimateVoices() const;
    /** The number of voices to shed after a block that ran over its budget,
        from the last overhead and per-voice durations, `active` voices of
        which `killing` are already fading; 0 when disabled. */
    std::uint32_t VoicesToShed(std::uint32_t active, std::uint32_t killing) const;
    /** Forgets every measured duration and the voice-start count. */
    void ClearStatistics();

    bool IsEnabled() const { return mEnabled; }
    float GetBudget() const { return mBudget; }
    float GetScale() const { return mScale; }
    bool IsBlockMeasured() const { return mBlockFlag; }
    /** Voice starts counted in this block. */
    std::uint32_t GetVoiceStarts() const { return mVoiceStarts; }
    const History& GetHistory(int index) const { return mHistories[index]; }
    PerfLogger::MeasureSet* GetMeasureSet() const { return mMeasureSet; }

    /** History indices: the three stages (by column), then the derived ones. */
    enum HistoryIndex : int
    {
        kFullHistory = kFullProcess,
        kVoicesHistory = kVoicesProcess,
        kStartHistory = kStartVoice,
        kPerVoiceHistory = 3,
        kOverheadHistory = 4,
        kHistoryCount = 5
    };

private:
    /** Whole nanoseconds of a tick count. */
    std::int64_t TicksToNs(std::int64_t ticks) const;

    Target* mTarget;
    bool mBlockFlag = false;
    float mBudget = 0.0f;
    bool mEnabled = false;
    float mScale = 0.0f;
    PerfLogger::MeasureSet* mMeasureSet = nullptr;
    History mHistories[kHistoryCount];
    std::uint32_t mVoiceStarts = 0;
    /** Start tick of each stage, 0 while it is not running. */
    std::int64_t mStartTicks[kColumnCount] = {};
};
} // namespace Quilvane::engine
