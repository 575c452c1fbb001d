#pragma once
// The clock behind the engine's periodic modulation sources and phase
// helpers: a free or tempo-synced rate turned into per-point phases, cycle
// starts and cycle indices, with keyboard tracking, swing, a start phase and
// three trigger modes.

#include "framework/AlignedAllocator.h"
#include "framework/ProcessContext.h"
#include "framework/UnitModule.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
/** A unit module that produces, per point (per sample, or once per block at
    control rate), a phase in 0..1, a cycle-start flag and a cycle index, and
    hands them to its subclass's `Generate`. The rate is free (the plain value
    of "RateUnSynced", in hertz as its owner maps it) or synced to the host
    tempo (a note duration in whole notes from the synced-rate table, times a
    straight, triplet or dotted multiplier). Trigger modes ("Mode"): 0 one
    cycle per "GateIn" restart, 1 free running and restarted by "GateIn",
    2 following the host transport. Audio thread only; the passes allocate
    nothing. */
class IGenerator : public UnitModule
{
public:
    /** The base's parameter positions; a subclass's own start at kBaseParamCount. */
    enum BaseParam : std::uint32_t
    {
        kMode = 0,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kAllRateSynced,
        kRateSyncedType,
        kPhaseInit,
        kKbTracking,
        kKbTrackingAmount,
        kKbTrackingFreq,
        kGateIn,
        kControlRate,
        kSppHardFollow,
        kSwing,
        kBaseParamCount
    };

    /** How a rate or amount input modulates its parameter. */
    enum ModulationMode : std::int32_t
    {
        kNoModulation = 0,
        /** One modulated value per point. */
        kPerPoint = 1,
        /** One modulated value per block. */
        kPerBlock = 2
    };

    ~IGenerator() override;

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Forgets the transport state and restarts. */
    void ResetImpl(bool hard) override;
    /** Tempo, then the changed parameters: mode, rate, start phase, gate,
        control rate, hard follow, swing. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Produces the block's points and calls `Generate` with a copy of the
        context whose frame count is the number of points. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** Clears the phase and cycle-index buffers, the cycle counter and beat
        clock, and asks the next audio pass to restart the phases. */
    virtual void Restart();
    /** Turns the block's points into the subclass's outputs. `context`'s
        frame count is the number of points. */
    virtual bool Generate(const ProcessContext& context) = 0;
    /** Recomputes the rate used when no input modulates it. */
    virtual void UpdateRate();
    /** Fills the rate buffer with the frame count's rates, modulated by the
        rate input when it is live. The audio pass's quiet form takes the
        rows this form leaves without calling it: an override keeps them. */
    virtual void FillRateBlock(const ProcessContext& context);

    /** Replaces the synced-rate table (durations in whole notes, longest
        first) and the source of the all-rates table (the synced-rate table
        when empty), and re-forms "RateSynced" and "AllRateSynced" to match.
        Not for the audio thread. */
    void SetTableParams(const std::vector<float>& table, const std::vector<float>& allRatesSource);
    /** The normalised position of the rate parameter in use. */
    float ProcessControl();

    /** Each duration d of `source` as 1.5 d, d and 2/3 d, longest first. */
    static void BuildAllRateTable(const std::vector<float>& source, std::vector<float>& out);
    /** 8, 4, 2, 1, 1/2, 1/4, 1/8, 1/16, 1/32 whole notes. */
    static const std::vector<float>& DefaultSyncedRates();

    const std::vector<float>& GetSyncedRateTable() const { return *mSyncedRates; }
    const std::vector<float>& GetAllRateTable() const { return *mAllRates; }

    /** Per-point buffers, valid for the points of the last audio pass. */
    const float* RateBuffer() const { return mRate; }
    const float* PhaseBuffer() const
    {
        SettleRestFor();
        return mPhase;
    }
    const float* CycleStartBuffer() const
    {
        SettleRestFor();
        return mCycleStart;
    }
    const float* CycleIndexBuffer() const
    {
        SettleRestFor();
        return mCycleIndex;
    }

    float GetTempo() const { return mTempo; }
    bool IsSynced() const { return mSynced; }
    bool IsControlRate() const { return mControlRate; }
    std::int32_t GetMode() const { return mMode; }
    /** The clock mode a stored "Mode" value gives: truncated toward zero; NaN
        or a value beyond any mode (stored unclamped) counts as 0. */
    static std::int32_t ModeOf(float value)
    {
        return value > -1.0e6f && value < 1.0e6f ? static_cast<std::int32_t>(value) : 0;
    }
    float GetSampleRate() const { return mSampleRate; }
    std::uint32_t GetMaxFrames() const { return mMaxFrames; }

    /** Set by an owner for the next audio pass when nothing reads this
        block's outputs beyond their first point (no voice sounds and no
        route carries them). A free clock with one rate over the block then
        writes its first point as ever and moves over the rest by one
        multiplication instead of point by point (the phase it ends at
        differs from the stepped one by a few units in the last place of a
        double), and `Generate` sees that first point alone, where the
        subclass allows it (`CanSkipPoints`). Cleared by the pass. */
    void SetOutputsUnread(bool unread) { mOutputsUnread = unread; }
    /** Blocks the audio pass ran by its quiet form (RunQuietBlock). */
    std::uint64_t GetQuietBlockCount() const
    {
        SettleRestFor();
        return mQuietBlocks;
    }
    /** A whole block of a resting clock whose outputs and published values
        nobody reads (its owner has marked the outputs unread, and no display
        shows the module): when the block brings nothing the module's passes
        would take (no change or reset pending, the tempo of the last block)
        and the audio pass would run its quiet form, the clock moves on by
        that form's arithmetic, and `Generate` runs only where the
        subclass's own state needs the block's point (`PointKeepsState`). The
        control pass, and the changed flags' clearing after the block, have
        nothing to do then and are left out. Answers false, with nothing
        done, otherwise. */
    bool RunRestingBlock(const ProcessContext& context);
    /** The block after one that RunRestingBlock ran, when its owner knows
        that nothing reached the clock since (no write, reset or gate, no
        input newly live, its outputs still unread), that the frame count
        and tempo are the last block's and that the transport stayed
        stopped where it was or plays on without going back: the checks
        RunRestingBlock makes would all hold again, so the clock moves on by
        the same arithmetic at once (its point generated where
        `PointKeepsState` asks for it, as there). Counted as a resting
        block. A free control-rate clock whose point leaves nothing behind
        takes a run of such blocks without a cycle start as one batch: their
        phases and beats are summed ahead, block by block as the form sums
        them, and stored only when the run ends or something asks for them
        (SettleRest). So does a finished one-cycle clock, whose phase holds:
        only its beat is summed. */
    void RepeatRestingBlock(const ProcessContext& context)
    {
        if (!TakeBatchBlock(context))
            RepeatRestingBlockInFull(context);
    }
    /** RepeatRestingBlock's block when no batch takes it: the batch that
        ended stored, then a new batch started with this block, or the block
        run by the quiet form. For an owner that found the batch under way
        (if any) not taking the block. */
    void RepeatRestingBlockInFull(const ProcessContext& context);
    /** RepeatRestingBlock's block where the batch under way takes it
        (answers true), else nothing done. Its channels are not read. A
        parameter written or a reset asked since ends the batch, so a write
        straight to the clock (a gate opened with no owner to wake the walk)
        is seen by the next block as by the block-by-block form. */
    bool TakeBatchBlock(const ProcessContext& context)
    {
        return context.frameCount == mBatchFrames && context.playing == 0 && context.songPosition == mBatchPosition &&
               TakeBatchBlockLikeItsStart();
    }
    /** TakeBatchBlock for an owner that knows this block brings what the
        block that started the batch under way (if any) brought: the same
        frame count, the transport stopped at the same song position. */
    bool TakeBatchBlockLikeItsStart()
    {
        if (mBatchTaken < mBatchLength && anyChanged == 0 && !resetPending)
        {
            ++mBatchTaken;
            return true;
        }
        return false;
    }
    /** TakeBatchBlockLikeItsStart for up to `most` blocks in a row, as that
        many calls with nothing run between them: answers how many the batch
        under way took (none where it takes none). */
    std::uint32_t TakeBatchBlocksLikeItsStart(std::uint32_t most)
    {
        if (mBatchTaken >= mBatchLength || anyChanged != 0 || resetPending)
            return 0;
        const std::uint32_t taken = std::min(most, mBatchLength - mBatchTaken);
        mBatchTaken += taken;
        return taken;
    }
    /** Whether `context` brings what the block that started the batch under
        way brought, as TakeBatchBlockLikeItsStart's owner holds (true where
        no batch would take the block): the sanitizer and debug builds' check
        of that owner. */
    bool BatchTakesLikeItsStart(const ProcessContext& context) const
    {
        return mBatchTaken == 0 || mBatchTaken >= mBatchLength ||
               (context.frameCount == mBatchFrames && context.playing == 0 && context.songPosition == mBatchPosition);
    }
    /** Stores what the blocks a batch took leave (phase, cycle start and
        index rows, beat, counts), by the same sums block by block, and ends
        the batch. Every reader of the clock's state, and every pass, finds
        it stored: the getters, the passes (control, audio and resting) and
        the restart and prepare settle first, and the walk that repeated the
        blocks settles its clocks when it wakes. */
    void SettleRest()
    {
        if (mBatchTaken != 0)
            StoreBatch();
        mBatchLength = 0;
    }
    /** The blocks the batch under way took so far, and its length (both
        zero without one). */
    std::pair<std::uint32_t, std::uint32_t> BatchUnderWay() const { return {mBatchTaken, mBatchLength}; }
    /** Blocks run by RunRestingBlock. */
    std::uint64_t GetRestingBlockCount() const
    {
        SettleRestFor();
        return mRestingBlocks;
    }
    /** The beat the clock counts from in the next block (the transport's
        while it plays). */
    double GetBeatClock() const
    {
        SettleRestFor();
        return mBeatClock;
    }

    /** Rate modulation: mode (ModulationMode) and input channel. Set by
        subclass constructors and owners. */
    std::int32_t rateModulationMode = kNoModulation;
    std::uint32_t rateModulationInput = 0;
    /** "KbTrackingAmount" modulation (kNoModulation or kPerBlock). */
    std::int32_t amountModulationMode = kNoModulation;
    std::uint32_t amountModulationInput = 0;

protected:
    /** The 14 base parameters, then one continuous parameter per extra name. */
    IGenerator(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
               const std::vector<std::string>& extraParameterNames);
    /** The 14 base parameters, with room for `parameterCount` in all; the
        subclass appends its own. */
    IGenerator(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
               std::uint32_t parameterCount);

    /** Whether `Generate` of a block's first point leaves the subclass as
        the whole block would (the cycle start it sees stands for every
        start of the block). False unless a subclass says otherwise. */
    virtual bool CanSkipPoints() const { return false; }
    /** Whether `Generate` of a block's one point (the block's context; its
        cycle start is given) changes the subclass's own state (anything
        beyond its outputs and the values it publishes for display). True
        unless a subclass says otherwise; a subclass answering false does
        itself what the point would have left besides its outputs. */
    virtual bool PointKeepsState(const ProcessContext& context, float cycleStart)
    {
        (void)context;
        (void)cycleStart;
        return true;
    }
    /** Whether PointKeepsState's answer for a point without a cycle start,
        once false, stands for every later block that brings the clock
        nothing but time, and asking it leaves nothing behind but what the
        block's point would (see TakeLeftOutPoints): such a clock may take
        its resting blocks by batches. False unless a subclass says
        otherwise. */
    virtual bool RestAnswerStands() const { return false; }
    /** A batch's settle: the blocks after its first one, whose points the
        batch left out as the first one's PointKeepsState left it out (that
        call, at the batch's start, did once what it leaves behind). What
        each of those points would have left again, the subclass leaves;
        nothing, unless it says otherwise. */
    virtual void TakeLeftOutPoints(std::uint32_t blocks) { (void)blocks; }
    /** A reader's settle: the clocks are never const objects. */
    void SettleRestFor() const
    {
        if (mBatchTaken != 0)
            const_cast<IGenerator*>(this)->StoreBatch();
    }
    /** Within RepeatRestingBlock: since the block before nothing reached
        the clock but time (see there). */
    bool IsRepeatingRest() const { return mRepeatingRest; }

    /** Clears "last transport playing" (for subclasses' resets). */
    void ForgetTransport() { mLastPlaying = false; }

    /** The one-cycle mode's finished flag: set, a generator in mode 0 holds
        its phase where it is. Gated sources (envelopes) set and clear it. */
    bool IsCycleFinished() const { return mOneCycleDone; }
    void SetCycleFinished(bool finished) { mOneCycleDone = finished; }
    /** Moves the phase the next point continues from: the synced clock's or
        the free one's. */
    void SetSyncedPhase(double phase)
    {
        SettleRest();
        mSyncedPhase = phase;
    }
    void SetFreePhase(double phase)
    {
        SettleRest();
        mFreePhase = phase;
    }

private:
    /** Builds the base parameters, the tables and the initial state. */
    void BuildBase();
    /** The multiplier of the synced duration: triplet or dotted when synced
        above the switch's middle, else 1. */
    float RateTypeMultiplier();
    /** multiplier x table entry at a plain "RateSynced" value, the index kept
        within the table (0 for an empty table). */
    float SyncedDuration(float index) const;
    /** The rate parameter in use: "RateSynced" when synced, else "RateUnSynced". */
    std::uint32_t RateParam() const { return mSynced ? kRateSynced : kRateUnSynced; }
    /** 2^octaves of keyboard tracking, 1 when off. */
    double KeyboardFactor(const ProcessContext& context);
    /** The swing divisor of an increment in the cycle numbered `index`:
        2 f for the first of a pair, 2 - 2 f for the second. */
    double SwingDivisor(double index) const;
    /** Resets the phases one increment before the start phase. */
    void Resynchronise(double beatNow, double step, double k, bool playing, bool transportChanged);
    /** One point of each kind of clock. */
    void SyncedOneCycleStep(std::uint32_t i, double step, double k, float& cycleStart);
    void SyncedBeatStep(std::uint32_t i, double beat, double prev, double step, double k, float& cycleStart);
    void FreeStep(std::uint32_t i, float& cycleStart);
    /** Moves a free clock of one held rate over `steps` points at once;
        answers whether a cycle started among them. */
    bool AdvanceFreeClock(std::uint32_t steps);
    /** Whether the clock may move by AdvanceFreeClock over this block. */
    bool AdvancesByArithmetic(std::uint32_t frames) const;
    /** The audio pass of a block that brings the clock nothing but time: no
        change, reset or resynchronisation, the last block's tempo and song
        position, the transport stopped, a free clock at its one held rate
        without keyboard tracking or swing, and one point to step (control
        rate, or unread outputs of a clock that runs on, the rest skipped
        by arithmetic). Runs the
        block with the full pass's own arithmetic and answers true, or does
        nothing and answers false. */
    template <bool kResting = false>
    bool RunQuietBlock(const ProcessContext& context);
    /** The quiet form's block itself, once its checks have held: `skip`
        tells whether the points after the first move on by arithmetic. */
    template <bool kResting>
    bool StepQuietBlock(const ProcessContext& context, std::uint32_t frames, std::uint32_t points, bool skip);
    /** Whether the clock's own state lets a block take the quiet form: rows
        prepared, no resynchronisation waiting, a free clock without keyboard
        tracking or swing, whose rate rows hold the rate in use. */
    bool QuietStateHolds();
    /** Starts a batch at this block if the clock may take one (see
        RepeatRestingBlock): sums the phase and beat ahead over the blocks
        before the next cycle start, at most kBatchBlocks. */
    bool StartBatch(const ProcessContext& context);
    /** The state after `blocks` blocks of the batch, from the stored one. */
    void SumBatch(std::uint32_t blocks, double& phase, double& beat) const;
    /** SettleRest's store of the blocks taken. */
    void StoreBatch();

    double mBeatClock = 0.0;
    double mSyncedPhase = 0.0;
    double mFreePhase = 0.0;
    double mReferenceBeat = 0.0;
    std::uint32_t mMaxFrames = 0;
    float mSampleRate = 0.0f;
    double mMinutesPerSample = 0.0;
    double mBeatsPerSample = 0.0;
    float mTempo = 1.0f;
    float mLastSongPosition = 0.0f;
    std::int32_t mMode = 0;
    bool mSynced = false;
    bool mResyncPending = false;
    bool mOneCycleDone = false;
    bool mLastPlaying = false;
    bool mControlRate = false;
    bool mHardFollow = false;
    bool mSwingOn = false;
    bool mPrepared = false;
    float mRateTypeMultiplier = 1.0f;
    float mControlRateValue = 0.0f;
    float mPreviousRate = 1.0f;
    float mStartPhase = 0.0f;
    double mStartPhaseD = 0.0;
    double mOneMinusStart = 1.0;
    float mCycleCounter = -1.0f;
    float mSwingFraction = 0.5f;
    /** The point being written: the phase it ends at. */
    double mPointPhase = 0.0;
    /** Free-rate cycles per point per hertz in the current block. */
    double mFreeScale = 0.0;

    /** The rate tables, each kept once per process for every generator
        that uses it (SharedRateTable) and never written. */
    const std::vector<float>* mAllRates = nullptr;
    AlignedFloatVector mPoints;
    const std::vector<float>* mSyncedRates = nullptr;
    float* mRate = nullptr;
    /** The first mRateHeldCount rates all hold the bits of mRateHeld
        (none after a prepare or a per-point fill). */
    std::uint32_t mRateHeldCount = 0;
    std::uint32_t mRateHeld = 0;
    float* mPhase = nullptr;
    float* mCycleStart = nullptr;
    /** The cycle starts from mCycleZeroFrom up to mCycleZeroTo are known to
        be zero (none after a prepare). */
    std::uint32_t mCycleZeroFrom = 0;
    std::uint32_t mCycleZeroTo = 0;
    float* mCycleIndex = nullptr;
    /** An audio pass may have written the phase and cycle-index rows since
        they were last zeroed. */
    bool mRowsWritten = false;
    bool mOutputsUnread = false;
    /** Whether the last resting block moved its later points by arithmetic. */
    bool mRestSkip = false;
    bool mRepeatingRest = false;
    /** QuietStateHolds() as the last full pass left it; cleared by whatever
        may change that state in between (a parameter pass with changes, a
        restart, a prepare, a new rate). */
    bool mQuietState = false;
    std::uint64_t mQuietBlocks = 0;
    std::uint64_t mRestingBlocks = 0;

    /** The longest batch: what a settle sums again at most (by runs, but
        for the blocks near a cycle start). */
    static constexpr std::uint32_t kBatchBlocks = 256;
    /** The batch: its blocks summed ahead and taken so far; what its blocks
        bring (frame count, song position), and the phase and beat its last
        block leaves. */
    std::uint32_t mBatchLength = 0;
    std::uint32_t mBatchTaken = 0;
    std::uint32_t mBatchFrames = 0;
    float mBatchPosition = 0.0f;
    double mBatchPhase = 0.0;
    double mBatchBeat = 0.0;
    /** Per block of the batch: the phase increment and the beats. */
    double mBatchIncrement = 0.0;
    double mBatchBeats = 0.0;
    /** The batch's first blocks that its start summed without the crossing
        test (BlocksBeforeCycleStart's). */
    std::uint32_t mBatchPlain = 0;
    /** The batch's clock is a finished one-cycle one: its phase holds. */
    bool mBatchHeld = false;
};
} // namespace Quilvane::dsp
