#include "modsources/FastMath.h"

#include <cstdint>
#include <cstring>

namespace Quilvane::dsp
{
float FastExp(float x)
{
    return FastPow2(1.442695f * x);
}

float FastLog2(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    // The mantissa as a float in [0.5, 1).
    const std::uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F000000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    return static_cast<float>(bits) * 1.1920929e-7f - 124.22552f - 1.4980303f * mantissa -
           1.72588f / (0.35208872f + mantissa);
}

float FastLn(float x)
{
    return 0.6931472f * FastLog2(x);
}
} // namespace Quilvane::dsp
