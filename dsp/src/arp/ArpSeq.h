#pragma once
// The 16-step arpeggiator and sequencer of the note path: its composition
// (the tempo clock child and 326 own parameters), its enumerations and the
// per-step state shared by the clock, pattern and note code.

#include "arp/ArpNoteList.h"
#include "arp/ArpSeqPhaseHelper.h"
#include "framework/ModuleContainer.h"
#include "modulators/XorShift32.h"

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
        virtual std::uint8_t CountVoicesForNote(std::uint8_t note) = 0;
    };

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

    /** Clock settings taken from the parameters by the last control pass. */
    std::uint32_t GetRealignPeriod() const { return mRealignPeriod; }
    std::uint32_t GetRandomizePeriod() const { return mRandomizePeriod; }
    std::uint32_t GetCycleLimit() const { return mCycleLimit; }
    bool IsPolyRhythm() const { return mPolyRhythm; }
    std::int32_t GetMode() const { return mArpSeqMode; }

private:
    /** Builds the 326 own records with their kinds and start states. */
    void BuildOwnParameters();
    /** Sets up the tempo clock: rate table, "Mode" 1, "SppHardFollow" 1. */
    void ConfigureClock();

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
};
} // namespace Quilvane::engine

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::engine::ArpSeqPhaseHelper>;
