#include "master/ConvoReverbWrapper.h"

#include "effects/EffectTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::ConvolutionReverb,
                                                ::Quilvane::dsp::MultiModeFilterPresetChromalyFilter,
                                                ::Quilvane::dsp::MultiModeFilterPresetChromalyFilter>;

namespace Quilvane::engine
{
namespace
{
constexpr double kWrapperHalfPi = 1.5707964;
/** Flat indices of the filters' parameters the wrapper sets. */
constexpr std::uint32_t kLowPassFirst = 10;
constexpr std::uint32_t kHighPassFirst = 28;

/** Runs a child on its context the way the wrapper's passes do. */
template <class M>
void RunChild(M& child, const dsp::ProcessContext& context)
{
    dsp::RunModule(child, context);
}

void Multiply(float* out, const float* a, const float* b, std::uint32_t frames)
{
    for (std::uint32_t i = 0; i < frames; ++i)
        out[i] = a[i] * b[i];
}
} // namespace

template <bool Unused>
ConvoReverbWrapper<Unused>::ConvoReverbWrapper(std::string moduleName)
    : ConvoReverbWrapperBase(std::move(moduleName), 5, 2, std::forward_as_tuple(""), std::forward_as_tuple("InputLPF"),
                             std::forward_as_tuple("InputHPF"))
{
    using namespace dsp::fx;
    AddOwnParameter(Stepped("Bypass", 2));
    AddOwnParameter(Linear("DryWet_Internal", 0.0f, 1.0f));
    AddOwnParameter(Stepped("Monoize", 2));
    AddOwnParameter(Linear("InputGain", -24.0f, 24.0f));
    AddOwnParameter(Linear("OutputGain", -24.0f, 24.0f));
    AddOwnParameter(Stepped("LPFOn", 2));
    AddOwnParameter(Stepped("HPFOn", 2));
    AddOwnParameter(Mapped("LPFFreq", kExponentialMapping, 100.0f, 20000.0f, 6.0f));
    AddOwnParameter(Mapped("HPFFreq", kExponentialMapping, 30.0f, 10000.0f, 6.0f));
    AddOwnParameter(Linear("Impulse", 0.0f, 1.0f));

    dsp::ConvolutionReverb& convolution = GetConvolution();
    convolution.SetParameter(dsp::ConvolutionReverb::kWet, 1.0f);
    convolution.SetParamMapping(dsp::ConvolutionReverb::kStretch, kLinearMapping, false, 0.5f, 2.0f, 1.0f, 0.5f);

    SetParameterValue(kFirstOwn + kInputGain, 0.0f);
    SetParameterValue(kFirstOwn + kOutputGain, 0.0f);
    SetParameterValue(kFirstOwn + kLPFOn, 0.0f);
    SetParameterValue(kFirstOwn + kHPFOn, 0.0f);

    // Each filter's cutoff follows the wrapper's frequency parameter, over
    // the same range: the low-pass wide open, the high-pass at its bottom.
    using Filter = dsp::MultiModeFilterPresetChromalyFilter;
    const std::uint32_t lowFreq = kLowPassFirst + GetLowPass().OwnPosition(Filter::kFreq);
    const std::uint32_t highFreq = kHighPassFirst + GetHighPass().OwnPosition(Filter::kFreq);
    SetParamMapping(lowFreq, kExponentialMapping, false, 100.0f, 20000.0f, 6.0f, 0.5f);
    SetParamMapping(highFreq, kExponentialMapping, false, 30.0f, 10000.0f, 6.0f, 0.5f);
    AddConnection(kLPFFreq, lowFreq);
    AddConnection(kHPFFreq, highFreq);
    SetParameter(kFirstOwn + kLPFFreq, 1.0f);
    SetParameter(kFirstOwn + kHPFFreq, 0.0f);

    SetParameterValue(kLowPassFirst + GetLowPass().OwnPosition(Filter::kMode), 0.0f);
    SetParameterValue(kLowPassFirst + GetLowPass().OwnPosition(Filter::kStereo), 1.0f);
    SetParameterValue(kLowPassFirst + GetLowPass().OwnPosition(Filter::kGaindB), 0.0f);
    SetParameterValue(kHighPassFirst + GetHighPass().OwnPosition(Filter::kMode), 4.0f);
    SetParameterValue(kHighPassFirst + GetHighPass().OwnPosition(Filter::kStereo), 1.0f);
    SetParameterValue(kHighPassFirst + GetHighPass().OwnPosition(Filter::kGaindB), 0.0f);
}

template <bool Unused>
std::pair<std::uint32_t, float> ConvoReverbWrapper<Unused>::ChildPrepareArgs(std::uint32_t maxFrames, float sampleRate)
{
    const bool evenRate = static_cast<std::int64_t>(sampleRate) % 2 == 0;
    GetConvolution().mDecimationAllowed.store(sampleRate <= 48000.0f || evenRate);
    GetConvolution().mMaxEngineRate.store(48000.0f);
    return {maxFrames, sampleRate};
}

template <bool Unused>
void ConvoReverbWrapper<Unused>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mRowSize = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxFrames));
    dsp::ResizeZeroed(mScratch, std::size_t(kPlaneCount) * mRowSize);
    for (dsp::SmootherLPF* smoother : {&mDry, &mWet, &mInputGain, &mOutputGain})
        dsp::fx::SetUpSmoother(*smoother, 0.002, sampleRate);

    mLowPassInputs.fill(nullptr);
    mHighPassInputs.fill(nullptr);
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        mLowPassInputs[channel] = PlanePtr(kGained + channel);
        mLowPassOutputs[channel] = PlanePtr(kLowPassed + channel);
        mHighPassInputs[channel] = PlanePtr(kLowPassed + channel);
        mHighPassOutputs[channel] = PlanePtr(kHighPassed + channel);
        mStereoInput[channel] = PlanePtr(kHighPassed + channel);
    }
    mMonoInput[0] = PlanePtr(kMono);

    // The impulse is rebuilt for the new rate and installed without a fade.
    const std::string path = GetConvolution().GetImpulsePath();
    GetConvolution().SetImpulsePath(path.data(), path.size(), true, false, sampleRate);
}

template <bool Unused>
double ConvoReverbWrapper<Unused>::MixAngle(const dsp::ProcessContext* context)
{
    if (GetOwnParam(kBypass).GetNormalized() > 0.5f)
        return 0.0;
    const float mix =
        context != nullptr ? GetOwnParam(kDryWetInternal).GetModulatedValue(*context, 2) : OwnValue(kDryWetInternal);
    return mix * kWrapperHalfPi;
}

template <bool Unused>
void ConvoReverbWrapper<Unused>::ResetImpl(bool)
{
    const double angle = MixAngle(nullptr);
    mDry.Reset(static_cast<float>(std::cos(angle)));
    mWet.Reset(static_cast<float>(std::sin(angle)));
    mInputGain.Reset(dsp::fx::DecibelsToGain(OwnValue(kInputGain)));
    mOutputGain.Reset(dsp::fx::DecibelsToGain(OwnValue(kOutputGain)));
}

template <bool Unused>
bool ConvoReverbWrapper<Unused>::ControlPass(const dsp::ProcessContext& context)
{
    const double angle = MixAngle(&context);
    dsp::fx::Retarget(mDry, static_cast<float>(std::cos(angle)));
    dsp::fx::Retarget(mWet, static_cast<float>(std::sin(angle)));
    if (IsOwnChanged(kInputGain))
        dsp::fx::Retarget(mInputGain, dsp::fx::DecibelsToGain(OwnValue(kInputGain)));
    if (IsOwnChanged(kOutputGain))
        dsp::fx::Retarget(mOutputGain, dsp::fx::DecibelsToGain(OwnValue(kOutputGain)));
    return true;
}

template <bool Unused>
bool ConvoReverbWrapper<Unused>::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    const std::uint32_t outputs = std::min<std::uint32_t>(context.outputCount, 2);
    const bool settled = mDry.mCurrent == mDry.mTarget && mWet.mCurrent == mWet.mTarget;
    if (GetOwnParam(kBypass).GetNormalized() > 0.5f && settled)
    {
        for (std::uint32_t c = 0; c < outputs; ++c)
        {
            const float* in = context.Input(c);
            float* out = context.Output(c);
            if (out != nullptr && in != nullptr && in != out)
                std::memcpy(out, in, sizeof(float) * frames);
        }
        return true;
    }
    if (frames > mRowSize)
        return false;

    // Input gain on the wet path only.
    dsp::fx::FillSmoothed(mInputGain, PlanePtr(kInputRamp), frames);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        const float* in = context.Input(c);
        float* gained = PlanePtr(kGained + c);
        if (in != nullptr)
            Multiply(gained, in, PlanePtr(kInputRamp), frames);
        else
            std::fill(gained, gained + frames, 0.0f);
    }

    // Filters, each either run or bypassed by a copy.
    auto runFilter = [&](dsp::MultiModeFilterPresetChromalyFilter& filter, bool on, std::array<float*, 7>& inputs,
                         std::array<float*, 2>& filterOutputs, std::uint32_t control) {
        if (!on)
        {
            for (std::uint32_t c = 0; c < 2; ++c)
                std::memcpy(filterOutputs[c], inputs[c], sizeof(float) * frames);
            return;
        }
        inputs[2] = context.Input(control);
        RunChild(filter, context.WithChannels(inputs.data(), kFilterInputs, filterOutputs.data(), 2));
    };
    runFilter(GetLowPass(), OwnValue(kLPFOn) != 0.0f, mLowPassInputs, mLowPassOutputs, 3);
    runFilter(GetHighPass(), OwnValue(kHPFOn) != 0.0f, mHighPassInputs, mHighPassOutputs, 4);

    // The convolution, fed in mono or stereo, writes the wrapper's outputs.
    float* convolutionOutputs[2] = {context.Output(0), context.Output(outputs > 1 ? 1 : 0)};
    if (GetOwnParam(kMonoize).GetNormalized() > 0.5f)
    {
        const float* left = PlanePtr(kHighPassed);
        const float* right = PlanePtr(kHighPassed + 1);
        float* mono = PlanePtr(kMono);
        for (std::uint32_t i = 0; i < frames; ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        RunChild(GetConvolution(), context.WithChannels(mMonoInput.data(), 1, convolutionOutputs, 2));
    }
    else
    {
        RunChild(GetConvolution(), context.WithChannels(mStereoInput.data(), 2, convolutionOutputs, 2));
    }

    // Equal-power mix of the convolved signal with the untouched input.
    float* wet = PlanePtr(kWetRamp);
    float* dry = PlanePtr(kDryRamp);
    float* outputGain = PlanePtr(kOutputRamp);
    dsp::fx::FillSmoothed(mWet, wet, frames);
    dsp::fx::FillSmoothed(mDry, dry, frames);
    dsp::fx::FillSmoothed(mOutputGain, outputGain, frames);
    for (std::uint32_t c = 0; c < outputs; ++c)
    {
        float* out = context.Output(c);
        const float* in = context.Input(c);
        if (out == nullptr)
            continue;
        for (std::uint32_t i = 0; i < frames; ++i)
            out[i] = wet[i] * out[i] * outputGain[i] + dry[i] * (in != nullptr ? in[i] : 0.0f);
    }
    return true;
}

template class ConvoReverbWrapper<false>;
} // namespace Quilvane::engine
