#include "layer/PanMixer.h"

#include "primitives/GainRamp.h"

template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::PanMixer, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;

namespace Quilvane::Processor
{
namespace
{
/** Pan smoothing time in seconds (a 2 ms time constant). */
constexpr double kPanTime = 0.01;

std::vector<dsp::ModuleParam> PanParameters()
{
    std::vector<dsp::ModuleParam> params;
    for (const char* name : {"Part1Pan", "Part2Pan"})
        params.push_back(dsp::ModuleParam::InitMapped(name, 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    // Continuous kind: the value is the position itself.
    for (dsp::ModuleParam& pan : params)
        pan.kind = dsp::ModuleParam::kContinuous;
    for (const char* name : {"PanLink", "Part1Stereo", "Part2Stereo"})
        params.push_back(dsp::ModuleParam::InitStepped(name, 2, 0.0f, 1.0f));
    return params;
}
} // namespace

PanMixer::PanMixer(std::string moduleName) : UnitModule(std::move(moduleName), 8, 2, PanParameters())
{
    for (dsp::SmootherLPF& pan : mPan)
        pan.mTime = kPanTime;
}

void PanMixer::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mStride = (maxFrames + 3u) & ~3u;
    if (mStride == 0)
        dsp::AlignedFloatVector().swap(mPanBuffers);
    else
        mPanBuffers.assign(2 * static_cast<std::size_t>(mStride), 0.0f);
    for (dsp::SmootherLPF& pan : mPan)
    {
        pan.mSampleRate = sampleRate;
        pan.mStepCount = 1;
        pan.UpdateCoefficients();
    }
}

void PanMixer::ResetImpl(bool)
{
    mPan[0].Reset(GetParameterValue(kPart1Pan));
    mPan[1].Reset(GetParameterValue(kPart2Pan));
}

bool PanMixer::ControlPass(const dsp::ProcessContext& context)
{
    const bool link = GetParameterValue(kPanLink) > 0.5f;
    const float pan1 = params[kPart1Pan].GetModulatedValue(context, 6);
    const float pan2 = link ? pan1 : params[kPart2Pan].GetModulatedValue(context, 7);
    mPan[0].SetTarget(pan1);
    mPan[1].SetTarget(pan2);
    if (changed[kPart1Stereo] != 0)
        mPartStereo[0] = GetParameterValue(kPart1Stereo) > 0.0f;
    if (changed[kPart2Stereo] != 0)
        mPartStereo[1] = GetParameterValue(kPart2Stereo) > 0.0f;
    return true;
}

bool PanMixer::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mStride);
    if (mPanBuffers.empty())
        return true;
    float* p1 = mPanBuffers.data();
    float* p2 = p1 + mStride;
    FillGainRamp(mPan[0], p1, frames);
    FillGainRamp(mPan[1], p2, frames);
    const std::uint32_t n = frames & ~3u;
    float* left = context.Output(0);
    float* right = context.Output(1);
    const float* l1 = context.Input(0);
    const float* r1 = mPartStereo[0] ? context.Input(1) : l1;
    const float* l2 = context.Input(2);
    const float* r2 = mPartStereo[1] ? context.Input(3) : l2;
    const float* g1 = context.Input(4);
    const float* g2 = context.Input(5);
    if (n == 0 || left == nullptr || right == nullptr || l1 == nullptr || r1 == nullptr || l2 == nullptr ||
        r2 == nullptr || g1 == nullptr || g2 == nullptr)
        return true;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float a = g1[i];
        const float b = g2[i];
        const float outLeft = 2.0f * (a * l1[i] * (1.0f - p1[i]) + b * l2[i] * (1.0f - p2[i]));
        const float outRight = 2.0f * (a * r1[i] * p1[i] + b * r2[i] * p2[i]);
        left[i] = outLeft;
        right[i] = outRight;
    }
    return true;
}

bool PanMixer::IsStereo()
{
    if (GetParameterValue(kPart1Stereo) > 0.0f || GetParameterValue(kPart2Stereo) > 0.0f)
        return true;
    return static_cast<float>(mPan[0].mCurrent) != 0.5f || static_cast<float>(mPan[1].mCurrent) != 0.5f;
}

PanMixers::PanMixers() : ModuleCloner("Filter")
{
}
} // namespace Quilvane::Processor
