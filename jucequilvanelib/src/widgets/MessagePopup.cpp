#include "widgets/MessagePopup.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/WidgetFactory.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kPadding = 16;
constexpr int kTitleHeight = 26;
constexpr int kButtonHeight = 28;
constexpr int kButtonWidth = 96;
constexpr int kGap = 10;
constexpr int kMaxBoxWidth = 480;
constexpr int kMinBoxWidth = 160;
const juce::Colour kDim(0x80000000);
const juce::Colour kBoxFill(0xFF2B2B2B);
const juce::Colour kBoxOutline(0xFF8A8A8A);

/** The height of the text wrapped to `width` in the label's font. */
int WrappedHeight(const juce::Label& label, int width)
{
    if (label.getText().isEmpty() || width <= 0)
        return 0;
    juce::AttributedString text;
    text.append(label.getText(), label.getFont(), juce::Colours::white);
    text.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(text, static_cast<float>(width));
    return static_cast<int>(std::ceil(layout.getHeight())) + 4;
}
} // namespace

MessagePopup::MessagePopup(const std::string& name) : SmartComponent(name)
{
    mTitleLabel.setFont(juce::Font(17.0f, juce::Font::bold));
    mTitleLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mTitleLabel.setJustificationType(juce::Justification::centredLeft);
    mMessageLabel.setFont(juce::Font(14.0f));
    mMessageLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mMessageLabel.setJustificationType(juce::Justification::topLeft);
    mMessageLabel.setMinimumHorizontalScale(1.0f);
    for (juce::Label* label : {&mTitleLabel, &mMessageLabel})
    {
        // Clicks on the texts count as clicks inside the box.
        label->setInterceptsMouseClicks(false, false);
        label->setBorderSize({});
        addAndMakeVisible(*label);
    }
    for (int index = 0; index < kButtonCount; ++index)
    {
        auto button = std::make_unique<juce::TextButton>();
        button->onClick = [this, index] {
            DeclarativeUI::RunGuarded("Message popup button", [this, index] { OnButtonClicked(index); });
        };
        addChildComponent(*button);
        mButtons[static_cast<std::size_t>(index)] = std::move(button);
    }
    setVisible(false);
    SetType(kInfo);
}

MessagePopup::~MessagePopup() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> MessagePopup::Create(const rapidxml::xml_node<>* /*element*/,
                                                                    const std::string& name,
                                                                    DeclarativeUI::SShared& /*shared*/)
{
    return std::make_unique<MessagePopup>(name);
}

void MessagePopup::Show()
{
    if (!isVisible())
        mFocusBefore = juce::Component::getCurrentlyFocusedComponent();
    if (const juce::Component* parent = getParentComponent())
        setBounds(parent->getLocalBounds());
    LayoutBox();
    setVisible(true);
    toFront(false);
    repaint();
}

void MessagePopup::Hide()
{
    if (!isVisible())
        return;
    setVisible(false);
    if (juce::Component* focus = mFocusBefore.getComponent(); focus != nullptr && focus->isShowing())
        focus->grabKeyboardFocus();
    mFocusBefore = nullptr;
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    setVisible(false);
}

void MessagePopup::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (isVisible())
        Show();
    else
        LayoutBox();
}

void MessagePopup::UpdateContent()
{
    mTitleLabel.setText(GetTitleText(), juce::dontSendNotification);
    mMessageLabel.setText(GetMessageText(), juce::dontSendNotification);
    mMessageLabel.setVisible(!GetMessageText().empty());
    for (int index = 0; index < kButtonCount; ++index)
    {
        juce::TextButton& button = *mButtons[static_cast<std::size_t>(index)];
        button.setButtonText(GetButtonLabel(index));
        button.setVisible(IsButtonVisible(index));
    }
    LayoutBox();
    repaint();
}

void MessagePopup::LayoutBox()
{
    const auto area = getLocalBounds();
    const int boxWidth = std::clamp(area.getWidth() - 2 * kPadding, kMinBoxWidth, kMaxBoxWidth);
    const int textWidth = boxWidth - 2 * kPadding;
    const int messageHeight = WrappedHeight(mMessageLabel, textWidth);
    const int boxHeight =
        kPadding + kTitleHeight + kGap + messageHeight + (messageHeight > 0 ? kGap : 0) + kButtonHeight + kPadding;
    mBox = juce::Rectangle<int>(boxWidth, boxHeight).withCentre(area.getCentre());

    auto inner = mBox.reduced(kPadding);
    mTitleLabel.setBounds(inner.removeFromTop(kTitleHeight));
    inner.removeFromTop(kGap);
    mMessageLabel.setBounds(inner.removeFromTop(messageHeight));
    // The visible buttons sit in one row at the right, in index order.
    auto row = inner.removeFromBottom(kButtonHeight);
    for (int index = kButtonCount - 1; index >= 0; --index)
    {
        juce::TextButton& button = *mButtons[static_cast<std::size_t>(index)];
        if (!button.isVisible())
            continue;
        button.setBounds(row.removeFromRight(kButtonWidth));
        row.removeFromRight(kGap);
    }
}

void MessagePopup::paint(juce::Graphics& g)
{
    g.fillAll(kDim);
    g.setColour(kBoxFill);
    g.fillRect(mBox);
    g.setColour(kBoxOutline);
    g.drawRect(mBox, 1);
}

void MessagePopup::resized()
{
    LayoutBox();
}

void MessagePopup::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (event.mouseWasClicked() && !mBox.contains(event.getPosition()))
        OnOutsideClicked();
}

void RegisterPopupWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("message-popup", {DeclarativeUI::WidgetRegistry::Adapt(&MessagePopup::Create), true});
}
} // namespace Quilvane::JuceQuilvaneLib
