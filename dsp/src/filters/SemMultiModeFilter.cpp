#include "filters/SemMultiModeFilter.h"

#include "filters/FilterMath.h"
#include "primitives/RoundedAlone.h"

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
    mCutoffPosition = std::numeric_limits<float>::quiet_NaN();
    // Rows of whole groups of eight (the coefficients are formed eight at a
    // time).
    const std::uint32_t rounded = (mBlock + 7u) & ~7u;
    // Eleven rows, then the low and band sums of both channels, each of
    // these four with a leading group (the low row's slot before the block
    // holds the previous output).
    const std::size_t scratch = rounded + 4;
    ResizeZeroed(mWork, 11 * std::size_t(rounded) + 4 * scratch);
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

bool SemMultiModeFilter::ChannelStatesEqual() const
{
    return std::memcmp(&mChannelState[0], &mChannelState[1], sizeof(Channel)) == 0;
}

bool SemMultiModeFilter::ControlPass(const ProcessContext& /*context*/)
{
    if (changed[kBandPassSwitch])
        mBandPassSmoother.SetTarget(params[kBandPassSwitch].GetValue());
    if (changed[kStereo])
    {
        const std::uint32_t channels =
            static_cast<std::uint32_t>(std::clamp(params[kStereo].GetValue(), 0.0f, 1.0f)) + 1;
        // Mono ran the left channel only: the right one goes on from where the
        // left stands, not from the state it was left in.
        if (channels == 2 && mChannels == 1)
            mChannelState[1] = mChannelState[0];
        mChannels = channels;
    }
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

/** The damping clamped to [kMinDamping, 2] as `Damping` does (maxps then
    minps), and the reciprocal as `Reciprocal4` forms it, in place: on four
    lanes and on eight, the same operations lane by lane. */
[[gnu::always_inline]] inline void ClampDamping(Float4& k)
{
    k = _mm_min_ps(_mm_max_ps(k, Splat(kMinDamping)), Splat(2.0f));
}

[[gnu::always_inline]] inline void Reciprocal(Float4& x)
{
    x = Reciprocal4(x);
}

// The eight-lane forms are inlined only into the AVX form, whose template
// does not carry the AVX target the intrinsics need: the instructions are
// written out, whole registers at a time (unfused, as that form is built).
// Clang checks an instruction's operands against the function it is written
// in, not the one it is inlined into, and inlines a function into a caller
// only if the caller has every feature of its target: there the helpers
// carry the AVX target themselves and are left to the inliner (they are
// called from the AVX form only).
#if defined(__clang__)
#define SEM_EIGHT_LANES [[gnu::target("avx")]] inline
#else
#define SEM_EIGHT_LANES [[gnu::always_inline]] inline
#endif
SEM_EIGHT_LANES void ClampDamping(Float8& k)
{
    const Float8 low = Float8{} + kMinDamping;
    const Float8 high = Float8{} + 2.0f;
    // maxps(k, low) = k > low ? k : low, minps(k, high) = k < high ? k : high.
    __asm__("vmaxps %2, %1, %0" : "=x"(k) : "x"(k), "x"(low));
    __asm__("vminps %2, %1, %0" : "=x"(k) : "x"(k), "x"(high));
}

SEM_EIGHT_LANES void Reciprocal(Float8& x)
{
    Float8 r;
    __asm__("vrcpps %1, %0" : "=x"(r) : "x"(x));
    x = (r + r) - x * (r * r);
}
#undef SEM_EIGHT_LANES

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
    for (std::uint32_t i = 0; i < n; i += kLanes)
    {
        V k;
        LoadLanes(k, resonance + i);
        k = two - 1.9636412f * k;
        ClampDamping(k);
        StoreLanes(damping + i, k);
        V g;
        LoadLanes(g, tangent + i);
        const V gk = g + k;
        V q1 = one + g * gk;
        Reciprocal(q1);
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
        Reciprocal(q2);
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

/** The same for four lanes side by side, each lane as the scalar form: the
    inner segment for all four when every lane lies on it, else each lane on
    its own. */
[[gnu::always_inline]] inline Float4 SaturateAndFollow(Float4 v, Float4 follow, Float4 m, Float4 m0, Float4 m1,
                                                       Float4& u)
{
    typedef std::int32_t Int4 __attribute__((vector_size(16)));
    const Float4 a = reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & 0x7fffffff);
    const Float4 square = v * a;
    if (__builtin_expect(_mm_movemask_ps(_mm_cmple_ps(a, _mm_set1_ps(1.0f))) == 0xF, 1))
    {
        u = v - square * (kInnerLinear + kInnerSquare * a);
        return follow + square * (m0 + m1 * a);
    }
    // m taken as a whole register here: read lane by lane from where it was
    // loaded, its lanes would be loaded (and kept) on the common path too.
    __asm__("" : "+x"(m));
    Float4 next;
    for (int lane = 0; lane < 4; ++lane)
    {
        float laneU;
        next[lane] = SaturateAndFollow(v[lane], follow[lane], m[lane], m0[lane], m1[lane], laneU);
        u[lane] = laneU;
    }
    return next;
}

/** Samples whose derived coefficients are formed ahead in one pass. */
constexpr std::uint32_t kChunk = 64;

/** One sample's coefficients as the recursion takes them: the rows' own
    and the products derived from them and the next sample's (primes; the
    last sample of a block uses its own): m = 2 p2, F = 2 (p2 + c2 q1),
    w = c2 + c2' (1 − c1), e = p2 + w q1, t = 2 c2' (1 − c1'). */
template <class T>
struct Terms
{
    T q1, c1, p2, c2;
    T m, m0, m1;
    /** m² − F. */
    T mmF;
    T nextM;
    /** 2 (c2 + w (1 − c1)): twice the next sample's e before the
        saturations is 2b + z a. */
    T z;
    /** t (1 − c1)². */
    T tq;
    /** The shares of u1 in the next sample's A = k1' − m' v1', in its
        h' − m' k1' and in its h': −2 e + m' F, g + 2 m' e and
        g = −(2 e + t (1 − c1) q1). */
    T phi, psi, g;
    /** The shares of u2 in the same three: −2 e' + m' m, h + 2 m' e' and
        h = −(2 e' + t q1), with e' = p2 + c2' q1. */
    T kappa, eta, h;
};

/** The derived products of one sample from its coefficients and the next
    sample's c1', p2', c2'. */
template <class T>
[[gnu::always_inline]] inline void Derive(T q1, T c1, T p2, T c2, T nextC1, T nextP2, T nextC2, Terms<T>& d)
{
    const T m = 2.0f * p2;
    const T nextM = 2.0f * nextP2;
    const T f = 2.0f * (p2 + c2 * q1);
    const T keep = 1.0f - c1;
    const T w = c2 + nextC2 * keep;
    const T e1 = p2 + w * q1;
    const T e2 = p2 + nextC2 * q1;
    const T t = 2.0f * nextC2 * (1.0f - nextC1);
    const T g = -(2.0f * e1 + t * keep * q1);
    const T h = -(2.0f * e2 + t * q1);
    d.m = m;
    d.m0 = m * kInnerLinear;
    d.m1 = m * kInnerSquare;
    d.mmF = m * m - f;
    d.nextM = nextM;
    d.z = 2.0f * (c2 + w * keep);
    d.tq = t * keep * keep;
    d.phi = nextM * f - 2.0f * e1;
    d.psi = g + 2.0f * nextM * e1;
    d.g = g;
    d.kappa = nextM * m - 2.0f * e2;
    d.eta = h + 2.0f * nextM * e2;
    d.h = h;
}

/** The derived products of a chunk, formed in one pass so that the
    one-channel recursion itself only loads them. */
struct Derived
{
    alignas(32) float m[kChunk];
    alignas(32) float m0[kChunk];
    alignas(32) float m1[kChunk];
    alignas(32) float mmF[kChunk];
    alignas(32) float nextM[kChunk];
    alignas(32) float z[kChunk];
    alignas(32) float tq[kChunk];
    alignas(32) float phi[kChunk];
    alignas(32) float psi[kChunk];
    alignas(32) float g[kChunk];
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
    Terms<float> t;
    Derive(q1[i], c1[i], p2[i], c2[i], c1[j], p2[j], c2[j], t);
    d.m[i] = t.m;
    d.m0[i] = t.m0;
    d.m1[i] = t.m1;
    d.mmF[i] = t.mmF;
    d.nextM[i] = t.nextM;
    d.z[i] = t.z;
    d.tq[i] = t.tq;
    d.phi[i] = t.phi;
    d.psi[i] = t.psi;
    d.g[i] = t.g;
    d.kappa[i] = t.kappa;
    d.eta[i] = t.eta;
    d.h[i] = t.h;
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

/** Sample j of a chunk's derived products with sample i's rows. */
[[gnu::always_inline]] inline Terms<float> TermsAt(const SemMultiModeFilter::Rows& r, const Derived& d, std::uint32_t i,
                                                   std::uint32_t j)
{
    return {r.q1[i], r.c1[i], r.p2[i],  r.c2[i],  d.m[j], d.m0[j],    d.m1[j],  d.mmF[j], d.nextM[j],
            d.z[j],  d.tq[j], d.phi[j], d.psi[j], d.g[j], d.kappa[j], d.eta[j], d.h[j]};
}

/** One channel's carried values from sample to sample: the band state a,
    twice the low state b, the half step's drive v1, its A = k1 − m v1, the
    full step's part known ahead before the first saturation (h) and that
    less m k1. */
template <class T>
struct Carried
{
    T a, twoB, drive, follow, ahead, aheadLessK;
};

/** One sample of one channel (or of four lanes). The low state is not
    stepped itself: the drives give it (v1 = xp + x − 2b, v2 = 2x − 2b1),
    except on a block's last sample (`Last`), whose next drive is not formed
    from real input: there it follows in the plain order. */
template <bool Last, class T>
[[gnu::always_inline]] inline void StepSample(Carried<T>& s, const Terms<T>& k, T x, T xn, T xnn, T& low, T& band)
{
    const T twoXn = xn + xn;
    // The next sample's parts known ahead, before either saturation of this
    // one: from the states alone.
    const T twoE0 = s.twoB + k.z * s.a;
    const T k0 = twoXn - twoE0;
    const T h0 = (xn + xnn - k.tq * s.a) - twoE0;
    const T followBase = k0 - k.nextM * s.ahead;
    const T aheadLessKBase = h0 - k.nextM * k0;
    T u1, u2;
    const T v2 = SaturateAndFollow(s.drive, s.follow, k.m, k.m0, k.m1, u1);
    const T follow2 = s.aheadLessK + k.mmF * u1;
    const T a1 = (s.a - k.c1 * s.a) + k.q1 * u1;
    const T t = a1 - k.c1 * a1;
    const T followNext = followBase + k.phi * u1;
    const T aheadLessKNext = aheadLessKBase + k.psi * u1;
    const T aheadNext = h0 + k.g * u1;
    const T nextDrive = SaturateAndFollow(v2, follow2, k.m, k.m0, k.m1, u2);
    const T a2 = t + k.q1 * u2;
    band = a1 + a2;
    if constexpr (Last)
    {
        const T b1 = (0.5f * s.twoB + k.c2 * s.a) + k.p2 * u1;
        const T b2 = (b1 + k.c2 * a1) + k.p2 * u2;
        low = b1 + b2;
        s.twoB = b2 + b2;
    }
    else
    {
        const T twoB2 = (x + xn) - nextDrive;
        // b1 + b2 with b1 = x − v2 / 2 and b2 = twoB2 / 2.
        low = x + 0.5f * (twoB2 - v2);
        s.twoB = twoB2;
        s.drive = nextDrive;
        s.follow = followNext + k.kappa * u2;
        s.aheadLessK = aheadLessKNext + k.eta * u2;
        s.ahead = aheadNext + k.h * u2;
    }
    s.a = a2;
}

/** The carried values at a block's start from a channel's states and its
    first two inputs. */
[[gnu::always_inline]] inline Carried<float> StartChannel(const SemMultiModeFilter::Rows& r,
                                                          const SemMultiModeFilter::Channel& state, const float* in,
                                                          std::uint32_t n)
{
    const float m = 2.0f * r.p2[0];
    const float a = state.band;
    const float b = state.low;
    const float x = in[0];
    const float xn = in[n > 1 ? 1 : 0];
    Carried<float> s;
    s.a = a;
    s.twoB = b + b;
    s.drive = state.previousInput + x - 2.0f * b;
    const float e = b + r.c2[0] * a;
    const float k = 2.0f * (x - e);
    s.ahead = (x + xn) - 2.0f * e - 2.0f * r.c2[0] * (a - r.c1[0] * a);
    s.follow = k - m * s.drive;
    s.aheadLessK = s.ahead - m * k;
    return s;
}

/** One channel's output stage after the recursion, free of any recursion
    (so it runs four samples at a time): the morph and band-pass mix into y
    (in the low row, whose slot before the block holds the previous y), then
    the treble cut; and the states the block leaves. */
[[gnu::always_inline]] inline void FinishChannel(const SemMultiModeFilter::Rows& r, std::uint32_t c, const float* x,
                                                 float* __restrict o, float* __restrict mirror, float gain,
                                                 const Carried<float>& s, SemMultiModeFilter::Channel& state,
                                                 std::uint32_t n)
{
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
    y[-1] = state.previousOutput;
    const float* __restrict ys = y;
    const float* __restrict before = y - 1;
    const float* __restrict ripple = r.ripple;
    // The gain multiplies the finished value (1 leaves it as it is).
    if (mirror == nullptr)
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float value = ys[i] - 0.025f * (1.0f + ripple[i]) * (ys[i] - before[i]);
            o[i] = value * gain;
        }
    }
    else
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float value = ys[i] - 0.025f * (1.0f + ripple[i]) * (ys[i] - before[i]);
            o[i] = mirror[i] = value * gain;
        }
    }
    state = {s.a, 0.5f * s.twoB, xLast, y[n - 1]};
}

/** The ripple's own recurrence, run beside the filter's, unfused: a fused
    step would move this slow sine by up to 3e-5 within a block. */
template <class T>
[[gnu::always_inline]] inline T StepRipple(T cos2, T& older, T& old)
{
    const T ripple = RoundedAlone(cos2 * old) - older;
    older = old;
    old = ripple;
    return ripple;
}

/** The recursion of `Channels` channels (1 or 2). Per sample, with the
    states a, b: the half step's drive v1 = xp + x − 2b, the full step's
    v2 = 2x − 2b1. Each drive is the previous drive's saturation times −m
    plus a part k known ahead; what the loop carries from one saturation to
    the next is A = k − m v, formed from the saturation before as one
    multiply-add, so the chain from drive to drive is the curve's
    follow-on alone. Each sample's parts known ahead are formed afresh from
    the states. The loop keeps the low and band sums in the scratch rows;
    the output stage follows. One channel with a `mirror`: that output
    repeats the channel's, states[1] its state. */
template <std::uint32_t Channels>
[[gnu::always_inline]] inline void RunRecursion(const SemMultiModeFilter::Rows& r, SemMultiModeFilter::Channel* states,
                                                const float* const* in, float* const* out, std::uint32_t n,
                                                float* mirror = nullptr, float gain = 1.0f)
{
    if (n == 0)
        return;
    // Kept as separate locals (not an array) so that they stay in registers.
    Carried<float> left = StartChannel(r, states[0], in[0], n);
    Carried<float> right{};
    if constexpr (Channels == 2)
        right = StartChannel(r, states[1], in[1], n);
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
            r.ripple[i] = StepRipple(r.rippleCos2, rippleOlder, rippleOld);
            const Terms<float> k = TermsAt(r, d, i, j);
            if (i + 1 < n)
            {
                const std::uint32_t afterNext = i + 2 < n ? i + 2 : i + 1;
                StepSample<false>(left, k, in[0][i], in[0][i + 1], in[0][afterNext], r.low[0][i], r.band[0][i]);
                if constexpr (Channels == 2)
                    StepSample<false>(right, k, in[1][i], in[1][i + 1], in[1][afterNext], r.low[1][i], r.band[1][i]);
            }
            else
            {
                StepSample<true>(left, k, in[0][i], in[0][i], in[0][i], r.low[0][i], r.band[0][i]);
                if constexpr (Channels == 2)
                    StepSample<true>(right, k, in[1][i], in[1][i], in[1][i], r.low[1][i], r.band[1][i]);
            }
        }
    }
    if constexpr (Channels == 2)
    {
        FinishChannel(r, 0, in[0], out[0], nullptr, gain, left, states[0], n);
        FinishChannel(r, 1, in[1], out[1], nullptr, gain, right, states[1], n);
    }
    else
    {
        FinishChannel(r, 0, in[0], out[0], mirror, gain, left, states[0], n);
        if (mirror != nullptr)
            states[1] = states[0];
    }
}

/** One channel of one filter's block. */
struct RecursionLane
{
    const SemMultiModeFilter::Rows* rows;
    SemMultiModeFilter::Channel* state;
    const float* in;
    float* out;
    std::uint32_t channel;
    /** The job's repeat of this channel (see `Job::mirror`), or none. */
    float* mirror;
    float gain;
};

/** Four by four values turned over: lane l of vector i becomes lane i of
    vector l. */
[[gnu::always_inline]] inline void Transpose(Float4& r0, Float4& r1, Float4& r2, Float4& r3)
{
    const Float4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

/** The same within each half of eight: the four by four values of each
    half turned over on their own. */
[[gnu::always_inline]] inline void Transpose(Float8& r0, Float8& r1, Float8& r2, Float8& r3)
{
    const Float8 t0 = __builtin_shufflevector(r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t1 = __builtin_shufflevector(r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 t2 = __builtin_shufflevector(r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 t3 = __builtin_shufflevector(r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
    r0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    r1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    r2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    r3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

/** Four rows' next four or eight samples, turned over as `Transpose` does. */
template <class V>
[[gnu::always_inline]] inline void LoadTransposed(const float* p0, const float* p1, const float* p2, const float* p3,
                                                  V& r0, V& r1, V& r2, V& r3)
{
    LoadLanes(r0, p0);
    LoadLanes(r1, p1);
    LoadLanes(r2, p2);
    LoadLanes(r3, p3);
    Transpose(r0, r1, r2, r3);
}

/** The low halves of two vectors of eight, and the high halves (passed by
    reference, as the loads: a 32-byte vector by value would change the
    ABI between the builds with and without AVX). */
[[gnu::always_inline]] inline void SplitHalves(const Float8& a, const Float8& b, Float8& low, Float8& high)
{
    low = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
    high = __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

/** Samples [first, first + count) of four rows, one per lane, as one
    vector per sample. */
template <bool Wide>
[[gnu::always_inline]] inline void Interleave(const float* const* rows, std::uint32_t first, std::uint32_t count,
                                              Float4* out)
{
    // Pointers stepped along (not 32-bit indices, which would be widened
    // store by store).
    const float* p0 = rows[0] + first;
    const float* p1 = rows[1] + first;
    const float* p2 = rows[2] + first;
    const float* p3 = rows[3] + first;
    const Float4* const end = out + count;
    if constexpr (Wide)
    {
        // Eight samples a time: each half of the loaded rows turned over,
        // then the halves put in sample order.
        for (; out + 8 <= end; out += 8, p0 += 8, p1 += 8, p2 += 8, p3 += 8)
        {
            Float8 r0, r1, r2, r3;
            LoadTransposed(p0, p1, p2, p3, r0, r1, r2, r3);
            Float8 first01, second01, first23, second23;
            SplitHalves(r0, r1, first01, second01);
            SplitHalves(r2, r3, first23, second23);
            StoreLanes(reinterpret_cast<float*>(out), first01);
            StoreLanes(reinterpret_cast<float*>(out + 2), first23);
            StoreLanes(reinterpret_cast<float*>(out + 4), second01);
            StoreLanes(reinterpret_cast<float*>(out + 6), second23);
        }
    }
    for (; out + 4 <= end; out += 4, p0 += 4, p1 += 4, p2 += 4, p3 += 4)
    {
        Float4 r0, r1, r2, r3;
        LoadTransposed(p0, p1, p2, p3, r0, r1, r2, r3);
        out[0] = r0, out[1] = r1, out[2] = r2, out[3] = r3;
    }
    for (; out < end; ++out)
        *out = Float4{*p0++, *p1++, *p2++, *p3++};
}

/** The way back: count vectors into samples [first, first + count) of
    four rows. */
template <bool Wide>
[[gnu::always_inline]] inline void Deinterleave(const Float4* in, std::uint32_t count, float* const* rows,
                                                std::uint32_t first)
{
    std::uint32_t i = 0;
    if constexpr (Wide)
    {
        // Eight samples a time: samples i and i + 4 paired in each vector,
        // then each half turned over.
        for (; i + 8 <= count; i += 8)
        {
            Float8 a, b, c, d;
            LoadLanes(a, reinterpret_cast<const float*>(in + i));
            LoadLanes(b, reinterpret_cast<const float*>(in + i + 2));
            LoadLanes(c, reinterpret_cast<const float*>(in + i + 4));
            LoadLanes(d, reinterpret_cast<const float*>(in + i + 6));
            Float8 r0, r1, r2, r3;
            SplitHalves(a, c, r0, r1);
            SplitHalves(b, d, r2, r3);
            Transpose(r0, r1, r2, r3);
            StoreLanes(rows[0] + first + i, r0);
            StoreLanes(rows[1] + first + i, r1);
            StoreLanes(rows[2] + first + i, r2);
            StoreLanes(rows[3] + first + i, r3);
        }
    }
    for (; i + 4 <= count; i += 4)
    {
        Float4 r0 = in[i], r1 = in[i + 1], r2 = in[i + 2], r3 = in[i + 3];
        Transpose(r0, r1, r2, r3);
        StoreLanes(rows[0] + first + i, r0);
        StoreLanes(rows[1] + first + i, r1);
        StoreLanes(rows[2] + first + i, r2);
        StoreLanes(rows[3] + first + i, r3);
    }
    for (; i < count; ++i)
        for (std::uint32_t l = 0; l < 4; ++l)
            rows[l][first + i] = in[i][l];
}

/** Sample j's terms of a chunk of four lanes, from its interleaved rows
    (which reach one sample past j). */
[[gnu::always_inline]] inline Terms<Float4> LaneTermsAt(const Float4* q1s, const Float4* c1s, const Float4* p2s,
                                                        const Float4* c2s, std::uint32_t j)
{
    Terms<Float4> k;
    k.q1 = q1s[j], k.c1 = c1s[j], k.p2 = p2s[j], k.c2 = c2s[j];
    Derive(k.q1, k.c1, k.p2, k.c2, c1s[j + 1], p2s[j + 1], c2s[j + 1], k);
    return k;
}

/** Entries [filled, end) of an interleaved row repeat its last filled one. */
[[gnu::always_inline]] inline void RepeatLast(Float4* row, std::uint32_t filled, std::uint32_t end)
{
    for (std::uint32_t j = filled; j < end; ++j)
        row[j] = row[filled - 1];
}

/** The recursion of four lanes side by side, the first `real` of them
    finished (the others repeat the last real lane, write what it writes and
    are dropped): per lane the same operations as the one-channel form, so
    the same result to the bit. Chunk by chunk the lanes' rows and inputs
    are interleaved, one vector per sample, the derived products formed
    sample by sample, and the low and band sums and the ripple turned back
    into each lane's rows. */
template <bool Wide>
[[gnu::always_inline]] inline void RunFourLanes(const RecursionLane* lanes, std::uint32_t real, std::uint32_t n)
{
    const float* q1Rows[4];
    const float* c1Rows[4];
    const float* p2Rows[4];
    const float* c2Rows[4];
    const float* inRows[4];
    float* lowRows[4];
    float* bandRows[4];
    float* rippleRows[4];
    Carried<Float4> s{};
    Float4 rippleOlder{}, rippleOld{}, rippleCos2{};
    for (std::uint32_t l = 0; l < 4; ++l)
    {
        const RecursionLane& lane = lanes[l];
        const SemMultiModeFilter::Rows& r = *lane.rows;
        q1Rows[l] = r.q1, c1Rows[l] = r.c1, p2Rows[l] = r.p2, c2Rows[l] = r.c2, inRows[l] = lane.in;
        lowRows[l] = r.low[lane.channel], bandRows[l] = r.band[lane.channel], rippleRows[l] = r.ripple;
        const Carried<float> c = StartChannel(r, *lane.state, lane.in, n);
        s.a[l] = c.a, s.twoB[l] = c.twoB, s.drive[l] = c.drive;
        s.follow[l] = c.follow, s.ahead[l] = c.ahead, s.aheadLessK[l] = c.aheadLessK;
        rippleOlder[l] = r.rippleOlder, rippleOld[l] = r.rippleOld, rippleCos2[l] = r.rippleCos2;
    }
    // Each chunk's rows with the sample after it, its inputs with the two
    // after it. Past the block's end they repeat its last sample (the last
    // sample takes its own coefficients, the one before it the last input
    // twice), so that every sample but the block's last takes the same
    // steps.
    Float4 q1s[kChunk + 1], c1s[kChunk + 1], p2s[kChunk + 1], c2s[kChunk + 1], xs[kChunk + 2];
    Float4 lows[kChunk], bands[kChunk], ripples[kChunk];
    for (std::uint32_t begin = 0; begin < n; begin += kChunk)
    {
        const std::uint32_t count = std::min(kChunk, n - begin);
        const std::uint32_t rowCount = std::min(count + 1, n - begin);
        const std::uint32_t inputCount = std::min(count + 2, n - begin);
        Interleave<Wide>(q1Rows, begin, rowCount, q1s);
        Interleave<Wide>(c1Rows, begin, rowCount, c1s);
        Interleave<Wide>(p2Rows, begin, rowCount, p2s);
        Interleave<Wide>(c2Rows, begin, rowCount, c2s);
        Interleave<Wide>(inRows, begin, inputCount, xs);
        RepeatLast(q1s, rowCount, count + 1);
        RepeatLast(c1s, rowCount, count + 1);
        RepeatLast(p2s, rowCount, count + 1);
        RepeatLast(c2s, rowCount, count + 1);
        RepeatLast(xs, inputCount, count + 2);
        const bool ends = begin + count == n;
        const std::uint32_t steady = ends ? count - 1 : count;
        for (std::uint32_t j = 0; j < steady; ++j)
        {
            ripples[j] = StepRipple(rippleCos2, rippleOlder, rippleOld);
            StepSample<false>(s, LaneTermsAt(q1s, c1s, p2s, c2s, j), xs[j], xs[j + 1], xs[j + 2], lows[j], bands[j]);
        }
        if (ends)
        {
            const std::uint32_t j = count - 1;
            ripples[j] = StepRipple(rippleCos2, rippleOlder, rippleOld);
            StepSample<true>(s, LaneTermsAt(q1s, c1s, p2s, c2s, j), xs[j], xs[j], xs[j], lows[j], bands[j]);
        }
        Deinterleave<Wide>(lows, count, lowRows, begin);
        Deinterleave<Wide>(bands, count, bandRows, begin);
        Deinterleave<Wide>(ripples, count, rippleRows, begin);
    }
    for (std::uint32_t l = 0; l < real; ++l)
    {
        const RecursionLane& lane = lanes[l];
        const Carried<float> c{s.a[l], s.twoB[l], s.drive[l], s.follow[l], s.ahead[l], s.aheadLessK[l]};
        FinishChannel(*lane.rows, lane.channel, lane.in, lane.out, lane.mirror, lane.gain, c, *lane.state, n);
        if (lane.mirror != nullptr)
            lane.state[1] = lane.state[0];
    }
}

/** Up to four lanes: a single one alone (its channel's scratch rows taken as
    the first), more side by side, padded with repeats of the last. */
template <bool Wide>
[[gnu::always_inline]] inline void RunLanes(RecursionLane* lanes, std::uint32_t filled, std::uint32_t n)
{
    if (filled == 1)
    {
        const RecursionLane& lane = lanes[0];
        SemMultiModeFilter::Rows rows = *lane.rows;
        rows.low[0] = rows.low[lane.channel];
        rows.band[0] = rows.band[lane.channel];
        RunRecursion<1>(rows, lane.state, &lane.in, &lane.out, n, lane.mirror, lane.gain);
    }
    else if (filled > 1)
    {
        for (std::uint32_t l = filled; l < 4; ++l)
            lanes[l] = lanes[filled - 1];
        RunFourLanes<Wide>(lanes, filled, n);
    }
}

/** Each job's block as `Run` gives it: one job alone in its own order, more
    channel by channel, four lanes at a time (a single one left over alone). */
template <bool Wide>
[[gnu::always_inline]] inline void RunJobsOf(const SemMultiModeFilter::Job* jobs, std::uint32_t count, std::uint32_t n)
{
    if (n == 0 || count == 0)
        return;
    if (count == 1)
    {
        const SemMultiModeFilter::Job& job = jobs[0];
        if (job.channels >= 2)
            RunRecursion<2>(job.rows, job.states, job.in, job.out, n, nullptr, job.gain);
        else
            RunRecursion<1>(job.rows, job.states, job.in, job.out, n, job.mirror, job.gain);
        return;
    }
    // A lambda would not take the form's target: the lanes are run by an
    // inlined function instead.
    RecursionLane lanes[4];
    std::uint32_t filled = 0;
    for (std::uint32_t j = 0; j < count; ++j)
        for (std::uint32_t c = 0; c < std::min<std::uint32_t>(jobs[j].channels, 2); ++c)
        {
            const SemMultiModeFilter::Job& job = jobs[j];
            lanes[filled++] = {&job.rows, &job.states[c], job.in[c], job.out[c], c, c == 0 ? job.mirror : nullptr,
                               job.gain};
            if (filled == 4)
            {
                RunLanes<Wide>(lanes, filled, n);
                filled = 0;
            }
        }
    RunLanes<Wide>(lanes, filled, n);
}

void RunJobsPlain(const SemMultiModeFilter::Job* jobs, std::uint32_t count, std::uint32_t n)
{
    RunJobsOf<false>(jobs, count, n);
}

// The forms with AVX turn the lanes' rows over eight samples at a time.
[[gnu::target("fma")]] void RunJobsFused(const SemMultiModeFilter::Job* jobs, std::uint32_t count, std::uint32_t n)
{
    RunJobsOf<true>(jobs, count, n);
}

// With AVX-512 the recursion has 32 vector registers, enough to keep the
// carried values of both channels out of memory. Clang takes no vector width
// in a target (the kernels' own vector types set the width there).
#if defined(__clang__)
#define SEM_WIDE_TARGET "avx512f,avx512vl,fma"
#else
#define SEM_WIDE_TARGET "avx512f,avx512vl,fma,prefer-vector-width=256"
#endif
[[gnu::target(SEM_WIDE_TARGET)]] void RunJobsWide(const SemMultiModeFilter::Job* jobs, std::uint32_t count,
                                                  std::uint32_t n)
{
    RunJobsOf<true>(jobs, count, n);
}
#undef SEM_WIDE_TARGET

} // namespace

bool SemMultiModeFilter::Supports(Form form)
{
    switch (form)
    {
    case Form::kWide:
        return simd::ProcessorForm() >= simd::Form::kAvx512;
    case Form::kFused:
        return simd::ProcessorForm() >= simd::Form::kFma;
    default:
        return true;
    }
}

void SemMultiModeFilter::Run(const Rows& rows, Channel* states, const float* const* in, float* const* out,
                             std::uint32_t channels, std::uint32_t n, Form form)
{
    const Job job{
        rows, states, {in[0], channels >= 2 ? in[1] : nullptr}, {out[0], channels >= 2 ? out[1] : nullptr}, channels};
    RunSideBySide(&job, 1, n, form);
}

void SemMultiModeFilter::RunSideBySide(const Job* jobs, std::uint32_t count, std::uint32_t n, Form form)
{
    // The best form is the one the kernels take (the processor's widest
    // unless lowered); a form asked for runs where the processor has it.
    const simd::Form widest = form == Form::kBest ? simd::KernelForm() : simd::ProcessorForm();
    if (form == Form::kBest)
        form = widest == simd::Form::kAvx512 ? Form::kWide : widest >= simd::Form::kFma ? Form::kFused : Form::kPlain;
    if (form == Form::kWide && widest == simd::Form::kAvx512)
        RunJobsWide(jobs, count, n);
    else if (form != Form::kPlain && widest >= simd::Form::kFma)
        RunJobsFused(jobs, count, n);
    else
        RunJobsPlain(jobs, count, n);
}

bool SemMultiModeFilter::SideBySide::Queue(const Job& job, std::uint32_t n)
{
    if (!mOpen || mJobCount == kJobs || (mJobCount > 0 && n != mFrames))
        return false;
    mFrames = n;
    mJobs[mJobCount++] = job;
    return true;
}

void SemMultiModeFilter::SideBySide::After(void (*step)(void*), void* owner)
{
    if (mStepCount == mSteps.size())
    {
        // No room: what is queued runs now, this step after it.
        Flush();
        step(owner);
        return;
    }
    mSteps[mStepCount++] = {step, owner};
}

void SemMultiModeFilter::SideBySide::Flush()
{
    RunSideBySide(mJobs.data(), mJobCount, mFrames);
    for (std::uint32_t i = 0; i < mStepCount; ++i)
        mSteps[i].step(mSteps[i].owner);
    mJobCount = 0;
    mStepCount = 0;
    mOpen = false;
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

float SemMultiModeFilter::ModulatedCutoff(const ProcessContext& context)
{
    ModuleParam& param = params[kCutoff];
    if (!context.IsInputLive(2))
        return param.GetValue();
    // The modulated value depends on the position and the modulation alone
    // (the mapping is set before Prepare).
    const float position = param.GetNormalized();
    const float modulation = context.inputs[2][0];
    if (position != mCutoffPosition || modulation != mCutoffModulation)
    {
        mCutoffPosition = position;
        mCutoffModulation = modulation;
        mModulatedCutoff = param.GetModulatedValue(context, 2);
    }
    return mModulatedCutoff;
}

bool SemMultiModeFilter::RunOrQueue(const Job& job, std::uint32_t n)
{
    if (mQueue != nullptr && mQueue->Queue(job, n))
        return true;
    RunSideBySide(&job, 1, n);
    return false;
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

    const float cutoff = ModulatedCutoff(context);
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
            // Both outputs written here: they take the offered gain.
            RunOrQueue({rows, mChannelState.data(), {in[0], nullptr}, {out[0], nullptr}, 1, out[1], mOfferedGain}, n);
            mGainGiven = true;
            return true;
        }
        RunOrQueue({rows, mChannelState.data(), {in[0], in[1]}, {out[0], out[1]}, 2, nullptr, mOfferedGain}, n);
        mGainGiven = true;
        return true;
    }
    if (mChannels == 1 && in[0] != nullptr && out[0] != nullptr)
    {
        RunOrQueue({rows, mChannelState.data(), {in[0], nullptr}, {out[0], nullptr}, 1}, n);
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
