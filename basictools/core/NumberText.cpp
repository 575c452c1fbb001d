#include "NumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace Quilvane
{
namespace
{
enum class Scan
{
    kNone,
    kRead,
    kOutOfRange,
};

template <typename Number>
struct Scanned
{
    Number value = 0;
    std::size_t used = 0;
    Scan scan = Scan::kNone;
};

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** Whether the out-of-range digits in [begin, end) overflow (else they underflow): the
    position of their first significant digit against the decimal point, moved by the
    exponent. */
bool Overflows(const char* begin, const char* end, bool hex)
{
    long long magnitude = 0;
    bool significant = false;
    bool afterPoint = false;
    const char* at = begin;
    const char exponentMark = hex ? 'p' : 'e';
    for (; at != end && (*at | 0x20) != exponentMark; ++at)
    {
        if (*at == '.')
            afterPoint = true;
        else if (*at != '0' && !significant)
            significant = true;
        else if (*at == '0' && !significant && afterPoint)
            --magnitude;
        if (significant && !afterPoint && *at != '.')
            ++magnitude;
    }
    long long exponent = 0;
    if (at != end)
    {
        ++at;
        const bool negative = at != end && *at == '-';
        if (at != end && (*at == '-' || *at == '+'))
            ++at;
        for (; at != end && exponent < 1000000000LL; ++at)
            exponent = exponent * 10 + (*at - '0');
        if (negative)
            exponent = -exponent;
    }
    return (hex ? magnitude * 4 : magnitude) + exponent > 0;
}

template <typename Number>
Scanned<Number> ScanNumber(std::string_view text)
{
    Scanned<Number> scanned;
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char* at = first;
    while (at != last && IsCSpace(*at))
        ++at;
    bool negative = false;
    if (at != last && (*at == '+' || *at == '-'))
    {
        negative = *at == '-';
        ++at;
    }
    if (at == last || *at == '+' || *at == '-')
        return scanned;
    auto format = std::chars_format::general;
    const char* digits = at;
    if (last - at > 2 && at[0] == '0' && (at[1] | 0x20) == 'x' &&
        (IsHexDigit(at[2]) || (at[2] == '.' && last - at > 3 && IsHexDigit(at[3]))))
    {
        format = std::chars_format::hex;
        digits = at + 2;
    }
    Number value = 0;
    const auto result = std::from_chars(digits, last, value, format);
    if (result.ec == std::errc::invalid_argument)
    {
        // "0x" alone reads as the zero before the x.
        if (format == std::chars_format::hex)
        {
            scanned.used = static_cast<std::size_t>(at + 1 - first);
            scanned.scan = Scan::kRead;
            scanned.value = negative ? -Number(0) : Number(0);
        }
        return scanned;
    }
    scanned.used = static_cast<std::size_t>(result.ptr - first);
    if (result.ec == std::errc::result_out_of_range)
    {
        scanned.scan = Scan::kOutOfRange;
        value = Overflows(digits, result.ptr, format == std::chars_format::hex)
                    ? std::numeric_limits<Number>::infinity()
                    : Number(0);
    }
    else
    {
        // A subnormal result is read and, as the C library says of it, out of range.
        scanned.scan = value != Number(0) && std::fabs(value) < std::numeric_limits<Number>::min() ? Scan::kOutOfRange
                                                                                                   : Scan::kRead;
    }
    scanned.value = negative ? -value : value;
    return scanned;
}

template <typename Number>
Number ParseAt(const char* text, char** end)
{
    const Scanned<Number> scanned = ScanNumber<Number>(std::string_view(text, std::strlen(text)));
    if (end != nullptr)
        *end = const_cast<char*>(text) + scanned.used;
    if (scanned.scan == Scan::kOutOfRange)
        errno = ERANGE;
    return scanned.value;
}

std::string Format(double value, std::chars_format format, int precision)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0.0 ? "-inf" : "inf";
    // The widest fixed text of a double: 309 whole digits, a sign, a point and the decimals;
    // written on the stack, so the string keeps only the text's own size.
    constexpr int kMaxDecimals = 400;
    char text[320 + kMaxDecimals];
    const auto result = std::to_chars(text, text + sizeof(text), value, format, std::clamp(precision, 0, kMaxDecimals));
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

template <typename Number>
Number StringTo(const std::string& text, std::size_t* used, const char* name)
{
    const Scanned<Number> scanned = ScanNumber<Number>(text);
    if (scanned.scan == Scan::kNone)
        throw std::invalid_argument(name);
    if (scanned.scan == Scan::kOutOfRange)
        throw std::out_of_range(name);
    if (used != nullptr)
        *used = scanned.used;
    return scanned.value;
}
} // namespace

double ParseDouble(const char* text, char** end)
{
    return ParseAt<double>(text, end);
}

float ParseFloat(const char* text, char** end)
{
    return ParseAt<float>(text, end);
}

float ParseFloat(std::string_view text, float fallback)
{
    const Scanned<float> scanned = ScanNumber<float>(text);
    return scanned.scan == Scan::kNone ? fallback : scanned.value;
}

double StringToDouble(const std::string& text, std::size_t* used)
{
    return StringTo<double>(text, used, "StringToDouble");
}

float StringToFloat(const std::string& text, std::size_t* used)
{
    return StringTo<float>(text, used, "StringToFloat");
}

std::string FormatFixed(double value, int decimals)
{
    return Format(value, std::chars_format::fixed, decimals);
}

std::string FormatGeneral(double value, int digits)
{
    // printf takes a precision of 0 as 1 significant digit.
    return Format(value, std::chars_format::general, std::max(digits, 1));
}
} // namespace Quilvane
