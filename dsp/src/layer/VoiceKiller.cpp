#include "layer/VoiceKiller.h"

#include <algorithm>

template class ::Quilvane::engine::ModuleCloner<::Quilvane::engine::VoiceKiller, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;

namespace Quilvane::engine
{
namespace
{
std::vector<dsp::ModuleParam> KillerParameters()
{
    std::vector<dsp::ModuleParam> params;
    params.push_back(dsp::ModuleParam::InitStepped("State", 3, 0.0f, 1.0f));
    params.push_back(dsp::ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    return params;
}
} // namespace

VoiceKiller::VoiceKiller() : UnitModule("VoiceKiller", 2, 2, KillerParameters()), mFade(kFadeTime)
{
    SetParameterValue(kState, 0.0f);
    SetParameterValue(kStereo, 1.0f);
    // Both marked changed so that the first control pass reads them.
    changed[kState] = 1;
    changed[kStereo] = 1;
    anyChanged = 1;
    mFade.mTarget = 0.0f;
    mFade.mCurrent = 0.0f;
}

void VoiceKiller::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mFade.mSampleRate = sampleRate;
    mFade.mStepCount = 1;
    mFade.UpdateCoefficients();
    const std::uint32_t rounded = (maxFrames + 3u) & ~3u;
    if (rounded == 0)
        dsp::AlignedFloatVector().swap(mFadeBuffer);
    else
        dsp::ResizeZeroed(mFadeBuffer, rounded);
}

void VoiceKiller::ResetImpl(bool)
{
    mFade.mTarget = 0.0f;
    mFade.mCurrent = 1.0f;
    SetParameterValue(kState, 0.0f);
}

bool VoiceKiller::ControlPass(const dsp::ProcessContext&)
{
    if (changed[kState] != 0 && GetParameterValue(kState) == 1.0f)
    {
        mFade.mTarget = 0.0f;
        mFade.mCurrent = 1.0f;
    }
    if (changed[kStereo] != 0)
        mStereo = GetParameterValue(kStereo) > 0.5f;
    return true;
}

bool VoiceKiller::AudioPass(const dsp::ProcessContext& context)
{
    const float state = GetParameterValue(kState);
    const std::uint32_t frames = context.frameCount;
    float* left = context.Output(0);
    float* right = mStereo ? context.Output(1) : nullptr;
    if (state == 1.0f)
    {
        const std::uint32_t n = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(mFadeBuffer.size()));
        float* fade = mFadeBuffer.data();
        mFade.Process(fade, n);
        const std::uint32_t groups = n & ~3u;
        const float* inLeft = context.Input(0);
        const float* inRight = context.Input(1);
        if (groups > 0 && left != nullptr && inLeft != nullptr)
        {
            for (std::uint32_t i = 0; i < groups; ++i)
                left[i] = fade[i] * inLeft[i];
            if (right != nullptr && inRight != nullptr)
                for (std::uint32_t i = 0; i < groups; ++i)
                    right[i] = fade[i] * inRight[i];
        }
        if (mFade.mCurrent == mFade.mTarget)
            SetParameterValue(kState, 2.0f);
        return true;
    }
    if (state == 2.0f && frames > 0)
    {
        if (left != nullptr)
            std::fill(left, left + frames, 0.0f);
        if (right != nullptr)
            std::fill(right, right + frames, 0.0f);
    }
    return true;
}
} // namespace Quilvane::engine
