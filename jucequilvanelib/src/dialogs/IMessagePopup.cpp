// The message-popup face's behaviour. Its declaration stays with the core,
// where the root view reaches the error popup through it; the behaviour lives
// with the popups because it wires their buttons.
#include "DeclarativeUI/IMessagePopup.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
struct KindLook
{
    const char* mTitle;
    const char* mIcon; // a private-use glyph of the title icon's font, as UTF-8
};

KindLook LookOfKind(int kind)
{
    switch (kind)
    {
    case IMessagePopup::kSave:
        return {"Save", "\xEE\xA8\x9C"}; // U+EA1C
    case IMessagePopup::kDelete:
        return {"Delete", "\xEE\xA8\x8A"}; // U+EA0A
    case IMessagePopup::kError:
        return {"Error", "\xEE\xA4\x8E"};
    case IMessagePopup::kWarning:
        return {"Warning", "\xEE\xA4\x8E"};
    default:
        return {"Info", "\xEE\xA4\x8E"}; // U+E90E, also for errors and warnings
    }
}

bool InRange(int index)
{
    return index >= 0 && index < IMessagePopup::kButtonCount;
}

std::size_t Slot(int index)
{
    return static_cast<std::size_t>(index);
}
} // namespace

int IMessagePopup::MessageHeight(const std::string& text, int width)
{
    if (text.empty() || width <= 0)
        return 0;
    juce::AttributedString attributed;
    attributed.append(juce::String::fromUTF8(text.c_str()), juce::Font(14.0f), juce::Colours::white);
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, static_cast<float>(width));
    return static_cast<int>(std::ceil(layout.getHeight())) + 4;
}

void IMessagePopup::Reset(int kind)
{
    const KindLook look = LookOfKind(kind);
    mKind = kind;
    mTitle = look.mTitle;
    mTitleIcon = look.mIcon;
    mMessage.clear();
    for (ButtonEntry& entry : mButtons)
        entry = ButtonEntry{};
    mButtons[0].mLabel = "Ok";
    mButtons[0].mVisible = true;
    mCloseOnlyThroughButton = false;
    mCheckboxAction = nullptr;
    mCheckboxButtons.clear();
    if (mCheckbox != nullptr)
        mCheckbox->SetToggleState(false);
    if (mCheckboxContainer != nullptr)
        mCheckboxContainer->setVisible(false);
    ApplyToComponents();
    UpdateContent();
}

void IMessagePopup::InitComponents()
{
    auto* popup = dynamic_cast<DeclarativeUI::SmartComponent*>(&GetComponent());
    const std::string name = GetComponent().getName().toStdString();
    const std::string type = GetTypeName();
    if (popup == nullptr || name.find(type) == std::string::npos)
        QUILVANE_THROW("Popup title must have the format \"<some optional string> " + type + "\"");
    const auto find = [popup, &name](const std::string& part) {
        return dynamic_cast<DeclarativeUI::SmartComponent*>(popup->FindChild(name + " " + part, true));
    };
    mTitleComponent = find("Title");
    mTitleIconComponent = find("Title Icon");
    mMessageComponent = find("Message");
    if (mTitleComponent == nullptr || mMessageComponent == nullptr)
        QUILVANE_THROW("Missing mandatory component in IMessagePopup");
    mSeparator = find("Separator");
    mCheckboxContainer = find("Checkbox Container");
    mCheckbox = dynamic_cast<ButtonBase*>(find("Checkbox"));
    mCheckboxText = find("Checkbox Text");
    auto* listener = dynamic_cast<DeclarativeUI::ISmartComponentListener*>(popup);
    for (int index = 0; index < kButtonCount; ++index)
    {
        Button* button = dynamic_cast<Button*>(find("Buttons " + std::to_string(index + 1)));
        mButtonComponents[Slot(index)] = button;
        if (button != nullptr && listener != nullptr)
            button->AddListener(listener);
    }
    mComponentsFound = true;
    Reset(kInfo);
}

void IMessagePopup::SetTitle(const std::string& text)
{
    mTitle = text;
    ApplyToComponents();
    UpdateContent();
}

void IMessagePopup::SetTitleIcon(const std::string& glyph)
{
    mTitleIcon = glyph;
    ApplyToComponents();
    UpdateContent();
}

void IMessagePopup::SetMessage(const std::string& text)
{
    mMessage = text;
    ApplyToComponents();
    ResizeToMessage();
    UpdateContent();
}

void IMessagePopup::SetButton(int index, const std::string& label, ButtonCallback callback, bool visible, bool closes)
{
    if (!InRange(index))
        return;
    mButtons[Slot(index)] = ButtonEntry{label, std::move(callback), visible, closes};
    ApplyToComponents();
    UpdateContent();
}

void IMessagePopup::SetCheckbox(const std::string& text, std::function<void()> action, std::vector<int> buttons)
{
    mCheckboxAction = std::move(action);
    mCheckboxButtons = std::move(buttons);
    if (mCheckbox != nullptr)
        mCheckbox->SetToggleState(false);
    if (mCheckboxText != nullptr)
        mCheckboxText->SetText(text);
    if (mCheckboxContainer != nullptr)
        mCheckboxContainer->setVisible(true);
}

const std::string& IMessagePopup::GetButtonLabel(int index) const
{
    static const std::string none;
    return InRange(index) ? mButtons[Slot(index)].mLabel : none;
}

bool IMessagePopup::IsButtonVisible(int index) const
{
    return InRange(index) && mButtons[Slot(index)].mVisible;
}

Button* IMessagePopup::GetButtonComponent(int index) const
{
    return InRange(index) ? mButtonComponents[Slot(index)] : nullptr;
}

bool IMessagePopup::OnButtonClicked(int index)
{
    if (!IsButtonVisible(index))
        return false;
    if (mCheckboxAction && mCheckbox != nullptr && mCheckbox->GetToggleState() &&
        std::find(mCheckboxButtons.begin(), mCheckboxButtons.end(), index) != mCheckboxButtons.end())
    {
        // A copy: the action may set the checkbox again.
        const auto action = mCheckboxAction;
        action();
    }
    const bool closes = mButtons[Slot(index)].mCloses;
    // A copy: the callback may set this very button again.
    const ButtonCallback callback = mButtons[Slot(index)].mCallback;
    const bool mayClose = callback ? callback() : true;
    if (mayClose && closes)
        Hide();
    return true;
}

bool IMessagePopup::OnButtonClicked(const juce::Component* component)
{
    if (component == nullptr)
        return false;
    for (int index = 0; index < kButtonCount; ++index)
        if (mButtonComponents[Slot(index)] == component)
            return OnButtonClicked(index);
    return false;
}

void IMessagePopup::OnOutsideClicked()
{
    if (!mCloseOnlyThroughButton)
        Hide();
}

void IMessagePopup::StoreHeightBesidesMessage()
{
    if (mResizing)
        return;
    const int message = mMessageComponent != nullptr ? mMessageComponent->getHeight() : 0;
    mHeightBesidesMessage = GetComponent().getHeight() - message;
}

void IMessagePopup::ApplyToComponents()
{
    if (!mComponentsFound)
        return;
    if (mTitleComponent != nullptr)
        mTitleComponent->SetText(mTitle);
    if (mTitleIconComponent != nullptr)
        mTitleIconComponent->SetText(mTitleIcon);
    if (mMessageComponent != nullptr)
        mMessageComponent->SetText(mMessage);
    for (int index = 0; index < kButtonCount; ++index)
    {
        if (Button* button = mButtonComponents[Slot(index)])
        {
            button->SetText(mButtons[Slot(index)].mLabel);
            button->setVisible(mButtons[Slot(index)].mVisible);
        }
    }
}

void IMessagePopup::ResizeToMessage()
{
    if (!mAutoResize || mMessageComponent == nullptr || mHeightBesidesMessage <= 0)
        return;
    juce::Component& popup = GetComponent();
    const auto message = mMessageComponent->getBounds();
    const int height = MessageHeight(mMessage, message.getWidth());
    const int delta = height - message.getHeight();
    if (delta == 0)
        return;
    mResizing = true;
    // The parts below the message move with its bottom edge.
    for (juce::Component* child : popup.getChildren())
        if (child != mMessageComponent && child->getY() >= message.getBottom())
            child->setTopLeftPosition(child->getX(), child->getY() + delta);
    mMessageComponent->setSize(message.getWidth(), height);
    popup.setSize(popup.getWidth(), mHeightBesidesMessage + height);
    mResizing = false;
}
} // namespace Quilvane::JuceQuilvaneLib
