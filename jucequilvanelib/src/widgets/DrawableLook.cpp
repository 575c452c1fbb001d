#include "widgets/DrawableLook.h"

namespace Quilvane::JuceQuilvaneLib
{
void DrawableLook::LoadFromXml(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               const DeclarativeUI::SShared& shared)
{
    mDrawable.InitFromXML(element, style, shared, "", false);
}

std::optional<juce::Colour> DrawableLook::GetTextColour() const
{
    // A colour that no drawable sets resolves to transparent black.
    const juce::Colour colour = mDrawable.GetTextPart().GetColour();
    if (colour.getARGB() == 0x00000000u)
        return std::nullopt;
    return colour;
}

juce::Font DrawableLook::GetFont() const
{
    // The drawable's typeface at its size taken as the font's height (14 when
    // nothing sets a size), the height the panel is laid out by.
    const TextDrawable& text = mDrawable.GetTextPart();
    return text.GetFont().withHeight(text.GetFontSize());
}

juce::Justification DrawableLook::GetJustification() const
{
    return juce::Justification(mDrawable.GetTextPart().GetJustification());
}

void DrawableLook::RegisterAsDrawableLook()
{
    DeclarativeUI::IDrawableLook::GetMaker() = [](const std::string& name) {
        return std::unique_ptr<DeclarativeUI::IDrawableLook>(std::make_unique<DrawableLook>(name));
    };
}
} // namespace Quilvane::JuceQuilvaneLib
