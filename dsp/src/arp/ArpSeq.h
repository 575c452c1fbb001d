#pragma once
// The 16-step arpeggiator and sequencer of the note path: its composition
// (the tempo clock child and 326 own parameters), its enumerations and the
// per-step state shared by the clock, pattern and note code.

#include "arp/ArpLane.h"
#include "arp/ArpNoteList.h"
#include "arp/ArpPlayOrder.h"
#include "arp/ArpSeqPhaseHelper.h"
#include "framework/EventList.h"
#include "framework/ModuleContainer.h"
#include "modsources/XorShift32.h"
#include "primitives/ScaleQuantizer.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::engine
{
/** The arpeggiator: a container of its tempo clock (positions 0 to 13) and
    of its own parameters (positions 14 to 339). Audio thread only after
    construction. */
class ArpSeq : public dsp::ModuleContainer<ArpSeqPhaseHelper>
{
public:
    static constexpr std::uint32_t kStepCount = 16;
    static constexpr std::uint32_t kLaneCount = 6;
    static constexpr std::uint32_t kClockParameterCount = dsp::IGenerator::kBaseParamCount;
    static constexpr std::uint32_t kOwnParameterCount = 326;

    /** Own parameter indices (position = index + kClockParameterCount). */
    enum Own : std::uint32_t
    {
        kArpSeqMode = 0,
        kArpMode = 1,
        kPlayMode = 2,
        kPlaybackMode = 3,
        kAllowDuplicatedNotes = 4,
        kGateClockOut = 5,
        kGateStartOut = 6,
        kHold = 7,
        kPitchScale = 8,
        kPitchScaleTranspose = 9,
        kUserScale = 10,
        kUserScaleWeight1 = 11,
        kVelocityAmount = 23,
        kPolyRhythm = 24,
        kRealign = 25,
        kRealignFeedback = 26,
        kSeqLength1 = 27,
        kRandomize = 33,
        kApply = 34,
        kRandomizeRate = 35,
        kRandomizeMode = 36,
        kRandomAmount1 = 37,
        kClockDivider1 = 43,
        kCurrentStep1 = 49,
        kGenerate1 = 55,
        kPitch1 = 61,
        kPitchDev1 = 77,
        kOctave1 = 93,
        kVelocity1 = 125,
        kTrigProba1 = 157,
        kGateLength1 = 189,
        kSlide1 = 221,
        kOctaveRepeat = 253,
        kColumnLocked1 = 254,
        kChord1 = 270,
        kOnOff1 = 286,
        kCurrentStepIsOn = 302,
        kStepOnOffRandom = 303,
        kScaleLock = 304,
        kSpread = 305,
        kPitchGen1 = 306,
        kClearPitch = 322,
        kClearRandomize = 323,
        kSequenceLoading = 324,
        kRepeatCycles = 325,
    };

    /** `ArpSeqMode` values. */
    enum Mode : std::int32_t
    {
        kModeOff = 0,
        kModeArpeggiator = 1,
        kModeSequencer = 2
    };

    /** The processor's answer to how many of its voices play a note. */
    class INoteHelper
    {
    public:
        virtual ~INoteHelper() = default;
        virtual std::uint8_t CountVoicesForNote(std::uint8_t note) const = 0;
    };

    /** Lane numbers (1 to 6) by what they carry. */
    enum Lane : std::uint32_t
    {
        kPitchLane = 1,
        kOctaveLane = 2,
        kVelocityLane = 3,
        kTriggerLane = 4,
        kGateLane = 5,
        kSlideLane = 6
    };

    /** A lane's deviation parameters sit this far after its base ones. */
    static constexpr std::uint32_t kDeviationOffset = 16;

    /** Named "ArpSeq"; `noteHelper` may be null. */
    explicit ArpSeq(INoteHelper* noteHelper = nullptr);
    ~ArpSeq() override;

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** The own index of lane `lane`'s (1 to 6) base parameter of step `step`
        (1 to 16); its deviation is 16 further. */
    static constexpr std::uint32_t LaneStepIndex(std::uint32_t lane, std::uint32_t step)
    {
        return kPitch1 + 32 * (lane - 1) + (step - 1);
    }
    /** The container position of an own index. */
    static constexpr std::uint32_t Position(std::uint32_t own) { return own + kClockParameterCount; }

    /** The plain value of an own parameter. */
    float OwnValue(std::uint32_t own) { return GetOwnParam(own).GetValue(); }

    /** The random generator (seeded at construction). */
    dsp::XorShift32& Random() { return mRandom; }
    /** The seed the random generator started from. */
    std::uint32_t GetSeed() const { return mSeed; }
    INoteHelper* GetNoteHelper() const { return mNoteHelper; }

    /** Lane `lane`'s (1 to 6) changed flag, raised when its step parameters
        were rewritten; the processor reads and clears them once per block. */
    bool IsLaneChanged(std::uint32_t lane) const { return mLaneChanged[lane - 1]; }
    void ClearLaneChanged(std::uint32_t lane) { mLaneChanged[lane - 1] = false; }
    /** True when any lane's changed flag is raised. */
    bool AnyLaneChanged() const
    {
        bool any = false;
        for (const bool changed : mLaneChanged)
            any = any || changed;
        return any;
    }
    /** True when the last block left the sequencer idle with nothing waiting
        (its idle outputs stored, no note sounding or to be stepped, no
        switch-on, flush, restart, release or pass-through pending, its
        transpose input not live then, the transport seen as `playing`): a
        block alike, with nothing set or reset since, no note coming in and
        that input still not live, changes nothing and sends nothing. */
    bool RestsIdle(std::int32_t playing) const;

    /** The note lists (for inspection). */
    const ArpNoteList& GetHeld() const { return mHeld; }
    const ArpNoteList& GetKeysDown() const { return mKeysDown; }
    const ArpNoteList& GetSounding() const { return mSounding; }
    const ArpNoteList& GetExpanded() const { return mExpanded; }
    /** A lane's (1 to 6) position. */
    const ArpLane& GetLane(std::uint32_t lane) const { return mLanes[lane - 1]; }
    /** Tick count within the cycle (-1 while idle), cycles played, done. */
    std::int32_t GetTickCount() const { return mTickCount; }
    std::uint32_t GetCyclesPlayed() const { return mCyclesPlayed; }
    bool IsSequenceDone() const { return mSequenceDone; }
    /** The transpose in semitones the last control pass read. */
    float GetTranspose() const { return mTranspose; }
    /** The scale quantizer, mask and weights in use. */
    const dsp::ScaleQuantizer& GetQuantizer() const { return mQuantizer; }
    std::uint16_t GetScaleMask() const { return mScaleMask; }
    const std::array<std::int32_t, 12>& GetWeights() const { return mWeights; }
    /** Effective value of lane `lane` (1 to 6) at step `step` (0 to 15). */
    float GetEffective(std::uint32_t lane, std::uint32_t step) const { return mEffective[lane - 1][step]; }
    /** The generated pitch of a step (0 to 15), before the transpose. */
    float GetGeneratedPitch(std::uint32_t step) const { return mGenerated[step]; }
    float GetBasePitch(std::uint32_t step) const { return mBase[step]; }
    /** A step's stored on/off state and coin. */
    bool GetStoredOn(std::uint32_t step) const { return mStoredOn[step] != 0; }
    bool GetCoin(std::uint32_t step) const { return mCoin[step] != 0; }
    /** The slide amount of the last fired step. */
    float GetSlide() const { return mSlide; }
    /** Quantise as the pattern code does: snapped to the scale and clamped
        to its lowest and highest note when `clamp` is set. */
    float Quantise(float pitch, bool clamp = true) const;

    /** Regenerates lane `lane` (1 to 6) and raises its changed flag. */
    void GenerateLane(std::uint32_t lane);
    /** Recomputes the pitch arrays and effective values whose inputs
        changed (at the end of every control pass). */
    void UpdateStepValues(const dsp::ProcessContext& context);

    /** Clock settings taken from the parameters by the last control pass. */
    std::uint32_t GetRealignPeriod() const { return mRealignPeriod; }
    std::uint32_t GetRandomizePeriod() const { return mRandomizePeriod; }
    std::uint32_t GetCycleLimit() const { return mCycleLimit; }
    bool IsPolyRhythm() const { return mPolyRhythm; }
    std::int32_t GetMode() const { return mArpSeqMode; }

    /** True while notes are in play: any of the keys-down, held and
        sounding counts is nonzero. */
    bool HasNotesInPlay() const { return !mKeysDown.Empty() || !mHeld.Empty() || !mSounding.Empty(); }

    /** Whether notes were in play when the processor last looked (the MPE
        switch, an all-notes-off, the start of a preset load); the processor
        writes it from `HasNotesInPlay`, the arpeggiator never does. */
    std::uint8_t ArpSeqPendingFlag = 0;

private:
    /** Builds the 326 own records with their kinds and start states. */
    void BuildOwnParameters();
    /** Sets up the tempo clock: rate table, "Mode" 1, "SppHardFollow" 1. */
    void ConfigureClock();

    // Parameter helpers.
    bool OwnOn(std::uint32_t own) { return OwnValue(own) > 0.5f; }
    float OwnPosition(std::uint32_t own) { return GetOwnParam(own).GetNormalized(); }
    /** Writes a plain value so that the change reaches the plug-in. */
    void WriteOwn(std::uint32_t own, float value) { SetParameterValue(Position(own), value); }
    bool Locked(std::uint32_t step) { return OwnValue(kColumnLocked1 + step) > 0.5f; }

    // Clock and lanes.
    /** Mode, hold and clock parameters of the control pass. */
    void ApplyModeAndClockParameters();
    void ApplyClockDividers();
    /** The sequence restarts: every lane before its first step. */
    void RestartSequence();
    /** A lane's length (lane 1 in arpeggiator mode: the play order's). */
    std::uint32_t LaneLength(std::uint32_t lane);
    /** Idle block: outputs to their rest values, counters reset. */
    void RunIdle(const dsp::ProcessContext& context);
    /** Runs the tempo clock on the block; answers the ticks that fell and
        the frame of the first one. */
    std::uint32_t RunClock(const dsp::ProcessContext& context, std::uint32_t& firstTickFrame);
    /** Moves every lane by the block's ticks (lane 4 notes whether it
        moved); answers whether the lanes were realigned. */
    bool AdvanceLanes(std::uint32_t ticks);
    /** The clock's outputs at the end of an active block. */
    void WriteClockOutputs(bool realigned);

    // Patterns.
    void ApplyScale();
    void RebuildDistribution();
    void RecomputePitch(std::uint32_t step);
    /** Writes a step's pitch parameters from its arrays: the scale-snapped
        forms when `snapped` is set ("Pitch" too), else the unsnapped ones
        ("Pitch" only when `includePitch` is set). */
    void WritePitchParameters(std::uint32_t step, bool snapped, bool includePitch);
    void GeneratePitchLane();
    void GenerateTriggerLane();
    void GenerateDeviations(std::uint32_t lane);
    /** The "OnOff" a step shows: its stored state or its coin. */
    bool WantedOnOff(std::uint32_t step);
    void ApplyPatternTriggers(const dsp::ProcessContext& context);
    void ApplyPostLoadPitches();
    void ApplyStepChanges();
    void ApplyColumnLocks();
    /** Draws whether lane 4's current step fires. */
    bool DrawTrigger();
    /** Automatic randomisation after `ticks` ticks. */
    void AdvanceRandomize(std::uint32_t ticks, const dsp::ProcessContext& context);

    // Notes.
    void HandleIncoming(const dsp::ProcessContext& context);
    void NoteOn(const Processor::EventEntry& entry, const dsp::ProcessContext& context);
    void NoteOff(const Processor::EventEntry& entry, const dsp::ProcessContext& context);
    void ReleaseUnheld(const dsp::ProcessContext& context);
    void ReleaseSounding(const dsp::ProcessContext& context, std::int32_t offset);
    void StartStepNotes(const dsp::ProcessContext& context, std::int32_t offset);
    /** Starts one note: a note-on and an entry in the sounding list (a full
        list starts nothing rather than leave a note without its end). */
    void StartNote(const dsp::ProcessContext& context, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel,
                   float gate, std::int32_t offset);
    void ExpireGates(const dsp::ProcessContext& context, float phase);
    void RebuildExpandedList();
    /** The lane value a step plays: the effective one, or the base
        parameter's when the column is locked. */
    float PlayedValue(std::uint32_t lane, std::uint32_t step);
    void EmitNoteOff(const dsp::ProcessContext& context, const ArpNote& note, std::int32_t offset);

    INoteHelper* mNoteHelper = nullptr;
    std::uint32_t mSeed = 0;
    dsp::XorShift32 mRandom;

    // Mode words, copied from the parameters when they change.
    std::int32_t mArpSeqMode = kModeOff;
    std::int32_t mArpMode = 0;
    std::int32_t mPlayMode = 0;

    // Clock settings (ticks).
    std::uint32_t mRealignPeriod = 0;
    std::uint32_t mRandomizePeriod = 0;
    std::uint32_t mCycleLimit = 4294967295u;
    bool mPolyRhythm = false;

    // The four note lists.
    ArpNoteList mKeysDown;
    ArpNoteList mHeld;
    ArpNoteList mSounding;
    ArpNoteList mExpanded;

    // The scale: mask and weights of pitch classes 0 to 11.
    std::uint16_t mScaleMask = 0xFFF;
    std::array<std::int32_t, 12> mWeights{6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};

    // Per-step effective values of the six lanes.
    std::array<std::array<float, kStepCount>, kLaneCount> mEffective{};

    // Lanes and clock (ticks).
    std::array<ArpLane, kLaneCount> mLanes{};
    std::int32_t mTickCount = -1;
    std::uint32_t mCyclesPlayed = 0;
    bool mSequenceDone = false;
    std::uint32_t mRealignCount = 0;
    bool mRealignNow = false;
    std::uint32_t mRandomizeCount = 0;
    float mClockPhase = 0.0f;
    float mRunningTicks = 0.0f;
    bool mRestartPending = false;
    bool mStartPulsePending = false;
    std::uint8_t mLastTransport = 0;
    /** The last block was idle and stored the idle outputs. */
    bool mIdleOutputsWritten = false;
    bool mLane4Advanced = false;

    // Note path.
    ArpPlayOrder mPlayOrder;
    std::int32_t mArrival = 0;
    bool mJustSwitchedOn = false;
    bool mFlush = false;
    bool mReleasePending = false;
    bool mPassThroughPending = false;
    bool mHoldActive = false;
    float mSlide = 0.0f;

    // Scale and pitch lane.
    dsp::ScaleQuantizer mQuantizer;
    std::array<float, kStepCount> mBase{};
    std::array<float, kStepCount> mUnquantisedDev{};
    std::array<float, kStepCount> mQuantisedDev{};
    std::array<float, kStepCount> mGenerated{};
    std::array<float, kStepCount> mQuantisedBase{};
    std::array<float, kStepCount> mQuantisedGenerated{};
    std::array<float, kStepCount> mFinal{};
    float mTranspose = 0.0f;

    // Trigger lane.
    std::array<std::uint8_t, kStepCount> mStoredOn{};
    std::array<std::uint8_t, kStepCount> mCoin{};
    std::array<float, kStepCount> mRandomNumber{};

    // Pattern flags.
    std::array<bool, kLaneCount> mLaneChanged{};
    /** Set by the first user scale weight seen and kept: from then on the
        pitch lane follows the final pitches in every pass, and the degree
        distribution comes from the weights except in the pass of a scale
        change. */
    bool mWeightsChanged = false;
    /** The degree distribution no longer matches the weights and scale
        (weights changed, or a scale change rebuilt the quantizer). */
    bool mDistributionStale = true;
    bool mLoading = false;
    bool mPostLoadPitch = false;
    /** Set once the pitch lane has been rewritten under scale lock (a
        "ScaleLock" change, or a scale change while it is on) and kept for
        the module's life: from then on "Pitch" holds snapped values, and a
        changed "Pitch" no longer replaces the base and generated pitches
        (edits arrive through "PitchGen"). */
    bool mScaleLockedPitches = false;
    bool mTransposeModulated = false;
};
} // namespace Quilvane::engine

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::engine::ArpSeqPhaseHelper>;
