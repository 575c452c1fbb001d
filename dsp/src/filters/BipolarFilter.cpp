#include "filters/BipolarFilter.h"

#include "filters/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
using namespace filtermath;

namespace
{
constexpr std::uint32_t kBipolarLinearMapping = 1;
/** 1 / (e^6 − 1): scales the exponential sweep to 0..1. */
constexpr float kSweepScale = 0.0024849116f;

std::vector<ModuleParam> BuildParameters()
{
    std::vector<ModuleParam> params;
    params.push_back(ModuleParam::InitMapped("Position", kBipolarLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f));
    params.push_back(ModuleParam::InitMapped("Q", kBipolarLinearMapping, false, 0.1f, 2.0f, 1.0f, 0.5f));
    params.push_back(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    return params;
}
} // namespace

BipolarFilter::BipolarFilter(std::string moduleName) : UnitModule(std::move(moduleName), 3, 2, BuildParameters())
{
    SetParameterValue(kPosition, 0.0f);
    SetParameterValue(kQ, 0.5f);
    SetParameter(kStereo, 0.0f);
}

float BipolarFilter::LowPassCutoff(float p)
{
    return p < 0.0f ? 20.0f + 21980.0f * kSweepScale * (std::exp(6.0f + 6.0f * p) - 1.0f) : 22000.0f;
}

float BipolarFilter::HighPassCutoff(float p)
{
    return p > 0.0f ? 20.0f + 21980.0f * kSweepScale * (std::exp(6.0f * p) - 1.0f) : 20.0f;
}

float BipolarFilter::TanPade(float x)
{
    const float x2 = x * x;
    return x * (((x2 - 378.0f) * x2 + 17325.0f) * x2 - 135135.0f) /
           (((28.0f * x2 - 3150.0f) * x2 + 62370.0f) * x2 - 135135.0f);
}

void BipolarFilter::ClearStates()
{
    mLowS1 = mLowS2 = mHighS1 = mHighS2 = 0.0f;
    mLowS1x4 = mLowS2x4 = mHighS1x4 = mHighS2x4 = _mm_setzero_ps();
    mLastLeft = mLastRight = 0.0f;
    mAside = false;
    mWetFresh = true;
}

void BipolarFilter::ResumeStates()
{
    mLowS1 = mHighS1 = mHighS2 = 0.0f;
    mLowS2 = mLastLeft;
    mLowS1x4 = mHighS1x4 = mHighS2x4 = _mm_setzero_ps();
    mLowS2x4 = _mm_setr_ps(mLastLeft, mLastRight, 0.0f, 0.0f);
    mAside = false;
}

void BipolarFilter::PrepareImpl(std::uint32_t /*maxFrames*/, float sampleRate)
{
    mPiOverRate = kPi / sampleRate;
    mWetStep = 1.0f / std::max(1.0f, kCrossoverSeconds * sampleRate);
    ClearStates();
}

void BipolarFilter::ResetImpl(bool /*hard*/)
{
    ClearStates();
    mWasModulated = false;
}

void BipolarFilter::ComputeSection(Section& section, float cutoff, float k) const
{
    // Just below the approximation's pole at pi/2 (Nyquist): sample rates
    // under 44 kHz would otherwise put 22 kHz past it and flip the sign.
    const float x = std::min(cutoff * mPiOverRate, 1.568f);
    section.g = TanPade(x);
    section.kg = k + section.g;
    section.h = 1.0f / (1.0f + section.g * section.kg);
}

bool BipolarFilter::ControlPass(const ProcessContext& context)
{
    const bool modulated = context.inputCount >= 3 && context.IsInputLive(2);
    bool recompute = changed[kQ] != 0;
    if (modulated || mWasModulated || changed[kPosition])
    {
        const float p = params[kPosition].GetModulatedValue(context, 2);
        mLowCutoff = LowPassCutoff(p);
        mHighCutoff = HighPassCutoff(p);
        recompute = true;
    }
    if (changed[kStereo])
    {
        mStereo = params[kStereo].GetValue() > 0.5f;
        recompute = true;
    }
    if (recompute)
    {
        const float k = 1.0f / params[kQ].GetValue();
        ComputeSection(mLow, mLowCutoff, k);
        ComputeSection(mHigh, mHighCutoff, k);
        mNeutral = mLowCutoff >= 22000.0f && mHighCutoff <= 20.0f && params[kQ].GetValue() <= 0.70710678f;
    }
    mWasModulated = modulated;
    return true;
}

bool BipolarFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = context.frameCount;
    const float* in0 = context.Input(0);
    float* out0 = context.Output(0);
    if (in0 == nullptr || out0 == nullptr)
        return false;
    const float* in1 = context.Input(1);
    float* out1 = context.Output(1);
    const bool stereo = mStereo && in1 != nullptr && out1 != nullptr;

    const float target = mNeutral ? 0.0f : 1.0f;
    if (mWetFresh)
    {
        mWet = target;
        mWetFresh = false;
    }
    if (mNeutral && mWet == 0.0f)
    {
        if (out0 != in0)
            std::copy(in0, in0 + n, out0);
        if (stereo && out1 != in1)
            std::copy(in1, in1 + n, out1);
        if (n > 0)
        {
            mLastLeft = in0[n - 1];
            mLastRight = stereo ? in1[n - 1] : 0.0f;
        }
        mAside = true;
        return true;
    }
    if (mAside)
        ResumeStates();
    if (mWet != target)
    {
        CrossOver(in0, in1, out0, out1, stereo, n, target);
        return true;
    }

    if (!stereo)
    {
        RunOneChannel(in0, out0, n);
        return true;
    }

    const float* const in[2] = {in0, in1};
    float* const out[2] = {out0, out1};
    if (mQueue == nullptr || !mQueue->Queue(*this, in0, in1, out0, out1, n))
        RunTwoChannels(*this, nullptr, in, out, nullptr, nullptr, n);
    return true;
}

void BipolarFilter::RunOneChannel(const float* in, float* out, std::uint32_t n)
{
    const Section low = mLow;
    const Section high = mHigh;
    float ls1 = mLowS1, ls2 = mLowS2, hs1 = mHighS1, hs2 = mHighS2;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float lhp = low.h * (in[i] - low.kg * ls1 - ls2);
        const float d1 = low.g * lhp;
        const float bp = ls1 + d1;
        const float d2 = low.g * bp;
        const float u = ls2 + d2;
        ls1 += 2.0f * d1;
        ls2 += 2.0f * d2;
        const float hhp = high.h * (u - high.kg * hs1 - hs2);
        hs2 += 2.0f * high.g * (hs1 + high.g * hhp);
        hs1 += 2.0f * high.g * hhp;
        out[i] = hhp;
    }
    mLowS1 = ls1, mLowS2 = ls2, mHighS1 = hs1, mHighS2 = hs2;
}

void BipolarFilter::CrossOver(const float* in0, const float* in1, float* out0, float* out1, bool stereo,
                              std::uint32_t n, float target)
{
    constexpr std::uint32_t kPiece = 64;
    float dry[2][kPiece];
    float wet = mWet;
    for (std::uint32_t start = 0; start < n; start += kPiece)
    {
        const std::uint32_t m = std::min(kPiece, n - start);
        std::copy(in0 + start, in0 + start + m, dry[0]);
        if (stereo)
        {
            std::copy(in1 + start, in1 + start + m, dry[1]);
            const float* const pieceIn[2] = {dry[0], dry[1]};
            float* const pieceOut[2] = {out0 + start, out1 + start};
            RunTwoChannels(*this, nullptr, pieceIn, pieceOut, nullptr, nullptr, m);
        }
        else
            RunOneChannel(dry[0], out0 + start, m);
        for (std::uint32_t i = 0; i < m; ++i)
        {
            wet = target > wet ? std::min(target, wet + mWetStep) : std::max(target, wet - mWetStep);
            out0[start + i] = dry[0][i] + wet * (out0[start + i] - dry[0][i]);
            if (stereo)
                out1[start + i] = dry[1][i] + wet * (out1[start + i] - dry[1][i]);
        }
        mLastLeft = dry[0][m - 1];
        mLastRight = stereo ? dry[1][m - 1] : 0.0f;
    }
    mWet = wet;
}

void BipolarFilter::RunTwoChannels(BipolarFilter& a, BipolarFilter* b, const float* const* inA, float* const* outA,
                                   const float* const* inB, float* const* outB, std::uint32_t n)
{
    // Lanes 0 and 1 are a's left and right, 2 and 3 b's (zero input and
    // states without b, where they stay zero).
    BipolarFilter& other = b != nullptr ? *b : a;
    auto lanes = [&](float BipolarFilter::Section::*field, const Section BipolarFilter::*section) {
        const float x = (a.*section).*field;
        const float y = b != nullptr ? (b->*section).*field : 0.0f;
        return _mm_setr_ps(x, x, y, y);
    };
    auto join = [&](__m128 BipolarFilter::*state) {
        return b != nullptr ? _mm_movelh_ps(a.*state, b->*state) : a.*state;
    };
    const __m128 two = Splat(2.0f);
    const __m128 lg = lanes(&Section::g, &BipolarFilter::mLow), lkg = lanes(&Section::kg, &BipolarFilter::mLow);
    const __m128 lh = lanes(&Section::h, &BipolarFilter::mLow);
    const __m128 hg = lanes(&Section::g, &BipolarFilter::mHigh), hkg = lanes(&Section::kg, &BipolarFilter::mHigh);
    const __m128 hh = lanes(&Section::h, &BipolarFilter::mHigh);
    __m128 ls1 = join(&BipolarFilter::mLowS1x4), ls2 = join(&BipolarFilter::mLowS2x4);
    __m128 hs1 = join(&BipolarFilter::mHighS1x4), hs2 = join(&BipolarFilter::mHighS2x4);
    const float* const* inOther = b != nullptr ? inB : inA;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const __m128 xa = _mm_unpacklo_ps(_mm_load_ss(inA[0] + i), _mm_load_ss(inA[1] + i));
        const __m128 x =
            b != nullptr ? _mm_movelh_ps(xa, _mm_unpacklo_ps(_mm_load_ss(inOther[0] + i), _mm_load_ss(inOther[1] + i)))
                         : xa;
        const __m128 lhp = _mm_mul_ps(lh, _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(lkg, ls1)), ls2));
        const __m128 d1 = _mm_mul_ps(lg, lhp);
        const __m128 bp = _mm_add_ps(ls1, d1);
        const __m128 d2 = _mm_mul_ps(lg, bp);
        const __m128 u = _mm_add_ps(ls2, d2);
        ls1 = _mm_add_ps(ls1, _mm_mul_ps(two, d1));
        ls2 = _mm_add_ps(ls2, _mm_mul_ps(two, d2));
        const __m128 hhp = _mm_mul_ps(hh, _mm_sub_ps(_mm_sub_ps(u, _mm_mul_ps(hkg, hs1)), hs2));
        hs2 = _mm_add_ps(hs2, _mm_mul_ps(_mm_mul_ps(two, hg), _mm_add_ps(hs1, _mm_mul_ps(hg, hhp))));
        hs1 = _mm_add_ps(hs1, _mm_mul_ps(_mm_mul_ps(two, hg), hhp));
        _mm_store_ss(outA[0] + i, hhp);
        _mm_store_ss(outA[1] + i, _mm_shuffle_ps(hhp, hhp, _MM_SHUFFLE(1, 1, 1, 1)));
        if (b != nullptr)
        {
            _mm_store_ss(outB[0] + i, _mm_shuffle_ps(hhp, hhp, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_store_ss(outB[1] + i, _mm_shuffle_ps(hhp, hhp, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    auto split = [&](__m128 BipolarFilter::*state, __m128 value) {
        const __m128 zero = _mm_setzero_ps();
        a.*state = b != nullptr ? _mm_movelh_ps(value, zero) : value;
        other.*state = b != nullptr ? _mm_movehl_ps(zero, value) : value;
    };
    split(&BipolarFilter::mLowS1x4, ls1);
    split(&BipolarFilter::mLowS2x4, ls2);
    split(&BipolarFilter::mHighS1x4, hs1);
    split(&BipolarFilter::mHighS2x4, hs2);
}

bool BipolarFilter::Pairs::Queue(BipolarFilter& filter, const float* in0, const float* in1, float* out0, float* out1,
                                 std::uint32_t n)
{
    if (!mOpen || mCount == kJobs || (mCount > 0 && n != mFrames))
        return false;
    mFrames = n;
    mJobs[mCount++] = Job{&filter, {in0, in1}, {out0, out1}};
    return true;
}

void BipolarFilter::Pairs::Flush()
{
    std::uint32_t j = 0;
    for (; j + 1 < mCount; j += 2)
    {
        Job& a = mJobs[j];
        Job& b = mJobs[j + 1];
        RunTwoChannels(*a.filter, b.filter, a.in, a.out, b.in, b.out, mFrames);
    }
    if (j < mCount)
        RunTwoChannels(*mJobs[j].filter, nullptr, mJobs[j].in, mJobs[j].out, nullptr, nullptr, mFrames);
    mCount = 0;
    mOpen = false;
}
} // namespace Quilvane::dsp
