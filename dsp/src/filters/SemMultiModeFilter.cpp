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
    for (int back = 0; back < 2; ++back)
    {
        const double angle = (back + 1) * static_cast<double>(mRippleStep);
        mRippleBackCos[back] = std::cos(angle);
        mRippleBackSin[back] = std::sin(angle);
    }
    mRippleTurnFrames = 0;
    PrepareInterpSmoother(mMultiModeSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mResonanceSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mBandPassSmoother, 0.01f, sampleRate, mBlock);
    PrepareInterpSmoother(mTangentSmoother, kGTimeSteady, sampleRate, mBlock);
    mTangentCutoff = std::numeric_limits<float>::quiet_NaN();
    // Rows of whole groups of eight (the coefficients are formed eight at a
    // time).
    const std::uint32_t rounded = (mBlock + 7u) & ~7u;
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
    mMultiModeHeld = mBandPassHeld = mTangentHeld = HeldRow{};
    mDampingRow = rows[4], mQ1Row = rows[5], mC1Row = rows[6], mP2Row = rows[7], mC2Row = rows[8];
    mRippleRow = rows[9], mOffsetRow = rows[10];
    mCutoffMin = params[kCutoff].Mapping().GetMinimum();
    mCutoffMax = params[kCutoff].Mapping().GetMaximum();
}

void SemMultiModeFilter::ResetImpl(bool /*hard*/)
{
    mChannelState.fill(Channel{});
    mRippleSin = 0.0;
    mRippleCos = 1.0;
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

void SemMultiModeFilter::SmoothRow(SmootherInterpLPF& smoother, float* row, HeldRow& held, std::uint32_t n)
{
    // Settled (and prepared), `Process` writes the target n times.
    const bool settled = smoother.mCurrent == smoother.mTarget && smoother.mCoefficient > 0.0;
    std::uint32_t bits = 0;
    if (settled)
    {
        const auto value = static_cast<float>(smoother.mTarget);
        std::memcpy(&bits, &value, sizeof(bits));
        if (held.frames >= n && held.bits == bits)
            return;
    }
    smoother.Process(row, n);
    held.bits = bits;
    held.frames = settled ? n : 0;
}

namespace
{
/** Four and eight floats (GCC vector types: the eight take one register
    where the processor has AVX). */
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

// Passed by reference: a 32-byte vector by value would change the ABI
// between the builds with and without AVX.
template <class V>
[[gnu::always_inline]] inline void LoadLanes(V& v, const float* p)
{
    std::memcpy(&v, p, sizeof(v));
}

template <class V>
[[gnu::always_inline]] inline void StoreLanes(float* p, const V& v)
{
    std::memcpy(p, &v, sizeof(v));
}

/** Applies a four-lane operation to each group of four. Eight lanes are
    taken apart and put together in registers (a round trip through memory
    would stall on the store). */
template <class Operation>
[[gnu::always_inline]] inline void OnFours(Float4& x, Operation operation)
{
    x = operation(x);
}

template <class Operation>
[[gnu::always_inline]] inline void OnFours(Float8& x, Operation operation)
{
    const __m128 low = operation(__builtin_shufflevector(x, x, 0, 1, 2, 3));
    const __m128 high = operation(__builtin_shufflevector(x, x, 4, 5, 6, 7));
    x = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

/** The coefficient rows from the resonance, tangent and offset rows (no
    offset row: g2 = g), a vector of V at a time; n rounded up to V's lanes
    (the rows are that long). Each lane takes the same operations as the
    four-lane form: `Reciprocal4`, and the damping clamped as `Damping`
    does with maxps and minps. */
template <class V>
[[gnu::always_inline]] inline void FillCoefficientRowsOf(const float* resonance, const float* tangent,
                                                         const float* offset, float* damping, float* q1Row,
                                                         float* c1Row, float* p2Row, float* c2Row, std::uint32_t n)
{
    constexpr std::uint32_t kLanes = sizeof(V) / sizeof(float);
    const V one = V{} + 1.0f;
    const V two = one + one;
    const auto reciprocal = [](__m128 x) { return Reciprocal4(x); };
    const auto clamp = [](__m128 k) { return _mm_min_ps(_mm_max_ps(k, Splat(kMinDamping)), Splat(2.0f)); };
    for (std::uint32_t i = 0; i < n; i += kLanes)
    {
        V k;
        LoadLanes(k, resonance + i);
        k = two - 1.9636412f * k;
        OnFours(k, clamp);
        StoreLanes(damping + i, k);
        V g;
        LoadLanes(g, tangent + i);
        const V gk = g + k;
        V q1 = one + g * gk;
        OnFours(q1, reciprocal);
        q1 = g * q1;
        StoreLanes(q1Row + i, q1);
        StoreLanes(c1Row + i, two * (gk * q1));
        if (offset == nullptr)
        {
            // g2 = g: the low state's coefficients come from q1.
            StoreLanes(p2Row + i, g * q1);
            StoreLanes(c2Row + i, two * q1);
            continue;
        }
        V g2;
        LoadLanes(g2, offset + i);
        g2 = g + g2;
        V q2 = one + g2 * (g2 + k);
        OnFours(q2, reciprocal);
        q2 = g2 * q2;
        StoreLanes(p2Row + i, g2 * q2);
        StoreLanes(c2Row + i, two * q2);
    }
}

[[gnu::target("avx")]] void FillCoefficientRowsWide(const float* resonance, const float* tangent, const float* offset,
                                                    float* damping, float* q1Row, float* c1Row, float* p2Row,
                                                    float* c2Row, std::uint32_t n)
{
    FillCoefficientRowsOf<Float8>(resonance, tangent, offset, damping, q1Row, c1Row, p2Row, c2Row, n);
}

void FillCoefficientRowsNarrow(const float* resonance, const float* tangent, const float* offset, float* damping,
                               float* q1Row, float* c1Row, float* p2Row, float* c2Row, std::uint32_t n)
{
    FillCoefficientRowsOf<Float4>(resonance, tangent, offset, damping, q1Row, c1Row, p2Row, c2Row, n);
}
} // namespace

void SemMultiModeFilter::FillCoefficients(std::uint32_t n, bool withoutOffset)
{
    const float* offset = withoutOffset ? nullptr : mOffsetRow;
    if (simd::ProcessorHasAvx())
        FillCoefficientRowsWide(mResonanceRow, mTangentRow, offset, mDampingRow, mQ1Row, mC1Row, mP2Row, mC2Row, n);
    else
        FillCoefficientRowsNarrow(mResonanceRow, mTangentRow, offset, mDampingRow, mQ1Row, mC1Row, mP2Row, mC2Row, n);
}

namespace
{
constexpr float kInnerLinear = 0.13519187f;
constexpr float kInnerSquare = 0.10321397f;

/** The saturation u = T(v) of one drive, and the value A + m (v − u) that
    follows it, where A = k − m v is given: the next drive k − m u. On the
    inner segment T(v) = v − v|v| (p0 + p1 |v|), so the follow-on is
    A + v|v| (m p0 + m p1 |v|); with m p0 and m p1 given it waits on v for an
    absolute value, a multiply and a multiply-add only. */
[[gnu::always_inline]] inline float SaturateAndFollow(float v, float follow, float m, float m0, float m1, float& u)
{
    const float a = std::fabs(v);
    const float square = v * a;
    if (__builtin_expect(a <= 1.0f, 1))
    {
        u = v - square * (kInnerLinear + kInnerSquare * a);
        return follow + square * (m0 + m1 * a);
    }
    float magnitude;
    if (a <= 2.0f)
        magnitude = (0.08575832f * a - 0.5605742f) * (a * a) + (1.2838478f * a - 0.04743774f);
    else
        magnitude = (a - 1.5091578f) / (a - 1.4908422f);
    u = std::copysign(magnitude, v);
    return follow + m * (v - u);
}

/** Samples whose derived coefficients are formed ahead in one pass. */
constexpr std::uint32_t kChunk = 64;

/** The per-sample products the recursion needs beside the rows, formed for
    a chunk at a time so that the recursion itself only loads them. Primes
    mark the next sample's coefficients (the last sample of a block uses its
    own); m = 2 p2, F = 2 (p2 + c2 q1), w = c2 + c2' (1 − c1),
    e = p2 + w q1, t = 2 c2' (1 − c1'). */
struct Derived
{
    alignas(32) float m[kChunk];
    alignas(32) float m0[kChunk];
    alignas(32) float m1[kChunk];
    /** m² − F. */
    alignas(32) float mmF[kChunk];
    alignas(32) float nextM[kChunk];
    /** 2 (c2 + w (1 − c1)): twice the next sample's e before the
        saturations is 2b + z a. */
    alignas(32) float z[kChunk];
    /** t (1 − c1)². */
    alignas(32) float tq[kChunk];
    /** The shares of u1 in the next sample's A = k1' − m' v1', in its
        h' − m' k1' and in its h': −2 e + m' F, g + 2 m' e and
        g = −(2 e + t (1 − c1) q1). */
    alignas(32) float phi[kChunk];
    alignas(32) float psi[kChunk];
    alignas(32) float g[kChunk];
    /** The shares of u2 in the same three: −2 e' + m' m, h + 2 m' e' and
        h = −(2 e' + t q1), with e' = p2 + c2' q1. */
    alignas(32) float kappa[kChunk];
    alignas(32) float eta[kChunk];
    alignas(32) float h[kChunk];
};

/** The derived products of sample i of a chunk, the next sample's
    coefficients taken from index j. */
[[gnu::always_inline]] inline void DeriveOne(const float* __restrict q1, const float* __restrict c1,
                                             const float* __restrict p2, const float* __restrict c2, std::uint32_t i,
                                             std::uint32_t j, Derived& d)
{
    const float m = 2.0f * p2[i];
    const float nextM = 2.0f * p2[j];
    const float f = 2.0f * (p2[i] + c2[i] * q1[i]);
    const float keep = 1.0f - c1[i];
    const float w = c2[i] + c2[j] * keep;
    const float e1 = p2[i] + w * q1[i];
    const float e2 = p2[i] + c2[j] * q1[i];
    const float t = 2.0f * c2[j] * (1.0f - c1[j]);
    const float g = -(2.0f * e1 + t * keep * q1[i]);
    const float h = -(2.0f * e2 + t * q1[i]);
    d.m[i] = m;
    d.m0[i] = m * kInnerLinear;
    d.m1[i] = m * kInnerSquare;
    d.mmF[i] = m * m - f;
    d.nextM[i] = nextM;
    d.z[i] = 2.0f * (c2[i] + w * keep);
    d.tq[i] = t * keep * keep;
    d.phi[i] = nextM * f - 2.0f * e1;
    d.psi[i] = g + 2.0f * nextM * e1;
    d.g[i] = g;
    d.kappa[i] = nextM * m - 2.0f * e2;
    d.eta[i] = h + 2.0f * nextM * e2;
    d.h[i] = h;
}

[[gnu::always_inline]] inline void FillDerived(const SemMultiModeFilter::Rows& r, std::uint32_t begin,
                                               std::uint32_t count, std::uint32_t n, Derived& d)
{
    // All samples but a block's last one take the following sample's
    // coefficients.
    const std::uint32_t shifted = begin + count < n ? count : count - 1;
    const float* q1 = r.q1 + begin;
    const float* c1 = r.c1 + begin;
    const float* p2 = r.p2 + begin;
    const float* c2 = r.c2 + begin;
    for (std::uint32_t i = 0; i < shifted; ++i)
        DeriveOne(q1, c1, p2, c2, i, i + 1, d);
    if (shifted < count)
        DeriveOne(q1, c1, p2, c2, count - 1, count - 1, d);
}

/** One channel's carried values from sample to sample: the band state a,
    twice the low state b, the half step's drive v1, its A = k1 − m v1, the
    full step's part known ahead before the first saturation (h) and that
    less m k1. */
struct Carried
{
    float a, twoB, drive, follow, ahead, aheadLessK;
};

/** The per-sample coefficients shared by the channels. */
struct SampleTerms
{
    float q1, c1, p2, c2, m, m0, m1, nextM;
};

/** One sample of one channel. The low state is not stepped itself: the
    drives give it (v1 = xp + x − 2b, v2 = 2x − 2b1), except on a block's
    last sample (`Last`), whose next drive is not formed from real input:
    there it follows in the plain order. */
template <bool Last>
[[gnu::always_inline]] inline void StepSample(Carried& s, const SampleTerms& k, const Derived& d, std::uint32_t j,
                                              float x, float xn, float xnn, float& low, float& band)
{
    const float twoXn = xn + xn;
    // The next sample's parts known ahead, before either saturation of this
    // one: from the states alone.
    const float twoE0 = s.twoB + d.z[j] * s.a;
    const float k0 = twoXn - twoE0;
    const float h0 = (xn + xnn - d.tq[j] * s.a) - twoE0;
    const float followBase = k0 - k.nextM * s.ahead;
    const float aheadLessKBase = h0 - k.nextM * k0;
    float u1, u2;
    const float v2 = SaturateAndFollow(s.drive, s.follow, k.m, k.m0, k.m1, u1);
    const float follow2 = s.aheadLessK + d.mmF[j] * u1;
    const float a1 = (s.a - k.c1 * s.a) + k.q1 * u1;
    const float t = a1 - k.c1 * a1;
    const float followNext = followBase + d.phi[j] * u1;
    const float aheadLessKNext = aheadLessKBase + d.psi[j] * u1;
    const float aheadNext = h0 + d.g[j] * u1;
    const float nextDrive = SaturateAndFollow(v2, follow2, k.m, k.m0, k.m1, u2);
    const float a2 = t + k.q1 * u2;
    band = a1 + a2;
    if constexpr (Last)
    {
        const float b1 = (0.5f * s.twoB + k.c2 * s.a) + k.p2 * u1;
        const float b2 = (b1 + k.c2 * a1) + k.p2 * u2;
        low = b1 + b2;
        s.twoB = b2 + b2;
    }
    else
    {
        const float twoB2 = (x + xn) - nextDrive;
        // b1 + b2 with b1 = x − v2 / 2 and b2 = twoB2 / 2.
        low = x + 0.5f * (twoB2 - v2);
        s.twoB = twoB2;
        s.drive = nextDrive;
        s.follow = followNext + d.kappa[j] * u2;
        s.aheadLessK = aheadLessKNext + d.eta[j] * u2;
        s.ahead = aheadNext + d.h[j] * u2;
    }
    s.a = a2;
}

/** The recursion of `Channels` channels (1 or 2). Per sample, with the
    states a, b: the half step's drive v1 = xp + x − 2b, the full step's
    v2 = 2x − 2b1. Each drive is the previous drive's saturation times −m
    plus a part k known ahead; what the loop carries from one saturation to
    the next is A = k − m v, formed from the saturation before as one
    multiply-add, so the chain from drive to drive is the curve's
    follow-on alone. Each sample's parts known ahead are formed afresh from
    the states. The loop keeps the low and band sums in the scratch rows;
    the output stage, free of any recursion, follows four samples at a
    time. */
template <std::uint32_t Channels>
[[gnu::always_inline]] inline void RunRecursion(const SemMultiModeFilter::Rows& r, SemMultiModeFilter::Channel* states,
                                                const float* const* in, float* const* out, std::uint32_t n)
{
    if (n == 0)
        return;
    // Kept as separate locals (not an array) so that they stay in registers.
    Carried left{}, right{};
    {
        const float m = 2.0f * r.p2[0];
        for (std::uint32_t c = 0; c < Channels; ++c)
        {
            Carried& s = c == 0 ? left : right;
            const float a = states[c].band;
            const float b = states[c].low;
            const float x = in[c][0];
            const float xn = in[c][n > 1 ? 1 : 0];
            s.a = a;
            s.twoB = b + b;
            s.drive = states[c].previousInput + x - 2.0f * b;
            const float e = b + r.c2[0] * a;
            const float k = 2.0f * (x - e);
            s.ahead = (x + xn) - 2.0f * e - 2.0f * r.c2[0] * (a - r.c1[0] * a);
            s.follow = k - m * s.drive;
            s.aheadLessK = s.ahead - m * k;
        }
    }
    float rippleOlder = r.rippleOlder;
    float rippleOld = r.rippleOld;
    Derived d;
    for (std::uint32_t begin = 0; begin < n; begin += kChunk)
    {
        const std::uint32_t count = std::min(kChunk, n - begin);
        FillDerived(r, begin, count, n, d);
        for (std::uint32_t j = 0; j < count; ++j)
        {
            const std::uint32_t i = begin + j;
            // The ripple's own recurrence runs beside the filter's, unfused: a
            // fused step would move this slow sine by up to 3e-5 within a block.
            float product = r.rippleCos2 * rippleOld;
            __asm__("" : "+x"(product));
            const float ripple = product - rippleOlder;
            r.ripple[i] = ripple;
            rippleOlder = rippleOld;
            rippleOld = ripple;
            const SampleTerms k{r.q1[i], r.c1[i], r.p2[i], r.c2[i], d.m[j], d.m0[j], d.m1[j], d.nextM[j]};
            if (i + 1 < n)
            {
                const std::uint32_t afterNext = i + 2 < n ? i + 2 : i + 1;
                StepSample<false>(left, k, d, j, in[0][i], in[0][i + 1], in[0][afterNext], r.low[0][i], r.band[0][i]);
                if constexpr (Channels == 2)
                    StepSample<false>(right, k, d, j, in[1][i], in[1][i + 1], in[1][afterNext], r.low[1][i],
                                      r.band[1][i]);
            }
            else
            {
                StepSample<true>(left, k, d, j, in[0][i], in[0][i], in[0][i], r.low[0][i], r.band[0][i]);
                if constexpr (Channels == 2)
                    StepSample<true>(right, k, d, j, in[1][i], in[1][i], in[1][i], r.low[1][i], r.band[1][i]);
            }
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
        const Carried& s = c == 0 ? left : right;
        states[c] = {s.a, 0.5f * s.twoB, xLast, y[n - 1]};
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

[[gnu::target("avx512f,avx512vl,fma,prefer-vector-width=256")]] void RunWide(const SemMultiModeFilter::Rows& r,
                                                                             SemMultiModeFilter::Channel* states,
                                                                             const float* const* in, float* const* out,
                                                                             std::uint32_t channels, std::uint32_t n)
{
    if (channels >= 2)
        RunRecursion<2>(r, states, in, out, n);
    else
        RunRecursion<1>(r, states, in, out, n);
}

} // namespace

void SemMultiModeFilter::Run(const Rows& rows, Channel* states, const float* const* in, float* const* out,
                             std::uint32_t channels, std::uint32_t n)
{
    // With AVX-512 the recursion has 32 vector registers, enough to keep the
    // carried values of both channels out of memory.
    const simd::Form form = simd::KernelForm();
    if (form == simd::Form::kAvx512)
        RunWide(rows, states, in, out, channels, n);
    else if (form == simd::Form::kFma)
        RunFused(rows, states, in, out, channels, n);
    else
        RunPlain(rows, states, in, out, channels, n);
}

SemMultiModeFilter::Rows SemMultiModeFilter::BlockRows(std::uint32_t n)
{
    // sin(p − k w) = sin p cos kw − cos p sin kw for the two samples before
    // the block.
    const double sinPhase = mRippleSin;
    const double cosPhase = mRippleCos;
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
                    static_cast<float>(sinPhase * mRippleBackCos[1] - cosPhase * mRippleBackSin[1]),
                    static_cast<float>(sinPhase * mRippleBackCos[0] - cosPhase * mRippleBackSin[0])};
    if (n != mRippleTurnFrames)
    {
        mRippleTurnFrames = n;
        const double turn = n * static_cast<double>(mRippleStep);
        mRippleTurnCos = std::cos(turn);
        mRippleTurnSin = std::sin(turn);
    }
    const double turnedSin = sinPhase * mRippleTurnCos + cosPhase * mRippleTurnSin;
    const double turnedCos = cosPhase * mRippleTurnCos - sinPhase * mRippleTurnSin;
    // Back onto the unit circle (one Newton step for 1 / |z|), so that the
    // rounding of the turns does not pile up over hours.
    const double scale = 1.5 - 0.5 * (turnedSin * turnedSin + turnedCos * turnedCos);
    mRippleSin = turnedSin * scale;
    mRippleCos = turnedCos * scale;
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

    SmoothRow(mBandPassSmoother, mBandPassRow, mBandPassHeld, n);
    mMultiModeSmoother.SetTarget(params[kMultiMode].GetModulatedValue(context, 5));
    SmoothRow(mMultiModeSmoother, mMultiModeRow, mMultiModeHeld, n);
    mResonanceSmoother.SetTarget(params[kResonance].GetModulatedValue(context, 3) + 0.01f * r);
    mResonanceSmoother.Process(mResonanceRow, n);

    const float cutoff = params[kCutoff].GetModulatedValue(context, 2);
    const float offset = CutoffOffset(cutoff);
    if (!fm)
    {
        // Without an offset the coefficients do not read the offset row.
        if (offset != 0.0f)
            std::fill(mOffsetRow, mOffsetRow + n, offset);
        if (cutoff != mTangentCutoff)
        {
            mTangentCutoff = cutoff;
            mTangentOfCutoff = Tangent(cutoff);
        }
        mTangentSmoother.SetTarget(mTangentOfCutoff);
        SmoothRow(mTangentSmoother, mTangentRow, mTangentHeld, n);
    }
    else
    {
        mTangentHeld = HeldRow{};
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
