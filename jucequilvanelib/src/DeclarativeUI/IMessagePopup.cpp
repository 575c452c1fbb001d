#include "DeclarativeUI/IMessagePopup.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const char* TitleOfKind(int kind)
{
    switch (kind)
    {
    case IMessagePopup::kSave:
        return "Save";
    case IMessagePopup::kDelete:
        return "Delete";
    case IMessagePopup::kError:
        return "Error";
    case IMessagePopup::kWarning:
        return "Warning";
    default:
        return "Info";
    }
}

bool InRange(int index)
{
    return index >= 0 && index < IMessagePopup::kButtonCount;
}
} // namespace

void IMessagePopup::SetType(int kind)
{
    mKind = kind;
    mTitle = TitleOfKind(kind);
    mMessage.clear();
    for (ButtonEntry& entry : mButtons)
        entry = ButtonEntry{};
    mButtons[0].mLabel = "Ok";
    mButtons[0].mVisible = true;
    mCloseOnlyThroughButton = false;
    UpdateContent();
}

void IMessagePopup::SetTitle(const std::string& text)
{
    mTitle = text;
    UpdateContent();
}

void IMessagePopup::SetMessage(const std::string& text)
{
    mMessage = text;
    UpdateContent();
}

void IMessagePopup::SetButton(int index, const std::string& label, ButtonCallback callback, bool visible, bool closes)
{
    if (!InRange(index))
        return;
    mButtons[index] = ButtonEntry{label, std::move(callback), visible, closes};
    UpdateContent();
}

const std::string& IMessagePopup::GetButtonLabel(int index) const
{
    static const std::string none;
    return InRange(index) ? mButtons[index].mLabel : none;
}

bool IMessagePopup::IsButtonVisible(int index) const
{
    return InRange(index) && mButtons[index].mVisible;
}

bool IMessagePopup::OnButtonClicked(int index)
{
    if (!IsButtonVisible(index))
        return false;
    const bool closes = mButtons[index].mCloses;
    // A copy: the callback may set this very button again.
    const ButtonCallback callback = mButtons[index].mCallback;
    const bool mayClose = callback ? callback() : true;
    if (mayClose && closes)
        Hide();
    return true;
}

void IMessagePopup::OnOutsideClicked()
{
    if (!mCloseOnlyThroughButton)
        Hide();
}
} // namespace Quilvane::JuceQuilvaneLib
