#pragma once
// Colour texts of the GUI XML: a colour constant (optionally with an alpha
// percentage, "NAME/50"), a mix of two colour texts
// ("mix(colorA,colorB,amountOfB)"), a colour name the toolkit knows, a
// hexadecimal value ("#RRGGBB", "0xAARRGGBB", "RRGGBB"), or a text that becomes
// one of these once the build's string constants are applied.
//
// The one process-wide instance is the registry of the GUI's named colours
// (popup menus, comboboxes, scroll bars, labels, window frames): the
// look-and-feel XML changes their colours, never their names.

#include "CSingleton.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class AColour : public CSingleton<AColour>
{
public:
    /** The registry with its built-in colours. */
    AColour();
    ~AColour() override;

    /** The registry's colour of that name (exact, case-sensitive); an unknown
        name logs "Colour <name> not found." (category "gui", error) and gives
        opaque red. */
    juce::Colour GetColour(const std::string& name) const;
    /** Replaces the colour of an existing name; an unknown name throws
        "Colour <name> not defined." and nothing is added. */
    void SetColour(const std::string& name, const juce::Colour& colour);

    /** The colour of a colour text, read with the build's colour constants,
        string constants and syntax; throws CException for a malformed text. */
    static juce::Colour ParseColour(const DeclarativeUI::SShared& shared, const std::string& text);
    /** A colour name the toolkit knows or a hexadecimal value; never throws. */
    static std::optional<juce::Colour> TryParseColour(const std::string& text);
    /** The colour a slot's text gives: a hexadecimal ARGB number ("0x" allowed), read up to the first
        character that is no hexadecimal digit; nothing for a text without digits or beyond 32 bits. */
    static std::optional<std::uint32_t> TryParseHexColour(const std::string& text);
    /** TryParseColour, or CException "Attribute color malformed <text>". */
    static juce::Colour ParseColourStrict(const std::string& text);
    /** ParseColour of the attribute's value; a null attribute throws. */
    static juce::Colour GetColourFromAttribute(const rapidxml::xml_attribute<>* attribute,
                                               const DeclarativeUI::SShared& shared);
    /** The attribute of the node, else of the style node, parsed; a missing one
        throws the required-attribute error with the component's name as context. */
    static juce::Colour GetColourAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                           const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared,
                                           const std::string& componentName);
    /** As GetColourAttribute, but nothing when neither node has the attribute. */
    static std::optional<juce::Colour> FindColourAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                           const rapidxml::xml_node<>* style,
                                                           const DeclarativeUI::SShared& shared);
    /** The colour with its alpha multiplied by the factor (rounded, at most 255). */
    static juce::Colour WithAlphaTimes(juce::Colour colour, float factor);

private:
    /** The colour constant that the text names ("NAME", "${NAME}", "{NAME}",
        or a text naming one once the string constants are applied). */
    static std::optional<juce::Colour> FindColourConstant(const DeclarativeUI::SShared& shared, std::string_view text);

    std::map<std::string, juce::Colour> mColours;
};
} // namespace Quilvane::JuceQuilvaneLib
