#pragma once
// The colour texts of the views' colour slots: hexadecimal ARGB.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** The text read as hexadecimal ARGB (the low 32 bits); transparent white, the
    views' "no colour", when it does not begin with a hexadecimal number. */
inline juce::Colour SlotColourFromText(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
    if (text.empty() || end == text.c_str())
        return juce::Colour(0x00FFFFFFu);
    return juce::Colour(static_cast<juce::uint32>(value & 0xFFFFFFFFull));
}
} // namespace Quilvane::JuceQuilvaneLib
