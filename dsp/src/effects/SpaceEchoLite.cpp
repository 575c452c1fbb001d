#include "effects/SpaceEchoLite.h"

#include "modsources/XorShift32.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
constexpr double kQ707 = 0.70710355;
constexpr float kTwoPiF = 6.2831855f;

const float kWowAmplitudes[11] = {50.0f,       1.4199417f,  0.48487377f, 0.22622521f, 0.12523609f, 0.07725013f,
                                  0.05134407f, 0.03604222f, 0.02637894f, 0.01995262f, 0.0154992f};
const float kSlowAmplitudes[9] = {8.3725004f, 3.6645572f, 0.0f, 1.8968937f, 0.0f, 1.2904949f, 0.0f, 0.98189378f, 0.0f};

struct Point
{
    float ms;
    float value;
};

const Point kFc1[] = {{60, 16000},      {110, 16000}, {124, 15619.05f}, {125, 15591.18f}, {138, 15208.82f},
                      {139, 15188.03f}, {150, 15000}, {162, 14500},     {163, 14500}};
const Point kQ1[] = {{60, 0.8f},        {110, 0.8f},       {124, 0.7809524f}, {125, 0.7795588f},
                     {138, 0.7604412f}, {139, 0.7594017f}, {150, 0.75f},      {163, 0.75f}};
const Point kFc2[] = {{60, 16100},      {61, 15790.65f},  {71, 12800}, {83, 10068.29f},  {84, 9919.23f},
                      {96, 8534.615f},  {97, 8423.357f},  {110, 7000}, {124, 6238.095f}, {125, 6188.971f},
                      {138, 5711.029f}, {139, 5676.068f}, {150, 5300}, {162, 5000},      {163, 5000}};
const Point kQ2[] = {{60, 0.49f},       {61, 0.4893458f}, {71, 0.48f},  {83, 0.48f},       {84, 0.4783846f},
                     {96, 0.4506923f},  {97, 0.45f},      {124, 0.45f}, {125, 0.4497794f}, {138, 0.4402206f},
                     {139, 0.4394017f}, {150, 0.43f},     {162, 0.4f},  {163, 0.4f}};

/** A head table at a tape speed in milliseconds (linear between its points). */
template <std::size_t N>
float Interpolate(const Point (&points)[N], float ms)
{
    for (std::size_t i = 1; i < N; ++i)
        if (ms <= points[i].ms)
        {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            return a.value + (b.value - a.value) * (ms - a.ms) / (b.ms - a.ms);
        }
    return points[N - 1].value;
}

/** The engine's parabolic sine of an angle in (−pi, pi]. */
inline float FastSine(float x)
{
    const float s = x * (1.2732395f - 0.40528473f * std::fabs(x));
    return 0.225f * (s * std::fabs(s) - s) + s;
}

std::vector<ModuleParam> TapeParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Linear("InputVolume", -12.0f, 12.0f));
    p.push_back(Mapped("DelayTime", kPolynomialMapping, 10.0f, 1000.0f, 3.0f));
    p.push_back(Mapped("DelayTimeFine", kBipolarPolynomialMapping, -50.0f, 50.0f, 3.0f));
    p.push_back(Linear("Intensity", 0.0f, 1.2f));
    p.push_back(Mapped("DryWet", kBipolarExpMapping, 0.0f, 1.0f, -2.0f));
    p.push_back(Stepped("DelayTimeType", 4));
    p.push_back(Stepped("DelayTimeSynced", 9));
    p.push_back(Stepped("DelayType", 2));
    p.push_back(ModuleParam::InitContinuous("StereoWidth"));
    p.push_back(ModuleParam::InitContinuous("StereoWidthPP"));
    p.push_back(Mapped("LPFreq", kExponentialMapping, 250.0f, 20000.0f, 6.0f));
    p.push_back(Mapped("HPFreq", kExponentialMapping, 20.0f, 10000.0f, 6.0f));
    p.push_back(ModuleParam::InitContinuous("PeakMeter"));
    p.push_back(Linear("ConfInGainCompensated", -36.0f, 36.0f));
    return p;
}
} // namespace

void SpaceEchoSmootherLPFDouble::UpdateCoefficient()
{
    time = std::max(time, 1e-12);
    coefficient = 1.0 - std::exp(-double(steps) / (0.2 * time * sampleRate));
}

void SpaceEchoSmootherLPFDouble::SetTarget(double x)
{
    if (x == target)
        return;
    target = x;
    const double y = std::fabs(x - current) < threshold ? x : current + (x - current) * coefficient;
    threshold = std::max(std::fabs(y - current), 1e-6);
}

void SpaceEchoSmootherLPFDouble::Tick()
{
    if (std::fabs(target - current) >= threshold)
        current += (target - current) * coefficient;
    else
        current = target;
}

SpaceEchoLite::SpaceEchoLite(std::string moduleName) : UnitModule(std::move(moduleName), 10, 2, TapeParams())
{
    SetParameter(kHPFreq, 0.0f);
    SetParameter(kLPFreq, 1.0f);
    SetParameterValue(kConfInGainCompensated, 0.0f);
    mLevel.SetParameterValue(EnvFollower::kAttack, 0.001f);
    mLevel.SetParameterValue(EnvFollower::kRelease, 0.5f);
    mLevel.SetParameter(EnvFollower::kStereoInput, 0.0f);
    mNoise = XorShift32::SeedOrClock(0);
}

void SpaceEchoLite::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mSamplesPerMs = 0.001f * sampleRate;
    mRateFactor = sampleRate / 48000.0f;
    mBlock = maxFrames;
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    mMaxDelay = static_cast<std::int32_t>(std::ceil(4.0f * sampleRate));
    mHeadMin = 0.06f * sampleRate;
    mHeadMax = 0.162f * sampleRate;
    mHeadFactor = 0.0913043395f * sampleRate;

    const std::int32_t bump = static_cast<std::int32_t>(std::ceil(0.162f * sampleRate)) + 105;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mTape[c].Resize(mMaxDelay + 5);
        mWobble[c].Resize(mMaxDelay + 5);
        mBump[c].Resize(bump);
    }
    ResizeZeroed(mWork, std::size_t(9) * mRowSize);

    fx::SetUpSmoother(mFeedbackSmoother, 0.1, sampleRate, maxFrames);
    fx::SetUpSmoother(mWidthSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mPingPongSmoother, 0.1, sampleRate, maxFrames);
    fx::SetUpSmoother(mInputGainSmoother, 0.1, sampleRate, maxFrames);
    fx::SetUpSmoother(mWetSmoother, 0.2, sampleRate, maxFrames);
    mLevel.Prepare(maxFrames, sampleRate);
    fx::SetUpSlew(mHighSlew, 0.004f, 9980.0f, sampleRate, maxFrames);
    fx::SetUpSlew(mLowSlew, 0.004f, 19750.0f, sampleRate, maxFrames);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        for (SpaceEchoSmootherLPFDouble* s : {&mSlow[c], &mFast[c]})
        {
            s->sampleRate = sampleRate;
            s->steps = 1;
        }
        mSlow[c].time = 2.0;
        mFast[c].time = 1.0;
        mSlow[c].UpdateCoefficient();
        mFast[c].UpdateCoefficient();
    }

    mNoiseLow.SetLowPass(2.62, sampleRate, kQ707);
    mPlaybackHigh.SetHighPass(100.0, sampleRate, 1.0);
    // Record pre-emphasis and playback de-emphasis: +6 and -6 dB shelves at 2.8 kHz, Q 0.65.
    const double shelfAlpha = 1.0 / (2.0 * 0.65);
    mPreEmphasis.SetHighShelf(2800.0, sampleRate, shelfAlpha, 1.41253757);
    mDeEmphasis.SetHighShelf(2800.0, sampleRate, shelfAlpha, 0.707945764);
    const double k = 0.03099442 * sampleRate;
    mDcB = float(0.0300544221 * sampleRate / (1.0 + k));
    mDcA = float((1.0 - k) / (1.0 + k));
}

void SpaceEchoLite::ResetImpl(bool hard)
{
    mLevel.Reset(hard);
    mBumpSum[0] = mBumpSum[1] = 0.0f;
    mNoiseState.Clear();
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mDcX1[c] = mDcY1[c] = 0.0f;
        for (fx::BiquadState* s :
             {&mInHighState[c], &mInLowState[c], &mPreState[c], &mDeState[c], &mGapState[c], &mPlaybackState[c]})
            s->Clear();
        for (fx::BiquadState& s : mHeadState[c])
            s.Clear();
        mTape[c].Clear();
        mWobble[c].Clear();
        mBump[c].Clear();
    }
    XorShift32 noise(mNoise);
    for (float& phase : mWowPhase)
        phase = float(noise.Next()) * kTwoPiF / 4294967296.0f;
    for (float& phase : mSlowPhase)
        phase = float(noise.Next()) * kTwoPiF / 4294967296.0f;
    mNoise = noise.state;
    mF1 = mF2 = 0.0f;
    mPreviousWow = AdvanceWowFlutter(mBlock);
}

float SpaceEchoLite::AdvanceWowFlutter(std::uint32_t n)
{
    const auto series = [&](float* phases, const float* amplitudes, std::uint32_t count, float rate) {
        float sum = 0.0f;
        for (std::uint32_t k = 1; k <= count; ++k)
        {
            float& phase = phases[k - 1];
            phase += float(k) * kTwoPiF * float(n) * mInvSampleRate * rate;
            phase -= kTwoPiF * std::trunc(phase / kTwoPiF);
            const float x = phase > fx::kPi ? phase - kTwoPiF : phase;
            sum += FastSine(x) * amplitudes[k - 1];
        }
        return sum;
    };
    return series(mWowPhase, kWowAmplitudes, 11, mF1) + series(mSlowPhase, kSlowAmplitudes, 9, mF2);
}

float SpaceEchoLite::DelayTarget(const ProcessContext& context)
{
    const float fine = params[kDelayTimeFine].GetModulatedValue(context, 4);
    if (mTimeType == 0)
        return (params[kDelayTime].GetModulatedValue(context, 3) + fine) * mSamplesPerMs;
    const std::int32_t index =
        std::clamp(static_cast<std::int32_t>(params[kDelayTimeSynced].GetModulatedValue(context, 3)), 0, 8);
    float seconds = std::clamp(fx::kEchoSyncNotes[index] * 240.0f / mTempo, 0.01f, 4.0f);
    if (mTimeType == 2)
        seconds *= 2.0f / 3.0f;
    else if (mTimeType == 3)
        seconds *= 1.5f;
    return (seconds + 0.001f * fine) * mSampleRate;
}

void SpaceEchoLite::SetDelayTargets(float& left, float& right, const ProcessContext& context, float width)
{
    const float t = DelayTarget(context);
    left = std::clamp(t, 0.01f * mSampleRate, 4.0f * mSampleRate);
    right = std::clamp(t * (1.0f + 0.2f * width), 0.01f * mSampleRate, 4.0f * mSampleRate);
}

bool SpaceEchoLite::ControlPass(const ProcessContext& context)
{
    mTempo = context.tempo;
    if (changed[kConfInGainCompensated])
    {
        const float u = GetParameterValue(kConfInGainCompensated) + 20.0f;
        mInGain = fx::DecibelsToGain(u);
        mOutGain = fx::DecibelsToGain(-u);
    }
    if (changed[kDelayType])
        mDelayType = static_cast<std::int32_t>(GetParameterValue(kDelayType));
    if (changed[kDelayTimeType])
        mTimeType = static_cast<std::int32_t>(GetParameterValue(kDelayTimeType));

    const float highTarget = params[kHPFreq].GetModulatedValue(context, 8);
    const float lowTarget = params[kLPFreq].GetModulatedValue(context, 9);
    if (resetPending)
    {
        mHighSlew.Reset(highTarget);
        mLowSlew.Reset(lowTarget);
        mHighCutoff = highTarget;
        mLowCutoff = lowTarget;
        mInHigh.SetHighPass(mHighCutoff, mSampleRate, kQ707);
        mInLow.SetLowPass(mLowCutoff, mSampleRate, kQ707);
    }
    else
    {
        mHighSlew.SetTarget(highTarget);
        mLowSlew.SetTarget(lowTarget);
        if (mHighSlew.Next() != mHighCutoff)
        {
            mHighCutoff = mHighSlew.mCurrent;
            mInHigh.SetHighPass(mHighCutoff, mSampleRate, kQ707);
        }
        if (mLowSlew.Next() != mLowCutoff)
        {
            mLowCutoff = mLowSlew.mCurrent;
            mInLow.SetLowPass(mLowCutoff, mSampleRate, kQ707);
        }
    }

    const float feedback = 0.915f * params[kIntensity].GetModulatedValue(context, 5);
    const float wet = 2.0f * params[kDryWet].GetModulatedValue(context, 2);
    const float inputGain = fx::DecibelsToGain(params[kInputVolume].GetModulatedValue(context, 6));
    const bool pingPong = mDelayType == 1;
    const float widthParam = pingPong ? params[kStereoWidthPP].GetModulatedValue(context, 7)
                                      : params[kStereoWidth].GetModulatedValue(context, 7);
    if (resetPending)
    {
        mFeedbackSmoother.Reset(feedback);
        mWetSmoother.Reset(wet);
        mInputGainSmoother.Reset(inputGain);
        float left = 0.0f;
        float right = 0.0f;
        SetDelayTargets(left, right, context, GetParameterValue(kStereoWidth));
        const float targets[2] = {left, right};
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            for (SpaceEchoSmootherLPFDouble* s : {&mSlow[c], &mFast[c]})
                s->target = s->current = targets[c];
            mDelay[c] = targets[c];
        }
        mPingPongSmoother.Reset(pingPong ? widthParam : 0.0f);
        mWidthSmoother.Reset(pingPong ? 0.0f : widthParam);
    }
    else
    {
        mFeedbackSmoother.SetTarget(feedback);
        mWetSmoother.SetTarget(wet);
        mInputGainSmoother.SetTarget(inputGain);
        fx::Retarget(mPingPongSmoother, pingPong ? widthParam : 0.0f);
        fx::Retarget(mWidthSmoother, pingPong ? 0.0f : widthParam);
    }
    return true;
}

bool SpaceEchoLite::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    if (n == 0 || n > mRowSize)
        return true;
    const float* inL = context.Input(0);
    const float* inR = context.Input(1) != nullptr ? context.Input(1) : inL;
    float* outL = context.Output(0);
    float* outR = context.Output(1);
    if (inL == nullptr || outL == nullptr || outR == nullptr)
        return true;
    const auto row = [&](std::uint32_t r) { return mWork.data() + std::size_t(r) * mRowSize; };
    float* wowRow = row(0);
    float* pingPongRow = row(1);
    float* wetRow = row(2);
    float* dryRow = row(3);
    float* gainRow = row(4);
    float* levelIn = row(5);
    float* levelOut = row(6);
    float* scaled[2] = {row(7), row(8)};

    // Block set-up.
    const float w = mWidthSmoother.Next();
    float targets[2];
    SetDelayTargets(targets[0], targets[1], context, w);
    mPingPongSmoother.Process(pingPongRow, n);
    mInputGainSmoother.Process(gainRow, n);
    mWetSmoother.Process(wetRow, n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        dryRow[i] = std::clamp(2.0f - wetRow[i], 0.0f, 1.0f);
        wetRow[i] = std::clamp(wetRow[i], 0.0f, 1.0f);
    }
    const float toMs = 1000.0f * mInvSampleRate;
    const float speedMs = std::clamp(std::max(mDelay[0], mDelay[1]) * toMs, 60.0f, 1000.0f);
    mF1 = speedMs <= 174.0f ? std::max(11.22f - 0.05973f * speedMs, 0.0001f)
                            : std::max(1.0108747f - 0.001010775f * speedMs, 0.001f);
    mF1 = std::min(mF1, 100.0f);
    mF2 = mF1 * 0.142857149f;
    const float wow = AdvanceWowFlutter(mBlock);
    for (std::uint32_t i = 0; i < n; ++i)
        wowRow[i] = mPreviousWow + float(i + 1) * (wow - mPreviousWow) / float(n);
    mPreviousWow = wowRow[n - 1];
    const float* inputs[2] = {inL, inR};
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t i = 0; i < n; ++i)
            scaled[c][i] = mInGain * inputs[c][i] * gainRow[i];
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        const float ms = std::clamp(mDelay[c] * toMs, 60.0f, 162.0f);
        mHeadLow[c].SetLowPass(Interpolate(kFc1, ms), mSampleRate, 1.0 / (2.0 * Interpolate(kQ1, ms)));
        mGapLow[c].SetLowPass(Interpolate(kFc2, ms), mSampleRate, 1.0 / (2.0 * Interpolate(kQ2, ms)));
    }
    float slope;
    float intercept;
    if (speedMs <= 134.0f)
        slope = 0.0077f, intercept = -0.262f;
    else if (speedMs <= 174.0f)
        slope = 0.0183f, intercept = -1.68f;
    else if (speedMs <= 200.0f)
        slope = 0.0115f, intercept = -0.508f;
    else
        slope = 0.00275f, intercept = 1.25f;

    const bool pingPong = mDelayType == 1;
    const float maxDelay = float(mMaxDelay);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        float f[2];
        for (std::uint32_t c = 0; c < 2; ++c)
            f[c] = mInLowState[c].Process(mInLow, mInHighState[c].Process(mInHigh, scaled[c][i]));
        mNoise ^= mNoise << 13;
        mNoise ^= mNoise >> 17;
        mNoise ^= mNoise << 5;
        const float u = float(mNoise) * 9.313226e-10f - 2.0f;
        const float v = mNoiseState.Process(mNoiseLow, u);

        float bumpWindow[2];
        float bumpGain[2];
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            SpaceEchoSmootherLPFDouble& active = targets[c] <= mDelay[c] ? mFast[c] : mSlow[c];
            SpaceEchoSmootherLPFDouble& other = &active == &mFast[c] ? mSlow[c] : mFast[c];
            active.SetTarget(targets[c]);
            active.Tick();
            mDelay[c] = static_cast<float>(active.current);
            other.target = other.current = active.current;
            const float tau = std::clamp(mDelay[c], mHeadMin, mHeadMax) * mInvSampleRate;
            bumpWindow[c] = mHeadFactor * tau;
            bumpGain[c] = (288.96f - 1257.6f * tau) * mInvSampleRate;
        }
        if (pingPong)
            bumpWindow[1] = 0.0f;

        const float msNow = std::clamp(std::max(mDelay[0], mDelay[1]) * toMs, 60.0f, 1000.0f);
        const float q = mRateFactor * 0.1f * ((msNow * slope + intercept) * 0.8f * wowRow[i] + 561.01245f * v);
        float p[2];
        float y[2];
        float o[2];
        float e[2];
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            const std::int32_t k =
                static_cast<std::int32_t>(std::clamp(std::floor(mDelay[c] - bumpWindow[c]), 1.0f, maxDelay));
            const float m = 0.9f * mWobble[c].Read(k) + q;
            mWobble[c].Write(q);
            const float r = std::clamp(mDelay[c] + m - bumpWindow[c], 1.0f, maxDelay);
            const float whole = std::floor(r);
            p[c] = mTape[c].ReadInterpolated(static_cast<std::int32_t>(whole), r - whole);
            const float z = 1.08f * p[c];
            float x = std::clamp(z * (27.0f + z * z) / (27.0f + 9.0f * z * z), -1.0f, 1.0f);
            x = mDeState[c].Process(mDeEmphasis, x);
            for (fx::BiquadState& s : mHeadState[c])
                x = s.Process(mHeadLow[c], x);
            x = mGapState[c].Process(mGapLow[c], x);
            x = mPlaybackState[c].Process(mPlaybackHigh, x);
            if (c == 0 || !pingPong)
            {
                const auto readAt = [&](float d) {
                    const std::int32_t j = static_cast<std::int32_t>(d);
                    return mBump[c].ReadInterpolated(j, d - float(j));
                };
                mBumpSum[c] = mBumpSum[c] - readAt(2.0f * bumpWindow[c]) + x;
                y[c] = (1.00052f - bumpGain[c]) * readAt(bumpWindow[c]) + bumpGain[c] * mBumpSum[c];
            }
            else
            {
                y[c] = x;
            }
            mBump[c].Write(x);
            o[c] = mDcB * (y[c] - mDcX1[c]) - mDcA * mDcY1[c];
            mDcX1[c] = y[c];
            mDcY1[c] = o[c];
            e[c] = mPreState[c].Process(mPreEmphasis, f[c]);
        }
        const float g = mFeedbackSmoother.Next();
        if (!pingPong)
        {
            mTape[0].Write(e[0] + g * y[0]);
            mTape[1].Write(e[1] + g * y[1]);
            outL[i] = o[0];
            outR[i] = o[1];
            levelIn[i] = std::max(g * y[0] + f[0], g * y[1] + f[1]);
        }
        else
        {
            mTape[1].Write(y[0]);
            mTape[0].Write(0.5f * (e[0] + e[1]) + g * p[1]);
            const float mid = 0.5f * (o[0] + o[1]);
            outL[i] = mid + (o[0] - mid) * pingPongRow[i];
            outR[i] = mid + (o[1] - mid) * pingPongRow[i];
            levelIn[i] = std::max(g * p[1] + 0.5f * (f[0] + f[1]), y[0]);
        }
    }

    for (std::uint32_t i = 0; i < n; ++i)
    {
        outL[i] = dryRow[i] * inL[i] + wetRow[i] * mOutGain * outL[i];
        outR[i] = dryRow[i] * inR[i] + wetRow[i] * mOutGain * outR[i];
    }
    float* levelIns[1] = {levelIn};
    float* levelOuts[1] = {levelOut};
    RunModule(mLevel, context.WithChannels(levelIns, 1, levelOuts, 1));
    SetParameter(kPeakMeter, std::fabs(levelOut[0]) > 0.4f ? 1.0f : 0.0f);
    return true;
}
} // namespace Quilvane::dsp
