#pragma once
// A phase moved on by one increment a sample, for a whole block at once, to
// the bit as the sample-by-sample float sums (the plate's modulation while
// it rests, DattorroCore::AdvanceModulationAtRest).

#include <cstdint>
#include <cstring>

namespace Quilvane::dsp::phasesum
{
/** The plain sums: `steps` times phase += increment, in float. */
inline float Plain(float phase, float increment, std::uint32_t steps)
{
    for (std::uint32_t i = 0; i < steps; ++i)
        phase += increment;
    return phase;
}

/** The increment in units of the binade [2^(e-127), 2^(e-126)) of a
    phase whose exponent field is e, rounded to the nearest whole number
    (see Sum), or kTie. */
constexpr std::uint32_t kTie = 0xffffffffu;
inline std::uint32_t StepUnits(std::uint32_t incrementBits, std::uint32_t phaseExponent)
{
    const std::uint32_t incExponent = incrementBits >> 23;
    // A denormal's unit is the smallest normal's.
    const std::uint32_t incMantissa = incExponent == 0 ? incrementBits : (incrementBits & 0x7fffffu) | 0x800000u;
    const std::uint32_t incShift = incExponent == 0 ? 1 : incExponent;
    // 2^25 units of this binade or more: no whole step fits, the float sum
    // takes the next one.
    if (incShift > phaseExponent + 1)
        return 1u << 25;
    if (incShift >= phaseExponent)
        return incMantissa << (incShift - phaseExponent);
    const std::uint32_t shift = phaseExponent - incShift;
    if (shift > 25)
        return 0; // under a quarter of a unit
    const std::uint32_t rest = incMantissa & ((1u << shift) - 1u);
    const std::uint32_t half = 1u << (shift - 1);
    return rest == half ? kTie : (incMantissa >> shift) + (rest > half ? 1u : 0u);
}

/** The last run of steps Sum took within one binade, for a later block of
    the same increment and length: from any phase whose bits lie in
    [first, first + span] (that binade, where the steps stay in it) such a
    block adds `add` to the bits. */
struct BlockSum
{
    std::uint32_t increment = 0;
    std::uint32_t steps = 0;
    std::uint32_t first = 0;
    std::uint32_t span = 0;
    std::uint32_t add = 0;
};

/** Sum (below) past its kept block: out of line, so that the kept block's
    path stays a few instructions where it is inlined. */
[[gnu::noinline]] inline float SumRuns(float phase, float increment, std::uint32_t steps, BlockSum& last)
{
    std::uint32_t bits = 0;
    std::uint32_t inc = 0;
    std::memcpy(&inc, &increment, sizeof inc);
    // Adding a zero leaves what two such sums leave unchanged (the first
    // may quiet a signalling not-a-number or, with denormals flushed, turn
    // a denormal phase into a zero; the second may turn -0 into +0).
    if ((inc & 0x7fffffffu) == 0)
    {
        if (steps > 0)
            phase += increment;
        if (steps > 1)
            phase += increment;
        return phase;
    }
    if ((inc >> 23) >= 255) // with the sign bit: a negative increment is 256 and over
        return Plain(phase, increment, steps);
    while (steps > 0)
    {
        std::memcpy(&bits, &phase, sizeof bits);
        const std::uint32_t exponent = bits >> 23; // a negative phase is 256 and over
        if (exponent >= 255)
            return Plain(phase, increment, steps);
        if (exponent < 51)
        {
            // One float sum, then the runs start over from where it leads.
            phase += increment;
            --steps;
            continue;
        }
        const std::uint32_t d = StepUnits(inc, exponent);
        if (d == kTie)
            return Plain(phase, increment, steps);
        const std::uint32_t room = (1u << 24) - 1u - ((bits & 0x7fffffu) | 0x800000u);
        if (static_cast<std::uint64_t>(steps) * d <= room)
        {
            // The steps left, in this binade: m + steps d stays below 2^24,
            // so the sum leaves the exponent field as it is. (d = 0: every
            // step rounds back to the phase.)
            const std::uint32_t add = steps * d;
            last = {inc, steps, exponent << 23, 0x7fffffu - add, add};
            bits += add;
            std::memcpy(&phase, &bits, sizeof phase);
            return phase;
        }
        const std::uint32_t whole = room / d;
        bits += whole * d;
        std::memcpy(&phase, &bits, sizeof phase);
        phase += increment;
        steps -= whole + 1;
    }
    return phase;
}

/** What Plain gives, by whole runs of steps, under rounding to nearest
    (what every render slice sets; another rounding mode would part the
    two). A float p of one binade
    [2^e, 2^(e+1)) is a whole number m of its unit u = 2^(e-23), m in
    [2^23, 2^24). While the exact sum p + increment stays below 2^(e+1) it
    rounds to that grid: to (m + d) u, d the increment over u rounded to the
    nearest whole number, unless the increment lies exactly half way between
    two (a tie, which rounds to the even significand and so depends on p).
    So the steps that keep m + d + 1 at or below 2^24 each add d to m,
    whole-number sums done at once; the step past them runs as a float sum
    and the next binade starts over. A phase below 2^-76 (far below
    anything the plate holds) takes one float sum and the runs start over;
    an increment of +0 or -0 takes two float sums in all; a phase or an increment
    that is negative, infinite or not a number, and a tie, take the plain
    sums. Only whole numbers and single float sums are involved:
    flush-to-zero and denormals-are-zero cannot tell the two apart (an
    increment below the smallest normal float moves no phase of 2^-76 or
    more either way). `last` keeps the last run that ended a sum, so a
    caller that sums blocks of one increment and length, block after block,
    finds the next one's sum there while the phase stays in that binade. */
inline float Sum(float phase, float increment, std::uint32_t steps, BlockSum& last)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &phase, sizeof bits);
    std::uint32_t inc = 0;
    std::memcpy(&inc, &increment, sizeof inc);
    if (inc == last.increment && steps == last.steps && bits - last.first <= last.span)
    {
        bits += last.add;
        std::memcpy(&phase, &bits, sizeof phase);
        return phase;
    }
    return SumRuns(phase, increment, steps, last);
}

/** Sum without a kept block. */
inline float Sum(float phase, float increment, std::uint32_t steps)
{
    BlockSum last;
    return Sum(phase, increment, steps, last);
}

} // namespace Quilvane::dsp::phasesum
