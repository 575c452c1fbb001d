#include "meters/DigitalPPMN.h"

#include "effects/EffectTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> LevelParameters(std::uint32_t channels)
{
    std::vector<ModuleParam> parameters;
    for (std::uint32_t k = 0; k < channels; ++k)
    {
        const std::string name = channels == 1 ? "Level" : "Level" + std::to_string(k + 1);
        parameters.push_back(ModuleParam::InitMapped(name, 1, false, 0.0f, 1.0f, 1.0f, 0.5f));
    }
    return parameters;
}

/** A peak follower's block from `level`: a louder sample is taken at once,
    else the level falls toward the sample. */
float FollowPeaks(const float* input, std::uint32_t frames, float level, float fall, float rise)
{
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float x = std::fabs(input[i]);
        level = level < x ? x : fall * level + rise * x;
    }
    return level;
}

/** Two followers' blocks in one loop, each computed as by FollowPeaks:
    the two recursions run side by side instead of one after the other. */
void FollowPeakPairs(const float* first, const float* second, std::uint32_t frames, float& firstLevel,
                     float& secondLevel, float fall, float rise)
{
    float a = firstLevel;
    float b = secondLevel;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float x = std::fabs(first[i]);
        const float y = std::fabs(second[i]);
        a = a < x ? x : fall * a + rise * x;
        b = b < y ? y : fall * b + rise * y;
    }
    firstLevel = a;
    secondLevel = b;
}
/** Two followers' blocks of samples known to be 0 or -0, computed as by
    FollowPeakPairs without reading them: a sample's magnitude is +0, which
    no level at or above 0 lies under, and the rise term adds +0. */
void FallPairs(std::uint32_t frames, float& firstLevel, float& secondLevel, float fall)
{
    float a = firstLevel;
    float b = secondLevel;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        a = fall * a + 0.0f;
        b = fall * b + 0.0f;
    }
    firstLevel = a;
    secondLevel = b;
}

/** `level` after a block its caller knows to be silent: +0 under the level
    where the engine's effect tails end (200 dB under full scale, 130 dB under
    the lowest mark a meter display draws, -70 dB). Left to fall on, a level
    would take about a minute to reach the denormal range, and where denormals
    are not flushed it would stop at the smallest one: the layer holding the
    meter would never rest. */
float SilentBlockLevel(float level)
{
    return level < fx::kRestLevel ? 0.0f : level;
}
} // namespace

template <std::uint32_t Channels>
DigitalPPMN<Channels>::DigitalPPMN(std::string moduleName)
    : UnitModule(std::move(moduleName), Channels, 0, LevelParameters(Channels))
{
}

template <std::uint32_t Channels>
void DigitalPPMN<Channels>::PrepareImpl(std::uint32_t, float sampleRate)
{
    mRise = sampleRate > 0.0f ? kFallPerSecond / sampleRate : 0.0f;
    mFall = std::exp(-std::clamp(mRise, -88.37626f, 88.37626f));
}

template <std::uint32_t Channels>
void DigitalPPMN<Channels>::ResetImpl(bool)
{
    mLevels.fill(0.0f);
}

template <std::uint32_t Channels>
bool DigitalPPMN<Channels>::ControlPass(const ProcessContext&)
{
    return true;
}

template <std::uint32_t Channels>
const float* DigitalPPMN<Channels>::SoundingInput(const ProcessContext& context, std::uint32_t channel,
                                                  bool knownSilent) const
{
    const float* input = context.Input(channel);
    // A resting meter stays at exactly 0 through silence (0 and -0).
    return mLevels[channel] == 0.0f && (knownSilent || fx::HoldsOnlyZeros(input, context.frameCount)) ? nullptr : input;
}

template <std::uint32_t Channels>
bool DigitalPPMN<Channels>::RestsAtZero() const
{
    if (resetPending || anyChanged != 0)
        return false;
    for (std::uint32_t k = 0; k < Channels; ++k)
    {
        const ModuleParam& reading = params[k];
        if (mLevels[k] != 0.0f || std::signbit(mLevels[k]) || reading.position != 0.0f ||
            std::signbit(reading.position) || reading.state != ModuleParam::kPositionNewer)
            return false;
    }
    return true;
}

template <std::uint32_t Channels>
void DigitalPPMN<Channels>::PublishLevels()
{
    for (std::uint32_t k = 0; k < Channels; ++k)
        params[k].StorePosition(std::clamp(mLevels[k], 0.0f, 1.0f));
}

template <std::uint32_t Channels>
bool DigitalPPMN<Channels>::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    std::array<const float*, Channels> inputs{};
    for (std::uint32_t k = 0; k < Channels; ++k)
        inputs[k] = SoundingInput(context, k);
    std::uint32_t k = 0;
    for (; k + 1 < Channels && inputs[k] != nullptr && inputs[k + 1] != nullptr; k += 2)
        FollowPeakPairs(inputs[k], inputs[k + 1], frames, mLevels[k], mLevels[k + 1], mFall, mRise);
    for (; k < Channels; ++k)
        if (inputs[k] != nullptr)
            mLevels[k] = FollowPeaks(inputs[k], frames, mLevels[k], mFall, mRise);
    PublishLevels();
    return true;
}

bool RunMeterPair(DigitalPPMN<1>& first, DigitalPPMN<1>& second, const ProcessContext& firstContext,
                  const ProcessContext& secondContext, bool knownSilent)
{
    const bool firstRuns = RunControlPass(first, firstContext);
    const bool secondRuns = RunControlPass(second, secondContext);
    const float* a = firstRuns ? first.SoundingInput(firstContext, 0, knownSilent) : nullptr;
    const float* b = secondRuns ? second.SoundingInput(secondContext, 0, knownSilent) : nullptr;
    const bool paired = a != nullptr && b != nullptr && firstContext.frameCount == secondContext.frameCount &&
                        first.mFall == second.mFall && first.mRise == second.mRise;
    if (paired && knownSilent && first.mLevels[0] >= 0.0f && second.mLevels[0] >= 0.0f)
        FallPairs(firstContext.frameCount, first.mLevels[0], second.mLevels[0], first.mFall);
    else if (paired)
    {
        FollowPeakPairs(a, b, firstContext.frameCount, first.mLevels[0], second.mLevels[0], first.mFall, first.mRise);
    }
    else
    {
        if (a != nullptr)
            first.mLevels[0] = FollowPeaks(a, firstContext.frameCount, first.mLevels[0], first.mFall, first.mRise);
        if (b != nullptr)
            second.mLevels[0] = FollowPeaks(b, secondContext.frameCount, second.mLevels[0], second.mFall, second.mRise);
    }
    if (knownSilent && a != nullptr)
        first.mLevels[0] = SilentBlockLevel(first.mLevels[0]);
    if (knownSilent && b != nullptr)
        second.mLevels[0] = SilentBlockLevel(second.mLevels[0]);
    if (firstRuns)
    {
        first.PublishLevels();
        FinishModuleBlock(first);
    }
    if (secondRuns)
    {
        second.PublishLevels();
        FinishModuleBlock(second);
    }
    return firstRuns && secondRuns;
}

template class DigitalPPMN<2u>;
template class DigitalPPMN<1u>;
} // namespace Quilvane::dsp
