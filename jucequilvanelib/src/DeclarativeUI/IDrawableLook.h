#pragma once
// The text look of a component that is not drawn by the widget layer but
// takes its colours and font from a drawable read from its own element (the
// message manager's panel takes them so). The drawable layer provides the
// look and registers the function that makes one.

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class QuilvaneContext;
class SShared;

class IDrawableLook
{
public:
    virtual ~IDrawableLook() = default;

    /** Reads the drawable's attributes from the element (style fallback). */
    virtual void LoadFromXml(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             const SShared& shared) = 0;
    virtual void SetContext(QuilvaneContext* context) = 0;
    /** The text colour as the drawable resolves it; none when nothing sets one. */
    virtual std::optional<juce::Colour> GetTextColour() const = 0;
    /** The font as the drawable resolves it (height 14 when nothing sets one). */
    virtual juce::Font GetFont() const = 0;
    /** The text justification (centred when nothing sets one). */
    virtual juce::Justification GetJustification() const = 0;

    using Maker = std::function<std::unique_ptr<IDrawableLook>(const std::string& name)>;
    /** The drawable layer's maker of looks (set when the widgets register). */
    static Maker& GetMaker()
    {
        static Maker maker;
        return maker;
    }
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
