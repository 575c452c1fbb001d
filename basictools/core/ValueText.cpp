#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Quilvane
{
int DecimalsForMagnitude(float value)
{
    const float magnitude = std::fabs(value);
    // NaN compares false everywhere: it takes the decimals of the smallest values.
    if (!(magnitude >= 0.0005f))
        return 2;
    if (magnitude < 1.0f)
        return 3;
    if (magnitude < 10.0f)
        return 2;
    if (magnitude < 100.0f)
        return 1;
    return 0;
}

std::string FormatValue(float value, int precision)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0.0f ? "-inf" : "inf";
    const int decimals = precision < 0 ? DecimalsForMagnitude(value) : precision;
    // The rounding decides the last digit, in the float's own precision: scaled, rounded with
    // halves away from zero and scaled back as floats, 0.015 with two decimals gives 0.02 as it
    // reads, though the float nearest to it lies just below the half. A scale beyond the
    // float's range leaves the value as it is.
    float rounded = value;
    if (const double scale = std::pow(10.0, decimals); scale <= double(std::numeric_limits<float>::max()))
    {
        const auto factor = static_cast<float>(scale);
        if (const float scaled = value * factor; std::isfinite(scaled))
            rounded = std::round(scaled) / factor;
    }
    // No "-0" and no dust below the float's epsilon.
    if (std::fabs(rounded) < std::numeric_limits<float>::epsilon())
        rounded = 0.0f;
    // Printed whole, then cut at 63 characters (a float's exact expansion ends within 150
    // decimals: more print as zeros, past the cut).
    constexpr int kMaxPrintedDecimals = 150;
    constexpr std::size_t kMaxText = 63;
    char text[256];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(rounded), std::chars_format::fixed,
                                      std::min(decimals, kMaxPrintedDecimals));
    if (result.ec != std::errc())
        return std::string();
    std::string printed(text, result.ptr);
    if (printed.size() > kMaxText)
        printed.resize(kMaxText);
    return printed;
}
} // namespace Quilvane
