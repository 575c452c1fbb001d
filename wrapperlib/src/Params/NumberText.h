#pragma once
// Numbers to text and back for the parameter code. All forms use the "."
// decimal point whatever locale the host has set, so files written under one
// locale read back under any other.

#include "ValueText.h"

#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
/** The leading number of a text read the way C's atof reads it (leading blanks,
    sign, decimal or hexadecimal form); 0.0 when the text starts with no number.
    `found`, when given, tells whether a number was read. */
double ReadLeadingNumber(std::string_view text, bool* found = nullptr);

/** The leading decimal integer of a text (leading blanks, optional sign, digits),
    limited to the 64-bit range; 0 when the text starts with no digits. `found`,
    when given, tells whether digits were read. */
long long ReadLeadingInteger(std::string_view text, bool* found = nullptr);

/** The number with a fixed count of decimals, rounded (as "%.*f" prints it). */
std::string FormatFixed(double value, int decimals);

/** The shortest text that reads back as the same number ("3", "0.5"). */
std::string FormatShortest(double value);

} // namespace Quilvane::WrapperLib
