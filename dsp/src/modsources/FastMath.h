#pragma once
// Float approximations of 2^x, e^x, log2 and ln for per-sample curve work
// (envelope segments, fade-in curves, grain windows), where the library
// functions cost too much and a relative error of about 1e-4 is inaudible.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Quilvane::dsp
{
/** 2^p by the fastpow2 approximation of the fastapprox collection, within about
    1e-4 relative; below -126 it gives its value at -126. Inline, since the
    per-sample envelope, fade and matrix-curve loops call it. */
inline float FastPow2(float p)
{
    const float offset = p < 0.0f ? 1.0f : 0.0f;
    // Above 128 the result is infinite anyway; the clip keeps the integer
    // conversion in range.
    const float clipped = std::min(std::max(p, -126.0f), 128.0f);
    const float z = clipped - std::trunc(clipped) + offset;
    const float scaled = 8388608.0f * (clipped + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z);
    const auto bits = static_cast<std::uint32_t>(scaled);
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

/** e^x as FastPow2(x log2 e). */
float FastExp(float x);

/** log2 x for x > 0, from the float's exponent and a rational fit of its
    mantissa. */
float FastLog2(float x);

/** ln x as FastLog2(x) ln 2. */
float FastLn(float x);
} // namespace Quilvane::dsp
