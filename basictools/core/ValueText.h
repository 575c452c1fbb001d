#pragma once
// The text of a value as the editor's readouts show it: a fixed number of
// decimals, halves rounded away from zero before printing (on the float's
// shortest decimal text, so a value reads as it was typed), in the "C" locale
// whatever the host's is.

#include <string>

namespace Quilvane
{
/** `value` with `precision` decimals; a negative precision chooses them
    from the magnitude: below 0.0005 two, below 1 three, below 10 two, below
    100 one, else none. A value that rounds to zero prints without a sign;
    an infinite or NaN value prints as "inf", "-inf" or "nan"; a text longer
    than 63 characters is cut there. */
std::string FormatValue(float value, int precision);

/** The value FormatValue's text for `value` reads as, whatever the host's
    locale (`value` itself should the text not parse). */
float ValueAsShown(float value, int precision);

/** The decimals FormatValue uses for a negative precision. */
int DecimalsForMagnitude(float value);
} // namespace Quilvane
