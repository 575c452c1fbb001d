#pragma once
// The sums a resting clock's batch of blocks runs (IGenerator::StartBatch),
// shared by the clock and the tests of the bound that lets them skip the
// crossing test.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Quilvane::dsp::clockbatch
{
/** Truncation toward zero without a library call; values of 2^62 and more
    in magnitude are whole already and pass unchanged. */
inline double Trunc(double v)
{
    return std::fabs(v) < 4.6e18 ? static_cast<double>(static_cast<std::int64_t>(v)) : v;
}

inline double Frac(double v)
{
    return v - Trunc(v);
}

/** One block of a batch (IGenerator::StartBatch): FreeStep's phase sum
    without a cycle start, and the quiet form's beat sum. */
inline void BatchStep(double& phase, double& beat, double increment, double beats)
{
    phase = Frac(phase + increment + 1.0);
    beat = beat + beats;
}

/** How many of BatchStep's blocks from `phase` by `increment`, at most
    `limit`, are sure to keep the crossing test's two sums (from + p and
    from + p + increment, `from` the clock's one minus its start phase) on
    one side of the same whole number, and the phase plus the increment
    below 1. Each step's p = Frac(p + increment + 1) is then
    (p + increment + 1) - 1 and lies within 2^-52 of the exact sum, so after
    k steps p is within k 2^-52 of phase + k increment; the margin covers
    that for `limit` steps and the rounding of the bound's own sums many
    times over. Answers 0 (the tested steps decide) for an increment or
    phase that is negative or not a number, or a start too near a crossing. */
inline std::uint32_t BlocksBeforeCycleStart(double phase, double increment, double from, std::uint32_t limit)
{
    constexpr double kMargin = 0x1p-36;
    if (!(increment >= 0.0) || !(phase >= 0.0) || !(from >= 0.0) || !(from + phase < 4.0))
        return 0;
    // The whole number at or below every test's first sum, and the bound
    // the phase after each step must stay under.
    const double whole = Trunc(from + phase - kMargin);
    const double bound = std::min(1.0, whole + 1.0 - from) - kMargin;
    const double room = bound - phase;
    if (!(room > 0.0))
        return 0;
    const double steps = increment > 0.0 ? room / increment : static_cast<double>(limit);
    std::uint32_t n = steps >= static_cast<double>(limit) ? limit : static_cast<std::uint32_t>(steps);
    // The division rounds: the bound itself decides.
    while (n > 0 && !(phase + static_cast<double>(n) * increment < bound))
        --n;
    return n;
}

/** The bits of a double and back. */
inline std::uint64_t Bits(double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline double FromBits(std::uint64_t bits)
{
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

/** `steps` times beat = beat + beats, as the batch's blocks sum the beat. */
inline double PlainBeatSums(double beat, double beats, std::uint32_t steps)
{
    for (std::uint32_t i = 0; i < steps; ++i)
        beat = beat + beats;
    return beat;
}

/** PlainBeatSums by whole runs, to the bit, under rounding to nearest. A
    normal positive double x of one binade is a whole number M of its unit
    U, and while x + beats stays below the binade's top it rounds to that
    grid: to M + D, D the nearest whole number of units to beats, or at a
    tie (beats an odd number of half units) the one that makes M + D even,
    which after one such step leaves M even and D the same each step. So
    after three plain sums within one binade the third one's D holds for
    every later step whose sum stays below the top (M + D + 1 at most
    2^53 keeps the exact sum under it): those steps are summed at once as
    whole numbers. A beat or step that is negative, zero, not normal or not
    finite takes the plain sums. */
inline double BeatSums(double beat, double beats, std::uint32_t steps)
{
    constexpr std::uint64_t kExponent = 0x7ff0000000000000ull;
    const std::uint64_t stepBits = Bits(beats);
    if (!(beats > 0.0) || (stepBits & kExponent) == 0 || (stepBits & kExponent) == kExponent)
        return PlainBeatSums(beat, beats, steps);
    while (steps >= 4)
    {
        const double first = beat + beats;
        const double second = first + beats;
        const double third = second + beats;
        steps -= 3;
        beat = third;
        const std::uint64_t exponent = Bits(first) & kExponent;
        if (!(first > 0.0) || exponent == 0 || exponent == kExponent || (Bits(third) & kExponent) != exponent)
            continue;
        const std::uint64_t unitsPerStep = Bits(third) - Bits(second);
        if (unitsPerStep == 0)
            return beat; // every later step in this binade rounds back
        // The binade's last float is its top's bits less one.
        const std::uint64_t last = exponent + 0x0010000000000000ull - 1u;
        const std::uint64_t room = (last - Bits(third)) / unitsPerStep;
        const std::uint64_t run = std::min<std::uint64_t>(room, steps);
        beat = FromBits(Bits(third) + run * unitsPerStep);
        steps -= static_cast<std::uint32_t>(run);
    }
    return PlainBeatSums(beat, beats, steps);
}

/** `steps` of the batch's phase sum where the bound (BlocksBeforeCycleStart)
    lets it run plain: phase = (phase + increment + 1) - 1. */
inline double PlainPhaseSums(double phase, double increment, std::uint32_t steps)
{
    for (std::uint32_t i = 0; i < steps; ++i)
        phase = (phase + increment + 1.0) - 1.0;
    return phase;
}

/** PlainPhaseSums by whole runs, to the bit, under rounding to nearest, for
    the steps BlocksBeforeCycleStart grants (every sum phase + increment
    below 1). After one step the phase p lies on the grid of G = 2^-52 (it
    is a sum in [1, 2) less 1). While the exact p + increment stays within
    one binade [2^e, 2^(e+1)) with e < 0, its unit u divides G, so the first
    sum gives p + r, r the increment rounded to u (a tie broken by r's own
    parity, as p is an even number of units u): the same r for every such
    p. Adding 1 rounds p + r to G: p moves by r rounded to G, or at a tie by
    the one of the two that leaves p an even number of G, which after one
    such step leaves each later step the same. So once a step within the
    binade has run, and a second has shown the step, every later step
    whose sum stays below the binade's top moves p by the same multiple of
    G: those are summed at once. The binade's floor and top are checked on
    the rounded sums, which lie on the same side of a power of two as the
    exact ones where they differ from it. A phase or increment that is not
    positive and finite, or a phase of 1 or more, takes the plain sums. */
inline double PhaseSums(double phase, double increment, std::uint32_t steps)
{
    if (!(increment > 0.0) || !(phase >= 0.0) || !(phase < 1.0) || !(increment < 1.0))
        return PlainPhaseSums(phase, increment, steps);
    constexpr std::uint64_t kExponent = 0x7ff0000000000000ull;
    while (steps >= 4)
    {
        const double first = (phase + increment + 1.0) - 1.0;
        const double second = (first + increment + 1.0) - 1.0;
        const double third = (second + increment + 1.0) - 1.0;
        steps -= 3;
        phase = third;
        // The binade of the sum the second step started with.
        const double sum = first + increment;
        const std::uint64_t exponent = Bits(sum) & kExponent;
        const double bottom = FromBits(exponent);
        const double top = FromBits(exponent + 0x0010000000000000ull);
        if (exponent == 0 || !(sum > bottom) || !(top <= 1.0) || !(third + increment < top))
            continue;
        const double move = third - second; // both on G below 1: exact
        if (move == 0.0)
            return phase; // every later step in this binade rounds back
        // The run's last step starts at third + (run - 1) move, on G below
        // 1 (exact) while the sums stay under the top.
        const double estimate = std::floor((top - increment - third) / move) + 1.0;
        std::uint32_t run =
            estimate >= static_cast<double>(steps) ? steps : static_cast<std::uint32_t>(std::max(estimate, 0.0));
        while (run > 0 && !(third + static_cast<double>(run - 1) * move + increment < top))
            --run;
        phase = third + static_cast<double>(run) * move;
        steps -= run;
    }
    return PlainPhaseSums(phase, increment, steps);
}

} // namespace Quilvane::dsp::clockbatch
