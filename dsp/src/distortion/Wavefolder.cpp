#include "distortion/Wavefolder.h"

#include "effects/EffectTools.h"
#include "DspMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr float kTolerance = 1e-4f;
constexpr double kFolderSmoothingTime = 0.005;
constexpr double kFoldLimit = 998.0;

const float kSineCompensation[distortion::kCompensationTableSize] = {
    53.7539902f,  51.7144318f,  49.2496681f,  46.8802567f,  44.0500984f,  41.0555649f,   38.0555687f,
    35.0555725f,  32.055584f,   29.0611172f,  26.0721893f,  23.0723381f,  20.0726929f,   17.073534f,
    14.0755281f,  11.0802526f,  8.0969677f,   5.123456f,    2.19146609f,  -0.651196003f, -3.29832196f,
    -5.52409887f, -7.0058651f,  -8.06979942f, -8.72657108f, -8.89905071f, -8.89300728f,  -8.68224144f,
    -8.2875042f,  -7.78438807f, -7.23754692f, -6.62496185f, -5.97009277f, -5.27472305f,  -4.60851097f,
    -3.94232702f, -3.27304292f, -2.58921504f, -1.88069797f, -1.14916301f, -0.408865005f, -0.408865005f};

const float kTriangleCompensation[distortion::kCompensationTableSize] = {
    54.0937805f,  54.0937805f,  52.4422112f,   50.0215721f,   47.6874924f,  44.9616508f,  41.972496f,
    38.9779625f,  35.9779625f,  32.9779625f,   29.983469f,    26.9889755f,  23.9944782f,  20.9944782f,
    17.9944782f,  14.9944782f,  11.9944782f,   9.0f,          6.0f,         3.0f,         0.0f,
    -2.90760589f, -4.7682972f,  -6.04439211f,  -6.9170928f,   -7.15647793f, -7.16776705f, -6.93723917f,
    -6.56175423f, -6.05787182f, -5.47978497f,  -4.86922121f,  -4.22488594f, -3.52477694f, -2.84191298f,
    -2.18249512f, -1.51125896f, -0.829122007f, -0.119285002f, 0.611195028f, 1.35192394f,  1.35192394f};

/** The integration constants that make the triangle's antiderivative
    continuous: 2k^2 for even k, 1 - 2k^2 for odd k. */
const std::array<double, 500>& TriangleConstants()
{
    static const std::array<double, 500> table = [] {
        std::array<double, 500> c{};
        for (std::size_t k = 0; k < c.size(); ++k)
        {
            const double k2 = 2.0 * double(k) * double(k);
            c[k] = (k % 2 == 0) ? k2 : 1.0 - k2;
        }
        return c;
    }();
    return table;
}
} // namespace

Wavefolder::Wavefolder()
    : UnitModule("Wavefolder", 6, 4,
                 {"Type", "Wet", "Drive", "OutputGain", "Overload", "Stereo", "Upsmp", "AntiAl", "AutoComp",
                  "eConfFeedbackOn", "ConfGainStagingIn", "ConfGainStagingOut"})
{
    SetParameter(kType, 0.0f);
    SetParamStepped(kStereo, 2, 0.0f, 1.0f);
    SetParameter(kUpsmp, 1.0f);
    SetParameter(kAntiAl, 1.0f);
    SetParameter(kAutoComp, 0.0f);
    SetParameter(kConfFeedbackOn, 0.0f);
    SetParamMapping(kConfGainStagingIn, fx::kLinearMapping, false, -60.0f, 60.0f, 1.0f, 0.5f);
    SetParameterValue(kConfGainStagingIn, 0.0f);
    SetParamMapping(kConfGainStagingOut, fx::kLinearMapping, false, -60.0f, 60.0f, 1.0f, 0.5f);
    SetParameterValue(kConfGainStagingOut, 0.0f);
}

float Wavefolder::SineFold(float x)
{
    return std::sin(1.5707964f * x);
}

float Wavefolder::TriangleFold(float x)
{
    const float k = std::floor(x * 0.5f + 0.5f);
    const bool even = std::fmod(std::fabs(k), 2.0f) == 0.0f;
    return even ? x - 2.0f * k : 2.0f * k - x;
}

double Wavefolder::TriangleIntegral(double x)
{
    x = std::clamp(x, -kFoldLimit, kFoldLimit);
    const double k = std::floor(x * 0.5 + 0.5);
    const auto index = static_cast<std::size_t>(std::fabs(k));
    const double c = TriangleConstants()[index];
    if (index % 2 == 0)
        return (x * 0.5 - 2.0 * k) * x + c;
    return (2.0 * k - x * 0.5) * x + c;
}

float Wavefolder::TriangleFoldAA(float value, float previous)
{
    const float v = std::clamp(value, float(-kFoldLimit), float(kFoldLimit));
    const float p = std::clamp(previous, float(-kFoldLimit), float(kFoldLimit));
    if (std::fabs(v - p) <= kTolerance)
        return TriangleFold((v + p) * 0.5f);
    return static_cast<float>((TriangleIntegral(v) - TriangleIntegral(p)) / (double(v) - double(p)));
}

float Wavefolder::CompensationDb(bool sineFold, float driveDb)
{
    return distortion::CompensationDb(sineFold ? kSineCompensation : kTriangleCompensation, driveDb);
}

float Wavefolder::Fold(float x, float previous) const
{
    if (mSineFold)
        return SineFold(x);
    return mAntiAlias ? TriangleFoldAA(x, previous) : TriangleFold(x);
}

void Wavefolder::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mBlockSize = std::max<std::uint32_t>(maxFrames, 1);
    distortion::CarveRows(mWork, maxFrames,
                          {&mDriveRow, &mWetRow, &mDrivePowRow, &mDriveInvPowRow, &mOutGainRow, &mCompRow, &mFoldRow});

    fx::SetUpSmoother(mDriveSmoother, kFolderSmoothingTime, sampleRate, maxFrames);
    fx::SetUpSmoother(mWetSmoother, kFolderSmoothingTime, sampleRate, maxFrames);
    fx::SetUpSmoother(mOutSmoother, kFolderSmoothingTime, sampleRate, 1);

    // The overload indicator holds for about 50 ms, counted in blocks.
    mHoldBlocks = static_cast<std::uint32_t>(sampleRate * 0.05f) / mBlockSize;
}

void Wavefolder::ClearChannels()
{
    mChannel[0] = {};
    mChannel[1] = {};
}

void Wavefolder::ResetImpl(bool)
{
    mOverload = false;
    mHoldCounter = 0;
    ClearChannels();
    SetParameter(kOverload, 0.0f);
}

bool Wavefolder::ControlPass(const ProcessContext& context)
{
    if (resetPending)
    {
        const float drive = GetParameterValue(kConfGainStagingIn) + params[kDrive].GetModulatedValue(context, 3);
        mDriveSmoother.Reset(drive);
        mWetSmoother.Reset(params[kWet].GetModulatedValue(context, 2));
        mOutSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kOutputGain) + GetParameterValue(kConfGainStagingOut)));
        const bool sine = GetParameterValue(kType) < 0.5f;
        mCompGain = DecibelsToGainClamped(CompensationDb(sine, drive));
    }

    if (changed[kType])
        mSineFold = GetParameterValue(kType) < 0.5f;
    if (changed[kStereo])
    {
        mChannels = std::min<std::uint32_t>(static_cast<std::uint32_t>(GetParameterValue(kStereo)) + 1, 2);
        ClearChannels();
    }
    if (changed[kUpsmp])
        mOversample = GetParameterValue(kUpsmp) >= 0.5f;
    if (changed[kAntiAl])
        mAntiAlias = GetParameterValue(kAntiAl) >= 0.5f;
    if (changed[kAutoComp])
        mCompensate = params[kAutoComp].GetNormalized() > 0.5f;
    if (changed[kConfFeedbackOn])
        mFeedback = params[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (changed[kConfGainStagingIn])
        mGainStagingIn = GetParameterValue(kConfGainStagingIn);
    if (changed[kConfGainStagingOut])
        mGainStagingOut = GetParameterValue(kConfGainStagingOut);

    fx::Retarget(mDriveSmoother, params[kDrive].GetModulatedValue(context, 3) + mGainStagingIn);
    mDriveSmoother.Process(mDriveRow, mBlockSize);

    fx::Retarget(mOutSmoother, fx::DecibelsToGain(GetParameterValue(kOutputGain) + mGainStagingOut));
    fx::FillSmoothed(mOutSmoother, mOutGainRow, mBlockSize);

    fx::Retarget(mWetSmoother, params[kWet].GetModulatedValue(context, 2));
    mWetSmoother.Process(mWetRow, mBlockSize);
    return true;
}

bool Wavefolder::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mBlockSize);

    if (mHoldCounter == mHoldBlocks)
    {
        mOverload = false;
        mHoldCounter = 0;
    }
    else
        ++mHoldCounter;

    if (mCompensate)
    {
        const float target = DecibelsToGainClamped(CompensationDb(mSineFold, mDriveRow[mBlockSize - 1]));
        distortion::RampGain(mCompRow, frames, mCompGain, target, float(mBlockSize));
    }
    else
        std::fill(mCompRow, mCompRow + frames, 1.0f);

    distortion::DbToGainBlock(mDriveRow, mBlockSize);
    for (std::uint32_t j = 0; j < mBlockSize; ++j)
    {
        const float d = mDriveRow[j];
        const float q = d > 0.0f ? std::exp(0.25f * std::log(d)) : 0.0f;
        mDrivePowRow[j] = q;
        mDriveInvPowRow[j] = q > 0.0f ? 1.0f / q : 0.0f;
    }

    bool overload = mOverload;
    for (std::uint32_t c = 0; c < mChannels; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        const float* feedback = distortion::FeedbackReturn(context, mFeedback, 4 + c, 2 + c);
        for (std::uint32_t j = 0; j < frames; ++j)
        {
            float u = mDriveRow[j] * in[j] * mDrivePowRow[j];
            if (feedback != nullptr)
                u += feedback[j];
            mFoldRow[j] = u;
        }

        distortion::OversampledChannel& ch = mChannel[c];
        if (!mOversample)
        {
            for (std::uint32_t j = 0; j < frames; ++j)
            {
                const float u = mFoldRow[j];
                mFoldRow[j] = Fold(u, ch.prev);
                ch.prev = u;
                overload = overload || std::fabs(u) > 1.0f;
            }
        }
        else
        {
            for (std::uint32_t j = 0; j < frames; ++j)
            {
                const float H = ch.up.Up(mFoldRow[j]);
                const float R = ch.up.Up(0.0f);
                const float J = Fold(H, ch.prev);
                const float S = Fold(R, H);
                mFoldRow[j] = ch.down.Down(J);
                ch.down.Down(S);
                ch.prev = R;
                overload = overload || std::fabs(H) > 1.0f || std::fabs(R) > 1.0f;
            }
        }
        mOverload = overload;

        if (mFeedback)
            if (float* send = context.Output(2 + c))
                std::copy(mFoldRow, mFoldRow + frames, send);

        for (std::uint32_t j = 0; j < frames; ++j)
        {
            const float w = mWetRow[j];
            out[j] = w * mOutGainRow[j] * mDriveInvPowRow[j] * mCompRow[j] * mFoldRow[j] + (1.0f - w) * in[j];
        }
    }

    SetParameter(kOverload, mOverload ? 1.0f : 0.0f);
    return true;
}
} // namespace Quilvane::dsp
