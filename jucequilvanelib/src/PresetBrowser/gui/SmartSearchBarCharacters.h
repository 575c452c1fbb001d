#pragma once
// What a name typed in the preset browser may hold: the search bar and the
// in-place name editors accept these characters only, at most 32 of them.

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
/** Letters, digits, space and ". _ - ( ) { } [ ] & '". */
inline constexpr const char* kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr std::int32_t kNameMaxLength = 32;
} // namespace Quilvane::JuceQuilvaneLib
