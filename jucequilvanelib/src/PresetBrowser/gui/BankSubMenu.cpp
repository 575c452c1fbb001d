// The "Copy To Bank" sub-menu of the presets' context menus and its "+ New Bank"
// question. Its actions run in menu and popup callbacks on the message thread:
// none may throw into the event loop, so each catches, logs and (where it has a
// popup) shows what went wrong.

#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/gui/SubMenuDescription.h"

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

SubMenuDescription PresetBrowserController::GetEmptySubMenu()
{
    return SubMenuDescription();
}

bool PresetBrowserController::ConfirmNewBank(const std::string& name, const std::vector<std::string>& paths,
                                             MessagePopup* messagePopup)
{
    std::string refusal;
    try
    {
        refusal = CreateBankAndCopy(name, paths);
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
        ShowRefusal(messagePopup, "Cannot create bank", refusal);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError, "Cannot show the refusal of bank \"", name, "\": ", error.what());
    }
    return false;
}

SubMenuDescription PresetBrowserController::GetBanksSubMenu(const std::vector<std::string>& paths,
                                                            MessagePopup* messagePopup, TextInputPopup* textInput)
{
    std::vector<std::string> banks;
    GetDatabase().Execute("SELECT name FROM Packs WHERE factory = 0", &Database::ReadFirstColumnTexts, &banks);

    juce::PopupMenu menu;
    for (const std::string& bank : banks)
        menu.addItem(juce::String::fromUTF8(bank.c_str()), [this, bank, paths, messagePopup] {
            // A refused copy is shown, not only logged: nothing was copied.
            std::string refusal;
            try
            {
                refusal = CopyPresetsToBank(bank, paths);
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
                ShowRefusal(messagePopup, "Action canceled", refusal);
            }
            catch (const std::exception& error)
            {
                CLog::LogParts(kCategory, CLog::kError, "Cannot show the refusal of bank \"", bank,
                               "\": ", error.what());
            }
        });
    menu.addItem("+ New Bank", [this, paths, messagePopup, textInput] {
        if (textInput == nullptr)
            return;
        try
        {
            textInput->Open([this, paths, messagePopup](
                                const std::string& name) { return ConfirmNewBank(name, paths, messagePopup); },
                            kNewBankText, kNewBankText, kNewBankIcon, kMaxBankNameLength);
            textInput->Show();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts(kCategory, CLog::kError, "Cannot ask for a new bank's name: ", error.what());
        }
    });

    SubMenuDescription description;
    description.subMenus.emplace("Copy To Bank", std::move(menu));
    return description;
}
} // namespace Quilvane::JuceQuilvaneLib
