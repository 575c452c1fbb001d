#pragma once
// The text look of a component, answered by a drawable read from the
// component's element.

#include "DeclarativeUI/IDrawableLook.h"
#include "graphics/ADrawable.h"

namespace Quilvane::JuceQuilvaneLib
{
class DrawableLook : public DeclarativeUI::IDrawableLook
{
public:
    explicit DrawableLook(const std::string& name) : mDrawable(name) {}

    void LoadFromXml(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                     const DeclarativeUI::SShared& shared) override;
    void SetContext(DeclarativeUI::QuilvaneContext* context) override { mDrawable.SetContext(context); }
    std::optional<juce::Colour> GetTextColour() const override;
    juce::Font GetFont() const override;
    juce::Justification GetJustification() const override;

    /** Makes this class the maker of the declarative layer's looks. */
    static void RegisterAsDrawableLook();

private:
    ADrawable mDrawable;
};
} // namespace Quilvane::JuceQuilvaneLib
