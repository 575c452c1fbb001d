#include "widgets/frame/ATopLevelComponent.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

namespace Quilvane::JuceQuilvaneLib
{
void ATopLevelComponent::TransparentPanel::mouseDown(const juce::MouseEvent& /*event*/)
{
    const auto listeners = mListeners;
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        listener->OnClick(this);
}

ATopLevelComponent::ATopLevelComponent(const std::string& name, std::uint8_t options)
    : SmartComponent(name), ISmartComponentListener(name), mPanel(name + "_TransparentPanel"), mOptions(options)
{
    mPanel.AddListener(this);
    setWantsKeyboardFocus(true);
    setVisible(false);
}

ATopLevelComponent::~ATopLevelComponent()
{
    // The children go while this top-level is still whole: the ones it
    // listens to tell it that they go.
    mChildEntries.clear();
    while (!mOwnedChildren.empty())
        mOwnedChildren.pop_back();
    mPanel.RemoveListener(this);
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

void ATopLevelComponent::SetOption(Option option, bool on)
{
    mOptions = static_cast<std::uint8_t>(on ? (mOptions | option) : (mOptions & ~option));
}

void ATopLevelComponent::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& /*name*/,
                                               DeclarativeUI::SShared& shared)
{
    if (element == nullptr)
        return;
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::pair<const char*, Option> options[] = {{"close-on-click", kCloseOnClick},
                                                      {"close-on-escape", kCloseOnEscape},
                                                      {"darkening-parent", kDarkeningParent},
                                                      {"center-on-opening", kCenterOnOpening},
                                                      {"capture-all-keys", kCaptureAllKeys}};
    for (const auto& [attribute, option] : options)
        if (XMLUtils::FindAttributeWithFallback(attribute, element, style) != nullptr)
            SetOption(option, XMLUtils::GetBoolAttribute(attribute, element, style, shared, false));
    if (HasOption(kDarkeningParent))
        if (const auto* colour = XMLUtils::FindAttributeWithFallback("darkening-color", element, style))
            mOverlayColour = AColour::GetColourFromAttribute(colour, shared);
    if (XMLUtils::FindAttributeWithFallback("disable-transparent-overlay", element, style) != nullptr)
        mOverlayDisabled = XMLUtils::GetBoolAttribute("disable-transparent-overlay", element, style, shared, false);
}

void ATopLevelComponent::UpdateAfterChildrenLoading()
{
    auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (parent == nullptr)
    {
        mParent = nullptr;
        QUILVANE_THROW("The parent component of toplevel " + GetName() + " should be a smartcomponent");
    }
    mParent = parent;
    mParent->AddListener(this);
    setVisible(false);
    if (mOverlayDisabled)
        return;
    mParent->addChildComponent(mPanel);
    mPanel.setVisible(false);
}

void ATopLevelComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (isShowing())
        Show();
    else
        UpdateReferencePosition();
}

void ATopLevelComponent::UpdateReferencePosition()
{
    const DeclarativeUI::ReferencePosition& rule = mReferencePosition;
    if (mParent != nullptr && rule.mChangeComponentPosition && rule.mPositionX >= 0.0f && rule.mPositionY >= 0.0f)
    {
        setTopLeftPosition(static_cast<int>(static_cast<float>(mParent->getWidth()) * rule.mPositionX),
                           static_cast<int>(static_cast<float>(mParent->getHeight()) * rule.mPositionY));
        mPanel.setSize(mParent->getWidth(), mParent->getHeight());
        return;
    }
    if (!HasOption(kCenterOnOpening) || mParent == nullptr)
        return;
    setTopLeftPosition(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2);
    mPanel.setSize(mParent->getWidth(), mParent->getHeight());
}

void ATopLevelComponent::Show()
{
    if (mParent == nullptr)
        return;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != this && !isParentOf(focused))
        mFocusHolder = focused;
    mPanel.setSize(mParent->getWidth(), mParent->getHeight());
    mPanel.mColour = HasOption(kDarkeningParent) ? mOverlayColour : juce::Colour(0x00FFFFFF);
    if (mPanel.getParentComponent() != nullptr)
        mPanel.setVisible(true);
    setVisible(true);
    UpdateReferencePosition();
    if (mPanel.getParentComponent() != nullptr)
        mPanel.toFront(false);
    setAlwaysOnTop(true);
    toFront(false);
    if (isShowing())
        grabKeyboardFocus();
}

void ATopLevelComponent::Hide()
{
    mPanel.setVisible(false);
    setAlwaysOnTop(false);
    juce::Component* holder = mFocusHolder.getComponent();
    mFocusHolder = nullptr;
    setVisible(false);
    if (holder != nullptr && holder->isShowing())
        holder->grabKeyboardFocus();
}

bool ATopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    const auto modifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier |
                           juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().testFlags(modifiers) &&
        HasOption(kCloseOnEscape))
    {
        Hide();
        return true;
    }
    return SmartComponent::keyPressed(key) || HasOption(kCaptureAllKeys);
}

void ATopLevelComponent::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component != &mPanel)
        return;
    CLog::LogParts("gui", CLog::kInfo, "Click on transparent panel ", mPanel.GetName());
    if (HasOption(kCloseOnClick))
        Hide();
}

void ATopLevelComponent::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mParent)
        mParent = nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib
