#pragma once
// The wavetable oscillator's free-running phases at twice the output rate,
// in table samples: several unison voices side by side in one register,
// each voice's recursion the same to the bit as run alone.

#include "DspMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

namespace Quilvane::dsp::wavetablephases
{
constexpr float kTableSize = 2048.0f;
constexpr std::uint32_t kLanes = 4;

/** A phase in table samples brought back into [0, 2048). */
inline float WrapPhase(float x)
{
    const float wrapped = FractionTrunc(x / kTableSize) * kTableSize;
    return wrapped < 0.0f ? wrapped + kTableSize : wrapped;
}

/** WrapPhase on four lanes: x / 2048 is the product with 2^-11, and its
    truncation through 32 bits is the 64-bit one wherever it fits; a lane
    that does not fit takes WrapPhase itself. */
inline __m128 WrapPhaseLanes(__m128 x)
{
    const __m128 q = _mm_mul_ps(x, _mm_set1_ps(1.0f / kTableSize));
    const __m128i whole = _mm_cvttps_epi32(q);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN))) != 0)
    {
        alignas(16) float lanes[kLanes];
        _mm_store_ps(lanes, x);
        for (float& lane : lanes)
            lane = WrapPhase(lane);
        return _mm_load_ps(lanes);
    }
    const __m128 size = _mm_set1_ps(kTableSize);
    const __m128 wrapped = _mm_mul_ps(_mm_sub_ps(q, _mm_cvtepi32_ps(whole)), size);
    const __m128 below = _mm_cmplt_ps(wrapped, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(below, _mm_add_ps(wrapped, size)), _mm_andnot_ps(below, wrapped));
}

/** `count` voices' (one to four) phases for `frames` output samples: voice l
    starts from running[l], steps by increments[l][i] times ratios[l] plus
    deltas[l][i] twice per sample and writes both phases before each step,
    rows[l][2i] and rows[l][2i + 1]; running[l] is left at the phase after
    the last. */
inline void RunFreePhases(float* running, const float* ratios, const float* const* increments,
                          const float* const* deltas, float* const* rows, std::uint32_t count, std::uint32_t frames)
{
    if (count == 0)
        return;
    count = std::min(count, kLanes);
    // Lanes past the last voice repeat it and store nothing.
    const float* inc[kLanes];
    const float* delta[kLanes];
    alignas(16) float start[kLanes];
    alignas(16) float ratio[kLanes];
    for (std::uint32_t l = 0; l < kLanes; ++l)
    {
        const std::uint32_t from = std::min(l, count - 1);
        inc[l] = increments[from];
        delta[l] = deltas[from];
        start[l] = running[from];
        ratio[l] = ratios[from];
    }
    const __m128 ratios4 = _mm_load_ps(ratio);
    const __m128 turn = _mm_set1_ps(4096.0f);
    __m128 phase = _mm_load_ps(start);
    alignas(16) float even[kLanes];
    alignas(16) float odd[kLanes];
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const __m128 step = _mm_mul_ps(_mm_setr_ps(inc[0][i], inc[1][i], inc[2][i], inc[3][i]), ratios4);
        const __m128 offset = _mm_setr_ps(delta[0][i], delta[1][i], delta[2][i], delta[3][i]);
        _mm_store_ps(even, phase);
        phase = WrapPhaseLanes(_mm_add_ps(_mm_add_ps(_mm_add_ps(phase, turn), step), offset));
        _mm_store_ps(odd, phase);
        phase = WrapPhaseLanes(_mm_add_ps(_mm_add_ps(_mm_add_ps(phase, turn), step), offset));
        for (std::uint32_t l = 0; l < count; ++l)
        {
            rows[l][2 * i] = even[l];
            rows[l][2 * i + 1] = odd[l];
        }
    }
    _mm_store_ps(start, phase);
    for (std::uint32_t l = 0; l < count; ++l)
        running[l] = start[l];
}
} // namespace Quilvane::dsp::wavetablephases
