#include "distortion/TubeScreamer808.h"

#include "distortion/DistortionTools.h"
#include "effects/EffectTools.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr double kScreamerSmoothingTime = 0.25;
} // namespace

TubeScreamer808::TubeScreamer808()
    : UnitModule("TS808", 6, 2, {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"})
{
    SetParameter(kStereo, 1.0f);
    SetParamMapping(kInGainCompensated, fx::kLinearMapping, false, -40.0f, 40.0f, 1.0f, 0.5f);
    SetParameterValue(kInGainCompensated, 0.0f);
    for (SmootherLPF& s : mSmoothers)
        s.mTime = kScreamerSmoothingTime;
}

float TubeScreamer808::WrightOmega(float w)
{
    if (w > 20.0f)
        return w - std::log(w);
    if (w > 0.0f)
        return (
            ((((-1.67996234e-6f * w + 0.000145395519f) * w - 0.00462940615f) * w + 0.070867613f) * w + 0.361896247f) *
                w +
            0.567143261f);
    if (w >= -7.0f)
        return (
            ((((-1.71086631e-5f * w + 0.000116507035f) * w + 0.0082247518f) * w + 0.0861212611f) * w + 0.361896247f) *
                w +
            0.567143261f);
    return 0.0f;
}

TubeScreamer808::ToneCoefficients TubeScreamer808::ToneFor(float D) const
{
    const float fs = mFs;
    const float m = 2.0f * fs;
    const float N = (114.4f * fs - 110.0f * fs * D) * D;
    const float den = (mP2 * D + mP1) * D + mP0;
    ToneCoefficients t;
    t.b0 = (10000.0f + 0.968f * fs + N) / den;
    t.b1 = 20000.0f / den;
    t.b2 = (10000.0f - 0.968f * fs - N) / den;
    t.a1 = (22000.0f - 0.00021296f * m * m + 0.0242f * m * m * (D - 1.0f) * D) / den;
    t.a2 = (((60.5f - 0.0242f * fs) * m * D + (0.0242f * fs - 58.3f) * m) * D + 11000.0f +
            (0.00021296f * fs - 4.9324f) * m) /
           den;
    return t;
}

void TubeScreamer808::ComputeDrive(float v)
{
    mRd = 500000.0f * v + 51000.0f;
    mGamma = mRd / (mR51 + mRd);
    mRp = 0.568f + mGamma * mR51;
    mAp = 5.04e-9f * mRp;
    mL = std::log(5.56208875e-8f * mRp) + 5.56208875e-8f * mRp;
    mDelta = 0.5f * mGamma * mR51 / mRp;
    mDriveFor = v;
}

void TubeScreamer808::ComputeTone(float D)
{
    mTone = ToneFor(D);
    mToneFor = D;
}

void TubeScreamer808::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    const float fs = sampleRate;
    mFs = fs;
    const float c = 0.027594f * fs;
    mHpB = 0.02754f * fs / (1.0f + c);
    mHpA = (1.0f - c) / (1.0f + c);

    mR51 = 9.80392141e9f / fs;
    const float R1 = 500000.0f / fs;
    mK1 = R1 / (10000.0f + R1);
    const float R47 = 10638298.0f / fs;
    mK2 = 2.0f * R47 / (4700.0f + R47);
    mK3 = 0.5f / R47;

    const float m = 2.0f * fs;
    mP2 = (-60.5f - 0.0242f * fs) * m;
    mP1 = m * (58.3f + 0.0242f * fs);
    mP0 = 11000.0f + m * (4.9324f + 0.00021296f * fs);
    mTone = ToneFor(mToneD);

    mEnvCoefficient = 1.0f - std::exp(-5.0f / fs);
    for (SmootherLPF& s : mSmoothers)
        fx::SetUpSmoother(s, kScreamerSmoothingTime, sampleRate, std::max<std::uint32_t>(maxFrames, 1));
}

void TubeScreamer808::ResetImpl(bool)
{
    ComputeDrive(0.0f);
    std::fill(std::begin(mHp), std::end(mHp), 0.0f);
    std::fill(std::begin(mS1), std::end(mS1), 0.0f);
    std::fill(std::begin(mS2), std::end(mS2), 0.0f);
    std::fill(std::begin(mS3), std::end(mS3), 0.0f);
    std::fill(std::begin(mT1), std::end(mT1), 0.0f);
    std::fill(std::begin(mT2), std::end(mT2), 0.0f);
    mToneD = 0.0f;
    mToneFor = 0.0f;
    mLevelGain = 0.0f;
    mEnvelope = 0.0f;
    for (std::uint32_t k = 0; k < 4; ++k)
        mSmoothers[k].Reset(params[kDryWet + k].GetNormalized());
    SetParameter(kClippingLED, 0.0f);
}

bool TubeScreamer808::ControlPass(const ProcessContext&)
{
    if (changed[kStereo])
        mChannels = params[kStereo].GetNormalized() >= 0.5f ? 2 : 1;
    if (changed[kInGainCompensated])
    {
        mGain = fx::DecibelsToGain(GetParameterValue(kInGainCompensated));
        mInvGain = 1.0f / mGain;
    }
    return true;
}

bool TubeScreamer808::AudioPass(const ProcessContext& context)
{
    float smoothed[4];
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        fx::Retarget(mSmoothers[k], params[kDryWet + k].GetModulatedValue(context, 2 + k));
        smoothed[k] = mSmoothers[k].Next();
    }
    const float dw = smoothed[0];
    const float v = smoothed[1];
    const float D = smoothed[2];
    const float lvl = smoothed[3];

    if (v != mDriveFor)
        ComputeDrive(v);
    if (D != mToneFor)
        ComputeTone(D);
    mToneD = D;
    mLevelGain = 0.978396595f * lvl;

    const float wetScale = dw * mLevelGain * mInvGain;
    const float dry = 1.0f - dw;
    const std::uint32_t frames = context.frameCount;
    for (std::uint32_t c = 0; c < mChannels; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        for (std::uint32_t j = 0; j < frames; ++j)
        {
            const float x = in[j];
            if (c == 0)
                mEnvelope += (std::fabs(x) - mEnvelope) * mEnvCoefficient;

            const float u = mHpB * mGain * x;
            const float S = mHp[c] + u;
            mHp[c] = -(mHpA * S + u);

            const float A = S + mS1[c];
            mS1[c] = mS1[c] - 2.0f * mK1 * A;
            const float B = A - mK1 * A;

            const float C = (mS2[c] + B) * mK2;
            mS2[c] = mS2[c] - C;
            const float V0 = mK3 * C * mRd;

            const float a = (V0 - mS3[c]) * mGamma - V0;
            const float W = WrightOmega(22.0717812f * std::fabs(a) + mL);
            const float b = distortion::SignOf(a) * (0.0906134397f * W - mAp) * mDelta - a;
            mS3[c] = 2.0f * b - mS3[c];
            const float V = b + B;

            const float Y = mTone.b0 * V + mT1[c];
            mT1[c] = mTone.b1 * V + mT2[c] - mTone.a1 * Y;
            mT2[c] = mTone.b2 * V - mTone.a2 * Y;

            out[j] = Y * wetScale + x * dry;
        }
    }

    const float led = mEnvelope * 3.15656567f * params[kDrive].GetNormalized() - 0.010101011f;
    SetParameter(kClippingLED, std::clamp(led, 0.0f, 1.0f));
    return true;
}
} // namespace Quilvane::dsp
