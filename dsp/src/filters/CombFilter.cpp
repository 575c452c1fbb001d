#include "filters/CombFilter.h"

#include "filters/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::dsp
{
using namespace filtermath;

namespace
{
constexpr std::uint32_t kCombLinearMapping = 1;
constexpr std::uint32_t kCombExponentialMapping = 4;
constexpr float kCombHalfPi = 1.5707964f;

} // namespace

CombFilter::CombFilter(std::string moduleName)
    : UnitModule(
          std::move(moduleName), 8, 2,
          std::vector<std::string>{"FilterType", "Freq", "Gain", "Stereo", "KbdAmount", "DampingFreq", "AllPassFreq"})
{
    SetParamStepped(kFilterType, 5, 0.0f, 1.0f);
    SetParamMapping(kFreq, kCombExponentialMapping, false, 20.0f, 2000.0f, 6.0f, 0.5f);
    SetParamMapping(kGain, kCombLinearMapping, false, 0.0f, 0.99f, 1.0f, 0.5f);
    SetParamStepped(kStereo, 2, 0.0f, 1.0f);
    SetParamMapping(kKbdAmount, kCombLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kDampingFreq, kCombExponentialMapping, false, 10.0f, 22000.0f, 6.0f, 0.5f);
    SetParamMapping(kAllPassFreq, kCombLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
}

float CombFilter::LevelForGain(float m)
{
    const float m2 = m * m;
    return (-1.560468f * m2 - 0.5438554f) * m + (1.296221f * m2 + 1.00086f);
}

float CombFilter::SoftClip(float x)
{
    const float x2 = x * x;
    return std::clamp(x * (x2 + 27.0f) / (9.0f * x2 + 27.0f), -1.0f, 1.0f);
}

float CombFilter::Atan(float x)
{
    if (x >= 0.0f && x <= 1.0f)
        return x - x * x * (0.07079637f * x + 0.1438055f);
    if (x < 0.0f && x > -1.0f)
        return x + x * x * (0.1438055f - 0.07079637f * x);
    const float e = 1.0f / x;
    if (x > 1.0f)
        return kCombHalfPi - e + e * e * (0.07079637f * e + 0.1438055f);
    return -kCombHalfPi - e + e * e * (0.07079637f * e - 0.1438055f);
}

void CombFilter::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mMaxDelay = LongestLoop(sampleRate);
    mMaxBlock = std::max<std::uint32_t>(1, maxFrames);
    for (DelayLineBase<float>& line : mLines)
        line.Resize(static_cast<std::int32_t>(LongestLoop(sampleRate)) + 5);

    PrepareInterpSmoother(mGainSmoother, 0.001f, sampleRate, mMaxBlock);
    PrepareInterpSmoother(mLevelSmoother, 0.001f, sampleRate, mMaxBlock);
    PrepareLimiter(mDelaySmoother, sampleRate, LongestLoop(sampleRate) - sampleRate / 2000.0f, 1);
    const ModuleParam& damping = params[kDampingFreq];
    PrepareLimiter(mDampingSmoother, sampleRate, damping.Mapping().GetMaximum() - damping.Mapping().GetMinimum(),
                   mMaxBlock);
    PrepareLimiter(mAllPassSmoother, sampleRate, 19999.0f, 1);
    PrepareLimiter(mFadeSmoother, sampleRate, 1.0f, 1);

    mDcG = std::tan(3.0f * kPi / sampleRate);
    mDcNorm = 1.0f / (1.0f + mDcG);

    // An odd count of about 1 ms that fades the feed-forward line's input in.
    const std::uint32_t count = static_cast<std::uint32_t>(std::trunc(sampleRate * 0.001f)) | 1u;
    mWindow.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(i + 1) / static_cast<float>(count);
        mWindow[i] = i < count / 2 ? 2.0f * x * x : 1.0f - 2.0f * (1.0f - x) * (1.0f - x);
    }

    const std::uint32_t rounded = RoundUp4(mMaxBlock);
    ResizeZeroed(mWork, 6 * std::size_t(rounded));
    mGainRow = mWork.data();
    mDelayRow = mGainRow + rounded;
    mLevelRow = mDelayRow + rounded;
    mAllPassRow = mLevelRow + rounded;
    mCornerRow = mAllPassRow + rounded;
    mFadeRow = mCornerRow + rounded;
    ClearLoop();
}

void CombFilter::ClearLoop()
{
    mAllPassIn.fill(0.0f);
    mAllPassOut.fill(0.0f);
    mState1.fill(0.0f);
    mState2.fill(0.0f);
}

void CombFilter::RightFromLeft()
{
    mLines[1].CopyWrittenFrom(mLines[0]);
    for (std::array<float, 2>* state : {&mAllPassIn, &mAllPassOut, &mState1, &mState2})
        (*state)[1] = (*state)[0];
}

bool CombFilter::ChannelStatesEqual() const
{
    for (const std::array<float, 2>* state : {&mAllPassIn, &mAllPassOut, &mState1, &mState2})
        if (std::memcmp(&(*state)[0], &(*state)[1], sizeof(float)) != 0)
            return false;
    return mLines[0].ReadsAs(mLines[1]);
}

void CombFilter::ResetImpl(bool /*hard*/)
{
    for (DelayLineBase<float>& line : mLines)
        line.Clear();
    ClearLoop();
}

void CombFilter::ApplyType(std::uint32_t type)
{
    mType = std::min<std::uint32_t>(type, kHighPassDamped);
    mDamped = mType >= kLowPassDamped;
    mWindowOn = mType == kFeedForward;
    for (DelayLineBase<float>& line : mLines)
        line.Clear();
    ClearLoop();
    // The cleared feed-forward line fades its input in again.
    mWindowIndex = 0;
}

float CombFilter::AllPassCorner(float frequency, float shape) const
{
    if (shape <= 0.0f)
        return 20000.0f;
    const float o = 1.0f / (0.981f - 0.000051f * frequency) - 1.0f;
    const float o2 = o * o;
    const float q = 1.0f / (o2 - 1.0f);
    return std::max((0.03f * frequency - 8000.0f) * (std::pow(o2, shape) * q - q) + 8000.0f, 1.0f);
}

bool CombFilter::ControlPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mMaxBlock);
    const bool first = resetPending;

    float frequency = params[kFreq].GetModulatedValue(context, 2);
    if (params[kKbdAmount].GetValue() != 0.0f || (context.inputCount > 4 && context.IsInputLive(4)))
    {
        const float amount = params[kKbdAmount].GetModulatedValue(context, 4);
        const float* keySignal = context.Input(5);
        const float key = keySignal != nullptr ? std::clamp(keySignal[0], -1.0f, 1.0f) : 0.0f;
        frequency = std::clamp(frequency * std::exp2(10.0f * amount * key), 20.0f, 2000.0f);
    }
    mFrequency = frequency;

    const float gainTarget = params[kGain].GetModulatedValue(context, 3);
    if (first)
    {
        mGainSmoother.Reset(gainTarget);
        mLevelSmoother.Reset(LevelForGain(gainTarget));
        mDampingSmoother.Reset(params[kDampingFreq].GetModulatedValue(context, 6));
        mFadeSmoother.Reset(1.0f);
    }
    if (changed[kStereo])
    {
        const bool stereo = params[kStereo].GetNormalized() > 0.5f;
        if (stereo && !mStereo)
            RightFromLeft();
        mStereo = stereo;
    }
    const auto wantedType = [&] { return static_cast<std::uint32_t>(std::max(0.0f, params[kFilterType].GetValue())); };
    if (changed[kFilterType])
    {
        if (first)
            ApplyType(wantedType());
        else
        {
            mFadeSmoother.SetTarget(0.0f);
            mFadeActive = true;
        }
    }

    if (mFadeSmoother.mCurrent != mFadeSmoother.mTarget)
    {
        mFadeSmoother.Process(mFadeRow, n);
        mFadeActive = true;
    }
    else if (mFadeSmoother.mCurrent == 0.0f)
    {
        ApplyType(wantedType());
        mFadeSmoother.SetTarget(1.0f);
        mFadeActive = true;
        mFadeSmoother.Process(mFadeRow, n);
    }
    else if (mFadeActive)
    {
        mFadeActive = false;
        // A type chosen while the new loop faded in gets its own fade.
        if (std::min<std::uint32_t>(wantedType(), kHighPassDamped) != mType)
        {
            mFadeSmoother.SetTarget(0.0f);
            mFadeActive = true;
            mFadeSmoother.Process(mFadeRow, n);
        }
    }

    mGainSmoother.SetTarget(gainTarget);
    mGainSmoother.Process(mGainRow, n);
    const float lastGain = n > 0 ? mGainRow[n - 1] : gainTarget;
    float level = 1.0f;
    if (mType != kFeedForward)
        level = LevelForGain(lastGain) * (mDamped ? 1.15f : 1.0f);
    mLevelSmoother.SetTarget(level);
    mLevelSmoother.Process(mLevelRow, n);

    float delay = mSampleRate / frequency;
    if (mDamped)
    {
        const float corner = AllPassCorner(frequency, params[kAllPassFreq].GetModulatedValue(context, 7));
        if (first)
            mAllPassSmoother.Reset(corner);
        else
            mAllPassSmoother.SetTarget(corner);
        mAllPassSmoother.Process(mCornerRow, n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float t = TanApprox(std::min(kPi * mCornerRow[i] * mInvSampleRate, 1.55f));
            mAllPassRow[i] = (t - 1.0f) / (t + 1.0f);
        }
        if (n > 0)
            mLastAllPass = mAllPassRow[n - 1];

        mDampingSmoother.SetTarget(params[kDampingFreq].GetModulatedValue(context, 6));
        const float damping = std::min(mDampingSmoother.Next(), 0.49f * mSampleRate);
        mDampG = std::tan(kPi * damping * mInvSampleRate);
        mDampNorm = 1.0f / (1.0f + mDampG);
        mDampGain = mDampG * mDampNorm;

        // The loop filters delay the signal; shorten the line to stay in tune.
        const float omega = 2.0f * kPi * frequency * mInvSampleRate;
        const float sinW = std::sin(omega);
        const float cosW = std::cos(omega);
        float lowPassDelay = 0.0f;
        if (mType == kLowPassDamped)
        {
            const float p = (1.0f - mDampG) / (1.0f + mDampG);
            lowPassDelay = -Atan((p * sinW + sinW) / (1.0f + cosW - (p * cosW + p))) / omega;
        }
        const float a = mLastAllPass;
        const float allPassDelay = -2.0f * Atan((1.0f - a) * sinW / (a * cosW + 1.0f + cosW + a)) / omega;
        delay += lowPassDelay + allPassDelay;
    }
    if (first)
        mDelaySmoother.Reset(delay);
    else
        mDelaySmoother.SetTarget(delay);
    mDelaySmoother.Process(mDelayRow, n);

    if (first)
        mWindowIndex = 0;
    return true;
}

bool CombFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mMaxBlock);
    const std::uint32_t channels = mStereo ? 2 : 1;
    const auto maxInteger = static_cast<std::int32_t>(mMaxDelay) - 1;
    const auto windowCount = static_cast<std::uint32_t>(mWindow.size());

    for (std::uint32_t c = 0; c < channels; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        DelayLineBase<float>& line = mLines[c];
        float apIn = mAllPassIn[c], apOut = mAllPassOut[c], s1 = mState1[c], s2 = mState2[c];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float x = in[i];
            const float g = mGainRow[i];
            const float level = mLevelRow[i];
            const float d = mDelayRow[i];
            float written = 0.0f;
            if (!mDamped)
            {
                const auto whole = static_cast<std::int32_t>(d);
                const float r = line.ReadInterpolated(whole, d - static_cast<float>(whole));
                const float y = x + g * r;
                written = y;
                if (mType == kFeedForward)
                {
                    const std::uint32_t w = mWindowIndex + i;
                    written = mWindowOn && w < windowCount ? x * mWindow[w] : x;
                }
                out[i] = y * level;
            }
            else
            {
                const auto whole = std::clamp(static_cast<std::int32_t>(d), 1, maxInteger);
                const float r = line.ReadInterpolated(whole, d - static_cast<float>(whole));
                const float a = mAllPassRow[i];
                const float u = a * (r - apOut) + apIn;
                apIn = r;
                apOut = u;
                const float loop = x + g * u;
                float y;
                if (mType == kLowPassDamped)
                {
                    const float v = (loop - s1) * mDampGain;
                    const float low = s1 + v;
                    s1 = low + v;
                    y = (low - s2) * mDcNorm;
                    s2 += 2.0f * mDcG * y;
                }
                else if (mType == kBandPassDamped)
                {
                    const float v = (2.0f * loop - s1) * mDampGain;
                    const float low = s1 + v;
                    s1 = low + v;
                    y = (low - s2) * mDampNorm;
                    s2 += 2.0f * mDampG * y;
                }
                else
                {
                    y = (loop - s1) * mDampNorm;
                    s1 += 2.0f * mDampG * y;
                }
                out[i] = y * level;
                written = SoftClip(1.01f * y);
            }
            if (mFadeActive)
                written *= mFadeRow[i];
            line.Write(written);
        }
        mAllPassIn[c] = apIn, mAllPassOut[c] = apOut, mState1[c] = s1, mState2[c] = s2;
        if (mFadeActive)
            for (std::uint32_t i = 0; i < n; ++i)
                out[i] *= mFadeRow[i];
    }
    if (mWindowOn)
        mWindowIndex = std::min(mWindowIndex + n, windowCount);
    return true;
}
} // namespace Quilvane::dsp
