#pragma once
// The stereo phaser: per channel a cascade of 2 to 12 first-order all-pass
// stages with feedback, their break frequency swept by an LFO (with a phase
// offset between the channels) or an external signal, mixed into the dry
// signal with a feedback-dependent level compensation.

#include "effects/EffectTools.h"
#include "effects/LFOEffect.h"
#include "framework/AlignedAllocator.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The gain applied to a phaser's all-pass output at a feedback amount
    (0 .. 1): 1.05925 at 0 falling to 0.2873 at 0.99 and above, linearly
    interpolated between hundredths. */
float PhaserCompensation(float feedback);

/** One sample through a cascade of `count` first-order all-pass stages
    (y = -a x + x1 + a y1 each) that share coefficient a. `stage` holds each
    stage's previous output and receives the new ones; `prevInput` is the
    first stage's previous input. Answers the last stage's output. */
inline float AllPassCascade(float* stage, std::uint32_t count, float a, float x, float& prevInput)
{
    float input = x;
    float previousOfInput = prevInput;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const float previousOut = stage[k];
        const float y = (previousOut - input) * a + previousOfInput;
        previousOfInput = previousOut;
        input = y;
        stage[k] = y;
    }
    prevInput = x;
    return input;
}

/** Inputs: 0 left, 1 right, 2 Gain modulation, 3 LFO rate modulation,
    4 Feedback modulation, 5 external sweep. Outputs: left, right. A missing
    right input is taken from the left; missing outputs are not written.
    Audio thread only after Prepare. */
class Phaser : public LFOEffect
{
public:
    enum Param : std::uint32_t
    {
        kGain = LFO::kParamCount,
        kFreq,
        kNPoles,
        kFeedback,
        kLFOAmount,
        kStereo,
        kLFOWaveform,
        kParamCount
    };

    static constexpr std::uint32_t kMaxStages = 12;

    explicit Phaser(std::string moduleName = "Phaser");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    std::uint32_t GetStageCount() const { return mStages; }
    /** The coefficient slew limiters' current values (left, right). */
    float GetCoefficient(std::uint32_t channel) const { return mCoefficientSlew[channel].mCurrent; }
    /** The all-pass coefficient for a break frequency in hertz. */
    float CoefficientFor(float hz) const;

private:
    float mSampleRate = 48000.0f;
    float mTwoFs = 96000.0f;
    float mA0 = 0.0f;
    std::uint32_t mStages = 2;
    float mHalfAmount = 0.0f;
    bool mAmountOn = false;

    float mPrevInput[2] = {};
    float mStageOut[2][kMaxStages] = {};

    SmootherInterpLPF mFeedbackSmoother;
    SmootherInterpLPF mGainSmoother;
    SmootherSRL mCoefficientSlew[2] = {SmootherSRL(0.01f), SmootherSRL(0.01f)};

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
