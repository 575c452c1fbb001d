#pragma once
// The sums a resting clock's batch of blocks runs (IGenerator::StartBatch),
// shared by the clock and the tests of the bound that lets them skip the
// crossing test.

#include <algorithm>
#include <cmath>
#include <cstdint>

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

} // namespace Quilvane::dsp::clockbatch
