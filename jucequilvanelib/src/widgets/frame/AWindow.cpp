#include "widgets/frame/AWindow.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"

#include "ALookAndFeel.h"
#include "CException.h"

#include <algorithm>
#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
AWindow::AWindowAttributes AWindow::AWindowAttributes::Defaults()
{
    AWindowAttributes attributes;
    const AColour& colours = *AColour::GetInstance();
    attributes.mTitleBackground = colours.GetColour("window-title-bg");
    attributes.mTitleText = colours.GetColour("window-title-text");
    attributes.mTitleSeparator = colours.GetColour("window-title-text-inactive");
    return attributes;
}

AWindow::AWindow(const std::string& name, const AWindowAttributes& attributes)
    : ATopLevelComponent(name, kCenterOnOpening), mTitle(attributes.mTitle), mTitleHeight(attributes.mTitleHeight),
      mShowCloseButton(attributes.mShowCloseButton), mTitleTextX(attributes.mTitleTextX),
      mTitleBackground(attributes.mTitleBackground), mTitleText(attributes.mTitleText),
      mTitleSeparator(attributes.mTitleSeparator)
{
    mCloseButton = std::make_unique<Button>(name + "_Close", false);
    const int side = attributes.mCloseButtonSize != 0 ? attributes.mCloseButtonSize : std::max(mTitleHeight, 50) - 10;
    mCloseButton->setSize(side, side);
    mCloseButton->SetTextColour(mTitleText);
    if (mTitleText.getAlpha() != 0)
        mCloseButton->SetHoverColour(attributes.mCloseButtonHover);
    if (auto* look = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel()))
        mCloseButton->SetFont(look->GetIconFont());
    mCloseButton->SetText("\xEE\xA4\x85");
    mCloseButton->SetBackgroundColour(mTitleBackground);
    mCloseButton->setVisible(mShowCloseButton);
    addChildComponent(*mCloseButton);
    mCloseButton->AddListener(this);
    mComponents.insert(mCloseButton.get());
    mFill = AColour::GetInstance()->GetColour("window-bg");
    using namespace DeclarativeUI;
    RegisterSlot("CloseOrOpenCloseButton", e_void_int, SlotFunction<void(int)>([this](int value) {
                     mShowCloseButton = value == 0;
                     if (mCloseButton != nullptr)
                         mCloseButton->setVisible(mShowCloseButton);
                 }));
}

AWindow::~AWindow()
{
    if (mCloseButton != nullptr)
    {
        mCloseButton->RemoveListener(this);
        mComponents.erase(mCloseButton.get());
        // The child table must not keep the button that goes now.
        mChildEntries.erase(std::remove_if(mChildEntries.begin(), mChildEntries.end(),
                                           [this](const ChildEntry& e) { return e.mComponent == mCloseButton.get(); }),
                            mChildEntries.end());
        mCloseButton.reset();
    }
}

bool AWindow::RegisterSlotImpl(const std::string& name)
{
    return ATopLevelComponent::RegisterSlotImpl(name);
}

std::unique_ptr<DeclarativeUI::SmartComponent> AWindow::Create(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    AWindowAttributes attributes = AWindowAttributes::Defaults();
    if (XMLUtils::FindAttributeWithFallback("window-title", element, style) == nullptr)
        QUILVANE_THROW("Attribute (window-title) required not defined");
    attributes.mTitle = XMLUtils::GetExpandedAttribute(element, "window-title", shared, "", style);
    attributes.mTitleHeight =
        XMLUtils::GetIntAttributeMax("title-height", element, style, shared, attributes.mTitleHeight, 2147483647);
    attributes.mShowCloseButton = XMLUtils::GetBoolAttribute("show-close-button", element, style, shared, true);
    const auto colour = [&](const char* attribute, juce::Colour& into) {
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            into = *found;
    };
    colour("title-bg-color", attributes.mTitleBackground);
    colour("title-text-color", attributes.mTitleText);
    colour("close-button-hover-color", attributes.mCloseButtonHover);
    colour("title-separator-color", attributes.mTitleSeparator);
    attributes.mTitleTextX = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("title-text-x", element, style, shared, attributes.mTitleTextX, FLT_MAX));
    attributes.mCloseButtonSize =
        XMLUtils::GetIntAttributeMax("close-button-size", element, style, shared, 0, 2147483647);
    auto window = std::make_unique<AWindow>(name, attributes);
    window->SetSpecificAttributes(element, name, shared);
    return window;
}

void AWindow::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mCloseButton->SetRenderingContext(GetRenderingContext());
    mCloseButton->setVisible(mShowCloseButton);
    const int side = mCloseButton->getWidth();
    const int x = getWidth() - side - (mTitleHeight - side) / 2;
    const int y = (mTitleHeight - side) / 2;
    addChildComponent(*mCloseButton);
    mCloseButton->setTopLeftPosition(x, y);
    const bool entered = std::any_of(mChildEntries.begin(), mChildEntries.end(),
                                     [this](const ChildEntry& e) { return e.mComponent == mCloseButton.get(); });
    if (!entered)
        AddChildEntry(mCloseButton.get());
    mTitleFraction = getHeight() > 0 ? static_cast<float>(mTitleHeight) / static_cast<float>(getHeight()) : 0.0f;
}

int AWindow::GetTitleBarHeight() const
{
    return static_cast<int>(static_cast<float>(getHeight()) * mTitleFraction);
}

void AWindow::paint(juce::Graphics& g)
{
    g.fillAll(mFill);
    ATopLevelComponent::paint(g);
    const int titleBar = GetTitleBarHeight();
    g.setColour(mTitleBackground);
    g.fillRect(0, 0, getWidth(), titleBar);
    if (mTitleSeparator.getAlpha() != 0)
    {
        g.setColour(mTitleSeparator);
        g.fillRect(juce::Rectangle<float>(16.0f, static_cast<float>(getHeight()) * mTitleFraction,
                                          static_cast<float>(getWidth() - 32), 1.0f));
    }
    g.setColour(mTitleText);
    if (mTitleTextX < 0.0f)
        g.drawText(mTitle, juce::Rectangle<int>(0, 0, getWidth(), titleBar), juce::Justification::centred, false);
    else
    {
        const int x = static_cast<int>(mTitleTextX * GetRenderScale());
        g.drawText(mTitle, juce::Rectangle<int>(x, 0, getWidth() - x, titleBar), juce::Justification::centredLeft,
                   false);
    }
}

void AWindow::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (mCloseButton != nullptr && component == mCloseButton.get())
    {
        Hide();
        return;
    }
    ATopLevelComponent::OnClick(component);
}

void AWindow::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ATopLevelComponent::OnComponentDeleted(component);
}
} // namespace Quilvane::JuceQuilvaneLib
