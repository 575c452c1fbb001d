#include "widgets/DrawnSmartComponent.h"

#include "DeclarativeUI/ComponentColours.h"
#include "Utils/XMLUtils.h"
#include "widgets/DrawnControl.h"

namespace Quilvane::JuceQuilvaneLib
{
DrawnSmartComponent::DrawnSmartComponent(const std::string& name)
    : SmartComponent(name), mDrawable(name), mHoverDrawable(name + " hover"), mDisableDrawable(name + " disable")
{
    mHoverDrawable.SetParent(&mDrawable);
    mDisableDrawable.SetParent(&mDrawable);
    for (ADrawable* drawable : {&mDrawable, &mHoverDrawable, &mDisableDrawable})
        drawable->SetRepaintHandler(this);
}

DrawnSmartComponent::~DrawnSmartComponent() = default;

DeclarativeUI::SmartComponent::Outline DrawnSmartComponent::GetOuterOutline() const
{
    return OutlineOf(const_cast<DrawnSmartComponent*>(this)->GetCurrentDrawable().GetShape());
}

DeclarativeUI::SmartComponent::Outline DrawnSmartComponent::GetInnerOutline() const
{
    return OutlineOf(const_cast<DrawnSmartComponent*>(this)->GetCurrentDrawable().GetInnerShape());
}

ADrawable& DrawnSmartComponent::GetCurrentDrawable()
{
    if (!isEnabled())
        return mDisableDrawable;
    return IsHovered() ? mHoverDrawable : mDrawable;
}

bool DrawnSmartComponent::IsHovered() const
{
    return mForcedHover || isMouseOver(false);
}

void DrawnSmartComponent::SetForcedHover(bool forced)
{
    mForcedHover = forced;
    repaint();
}

void DrawnSmartComponent::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                                 DeclarativeUI::SShared& shared)
{
    mDrawable.InitFromXML(element, style, shared, "", false);
    mHoverDrawable.InitFromXML(element, style, shared, "hover-", false);
    mDisableDrawable.InitFromXML(element, style, shared, "disable-", false);
    mReactWhenDisabled = XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, false);
    SetSpecificAttributes(element, style, shared);
}

void DrawnSmartComponent::SetText(const std::string& text)
{
    SmartComponent::SetText(text);
    if (mDrawable.GetText() != text)
        mDrawable.SetText(text);
}

void DrawnSmartComponent::resized()
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    for (ADrawable* drawable : {&mDrawable, &mHoverDrawable, &mDisableDrawable})
        drawable->SetArea(area);
    SmartComponent::resized();
}

void DrawnSmartComponent::PaintBackground(juce::Graphics& g)
{
    GetCurrentDrawable().Paint(g);
}

void DrawnSmartComponent::PaintDisabledTint(juce::Graphics& g)
{
    const juce::Colour tint = GetDisabledTint();
    if (isEnabled() || !IsSet(tint))
        return;
    mDrawable.FillShapeWithColour(g, tint);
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
