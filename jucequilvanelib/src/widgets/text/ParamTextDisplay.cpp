#include "widgets/text/ParamTextDisplay.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/views/SoftKnob.h"

namespace Quilvane::JuceQuilvaneLib
{
ParamTextDisplay::ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ParamTextDisplay::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const unsigned id = DeclarativeUI::RequireMainParamId(element, name, shared);
    auto display = std::make_unique<ParamTextDisplay>(name, shared.mParamGenerator, id);
    display->UpdateViewFromModel(0);
    return display;
}

void ParamTextDisplay::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                              DeclarativeUI::SShared& shared)
{
    if (auto colour = AColour::FindColourAttribute("text-color", element, style, shared))
        mColour = *colour;
    const double size = XMLUtils::GetDoubleAttributeMax("font-size", element, style, shared, 14.0, 1e6);
    const std::string font = XMLUtils::GetExpandedAttribute(element, "text-font", shared, "", style);
    if (!font.empty())
        mFont = AFont::GetInstance()->LoadTypeface(font);
    if (size > 0.0)
        mFont = mFont.withHeight(static_cast<float>(size));
    mWithUnit = XMLUtils::GetBoolAttribute("unit", element, style, shared, false);
    mSignedPercent = XMLUtils::GetBoolAttribute("signed-percent", element, style, shared, false);
    UpdateViewFromModel(0);
}

void ParamTextDisplay::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetCurrentController();
    if (controller == nullptr)
        return;
    if (mSignedPercent)
        SetText(SoftKnob::SignedPercentText(controller->GetNormalizedValue()));
    else if (controller->IsData())
        SetText(controller->GetDataAsString());
    else
    {
        const std::string unit = mWithUnit ? controller->GetUnitText() : std::string();
        SetText(controller->GetValueText() + (unit.empty() ? std::string() : " " + unit));
    }
    repaint();
}

void ParamTextDisplay::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    g.setColour(mColour);
    g.setFont(mFont);
    g.drawText(juce::String(GetText()), getLocalBounds(), juce::Justification::centred, true);
}

void RegisterParamTextDisplay(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("paramtext", {DeclarativeUI::WidgetRegistry::Adapt(&ParamTextDisplay::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
