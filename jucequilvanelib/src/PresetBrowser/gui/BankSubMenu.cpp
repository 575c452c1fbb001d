// The "Copy To Bank" sub-menu of the presets' context menus and its "+ New Bank"
// question. Its actions run in menu and popup callbacks on the message thread:
// none may throw into the event loop, so each catches, logs and (where it has a
// popup) shows what went wrong.

#include "PresetBrowser/gui/BankSubMenu.h"

#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBanks.h"

#include "CLog.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/TextInputPopup.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kCategory = "preset";
constexpr const char* kNewBankText = "New bank";
// The icon font's glyph of a new bank (U+EA12).
constexpr const char* kNewBankIcon = "\xEE\xA8\x92";
constexpr int kMaxBankNameLength = 256;

void ShowRefusal(MessagePopup* popup, const std::string& title, const std::string& message)
{
    if (popup == nullptr)
        return;
    popup->Reset(IMessagePopup::kError);
    popup->SetTitle(title);
    popup->SetMessage(message);
    popup->Show();
}
} // namespace

BankSubMenu::BankSubMenu(IBrowserCore& browser, MessagePopup* messagePopup, TextInputPopup* textInput)
    : mBrowser(&browser), mMessagePopup(messagePopup), mTextInput(textInput)
{
}

bool BankSubMenu::ConfirmNewBank(const std::string& name, const std::vector<std::string>& paths) const
{
    std::string refusal;
    try
    {
        refusal = mBrowser->Banks().CreateBankAndCopy(name, paths);
    }
    catch (const std::exception& error)
    {
        refusal = error.what();
    }
    catch (...)
    {
        refusal = "Unknown error";
    }
    if (refusal.empty())
        return true;
    CLog::LogParts(kCategory, CLog::kError, "Cannot create bank \"", name, "\": ", refusal);
    try
    {
        ShowRefusal(mMessagePopup, "Cannot create bank", refusal);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError, "Cannot show the refusal of bank \"", name, "\": ", error.what());
    }
    return false;
}

void BankSubMenu::CopyToBank(const std::string& bank, const std::vector<std::string>& paths) const
{
    // A refused copy is shown, not only logged: nothing was copied.
    std::string refusal;
    try
    {
        refusal = mBrowser->Banks().CopyPresetsToBank(bank, paths);
    }
    catch (const std::exception& error)
    {
        refusal = error.what();
    }
    if (refusal.empty())
        return;
    CLog::LogParts(kCategory, CLog::kError, "Cannot copy to bank \"", bank, "\": ", refusal);
    try
    {
        ShowRefusal(mMessagePopup, "Action canceled", refusal);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError, "Cannot show the refusal of bank \"", bank, "\": ", error.what());
    }
}

void BankSubMenu::AskForNewBank(const std::vector<std::string>& paths) const
{
    if (mTextInput == nullptr)
        return;
    try
    {
        const BankSubMenu menu = *this;
        mTextInput->Open([menu, paths](const std::string& name) { return menu.ConfirmNewBank(name, paths); },
                         kNewBankText, kNewBankText, kNewBankIcon, kMaxBankNameLength);
        mTextInput->Show();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError, "Cannot ask for a new bank's name: ", error.what());
    }
}

SubMenuDescription BankSubMenu::Build(const std::vector<std::string>& paths) const
{
    const BankSubMenu menu = *this;
    juce::PopupMenu banks;
    for (const std::string& bank : mBrowser->Banks().GetUserBankNames())
        banks.addItem(juce::String::fromUTF8(bank.c_str()), [menu, bank, paths] { menu.CopyToBank(bank, paths); });
    banks.addItem("+ New Bank", [menu, paths] { menu.AskForNewBank(paths); });

    SubMenuDescription description;
    description.subMenus.emplace("Copy To Bank", std::move(banks));
    return description;
}
} // namespace Quilvane::JuceQuilvaneLib
