#include "modsystem/Glider.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::engine
{
namespace
{
std::vector<dsp::ModuleParam> GliderParameters()
{
    std::vector<dsp::ModuleParam> parameters;
    for (const char* name : {"On", "Time", "Speed", "Quantize"})
        parameters.push_back(dsp::ModuleParam::InitContinuous(name));
    for (const char* name : {"Continuous_Tuning", "StartFromLastTarget"})
        parameters.push_back(dsp::ModuleParam::InitStepped(name, 2, 0.0f, 1.0f));
    return parameters;
}

/** A smoother at rest at 0 that would cross 1.0 in no time. */
template <class Smoother>
Smoother IdleSmoother()
{
    Smoother smoother(1e-12f);
    smoother.mStepCount = 1;
    smoother.mDistance = 1.0f;
    return smoother;
}

template <class Smoother, std::size_t... I>
std::array<Smoother, sizeof...(I)> IdleSmoothers(std::index_sequence<I...>)
{
    return {{((void)I, IdleSmoother<Smoother>())...}};
}
} // namespace

template <std::uint32_t Voices, class Smoother>
Glider<Voices, Smoother>::Glider(std::vector<dsp::ModuleParam>&& parameters)
    : dsp::UnitModule("Glider", 1, 0, std::move(parameters)),
      mVoices(IdleSmoothers<Smoother>(std::make_index_sequence<Voices>{}))
{
    mLastValues.fill(kNoPitch);
}

template <std::uint32_t Voices, class Smoother>
Glider<Voices, Smoother>::Glider() : Glider(GliderParameters())
{
}

template <std::uint32_t Voices, class Smoother>
void Glider<Voices, Smoother>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mBlockFrames = maxFrames;
    for (Smoother& smoother : mVoices)
    {
        smoother.mSampleRate = sampleRate;
        smoother.mStepCount = maxFrames;
        smoother.UpdateCoefficients();
    }
}

template <std::uint32_t Voices, class Smoother>
void Glider<Voices, Smoother>::ResetImpl(bool)
{
    mLastValues.fill(kNoPitch);
    mLastVoice = 0;
    mHasLastVoice = false;
}

template <std::uint32_t Voices, class Smoother>
bool Glider<Voices, Smoother>::ControlPass(const dsp::ProcessContext&)
{
    if (changed[kSpeed] && params[kSpeed].GetValue() == 1.0f)
    {
        for (Smoother& smoother : mVoices)
        {
            smoother.mDistance = 12.0f;
            smoother.UpdateCoefficients();
        }
    }
    if (changed[kContinuousTuning])
        mContinuousTuning = params[kContinuousTuning].GetNormalized() > 0.5f;
    return true;
}

template <std::uint32_t Voices, class Smoother>
float Glider<Voices, Smoother>::Quantized(const Smoother& smoother)
{
    return smoother.mCurrent >= smoother.mTarget ? std::ceil(smoother.mCurrent) : std::floor(smoother.mCurrent);
}

template <std::uint32_t Voices, class Smoother>
bool Glider<Voices, Smoother>::AudioPass(const dsp::ProcessContext& context)
{
    if (!IsOn())
        return true;
    const bool quantize = params[kQuantize].GetValue() > 0.5f;
    // The voices in their order, as a pass over all of them would step
    // those off their target; the others have nothing to do.
    for (std::uint32_t moving = mMoving; moving != 0; moving &= moving - 1)
    {
        const auto v = static_cast<std::uint32_t>(__builtin_ctz(moving));
        Smoother& smoother = mVoices[v];
        if (smoother.mCurrent != smoother.mTarget)
        {
            smoother.mTime = std::max(params[kTime].GetModulatedValue(context, 0), kMinimumTime);
            smoother.UpdateCoefficients();
            smoother.Next();
        }
        if (smoother.mCurrent == smoother.mTarget)
            mMoving &= ~(std::uint32_t(1) << v);
    }
    if (mHasLastVoice && mLastVoice < Voices)
    {
        const Smoother& last = mVoices[mLastVoice];
        mLastValues.fill(quantize ? Quantized(last) : last.mCurrent);
    }
    return true;
}

template <std::uint32_t Voices, class Smoother>
void Glider<Voices, Smoother>::StartVoice(std::uint32_t voice, float pitch, std::int8_t note, std::int8_t channel)
{
    if (voice >= Voices)
        return;
    mVoiceNotes[voice] = {note, channel};
    if (mLastValues[voice] == kNoPitch)
        mLastValues.fill(pitch);
    float start = mLastValues[voice];
    if (params[kStartFromLastTarget].GetValue() > 0.5f && mHasLastVoice)
        start = mVoices[mLastVoice].mTarget;
    Smoother& smoother = mVoices[voice];
    smoother.Reset(start);
    mMoving |= std::uint32_t(1) << voice;
    mHasLastVoice = true;
    mLastVoice = voice;
    smoother.SetTarget(pitch);
    smoother.mTime = std::max(params[kTime].GetValue(), kMinimumTime);
    smoother.UpdateCoefficients();
    if (params[kSpeed].GetValue() == 0.0f)
    {
        // Every glide lasts "Time", whatever the interval.
        smoother.mDistance = std::fabs(pitch - start);
        smoother.UpdateCoefficients();
    }
}

template <std::uint32_t Voices, class Smoother>
float Glider<Voices, Smoother>::GetVoicePitch(std::uint32_t voice)
{
    const Smoother& smoother = mVoices[voice];
    if (!IsOn())
        return smoother.mTarget;
    return params[kQuantize].GetValue() > 0.5f ? Quantized(smoother) : smoother.mCurrent;
}

template class Glider<16, dsp::SmootherSRL>;
} // namespace Quilvane::engine
