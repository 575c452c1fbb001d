#pragma once
// The wavetable oscillator's free-running phases at twice the output rate,
// in table samples: up to eight unison voices in the lanes of two registers,
// each voice's recursion the same to the bit as run alone.

#include "DspMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

namespace Quilvane::dsp::wavetablephases
{
constexpr float kTableSize = 2048.0f;
constexpr std::uint32_t kLanes = 4;
/** The most voices one call runs. */
constexpr std::uint32_t kMostVoices = 2 * kLanes;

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

/** The phases of `Registers` registers of four voices each (`count` of
    them, the lanes past the last repeating it and storing nothing): the
    registers' recursions are independent and run side by side. */
template <std::uint32_t Registers>
inline void RunFreePhaseRegisters(float* running, const float* ratios, const float* const* increments,
                                  const float* const* deltas, float* const* rows, std::uint32_t count,
                                  std::uint32_t frames)
{
    constexpr std::uint32_t kWidth = kLanes * Registers;
    const float* inc[kWidth];
    const float* delta[kWidth];
    alignas(16) float start[kWidth];
    alignas(16) float ratio[kWidth];
    for (std::uint32_t l = 0; l < kWidth; ++l)
    {
        const std::uint32_t from = std::min(l, count - 1);
        inc[l] = increments[from];
        delta[l] = deltas[from];
        start[l] = running[from];
        ratio[l] = ratios[from];
    }
    const __m128 turn = _mm_set1_ps(4096.0f);
    __m128 ratioLanes[Registers];
    __m128 phase[Registers];
    for (std::uint32_t r = 0; r < Registers; ++r)
    {
        ratioLanes[r] = _mm_load_ps(ratio + kLanes * r);
        phase[r] = _mm_load_ps(start + kLanes * r);
    }
    alignas(16) float even[kWidth];
    alignas(16) float odd[kWidth];
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        for (std::uint32_t r = 0; r < Registers; ++r)
        {
            const std::uint32_t l = kLanes * r;
            const __m128 step =
                _mm_mul_ps(_mm_setr_ps(inc[l][i], inc[l + 1][i], inc[l + 2][i], inc[l + 3][i]), ratioLanes[r]);
            const __m128 offset = _mm_setr_ps(delta[l][i], delta[l + 1][i], delta[l + 2][i], delta[l + 3][i]);
            _mm_store_ps(even + l, phase[r]);
            phase[r] = WrapPhaseLanes(_mm_add_ps(_mm_add_ps(_mm_add_ps(phase[r], turn), step), offset));
            _mm_store_ps(odd + l, phase[r]);
            phase[r] = WrapPhaseLanes(_mm_add_ps(_mm_add_ps(_mm_add_ps(phase[r], turn), step), offset));
        }
        for (std::uint32_t l = 0; l < count; ++l)
        {
            rows[l][2 * i] = even[l];
            rows[l][2 * i + 1] = odd[l];
        }
    }
    for (std::uint32_t r = 0; r < Registers; ++r)
        _mm_store_ps(start + kLanes * r, phase[r]);
    for (std::uint32_t l = 0; l < count; ++l)
        running[l] = start[l];
}

/** `count` voices' (one to eight) phases for `frames` output samples: voice
    l starts from running[l], steps by increments[l][i] times ratios[l] plus
    deltas[l][i] twice per sample and writes both phases before each step,
    rows[l][2i] and rows[l][2i + 1]; running[l] is left at the phase after
    the last. */
inline void RunFreePhases(float* running, const float* ratios, const float* const* increments,
                          const float* const* deltas, float* const* rows, std::uint32_t count, std::uint32_t frames)
{
    if (count == 0)
        return;
    if (count <= kLanes)
        RunFreePhaseRegisters<1>(running, ratios, increments, deltas, rows, count, frames);
    else
        RunFreePhaseRegisters<2>(running, ratios, increments, deltas, rows, std::min(count, 2 * kLanes), frames);
}
} // namespace Quilvane::dsp::wavetablephases
