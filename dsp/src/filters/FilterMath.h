#pragma once
// Small helpers that the engine's voice filters share: the tanh-like
// saturation curve of the state-variable filters (scalar and four-lane), the
// rational tangent approximation, block rounding, the
// set-up of their smoothers and the gathering of their channels.

#include "framework/ProcessContext.h"
#include "SimdMath.h"
#include "framework/Smoothers.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

namespace Quilvane::dsp::filtermath
{
/** pi in single precision, as every filter coefficient formula uses it. */
inline constexpr float kPi = 3.1415927f;

/** The block length rounded up to a whole number of four-sample groups. */
inline std::uint32_t RoundUp4(std::uint32_t n)
{
    return (n + 3u) & ~3u;
}

/** An odd approximation of tanh in three segments: a cubic below 1, a fitted cubic
    between 1 and 2, a rational tail above that tends to 1. The segments join
    continuously (T(1) = 0.7616, T(2) = 0.9640). */
inline float Saturate(float x)
{
    const float a = std::fabs(x);
    const float s = x < 0.0f ? -1.0f : 1.0f;
    if (a <= 1.0f)
        return x * (1.0f - 0.13519187f * a - 0.10321397f * a * a);
    if (a <= 2.0f)
        return s * (((0.08575832f * a - 0.5605742f) * a + 1.2838478f) * a - 0.04743774f);
    return s * (a - 1.5091578f) / (a - 1.4908422f);
}

using simd::Lane;
using simd::Reciprocal4;
using simd::Select4;
using simd::Splat;

/** Saturate on four lanes without branches. */
inline __m128 Saturate4(__m128 x)
{
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 a = _mm_andnot_ps(signMask, x);
    const __m128 sign = _mm_and_ps(signMask, x);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inner = _mm_mul_ps(
        x,
        _mm_sub_ps(one, _mm_mul_ps(a, _mm_add_ps(_mm_set1_ps(0.13519187f), _mm_mul_ps(_mm_set1_ps(0.10321397f), a)))));
    __m128 middle = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.08575832f), a), _mm_set1_ps(-0.5605742f));
    middle = _mm_add_ps(_mm_mul_ps(middle, a), _mm_set1_ps(1.2838478f));
    middle = _mm_sub_ps(_mm_mul_ps(middle, a), _mm_set1_ps(0.04743774f));
    const __m128 outer =
        _mm_mul_ps(_mm_sub_ps(a, _mm_set1_ps(1.5091578f)), Reciprocal4(_mm_sub_ps(a, _mm_set1_ps(1.4908422f))));
    const __m128 magnitude = Select4(_mm_cmple_ps(a, _mm_set1_ps(2.0f)), middle, outer);
    return Select4(_mm_cmple_ps(a, one), inner, _mm_or_ps(magnitude, sign));
}

/** tan(x) by the rational approximation
    x (135135 − 17325x² + 378x⁴ − x⁶) / (135135 − 62370x² + 3150x⁴ − 28x⁶),
    accurate over 0..pi/2 well enough for filter corners. */
template <class T>
inline T TanApprox(T x)
{
    const T x2 = x * x;
    const T num = x * (T(135135) - x2 * (T(17325) - x2 * (T(378) - x2)));
    const T den = T(135135) - x2 * (T(62370) - x2 * (T(3150) - T(28) * x2));
    return num / den;
}

/** Sets up a per-sample one-pole smoother whose input ramps over a block:
    settling time, rate, one sample per update, ramp length `block`. */
inline void PrepareInterpSmoother(SmootherInterpLPF& smoother, float time, float sampleRate, std::uint32_t block)
{
    smoother.mTime = static_cast<double>(time);
    smoother.mSampleRate = sampleRate;
    smoother.mStepCount = 1;
    smoother.UpdateCoefficients();
    smoother.SetInterpolationLength(block);
}

/** Sets up a one-pole smoother stepped `steps` samples at a time. */
inline void PrepareStepSmoother(SmootherLPF& smoother, float sampleRate, std::uint32_t steps)
{
    smoother.mSampleRate = sampleRate;
    smoother.mStepCount = steps;
    smoother.UpdateCoefficients();
}

/** Sets up a slew-rate limiter that travels `distance` in its time, stepped
    `steps` samples at a time. */
inline void PrepareLimiter(SmootherSRL& limiter, float sampleRate, float distance, std::uint32_t steps)
{
    limiter.mSampleRate = sampleRate;
    limiter.mDistance = distance;
    limiter.mStepCount = steps;
    limiter.UpdateCoefficients();
}

/** The channels a filter works on in one block: the left pair always, the
    right pair only in stereo and when both of its buffers exist. */
struct Channels
{
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float* out0 = nullptr;
    float* out1 = nullptr;

    /** False when the left input or output is missing (nothing to do). */
    bool Valid() const { return in0 != nullptr && out0 != nullptr; }
};

inline Channels GatherChannels(const ProcessContext& context, bool stereo)
{
    Channels channels;
    channels.in0 = context.Input(0);
    channels.out0 = context.Output(0);
    if (stereo && context.Input(1) != nullptr && context.Output(1) != nullptr)
    {
        channels.in1 = context.Input(1);
        channels.out1 = context.Output(1);
    }
    return channels;
}
} // namespace Quilvane::dsp::filtermath
