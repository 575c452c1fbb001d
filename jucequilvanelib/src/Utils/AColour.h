#pragma once
// Colour texts of the GUI XML: a colour constant (optionally with an alpha
// percentage, "NAME/50"), a mix of two colour texts
// ("mix(colorA,colorB,amountOfB)"), a colour name the toolkit knows, a
// hexadecimal value ("#RRGGBB", "0xAARRGGBB", "RRGGBB"), or a text that becomes
// one of these once the build's string constants are applied.

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class AColour
{
public:
    /** The colour of a colour text, read with the build's colour constants,
        string constants and syntax; throws CException for a malformed text. */
    static juce::Colour ParseColour(const DeclarativeUI::SShared& shared, const std::string& text);
    /** A colour name the toolkit knows or a hexadecimal value; never throws. */
    static std::optional<juce::Colour> TryParseColour(const std::string& text);
    /** TryParseColour, or CException "Attribute color malformed <text>". */
    static juce::Colour ParseColourStrict(const std::string& text);
    /** ParseColour of the attribute's value; a null attribute throws. */
    static juce::Colour GetColourFromAttribute(const rapidxml::xml_attribute<>* attribute,
                                               const DeclarativeUI::SShared& shared);

private:
    /** The colour constant that the text names ("NAME", "${NAME}", "{NAME}",
        or a text naming one once the string constants are applied). */
    static std::optional<juce::Colour> FindColourConstant(const DeclarativeUI::SShared& shared, std::string_view text);
};
} // namespace Quilvane::JuceQuilvaneLib
