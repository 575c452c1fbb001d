#include "framework/ModuleVariant.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::engine
{
namespace
{
constexpr float kBypassFadeSeconds = 0.05f;
constexpr float kTypeFadeSeconds = 0.025f;
/** The two channels that bypass and fades act on. */
constexpr std::uint32_t kFadedChannels = 2;
} // namespace

VariantSwitcher::VariantSwitcher() : mBypassFade(kBypassFadeSeconds), mTypeFade(kTypeFadeSeconds)
{
    mTypeFade.Reset(1.0f);
}

std::uint64_t VariantSwitcher::TypeIndexOf(float value)
{
    // Also refuses NaN, whose comparisons all fail.
    if (!(value >= 0.0f) || value >= 1.8e19f)
        return kNone;
    return static_cast<std::uint64_t>(value);
}

void VariantSwitcher::Prepare(std::uint32_t maxBlock, float sampleRate, std::uint64_t type)
{
    for (dsp::SmootherSRL* fade : {&mBypassFade, &mTypeFade})
    {
        fade->mSampleRate = sampleRate;
        fade->mStepCount = 1;
        fade->mDistance = 1.0f;
        fade->UpdateCoefficients();
    }
    mBypassFade.Reset(0.0f);
    mTypeFade.Reset(1.0f);
    mActiveIndex = type;
    mMaxBlock = maxBlock;
    mRampLength = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxBlock));
    dsp::ResizeZeroed(mRamps, 2 * static_cast<std::size_t>(mRampLength));
}

void VariantSwitcher::Reset(const Settings& settings)
{
    mBypassFade.Reset(IsOn(settings.crossfade) && settings.bypass < 0.5f ? 1.0f : 0.0f);
    mTypeFade.Reset(1.0f);
    mActiveIndex = settings.type;
}

std::uint64_t VariantSwitcher::Control(const Settings& settings, bool firstPass)
{
    const std::uint64_t type = settings.type;
    const bool fadeOnChange = IsOn(settings.fadeOnChange);
    // Switching the type fade off completes a pending switch at once.
    if (settings.fadeOnChangeChanged && !fadeOnChange)
    {
        mTypeFade.Reset(1.0f);
        mActiveIndex = type;
    }
    const std::uint64_t active = mActiveIndex;

    std::uint64_t restart = kNone;
    const bool bypassEntered = settings.bypassChanged && settings.bypass >= 0.5f;
    if (settings.typeChanged || (settings.bypassChanged && !bypassEntered))
    {
        if (settings.typeChanged && type != active)
        {
            if (fadeOnChange)
            {
                mTypeFade.SetTarget(0.0f);
                // Nothing of the alternative in effect is heard yet (its
                // fade-in has not begun): no fade-out would ever end, so the
                // new one comes in at once, rising.
                if (!TypeMoving())
                {
                    mActiveIndex = type;
                    mTypeFade.SetTarget(1.0f);
                }
            }
            else
            {
                mActiveIndex = type;
                mTypeFade.SetTarget(1.0f);
            }
        }
        // The newly selected alternative (or the one coming back from the
        // bypass) starts cleared, except in the first pass after a reset.
        if (!firstPass || type != active)
            restart = type;
    }

    if (IsOn(settings.crossfade) && settings.bypassChanged)
        mBypassFade.SetTarget(IsOn(settings.bypass) ? 0.0f : 1.0f);
    else if (settings.crossfadeChanged && settings.crossfade < 0.5f)
        mBypassFade.Reset(0.0f);
    return restart;
}

std::uint64_t VariantSwitcher::ChooseInEffect(std::uint64_t type, bool fadeOnChange)
{
    // With the type fade on, the old alternative stays until it faded out.
    if (type != mActiveIndex && !fadeOnChange)
        mActiveIndex = type;
    return mActiveIndex;
}

template <class Apply>
void VariantSwitcher::RampOverBlock(dsp::SmootherSRL& fade, float* ramp, std::uint32_t frames, Apply&& apply)
{
    // Blocks are at most the prepared length; a longer one (or an unprepared
    // variant) is still faded correctly, chunk by chunk.
    alignas(16) float fallback[4];
    const std::uint32_t chunk = ramp != nullptr && mRampLength > 0 ? mRampLength : 4;
    float* buffer = ramp != nullptr && mRampLength > 0 ? ramp : fallback;
    for (std::uint32_t first = 0; first < frames; first += chunk)
    {
        const std::uint32_t length = std::min(chunk, frames - first);
        fade.Process(buffer, length);
        apply(buffer, first, length);
    }
}

void VariantSwitcher::AfterAlternative(const dsp::ProcessContext& context, std::uint64_t type, bool fadeOnChange)
{
    if (!fadeOnChange || !TypeMoving())
        return;
    RampOverBlock(mTypeFade, TypeRamp(), context.frameCount,
                  [&](const float* ramp, std::uint32_t first, std::uint32_t length) {
                      for (std::uint32_t channel = 0; channel < kFadedChannels; ++channel)
                      {
                          float* out = context.Output(channel);
                          if (out == nullptr)
                              continue;
                          for (std::uint32_t i = 0; i < length; ++i)
                              out[first + i] *= ramp[i];
                      }
                  });
    // A completed fade-out brings in the selected alternative, rising.
    if (!TypeMoving() && mTypeFade.mTarget == 0.0f)
    {
        mActiveIndex = type;
        mTypeFade.SetTarget(1.0f);
    }
}

bool VariantSwitcher::BypassOutputs(const dsp::ProcessContext& context, bool copy)
{
    const std::uint32_t frames = context.frameCount;
    if (BypassMoving())
    {
        RampOverBlock(mBypassFade, BypassRamp(), frames,
                      [&](const float* ramp, std::uint32_t first, std::uint32_t length) {
                          for (std::uint32_t channel = 0; channel < kFadedChannels; ++channel)
                          {
                              float* out = context.Output(channel);
                              if (out == nullptr)
                                  continue;
                              const float* in = copy ? context.Input(channel) : nullptr;
                              for (std::uint32_t i = first; i < first + length; ++i)
                              {
                                  // Without an input buffer the bypass signal is silence.
                                  const float dry = in != nullptr ? in[i] : 0.0f;
                                  out[i] = dry + ramp[i - first] * (out[i] - dry);
                              }
                          }
                      });
        return true;
    }

    const float gain = mBypassFade.mCurrent;
    for (std::uint32_t channel = 0; channel < kFadedChannels; ++channel)
    {
        float* out = context.Output(channel);
        if (out == nullptr)
            continue;
        const float* in = copy ? context.Input(channel) : nullptr;
        if (gain == 0.0f)
        {
            if (in == nullptr)
                std::fill(out, out + frames, 0.0f);
            else if (in != out)
                std::memcpy(out, in, frames * sizeof(float));
        }
        else if (gain != 1.0f)
        {
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] = gain * out[i] + (1.0f - gain) * (in != nullptr ? in[i] : 0.0f);
        }
    }
    return true;
}
} // namespace Quilvane::engine
