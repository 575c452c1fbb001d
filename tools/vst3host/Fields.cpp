#include "Fields.h"

#include <juce_core/juce_core.h>

#include <cstdio>

namespace Quilvane {
namespace Vst3Host {

std::string Clean (std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

std::string Clean (const juce::String& text)
{
    return Clean (text.toStdString ());
}

std::string Number (double value)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.9g", value);
    return buffer;
}

} // namespace Vst3Host
} // namespace Quilvane
