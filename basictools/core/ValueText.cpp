#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Quilvane
{
int DecimalsForMagnitude(float value)
{
    const float magnitude = std::fabs(value);
    if (magnitude < 0.0005f)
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
    // More decimals than a float carries only print noise.
    const int decimals = precision < 0 ? DecimalsForMagnitude(value) : std::min(precision, 9);
    const double scale = std::pow(10.0, decimals);
    // The float's own value, widened: 2.5 is exactly a half and rounds up,
    // as does 0.25 with one decimal.
    double rounded = std::round(static_cast<double>(value) * scale) / scale;
    rounded += 0.0; // -0 prints as 0
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), rounded, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return std::string(text, result.ptr);
}
} // namespace Quilvane
