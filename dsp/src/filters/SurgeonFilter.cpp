#include "filters/SurgeonFilter.h"

#include "filters/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
using namespace filtermath;

namespace
{
constexpr float kSqrt2 = 1.4142135f;
constexpr std::uint32_t kSurgeonLinearMapping = 1;
constexpr std::uint32_t kSurgeonExponentialMapping = 4;
} // namespace

SurgeonFilter::SurgeonFilter(std::string moduleName)
    : UnitModule(std::move(moduleName), 4, 2, std::vector<std::string>{"Freq", "Mode", "Width", "WidthBP", "Stereo"})
{
    SetParamMapping(kFreq, kSurgeonExponentialMapping, false, 20.0f, 20000.0f, 7.1f, 0.5f);
    SetParamStepped(kMode, 4, 0.0f, 1.0f);
    SetParamMapping(kWidth, kSurgeonLinearMapping, false, 5.0f, 50.0f, 1.0f, 0.5f);
    SetParamMapping(kWidthBP, kSurgeonLinearMapping, false, 70.0f, 200.0f, 1.0f, 0.5f);
    SetParamStepped(kStereo, 2, 0.0f, 1.0f);
}

void SurgeonFilter::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mRamp.assign(RoundUp4(std::max<std::uint32_t>(1, maxFrames)), 1.0f);
    mSampleRate = sampleRate;
    mPiOverRate = kPi / sampleRate;
    mClampLow = params[kFreq].Mapping().GetMinimum();
    mClampHigh = params[kFreq].Mapping().GetMaximum();
    PrepareLimiter(mFade, sampleRate, 1.0f, 1);
}

void SurgeonFilter::ClearState()
{
    for (Cascade* cascade : {&mLow, &mHigh})
    {
        for (std::uint32_t k = 0; k < kSections; ++k)
            cascade->y1[k] = cascade->y2[k] = _mm_setzero_ps();
    }
    mX1 = mX2 = mLowOut1 = mLowOut2 = _mm_setzero_ps();
}

void SurgeonFilter::ResetImpl(bool /*hard*/)
{
    ClearState();
    mFreqInputWasActive = true;
    mWidthInputWasActive = true;
    mFade.Reset(1.0f);
    mFadeState = 0;
    mModePending = false;
}

void SurgeonFilter::CopyLeftToRight()
{
    const auto copy = [](__m128& v) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        lanes[1] = lanes[0];
        v = _mm_load_ps(lanes);
    };
    for (Cascade* cascade : {&mLow, &mHigh})
        for (std::uint32_t k = 0; k < kSections; ++k)
        {
            copy(cascade->y1[k]);
            copy(cascade->y2[k]);
        }
    for (__m128* v : {&mX1, &mX2, &mLowOut1, &mLowOut2})
        copy(*v);
}

float SurgeonFilter::SelectedWidth(const ProcessContext* context)
{
    ModuleParam& param = params[mWidthSelector == 0 ? kWidth : kWidthBP];
    return context != nullptr ? param.GetModulatedValue(*context, 3) : param.GetValue();
}

void SurgeonFilter::TakeMode()
{
    mMode = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(0.0f, params[kMode].GetValue())), 3);
    mUseLowPass = mMode == kLowPass || mMode == kBandReject || mMode == kBandPass;
    mUseHighPass = mMode != kLowPass;
    mBandPass = mMode == kBandPass;
    mWidthSelector = mBandPass ? 1 : 0;
}

void SurgeonFilter::SetCoefficients(Cascade& cascade, float corner, bool lowPass) const
{
    // Corners at Nyquist or above would make the tangent blow up at low rates.
    const float f = std::min(corner, 0.49f * mSampleRate);
    const float a = std::tan(f * mPiOverRate);
    const float c = 1.0f / (1.0f + kSqrt2 * a + a * a);
    const float b0 = lowPass ? a * a * c : c;
    cascade.b0 = Splat(b0);
    cascade.b1 = Splat(lowPass ? 2.0f * b0 : -2.0f * c);
    cascade.b2 = Splat(b0);
    cascade.a1 = Splat((2.0f * a * a - 2.0f) * c);
    cascade.a2 = Splat((1.0f - kSqrt2 * a + a * a) * c);
}

void SurgeonFilter::ComputeCorners()
{
    mRatio = std::exp2(0.02f * mWidth);
    const auto clamp = [&](float f) { return std::clamp(f, mClampLow, mClampHigh); };
    switch (mMode)
    {
    case kLowPass:
        mLowCorner = mFreq;
        break;
    case kHighPass:
        mHighCorner = mFreq;
        break;
    case kBandReject:
        mLowCorner = clamp(mFreq / mRatio);
        mHighCorner = clamp(mFreq * mRatio);
        break;
    default:
        mLowCorner = clamp(mFreq * mRatio);
        mHighCorner = clamp(mFreq / mRatio);
        break;
    }
    if (mUseLowPass)
        SetCoefficients(mLow, mLowCorner, true);
    if (mUseHighPass)
        SetCoefficients(mHigh, mHighCorner, false);
}

bool SurgeonFilter::ControlPass(const ProcessContext& /*context*/)
{
    if (changed[kStereo])
    {
        mStereo = params[kStereo].GetNormalized() > 0.5f;
        if (mStereo)
            CopyLeftToRight();
    }

    bool newMode = false;
    if (changed[kMode])
    {
        if (mFadeState != 0)
            mModePending = true;
        else if (resetPending)
        {
            TakeMode();
            newMode = true;
        }
        else
        {
            mFadeState = 1;
            mFade.SetTarget(0.0f);
        }
    }
    if (mFadeState == 1 && mFade.mCurrent == 0.0f)
    {
        TakeMode();
        newMode = true;
        mModePending = false;
        mFadeState = 2;
        mFade.SetTarget(1.0f);
    }
    else if (mFadeState == 2 && mFade.mCurrent == 1.0f)
    {
        mFadeState = 0;
        // A mode chosen during the fade-in gets its own fade now.
        const auto wanted = static_cast<std::uint32_t>(std::max(0.0f, params[kMode].GetValue()));
        if (mModePending && std::min<std::uint32_t>(wanted, 3) != mMode)
        {
            mFadeState = 1;
            mFade.SetTarget(0.0f);
        }
        mModePending = false;
    }

    if (newMode || changed[kWidth] || changed[kWidthBP] || changed[kFreq])
    {
        if (changed[kFreq])
            mFreq = params[kFreq].GetValue();
        if (newMode || changed[kWidth] || changed[kWidthBP])
            mWidth = SelectedWidth(nullptr);
        ComputeCorners();
    }
    return true;
}

__m128 SurgeonFilter::Run(Cascade& cascade, __m128 x, __m128 h1, __m128 h2)
{
    for (std::uint32_t k = 0; k < kSections; ++k)
    {
        const __m128 y1 = cascade.y1[k];
        const __m128 y2 = cascade.y2[k];
        const __m128 y = _mm_sub_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(cascade.b0, x), _mm_mul_ps(cascade.b1, h1)), _mm_mul_ps(cascade.b2, h2)),
            _mm_add_ps(_mm_mul_ps(cascade.a1, y1), _mm_mul_ps(cascade.a2, y2)));
        cascade.y2[k] = y1;
        cascade.y1[k] = y;
        // The next section's input history is this section's output history.
        h1 = y1;
        h2 = y2;
        x = y;
    }
    return x;
}

bool SurgeonFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t m = std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mRamp.size()));
    bool recompute = false;
    const bool freqLive = context.inputCount >= 3 && context.IsInputLive(2);
    if (freqLive || mFreqInputWasActive)
    {
        mFreq = freqLive ? params[kFreq].GetModulatedValue(context, 2) : params[kFreq].GetValue();
        recompute = true;
    }
    const bool widthLive = context.inputCount >= 4 && context.IsInputLive(3);
    if (widthLive || mWidthInputWasActive)
    {
        mWidth = SelectedWidth(widthLive ? &context : nullptr);
        recompute = true;
    }
    if (recompute)
        ComputeCorners();
    mFreqInputWasActive = freqLive;
    mWidthInputWasActive = widthLive;

    const Channels ch = GatherChannels(context, mStereo);
    if (!ch.Valid())
        return false;

    for (std::uint32_t i = 0; i < m; ++i)
    {
        const __m128 x = _mm_setr_ps(ch.in0[i], ch.in1 != nullptr ? ch.in1[i] : 0.0f, 0.0f, 0.0f);
        __m128 y;
        switch (mMode)
        {
        case kLowPass:
            y = Run(mLow, x, mX1, mX2);
            break;
        case kHighPass:
            y = Run(mHigh, x, mX1, mX2);
            break;
        case kBandReject:
            y = _mm_add_ps(Run(mLow, x, mX1, mX2), Run(mHigh, x, mX1, mX2));
            break;
        default:
        {
            const __m128 low = Run(mLow, x, mX1, mX2);
            y = Run(mHigh, low, mLowOut1, mLowOut2);
            mLowOut2 = mLowOut1;
            mLowOut1 = low;
            break;
        }
        }
        mX2 = mX1;
        mX1 = x;
        ch.out0[i] = Lane(y, 0);
        if (ch.out1 != nullptr)
            ch.out1[i] = Lane(y, 1);
    }

    mFade.Process(mRamp.data(), m);
    if (mFadeState != 0)
        for (float* out : {ch.out0, ch.out1})
            if (out != nullptr)
                for (std::uint32_t i = 0; i < m; ++i)
                    out[i] *= mRamp[i];
    return true;
}
} // namespace Quilvane::dsp
