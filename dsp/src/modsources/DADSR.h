#pragma once
// The voice envelope: an ADSR behind a delay stage, with keyboard and
// velocity scaling of its decay and release times, a velocity-scaled and
// smoothed output level, and a choice of retrigger behaviour.

#include "framework/AlignedAllocator.h"
#include "framework/ProcessContext.h"
#include "framework/Smoothers.h"
#include "modsources/ADSR.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The envelope that the modulation system builds per voice. Its owner sets
    the times in seconds, drives "DADSRGate" (1 at note-on, 0 at note-off) and
    the note's "KeyboardNote" and "VelocityValue", and runs it with a context
    of 12 inputs and 1 output. Parameters 0 to 13 are the inner ADSR's (whose
    "GateIn" this module drives), 14 to 24 its own. Audio thread only; the
    passes allocate nothing. */
class DADSR final : public ADSR
{
public:
    /** Where the delay logic stands. */
    enum class DelayStage : std::uint32_t
    {
        Off = 0,
        Delaying = 1,
        Running = 2
    };

    /** Parameter positions added to the ADSR's. */
    enum DelayParam : std::uint32_t
    {
        kDADSRGate = kADSRParamCount,
        kDelayTime,
        kScale,
        kKeyboardOn,
        kKeyboardNote,
        kKeyboardTimeAmount,
        kVelocityOn,
        kVelocityValue,
        kVelocityTimeAmount,
        kVelocityScaleAmount,
        kConfRetrigBehavior,
        kParamCount
    };

    /** Input channels added to the ADSR's 0 to 6. */
    enum DelayInput : std::uint32_t
    {
        kDelayTimeInput = kADSRInputCount,
        kScaleInput,
        kKeyboardTimeAmountInput,
        kVelocityTimeAmountInput,
        kVelocityScaleAmountInput,
        kInputCount
    };

    /** 25 parameters, 12 inputs, 1 output; control-rate output, "Scale" 1. */
    explicit DADSR(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Gate and delay logic, key and velocity scaling, then the inner
        envelope's control pass and the output level's target. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Counts the delay down, or renders the inner envelope scaled by the
        smoothed level; output 0 is cleared otherwise. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** Delay phase increment per block: frames / (delayTime x rate) when
        that span is positive, else 1 (no delay). */
    virtual float DelayRate(std::uint32_t frames, float delayTime);

    DelayStage GetDelayStage() const { return mDelayStage; }
    /** Nothing sounds, counts or waits to restart, and nothing was set or
        reset since the last block: a block with no live input leaves the
        envelope as it was once it has run such a block. */
    bool IsAtRest() const
    {
        return mDelayStage == DelayStage::Off && GetStage() == Stage::Idle && !mPendingRetrigger && anyChanged == 0 &&
               !resetPending;
    }
    /** Holding a sustain that no longer moves: past the delay, in the
        sustain stage with the sustain level and the output level on their
        targets, nothing pending, set or reset since the last block. */
    bool IsHoldingSteady() const
    {
        const bool levelSettled = IsControlRate() ? mControlLevelSmoother.mCurrent == mControlLevelSmoother.mTarget
                                                  : mAudioLevelSmoother.mCurrent == mAudioLevelSmoother.mTarget;
        return mDelayStage == DelayStage::Running && GetStage() == Stage::Sustain && !mPendingRetrigger &&
               anyChanged == 0 && !resetPending && levelSettled && IsSustainSettled();
    }
    /** The output level the smoother in use moves to. */
    double GetLevelTarget() const
    {
        return IsControlRate() ? mControlLevelSmoother.mTarget : mAudioLevelSmoother.mTarget;
    }
    float GetDelayPhase() const { return mDelayPhase; }
    /** -1..1: (note - 60) / 36, clamped. */
    float GetKeyTracking() const { return mKeyTracking; }
    float GetVelocityLevelFactor() const { return mVelocityLevelFactor; }

private:
    /** The context for the inner envelope: at most 7 inputs, and with key or
        velocity scaling on, the decay and release inputs replaced by the
        shifted one-value cells. */
    ProcessContext InnerContext(const ProcessContext& context);
    /** Sets the inner gate off and on again, which always restarts it. */
    void RetriggerInnerGate();
    /** Multiplies the rendered block by the smoothed output level. */
    void ApplyLevel(float* out, std::uint32_t frames);

    float mSampleRate = 0.0f;
    float mDelayRate = 1.0f;
    float mDelayPhase = 0.0f;
    bool mPendingRetrigger = false;
    float mKeyTracking = 0.0f;
    float mVelocity = 0.0f;
    bool mKeyboardOn = false;
    bool mVelocityOn = false;
    float mVelocityLevelFactor = 1.0f;
    DelayStage mDelayStage = DelayStage::Off;
    bool mConfRetrig = false;
    /** The decay and release time shift (normalised) of this block. */
    float mTimeModulation = 0.0f;
    SingleSampleInput mDecayCell;
    SingleSampleInput mReleaseCell;
    float* mInnerInputs[kADSRInputCount] = {};
    /** One step per block, for control-rate output. */
    SmootherLPF mControlLevelSmoother{0.005};
    /** One step per sample, ramping over the block, for audio-rate output. */
    SmootherInterpLPF mAudioLevelSmoother;
    AlignedFloatVector mLevelBuffer;
};
} // namespace Quilvane::dsp
