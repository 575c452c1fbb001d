#pragma once
// The convolution alternative of the master reverb: input gain, optional
// low-pass and high-pass filters and mono fold-down in front of a fully wet
// convolution reverb, an output gain on the convolved signal, and an
// equal-power mix with the untouched input.

#include "filters/MultiModeFilterPresets.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "master/ConvolutionReverb.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace Quilvane::engine
{
using ConvoReverbWrapperBase = dsp::ModuleContainer<dsp::ConvolutionReverb, dsp::MultiModeFilterPresetChromalyFilter,
                                                    dsp::MultiModeFilterPresetChromalyFilter>;

/** Inputs: 0 left, 1 right, 2 modulation of "DryWet_Internal", 3 control
    input of the low-pass, 4 control input of the high-pass. Outputs: left,
    right. Parameters 0-9 the convolution reverb's, 10-27 "InputLPF"'s,
    28-45 "InputHPF"'s, own ones from 46. The system uses only the instance
    with `Unused` false. */
template <bool Unused>
class ConvoReverbWrapper : public ConvoReverbWrapperBase
{
public:
    /** Own parameters, by index from 46. */
    enum Own : std::uint32_t
    {
        kBypass = 0,
        kDryWetInternal,
        kMonoize,
        kInputGain,
        kOutputGain,
        kLPFOn,
        kHPFOn,
        kLPFFreq,
        kHPFFreq,
        kImpulse,
        kOwnCount
    };
    static constexpr std::uint32_t kFirstOwn = 46;
    static constexpr std::uint32_t kFilterInputs = 7;

    explicit ConvoReverbWrapper(std::string moduleName = "ConvoReverb");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;
    /** Tells the convolution reverb whether it may run decimated at this
        rate, before the children are prepared. */
    std::pair<std::uint32_t, float> ChildPrepareArgs(std::uint32_t maxFrames, float sampleRate) override;

    dsp::ConvolutionReverb& GetConvolution() { return Child<0>(); }
    dsp::MultiModeFilterPresetChromalyFilter& GetLowPass() { return Child<1>(); }
    dsp::MultiModeFilterPresetChromalyFilter& GetHighPass() { return Child<2>(); }
    const dsp::SmootherLPF& GetDryGain() const { return mDry; }
    const dsp::SmootherLPF& GetWetGain() const { return mWet; }

private:
    /** The twenty planes of the scratch buffer. */
    enum Plane : std::uint32_t
    {
        kMono = 0,
        kDryRamp,
        kWetRamp,
        kInputRamp,
        kOutputRamp,
        kGained,
        kLowPassed = kGained + 5,
        kHighPassed = kLowPassed + 5,
        kPlaneCount = kHighPassed + 5
    };

    float* PlanePtr(std::uint32_t plane) { return mScratch.data() + std::size_t(plane) * mRowSize; }
    float OwnValue(Own own) { return GetOwnParam(own).GetValue(); }
    /** The dry/wet angle: 0 while bypassed, else the (modulated) mix × π/2. */
    double MixAngle(const dsp::ProcessContext* context);

    float mSampleRate = 0.0f;
    std::uint32_t mRowSize = 0;
    dsp::AlignedFloatVector mScratch;
    std::array<float*, kFilterInputs> mLowPassInputs{};
    std::array<float*, 2> mLowPassOutputs{};
    std::array<float*, kFilterInputs> mHighPassInputs{};
    std::array<float*, 2> mHighPassOutputs{};
    std::array<float*, 1> mMonoInput{};
    std::array<float*, 2> mStereoInput{};
    dsp::SmootherLPF mDry{0.002};
    dsp::SmootherLPF mWet{0.002};
    dsp::SmootherLPF mInputGain{0.002};
    dsp::SmootherLPF mOutputGain{0.002};
};

extern template class ConvoReverbWrapper<false>;
} // namespace Quilvane::engine

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::ConvolutionReverb,
                                                       ::Quilvane::dsp::MultiModeFilterPresetChromalyFilter,
                                                       ::Quilvane::dsp::MultiModeFilterPresetChromalyFilter>;
