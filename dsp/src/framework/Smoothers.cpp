#include "framework/Smoothers.h"

#include "SimdMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quilvane::dsp
{
template <class T>
Smoother<T>::~Smoother() = default;

template <class T>
void Smoother<T>::SetTarget(float value)
{
    mTarget = static_cast<T>(value);
}

template <class T>
void Smoother<T>::Reset(float value)
{
    mTarget = static_cast<T>(value);
    mCurrent = static_cast<T>(value);
}

template <class T>
void Smoother<T>::SetCurrentAndTarget(float current, float target)
{
    mCurrent = static_cast<T>(current);
    mTarget = static_cast<T>(target);
}

template class Smoother<float>;
template class Smoother<double>;

namespace
{
/** Stores the four lanes of a group, or only the first `count` of them at the
    end of a buffer whose length is not a multiple of four. */
inline void StoreGroup(float* out, __m128 values, std::uint32_t count)
{
    if (count >= 4)
    {
        _mm_storeu_ps(out, values);
        return;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, values);
    std::memcpy(out, lanes, count * sizeof(float));
}

/** Two and four doubles, their bit views, and four floats (GCC vector
    types; each lane takes the same IEEE operations at either width). */
typedef double Double2 __attribute__((vector_size(16)));
typedef long long Bits2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef long long Bits4 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));

template <class V>
struct DecayLanes;

template <>
struct DecayLanes<Double2>
{
    using Bits = Bits2;
    static constexpr std::uint32_t kParts = 2;
    static __m128 ToFloats(const Double2 (&v)[2]) { return _mm_movelh_ps(_mm_cvtpd_ps(v[0]), _mm_cvtpd_ps(v[1])); }
};

template <>
struct DecayLanes<Double4>
{
    using Bits = Bits4;
    static constexpr std::uint32_t kParts = 1;
    [[gnu::always_inline]] static __m128 ToFloats(const Double4 (&v)[1])
    {
        return reinterpret_cast<__m128>(__builtin_convertvector(v[0], Float4));
    }
};

/** One group of four samples of `WriteDecayIn` into values, then the
    powers and indices stepped on to the next group. */
template <class V, class Bits, std::uint32_t kVectors>
[[gnu::always_inline]] inline void DecayGroup(V (&values)[kVectors], V (&power)[kVectors], V (&k)[kVectors],
                                              const V& base, const V& slope, const V& offset, const V& lag,
                                              const V& threshold, const V& decay4, const Bits& absMask)
{
    const V four = V{} + 4.0;
    for (std::uint32_t p = 0; p < kVectors; ++p)
    {
        V deviation = offset * power[p] + lag;
        const V magnitude = reinterpret_cast<V>(reinterpret_cast<Bits>(deviation) & absMask);
        const Bits keep = magnitude >= threshold;
        deviation = reinterpret_cast<V>(reinterpret_cast<Bits>(deviation) & keep);
        values[p] = (base + k[p] * slope) + deviation;
        power[p] *= decay4;
        k[p] += four;
    }
}

/** Writes out[j] = base + k × slope + D(k) for k = j + 1 = 1..count, with the
    deviation D(k) = offset × dᵏ + lag taken as 0 when |D(k)| < threshold.
    The sums are formed in double, a group of four samples at a time in
    vectors of V, the powers advancing by d⁴ per group. Answers the last
    value in double. */
template <class V>
[[gnu::always_inline]] inline double WriteDecayIn(float* out, std::uint32_t count, double base, double slope,
                                                  double offset, double lag, double d, double d4, double threshold)
{
    using Lanes = DecayLanes<V>;
    using Bits = typename Lanes::Bits;
    constexpr std::uint32_t kParts = Lanes::kParts;
    constexpr std::uint32_t kWidth = 4 / kParts;
    const Bits absMask = Bits{} + 0x7fffffffffffffffLL;
    const V vBase = V{} + base;
    const V vSlope = V{} + slope;
    const V vOffset = V{} + offset;
    const V vLag = V{} + lag;
    const V vThreshold = V{} + threshold;
    const V vDecay4 = V{} + d4;
    const double startPowers[4] = {d, d * d, d * d * d, d4};
    const double startK[4] = {1.0, 2.0, 3.0, 4.0};
    V power[kParts];
    V k[kParts];
    std::memcpy(power, startPowers, sizeof(power));
    std::memcpy(k, startK, sizeof(k));

    if (count == 0)
        return base;
    // Every group but the last is whole: stored as it is, nothing kept.
    std::uint32_t j = 0;
    for (; j + 4 < count; j += 4)
    {
        V values[kParts];
        DecayGroup(values, power, k, vBase, vSlope, vOffset, vLag, vThreshold, vDecay4, absMask);
        _mm_storeu_ps(out + j, Lanes::ToFloats(values));
    }
    V values[kParts];
    DecayGroup(values, power, k, vBase, vSlope, vOffset, vLag, vThreshold, vDecay4, absMask);
    const std::uint32_t left = count - j;
    StoreGroup(out + j, Lanes::ToFloats(values), left);
    return values[(left - 1) / kWidth][(left - 1) % kWidth];
}

[[gnu::target("avx")]] double WriteDecayWide(float* out, std::uint32_t count, double base, double slope, double offset,
                                             double lag, double d, double d4, double threshold)
{
    return WriteDecayIn<Double4>(out, count, base, slope, offset, lag, d, d4, threshold);
}

/** `WriteDecayIn` four lanes wide where the processor has AVX. */
double WriteDecay(float* out, std::uint32_t count, double base, double slope, double offset, double lag, double d,
                  double d4, double threshold)
{
    if (simd::ProcessorHasAvx())
        return WriteDecayWide(out, count, base, slope, offset, lag, d, d4, threshold);
    return WriteDecayIn<Double2>(out, count, base, slope, offset, lag, d, d4, threshold);
}

void Fill(float* out, std::uint32_t n, float value)
{
    std::fill(out, out + n, value);
}
} // namespace

// ---------------------------------------------------------------------------
// SmootherSRL

SmootherSRL::SmootherSRL(float time) : Smoother<float>(time)
{
}

float SmootherSRL::Next()
{
    if (mCurrent == mTarget)
        return mCurrent;
    const float diff = mTarget - mCurrent;
    if (diff > mRate)
        mCurrent += mRate;
    else if (diff > -mRate)
        mCurrent = mTarget;
    else
        mCurrent -= mRate;
    return mCurrent;
}

void SmootherSRL::UpdateCoefficients()
{
    const double span = static_cast<double>(mTime) * static_cast<double>(mSampleRate);
    // Without a time span to travel in (not prepared yet, or no time), the
    // value jumps: an infinite rate instead of a division by zero.
    if (span > 0.0)
        mRate = static_cast<float>(static_cast<double>(mDistance) * mStepCount / span);
    else
        mRate = std::numeric_limits<float>::infinity();
}

void SmootherSRL::Process(float* out, std::uint32_t n)
{
    if (n == 0)
        return;
    if (mCurrent == mTarget)
    {
        Fill(out, n, mTarget);
        return;
    }

    // Sample k is current ± rate × k until that would reach the target, then
    // the target itself, exactly.
    const float diff = mTarget - mCurrent;
    const bool rising = diff > 0.0f;
    const __m128 current = _mm_set1_ps(mCurrent);
    const __m128 target = _mm_set1_ps(mTarget);
    const __m128 distance = _mm_set1_ps(std::fabs(diff));
    const __m128 rate = _mm_set1_ps(mRate);
    const __m128 four = _mm_set1_ps(4.0f);
    __m128 k = _mm_set_ps(4.0f, 3.0f, 2.0f, 1.0f);

    for (std::uint32_t j = 0; j < n; j += 4)
    {
        const __m128 travelled = _mm_mul_ps(rate, k);
        // Rounding must never carry a value past the target.
        const __m128 moved = rising ? _mm_min_ps(_mm_add_ps(current, travelled), target)
                                    : _mm_max_ps(_mm_sub_ps(current, travelled), target);
        const __m128 before = _mm_cmplt_ps(travelled, distance);
        const __m128 values = _mm_or_ps(_mm_and_ps(before, moved), _mm_andnot_ps(before, target));
        StoreGroup(out + j, values, n - j);
        k = _mm_add_ps(k, four);
    }
    mCurrent = out[n - 1];
}

// ---------------------------------------------------------------------------
// SmootherLPF

SmootherLPF::SmootherLPF(double time) : Smoother<double>(time)
{
}

void SmootherLPF::StepTowards(double goal)
{
    const double step = (goal - mCurrent) * mCoefficient;
    if (std::fabs(step) < mSnapThreshold)
        mCurrent = goal;
    else
        mCurrent += step;
}

float SmootherLPF::Next()
{
    StepTowards(mTarget);
    return static_cast<float>(mCurrent);
}

void SmootherLPF::AssignTarget(double target)
{
    mTarget = target;
    mSnapThreshold = std::max(std::fabs(target) * 1e-12, 1e-20);
}

void SmootherLPF::SetTarget(float value)
{
    if (static_cast<double>(value) != mTarget)
        AssignTarget(value);
}

void SmootherLPF::UpdateCoefficients()
{
    // d = exp(−5 × step count / (time × sample rate)); without a time span
    // (not prepared yet, or no time) d is 0 and the value jumps.
    const double span = mTime * mSampleRate;
    const double decay = span > 0.0 ? std::exp(static_cast<double>(mStepCount) / (mTime * -0.2 * mSampleRate)) : 0.0;
    mCoefficient = 1.0 - decay;
    mReciprocal = 1.0 / mCoefficient;
    mDecay4 = decay * decay * decay * decay;
}

// ---------------------------------------------------------------------------
// SmootherInterpLPF

SmootherInterpLPF::SmootherInterpLPF() = default;

void SmootherInterpLPF::StartRamp(double from)
{
    mRampCounter = 0;
    mRampIncrement = (mTarget - from) * mInterpReciprocal;
}

void SmootherInterpLPF::StopRamp()
{
    mRampCounter = mInterpLength > 0 ? mInterpLength - 1 : 0;
    mRampIncrement = 0.0;
}

void SmootherInterpLPF::SetInterpolationLength(std::uint32_t length)
{
    mInterpLength = std::max<std::uint32_t>(length, 1);
    mInterpReciprocal = 1.0 / mInterpLength;
}

float SmootherInterpLPF::Next()
{
    if (RampRunning())
    {
        ++mRampCounter;
        mIntermediateTarget += mRampIncrement;
    }
    else
    {
        mIntermediateTarget = mTarget;
    }
    StepTowards(mIntermediateTarget);
    return static_cast<float>(mCurrent);
}

void SmootherInterpLPF::SetTarget(float value)
{
    const double target = value;
    if (target != mIntermediateTarget)
    {
        AssignTarget(target);
        StartRamp(mIntermediateTarget);
        return;
    }
    // The new target is where the ramp stands now: stop there instead of
    // going on to the previous target.
    if (target != mTarget)
    {
        AssignTarget(target);
        StopRamp();
    }
}

void SmootherInterpLPF::Reset(float value)
{
    SmootherLPF::Reset(value);
    StopRamp();
    mIntermediateTarget = mTarget;
}

void SmootherInterpLPF::SetCurrentAndTarget(float current, float target)
{
    if (current != target)
    {
        AssignTarget(target);
        StartRamp(current);
    }
    else
    {
        mTarget = current;
        StopRamp();
    }
    mCurrent = current;
    mIntermediateTarget = current;
}

void SmootherInterpLPF::Process(float* out, std::uint32_t n)
{
    if (n == 0)
        return;
    if (mCoefficient <= 0.0)
    {
        // Not prepared: the closed form needs 1 / c. Step one by one.
        for (std::uint32_t k = 0; k < n; ++k)
            out[k] = Next();
        return;
    }
    if (mCurrent == mTarget)
    {
        Fill(out, n, static_cast<float>(mTarget));
        return;
    }

    const double d = 1.0 - mCoefficient;
    // A step snaps when |step| < s; written for the deviation after the step,
    // that is |D| < s × d / c.
    const double threshold = mSnapThreshold * d * mReciprocal;

    if (RampRunning())
    {
        const std::uint32_t remaining = mInterpLength - mRampCounter;
        const double start = mIntermediateTarget;
        const double increment = mRampIncrement;
        // Behind a target moving by i per step the one-pole settles at a lag
        // of m = −d × i / c; the deviation from that lag decays by d a step.
        const double lag = -d * increment * mReciprocal;
        const std::uint32_t inRamp = std::min(n, remaining);
        mCurrent = WriteDecay(out, inRamp, start, increment, mCurrent - start - lag, lag, d, mDecay4, threshold);
        if (n < remaining)
        {
            mRampCounter += n;
            mIntermediateTarget = start + n * increment;
            return;
        }
        StopRamp();
        mIntermediateTarget = mTarget;
        out += inRamp;
        n -= inRamp;
        if (n == 0)
            return;
    }

    mCurrent = WriteDecay(out, n, mTarget, 0.0, mCurrent - mTarget, 0.0, d, mDecay4, threshold);
    mIntermediateTarget = mTarget;
}
} // namespace Quilvane::dsp
