#pragma once
// The wavetable oscillator's phase arithmetic four samples or voices at a
// time, each result the same to the bit as one at a time: the free-running
// phases at twice the output rate (up to eight unison voices in the lanes of
// two registers), a voice's phase offsets as deltas, its mip levels.

#include "DspMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

/** FractionTrunc on four lanes, through a 32-bit truncation wherever it
    fits; a register with a lane that does not takes FractionTrunc itself. */
inline __m128 FractionTruncLanes(__m128 x)
{
    const __m128i whole = _mm_cvttps_epi32(x);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN))) != 0)
    {
        alignas(16) float lanes[kLanes];
        _mm_store_ps(lanes, x);
        for (float& lane : lanes)
            lane = FractionTrunc(lane);
        return _mm_load_ps(lanes);
    }
    return _mm_sub_ps(x, _mm_cvtepi32_ps(whole));
}

/** WrapPhase on four lanes: x / 2048 is the product with 2^-11, the rest
    WrapPhase's own operations. */
inline __m128 WrapPhaseLanes(__m128 x)
{
    const __m128 size = _mm_set1_ps(kTableSize);
    const __m128 wrapped = _mm_mul_ps(FractionTruncLanes(_mm_mul_ps(x, _mm_set1_ps(1.0f / kTableSize))), size);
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
/** A voice's phase offsets turned into per-sample deltas of its running
    phase, in place: z = m pm + phase + 1 + start, the delta 2048 z less the
    offset before it plus 8192, the offset FractionTrunc(z) 2048. `offset`
    is the one before the block, and is left at the block's last. */
inline void OffsetDeltas(float* phase, const float* m, const float* pm, float start, float& offset,
                         std::uint32_t frames)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 starts = _mm_set1_ps(start);
    const __m128 size = _mm_set1_ps(kTableSize);
    const __m128 turns = _mm_set1_ps(8192.0f);
    // A local: a store into the rows could reach the offset, which would
    // then go through memory on every step.
    float last = offset;
    std::uint32_t i = 0;
    for (; i + kLanes <= frames; i += kLanes)
    {
        const __m128 z = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + i), _mm_loadu_ps(pm + i)), _mm_loadu_ps(phase + i)), one),
            starts);
        const __m128 offsets = _mm_mul_ps(FractionTruncLanes(z), size);
        // Each sample takes the offset of the one before it.
        const __m128 before = _mm_castsi128_ps(
            _mm_or_si128(_mm_slli_si128(_mm_castps_si128(offsets), 4), _mm_castps_si128(_mm_set_ss(last))));
        _mm_storeu_ps(phase + i, _mm_add_ps(_mm_sub_ps(_mm_mul_ps(size, z), before), turns));
        last = _mm_cvtss_f32(_mm_shuffle_ps(offsets, offsets, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    for (; i < frames; ++i)
    {
        const float z = m[i] * pm[i] + phase[i] + 1.0f + start;
        phase[i] = 2048.0f * z - last + 8192.0f;
        last = FractionTrunc(z) * 2048.0f;
    }
    offset = last;
}

/** The mip level whose band limit suits each read speed (table samples a
    step): 0 up to one, then k for speeds in (2^(k-1), 2^k], at most 8. */
inline void MipLevels(const float* increment, float* level, std::uint32_t frames)
{
    const auto levelOf = [](float speed) {
        const float x = std::fabs(speed);
        if (!(x > 1.0f))
            return 0.0f;
        // x = 1.m × 2^e: x ≤ 2^k for k = e when the mantissa is 0 (a power
        // of two), else e + 1.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        const int e = int((bits >> 23) & 0xFF) - 127;
        const int k = (bits & 0x7FFFFF) == 0 ? e : e + 1;
        return float(std::min(k, 8));
    };
    const __m128i magnitudeMask = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i mantissaMask = _mm_set1_epi32(0x7FFFFF);
    const __m128i bias = _mm_set1_epi32(127);
    const __m128i most = _mm_set1_epi32(8);
    const __m128i zeroInt = _mm_setzero_si128();
    std::uint32_t i = 0;
    for (; i + kLanes <= frames; i += kLanes)
    {
        const __m128i bits = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(increment + i)), magnitudeMask);
        const __m128 above = _mm_cmpgt_ps(_mm_castsi128_ps(bits), _mm_set1_ps(1.0f));
        const __m128i e = _mm_sub_epi32(_mm_srli_epi32(bits, 23), bias);
        // e + 1 unless the mantissa is 0 (its mask is all ones, -1).
        const __m128i powerOfTwo = _mm_cmpeq_epi32(_mm_and_si128(bits, mantissaMask), zeroInt);
        const __m128i k = _mm_add_epi32(_mm_add_epi32(e, _mm_set1_epi32(1)), powerOfTwo);
        const __m128i over = _mm_cmpgt_epi32(k, most);
        const __m128i capped = _mm_or_si128(_mm_and_si128(over, most), _mm_andnot_si128(over, k));
        _mm_storeu_ps(level + i, _mm_and_ps(above, _mm_cvtepi32_ps(capped)));
    }
    for (; i < frames; ++i)
        level[i] = levelOf(increment[i]);
}
} // namespace Quilvane::dsp::wavetablephases
