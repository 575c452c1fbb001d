#pragma once
// Numbers read from and written into stored and editor texts the same way
// whatever the host's locale: the "C" locale's decimal point, never the one a
// host set up from the user's environment.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quilvane
{
/** The number at the start of `text` as std::strtod reads it in the "C"
    locale: leading white space, a sign, decimals or a "0x" hexadecimal
    mantissa, an exponent, "inf", "infinity" and "nan". The text after the
    number is left alone; `end`, when given, points past the number, or at
    `text` when none starts there (then the result is 0). A number out of
    range gives an infinity or a zero of its sign, a subnormal one itself, and
    either sets errno to ERANGE, as std::strtod does. */
double ParseDouble(const char* text, char** end = nullptr);

/** ParseDouble's reading as std::strtof gives it, straight to a float. */
float ParseFloat(const char* text, char** end = nullptr);

/** The number at the start of `text` as ParseFloat reads it, or `fallback`
    when none starts there. */
float ParseFloat(std::string_view text, float fallback);

/** The number at the start of `text` as std::stod reads it: `used`, when
    given, receives the characters read; std::invalid_argument is thrown when
    no number starts there and std::out_of_range when it is out of range. */
double StringToDouble(const std::string& text, std::size_t* used = nullptr);

/** StringToDouble for floats, as std::stof. */
float StringToFloat(const std::string& text, std::size_t* used = nullptr);

/** `value` as printf's "%.*f" writes it in the "C" locale. */
std::string FormatFixed(double value, int decimals = 6);

/** `value` as printf's "%.*g" writes it in the "C" locale. */
std::string FormatGeneral(double value, int digits = 6);
} // namespace Quilvane
