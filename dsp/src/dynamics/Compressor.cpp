#include "dynamics/Compressor.h"

#include "effects/EffectTools.h"
#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr double kBlockSmoothingTime = 0.05;
constexpr double kCompressorWetSmoothingTime = 0.01;
/** The single-precision value just above 0.01 s of lookahead room. */
constexpr float kLineSeconds = 0.0100000007f;

std::vector<ModuleParam> CompressorParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::InitContinuous("Wet"));
    p.push_back(Linear("InGainCompensated", -36.0f, 36.0f));
    p.push_back(Linear("InputGain", -18.0f, 18.0f));
    p.push_back(Linear("OutputGain", -36.0f, 36.0f));
    p.push_back(Mapped("Attack", kExponentialMapping, 0.01f, 1000.0f, 10.0f));
    p.push_back(Mapped("Release", kExponentialMapping, 1.0f, 2000.0f, 3.0f));
    p.push_back(Linear("Threshold", -80.0f, 0.0f));
    p.push_back(Mapped("Ratio", kExponentialMapping, 1.0f, 100.0f, 9.0f));
    p.push_back(Stepped("RatioInfinite", 2));
    p.push_back(Linear("KneeWidth", 0.0f, 20.0f));
    p.push_back(Stepped("Makeup", 2));
    p.push_back(Stepped("StereoMode", 2));
    p.push_back(ModuleParam::InitContinuous("OutGainReduction"));
    p.push_back(Stepped("LevelMeasureSmoothAR", 2));
    p.push_back(Linear("LevelMeasureAtMs", 0.01f, 1000.0f));
    p.push_back(Linear("LevelMeasureReMs", 0.01f, 1000.0f));
    p.push_back(Stepped("LookaheadEnable", 2));
    p.push_back(Mapped("LookaheadTimeMs", kExponentialMapping, 0.01f, 10.0f, 3.0f));
    p.push_back(Stepped("ConfStereo", 2));
    p.push_back(Stepped("SideChain", 2));
    p.push_back(Stepped("GRLimitEnable", 2));
    p.push_back(Linear("GRLimit", -140.0f, 0.0f));
    return p;
}
} // namespace

Compressor::Compressor(std::string moduleName)
    : DynamicsModuleInterface(std::move(moduleName), 8, 2, CompressorParams())
{
    SetParamStepped(kStereoMode, 2, 0.0f, 1.0f);
    SetParameter(kConfOnlyComputeGain, 1.0f);
    SetParameterValue(kInGainCompensated, 0.0f);
    SetParameterValue(kInputGain, 0.0f);
    SetParameter(kRatioInfinite, 0.0f);
    SetParameter(kKneeWidth, 0.0f);
    SetParameter(kStereoMode, 0.0f);
    SetParameterValue(kLevelMeasureSmoothAR, 0.0f);
    SetParameterValue(kLevelMeasureAtMs, 0.1f);
    SetParameterValue(kLevelMeasureReMs, 1.0f);
    SetParameter(kLookaheadEnable, 0.0f);
    SetParameter(kConfStereo, 1.0f);
    SetParameter(kSideChain, 0.0f);
    SetParameter(kGRLimitEnable, 0.0f);
    SetParameterValue(kGRLimit, -140.0f);
    ConnectParameter(kAttack, &DynamicsTools::SmootherAR::SetAttack, &mFs);
    ConnectParameter(kLevelMeasureAtMs, &DynamicsTools::SmootherAR::SetAttack, &mFs, 1);
    ConnectParameter(kLevelMeasureReMs, &DynamicsTools::SmootherAR::SetRelease, &mFs, 1);
}

float Compressor::GainComputer(float d, float slope, float W)
{
    if (W <= 0.0f)
        return d > 0.0f ? d * slope : 0.0f;
    if (2.0f * std::fabs(d) > W)
        return 2.0f * d > W ? d * slope : 0.0f;
    const float e = 0.5f * W + d;
    return e * e * slope / (2.0f * W);
}

float Compressor::MeterPosition(float D)
{
    return std::clamp(((3.465e-6f * D - 0.000511f) * D + 0.03486f) * D, 0.0f, 1.0f);
}

void Compressor::PrepareDynamics(std::uint32_t maxFrames, float sampleRate)
{
    mFs = sampleRate;
    mBlockSize = maxFrames;
    ResizeZeroed(mWet, RoundUpToFour(maxFrames));
    fx::SetUpSmoother(mWetSmoother, kCompressorWetSmoothingTime, sampleRate, maxFrames);
    for (SmootherLPF* s : {&mInputGainSmoother, &mOutputGainSmoother, &mRatioSmoother, &mThresholdSmoother})
        fx::SetUpSmoother(*s, kBlockSmoothingTime, sampleRate, std::max<std::uint32_t>(maxFrames, 1));
    const auto lineLength = static_cast<std::int32_t>(std::trunc(sampleRate * kLineSeconds)) + 5;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mAudioLine[c].Resize(lineLength);
        mGainLine[c].Resize(lineLength);
    }
}

void Compressor::ResetDynamics()
{
    const float inComp = GetParameterValue(kInGainCompensated);
    mInputGainSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kInputGain) + inComp));
    mOutputGainSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kOutputGain) - inComp));
    mRatioSmoother.Reset(GetParameterValue(kRatio));
    mThresholdSmoother.Reset(GetParameterValue(kThreshold));
    mWetSmoother.Reset(GetParameterValue(kWet));
    mGi = static_cast<float>(mInputGainSmoother.mCurrent);
    mGo = static_cast<float>(mOutputGainSmoother.mCurrent);
    SetParameter(kOutGainReduction, 0.0f);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mAudioLine[c].Clear();
        mGainLine[c].Clear();
    }
}

void Compressor::ControlDynamics(const ProcessContext&)
{
    if (changed[kConfStereo])
        mStereo = GetParameterValue(kConfStereo) > 0.5f;
    if (changed[kStereoMode])
    {
        mLinked = params[kStereoMode].GetNormalized() >= 0.5f;
        mDetectors = mLinked ? 1 : 2;
    }
    if (changed[kKneeWidth])
    {
        mKneeWidth = GetParameterValue(kKneeWidth);
        mHardKnee = mKneeWidth == 0.0f;
    }
    if (changed[kRatioInfinite])
        mInfiniteRatio = params[kRatioInfinite].GetNormalized() >= 0.5f;
    if (changed[kMakeup])
        mMakeup = params[kMakeup].GetNormalized() >= 0.5f;
    if (changed[kLookaheadEnable] || changed[kLookaheadTimeMs])
    {
        if (params[kLookaheadEnable].GetNormalized() > 0.5f)
        {
            // Switching the lookahead on while playing starts it from silence.
            if (changed[kLookaheadEnable] && !resetPending)
                for (std::uint32_t c = 0; c < 2; ++c)
                {
                    mAudioLine[c].Clear();
                    mGainLine[c].Clear();
                }
            mLookahead = static_cast<std::uint32_t>(GetParameterValue(kLookaheadTimeMs) * 0.001f * mFs);
        }
        else
            mLookahead = 0;
    }
    const float inComp = GetParameterValue(kInGainCompensated);
    if (changed[kInputGain])
        fx::Retarget(mInputGainSmoother, fx::DecibelsToGain(GetParameterValue(kInputGain) + inComp));
    if (changed[kOutputGain])
        fx::Retarget(mOutputGainSmoother, fx::DecibelsToGain(GetParameterValue(kOutputGain) - inComp));
    mGi = mInputGainSmoother.Next();
    mGo = mOutputGainSmoother.Next();
    if (changed[kLevelMeasureSmoothAR])
        mLevelSmoothing = params[kLevelMeasureSmoothAR].GetNormalized() > 0.5f;
    if (changed[kSideChain])
        mSideChain = params[kSideChain].GetNormalized() > 0.5f;
    if (changed[kGRLimitEnable])
        mLimit = GetParameterValue(kGRLimitEnable) > 0.5f;
    if (changed[kGRLimit])
        mLimitDb = GetParameterValue(kGRLimit);
}

void Compressor::RampGainLine(DelayLine& line, float g, float K) const
{
    const std::int32_t n = static_cast<std::int32_t>(mLookahead);
    if (n < 2 || line.size <= 0 || !(line.Read(2) > g))
        return;
    for (std::int32_t k = 2; k <= n; ++k)
    {
        // The entry written k - 1 samples before g.
        std::int32_t slot = (line.writePos - k) % line.size;
        if (slot < 0)
            slot += line.size;
        const float target = K + (g - K) * (1.0f - float(k - 1) / float(n));
        if (line.Read(k) <= target)
            break;
        line.data[slot] = target;
    }
}

void Compressor::ProcessDynamics(const ProcessContext& context)
{
    const std::uint32_t N = std::min(context.frameCount, mBlockSize);
    const float* in0 = context.Input(0);
    const float* in1 = context.Input(1);
    float* out0 = context.Output(0);
    float* out1 = context.Output(1);
    const bool stereo = in1 != nullptr && mStereo;
    // A one-channel block still writes output 1: the right input under the
    // left channel's gain, or the left channel's result without a right input.
    // An output left as it was would replay whatever its buffer last held.
    float* monoOut1 = stereo ? nullptr : out1;
    const float* monoIn1 = in1 != nullptr ? in1 : in0;

    // With the side chain on, a missing side-chain input is silence (nothing
    // to detect, no reduction); a missing input 7 gives the single detector.
    const float* side0 = mSideChain ? context.Input(6) : nullptr;
    const float* side1 = (side0 != nullptr && stereo && context.inputCount >= 8) ? context.Input(7) : nullptr;
    const bool silentKey = mSideChain && side0 == nullptr;

    fx::Retarget(mWetSmoother, params[kWet].GetModulatedValue(context, 2));
    mWetSmoother.Process(mWet.data(), N);
    fx::Retarget(mThresholdSmoother, params[kThreshold].GetModulatedValue(context, 4));
    fx::Retarget(mRatioSmoother, params[kRatio].GetModulatedValue(context, 5));
    mGainSmoother.SetRelease(params[kRelease].GetModulatedValue(context, 3), mFs);

    const float r = mRatioSmoother.Next();
    const float v = mInfiniteRatio ? 0.0f : 1.0f / r;
    const float T = mThresholdSmoother.Next();
    const float slope = v - 1.0f;
    const float W = mHardKnee ? 0.0f : mKneeWidth;

    if (mMakeup)
    {
        const float E = 0.5f * W;
        const float makeupDb =
            std::fabs(T) >= E ? -0.70711f * (1.0f - v) * T : 0.70711f * (1.0f - v) * (E - T) * (E - T) / (2.0f * W);
        mMakeupGain = fx::DecibelsToGain(makeupDb);
    }
    const float outputScale = mGi * mGo * (mMakeup ? mMakeupGain : 1.0f);

    const std::uint32_t detectors = stereo ? mDetectors : 1;
    const bool linked = stereo && mLinked;
    const std::int32_t delay = static_cast<std::int32_t>(mLookahead) + 1;
    float D = 0.0f;
    if (in0 != nullptr && out0 != nullptr)
        for (std::uint32_t i = 0; i < detectors; ++i)
        {
            const float* own = i == 0 ? in0 : in1;
            float* ownOut = i == 0 ? out0 : out1;
            for (std::uint32_t j = 0; j < N; ++j)
            {
                const float a0 = mGi * in0[j];
                const float a1 = stereo ? mGi * in1[j] : 0.0f;
                float x;
                if (silentKey)
                    x = 0.0f;
                else if (side1 != nullptr)
                    x = std::max(std::fabs(side0[j]), std::fabs(side1[j])) * mGi;
                else if (side0 != nullptr)
                    x = std::fabs(side0[j] * mGi);
                else if (linked)
                    x = std::max(std::fabs(a0), std::fabs(a1));
                else
                    x = std::fabs(i == 0 ? a0 : a1);

                if (mLevelSmoothing)
                    x = mLevelSmoother.Follow(i, x);

                const float L = x >= 1e-7f ? GainToDecibelsLn(x) : -140.0f;
                const float G = GainComputer(L - T, slope, W);
                const float reduction = mGainSmoother.Follow(i, -G);
                const float exponent = mLimit ? std::max(-reduction, mLimitDb) : -reduction;
                const float g = fx::DecibelsToGain(exponent);

                float K = g;
                if (mLookahead > 0)
                {
                    mGainLine[i].Write(g);
                    K = mGainLine[i].Read(delay);
                    RampGainLine(mGainLine[i], g, K);
                }

                const float w = mWet[j];
                const float F = 1.0f - w + K * outputScale * w;
                if (linked)
                {
                    float s0 = in0[j];
                    float s1 = in1[j];
                    if (mLookahead > 0)
                    {
                        mAudioLine[0].Write(s0);
                        mAudioLine[1].Write(s1);
                        s0 = mAudioLine[0].Read(delay);
                        s1 = mAudioLine[1].Read(delay);
                    }
                    out0[j] = s0 * F;
                    if (out1 != nullptr)
                        out1[j] = s1 * F;
                }
                else
                {
                    float s = own[j];
                    // Read before any write: output 1 may share its buffer with an input.
                    float s1 = monoOut1 != nullptr ? monoIn1[j] : 0.0f;
                    if (mLookahead > 0)
                    {
                        mAudioLine[i].Write(s);
                        s = mAudioLine[i].Read(delay);
                        if (monoOut1 != nullptr)
                        {
                            mAudioLine[1].Write(s1);
                            s1 = mAudioLine[1].Read(delay);
                        }
                    }
                    if (ownOut != nullptr)
                        ownOut[j] = s * F;
                    if (monoOut1 != nullptr)
                        monoOut1[j] = s1 * F;
                }
            }
            D = std::max(D, mGainSmoother.state[i]);
        }
    // Without the left channel's buffers nothing is processed: silence. Frames
    // beyond the prepared block size are silent too.
    const std::uint32_t written = (in0 != nullptr && out0 != nullptr) ? N : 0;
    for (float* out : {out0, out1})
        if (out != nullptr && written < context.frameCount)
            std::fill(out + written, out + context.frameCount, 0.0f);
    SetParameterValue(kOutGainReduction, MeterPosition(D));
}
} // namespace Quilvane::dsp
