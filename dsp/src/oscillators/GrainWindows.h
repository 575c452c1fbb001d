#pragma once
// The per-sample work of a grain of the sample/granular oscillator, four
// samples at a time: its window (eight shapes over the window phase t in
// [0, 1]), its fade when killed, and the linear-interpolated reads of its
// sample at fractional frame positions. Plain functions over rows, so that
// the grain engine and its tests share them.

#include <cstdint>

namespace Quilvane::dsp
{
/** What a grain's window depends on: the shape (0 to 7) with its two shape
    values, and for shape 7 the grain's length and the attack in frames. */
struct GrainWindowShape
{
    std::int32_t envelope = 0;
    float a = 0.0f;
    float b = 0.0f;
    float length = 1.0f;
    float attackFrames = 24.0f;
};

/** Replaces the window phases t in rows[begin, end) by their window values
    w(t). `begin` and `end` are multiples of 4; t is expected in [0, 1]. */
void GrainWindows(const GrainWindowShape& shape, float* rows, std::uint32_t begin, std::uint32_t end);

/** The fade of a killed grain: row[i] = last − (i − first + 1) · step for i
    in [begin, end) (multiples of 4; lanes before `first` get values too). */
void GrainFade(float last, float step, std::uint32_t first, float* row, std::uint32_t begin, std::uint32_t end);

/** out[i] = the channel read at the fractional frame positions[i] by linear
    interpolation, for i in [begin, end) (multiples of 4). Positions at or
    below 0 read the first frame, at or beyond the last frame the last one;
    an empty channel reads 0. */
void GrainReads(const float* data, std::uint32_t frames, const double* positions, float* out, std::uint32_t begin,
                std::uint32_t end);
} // namespace Quilvane::dsp
