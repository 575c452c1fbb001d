// Where the browser controller meets the GUI toolkit: the bank sub-menu of the
// presets' context menus, clicks it makes on the editor's behalf (a simulated
// press and release on a button of the toolbar or the browser panel), and the
// liked presets shown from the editor's command. The work is done by the menu
// and the toolkit helpers beside this file.

#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/gui/BankSubMenu.h"
#include "PresetBrowser/gui/LikedPresets.h"
#include "PresetBrowser/gui/ToolkitInput.h"

namespace Quilvane::JuceQuilvaneLib
{
SubMenuDescription PresetBrowserController::GetEmptySubMenu()
{
    return SubMenuDescription();
}

SubMenuDescription PresetBrowserController::GetBanksSubMenu(const std::vector<std::string>& paths,
                                                            MessagePopup* messagePopup, TextInputPopup* textInput)
{
    return BankSubMenu(*this, messagePopup, textInput).Build(paths);
}

bool PresetBrowserController::ConfirmNewBank(const std::string& name, const std::vector<std::string>& paths,
                                             MessagePopup* messagePopup)
{
    return BankSubMenu(*this, messagePopup, nullptr).ConfirmNewBank(name, paths);
}

void PresetBrowserController::ClickComponent(juce::Component* component)
{
    SimulateClick(component);
}

void PresetBrowserController::ShowLikedPresets()
{
    Quilvane::JuceQuilvaneLib::ShowLikedPresets(*this);
}

void ShowLikedPresets(IBrowserCore& browser)
{
    if (IBrowserToolbar* toolbar = browser.GetToolbar())
        PresetBrowserController::ClickComponent(toolbar->GetLikedPresetsButton());
    browser.SetListMode(PresetBrowserModel::kListLiked, true);
    if (IPresetBrowserView* view = browser.GetBrowserView())
        if (juce::Component* tagButton = view->GetTagPanelButton())
        {
            PresetBrowserController::ClickComponent(tagButton);
            if (TagsController* tags = view->GetTagPanelTags())
                tags->SetCurrentTag("Liked");
            view->SetTagPanelRow(-1);
        }
    browser.RunFilterQuery(true, true);
}
} // namespace Quilvane::JuceQuilvaneLib
