#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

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

namespace
{
constexpr std::size_t kMaxText = 63;

std::string CutToMaxText(std::string text)
{
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    return text;
}

/** `value` printed with `decimals` decimals from its exact expansion (a float's ends within 150
    decimals: more print as zeros, past the cut at 63 characters). */
std::string PrintExact(float value, int decimals)
{
    constexpr int kMaxPrintedDecimals = 150;
    char text[256];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed,
                                      std::min(decimals, kMaxPrintedDecimals));
    if (result.ec != std::errc())
        return std::string();
    return CutToMaxText(std::string(text, result.ptr));
}
} // namespace

std::string FormatValue(float value, int precision)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0.0f ? "-inf" : "inf";
    const int decimals = precision < 0 ? DecimalsForMagnitude(value) : precision;
    // No "-0" and no dust below the float's epsilon.
    if (std::fabs(value) < std::numeric_limits<float>::epsilon())
        return PrintExact(0.0f, decimals);
    // The rounding works on the float's shortest decimal text, the digits it reads as (0.015,
    // whose nearest float lies just below the half, reads "0.015"), and rounds its halves away
    // from zero there: no binary scaling can push a value next to a boundary across it.
    char shortest[128];
    const auto written = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return PrintExact(value, decimals);
    const std::string_view text(shortest, static_cast<std::size_t>(written.ptr - shortest));
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    const std::size_t point = digits.find('.');
    const std::size_t fractionDigits = point == std::string_view::npos ? 0 : digits.size() - point - 1;
    if (fractionDigits <= static_cast<std::size_t>(decimals))
        return PrintExact(value, decimals);

    // Whole digits and the kept decimals as one number, plus one in the last place for a half
    // or more.
    std::string kept(digits.substr(0, point));
    kept.append(digits.substr(point + 1, static_cast<std::size_t>(decimals)));
    if (digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5')
    {
        std::size_t at = kept.size();
        while (at > 0 && kept[at - 1] == '9')
            kept[--at] = '0';
        if (at == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[at - 1];
    }
    std::string rounded = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0)
        rounded += '.' + kept.substr(kept.size() - static_cast<std::size_t>(decimals));
    double magnitude = 0.0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), magnitude);
    if (magnitude < static_cast<double>(std::numeric_limits<float>::epsilon()))
        return PrintExact(0.0f, decimals);
    return CutToMaxText(negative ? '-' + rounded : rounded);
}

float ValueAsShown(float value, int precision)
{
    const std::string text = FormatValue(value, precision);
    float shown = value;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), shown);
    return result.ec == std::errc() ? shown : value;
}
} // namespace Quilvane
