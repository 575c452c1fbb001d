#include "dialogs/TextInputPopup.h"

#include "widgets/text/PopupControls.h"

#include <cctype>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Without the leading and trailing bytes that the locale calls white space
    (bytes from 0x80 up never are). */
std::string TrimSpaces(const std::string& text)
{
    const auto space = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && std::isspace(byte) != 0;
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}
} // namespace

TextInputPopup::TextInputPopup(const std::string& name) : TopLevelMessagePopup(name, kDarkeningParent)
{
}

TextInputPopup::~TextInputPopup()
{
    stopTimer();
}

void TextInputPopup::UpdateAfterChildrenLoading()
{
    TopLevelMessagePopup::UpdateAfterChildrenLoading();
    mTextBox = &FindMandatoryChild<TextBox>(GetNamePrefix() + "TextInputPopup Text Entry",
                                            "Missing mandatory TextBox in TextInputPopup", __FILE__, __LINE__);
    SetButton(
        0, "Ok", [this] { return Accept(); }, true, true);
    SetButton(1, "Cancel", nullptr, true, true);
    mTextBox->AddListener(this);
}

void TextInputPopup::Open(Validation validate, const std::string& initialText, const std::string& title,
                          const std::string& titleIcon, int maxLength)
{
    if (GetTitleComponent() != nullptr)
    {
        SetTitle(title);
        if (GetTitleIconComponent() != nullptr)
            SetTitleIcon(titleIcon);
    }
    if (mTextBox != nullptr)
    {
        mTextBox->SetText(initialText);
        mTextBox->SetInputRestriction(maxLength, kDialogNameCharacters);
    }
    mValidate = std::move(validate);
    if (mCancelCallback)
        SetCancelCallback(nullptr);
}

void TextInputPopup::SetCancelCallback(std::function<void()> cancel)
{
    mCancelCallback = std::move(cancel);
    ButtonCallback onCancel;
    if (mCancelCallback)
        onCancel = [this] {
            // A copy: the callback may open the popup again.
            const auto cancelCallback = mCancelCallback;
            cancelCallback();
            return true;
        };
    SetButton(1, "Cancel", std::move(onCancel), true, true);
}

bool TextInputPopup::Accept()
{
    if (!mValidate || mTextBox == nullptr)
        return true;
    return mValidate(TrimSpaces(mTextBox->GetText()));
}

void TextInputPopup::Show()
{
    TopLevelMessagePopup::Show();
    if (mTextBox != nullptr)
        startTimer(500);
}

void TextInputPopup::Hide()
{
    stopTimer();
    TopLevelMessagePopup::Hide();
    if (mTextBox != nullptr)
        mTextBox->SetEditingState(false);
}

void TextInputPopup::timerCallback()
{
    stopTimer();
    if (mTextBox == nullptr)
        return;
    mTextBox->SetEditingState(true);
    if (mTextBox->IsEditable() && mTextBox->isEnabled())
    {
        mTextBox->GetEditor().moveCaretToEnd(false);
        mTextBox->repaint();
    }
}

void TextInputPopup::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox)
        TopLevelMessagePopup::OnClick(component);
}

void TextInputPopup::OnReturnKeyPressed(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox || mTextBox == nullptr)
        return;
    bool accepted = false;
    DeclarativeUI::RunGuarded("TextInputPopup validation", [this, &accepted] {
        // The text as it was typed: Return does not trim it.
        accepted = !mValidate || mValidate(mTextBox->GetText());
    });
    if (accepted)
        Hide();
}

bool TextInputPopup::OnEscapeKeyPressed(DeclarativeUI::SmartComponent* /*component*/)
{
    Hide();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
