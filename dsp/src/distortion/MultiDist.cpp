#include "distortion/MultiDist.h"

#include "distortion/DistortionTools.h"
#include "effects/EffectTools.h"
#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr double kSmoothingTime = 0.002;
constexpr float kAntiAliasTolerance = 1e-4f;

std::vector<ModuleParam> MultiDistParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Stepped("Stereo", 2));
    p.push_back(Stepped("DistType", 16));
    p.push_back(Linear("Drive", 0.0f, 60.0f));
    p.push_back(Linear("OutputGain", -24.0f, 3.0f));
    p.push_back(Stepped("AutoComp", 2));
    p.push_back(Stepped("ConfFeedbackOn", 2));
    p.push_back(Linear("ConfGainStagingIn", -60.0f, 60.0f));
    p.push_back(Linear("ConfGainStagingOut", -60.0f, 60.0f));
    p.push_back(Stepped("ConfAntiAl", 2));
    p.push_back(Stepped("ConfUpsamp", 2));
    return p;
}
} // namespace

MultiDist::MultiDist(std::string moduleName)
    : UnitModule(std::move(moduleName), 5, 4, MultiDistParams()), mOversampler{Oversampler(2, Oversampler::kIIR),
                                                                               Oversampler(2, Oversampler::kIIR)}
{
    multidist::InitCurves();
    std::vector<std::int32_t> identity;
    for (std::int32_t c = 0; c < 16; ++c)
        identity.push_back(c);
    SetCodeList(identity);

    SetParameter(kStereo, 1.0f);
    SetParameterValue(kDistType, 1.0f);
    SetParameterValue(kDrive, 0.0f);
    SetParameterValue(kOutputGain, 0.0f);
    SetParameter(kAutoComp, 1.0f);
    SetParameter(kConfFeedbackOn, 0.0f);
    SetParameterValue(kConfGainStagingIn, 0.0f);
    SetParameterValue(kConfGainStagingOut, 0.0f);
    SetParameter(kConfAntiAl, 0.0f);
    SetParameter(kConfUpsamp, 1.0f);
}

void MultiDist::SetCodeList(const std::vector<std::int32_t>& codes)
{
    mCodes = codes;
    std::fill(std::begin(mReverse), std::end(mReverse), -1);
    for (std::size_t step = 0; step < mCodes.size(); ++step)
        if (mCodes[step] >= 0 && mCodes[step] < 16 && mReverse[mCodes[step]] < 0)
            mReverse[mCodes[step]] = static_cast<std::int32_t>(step);
}

std::uint32_t MultiDist::CodeAt(float distTypeValue) const
{
    if (mCodes.empty())
        return 0;
    const auto step = static_cast<std::size_t>(std::max(0.0f, distTypeValue));
    const std::int32_t code = mCodes[std::min(step, mCodes.size() - 1)];
    return static_cast<std::uint32_t>(std::clamp(code, 0, 15));
}

void MultiDist::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mMaxBlock = maxFrames;
    distortion::CarveRows(mRows, maxFrames, {&mDriveRow, &mDrivenRow, &mOutGainRow, &mCompRow});
    ResizeZeroed(mWorkRow, RoundUpToFour(2 * std::size_t(maxFrames)));
    fx::SetUpSmoother(mDriveSmoother, kSmoothingTime, sampleRate, maxFrames);
    fx::SetUpSmoother(mOutSmoother, kSmoothingTime, sampleRate, maxFrames);
}

void MultiDist::ResetImpl(bool)
{
    mOversampler[0].Reset();
    mOversampler[1].Reset();
    mOutSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kOutputGain) + GetParameterValue(kConfGainStagingOut)));
    mPrevX[0] = mPrevX[1] = 0.0f;
    mPrevF[0] = mPrevF[1] = 0.0;
}

bool MultiDist::ControlPass(const ProcessContext& context)
{
    if (resetPending)
    {
        mOutSmoother.Reset(fx::DecibelsToGain(GetParameterValue(kOutputGain) + GetParameterValue(kConfGainStagingOut)));
        const float drive = params[kDrive].GetModulatedValue(context, 2) + GetParameterValue(kConfGainStagingIn);
        mDriveSmoother.Reset(drive);
        mCompGain = DecibelsToGainClamped(AutoCompDb(CodeAt(GetParameterValue(kDistType)), drive));
        if (mAntiAlias)
            for (std::uint32_t c = 0; c < 2; ++c)
                mPrevF[c] = Antiderivative(mPrevX[c], mCode);
    }

    if (changed[kConfFeedbackOn])
        mFeedback = params[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (changed[kConfGainStagingIn])
        mGainStagingIn = GetParameterValue(kConfGainStagingIn);
    if (changed[kConfGainStagingOut])
        mGainStagingOut = GetParameterValue(kConfGainStagingOut);
    if (changed[kStereo])
        mChannels = params[kStereo].GetNormalized() >= 0.5f ? 2 : 1;
    if (changed[kConfAntiAl])
    {
        const bool wasOn = mAntiAlias;
        mAntiAlias = GetParameterValue(kConfAntiAl) > 0.5f;
        // Switching on starts the antiderivative from the last input, so the
        // first anti-aliased sample does not jump.
        if (mAntiAlias && !wasOn)
            for (std::uint32_t c = 0; c < 2; ++c)
                mPrevF[c] = Antiderivative(mPrevX[c], mCode);
    }
    if (changed[kConfUpsamp])
        mOversample = GetParameterValue(kConfUpsamp) > 0.5f;
    if (changed[kDistType])
    {
        mCode = CodeAt(GetParameterValue(kDistType));
        if (mAntiAlias)
            for (std::uint32_t c = 0; c < 2; ++c)
                mPrevF[c] = Antiderivative(mPrevX[c], mCode);
    }
    if (changed[kAutoComp])
        mCompensate = params[kAutoComp].GetNormalized() > 0.5f;

    fx::Retarget(mDriveSmoother, params[kDrive].GetModulatedValue(context, 2) + mGainStagingIn);
    mDriveSmoother.Process(mDriveRow, mMaxBlock);
    fx::Retarget(mOutSmoother, fx::DecibelsToGain(GetParameterValue(kOutputGain) + mGainStagingOut));
    mOutSmoother.Process(mOutGainRow, mMaxBlock);
    return true;
}

void MultiDist::ShapeRow(std::uint32_t channel, std::uint32_t count)
{
    float* row = mWorkRow.data();
    const std::uint32_t code = mCode;
    if (!mAntiAlias)
    {
        // The last input is kept as the anti-aliasing partner for when it is
        // switched on.
        if (count > 0)
            mPrevX[channel] = row[count - 1];
        for (std::uint32_t i = 0; i < count; ++i)
            row[i] = multidist::Curve(code, row[i]);
        return;
    }
    float xp = mPrevX[channel];
    double Fp = mPrevF[channel];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const float x = row[i];
        const double Fx = multidist::Antiderivative(x, code);
        if (std::fabs(x - xp) > kAntiAliasTolerance)
            row[i] = static_cast<float>((Fx - Fp) / (double(x) - double(xp)));
        else
            row[i] = multidist::Curve(code, 0.5f * (x + xp));
        xp = x;
        Fp = Fx;
    }
    mPrevX[channel] = xp;
    mPrevF[channel] = Fp;
}

bool MultiDist::AudioPass(const ProcessContext& context)
{
    const std::uint32_t m = std::min(context.frameCount, mMaxBlock);
    if (m == 0)
        return true;

    if (mCompensate)
    {
        const float target = DecibelsToGainClamped(AutoCompDb(mCode, mDriveRow[m - 1]));
        distortion::RampGain(mCompRow, m, mCompGain, target, float(m));
    }

    for (std::uint32_t c = 0; c < mChannels; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        const float* feedback = distortion::FeedbackReturn(context, mFeedback, 3 + c, 2 + c);
        for (std::uint32_t i = 0; i < m; ++i)
        {
            float x = in[i] * DecibelsToGainClamped(mDriveRow[i]);
            if (feedback != nullptr)
                x += feedback[i];
            mDrivenRow[i] = x;
        }

        const std::uint32_t count = mOversample ? 2 * m : m;
        if (mOversample)
            mOversampler[c].Upsample(mDrivenRow, mWorkRow.data(), m);
        else
            std::memcpy(mWorkRow.data(), mDrivenRow, m * sizeof(float));

        ShapeRow(c, count);

        if (mOversample)
            mOversampler[c].Downsample(mWorkRow.data(), out, m);
        else
            std::memcpy(out, mWorkRow.data(), m * sizeof(float));

        if (mFeedback)
            if (float* send = context.Output(2 + c))
                std::memcpy(send, out, m * sizeof(float));

        if (mCompensate)
            for (std::uint32_t i = 0; i < m; ++i)
                out[i] *= mOutGainRow[i] * mCompRow[i];
        else
            for (std::uint32_t i = 0; i < m; ++i)
                out[i] *= mOutGainRow[i];
    }
    return true;
}
} // namespace Quilvane::dsp
