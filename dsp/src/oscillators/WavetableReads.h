#pragma once
// The wavetable oscillator's plain table read (no phase transform, no phase
// distortion, no fold, no ring modulation) and the sums of all its unison
// voices read that way in one pass, four doubled-rate samples at a time,
// each sum the same to the bit as reading the voices one after the other
// into zeroed sums.

#include "oscillators/WavetableBandLimit.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

namespace Quilvane::dsp::wavetablereads
{
constexpr std::uint32_t kFrameSize = kWavetableFrameSize;
constexpr std::uint32_t kIndexMask = kFrameSize - 1;

/** The table a read takes: a level-0 pointer per frame (each frame's mip
    levels follow one another, kFrameSize samples each), and whether a
    position between two frames crossfades them. */
struct TableView
{
    const float* const* frames = nullptr;
    std::uint32_t frameCount = 0;
    bool morph = false;
};

/** One voice of a pass: its doubled-rate phases (two a sample), its mip
    level, its left and its right gain a sample. */
struct VoiceRows
{
    const float* phases = nullptr;
    const float* level = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
};

/** The frame a position reads first. */
inline std::uint32_t FrameOf(const TableView& table, float frame)
{
    return std::min(static_cast<std::uint32_t>(std::max(frame, 0.0f)), table.frameCount - 1);
}

/** One linear read at phase x (table samples) of mip level `level` at frame
    position `frame`, crossfaded with the next frame under morph. */
inline float PlainRead(const TableView& table, float x, float frame, std::uint32_t level)
{
    const std::uint32_t g = FrameOf(table, frame);
    const std::uint32_t j = static_cast<std::uint32_t>(x) & kIndexMask;
    const std::uint32_t next = (j + 1) & kIndexMask;
    const float fraction = x - float(j);
    const float* w = table.frames[g] + level * kFrameSize;
    const float s = w[j] + (w[next] - w[j]) * fraction;
    if (!table.morph || g + 1 >= table.frameCount)
        return s;
    const float* w2 = table.frames[g + 1] + level * kFrameSize;
    const float s2 = w2[j] + (w2[next] - w2[j]) * fraction;
    return s + (s2 - s) * (frame - float(g));
}

namespace detail
{
/** Two neighbouring floats into the low half of a register. */
inline __m128 LoadPair(const float* p)
{
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
}

/** Two neighbouring floats into the high half of `low`. */
inline __m128 LoadPairHigh(__m128 low, const float* p)
{
    return _mm_castpd_ps(_mm_loadh_pd(_mm_castps_pd(low), reinterpret_cast<const double*>(p)));
}

/** The reads of four doubled-rate lanes: lanes 0 and 1 from row a, 2 and 3
    from row b, at indices j (each below kIndexMask, so that its neighbour is
    the next float) with the fractions f. */
inline __m128 ReadLanes(const float* a, const float* b, const std::int32_t* j, __m128 f)
{
    const __m128 first = LoadPairHigh(LoadPair(a + j[0]), a + j[1]);
    const __m128 second = LoadPairHigh(LoadPair(b + j[2]), b + j[3]);
    const __m128 lo = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 hi = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), f));
}

inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

/** The sums of doubled-rate samples 2i .. 2i + 3 (output samples i and
    i + 1), each voice's read added in voice order to sums starting at 0. */
inline void SumTwoSamples(const TableView& table, const float* frame, const VoiceRows* voices, std::uint32_t count,
                          float* sumLeft, float* sumRight, std::uint32_t i)
{
    const std::uint32_t g0 = FrameOf(table, frame[i]);
    const std::uint32_t g1 = FrameOf(table, frame[i + 1]);
    const bool morph0 = table.morph && g0 + 1 < table.frameCount;
    const bool morph1 = table.morph && g1 + 1 < table.frameCount;
    const bool morphAny = morph0 || morph1;
    const float weight0 = frame[i] - float(g0);
    const float weight1 = frame[i + 1] - float(g1);
    const __m128 weights = _mm_setr_ps(weight0, weight0, weight1, weight1);
    const __m128 morphing = _mm_castsi128_ps(
        _mm_setr_epi32(-std::int32_t(morph0), -std::int32_t(morph0), -std::int32_t(morph1), -std::int32_t(morph1)));
    const float* first0 = table.frames[g0];
    const float* first1 = table.frames[g1];
    // Without morph the second frame's lanes are thrown away: read the first.
    const float* second0 = morph0 ? table.frames[g0 + 1] : first0;
    const float* second1 = morph1 ? table.frames[g1 + 1] : first1;
    const __m128i mask = _mm_set1_epi32(std::int32_t(kIndexMask));
    const __m128i outOfRange = _mm_set1_epi32(INT32_MIN);

    __m128 left = _mm_setzero_ps();
    __m128 right = _mm_setzero_ps();
    for (std::uint32_t v = 0; v < count; ++v)
    {
        const VoiceRows& voice = voices[v];
        const __m128 x = _mm_loadu_ps(voice.phases + 2 * i);
        const __m128i whole = _mm_cvttps_epi32(x);
        const std::uint32_t k0 = static_cast<std::uint32_t>(voice.level[i]);
        const std::uint32_t k1 = static_cast<std::uint32_t>(voice.level[i + 1]);
        const __m128i jl = _mm_and_si128(whole, mask);
        // A phase whose truncation does not fit 32 bits, or an index whose
        // neighbour wraps to the level's start: the plain read.
        const __m128i rare = _mm_or_si128(_mm_cmpeq_epi32(whole, outOfRange), _mm_cmpeq_epi32(jl, mask));
        __m128 s;
        if (_mm_movemask_epi8(rare) != 0)
        {
            alignas(16) float phases[4];
            alignas(16) float reads[4];
            _mm_store_ps(phases, x);
            for (std::uint32_t l = 0; l < 4; ++l)
                reads[l] = PlainRead(table, phases[l], frame[i + l / 2], l < 2 ? k0 : k1);
            s = _mm_load_ps(reads);
        }
        else
        {
            const __m128 f = _mm_sub_ps(x, _mm_cvtepi32_ps(jl));
            alignas(16) std::int32_t j[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(j), jl);
            s = ReadLanes(first0 + k0 * kFrameSize, first1 + k1 * kFrameSize, j, f);
            if (morphAny)
            {
                const __m128 s2 = ReadLanes(second0 + k0 * kFrameSize, second1 + k1 * kFrameSize, j, f);
                s = Select(morphing, _mm_add_ps(s, _mm_mul_ps(_mm_sub_ps(s2, s), weights)), s);
            }
        }
        // Each gain twice: (g[i], g[i], g[i + 1], g[i + 1]).
        const __m128 l = LoadPair(voice.left + i);
        left = _mm_add_ps(left, _mm_mul_ps(_mm_unpacklo_ps(l, l), s));
        if (sumRight != nullptr)
        {
            const __m128 r = LoadPair(voice.right + i);
            right = _mm_add_ps(right, _mm_mul_ps(_mm_unpacklo_ps(r, r), s));
        }
    }
    _mm_storeu_ps(sumLeft + 2 * i, left);
    if (sumRight != nullptr)
        _mm_storeu_ps(sumRight + 2 * i, right);
}
} // namespace detail

/** The doubled-rate sums of `count` voices' plain reads over `frames` output
    samples: sumLeft[2i + j] (and sumRight's, unless it is null) is
    0 + left_0[i] s_0 + left_1[i] s_1 + ..., added in that order, where s_v
    is voice v's read at its phase 2i + j, its level and the position
    frame[i]. The sums are written, not added to. */
inline void SumPlainReads(const TableView& table, const float* frame, const VoiceRows* voices, std::uint32_t count,
                          float* sumLeft, float* sumRight, std::uint32_t frames)
{
    std::uint32_t i = 0;
    for (; i + 2 <= frames; i += 2)
        detail::SumTwoSamples(table, frame, voices, count, sumLeft, sumRight, i);
    for (; i < frames; ++i)
        for (std::uint32_t j = 0; j < 2; ++j)
        {
            float left = 0.0f;
            float right = 0.0f;
            for (std::uint32_t v = 0; v < count; ++v)
            {
                const VoiceRows& voice = voices[v];
                const float s =
                    PlainRead(table, voice.phases[2 * i + j], frame[i], static_cast<std::uint32_t>(voice.level[i]));
                left += voice.left[i] * s;
                if (sumRight != nullptr)
                    right += voice.right[i] * s;
            }
            sumLeft[2 * i + j] = left;
            if (sumRight != nullptr)
                sumRight[2 * i + j] = right;
        }
}
} // namespace Quilvane::dsp::wavetablereads
