#include "distortion/BitCrusher.h"

#include "distortion/DistortionTools.h"
#include "effects/EffectTools.h"
#include "DspMath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr double kWetSmoothingTime = 0.005;
// 2^-32: a state becomes a number from 0 to 1.
constexpr float kUnitScale = 2.3283064e-10f;

std::vector<ModuleParam> BitCrusherParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Linear("Wet", 0.0f, 1.0f));
    p.push_back(ModuleParam::InitMapped("Bitdepth", 13, false, 1.5f, 16.0f, 1.0f, 0.5f));
    p.push_back(Mapped("Downsample", kExponentialMapping, 1.0f, 80.0f, 3.0f));
    p.push_back(Mapped("Frequency", kExponentialMapping, 200.0f, 44100.0f, 5.4f));
    p.push_back(Linear("StereoBC", 0.0f, 1.0f));
    p.push_back(Mapped("Aliasing", kExponentialMapping, 0.0f, 1.0f, 3.0f));
    p.push_back(Linear("Jitter", 0.0f, 100.0f));
    p.push_back(Linear("JitterRate", 20.0f, 3000.0f));
    p.push_back(Stepped("JitterMode", 2));
    p.push_back(Stepped("Mode", 2));
    p.push_back(Linear("Scale", 0.1f, 255.0f));
    p.push_back(Stepped("ConfDownSample", 2));
    p.push_back(Linear("ConfAliasing", 0.0f, 1.0f));
    p.push_back(Linear("ConfScale", 0.0f, 1.0f));
    p.push_back(Linear("ConfFeedbackOn", 0.0f, 1.0f));
    p.push_back(Linear("InGainCompensated", -40.0f, 40.0f));
    return p;
}

/** u(x): the state as a number from 0 to 1. */
inline float Unit(std::uint32_t x)
{
    return static_cast<float>(x) * kUnitScale;
}

/** The period factor 1.7 + (r1 - r2) x 2^-32 x 0.6, from 1.1 to 2.3. */
inline float PeriodFactor(std::uint32_t r1, std::uint32_t r2)
{
    return 1.7f + (static_cast<float>(r1) - static_cast<float>(r2)) * 1.39698392e-10f;
}

inline float Sign(float x)
{
    return x >= 0.0f ? 1.0f : -1.0f;
}
} // namespace

BitCrusher::BitCrusher(std::string moduleName) : UnitModule(std::move(moduleName), 10, 4, BitCrusherParams())
{
    mRandom = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (mRandom == 0)
        mRandom = 0x9E3779B9u;
    SetParameter(kStereoBC, 1.0f);
    SetParameterValue(kAliasing, 0.0f);
    SetParameterValue(kJitter, 0.0f);
    SetParameterValue(kJitterRate, 100.0f);
    SetParameterValue(kJitterMode, 0.0f);
    SetParameterValue(kMode, 0.0f);
    SetParameter(kScale, 0.0f);
    SetParameterValue(kConfDownSample, 0.0f);
    SetParameterValue(kInGainCompensated, 0.0f);
    for (std::uint32_t p : {kJitterRate, kJitterMode, kMode, kScale, kConfDownSample})
        changed[p] = 1;
    anyChanged = 1;
}

std::uint32_t BitCrusher::XorShift(std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

float BitCrusher::FastLog2(float y)
{
    std::uint32_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F000000u;
    float M;
    std::memcpy(&M, &mantissaBits, sizeof M);
    return float(bits) * 1.1920929e-7f - 124.225517f - 1.4980303f * M - 1.72588003f / (M + 0.35208872f);
}

float BitCrusher::PolyLog2(float y)
{
    int e = 0;
    const float m = std::frexp(y, &e); // y = m 2^e, m in [0.5, 1)
    const float M = 2.0f * m;          // [1, 2)
    const float exponent = float(e - 1);
    return ((0.164042562f * M - 1.09886527f) * M + 3.14829803f) * M + (exponent - 2.21347523f);
}

float BitCrusher::FastPow2(float d)
{
    const float F = std::floor(d);
    const float f = d - F;
    const float p = ((0.0794415399f * f + 0.227411285f) * f + 0.693147182f) * f + 1.0f;
    return std::ldexp(p, static_cast<int>(F));
}

void BitCrusher::UpdateAntiAlias()
{
    const float F = mRate + (44100.0f - mRate) * mAliasing;
    const float g = std::tan(1.56718349f * F * mInvFs);
    const float a1 = 1.0f / ((1.4142071f + g) * g + 1.0f);
    const float a2 = a1 * g;
    const float a3 = g * a2;
    for (Svf& s : mSvf)
    {
        s.a1 = a1;
        s.a2 = a2;
        s.a3 = a3;
        s.m0 = 0.0f;
        s.m1 = 0.0f;
        s.m2 = 1.0f;
    }
}

void BitCrusher::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mFs = sampleRate;
    mInvFs = 1.0f / sampleRate;
    mBlockSize = maxFrames;
    ResizeZeroed(mWet, RoundUpToFour(maxFrames));
    fx::SetUpSmoother(mWetSmoother, kWetSmoothingTime, sampleRate, maxFrames);
    mDcB = sampleRate / (sampleRate + 31.4159279f);
    mDcA = (31.4159279f - sampleRate) / (sampleRate + 31.4159279f);
    UpdateAntiAlias();
    mMuThreshold = params[kScale].Mapping().GetMinimum();
}

void BitCrusher::ResetImpl(bool)
{
    mJitterCounter = 0;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mDc[c] = 0.0f;
        mCounter[c] = 0.0f;
        mHeld[c] = 0.0f;
        mSlope[c] = 0.0f;
        for (Svf& s : mSvf)
            s.ic1[c] = s.ic2[c] = 0.0f;
    }
}

bool BitCrusher::ControlPass(const ProcessContext& context)
{
    if (resetPending)
        mWetSmoother.Reset(params[kWet].GetModulatedValue(context, 2));

    if (changed[kConfDownSample])
        mRateSource = static_cast<std::int32_t>(GetParameterValue(kConfDownSample));
    if (changed[kConfAliasing])
    {
        // Turned on, the filter starts from silence, not from the states it
        // froze at when it was turned off (they would ring out as a click).
        const bool on = GetParameterValue(kConfAliasing) > 0.5f;
        if (on && !mAntiAlias)
            for (std::uint32_t c = 0; c < 2; ++c)
                for (Svf& s : mSvf)
                    s.ic1[c] = s.ic2[c] = 0.0f;
        mAntiAlias = on;
    }
    if (changed[kConfScale])
        mCompander = GetParameterValue(kConfScale) > 0.5f;
    if (changed[kStereoBC])
        mChannels = std::min<std::uint32_t>(static_cast<std::uint32_t>(GetParameterValue(kStereoBC)) + 1, 2);
    if (changed[kMode])
    {
        // A new hold mode starts without a slope: ramped hold would otherwise
        // resume the one it last left, a ramp out of a steady (or silent) input.
        const auto mode = static_cast<std::int32_t>(GetParameterValue(kMode));
        if (mode != mHoldMode)
            mSlope[0] = mSlope[1] = 0.0f;
        mHoldMode = mode;
    }
    if (changed[kJitterRate])
        mJitterInterval = mFs / GetParameterValue(kJitterRate);
    if (changed[kJitterMode])
        mJitterMode = static_cast<std::int32_t>(GetParameterValue(kJitterMode));

    fx::Retarget(mWetSmoother, params[kWet].GetModulatedValue(context, 2));
    mWetSmoother.Process(mWet.data(), mBlockSize);

    const float bits = params[kBitdepth].GetModulatedValue(context, 3);
    if (bits != mBits)
    {
        mThreshold = bits <= 8.0f ? 1.0f / 256.0f : std::exp2(-bits);
        const float c = std::exp2(bits);
        mQ = 0.5f * c;
        mOffset = 1.0f / c;
        mStep = 2.0f / c;
        mBits = bits;
    }

    mRate = mRateSource == 1 ? params[kFrequency].GetModulatedValue(context, 4)
                             : 44100.0f / params[kDownsample].GetModulatedValue(context, 4);
    mAliasing = params[kAliasing].GetModulatedValue(context, 6);
    mJitter = params[kJitter].GetModulatedValue(context, 5);
    mMu = params[kScale].GetModulatedValue(context, 7);

    if (mAntiAlias)
        UpdateAntiAlias();
    if (changed[kConfFeedbackOn])
        mFeedback = params[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (changed[kInGainCompensated])
    {
        const float v = GetParameterValue(kInGainCompensated);
        mGainIn = DecibelsToGain(v);
        mGainOut = DecibelsToGain(-v);
    }
    return true;
}

float BitCrusher::Quantise(float y) const
{
    if (-mThreshold < y && y < mThreshold)
        return 0.0f;
    return Sign(y) * (mStep * std::trunc(mQ * std::fabs(y)) + mOffset);
}

float BitCrusher::CrushHeld(float y, const Companding& k) const
{
    if (k.expand)
        y = Sign(y) * FastLog2(1.0f + mMu * std::fabs(y)) / k.logMu;
    float r = Quantise(y);
    if (k.expand)
        r = Sign(r) * (FastPow2(std::fabs(r) * k.expanderLog) - 1.0f) * k.invMu;
    return std::clamp(r, -1.0f, 1.0f);
}

bool BitCrusher::HoldsNothing(std::uint32_t c)
{
    // The slope is read only in ramped hold and the anti-alias states only
    // while the filter is on: one left by a form switched off is read by
    // nothing (a running crusher leaves it as it stands too) until the form
    // comes back, when it counts again.
    float* states[] = {&mDc[c],         &mHeld[c],       &mSlope[c],     &mSvf[0].ic1[c],
                       &mSvf[0].ic2[c], &mSvf[1].ic1[c], &mSvf[1].ic2[c]};
    // Three without the filter: the DC blocker, the held value, the slope.
    constexpr std::size_t kSlope = 2;
    const std::size_t count = mAntiAlias ? std::size(states) : kSlope + 1;
    bool nothing = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i == kSlope && mHoldMode != 0)
            continue;
        float* s = states[i];
        // Never reached where the flush holds: a state there is 0 or normal.
        if (std::fabs(*s) < std::numeric_limits<float>::min())
            *s = 0.0f;
        nothing = nothing && *s == 0.0f;
    }
    return nothing;
}

bool BitCrusher::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mBlockSize);

    // Hold periods for this block.
    const float basePeriod = mFs / mRate;
    if (mJitter <= 0.0f)
    {
        mPeriod[0] = mPeriod[1] = std::max(basePeriod, 1.0f);
        mCounter[1] = mCounter[0];
    }
    else if (mJitterMode == 1)
    {
        mRateOffset = 0.0f;
        std::uint32_t x = XorShift(mRandom);
        if (Unit(x) >= 0.9f * mJitter)
            mPeriod[0] = basePeriod;
        else
        {
            const std::uint32_t r1 = XorShift(x);
            const std::uint32_t r2 = XorShift(r1);
            mPeriod[0] = basePeriod * PeriodFactor(r1, r2);
            x = r2;
        }
        x = XorShift(x);
        mRandom = x;
        if (Unit(x) < 0.9f * mJitter)
        {
            const std::uint32_t r1 = XorShift(x);
            const std::uint32_t r2 = XorShift(r1);
            mPeriod[1] = basePeriod * PeriodFactor(r1, r2);
            mRandom = r2;
        }
        else
            mPeriod[1] = basePeriod;
        mPeriod[0] = std::max(mPeriod[0], 1.0f);
        mPeriod[1] = std::max(mPeriod[1], 1.0f);
    }
    else
    {
        if (float(mJitterCounter) > mJitterInterval)
        {
            const std::uint32_t r1 = XorShift(mRandom);
            const std::uint32_t r2 = XorShift(r1);
            mRandom = r2;
            mRateOffset = mJitter * 1.16415319e-12f * mRate * (static_cast<float>(r1) - static_cast<float>(r2));
            mJitterCounter = 0;
        }
        mPeriod[0] = mPeriod[1] = std::max(mFs / (mRate + mRateOffset), 1.0f);
    }
    mInvPeriod[0] = 1.0f / mPeriod[0];
    mInvPeriod[1] = 1.0f / mPeriod[1];

    Companding companding;
    if (mCompander && mMu > mMuThreshold)
        companding = {true, FastLog2(1.0f + mMu), PolyLog2(1.0f + mMu), 1.0f / mMu};
    // What a held 0 gives: +0 unless the compander's log of 1 (not exactly 0)
    // lifts it out of the dead zone, when a running crusher writes a DC.
    const float heldZero = CrushHeld(0.0f, companding);
    const bool zeroGivesZero = heldZero == 0.0f && !std::signbit(heldZero);

    bool resting = true;
    for (std::uint32_t c = 0; c < mChannels; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        const float* feedback = distortion::FeedbackReturn(context, mFeedback, 8 + c, 2 + c);
        if (zeroGivesZero && fx::HoldsOnlyZeros(in, frames) && fx::HoldsOnlyZeros(feedback, frames) && HoldsNothing(c))
        {
            // Zeros in and nothing held: every stage gives +0 and keeps its
            // zeros; only the hold clock moves, as below.
            const float P = mPeriod[c];
            for (std::uint32_t j = 0; j < frames; ++j)
            {
                mCounter[c] += 1.0f;
                while (mCounter[c] > P)
                    mCounter[c] -= P;
            }
            std::fill(out, out + frames, 0.0f);
            if (mFeedback)
                if (float* send = context.Output(2 + c))
                    std::fill(send, send + frames, 0.0f);
            continue;
        }
        resting = false;
        for (std::uint32_t j = 0; j < frames; ++j)
            out[j] = mGainIn * in[j] + (feedback != nullptr ? feedback[j] : 0.0f);

        const float P = mPeriod[c];
        for (std::uint32_t j = 0; j < frames; ++j)
        {
            const float x = out[j];
            float v = mDcB * x + mDc[c];
            mDc[c] = -(mDcA * v + mDcB * x);

            if (mAntiAlias)
                for (Svf& s : mSvf)
                {
                    const float t = v - s.ic2[c];
                    const float v1 = s.a1 * s.ic1[c] + s.a2 * t;
                    const float v2 = s.ic2[c] + s.a2 * s.ic1[c] + s.a3 * t;
                    s.ic1[c] = 2.0f * v1 - s.ic1[c];
                    s.ic2[c] = 2.0f * v2 - s.ic2[c];
                    v = s.m0 * v + s.m1 * v1 + s.m2 * v2;
                }

            float y;
            mCounter[c] += 1.0f;
            if (mCounter[c] > P)
            {
                while (mCounter[c] > P)
                    mCounter[c] -= P;
                if (mHoldMode == 0)
                {
                    mSlope[c] = (v - mHeld[c]) * mInvPeriod[c];
                    y = mHeld[c] + mSlope[c];
                }
                else
                    y = v;
            }
            else
                y = mHoldMode == 0 ? mHeld[c] + mSlope[c] : mHeld[c];
            y = std::clamp(y, -1.0f, 1.0f);
            mHeld[c] = y;

            out[j] = CrushHeld(y, companding);
        }

        if (mFeedback)
            if (float* send = context.Output(2 + c))
                std::memcpy(send, out, frames * sizeof(float));

        for (std::uint32_t j = 0; j < frames; ++j)
        {
            const float w = mWet[j];
            out[j] = out[j] * w * mGainOut + (1.0f - w) * in[j];
        }
    }
    mResting = resting;
    mJitterCounter += context.frameCount;
    return true;
}
} // namespace Quilvane::dsp
