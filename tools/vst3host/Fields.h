#pragma once

// The values of the host's printed fields: a line is a record kind, then
// tab-separated key=value fields, so no value may hold a tab or a line break.

#include <cstring>
#include <string>

namespace juce {
class String;
}

namespace Quilvane {
namespace Vst3Host {

// The text with tabs and line breaks turned into spaces.
std::string Clean (std::string text);
std::string Clean (const juce::String& text);

// A fixed 8-bit field, read up to its width even when it lacks its zero.
template <size_t N>
std::string Clean (const char (&text)[N])
{
    return Clean (std::string (text, strnlen (text, N)));
}

// A number with nine significant digits.
std::string Number (double value);

} // namespace Vst3Host
} // namespace Quilvane
