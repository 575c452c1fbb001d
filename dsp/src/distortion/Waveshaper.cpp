#include "distortion/Waveshaper.h"

#include "effects/EffectTools.h"
#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr float kAntiderivativeTolerance = 1e-4f;
constexpr double kShaperSmoothingTime = 0.002;
} // namespace

Waveshaper::Waveshaper() : UnitModule("Waveshaper", 4, 2, {"Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp"})
{
    SetParamStepped(kStereo, 2, 0.0f, 1.0f);
    SetParameter(kAutoComp, 0.0f);
}

float Waveshaper::Curve(float x)
{
    if (std::fabs(x) > 1.0f)
        return distortion::SignOf(x);
    return 1.5f * x - 0.5f * x * x * x;
}

float Waveshaper::CurveIntegral(float x)
{
    if (std::fabs(x) > 1.0f)
        return std::fabs(x) - 0.375f;
    const float x2 = x * x;
    return 0.75f * x2 - 0.125f * x2 * x2;
}

float Waveshaper::Shape(float value, float previous)
{
    const float delta = value - previous;
    if (std::fabs(delta) > kAntiderivativeTolerance)
        return (CurveIntegral(value) - CurveIntegral(previous)) / delta;
    if (std::fabs(value) <= 1.0f && std::fabs(previous) <= 1.0f)
    {
        const float sum = value + previous;
        return 0.75f * sum * (1.0f - sum * sum / 12.0f);
    }
    return distortion::SignOf(value);
}

float Waveshaper::CompensationGain(float driveGain)
{
    const float L = std::log10(driveGain);
    const float D = 20.0f * L;
    const float C = ((-0.0017424242f * L + 0.013674242f) * D - 0.67045456f) * D - 2.939394f;
    return DecibelsToGainClamped(C);
}

void Waveshaper::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mBlockSize = maxFrames;
    distortion::CarveRows(mWork, maxFrames, {&mOutGainRow, &mDriveRow, &mWetRow, &mCompRow});

    for (SmootherInterpLPF* s : {&mDriveSmoother, &mOutSmoother, &mWetSmoother})
        fx::SetUpSmoother(*s, kShaperSmoothingTime, sampleRate, maxFrames);

    // One-pole follower of the driven level, unity DC gain, corner 50/fs rad.
    const float K = std::tan(50.0f / sampleRate);
    mEnvB0 = 1.0f / (1.0f / K + 1.0f);
    mEnvB1 = mEnvB0;
    mEnvA1 = (1.0f - 1.0f / K) * mEnvB0;
}

void Waveshaper::ClearState()
{
    mEnvelope = 0.0f;
    mEnvState = 0.0f;
    mChannel[0] = {};
    mChannel[1] = {};
}

void Waveshaper::ResetImpl(bool)
{
    ClearState();
    mOutSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kOutGain)));
    mDriveSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kDrive)));
    mWetSmoother.Reset(GetParameterValue(kWet));
    SetParameter(kOverload, 0.0f);
}

bool Waveshaper::ControlPass(const ProcessContext&)
{
    if (changed[kStereo])
    {
        mChannels = static_cast<std::uint32_t>(GetParameterValue(kStereo)) + 1;
        mChannels = std::min<std::uint32_t>(mChannels, 2);
        ClearState();
    }
    if (changed[kAutoComp])
        mAutoComp = params[kAutoComp].GetNormalized() > 0.5f;
    return true;
}

bool Waveshaper::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mBlockSize);

    fx::Retarget(mDriveSmoother, fx::DecibelsToGain(params[kDrive].GetModulatedValue(context, 3)));
    mDriveSmoother.Process(mDriveRow, mBlockSize);

    if (mAutoComp)
        for (std::uint32_t j = 0; j < frames; ++j)
            mCompRow[j] = CompensationGain(mDriveRow[j]);
    else
        std::fill(mCompRow, mCompRow + frames, 1.0f);

    fx::Retarget(mWetSmoother, params[kWet].GetModulatedValue(context, 2));
    mWetSmoother.Process(mWetRow, mBlockSize);

    fx::Retarget(mOutSmoother, fx::DecibelsToGain(GetParameterValue(kOutGain)));
    mOutSmoother.Process(mOutGainRow, mBlockSize);

    for (std::uint32_t c = 0; c < mChannels; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in != nullptr && out != nullptr)
        {
            distortion::OversampledChannel& ch = mChannel[c];
            for (std::uint32_t j = 0; j < frames; ++j)
            {
                const float x = in[j];
                const float G = x * mDriveRow[j];
                mEnvelope = mEnvB0 * std::fabs(G) + mEnvState;
                mEnvState = (mEnvB1 - mEnvA1) * mEnvelope;

                // Two phases at the doubled rate: the sample, then a zero.
                const float H = ch.up.Up(G);
                const float J = Shape(H, ch.prev);
                const float O = ch.down.Down(J);
                const float R = ch.up.Up(0.0f);
                const float S = Shape(R, H);
                ch.prev = R;
                ch.down.Down(S);

                const float w = mWetRow[j];
                out[j] = O * w * mOutGainRow[j] * mCompRow[j] + (1.0f - w) * x;
            }
        }
        SetParameter(kOverload, mEnvelope > 0.25f ? 1.0f : 0.0f);
    }
    return true;
}
} // namespace Quilvane::dsp
