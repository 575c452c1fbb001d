#pragma once
// Small numeric helpers shared by the potard mappings: safe clamping, reading
// of point tables, and the four-lane single-precision exp/log/pow that the
// block forms use. Everything here is inline, allocation-free and lock-free.

#include "SimdMath.h"

#include <emmintrin.h>

#include <algorithm>

namespace Quilvane
{
namespace MappingTools
{
namespace MappingMath
{
/** Clamps into [0, 1]; a NaN becomes 0 so that it can never index a table. */
inline float Clamp01(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

/** Linear interpolation in a table of segments + 1 points spread evenly over
    positions 0 to 1. Positions outside [0, 1] (and NaN) read the end points. */
inline float InterpolateTable(const float* table, unsigned segments, float position)
{
    if (!(position > 0.0f) || segments == 0)
        return table[0];
    if (position >= 1.0f)
        return table[segments];
    const float scaled = static_cast<float>(segments) * position;
    unsigned index = static_cast<unsigned>(scaled);
    if (index >= segments)
        index = segments - 1;
    return table[index] + (table[index + 1] - table[index]) * (scaled - static_cast<float>(index));
}

/** Where a value lies on a strictly increasing table of segments + 1 points,
    counted in segments: 0 at or below the first point. The table must hold one
    more readable entry after its last point, read for values above it. */
inline float TableSegmentPosition(const float* table, unsigned segments, float value)
{
    if (!(value > table[0]))
        return 0.0f;
    const float* first = table + 1;
    const unsigned index = static_cast<unsigned>(std::lower_bound(first, first + segments, value) - first);
    return static_cast<float>(index) + (value - table[index]) / (table[index + 1] - table[index]);
}

/** Value to position on a fixed curve rising from 0 to 1 through segments + 1
    points at even steps of segmentWidth: 0 at or below 0, 1 at or above 1. */
inline float FixedCurvePosition(const float* curve, unsigned segments, float segmentWidth, float value)
{
    if (value >= 1.0f)
        return 1.0f;
    return TableSegmentPosition(curve, segments, value) * segmentWidth;
}

// ---------------------------------------------------------------------------
// Four lanes at once (SSE2). Cephes single-precision polynomials; one ln 2 for
// the range reduction, which is accurate enough for control values.

using dsp::simd::Select4;
using dsp::simd::Splat;

/** Clamps every lane into [0, 1]; NaN lanes become 0. */
inline __m128 Clamp01(__m128 x)
{
    return dsp::simd::Clamp4(x, _mm_setzero_ps(), Splat(1.0f));
}

/** e^x per lane, the argument clamped to +-88.37626. */
inline __m128 Exp4(__m128 x)
{
    const __m128 one = Splat(1.0f);
    x = _mm_min_ps(x, Splat(88.37626f));
    x = _mm_max_ps(x, Splat(-88.37626f));

    // n = floor(x / ln 2 + 0.5)
    const __m128 n = dsp::simd::Floor4(_mm_add_ps(_mm_mul_ps(x, Splat(1.44269504088896341f)), Splat(0.5f)));

    x = _mm_sub_ps(x, _mm_mul_ps(n, Splat(0.6931472f)));
    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = Splat(1.9875691500E-4f);
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.3981999507E-3f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(8.3334519073E-3f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(4.1665795894E-2f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.6666665459E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(5.0000001201E-1f));
    y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, z), x), one);

    // 2^n built in the exponent bits.
    __m128i exponent = _mm_add_epi32(_mm_cvttps_epi32(n), _mm_set1_epi32(127));
    exponent = _mm_slli_epi32(exponent, 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(exponent));
}

/** Natural logarithm per lane; NaN for lanes at or below 0. */
inline __m128 Log4(__m128 x)
{
    const __m128 one = Splat(1.0f);
    const __m128 invalid = _mm_cmple_ps(x, _mm_setzero_ps());
    x = _mm_max_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00800000))); // smallest normal

    // Split into exponent e and mantissa m in [0.5, 1).
    const __m128i bits = _mm_castps_si128(x);
    __m128 e = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    e = _mm_add_ps(e, one);
    x = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(~0x7f800000)));
    x = _mm_or_ps(x, Splat(0.5f));

    // Fold the mantissa into [sqrt(0.5), sqrt(2)) around 1.
    const __m128 low = _mm_cmplt_ps(x, Splat(0.70710677f));
    e = _mm_sub_ps(e, _mm_and_ps(one, low));
    x = _mm_add_ps(_mm_sub_ps(x, one), _mm_and_ps(x, low));

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = Splat(7.0376836292E-2f);
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-1.1514610310E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.1676998740E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-1.2420140846E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.4249322787E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-1.6668057665E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(2.0000714765E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-2.4999993993E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(3.3333331174E-1f));
    y = _mm_mul_ps(_mm_mul_ps(y, x), z);
    y = _mm_sub_ps(y, _mm_mul_ps(z, Splat(0.5f)));

    const __m128 result = _mm_add_ps(_mm_add_ps(x, y), _mm_mul_ps(e, Splat(0.6931472f)));
    return _mm_or_ps(result, invalid);
}

/** base^power per lane as e^(power * ln base), with 0^power exactly 0. */
inline __m128 Pow4(__m128 base, __m128 power)
{
    const __m128 zero = _mm_cmpeq_ps(base, _mm_setzero_ps());
    return _mm_andnot_ps(zero, Exp4(_mm_mul_ps(power, Log4(base))));
}

/** Runs a four-lane form over a whole block: groups of four in place, and the
    last one to three values through the same form from a padded copy, so that
    every value of the block is mapped the same way. */
template <class FourLanes>
inline void MapBlockByFours(float* block, unsigned count, FourLanes&& mapFour)
{
    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(block + i, mapFour(_mm_loadu_ps(block + i)));
    if (i == count)
        return;
    float tail[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::copy(block + i, block + count, tail);
    _mm_storeu_ps(tail, mapFour(_mm_loadu_ps(tail)));
    std::copy(tail, tail + (count - i), block + i);
}
} // namespace MappingMath
} // namespace MappingTools
} // namespace Quilvane
