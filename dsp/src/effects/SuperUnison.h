#pragma once
// The ensemble thickener: up to eight copies of the high-passed input, each
// read from a short delay that sweeps under its own slow triangle, summed,
// low-passed, level-compensated, widened and mixed with the dry signal.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "primitives/DelayLine.h"
#include "primitives/StereoEnhancer.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
extern template class ModuleContainer<StereoEnhancer>;

/** Inputs: 0 left, 1 right, 2 Wet modulation, 3 Detune modulation, 4 the
    enhancer's MidSideMix modulation, 5 Rate modulation, 6 HPFCutoff
    modulation, 7 LPFCutoff modulation. Outputs: left, right. Parameters 0
    and 1 are the enhancer's. Audio thread only after Prepare. */
class SuperUnison : public ModuleContainer<StereoEnhancer>
{
public:
    enum Param : std::uint32_t
    {
        kVoices = 2,
        kDetune,
        kRate,
        kWet,
        kHPFCutoff,
        kLPFCutoff,
        kResetLFO,
        kParamCount
    };

    static constexpr std::uint32_t kMaxVoices = 8;

    explicit SuperUnison(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    std::uint32_t GetVoiceCount() const { return mVoices; }
    float GetGain() const { return mGain; }
    /** Oscillator increments in cycles per block (channel 0 left, 1 right). */
    float GetIncrement(std::uint32_t channel, std::uint32_t voice) const { return mIncrement[channel][voice]; }
    float GetLowPassCutoff() const { return mLowCutoff; }
    float GetHighPassCutoff() const { return mHighCutoff; }

private:
    ModuleParam& Own(std::uint32_t index) { return mOwnParams[index - kVoices]; }
    void UpdateIncrements();

    float mSampleRate = 48000.0f;
    std::uint32_t mBlock = 0;
    float mBlockSeconds = 0.0f;
    float mRateMin = 0.0f;
    float mRateMax = 2.0f;
    std::uint32_t mVoices = 1;
    float mGain = 1.0f;
    float mRate = -1.0f;

    float mPhase[2][kMaxVoices] = {};
    float mIncrement[2][kMaxVoices] = {};
    float mTriangle[2][kMaxVoices] = {};
    SmootherInterpLPF mOscSmoother[2][kMaxVoices];
    SmootherLPF mDetuneSmoother{0.2};
    SmootherInterpLPF mWetSmoother;

    SmootherSRL mHighSlew{0.05f};
    float mHighCutoff = 250.0f;
    fx::BiquadCoefficients mHighPass;
    fx::BiquadState mHighState[2];
    SmootherLPF mLowPosition{0.05};
    float mLowCutoff = 20000.0f;
    fx::BiquadCoefficients mLowPass;
    fx::BiquadState mLowState[2];

    DelayLine mLines[2];
    std::uint32_t mNoise = 1;
    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
