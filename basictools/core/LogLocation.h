#pragma once
// The located form of a log line: the source file's name, ":", the line,
// " [", a tag (the operation's name) and "] ", then the message parts.
// Nothing is formatted unless the category is enabled at the level.

#include "CLog.h"

#include <string_view>

namespace Quilvane
{
/** The file name of a source path: the text after its last "/". */
constexpr std::string_view BaseNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
} // namespace Quilvane

/** Logs "file:line [tag] parts...". */
#define QUILVANE_LOG_AT(category, level, tag, ...)                                                                     \
    CLog::LogParts((category), (level), ::Quilvane::BaseNameOf(__FILE__), ":", __LINE__, " [", (tag), "] ", __VA_ARGS__)
