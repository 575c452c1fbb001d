#pragma once
// The arithmetic shared by the band-limited oscillator modules: phase
// wrapping, the two correction polynomials that smooth a value step (S) and
// a slope break (R) over two samples on each side, the single-precision
// sine and cosine (also the reverb's and the auto-pan's), and their
// four-lane (SSE2) forms.

#include "SimdMath.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace Quilvane::dsp::polyblep
{
/** Written where no discontinuity is known. */
constexpr float kNoDiscontinuity = FLT_MAX;
/** 2 pi in single precision. */
constexpr float kTwoPi = 6.2831855f;

/** x - floor(x), kept in [0, 1): a result that rounds up to 1 (a tiny
    negative x) becomes the largest float below 1, and a non-finite x gives 0,
    so a phase never leaves its range. */
inline float Frac(float x)
{
    const float r = x - std::floor(x);
    if (r >= 1.0f)
        return 0.99999994f;
    return r >= 0.0f ? r : 0.0f;
}

/** A sync pulse is any sample below or above 0; 0 and NaN are none. */
inline bool IsPulse(float x)
{
    return x < 0.0f || x > 0.0f;
}

/** x clamped to [lo, hi]; NaN gives lo. */
inline float ClampNaNLow(float x, float lo, float hi)
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

/** A plain parameter value truncated to an integer index when it lies in
    [lo, hi], else `outside` (NaN, infinities and huge values included,
    whose conversion to int would be undefined). */
inline std::int32_t TruncateIndex(float value, std::int32_t lo, std::int32_t hi, std::int32_t outside)
{
    if (!(value > float(lo) - 1.0f && value < float(hi) + 1.0f))
        return outside;
    const auto index = static_cast<std::int32_t>(value);
    return index >= lo && index <= hi ? index : outside;
}

/** The residual of a unit step (times 2), for 0 <= t < 2 samples from it. */
inline float StepResidual(float t)
{
    return -1.0f +
           t * (1.2420912f +
                t * (0.082739435f + t * (-0.7522737f + t * (0.37992996f + t * (-0.0577479f + t * -0.00043589083f)))));
}

/** The residual of a unit slope change (times 2): the integral of StepResidual. */
inline float RampResidual(float t)
{
    return 0.49667034f +
           t * (-1.0f + t * (0.6210456f +
                             t * (0.02757981f +
                                  t * (-0.18806842f + t * (0.07598599f + t * (-0.00962465f + t * -0.00006227012f))))));
}

/** 1/d for a phase increment's magnitude, finite for every d > 0. */
inline float SafeReciprocal(float d)
{
    const float r = 1.0f / d;
    return r < FLT_MAX ? r : FLT_MAX;
}

// ------------------------------------------------------------ four lanes

using simd::Abs4;
using simd::Clamp4;
using simd::Floor4;
using simd::ReciprocalOrZero4;
using simd::Select4;
using simd::Splat;

/** StepResidual's polynomial from its highest term down, as the lane forms
    evaluate it (Horner's scheme, one product and one sum a term). */
inline constexpr float kStepResidualTerms[7] = {-0.00043589083f, -0.0577479f, 0.37992996f, -0.7522737f,
                                                0.082739435f,    1.2420912f,  -1.0f};

inline __m128 StepResidual4(__m128 t)
{
    __m128 y = Splat(kStepResidualTerms[0]);
    for (std::size_t i = 1; i < std::size(kStepResidualTerms); ++i)
        y = _mm_add_ps(_mm_mul_ps(y, t), Splat(kStepResidualTerms[i]));
    return y;
}

inline __m128 RampResidual4(__m128 t)
{
    __m128 y = Splat(-0.00006227012f);
    y = _mm_add_ps(_mm_mul_ps(y, t), Splat(-0.00962465f));
    y = _mm_add_ps(_mm_mul_ps(y, t), Splat(0.07598599f));
    y = _mm_add_ps(_mm_mul_ps(y, t), Splat(-0.18806842f));
    y = _mm_add_ps(_mm_mul_ps(y, t), Splat(0.02757981f));
    y = _mm_add_ps(_mm_mul_ps(y, t), Splat(0.6210456f));
    y = _mm_add_ps(_mm_mul_ps(y, t), Splat(-1.0f));
    return _mm_add_ps(_mm_mul_ps(y, t), Splat(0.49667034f));
}

/** The distances of four phases to a wave's two corners, the wrap (phase 0)
    and the width w, ahead and behind, and which of them lie near enough
    (within two increments d) for a residual. Lanes with d = 0 are never
    near: they stay naive. */
struct CornerDistances4
{
    CornerDistances4(__m128 phase, __m128 beforeWidth, __m128 w, __m128 d)
        : phi(phase), rest(_mm_sub_ps(Splat(1.0f), phase)),
          fromWidth(Select4(beforeWidth, _mm_add_ps(phase, _mm_sub_ps(Splat(1.0f), w)), _mm_sub_ps(phase, w))),
          restFromWidth(_mm_sub_ps(Splat(1.0f), fromWidth)), live(_mm_cmpgt_ps(d, _mm_setzero_ps())),
          twoD(_mm_add_ps(d, d))
    {
    }

    /** All ones in the lanes where `distance` is within two increments. */
    __m128 Near(__m128 distance) const { return _mm_and_ps(live, _mm_cmplt_ps(distance, twoD)); }

    /** Whether any lane lies near either corner. */
    bool AnyNear() const
    {
        const __m128 nearWrap = _mm_or_ps(Near(phi), Near(rest));
        const __m128 nearWidth = _mm_or_ps(Near(fromWidth), Near(restFromWidth));
        return _mm_movemask_ps(_mm_or_ps(nearWrap, nearWidth)) != 0;
    }

    __m128 phi, rest, fromWidth, restFromWidth, live, twoD;
};

/** Frac on four lanes (same range guarantee for |x| < 2^31). */
inline __m128 Frac4(__m128 x)
{
    const __m128 r = _mm_sub_ps(x, Floor4(x));
    return _mm_min_ps(_mm_max_ps(r, _mm_setzero_ps()), Splat(0.99999994f));
}

/** Sine and cosine of x (radians) on four lanes together: the
    single-precision Cephes polynomials after one reduction to the nearest
    multiple of pi/4 by a single constant (so the error grows with |x|:
    within 3e-7 up to about 10). */
inline void SinCos4(__m128 x, __m128& sine, __m128& cosine)
{
    const __m128 signBit = _mm_and_ps(x, Splat(-0.0f));
    __m128 y = Abs4(x);
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(y, Splat(1.2732395f)));
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    y = _mm_sub_ps(y, _mm_mul_ps(_mm_cvtepi32_ps(j), Splat(0.7853982f)));
    const __m128 z = _mm_mul_ps(y, y);

    __m128 sinPoly = _mm_add_ps(_mm_mul_ps(Splat(-0.00019515296f), z), Splat(0.008332161f));
    sinPoly = _mm_add_ps(_mm_mul_ps(sinPoly, z), Splat(-0.16666655f));
    sinPoly = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sinPoly, z), y), y);

    __m128 cosPoly = _mm_add_ps(_mm_mul_ps(Splat(0.000024433157f), z), Splat(-0.0013887316f));
    cosPoly = _mm_add_ps(_mm_mul_ps(cosPoly, z), Splat(0.041666646f));
    cosPoly = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(cosPoly, z), z), _mm_sub_ps(Splat(1.0f), _mm_mul_ps(Splat(0.5f), z)));

    // Octant j (even): bit 1 swaps the polynomials, bit 2 flips the sine's
    // sign, and the cosine's sign flips where bit 2 of j - 2 is clear.
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
    const __m128 sinFlip = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(j, _mm_set1_epi32(4)), 29));
    const __m128 cosFlip =
        _mm_castsi128_ps(_mm_slli_epi32(_mm_andnot_si128(_mm_sub_epi32(j, _mm_set1_epi32(2)), _mm_set1_epi32(4)), 29));
    sine = _mm_xor_ps(Select4(swap, cosPoly, sinPoly), _mm_xor_ps(signBit, sinFlip));
    cosine = _mm_xor_ps(Select4(swap, sinPoly, cosPoly), cosFlip);
}

/** The scalar form of SinCos4 (same polynomials). */
inline void SinCos(float x, float& sine, float& cosine)
{
    __m128 s;
    __m128 c;
    SinCos4(Splat(x), s, c);
    sine = _mm_cvtss_f32(s);
    cosine = _mm_cvtss_f32(c);
}

/** sin(2 pi phase) on four lanes (the sine of SinCos4). */
inline __m128 SinTwoPi4(__m128 phase)
{
    __m128 sine;
    __m128 cosine;
    SinCos4(_mm_mul_ps(phase, Splat(kTwoPi)), sine, cosine);
    return sine;
}

/** The scalar form of SinTwoPi4 (same polynomials). */
inline float SinTwoPi(float phase)
{
    float lanes[4];
    _mm_storeu_ps(lanes, SinTwoPi4(Splat(phase)));
    return lanes[0];
}
/** Runs `four(n)` for every whole group of four samples from n = 0, then
    `one(n)` for the one to three samples left (a block outside the
    multiple-of-four contract still gets every sample written). */
template <class Four, class One>
inline void ForEachGroup(std::uint32_t frames, Four&& four, One&& one)
{
    const std::uint32_t whole = frames & ~3u;
    for (std::uint32_t n = 0; n < whole; n += 4)
        four(n);
    for (std::uint32_t n = whole; n < frames; ++n)
        one(n);
}
} // namespace Quilvane::dsp::polyblep
