#include "modsources/LFO.h"

#include "DspMath.h"
#include "modsources/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr float kDegreesToCycles = 0.0027777778f;
/** 10 / ln 2: the fade curve is (e^(10 g) - 1) / (e^10 - 1). */
constexpr float kFadeExponent = 14.42695f;
constexpr float kLfoTwoPi = 6.2831855f;

/** The waveform at phase x. At an amplitude of zero (`silent`) the sine
    is only the sign the product with that zero takes from it. */
float Waveshape(std::int32_t waveform, float x, bool silent)
{
    switch (waveform)
    {
    case LFO::kSine:
        return silent ? SineSignForZeroProduct(x * kLfoTwoPi) : std::sin(x * kLfoTwoPi);
    case LFO::kTriangle:
        if (x < 0.25f)
            return 4.0f * x;
        return x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f;
    case LFO::kFallingSaw:
        return 1.0f - 2.0f * x;
    case LFO::kRisingSaw:
        return 2.0f * x - 1.0f;
    default:
        return x < 0.5f ? 1.0f : -1.0f;
    }
}
} // namespace

LFO::LFO(std::string moduleName, std::uint32_t seed)
    : IGenerator(std::move(moduleName), kInputCount, 2,
                 {"Waveform", "Amp", "Smooth", "SmoothRateLinked", "Fade", "Stereo", "StereoSpread", "SnHStereoMode",
                  "Unipolar", "CurrentPhaseFeedback", "CurrentValueLFeedback"}),
      mRandom(seed)
{
    SetParamStepped(kWaveform, 6, 0.0f, 1.0f);
    SetParameter(kAmp, 1.0f);
    SetParamStepped(kSmoothRateLinked, 2, 0.0f, 1.0f);
    SetParamMapping(kStereoSpread, 1, false, 0.0f, 360.0f, 1.0f, 0.5f);
    SetParamStepped(kSnHStereoMode, 2, 0.0f, 1.0f);
    SetParamMapping(kCurrentValueLFeedback, 1, false, -1.0f, 1.0f, 1.0f, 0.5f);
    SetParameterValue(kMode, 2.0f);
    rateModulationMode = kPerBlock;
    rateModulationInput = kRateInput;
}

void LFO::UpdatePointFactor()
{
    const bool controlRate = params[kControlRate].GetNormalized() > 0.5f;
    mPointFactor = controlRate ? static_cast<float>(std::max<std::uint32_t>(GetMaxFrames(), 1)) : 1.0f;
    for (SmootherLPF& smoother : mSmoothers)
    {
        smoother.mSampleRate = mSampleRate;
        smoother.mStepCount = static_cast<std::uint32_t>(mPointFactor);
        smoother.UpdateCoefficients();
    }
}

void LFO::SetSmoothingTime(float seconds)
{
    // The coefficients follow the time, rate and step count alone, and the
    // other two only change together with an update: an unchanged time on a
    // smoother updated before keeps them as they are. The same seconds as
    // the last call's give both smoothers the time they hold (an update
    // again would compute what it computed then).
    if (seconds == mSmoothingSeconds)
        return;
    mSmoothingSeconds = seconds;
    const double time = std::max(seconds, 1e-12f);
    for (SmootherLPF& smoother : mSmoothers)
    {
        if (smoother.mTime == time && smoother.mCoefficient > 0.0)
            continue;
        smoother.mTime = time;
        smoother.UpdateCoefficients();
    }
}

void LFO::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    IGenerator::PrepareImpl(maxFrames, sampleRate);
    mSampleRate = sampleRate;
    UpdatePointFactor();
}

void LFO::Restart()
{
    IGenerator::Restart();
    const float held = mRandom.NextBipolar();
    mLeftHeld = held;
    mRightHeld = held;
    mFadeGain = params[kFade].GetValue() > 0.0f ? 0.0f : 1.0f;
}

void LFO::ResetImpl(bool)
{
    ForgetTransport();
    Restart();
    for (SmootherLPF& smoother : mSmoothers)
        smoother.Reset(0.0f);
    const float held = mRandom.NextBipolar();
    mLeftHeld = held;
    mRightHeld = held;
    mRightLatched = false;
}

bool LFO::ControlPass(const ProcessContext& context)
{
    IGenerator::ControlPass(context);
    if (!anyChanged)
        return true;
    // The point factor follows "ControlRate" whenever it changes, so that
    // smoothing and fade keep their times in seconds.
    const bool pointsChanged = changed[kControlRate] != 0;
    if (pointsChanged)
        UpdatePointFactor();
    if (changed[kStereo])
        mChannelCount = params[kStereo].GetValue() > 0.5f ? 2 : 1;
    if (changed[kWaveform])
        mWaveform = static_cast<std::int32_t>(std::min(std::max(params[kWaveform].GetValue(), 0.0f), 5.0f));
    if (changed[kSnHStereoMode])
        mStereoMode = params[kSnHStereoMode].GetValue() >= 1.0f ? 1 : 0;
    if (changed[kSmooth] || changed[kSmoothRateLinked] || pointsChanged)
    {
        mSmoothingLinked = params[kSmoothRateLinked].GetNormalized() > 0.5f;
        if (!mSmoothingLinked)
        {
            const float seconds = params[kSmooth].GetValue();
            mSmoothingOn = seconds > 0.0f;
            SetSmoothingTime(seconds);
        }
    }
    if (changed[kFade] || pointsChanged)
    {
        const float seconds = params[kFade].GetValue();
        const float span = seconds * mSampleRate;
        if (seconds > 0.0f && span > 0.0f)
            mFadeIncrement = mPointFactor / span;
        else
            mFadeGain = 1.0f;
    }
    if (changed[kUnipolar])
        mUnipolar = params[kUnipolar].GetNormalized() > 0.5f;
    return true;
}

float LFO::HeldValue(std::uint32_t channel, float phase, float cycleStart, float lag)
{
    const bool start = cycleStart > 0.5f;
    if (channel == 0)
    {
        mLeftPreviousHeld = mLeftHeld;
        if (start)
        {
            mLeftHeld = mRandom.NextBipolar();
            if (mStereoMode == 1)
                mRightHeld = -mLeftHeld;
            mRightLatched = false;
        }
        return mLeftHeld;
    }
    if (mStereoMode == 1)
        return mRightHeld;

    // Delayed: the right channel takes the left's values `lag` cycles later.
    const float sinceLast = std::fmod(phase + 1.0f - mLastRightPhase, 1.0f);
    if (sinceLast >= lag || lag >= 1.0f)
    {
        if (start)
        {
            mRightHeld = lag < 1.0f ? mLeftHeld : mLeftPreviousHeld;
            mRightLatched = false;
        }
    }
    else if (std::min(std::max(1.0f - lag, 0.0f), 1.0f) + phase >= 1.0f && !mRightLatched)
    {
        mRightHeld = mLeftPreviousHeld;
        mRightLatched = true;
    }
    mLastRightPhase = phase;
    return mRightHeld;
}

bool LFO::Generate(const ProcessContext& context)
{
    // A block at control rate, or one whose later points nobody reads, is
    // one point: its own form has no loop to set up, and is written out here
    // rather than called (it runs for every resting LFO in every block).
    if (context.frameCount != 1)
        return GeneratePoints(context);
    return GenerateBlock<true>(context);
}

bool LFO::GeneratePoints(const ProcessContext& context)
{
    return GenerateBlock<false>(context);
}

template <bool kOnePoint>
bool LFO::GenerateBlock(const ProcessContext& context)
{
    const std::uint32_t points = kOnePoint ? 1u : context.frameCount;
    if (points == 0)
        return true;
    const float amp = params[kAmp].GetModulatedValue(context, kAmpInput);
    // A zero amplitude (either sign) makes every value a zero of the sign
    // the waveform and the amplitude give it.
    const bool silent = amp == 0.0f;

    if (mSmoothingLinked)
    {
        // The smoothing time as a share of the cycle; no cycle (a rate or
        // tempo of 0) means no smoothing.
        const float share = params[kSmooth].GetValue();
        const float r0 = RateBuffer()[0];
        float frequency = r0;
        if (IsSynced())
            frequency = r0 > 0.0f ? GetTempo() / (r0 * 240.0f) : 0.0f;
        const float seconds = frequency > 0.0f ? share / frequency : 0.0f;
        mSmoothingOn = seconds > 0.0f;
        SetSmoothingTime(seconds);
    }

    float phaseModulation = 0.0f;
    if (context.inputCount >= kInputCount && context.IsInputLive(kPhaseInput))
        phaseModulation =
            Wrap01((params[kPhaseInit].GetModulatedValue(context, kPhaseInput) - params[kPhaseInit].GetValue()) *
                       kDegreesToCycles +
                   1.0f);

    const float* phases = PhaseBuffer();
    const float* cycleStarts = CycleStartBuffer();
    const bool fading = mFadeGain < 1.0f;
    float firstLeft = 0.0f;
    for (std::uint32_t channel = 0; channel < mChannelCount; ++channel)
    {
        float* out = context.Output(channel);
        const float spread = channel == 0 ? 0.0f : params[kStereoSpread].GetValue() * kDegreesToCycles;
        const float lag = 2.0f * spread;
        const float offset = Wrap01(spread);
        SmootherLPF& smoother = mSmoothers[channel];
        for (std::uint32_t j = 0; j < points; ++j)
        {
            // Each term lies in 0..1, so one truncation wraps the sum.
            float x = phases[j] + offset + phaseModulation;
            x -= static_cast<float>(static_cast<std::int32_t>(x));
            const float wave = mWaveform == kSampleAndHold ? HeldValue(channel, phases[j], cycleStarts[j], lag)
                                                           : Waveshape(mWaveform, x, silent);
            float value = (mUnipolar ? wave * 0.5f + 0.5f : wave) * amp;
            if (mSmoothingOn)
            {
                smoother.SetTarget(value);
                value = smoother.Next();
            }
            if (fading)
            {
                // Never past the full level within a block.
                const float gain = std::min(static_cast<float>(j) * mFadeIncrement + mFadeGain, 1.0f);
                value = (FastPow2(gain * kFadeExponent) - 1.0f) * value / mFadeNormaliser;
            }
            if (out != nullptr)
                out[j] = value;
            if (channel == 0 && j == 0)
                firstLeft = value;
        }
    }
    if (fading)
        mFadeGain += static_cast<float>(points) * mFadeIncrement;

    const float firstPhase = phaseModulation + phases[0];
    params[kCurrentPhaseFeedback].StoreValue(firstPhase - std::trunc(firstPhase));
    params[kCurrentValueLFeedback].StoreValue(firstLeft);
    return true;
}
} // namespace Quilvane::dsp
