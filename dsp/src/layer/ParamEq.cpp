#include "layer/ParamEq.h"

#include "effects/EffectTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::dsp
{
namespace
{
/** log2(10) / 40: a gain in decibels to the power of two of its square root. */
constexpr float kHalfDecibelsToLog2 = 0.0830482f;
constexpr float kEqPi = 3.14159265f;

std::vector<ModuleParam> EqParameters(std::uint32_t bands)
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    p.push_back(ModuleParam::InitContinuous("Scale"));
    p.push_back(ModuleParam::InitContinuous("SmoothOn"));
    const auto band = [bands](const char* word, std::uint32_t b) {
        (void)bands;
        return word + std::to_string(b + 1);
    };
    for (std::uint32_t b = 0; b < bands; ++b)
        p.push_back(ModuleParam::InitStepped(band("On", b), 2, 0.0f, 1.0f));
    for (std::uint32_t b = 0; b < bands; ++b)
        p.push_back(ModuleParam::InitStepped(band("Mode", b), 6, 0.0f, 1.0f));
    for (std::uint32_t b = 0; b < bands; ++b)
        p.push_back(fx::Linear(band("Gain", b), -20.0f, 20.0f));
    for (std::uint32_t b = 0; b < bands; ++b)
        p.push_back(fx::Linear(band("Cutoff", b), 20.0f, 20000.0f));
    for (std::uint32_t b = 0; b < bands; ++b)
        p.push_back(fx::Linear(band("Q", b), 0.1f, 20.0f));
    return p;
}
} // namespace

template <std::uint32_t Bands>
ParamEq<Bands>::ParamEq() : UnitModule("ParamEq", 3 + 3 * Bands, 2, EqParameters(Bands))
{
    SetParameterValue(kStereo, 1.0f);
    for (std::uint32_t b = 0; b < Bands; ++b)
    {
        mGainSmoothers[b].mTime = 0.02;
        mFreqSmoothers[b].mTime = 0.02;
        mQSmoothers[b].mTime = 0.05;
    }
}

template <std::uint32_t Bands>
void ParamEq<Bands>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mInvSampleRate = sampleRate > 0.0f ? 1.0f / sampleRate : 1.0f;
    for (Band& band : mBands)
    {
        band.frames = maxFrames;
        band.invFrames = maxFrames > 0 ? 1.0f / static_cast<float>(maxFrames) : 1.0f;
        band.stride = (maxFrames + 3u) & ~3u;
        ResizeZeroed(band.buffers, static_cast<std::size_t>(kBufferCount) * band.stride);
    }
    for (auto* smoothers : {&mGainSmoothers, &mFreqSmoothers, &mQSmoothers})
        for (SmootherLPF& smoother : *smoothers)
        {
            smoother.mSampleRate = sampleRate;
            smoother.mStepCount = std::max<std::uint32_t>(maxFrames, 1);
            smoother.UpdateCoefficients();
        }
}

template <std::uint32_t Bands>
void ParamEq<Bands>::ResetImpl(bool)
{
    for (Band& band : mBands)
    {
        band.ClearStates();
        band.snap = true;
    }
}

template <std::uint32_t Bands>
typename ParamEq<Bands>::Coefficients ParamEq<Bands>::GetCoefficients(std::uint32_t band) const
{
    const Band& b = mBands[band];
    return Coefficients{b.value[kR], b.value[kG], b.value[kLowMix], b.value[kBandMix], b.value[kHighMix]};
}

template <std::uint32_t Bands>
bool ParamEq<Bands>::ControlPass(const ProcessContext& context)
{
    if (changed[kStereo] != 0)
    {
        mStereoOn = params[kStereo].GetNormalized() > 0.5f;
        ResetImpl(true);
    }
    mScale = params[kScale].GetModulatedValue(context, 2);
    if (changed[kSmoothOn] != 0)
        mSmoothing = GetParameterValue(kSmoothOn) > 0.5f;

    for (std::uint32_t b = 0; b < Bands; ++b)
    {
        Band& band = mBands[b];
        if (changed[kOnFirst + b] != 0)
        {
            mOn[b] = params[kOnFirst + b].GetNormalized() > 0.5f;
            band.ClearStates();
            band.snap = true;
        }
        const bool modeChanged = changed[kModeFirst + b] != 0;
        const auto mode = static_cast<std::int32_t>(GetParameterValue(kModeFirst + b));
        const float gain = params[kGainFirst + b].GetModulatedValue(context, 3 + Bands + b);
        const float shelfGain = std::exp2(gain * mScale * kHalfDecibelsToLog2);
        float a = mode >= kLowShelf ? shelfGain : 0.0f;
        float f = params[kCutoffFirst + b].GetModulatedValue(context, 3 + b) * mInvSampleRate;
        float q = 1.0f / params[kQFirst + b].GetModulatedValue(context, 3 + 2 * Bands + b);
        if (resetPending)
        {
            mGainSmoothers[b].Reset(shelfGain);
            mFreqSmoothers[b].Reset(f);
            mQSmoothers[b].Reset(q);
        }
        if (mSmoothing)
        {
            if (mode >= kLowShelf)
            {
                if (modeChanged)
                    mGainSmoothers[b].Reset(a);
                else
                    mGainSmoothers[b].SetTarget(a);
                a = mGainSmoothers[b].Next();
            }
            mFreqSmoothers[b].SetTarget(f);
            f = mFreqSmoothers[b].Next();
            mQSmoothers[b].SetTarget(q);
            q = mQSmoothers[b].Next();
        }
        Update(band, mode, a, f, q);
        FillBuffers(band);
    }
    return true;
}

template <std::uint32_t Bands>
void ParamEq<Bands>::Update(Band& band, std::int32_t mode, float a, float f, float q)
{
    const bool modeChanged = !band.valid || mode != band.mode;
    const bool fChanged = !band.valid || f != band.f;
    const bool changedAny = modeChanged || fChanged || a != band.a || q != band.q;
    if (!changedAny && !band.snap)
        return;
    if (modeChanged && band.valid)
    {
        band.ClearStates();
        band.snap = true;
    }
    band.mode = mode;
    band.a = a;
    band.f = f;
    band.q = q;
    band.valid = true;
    if (fChanged)
        band.tanPiF = std::tan(kEqPi * f);

    float m = 1.0f;
    float low = 0.0f, mid = 0.0f, high = 0.0f;
    float r = q * 0.5f;
    switch (mode)
    {
    case kLowPass:
        low = 1.0f;
        break;
    case kBandPass:
        mid = 1.0f;
        break;
    case kHighPass:
        high = 1.0f;
        break;
    case kLowShelf:
        m = 1.0f / std::sqrt(a);
        low = a * a;
        mid = a * q;
        high = 1.0f;
        break;
    case kBell:
        low = 1.0f;
        mid = a * q;
        high = 1.0f;
        r = q / (2.0f * a);
        break;
    default:
        m = std::sqrt(a);
        low = 1.0f;
        mid = a * q;
        high = a * a;
        break;
    }
    band.value = {r, band.tanPiF * m, low, mid, high};
    if (band.snap)
    {
        band.previous = band.value;
        band.ramped.fill(true);
        band.snap = false;
    }
}

template <std::uint32_t Bands>
void ParamEq<Bands>::FillBuffers(Band& band)
{
    if (band.buffers.empty())
        return;
    const std::uint32_t n = band.frames & ~3u;
    std::array<bool, 5> remembered = band.ramped;
    for (std::uint32_t k = 0; k < 5; ++k)
    {
        float* buffer = band.Buffer(k);
        const float target = band.value[k];
        band.ramped[k] = target != band.previous[k];
        if (band.ramped[k])
        {
            const float from = band.previous[k];
            const float step = (target - from) * band.invFrames;
            for (std::uint32_t i = 0; i < n; ++i)
                buffer[i] = from + static_cast<float>(i) * step;
            band.previous[k] = target;
        }
        else if (remembered[k])
        {
            std::fill(buffer, buffer + band.stride, target);
        }
    }
    float* h = band.Buffer(kH);
    const float* r = band.Buffer(kR);
    const float* g = band.Buffer(kG);
    if (band.ramped[kR] || band.ramped[kG])
    {
        for (std::uint32_t i = 0; i < n; ++i)
            h[i] = 1.0f / ((2.0f * r[i] + g[i]) * g[i] + 1.0f);
    }
    else if (remembered[kR] || remembered[kG])
    {
        const float value = 1.0f / ((2.0f * band.value[kR] + band.value[kG]) * band.value[kG] + 1.0f);
        std::fill(h, h + band.stride, value);
    }
}

template <std::uint32_t Bands>
void ParamEq<Bands>::Filter(Band& band, const float* in, float* out, std::uint32_t channel, std::uint32_t frames)
{
    const float* r = band.Buffer(kR);
    const float* g = band.Buffer(kG);
    const float* h = band.Buffer(kH);
    const float* low = band.Buffer(kLowMix);
    const float* mid = band.Buffer(kBandMix);
    const float* high = band.Buffer(kHighMix);
    float s1 = band.s1[channel];
    float s2 = band.s2[channel];
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float hp = (in[i] - (2.0f * r[i] + g[i]) * s1 - s2) * h[i];
        const float bp = g[i] * hp + s1;
        s1 = g[i] * hp + bp;
        const float lp = s2 + g[i] * bp;
        s2 = lp + g[i] * bp;
        out[i] = high[i] * hp + mid[i] * bp + low[i] * lp;
    }
    band.s1[channel] = s1;
    band.s2[channel] = s2;
}

template <std::uint32_t Bands>
bool ParamEq<Bands>::AudioPass(const ProcessContext& context)
{
    const std::uint32_t channels = mStereoOn ? 2 : 1;
    bool first = true;
    for (std::uint32_t b = 0; b < Bands; ++b)
    {
        Band& band = mBands[b];
        if (!mOn[b] || band.buffers.empty())
            continue;
        const std::uint32_t frames = std::min(context.frameCount, band.stride);
        for (std::uint32_t ch = 0; ch < channels; ++ch)
        {
            const float* in = first ? context.Input(ch) : context.Output(ch);
            float* out = context.Output(ch);
            if (in != nullptr && out != nullptr)
                Filter(band, in, out, ch, frames);
        }
        first = false;
    }
    if (first)
    {
        for (std::uint32_t ch = 0; ch < channels; ++ch)
        {
            const float* in = context.Input(ch);
            float* out = context.Output(ch);
            if (in != nullptr && out != nullptr && in != out)
                std::memcpy(out, in, sizeof(float) * context.frameCount);
        }
    }
    return true;
}

template class ParamEq<5u>;
} // namespace Quilvane::dsp
