#pragma once
// Pieces shared by the distortion modules: the fixed 4th-order low-pass that
// runs their shapers at twice the sample rate, the clamped decibel-to-gain
// conversion and the lookup of drive-dependent level compensation tables.

#include "framework/AlignedAllocator.h"
#include "DspMath.h"
#include "framework/ProcessContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace Quilvane::dsp::distortion
{
/** Converts n decibel values to gains in place by DecibelsToGainClamped, four at a time (n is a
    multiple of 4 on the engine's blocks; a remainder is converted too). */
inline void DbToGainBlock(float* values, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        values[i] = DecibelsToGainClamped(values[i]);
}

/** Sizes `work` for one row of m floats per pointer (m = maxFrames rounded
    up to a multiple of 4) and points each pointer at its row, in order. Not
    for the audio thread. */
inline void CarveRows(AlignedFloatVector& work, std::uint32_t maxFrames, std::initializer_list<float**> rows)
{
    const std::size_t m = RoundUpToFour(maxFrames);
    ResizeZeroed(work, rows.size() * m);
    float* next = work.data();
    for (float** row : rows)
    {
        *row = next;
        next += m;
    }
}

/** Fills n gains ramping linearly from `current` towards `target` over
    `length` steps (row[j] = current + (j + 1)(target - current) / length),
    and leaves `current` at the last one. */
inline void RampGain(float* row, std::uint32_t n, float& current, float target, float length)
{
    const float step = (target - current) / length;
    for (std::uint32_t j = 0; j < n; ++j)
        row[j] = current + float(j + 1) * step;
    if (n > 0)
        current = row[n - 1];
}

/** Entries of a drive compensation table: 41 calibration points from -60 to
    +60 dB of drive, 3 dB apart, and a copy of the last one. */
constexpr std::uint32_t kCompensationTableSize = 42;

/** The compensation in decibels that a 42-entry table gives a drive in
    decibels, linearly interpolated. The index is held inside the table, so
    drives beyond its range read its end values. */
inline float CompensationDb(const float* table, float driveDb)
{
    float e = driveDb * 0.33333334f + 20.0f;
    if (!(e > 0.0f)) // also catches NaN
        e = 0.0f;
    e = std::min(e, 41.0f);
    const std::uint32_t i = std::min<std::uint32_t>(static_cast<std::uint32_t>(e), 40);
    const float frac = e - static_cast<float>(i);
    return table[i] + frac * (table[i + 1] - table[i]);
}

/** One channel of the fixed 4th-order Chebyshev low-pass (1 dB ripple, pass
    band to 0.2268 of the doubled rate, transposed direct form II) that the
    shapers use to go to twice the sample rate and back. */
struct HalfBandIIR
{
    float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    /** One sample through the filter with a numerator scale: DC gain 2 for
        the zero-stuffed up-sampling, 1 for the down-sampling. */
    template <int kDcGain>
    float Step(float u)
    {
        constexpr float s = kDcGain == 2 ? 1.0f : 0.5f;
        constexpr float b0 = 0.0866647363f * s;
        constexpr float b1 = 0.346658945f * s;
        constexpr float b2 = 0.519988418f * s;
        constexpr float b3 = 0.346658945f * s;
        constexpr float b4 = 0.0866647363f * s;
        constexpr float a1 = -1.15152597f;
        constexpr float a2 = 1.34241247f;
        constexpr float a3 = -0.762187004f;
        constexpr float a4 = 0.264618427f;
        const float out = t[0] + b0 * u;
        t[0] = t[1] + b1 * u - a1 * out;
        t[1] = t[2] + b2 * u - a2 * out;
        t[2] = t[3] + b3 * u - a3 * out;
        t[3] = b4 * u - a4 * out;
        return out;
    }
    float Up(float u) { return Step<2>(u); }
    float Down(float u) { return Step<1>(u); }
};

/** What a shaper keeps per channel at the doubled rate: the previous shaper
    input (the antiderivative partner) and both filters. */
struct OversampledChannel
{
    float prev = 0.0f;
    HalfBandIIR up;
    HalfBandIIR down;
};

/** The feedback return a shaper adds to a channel: input `returnInput`
    when feedback is on and the owner gave the channel's send (output
    `sendOutput`), else null (silence). A loop needs both ends: an owner that
    takes no sends closes no loop, and what it hands at the return positions
    (modulation blocks of one value, say) is no audio block to read. */
inline const float* FeedbackReturn(const ProcessContext& context, bool feedback, std::uint32_t returnInput,
                                   std::uint32_t sendOutput)
{
    return feedback && context.Output(sendOutput) != nullptr ? context.Input(returnInput) : nullptr;
}

/** sign(x) as the shapers use it: +1 for x >= 0, -1 below. */
inline float SignOf(float x)
{
    return x >= 0.0f ? 1.0f : -1.0f;
}
} // namespace Quilvane::dsp::distortion
