#include "effects/SuperUnison.h"

#include "modsources/XorShift32.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<StereoEnhancer>;

namespace
{
const float kLeftFactor[8] = {1.0f, 1.084f, 0.908f, 1.323f, 0.7212f, 1.5735f, 0.6065f, 1.82399f};
const float kRightFactor[8] = {1.0f, 0.919f, 1.086f, 0.75837f, 1.38612f, 0.6352f, 1.6492f, 0.51203f};
const float kVoiceGain[8] = {1.0f,         0.771105409f, 0.66233778f, 0.594603539f,
                             0.546872735f, 0.510732293f, 0.48204571f, 0.458502024f};
constexpr float kRightRate = 1.0404041f;
constexpr double kCrossoverQ = 0.70710677;

enum UnisonRow : std::uint32_t
{
    kDetuneRow = 16,
    kUnisonWetRow,
    kSumLeft,
    kSumRight,
    kFadeRow,
    kUnisonRowCount
};
} // namespace

SuperUnison::SuperUnison(std::string moduleName)
    : ModuleContainer<StereoEnhancer>(std::move(moduleName), 8, 2, std::forward_as_tuple("MidSideMixer"))
{
    AddOwnParameters({"Voices", "Detune", "Rate", "Wet", "HPFCutoff", "LPFCutoff", "ResetLFO"});
    SetParamStepped(kVoices, 8, 1.0f, 1.0f);
    SetParamMapping(kDetune, fx::kLinearMapping, false, 2.0f, 30.0f, 1.0f, 0.5f);
    SetParamMapping(kRate, fx::kExponentialMapping, false, 0.0f, 1.0f, 2.15f, 0.5f);
    SetParamMapping(kWet, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kHPFCutoff, fx::kExponentialMapping, false, 10.0f, 2000.0f, 3.0f, 0.5f);
    SetParamMapping(kLPFCutoff, fx::kExponentialMapping, false, 250.0f, 20000.0f, 3.0f, 0.5f);
    SetParamStepped(kResetLFO, 2, 0.0f, 1.0f);
    mNoise = XorShift32::SeedOrClock(0);
    mRateMin = 0.5f * Own(kRate).Mapping().GetMinimum();
    mRateMax = 2.0f * Own(kRate).Mapping().GetMaximum();
    SetParameterValue(kWet, 0.5f);
    SetParameterValue(kVoices, 5.0f);
    SetParameterValue(kDetune, 10.0f);
    SetParameterValue(kRate, 0.6f);
    SetParameterValue(kHPFCutoff, 250.0f);
    SetParameterValue(kLPFCutoff, 20000.0f);
}

void SuperUnison::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mBlock = maxFrames;
    mBlockSeconds = float(maxFrames) / sampleRate;
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kUnisonRowCount) * mRowSize);
    for (auto& channel : mOscSmoother)
        for (SmootherInterpLPF& s : channel)
            fx::SetUpSmoother(s, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mWetSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mDetuneSmoother, 0.2, sampleRate);
    fx::SetUpSlew(mHighSlew, 0.05f, 1.0f, sampleRate, maxFrames);
    fx::SetUpSmoother(mLowPosition, 0.05, sampleRate, maxFrames);
    const std::int32_t length =
        static_cast<std::int32_t>(std::ceil(0.001f * Own(kDetune).Mapping().GetMaximum() * sampleRate)) + 5;
    mLines[0].Resize(length);
    mLines[1].Resize(length);
    mHighPass.SetHighPass(mHighCutoff, sampleRate, kCrossoverQ);
    mLowPass.SetLowPass(std::min(mLowCutoff, 0.495f * sampleRate), sampleRate, kCrossoverQ);
    mRate = -1.0f;
}

void SuperUnison::ResetImpl(bool)
{
    XorShift32 noise(mNoise);
    for (auto& channel : mPhase)
        for (float& phase : channel)
            phase = float(noise.Next()) * 2.3283064e-10f;
    mNoise = noise.state;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mLines[c].Clear();
        mHighState[c].Clear();
        mLowState[c].Clear();
    }
}

void SuperUnison::UpdateIncrements()
{
    for (std::uint32_t k = 0; k < mVoices; ++k)
    {
        mIncrement[0][k] = std::clamp(kLeftFactor[k] * mRate, mRateMin, mRateMax) * mBlockSeconds;
        mIncrement[1][k] = std::clamp(kRightFactor[k] * kRightRate * mRate, mRateMin, mRateMax) * mBlockSeconds;
    }
}

bool SuperUnison::ControlPass(const ProcessContext& context)
{
    if (IsOwnChanged(kVoices - kVoices))
    {
        mVoices = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(Own(kVoices).GetValue()), 1, kMaxVoices);
        mGain = kVoiceGain[mVoices - 1];
        UpdateIncrements();
    }
    const float rate = Own(kRate).GetModulatedValue(context, 5);
    if (rate != mRate)
    {
        mRate = rate;
        UpdateIncrements();
    }

    const auto position = [&](std::uint32_t index, std::uint32_t input) {
        float p = Own(index).GetNormalized();
        if (context.IsInputLive(input))
            p += context.inputs[input][0];
        return std::clamp(p, 0.0f, 1.0f);
    };
    const float lowPosition = position(kLPFCutoff, 7);
    const float highPosition = position(kHPFCutoff, 6);
    if (resetPending)
    {
        mLowPosition.Reset(lowPosition);
        mHighSlew.Reset(highPosition);
    }
    else
    {
        fx::Retarget(mLowPosition, lowPosition);
        mHighSlew.SetTarget(highPosition);
        mHighSlew.Next();
    }
    const float highCutoff = Own(kHPFCutoff).ValueOf(mHighSlew.mCurrent);
    if (highCutoff != mHighCutoff || resetPending)
    {
        mHighCutoff = highCutoff;
        mHighPass.SetHighPass(mHighCutoff, mSampleRate, kCrossoverQ);
    }
    const float lowCutoff = Own(kLPFCutoff).ValueOf(mLowPosition.Next());
    if (lowCutoff != mLowCutoff || resetPending)
    {
        mLowCutoff = lowCutoff;
        mLowPass.SetLowPass(std::min(mLowCutoff, 0.495f * mSampleRate), mSampleRate, kCrossoverQ);
    }

    const float detune = Own(kDetune).GetModulatedValue(context, 3) * 0.001f * mSampleRate;
    const float wet = Own(kWet).GetModulatedValue(context, 2);
    if (resetPending)
    {
        mDetuneSmoother.Reset(detune);
        mWetSmoother.Reset(wet);
    }
    else
    {
        fx::Retarget(mDetuneSmoother, detune);
        fx::Retarget(mWetSmoother, wet);
    }
    const std::uint32_t n = context.frameCount;
    mWetSmoother.Process(mWork.data() + std::size_t(kUnisonWetRow) * mRowSize, n);
    fx::FillSmoothed(mDetuneSmoother, mWork.data() + std::size_t(kDetuneRow) * mRowSize, n);
    return true;
}

bool SuperUnison::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    const auto row = [&](std::uint32_t r) { return mWork.data() + std::size_t(r) * mRowSize; };
    float* sums[2] = {row(kSumLeft), row(kSumRight)};
    std::fill(sums[0], sums[0] + n, 0.0f);
    std::fill(sums[1], sums[1] + n, 0.0f);

    // The oscillators step once per block.
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t k = 0; k < kMaxVoices; ++k)
        {
            float phase = mPhase[c][k];
            if (phase > 1.0f)
                phase -= 1.0f;
            mTriangle[c][k] = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
            mPhase[c][k] = phase + mIncrement[c][k];
        }
    for (std::uint32_t k = 0; k < mVoices; ++k)
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            SmootherInterpLPF& smoother = mOscSmoother[c][k];
            if (resetPending)
                smoother.Reset(mTriangle[c][k]);
            fx::Retarget(smoother, mTriangle[c][k]);
            smoother.Process(row(8 * c + k), n);
        }

    const float* inputs[2] = {context.Input(0), context.Input(1) != nullptr ? context.Input(1) : context.Input(0)};
    if (inputs[0] == nullptr)
        return true;
    const float* detune = row(kDetuneRow);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        DelayLine& line = mLines[c];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float f = mHighState[c].Process(mHighPass, inputs[c][i]);
            float sum = 0.0f;
            for (std::uint32_t k = 0; k < mVoices; ++k)
            {
                const float d = std::max(1.0f, row(8 * c + k)[i] * detune[i]);
                const std::int32_t j = static_cast<std::int32_t>(d);
                const float a = line.Read(j);
                sum += a + (line.Read(j + 1) - a) * (d - float(j));
            }
            const float s = mLowState[c].Process(mLowPass, sum);
            line.Write(f);
            sums[c][i] = s * mGain;
        }
    }

    float* outs[2] = {context.Output(0), context.Output(1)};
    float* enhancerIn[3] = {sums[0], sums[1], context.Input(4)};
    RunModule(Child<0>(), context.WithChannels(enhancerIn, 3, outs, 2));
    const float* wet = row(kUnisonWetRow);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        if (outs[c] == nullptr)
            continue;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float theta = wet[i] * fx::kPi * 0.5f;
            outs[c][i] = inputs[c][i] * std::cos(theta) + outs[c][i] * std::sin(theta);
        }
    }
    return true;
}
} // namespace Quilvane::dsp
