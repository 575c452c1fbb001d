#pragma once
// The rule a name typed into a text dialog must follow (presets, configs and
// the other things a user names): not empty, not too long, and made of the
// name characters only. Names become file names, so "." and ".." are refused
// too.

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** The 74 characters a name may hold: ASCII letters and digits and
    "._- (){}[]&'". Text boxes that take names restrict their input to them. */
const std::string& GetValidNameCharacters();

/** True when `name` follows the name rule; otherwise false with the reason,
    for the user, in `message` (left unchanged when valid). The length is
    counted in bytes. */
bool IsValidConfigName(const std::string& name, std::int32_t maxLength, std::string& message);
} // namespace Quilvane::JuceQuilvaneLib
