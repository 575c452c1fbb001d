#pragma once
// The small arithmetic the engine's modules share: decibels and gains,
// fractional parts and wrapping, clamps. Headers only, so that the SFZ player
// and the tools beside the engine use the same forms without linking it. (The
// denormal guard lives beside it in DenormalFlush.h, the four-lane helpers
// in SimdMath.h.) Where modules compute
// one idea in different ways, each way keeps its own function here: the
// rendered sound depends on the exact rounding, so the forms are not
// interchangeable.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quilvane::dsp
{
/** log2(10) / 20: decibels to a power of two. */
inline constexpr float kDecibelsToLog2 = 0.1660964f;
/** ln(10) / 20: decibels to a power of e. */
inline constexpr float kDecibelsToLn = 0.115129255f;
/** The largest argument of the single-precision exponential. */
inline constexpr float kMaxExpArgument = 88.3762589f;

/** True when none of the `count` samples is a NaN or an infinity (all
    exponent bits set). Integer steps only, with no branch per sample, so the
    loop vectorises. */
inline bool AllFinite(const float* samples, std::size_t count)
{
    constexpr std::uint32_t kExponent = 0x7F800000u;
    std::uint32_t nonFinite = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, samples + i, sizeof bits);
        nonFinite |= static_cast<std::uint32_t>((bits & kExponent) == kExponent);
    }
    return nonFinite == 0;
}

/** 10^(dB / 20), computed as 2^(dB × log2(10) / 20): the engine's usual form. */
inline float DecibelsToGain(float dB)
{
    return std::exp2(dB * kDecibelsToLog2);
}

/** 10^(dB / 20), computed as e^(dB × ln(10) / 20) with the exponent clamped
    so that the result stays finite. */
inline float DecibelsToGainClamped(float dB)
{
    return std::exp(std::clamp(kDecibelsToLn * dB, -kMaxExpArgument, kMaxExpArgument));
}

/** 10^(dB / 20), computed by the power function. */
inline float DecibelsToGainPow(float dB)
{
    return std::pow(10.0f, dB / 20.0f);
}

/** 20 log10(gain); minus infinity for a gain of 0. */
inline float GainToDecibels(float gain)
{
    return 20.0f * std::log10(gain);
}

/** 20 log10(gain), computed as (20 / ln 10) × ln(gain). */
inline float GainToDecibelsLn(float gain)
{
    return 8.68588924f * std::log(gain);
}

/** x clamped to [0, 1]; NaN passes through. */
inline float Clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

/** x - floor(x): in [0, 1) for moderate x, though a tiny negative x rounds
    up to 1. */
inline float FractionFloor(float x)
{
    return x - std::floor(x);
}

/** x minus its truncation toward zero (negative for negative x); x must fit
    a 64-bit integer. An integer conversion truncates like std::trunc and is
    much cheaper. */
inline float FractionTrunc(float x)
{
    return x - float(static_cast<std::int64_t>(x));
}

/** x wrapped into [0, 1) by whole cycles, whatever its sign: x - floor(x),
    with a result that rounds up to 1 taken as 0. */
inline float Wrap01(float x)
{
    const float wrapped = x - std::floor(x);
    return wrapped < 1.0f ? wrapped : 0.0f;
}
} // namespace Quilvane::dsp
