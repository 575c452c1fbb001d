#pragma once
// A user's text (a preset or tour name: "../x", "a/b", "..") made into one file
// name component before it becomes part of a path, so that whatever the text,
// the file lies directly inside the folder it is written to.

#include <cstddef>
#include <string>

namespace Quilvane::stlutils
{
/** Longest component SafeFileNameComponent gives, in bytes (extension included). */
inline constexpr std::size_t kMaxFileNameComponentBytes = 200;

/** `name` as one file name component: no "/", "\" or control characters (each becomes "_"),
    no leading dot (so never "." or ".."), no trailing blanks, cut at a UTF-8 character
    boundary so that with `extension` it stays within kMaxFileNameComponentBytes; `fallback`
    when nothing usable is left. */
std::string SafeFileNameComponent(const std::string& name, const std::string& extension, const std::string& fallback);
} // namespace Quilvane::stlutils
