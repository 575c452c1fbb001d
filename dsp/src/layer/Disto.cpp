#include "layer/Disto.h"

#include "effects/EffectTools.h"
#include "primitives/GainRamp.h"

#include <algorithm>
#include <cmath>
#include <vector>

template class QUILVANE_DISTO_VARIANT_BASE;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::DistoVariant, ::Quilvane::dsp::MultiModeFilter>;

namespace Quilvane::Processor
{
namespace
{
using dsp::ModuleParam;
using dsp::fx::kLinearMapping;

/** The algorithm ("ModuleType") of each "InternalDistoType" value, and the
    multi-distortion curve (−1 where another algorithm runs). */
constexpr float kAlgorithmOfType[16] = {1, 3, 3, 0, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3};
constexpr float kCurveOfType[16] = {-1, 0, 1, -1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12};

/** Variant ids of the algorithms' parameters that the insert ties together. */
constexpr std::uint32_t kWaveshaperFirst = 0;
constexpr std::uint32_t kScreamerFirst = 6;
constexpr std::uint32_t kWavefolderFirst = 13;
constexpr std::uint32_t kMultiDistFirst = 25;

/** 2π · 6000 Hz. */
constexpr float kDarkOmega = 37699.113f;
} // namespace

// ---------------------------------------------------------------------------
// DistoVariant

DistoVariant::DistoVariant(std::string moduleName, bool linkOutputGain)
    : ModuleVariant(std::move(moduleName), std::make_tuple(), std::make_tuple(), std::make_tuple(), std::make_tuple())
{
    AddOwnParameter(ModuleParam::InitStepped("InternalDistoType", 16, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitMapped("Drive", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("AutoGain", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("OutputGain", kLinearMapping, false, -24.0f, 3.0f, 1.0f, 0.5f));

    SetParameterValue(kScreamerFirst + dsp::TubeScreamer808::kInGainCompensated, -10.0f);
    SetParameter(kScreamerFirst + dsp::TubeScreamer808::kDryWet, 1.0f);
    SetParamMapping(kWaveshaperFirst + dsp::Waveshaper::kDrive, kLinearMapping, false, 0.0f, 48.0f, 1.0f, 0.5f);
    SetParamMapping(kWaveshaperFirst + dsp::Waveshaper::kOutGain, kLinearMapping, false, -24.0f, 3.0f, 1.0f, 0.5f);
    SetParameter(kWaveshaperFirst + dsp::Waveshaper::kStereo, 1.0f);
    SetParameter(kWaveshaperFirst + dsp::Waveshaper::kWet, 1.0f);
    SetParamMapping(kWavefolderFirst + dsp::Wavefolder::kDrive, kLinearMapping, false, 0.0f, 48.0f, 1.0f, 0.5f);
    SetParamMapping(kWavefolderFirst + dsp::Wavefolder::kOutputGain, kLinearMapping, false, -24.0f, 3.0f, 1.0f, 0.5f);
    SetParameter(kWavefolderFirst + dsp::Wavefolder::kStereo, 1.0f);
    SetParameter(kWavefolderFirst + dsp::Wavefolder::kWet, 1.0f);
    SetParameter(kMultiDistFirst + dsp::MultiDist::kStereo, 1.0f);
    SetParamMapping(kMultiDistFirst + dsp::MultiDist::kDrive, kLinearMapping, false, 0.0f, 48.0f, 1.0f, 0.5f);
    std::vector<std::int32_t> codes(13);
    for (std::int32_t i = 0; i < 13; ++i)
        codes[static_cast<std::size_t>(i)] = i;
    Child<3>().SetCodeList(codes);
    SetParamStepped(kDistTypeId, 13, 0.0f, 1.0f);

    const std::uint32_t childTotal = GetChildParameterCount();
    for (const std::uint32_t target : {15u, 0u, 7u, 27u})
        AddConnection(kDriveId - childTotal, target);
    for (const std::uint32_t target : {5u, 21u, 29u})
        AddConnection(kAutoGainId - childTotal, target);
    if (linkOutputGain)
        for (const std::uint32_t target : {1u, 16u, 9u, 28u})
            AddConnection(kOutputGainId - childTotal, target);
}

bool DistoVariant::ControlPass(const dsp::ProcessContext& context)
{
    if (OwnChangedAt(kInternalTypeId))
    {
        const auto t = static_cast<std::int32_t>(GetParameterValue(kInternalTypeId));
        const std::size_t index = (t >= 0 && t < 16) ? static_cast<std::size_t>(t) : 1;
        SetParameterValue(kModuleTypeId, kAlgorithmOfType[index]);
        if (kCurveOfType[index] >= 0.0f)
            SetParameterValue(kDistTypeId, kCurveOfType[index]);
    }
    return ModuleVariant::ControlPass(context);
}

bool DistoVariant::AudioPass(const dsp::ProcessContext& context)
{
    const bool result = ModuleVariant::AudioPass(context);
    // The fixed attenuation belongs to the TubeScreamer808's own output; a
    // bypassed (or crossfading) variant passes its input at its own level.
    const bool bypassed = engine::VariantSwitcher::IsOn(GetParameterValue(kBypassId)) || GetSwitcher().BypassMoving();
    if (PeekInEffect() != 1 || bypassed || GetParameter(kAutoGainId) <= 0.5f || context.frameCount < 4)
        return result;
    const std::uint32_t n = context.frameCount & ~3u;
    for (std::uint32_t ch = 0; ch < 2; ++ch)
        if (float* out = context.Output(ch))
            for (std::uint32_t i = 0; i < n; ++i)
                out[i] *= kScreamerAutoGain;
    return result;
}

// ---------------------------------------------------------------------------
// DistoContainer

template <class Modes>
DistoContainer<Modes>::DistoContainer(std::string moduleName, std::string variantName, std::string filterName,
                                      bool linkOutputGain)
    : ModuleContainer(std::move(moduleName), 8, 2, std::make_tuple(std::move(variantName), linkOutputGain),
                      std::make_tuple(filterName))
{
    AddOwnParameter(ModuleParam::InitMapped("DryWet", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitStepped("Type", 16, 0.0f, 1.0f));
    const std::string prefix = filterName.empty() ? std::string() : filterName + "_";
    AddOwnParameter(ModuleParam::InitStepped(prefix + "Routing", 2, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitStepped(prefix + "OnOff", 2, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitStepped(prefix + "Type", 3, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitStepped(prefix + "Slope", 3, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitStepped(prefix + "DarkOn", 2, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitMapped("__InGainCompensated", kLinearMapping, false, -40.0f, 40.0f, 1.0f, 0.5f));
    mDryWet.mTime = 0.005;
    AddConnection(kTypeId - GetChildParameterCount(), DistoVariant::kInternalTypeId);
    SetParameter(kDarkOnId, 0.0f);
    SetParameterValue(kInGainId, 0.0f);
    Filter().SetParameter(dsp::MultiModeFilter::kStereo, 1.0f);
    Filter().SetParameter(dsp::MultiModeFilter::kFMAmount, 0.0f);
    Filter().SetModeList(std::vector<std::uint32_t>(std::begin(Modes::kAllowedModes), std::end(Modes::kAllowedModes)));
}

template <class Modes>
void DistoContainer<Modes>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mStride = (maxFrames + 3u) & ~3u;
    dsp::ResizeZeroed(mWork, 5 * static_cast<std::size_t>(mStride));
    mWork.shrink_to_fit();
    const float w = kDarkOmega / sampleRate;
    const float alpha = std::sin(w) * 0.5f;
    const float a0 = 1.0f + alpha;
    const float b1 = (1.0f - std::cos(w)) / a0;
    mDark = {b1 * 0.5f, b1, b1 * 0.5f, -2.0f * std::cos(w) / a0, (1.0f - alpha) / a0};
    mMaxBlock = std::max<std::uint32_t>(maxFrames, 1);
    mDryWet.mSampleRate = sampleRate;
    mDryWet.mStepCount = 1;
    mDryWet.UpdateCoefficients();
    mDryWet.SetInterpolationLength(mMaxBlock);
}

template <class Modes>
void DistoContainer<Modes>::ResetImpl(bool)
{
    mDarkState = {};
    mDryWet.Reset(Own(kDryWetId));
}

template <class Modes>
bool DistoContainer<Modes>::ControlPass(const dsp::ProcessContext&)
{
    if (OwnChangedAt(kFilterOnId))
        mFilterOn = GetParameter(kFilterOnId) >= 0.5f;
    if (OwnChangedAt(kRoutingId))
        mFilterBefore = static_cast<std::int32_t>(Own(kRoutingId)) == 0;
    if (OwnChangedAt(kFilterTypeId) || OwnChangedAt(kFilterSlopeId))
    {
        const auto row = std::clamp(static_cast<std::int32_t>(Own(kFilterTypeId)), 0, 2);
        const auto column = std::clamp(static_cast<std::int32_t>(Own(kFilterSlopeId)), 0, 2);
        const float index = Filter().ReversePosition(Modes::kModeTable[row][column]);
        Filter().SetParameterValue(dsp::MultiModeFilter::kMode, std::max(index, 0.0f));
    }
    if (OwnChangedAt(kTypeId))
    {
        const auto type = static_cast<std::int32_t>(Own(kTypeId));
        mDryWet.mTime = (type == 0 || type == 9) ? 0.05 : type == 3 ? 0.002 : 0.005;
        mDryWet.UpdateCoefficients();
    }
    if (OwnChangedAt(kDarkOnId))
    {
        mDarkOn = GetParameter(kDarkOnId) > 0.5f;
        if (mDarkOn)
            mDarkState = {};
    }
    if (OwnChangedAt(kInGainId))
    {
        mGain = DecibelsToGain(Own(kInGainId));
        mInverseGain = 1.0f / mGain;
    }
    return true;
}

template <class Modes>
void DistoContainer<Modes>::RunDark(float* channel, std::uint32_t index, std::uint32_t frames)
{
    float s1 = mDarkState[index][0];
    float s2 = mDarkState[index][1];
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float x = channel[i];
        const float y = mDark[0] * x + s1;
        s1 = mDark[1] * x + s2 - mDark[3] * y;
        s2 = mDark[2] * x - mDark[4] * y;
        channel[i] = y;
    }
    mDarkState[index] = {s1, s2};
}

template <class Modes>
bool DistoContainer<Modes>::AudioPass(const dsp::ProcessContext& context)
{
    float* outLeft = context.Output(0);
    float* outRight = context.Output(1);
    const float* inLeft = context.Input(0);
    const float* inRight = context.Input(1);
    if (mWork.empty() || outLeft == nullptr || outRight == nullptr || inLeft == nullptr || inRight == nullptr)
        return true;
    const std::uint32_t frames = std::min(context.frameCount, mStride) & ~3u;
    float* scratch[2] = {mWork.data(), mWork.data() + mStride};
    float* ramp = mWork.data() + 2 * static_cast<std::size_t>(mStride);
    float* dry[2] = {mWork.data() + 3 * static_cast<std::size_t>(mStride),
                     mWork.data() + 4 * static_cast<std::size_t>(mStride)};

    ModuleParam& dryWet = mOwnParams[kDryWetId - GetChildParameterCount()];
    const float d = context.IsInputLive(2) ? dryWet.GetModulatedValue(context, 2) : dryWet.GetValue();
    if (static_cast<double>(d) != mDryWet.mTarget)
        mDryWet.SetTarget(d);
    mDryWet.Process(ramp, frames);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        dry[0][i] = mGain * inLeft[i];
        dry[1][i] = mGain * inRight[i];
    }

    float* outputs[2] = {outLeft, outRight};
    const auto variantInputs = [&](float* left, float* right) {
        mVariantInputs = {left,
                          right,
                          nullptr,
                          context.Input(3),
                          context.Input(4),
                          context.Input(5),
                          context.Input(6),
                          context.Input(7)};
        return mVariantInputs.data();
    };
    const auto filterInputs = [&](float* left, float* right) {
        mFilterInputs = {left, right, nullptr, context.Input(6), context.Input(7), nullptr, nullptr};
        return mFilterInputs.data();
    };
    if (mFilterOn && mFilterBefore)
    {
        dsp::RunModule(Filter(), context.WithChannels(filterInputs(dry[0], dry[1]), 7, scratch, 2));
        dsp::RunModule(Variant(), context.WithChannels(variantInputs(scratch[0], scratch[1]), 8, context.outputs,
                                                       context.outputCount));
    }
    else if (mFilterOn)
    {
        dsp::RunModule(Variant(), context.WithChannels(variantInputs(dry[0], dry[1]), 8, scratch, 2));
        dsp::RunModule(Filter(), context.WithChannels(filterInputs(scratch[0], scratch[1]), 7, context.outputs,
                                                      context.outputCount));
    }
    else
    {
        dsp::RunModule(Variant(), context.WithChannels(variantInputs(dry[0], dry[1]), 8, outputs, 2));
    }

    if (mDarkOn)
    {
        RunDark(outLeft, 0, frames);
        RunDark(outRight, 1, frames);
    }
    for (std::uint32_t ch = 0; ch < 2; ++ch)
        for (std::uint32_t i = 0; i < frames; ++i)
            outputs[ch][i] = ((outputs[ch][i] - dry[ch][i]) * ramp[i] + dry[ch][i]) * mInverseGain;
    return true;
}

template class DistoContainer<DistoDefaultFilterModes>;
} // namespace Quilvane::Processor
