#include "widgets/common/DrawnSmartComponent.h"

#include "DeclarativeUI/ComponentColours.h"
#include "Utils/XMLUtils.h"

namespace Quilvane::JuceQuilvaneLib
{
DrawnSmartComponent::DrawnSmartComponent(const std::string& name) : SmartComponent(name)
{
}

DrawnSmartComponent::~DrawnSmartComponent() = default;

void DrawnSmartComponent::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                                 DeclarativeUI::SShared& shared)
{
    mReactWhenDisabled = XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, false);
    SetSpecificAttributes(element, style, shared);
}

juce::Colour DrawnSmartComponent::GetDisabledTint() const
{
    return DeclarativeUI::GetDisabledTint(*this);
}

void DrawnSmartComponent::OnDrawableChanged(IDrawable& /*drawable*/)
{
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
