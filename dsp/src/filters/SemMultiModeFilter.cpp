#include "filters/SemMultiModeFilter.h"

#include "filters/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::dsp
{
using namespace filtermath;

namespace
{
constexpr float kSemHalfPi = 1.5707964f;
constexpr float kMinDamping = 0.036358833f;
constexpr float kGTimeSteady = 0.00020392f;
constexpr float kGTimeFM = 0.0015f;

} // namespace

SemMultiModeFilter::SemMultiModeFilter(std::string moduleName)
    : UnitModule(std::move(moduleName), 7, 2,
                 std::vector<std::string>{"Cutoff", "Resonance", "MultiMode", "BandPassSwitch", "Stereo", "FMAmount"})
{
    SetParamStepped(kBandPassSwitch, 2, 0.0f, 1.0f);
    SetParamStepped(kStereo, 2, 0.0f, 1.0f);
    SetParameter(kStereo, 1.0f);
}

float SemMultiModeFilter::Damping(float resonance)
{
    return std::clamp(2.0f - 1.9636412f * resonance, kMinDamping, 2.0f);
}

float SemMultiModeFilter::Tangent(float cutoff) const
{
    // Kept below the doubled rate's Nyquist so the tangent stays finite.
    const float x = std::min(cutoff * kSemHalfPi * mInvSampleRate, 1.5f);
    return std::tan(x);
}

void SemMultiModeFilter::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mBlock = std::max<std::uint32_t>(1, maxFrames);
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mRippleStep = 314.15927f / sampleRate;
    mRippleCos2 = 2.0f * std::cos(mRippleStep);
    PrepareInterpSmoother(mMultiModeSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mResonanceSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mBandPassSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mTangentSmoother, kGTimeSteady, sampleRate, mBlock);
    const std::uint32_t rounded = RoundUp4(mBlock);
    mWork.assign(11 * std::size_t(rounded), 0.0f);
    float* rows[11];
    for (std::uint32_t r = 0; r < 11; ++r)
        rows[r] = mWork.data() + std::size_t(r) * rounded;
    mMultiModeRow = rows[0], mResonanceRow = rows[1], mTangentRow = rows[2], mBandPassRow = rows[3];
    mDampingRow = rows[4], mQ1Row = rows[5], mC1Row = rows[6], mP2Row = rows[7], mC2Row = rows[8];
    mRippleRow = rows[9], mOffsetRow = rows[10];
    mCutoffMin = params[kCutoff].mapping.GetMinimum();
    mCutoffMax = params[kCutoff].mapping.GetMaximum();
}

void SemMultiModeFilter::ResetImpl(bool /*hard*/)
{
    mChannelState.fill(Channel{});
    mRipplePhase = 0.0;
    mRandom = kRandomSeed;
    mMultiModeSmoother.Reset(params[kMultiMode].GetValue());
    mResonanceSmoother.Reset(params[kResonance].GetValue());
    mBandPassSmoother.Reset(params[kBandPassSwitch].GetValue());
    mTangentSmoother.Reset(Tangent(params[kCutoff].GetValue()));
}

bool SemMultiModeFilter::ControlPass(const ProcessContext& /*context*/)
{
    if (changed[kBandPassSwitch])
        mBandPassSmoother.SetTarget(params[kBandPassSwitch].GetValue());
    if (changed[kStereo])
        mChannels = static_cast<std::uint32_t>(std::clamp(params[kStereo].GetValue(), 0.0f, 1.0f)) + 1;
    if (changed[kFMAmount])
        mFMAmount = params[kFMAmount].GetValue();
    return true;
}

void SemMultiModeFilter::FillCoefficients(std::uint32_t n)
{
    const __m128 one = Splat(1.0f);
    const __m128 two = Splat(2.0f);
    for (std::uint32_t i = 0; i < n; i += 4)
    {
        const __m128 g = _mm_loadu_ps(mTangentRow + i);
        const __m128 k = _mm_loadu_ps(mDampingRow + i);
        const __m128 gk = _mm_add_ps(g, k);
        const __m128 q1 = _mm_mul_ps(g, Reciprocal4(_mm_add_ps(one, _mm_mul_ps(g, gk))));
        const __m128 g2 = _mm_add_ps(g, _mm_loadu_ps(mOffsetRow + i));
        const __m128 q2 = _mm_mul_ps(g2, Reciprocal4(_mm_add_ps(one, _mm_mul_ps(g2, _mm_add_ps(g2, k)))));
        _mm_storeu_ps(mQ1Row + i, q1);
        _mm_storeu_ps(mC1Row + i, _mm_mul_ps(two, _mm_mul_ps(gk, q1)));
        _mm_storeu_ps(mP2Row + i, _mm_mul_ps(g2, q2));
        _mm_storeu_ps(mC2Row + i, _mm_mul_ps(two, q2));
    }
}

void SemMultiModeFilter::FillRipple(std::uint32_t n)
{
    const double phase = mRipplePhase;
    const double w = mRippleStep;
    float older = static_cast<float>(std::sin(phase - 2.0 * w));
    float old = static_cast<float>(std::sin(phase - w));
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float s = mRippleCos2 * old - older;
        mRippleRow[i] = s;
        older = old;
        old = s;
    }
    constexpr double kTwoPi = 6.283185307179586;
    mRipplePhase = phase + n * w;
    mRipplePhase -= kTwoPi * std::trunc(mRipplePhase / kTwoPi);
}

void SemMultiModeFilter::Step(Channel& state, float x, std::uint32_t i) const
{
    const float a = state.band;
    const float b = state.low;
    const float q1 = mQ1Row[i];
    const float c1 = mC1Row[i];
    const float p2 = mP2Row[i];
    const float c2 = mC2Row[i];
    // Half step on the interpolated input, then the full step.
    const float u1 = Saturate(state.previousInput + x - 2.0f * b);
    const float a1 = a + q1 * u1 - c1 * a;
    const float b1 = b + c2 * a + p2 * u1;
    const float u2 = Saturate(2.0f * x - 2.0f * b1);
    const float a2 = a1 + q1 * u2 - c1 * a1;
    const float b2 = b1 + c2 * a1 + p2 * u2;
    const float low = b1 + b2;
    const float band = a1 + a2;
    const float morph = low + mMultiModeRow[i] * (2.0f * x - 2.0f * low - mDampingRow[i] * band);
    const float y = 0.5f * (morph + mBandPassRow[i] * (band - morph));
    state.output = y - 0.025f * (1.0f + mRippleRow[i]) * (y - state.previousOutput);
    state.band = a2;
    state.low = b2;
    state.previousInput = x;
    state.previousOutput = y;
}

void SemMultiModeFilter::RunChannel(Channel& state, const float* in, float* out, std::uint32_t n)
{
    Channel s = state;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        Step(s, in[i], i);
        out[i] = s.output;
    }
    state = s;
}

void SemMultiModeFilter::RunChannels(const float* const in[2], float* const out[2], std::uint32_t n)
{
    // The two channels' recursions are independent: stepped side by side,
    // each one's latency hides behind the other's.
    Channel left = mChannelState[0];
    Channel right = mChannelState[1];
    for (std::uint32_t i = 0; i < n; ++i)
    {
        Step(left, in[0][i], i);
        Step(right, in[1][i], i);
        out[0][i] = left.output;
        out[1][i] = right.output;
    }
    mChannelState[0] = left;
    mChannelState[1] = right;
}

bool SemMultiModeFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mBlock);
    const float* fmSignal = context.inputCount >= 7 ? context.Input(6) : nullptr;
    const bool fm = fmSignal != nullptr && (mFMAmount > 0.0f || context.IsInputLive(4));
    mTangentSmoother.mTime = static_cast<double>(fm ? kGTimeFM : kGTimeSteady);
    mTangentSmoother.UpdateCoefficients();

    mRandom = mRandom * 196314165u + 907633515u;
    const float r = static_cast<float>(mRandom) * 4.656613e-10f - 0.5f;

    mBandPassSmoother.Process(mBandPassRow, n);
    mMultiModeSmoother.SetTarget(params[kMultiMode].GetModulatedValue(context, 5));
    mMultiModeSmoother.Process(mMultiModeRow, n);
    mResonanceSmoother.SetTarget(params[kResonance].GetModulatedValue(context, 3) + 0.01f * r);
    mResonanceSmoother.Process(mResonanceRow, n);
    for (std::uint32_t i = 0; i < n; ++i)
        mDampingRow[i] = Damping(mResonanceRow[i]);

    const float cutoff = params[kCutoff].GetModulatedValue(context, 2);
    if (!fm)
    {
        std::fill(mOffsetRow, mOffsetRow + n, CutoffOffset(cutoff));
        mTangentSmoother.SetTarget(Tangent(cutoff));
        mTangentSmoother.Process(mTangentRow, n);
    }
    else
    {
        const float depth = context.IsInputLive(4) ? params[kFMAmount].GetModulatedValue(context, 4) : mFMAmount;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float x = std::clamp(fmSignal[i], -1.0f, 1.0f);
            float f = cutoff * std::exp2((x * 120.0f * depth + 0.1f * r) / 12.0f);
            mOffsetRow[i] = CutoffOffset(f);
            f = std::clamp(f, mCutoffMin, mCutoffMax);
            mTangentSmoother.SetTarget(Tangent(f));
            mTangentRow[i] = mTangentSmoother.Next();
        }
    }
    FillCoefficients(RoundUp4(n));
    FillRipple(n);

    const float* const in[2] = {context.Input(0), context.Input(1)};
    float* const out[2] = {context.Output(0), context.Output(1)};
    if (mChannels >= 2 && in[0] != nullptr && out[0] != nullptr && in[1] != nullptr && out[1] != nullptr &&
        out[0] != out[1] && out[0] != in[1] && out[1] != in[0])
    {
        // A centred mono source reaches both channels sample for sample:
        // with equal states the right channel repeats the left one's steps.
        if (std::memcmp(&mChannelState[0], &mChannelState[1], sizeof(Channel)) == 0 &&
            (in[0] == in[1] || std::memcmp(in[0], in[1], sizeof(float) * n) == 0))
        {
            RunChannel(mChannelState[0], in[0], out[0], n);
            mChannelState[1] = mChannelState[0];
            std::memcpy(out[1], out[0], sizeof(float) * n);
            return true;
        }
        RunChannels(in, out, n);
        return true;
    }
    for (std::uint32_t c = 0; c < mChannels && c < 2; ++c)
    {
        if (in[c] == nullptr || out[c] == nullptr)
            continue;
        RunChannel(mChannelState[c], in[c], out[c], n);
    }
    return true;
}
} // namespace Quilvane::dsp
