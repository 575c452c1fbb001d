#pragma once
// The "Copy To Bank" sub-menu of the presets' context menus and its "+ New Bank"
// question, over the browser controller's bank commands.

#include "PresetBrowser/gui/SubMenuDescription.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MessagePopup;
class IBrowserCore;
class TextInputPopup;

class BankSubMenu
{
public:
    /** The popups (may be null) belong to the GUI tree and must outlive the menu. */
    BankSubMenu(IBrowserCore& browser, MessagePopup* messagePopup, TextInputPopup* textInput);

    /** One item per user bank, then "+ New Bank", which asks for the name in the text-input
        popup; a refusal is shown in the message popup. */
    SubMenuDescription Build(const std::vector<std::string>& paths) const;
    /** "+ New Bank" confirmed with `name`: creates the bank and copies the presets into it
        (true), or shows "Cannot create bank" with the reason (false). Never throws. */
    bool ConfirmNewBank(const std::string& name, const std::vector<std::string>& paths) const;

private:
    /** A bank's item: copies the presets into it; a refusal is shown. Never throws. */
    void CopyToBank(const std::string& bank, const std::vector<std::string>& paths) const;
    /** Opens the text-input popup for the new bank's name. Never throws. */
    void AskForNewBank(const std::vector<std::string>& paths) const;

    IBrowserCore* mBrowser;
    MessagePopup* mMessagePopup;
    TextInputPopup* mTextInput;
};
} // namespace Quilvane::JuceQuilvaneLib
