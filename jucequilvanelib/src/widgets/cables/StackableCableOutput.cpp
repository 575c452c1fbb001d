#include "widgets/cables/StackableCableOutput.h"

#include "widgets/cables/StackableCableInput.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
StackableCableOutput::StackableCableOutput(const std::string& name)
    : CableOutput(name), mHighlightColour(juce::Colour::fromHSV(0.36f, 1.0f, 1.0f, 1.0f).withAlpha(juce::uint8(153)))
{
    RegisterHighlightSlot(*this, mHighlightColour);
}

void StackableCableOutput::PaintBackground(juce::Graphics& g)
{
    PaintJackRing(g, *this, mHighlighted, mHovered, mHighlightColour);
}

std::unique_ptr<DeclarativeUI::SmartComponent> StackableCableOutput::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                                   const std::string& name,
                                                                                   DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    auto output = std::make_unique<StackableCableOutput>(name);
    output->ReadOutput(element, style, shared);
    output->mMaximum = XMLUtils::GetOptionalIntAttributeMax("stack-max", element, style, shared, INT_MAX).value_or(1);
    if (const auto colour = AColour::FindColourAttribute("highlight-color", element, style, shared))
        output->mHighlightColour = *colour;
    return output;
}
} // namespace Quilvane::JuceQuilvaneLib
