#include "Params/NumberText.h"

#include <NumberText.h> // the C-locale readers and writers every library shares

#include <charconv>
#include <limits>
#include <string>

namespace Quilvane::WrapperLib
{
double ReadLeadingNumber(std::string_view text, bool* found)
{
    const std::string copy(text); // the reader needs a terminated text
    char* end = nullptr;
    const double value = ParseDouble(copy.c_str(), &end);
    const bool read = end != copy.c_str();
    if (found != nullptr)
        *found = read;
    return read ? value : 0.0;
}

long long ReadLeadingInteger(std::string_view text, bool* found)
{
    std::size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r')))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    const std::size_t digitsStart = position;
    unsigned long long magnitude = 0;
    constexpr unsigned long long kLimit = 1ull << 63; // |LLONG_MIN|
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
    {
        const unsigned digit = static_cast<unsigned>(text[position++] - '0');
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    const bool read = position != digitsStart;
    if (found != nullptr)
        *found = read;
    if (!read)
        return 0;
    if (negative)
        return magnitude >= kLimit ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
    return magnitude >= kLimit ? std::numeric_limits<long long>::max() : static_cast<long long>(magnitude);
}

std::string FormatFixed(double value, int decimals)
{
    return Quilvane::FormatFixed(value, decimals < 0 ? 0 : decimals);
}

std::string FormatShortest(double value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}
} // namespace Quilvane::WrapperLib
