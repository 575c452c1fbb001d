#include "filters/SemMultiModeFilter.h"

#include "filters/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
    mTangentCutoff = std::numeric_limits<float>::quiet_NaN();
    const std::uint32_t rounded = RoundUp4(mBlock);
    // Eleven rows, then the low and band sums of both channels, each of
    // these four with a leading group (the low row's slot before the block
    // holds the previous output).
    const std::size_t scratch = rounded + 4;
    mWork.assign(11 * std::size_t(rounded) + 4 * scratch, 0.0f);
    float* rows[11];
    for (std::uint32_t r = 0; r < 11; ++r)
        rows[r] = mWork.data() + std::size_t(r) * rounded;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mLowRow[c] = mWork.data() + 11 * std::size_t(rounded) + (2 * c) * scratch + 4;
        mBandRow[c] = mLowRow[c] + scratch;
    }
    mMultiModeRow = rows[0], mResonanceRow = rows[1], mTangentRow = rows[2], mBandPassRow = rows[3];
    mDampingRow = rows[4], mQ1Row = rows[5], mC1Row = rows[6], mP2Row = rows[7], mC2Row = rows[8];
    mRippleRow = rows[9], mOffsetRow = rows[10];
    mCutoffMin = params[kCutoff].Mapping().GetMinimum();
    mCutoffMax = params[kCutoff].Mapping().GetMaximum();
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

void SemMultiModeFilter::FillCoefficients(std::uint32_t n, bool withoutOffset)
{
    const __m128 one = Splat(1.0f);
    const __m128 two = Splat(2.0f);
    // Damping first (as `Damping`, four at a time).
    for (std::uint32_t i = 0; i < n; i += 4)
    {
        const __m128 k = _mm_sub_ps(two, _mm_mul_ps(Splat(1.9636412f), _mm_loadu_ps(mResonanceRow + i)));
        _mm_storeu_ps(mDampingRow + i, _mm_min_ps(_mm_max_ps(k, Splat(kMinDamping)), two));
    }
    if (withoutOffset)
    {
        // g2 = g: the low state's coefficients come from q1.
        for (std::uint32_t i = 0; i < n; i += 4)
        {
            const __m128 g = _mm_loadu_ps(mTangentRow + i);
            const __m128 gk = _mm_add_ps(g, _mm_loadu_ps(mDampingRow + i));
            const __m128 q1 = _mm_mul_ps(g, Reciprocal4(_mm_add_ps(one, _mm_mul_ps(g, gk))));
            _mm_storeu_ps(mQ1Row + i, q1);
            _mm_storeu_ps(mC1Row + i, _mm_mul_ps(two, _mm_mul_ps(gk, q1)));
            _mm_storeu_ps(mP2Row + i, _mm_mul_ps(g, q1));
            _mm_storeu_ps(mC2Row + i, _mm_mul_ps(two, q1));
        }
        return;
    }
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

namespace
{
/** The saturation u = T(v) of one drive, and the drive that follows it,
    k − m u. On the inner segment the next drive is formed from v directly,
    beside u, which keeps the chain from drive to drive to three operations. */
[[gnu::always_inline]] inline float SaturateAndDrive(float v, float k, float m, float& u)
{
    const float a = std::fabs(v);
    if (a <= 1.0f)
    {
        const float p = 0.13519187f + 0.10321397f * a;
        const float mv = m * v;
        u = v - v * a * p;
        return (k - mv) + (mv * a) * p;
    }
    float magnitude;
    if (a <= 2.0f)
        magnitude = (0.08575832f * a - 0.5605742f) * (a * a) + (1.2838478f * a - 0.04743774f);
    else
        magnitude = (a - 1.5091578f) / (a - 1.4908422f);
    u = std::copysign(magnitude, v);
    return k - m * u;
}

/** The recursion of `Channels` channels (1 or 2). Per sample, with the
    states a, b: the half step's drive v1 = xp + x − 2b, the full step's
    v2 = 2x − 2b1. Each drive is the previous drive's saturation times
    −2 p2 plus a part known ahead (from the states, the inputs and the
    first saturation), so the chain from drive to drive is the curve and
    one multiply-add. The states themselves follow in the plain order. The
    loop keeps the low and band sums in the scratch rows; the output stage,
    free of any recursion, follows four samples at a time. */
template <std::uint32_t Channels>
[[gnu::always_inline]] inline void RunRecursion(const SemMultiModeFilter::Rows& r, SemMultiModeFilter::Channel* states,
                                                const float* const* in, float* const* out, std::uint32_t n)
{
    if (n == 0)
        return;
    float a[Channels], b[Channels], drive[Channels];
    for (std::uint32_t c = 0; c < Channels; ++c)
    {
        a[c] = states[c].band;
        b[c] = states[c].low;
        drive[c] = states[c].previousInput + in[c][0] - 2.0f * states[c].low;
    }
    float rippleOlder = r.rippleOlder;
    float rippleOld = r.rippleOld;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // The ripple's own recurrence runs beside the filter's, unfused: a
        // fused step would move this slow sine by up to 3e-5 within a block.
        float product = r.rippleCos2 * rippleOld;
        __asm__("" : "+x"(product));
        const float ripple = product - rippleOlder;
        r.ripple[i] = ripple;
        rippleOlder = rippleOld;
        rippleOld = ripple;
        const float q1 = r.q1[i];
        const float c1 = r.c1[i];
        const float p2 = r.p2[i];
        const float c2 = r.c2[i];
        const float twoP2 = 2.0f * p2;
        const float fromFirst = 2.0f * (p2 + c2 * q1);
        const std::uint32_t next = i + 1 < n ? i + 1 : i;
        for (std::uint32_t c = 0; c < Channels; ++c)
        {
            const float x = in[c][i];
            const float e = b[c] + c2 * a[c];
            const float ahead = (x + in[c][next]) - 2.0f * e - 2.0f * c2 * (a[c] - c1 * a[c]);
            float u1, u2;
            const float v2 = SaturateAndDrive(drive[c], 2.0f * (x - e), twoP2, u1);
            drive[c] = SaturateAndDrive(v2, ahead - fromFirst * u1, twoP2, u2);
            const float a1 = a[c] + q1 * u1 - c1 * a[c];
            const float b1 = e + p2 * u1;
            const float a2 = a1 + q1 * u2 - c1 * a1;
            const float b2 = b1 + c2 * a1 + p2 * u2;
            r.low[c][i] = b1 + b2;
            r.band[c][i] = a1 + a2;
            a[c] = a2;
            b[c] = b2;
        }
    }
    for (std::uint32_t c = 0; c < Channels; ++c)
    {
        // The morph and band-pass mix into y (in the low row, whose slot
        // before the block holds the previous y), then the treble cut.
        const float* x = in[c];
        const float* __restrict band = r.band[c];
        const float* __restrict multiMode = r.multiMode;
        const float* __restrict damping = r.damping;
        const float* __restrict bandPass = r.bandPass;
        float* y = r.low[c];
        const float xLast = x[n - 1];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float low = y[i];
            const float morph = low + multiMode[i] * (2.0f * x[i] - 2.0f * low - damping[i] * band[i]);
            y[i] = 0.5f * (morph + bandPass[i] * (band[i] - morph));
        }
        y[-1] = states[c].previousOutput;
        const float* __restrict ys = y;
        const float* __restrict before = y - 1;
        const float* __restrict ripple = r.ripple;
        float* __restrict o = out[c];
        for (std::uint32_t i = 0; i < n; ++i)
            o[i] = ys[i] - 0.025f * (1.0f + ripple[i]) * (ys[i] - before[i]);
        states[c] = {a[c], b[c], xLast, y[n - 1]};
    }
}

void RunPlain(const SemMultiModeFilter::Rows& r, SemMultiModeFilter::Channel* states, const float* const* in,
              float* const* out, std::uint32_t channels, std::uint32_t n)
{
    if (channels >= 2)
        RunRecursion<2>(r, states, in, out, n);
    else
        RunRecursion<1>(r, states, in, out, n);
}

[[gnu::target("fma")]] void RunFused(const SemMultiModeFilter::Rows& r, SemMultiModeFilter::Channel* states,
                                     const float* const* in, float* const* out, std::uint32_t channels, std::uint32_t n)
{
    if (channels >= 2)
        RunRecursion<2>(r, states, in, out, n);
    else
        RunRecursion<1>(r, states, in, out, n);
}

bool HasFusedMultiplyAdd()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}

const bool kHasFusedMultiplyAdd = HasFusedMultiplyAdd();
} // namespace

void SemMultiModeFilter::Run(const Rows& rows, Channel* states, const float* const* in, float* const* out,
                             std::uint32_t channels, std::uint32_t n)
{
    if (kHasFusedMultiplyAdd)
        RunFused(rows, states, in, out, channels, n);
    else
        RunPlain(rows, states, in, out, channels, n);
}

SemMultiModeFilter::Rows SemMultiModeFilter::BlockRows(std::uint32_t n)
{
    const double phase = mRipplePhase;
    const double w = mRippleStep;
    const Rows rows{mQ1Row,
                    mC1Row,
                    mP2Row,
                    mC2Row,
                    mMultiModeRow,
                    mDampingRow,
                    mBandPassRow,
                    mRippleRow,
                    {mLowRow[0], mLowRow[1]},
                    {mBandRow[0], mBandRow[1]},
                    mRippleCos2,
                    static_cast<float>(std::sin(phase - 2.0 * w)),
                    static_cast<float>(std::sin(phase - w))};
    constexpr double kTwoPi = 6.283185307179586;
    mRipplePhase = phase + n * w;
    mRipplePhase -= kTwoPi * std::trunc(mRipplePhase / kTwoPi);
    return rows;
}

bool SemMultiModeFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mBlock);
    const float* fmSignal = context.inputCount >= 7 ? context.Input(6) : nullptr;
    const bool fm = fmSignal != nullptr && (mFMAmount > 0.0f || context.IsInputLive(4));
    // The coefficient depends on the settling time alone here: recomputed
    // when FM switches it.
    const auto settling = static_cast<double>(fm ? kGTimeFM : kGTimeSteady);
    if (settling != mTangentSmoother.mTime)
    {
        mTangentSmoother.mTime = settling;
        mTangentSmoother.UpdateCoefficients();
    }

    mRandom = mRandom * 196314165u + 907633515u;
    const float r = static_cast<float>(mRandom) * 4.656613e-10f - 0.5f;

    mBandPassSmoother.Process(mBandPassRow, n);
    mMultiModeSmoother.SetTarget(params[kMultiMode].GetModulatedValue(context, 5));
    mMultiModeSmoother.Process(mMultiModeRow, n);
    mResonanceSmoother.SetTarget(params[kResonance].GetModulatedValue(context, 3) + 0.01f * r);
    mResonanceSmoother.Process(mResonanceRow, n);

    const float cutoff = params[kCutoff].GetModulatedValue(context, 2);
    const float offset = CutoffOffset(cutoff);
    if (!fm)
    {
        std::fill(mOffsetRow, mOffsetRow + n, offset);
        if (cutoff != mTangentCutoff)
        {
            mTangentCutoff = cutoff;
            mTangentOfCutoff = Tangent(cutoff);
        }
        mTangentSmoother.SetTarget(mTangentOfCutoff);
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
    FillCoefficients(RoundUp4(n), !fm && offset == 0.0f);

    const float* const in[2] = {context.Input(0), context.Input(1)};
    float* const out[2] = {context.Output(0), context.Output(1)};
    const Rows rows = BlockRows(n);
    if (mChannels >= 2 && in[0] != nullptr && out[0] != nullptr && in[1] != nullptr && out[1] != nullptr &&
        out[0] != out[1] && out[0] != in[1] && out[1] != in[0])
    {
        // A centred mono source reaches both channels sample for sample:
        // with equal states the right channel repeats the left one's steps.
        if (std::memcmp(&mChannelState[0], &mChannelState[1], sizeof(Channel)) == 0 &&
            (in[0] == in[1] || std::memcmp(in[0], in[1], sizeof(float) * n) == 0))
        {
            Run(rows, mChannelState.data(), in, out, 1, n);
            mChannelState[1] = mChannelState[0];
            std::memcpy(out[1], out[0], sizeof(float) * n);
            return true;
        }
        Run(rows, mChannelState.data(), in, out, 2, n);
        return true;
    }
    for (std::uint32_t c = 0; c < mChannels && c < 2; ++c)
    {
        if (in[c] == nullptr || out[c] == nullptr)
            continue;
        Run(rows, &mChannelState[c], &in[c], &out[c], 1, n);
    }
    return true;
}
} // namespace Quilvane::dsp
