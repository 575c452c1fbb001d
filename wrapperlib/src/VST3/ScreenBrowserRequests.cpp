// What the screens of the controller's model ask of the preset browser.

#include "Midi/ScreenBrowserRequests.h"

#include "Midi/Controllers/SysexComponent.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/IControllerFace.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::WrapperLib
{
ScreenBrowserRequests::ScreenBrowserRequests(IControllerFace* controller, const OutputHWServices& services)
    : mController(controller), mServices(services)
{
}

void ScreenBrowserRequests::RequireBrowserController() const
{
    if (mController == nullptr)
        return;
    JuceQuilvaneLib::RequireBrowserController(mController->GetPresetManager());
}

std::vector<std::string> ScreenBrowserRequests::GetPlaylistNames() const
{
    if (mController == nullptr)
        return {};
    RequireBrowserController();
    const JuceQuilvaneLib::IPlaylistController* playlists =
        mController->GetPresetManager()->RequireBrowserController().GetPlaylistController();
    return playlists != nullptr ? playlists->GetPlaylistNames() : std::vector<std::string>();
}

void ScreenBrowserRequests::BrowseFilter(std::int32_t step, std::int32_t flag, float value)
{
    (void)flag;
    RequireBrowserController();
    if (mServices.filterBrowseStep)
        mServices.filterBrowseStep(step, value);
}

void ScreenBrowserRequests::OnFilterPress(bool pressed)
{
    RequireBrowserController();
    if (mServices.filterValidate)
        mServices.filterValidate(pressed);
}

std::vector<std::string> ScreenBrowserRequests::GetFilterValues(std::int32_t list, const std::string& type) const
{
    RequireBrowserController();
    return mServices.filterValues ? mServices.filterValues(list, type) : std::vector<std::string>();
}

std::int32_t ScreenBrowserRequests::GetFilterValueIndex(std::int32_t list, const std::string& value) const
{
    RequireBrowserController();
    return mServices.filterValueIndex ? mServices.filterValueIndex(list, value) : -1;
}

void ScreenBrowserRequests::RunFilterQuery()
{
    RequireBrowserController();
    if (mServices.runFilterQuery)
        mServices.runFilterQuery();
}

FilterInfo* ScreenBrowserRequests::GetRememberedFilter()
{
    if (mFilterCategory < 0 || mFilterCategory >= kRememberedFilterCount)
        return nullptr;
    return &mRememberedFilters[static_cast<std::size_t>(mFilterCategory)];
}

void ScreenBrowserRequests::RefreshBrowser(std::int32_t slot)
{
    (void)slot;
    RequireBrowserController();
    if (mServices.refreshBrowser)
        mServices.refreshBrowser();
}

void ScreenBrowserRequests::HighlightFirstResult()
{
    RequireBrowserController();
    if (mServices.highlightFirstResult)
        mServices.highlightFirstResult();
}

void ScreenBrowserRequests::LoadPresetFile(const std::string& path)
{
    RequireBrowserController();
    if (mServices.loadPresetFile)
        mServices.loadPresetFile(path);
}

std::string ScreenBrowserRequests::SaveCurrentPresetFile()
{
    return mServices.saveCurrentPresetFile ? mServices.saveCurrentPresetFile() : std::string();
}

void ScreenBrowserRequests::SelectSlotFromHardware(std::int32_t slot)
{
    if (!mServices.slotMode || !mServices.slotMode())
        return;
    if (mServices.selectSlot)
        mServices.selectSlot(slot);
    if (mServices.refreshBrowser)
        mServices.refreshBrowser();
}

bool ScreenBrowserRequests::SetActivePlaylist()
{
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kWarning, "SetActivePlaylist",
                    "TODO: setting active playlist not implemented");
    return true;
}
} // namespace Quilvane::WrapperLib
