#include "primitives/EnvelopeFollower.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> BuildFollowerParameters()
{
    std::vector<ModuleParam> params;
    params.push_back(MappedLinear("Attack", 0.001f, 5.0f));
    params.push_back(MappedLinear("Release", 0.001f, 5.0f));
    params.push_back(MappedLinear("RMSWindowDurationMs", 0.0f, 100.0f));
    params.push_back(MappedLinear("FixedLinearGain", 0.0f, 100.0f));
    params.push_back(MappedLinear("Gain", -24.0f, 24.0f));
    params.push_back(ModuleParam::InitContinuous("StereoInput"));
    params.push_back(MappedLinear("Threshold", -120.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("ThresholdActive"));
    params.push_back(ModuleParam::InitContinuous("Source"));
    params.push_back(ModuleParam::InitContinuous("ConfClipOutput"));
    params.push_back(ModuleParam::InitContinuous("EnableFeedbacks"));
    params.push_back(ModuleParam::InitContinuous("ConfCntrlRateOutput"));
    return params;
}
} // namespace

EnvFollower::EnvFollower(std::string moduleName, std::uint32_t auxIndex)
    : UnitModule(std::move(moduleName), 3, 1, BuildFollowerParameters()), mAuxIndex(auxIndex)
{
    SetParameterValue(kAttack, 0.005f);
    SetParameterValue(kRelease, 0.01f);
    SetParameterValue(kRMSWindowDurationMs, 10.0f);
    SetParameterValue(kFixedLinearGain, 1.4142135f);
    SetParameterValue(kGain, 0.0f);
    SetParameterValue(kThreshold, -120.0f);
}

void EnvFollower::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mBlock = (std::max<std::uint32_t>(1, maxFrames) + 3u) & ~3u;
    ResizeZeroed(mBuffers, 4 * std::size_t(mBlock));
    mGainRow = mBuffers.data();
    mDetectA = mGainRow + mBlock;
    mDetectB = mDetectA + mBlock;
    mControlScratch = mDetectB + mBlock;
    mGainSmoother.mSampleRate = sampleRate;
    mGainSmoother.mStepCount = 1;
    mGainSmoother.UpdateCoefficients();
    // Room for the longest window (100 ms).
    mWindow.size = static_cast<std::int32_t>(std::floor(100.0 * 0.001 * sampleRate)) + 5;
    ResizeFresh(mWindow.ring, static_cast<std::size_t>(mWindow.size));
    mWindow.written = false;
    mWindow.data = mWindow.ring.data();
    mWindow.index = 0;
}

void EnvFollower::ResetImpl(bool /*hard*/)
{
    mEnvelope = 0.0f;
    mWindow.index = 0;
    // A ring not written since it was zeroed stays unwritten (and out of
    // memory while the follower does not play).
    if (mWindow.written)
        std::fill(mWindow.ring.begin(), mWindow.ring.end(), 0.0);
    mWindow.written = false;
    mWindow.sum = 0.0;
}

bool EnvFollower::ControlPass(const ProcessContext& context)
{
    const float gain = DecibelsToGain(params[kGain].GetModulatedValue(context, 2));
    if (resetPending)
    {
        mGainSmoother.SetTarget(gain);
        mGainSmoother.Reset(gain);
    }
    else
        mGainSmoother.SetTarget(gain);

    const auto coefficient = [&](float seconds) { return 1.0f - std::exp(-5.0f / (seconds * mSampleRate)); };
    if (changed[kAttack])
        mAttackCoefficient = coefficient(params[kAttack].GetValue());
    if (changed[kRelease])
        mReleaseCoefficient = coefficient(params[kRelease].GetValue());
    if (changed[kStereoInput])
        mStereo = params[kStereoInput].GetNormalized() > 0.5f;
    if (changed[kRMSWindowDurationMs])
    {
        const auto count = static_cast<std::int32_t>(params[kRMSWindowDurationMs].GetValue() * 0.001f * mSampleRate);
        // Never longer than the ring prepared for 100 ms.
        mWindow.length = std::clamp(count, 1, std::max(1, mWindow.size - 1));
        mWindow.inverseLength = 1.0 / mWindow.length;
        mWindow.rmsActive = count > 1;
        ResetImpl(true);
        resetPending = true;
    }
    if (changed[kFixedLinearGain])
        mFixedLinearGain = params[kFixedLinearGain].GetValue();
    if (changed[kThreshold] || changed[kThresholdActive])
    {
        mThresholdLinear = DecibelsToGain(params[kThreshold].GetValue());
        mThresholdActive = params[kThresholdActive].GetNormalized() > 0.5f && params[kThreshold].GetNormalized() > 0.0f;
    }
    if (changed[kConfCntrlRateOutput])
        mControlRate = params[kConfCntrlRateOutput].GetNormalized() > 0.5f;
    return true;
}

bool EnvFollower::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mBlock);
    const float* left = context.Input(0);
    const float* right = context.inputCount >= 2 && context.Input(1) != nullptr ? context.Input(1) : left;
    if (params[kSource].GetValue() == 1.0f && mSideLeft != nullptr)
    {
        left = mSideLeft;
        right = mSideRight != nullptr ? mSideRight : mSideLeft;
    }
    float* out = context.Output(0);
    if (left == nullptr || out == nullptr || n == 0)
        return false;

    for (std::uint32_t k = 0; k < n; ++k)
        mGainRow[k] = mGainSmoother.Next();
    for (std::uint32_t k = 0; k < n; ++k)
        mDetectA[k] = mGainRow[k] * left[k];
    if (mStereo)
        for (std::uint32_t k = 0; k < n; ++k)
            mDetectB[k] = mGainRow[k] * right[k];

    float* envelope = mControlRate ? mControlScratch : out;
    DelayLineDouble& window = mWindow;
    window.written = window.written || window.rmsActive;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const float v = mStereo ? 0.5f * (std::fabs(mDetectA[k]) + std::fabs(mDetectB[k])) : std::fabs(mDetectA[k]);
        float detected;
        if (window.rmsActive)
        {
            const double q = static_cast<double>(v) * v * window.inverseLength;
            std::int32_t oldest = (window.index - window.length) % window.size;
            if (oldest < 0)
                oldest += window.size;
            window.sum = window.sum - window.data[oldest] + q;
            if (window.sum < 1e-10)
                window.sum = 0.0;
            window.data[window.index] = q;
            window.index = (window.index + 1) % window.size;
            detected = static_cast<float>(std::sqrt(window.sum));
            // The gate compares the level before the fixed gain.
            detected = (!mThresholdActive || detected > mThresholdLinear) ? detected * mFixedLinearGain : 0.0f;
        }
        else
        {
            detected = v * mFixedLinearGain;
            if (mThresholdActive && !(detected > mThresholdLinear))
                detected = 0.0f;
        }
        const float coefficient = detected >= mEnvelope ? mAttackCoefficient : mReleaseCoefficient;
        mEnvelope += (detected - mEnvelope) * coefficient;
        if (mEnvelope < 1e-6f)
            mEnvelope = 0.0f;
        envelope[k] = mEnvelope;
    }

    const bool clip = params[kConfClipOutput].GetNormalized() > 0.5f;
    if (clip)
    {
        const std::uint32_t count = mControlRate ? 1 : n;
        for (std::uint32_t k = 0; k < count; ++k)
            envelope[k] = std::clamp(envelope[k], 0.0f, 1.0f);
    }
    if (mControlRate)
        out[0] = envelope[0];

    if (params[kEnableFeedbacks].GetNormalized() > 0.5f && context.auxiliaryOutputs != nullptr &&
        mAuxIndex + 1 < context.auxiliaryCount)
    {
        float* auxDetect = context.auxiliaryOutputs[mAuxIndex];
        float* auxEnvelope = context.auxiliaryOutputs[mAuxIndex + 1];
        if (context.auxiliaryWritten != nullptr && (auxDetect != nullptr || auxEnvelope != nullptr))
            context.auxiliaryWritten->store(true, std::memory_order_relaxed);
        if (auxDetect != nullptr)
            std::copy(mDetectA, mDetectA + n, auxDetect);
        if (auxEnvelope != nullptr)
        {
            if (mControlRate)
                std::fill(auxEnvelope, auxEnvelope + n, envelope[0]);
            else
                std::copy(envelope, envelope + n, auxEnvelope);
        }
    }
    return true;
}
} // namespace Quilvane::dsp
