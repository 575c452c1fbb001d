#include "widgets/cables/StackableCableInput.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
JackRing RingOf(int width, int height, bool hovered)
{
    const float d = static_cast<float>(std::min(width, height));
    const float third = 0.33333334f * d;
    return {static_cast<float>(width / 2) - third, static_cast<float>(height / 2) - third, 0.6666667f * d,
            (hovered ? 0.12f : 0.08f) * d};
}

void PaintJackRing(juce::Graphics& g, const juce::Component& jack, bool highlighted, bool hovered, juce::Colour colour)
{
    if (!highlighted)
        return;
    const JackRing ring = RingOf(jack.getWidth(), jack.getHeight(), hovered);
    g.setColour(hovered ? colour.interpolatedWith(juce::Colours::white, 0.4f) : colour);
    g.drawEllipse(ring.mX, ring.mY, ring.mSize, ring.mSize, ring.mThickness);
}

void RegisterHighlightSlot(DeclarativeUI::SmartComponent& jack, juce::Colour& colour)
{
    jack.RegisterSlot("SetHighlightColor", DeclarativeUI::e_void_string,
                      DeclarativeUI::SlotFunction<void(const std::string&)>([&colour](const std::string& text) {
                          const auto argb = AColour::TryParseHexColour(text);
                          colour = juce::Colour(argb.value_or(0x00ffffffu));
                      }));
}

StackableCableInput::StackableCableInput(const std::string& name)
    : CableInput(name), mHighlightColour(juce::Colour::fromHSV(0.0f, 1.0f, 1.0f, 1.0f).withAlpha(juce::uint8(153)))
{
    RegisterHighlightSlot(*this, mHighlightColour);
}

std::int32_t StackableCableInput::AddCable()
{
    mFree = false;
    return 0;
}

void StackableCableInput::PaintBackground(juce::Graphics& g)
{
    PaintJackRing(g, *this, mHighlighted, mHovered, mHighlightColour);
}

std::unique_ptr<DeclarativeUI::SmartComponent> StackableCableInput::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                                  const std::string& name,
                                                                                  DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    auto input = std::make_unique<StackableCableInput>(name);
    // The list's first id; a lone "param" attribute is its own list.
    input->mParamId = declared.mParamIds.empty() ? declared.mMainParamId : declared.mParamIds.front();
    input->ReadMenuValues(element, style);
    if (const auto colour = AColour::FindColourAttribute("highlight-color", element, style, shared))
        input->mHighlightColour = *colour;
    return input;
}
} // namespace Quilvane::JuceQuilvaneLib
