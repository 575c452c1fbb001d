#include "widgets/painting/Glower.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kGlowerSource = "jucequilvanelib/src/widgets/painting/Glower";

const rapidxml::xml_attribute<>* RequiredGlowAttribute(const char* attribute, const rapidxml::xml_node<>* element,
                                                       const rapidxml::xml_node<>* style, const std::string& name)
{
    const rapidxml::xml_attribute<>* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
    if (found == nullptr)
        throw CException(name + ": Attribute (" + attribute + ") required not defined", kGlowerSource, __LINE__);
    return found;
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> Glower::Create(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    RequiredGlowAttribute("glow-thickness", element, style, name);
    RequiredGlowAttribute("glow-color", element, style, name);
    auto glower = std::make_unique<Glower>(name);
    glower->mThickness =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("glow-thickness", element, style, shared, 0.0, FLT_MAX));
    glower->mGlowColour =
        AColour::ParseColour(shared, XMLUtils::GetExpandedAttribute(element, "glow-color", shared, "", style));
    return glower;
}

void Glower::UpdateAfterChildrenLoading()
{
    if (const auto height = static_cast<float>(getHeight()); height > 0.0f)
        mThickness /= height;
    if (mChildEntries.size() != 1)
        throw CException("Glower component " + GetName() + " must have only one child.", kGlowerSource, __LINE__);
}

void Glower::DrawPathGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float lineWidth,
                          float glowSize)
{
    constexpr float kAlphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
    constexpr float kWidths[] = {1.0f, 0.8f, 0.65f, 0.4f};
    for (int i = 0; i < 4; ++i)
    {
        g.setColour(colour.withMultipliedAlpha(kAlphas[i]));
        g.strokePath(path, juce::PathStrokeType(kWidths[i] * glowSize, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void Glower::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    if (mChildEntries.empty() || mChildEntries.front().mComponent == nullptr)
        return;
    const juce::Component& child = *mChildEntries.front().mComponent;
    const juce::Rectangle<float> bounds = child.getBounds().toFloat();
    juce::Path outline;
    const auto* smart = dynamic_cast<const SmartComponent*>(&child);
    if (smart != nullptr && smart->GetDrawable().GetRoundedCorners() != 0)
        ADrawable::AddRoundedRectangle(outline, bounds, smart->GetDrawable().GetCornerRadius(),
                                       smart->GetDrawable().GetRoundedCorners());
    else
        outline.addRectangle(bounds);
    DrawPathGlow(g, outline, mGlowColour, 1.0f, mThickness * static_cast<float>(getHeight()));
}
} // namespace Quilvane::JuceQuilvaneLib
