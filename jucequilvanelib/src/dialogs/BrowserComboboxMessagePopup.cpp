#include "dialogs/BrowserComboboxMessagePopup.h"

#include "Utils/KeyModifiers.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kPackNameLength = 32;

using KeyModifiers::NoModifier;
} // namespace

BrowserComboboxMessagePopup::BrowserComboboxMessagePopup(const std::string& name)
    : TopLevelMessagePopup(name, kCloseOnEscape | kDarkeningParent | kCenterOnOpening)
{
}

BrowserComboboxMessagePopup::~BrowserComboboxMessagePopup()
{
    stopTimer();
    if (mCombobox != nullptr)
        mCombobox->RemoveListener(this);
}

void BrowserComboboxMessagePopup::UpdateAfterChildrenLoading()
{
    TopLevelMessagePopup::UpdateAfterChildrenLoading();
    mCombobox = &FindMandatoryChild<BrowserCombobox>("BrowserComboboxMessagePopup Save Pack Selector",
                                                     "Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup",
                                                     __FILE__, __LINE__);
    SetButton(
        0, "Ok", [this] { return Accept(); }, true, true);
    SetButton(1, "Cancel", nullptr, true, true);
    mCombobox->AddListener(this);
    if (TextBox* box = GetTextBox())
    {
        box->AddListener(this);
        box->SetInputRestriction(kPackNameLength, kDialogNameCharacters);
        // The popup keeps the keyboard focus (its keys are Return and Escape):
        // putting the box into editing does not hand the focus to its editor.
        box->SetFocusEditorOnEditingState(false);
    }
    if (Button* ok = GetButtonComponent(0))
        ok->AddListener(this);
}

TextBox* BrowserComboboxMessagePopup::GetTextBox() const
{
    return mCombobox != nullptr ? mCombobox->GetTextBox() : nullptr;
}

bool BrowserComboboxMessagePopup::Accept()
{
    const TextBox* box = GetTextBox();
    const std::string typed = box != nullptr ? box->GetText() : std::string();
    if (mAcceptCallback)
    {
        // A copy: the callback may set another one.
        const auto accept = mAcceptCallback;
        accept(typed.empty() ? mDefaultName : typed);
    }
    return true;
}

void BrowserComboboxMessagePopup::OnReturnKeyPressed(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    const TextBox* box = GetTextBox();
    const std::string name = component->GetName();
    if (name != GetName() && name != (box != nullptr ? box->GetName() : std::string()))
        return;
    DeclarativeUI::RunGuarded("BrowserComboboxMessagePopup accept", [this] { Accept(); });
    Hide();
}

bool BrowserComboboxMessagePopup::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && NoModifier(key))
    {
        OnReturnKeyPressed(this);
        return true;
    }
    return TopLevelMessagePopup::keyPressed(key);
}

void BrowserComboboxMessagePopup::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && (component == GetButtonComponent(0) || component == GetButtonComponent(1)))
        ClickButton(component);
}

void BrowserComboboxMessagePopup::Show()
{
    TopLevelMessagePopup::Show();
    if (mCombobox != nullptr)
        startTimer(500);
}

void BrowserComboboxMessagePopup::Hide()
{
    stopTimer();
    TopLevelMessagePopup::Hide();
}

void BrowserComboboxMessagePopup::timerCallback()
{
    stopTimer();
    if (TextBox* box = GetTextBox())
        box->SetEditingState(true);
    if (isShowing())
        grabKeyboardFocus();
}
} // namespace Quilvane::JuceQuilvaneLib
