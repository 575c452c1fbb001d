// The hardware output manager's browsing: the filter categories and the
// filter page, the liked list and the like of the shown preset, the validate
// press on a filter page, the browser's selection changes, the save light of
// the Talvex mk3, and what the preset browser asks of the hardware.

#include "Midi/ControllerDescription.h"
#include "Midi/OutputHWManager.h"
#include "Midi/Tvxe3BrowserStates.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"

#include "CLog.h"

#include <string>

namespace Quilvane::WrapperLib
{
bool OutputHWManager::CanSelectFilteringMode() const
{
    return mServices.controllerFlags && (mServices.controllerFlags() & kCanSelectFilteringMode) != 0;
}

OutputHWManager::~OutputHWManager() = default;

std::int32_t OutputHWManager::GetBrowseStateId() const
{
    return mBrowseContext != nullptr ? mBrowseContext->GetCurrentId() : kBrowsingPresetsState;
}

void OutputHWManager::EnterBrowseState(std::int32_t id)
{
    if (mBrowseContext != nullptr)
        mBrowseContext->EnterState(id);
}

void OutputHWManager::RedisplayShownPreset()
{
    mLights.CopyPresetModified();
    ShowPreset(mShownPreset, false, false);
}

void OutputHWManager::RemoveSlotOnCurrentPreset(std::int32_t slot)
{
    if (slot != 1 && slot != 2)
    {
        CLog::LogParts("controllers", CLog::kError,
                       "OutputHWManager - Trying to remove a slot that does not exists : ", slot);
        return;
    }
    if (mServices.removePart)
        mServices.removePart(slot);
}

void OutputHWManager::SetFilterCategory(std::int32_t category)
{
    if (mServices.clearFilters)
        mServices.clearFilters(category == 1);
    mBrowserRequests.RememberFilterCategory(category);
    const auto select = [this](std::int32_t kind) {
        if (mServices.selectFilterCategory)
            mServices.selectFilterCategory(kind);
    };
    switch (category)
    {
    case 0:
        select(JuceQuilvaneLib::kBrowseTypes);
        break;
    case 1:
        if (mServices.setCategoryTitle)
            mServices.setCategoryTitle("Genres");
        select(JuceQuilvaneLib::kBrowseCharacteristics);
        break;
    case 2:
        if (mServices.selectBanksCategory)
            mServices.selectBanksCategory();
        break;
    case 3:
        select(JuceQuilvaneLib::kBrowseInstruments);
        break;
    default:
        CLog::LogParts("controllers", CLog::kWarning, "OutputHWManager - Filter category not implemented : ", category);
        break;
    }
}

void OutputHWManager::SetFiltersPageActive(bool active)
{
    if (active == mFiltersPageActive)
        return;
    mFiltersPageActive = active;
    const bool browsingModel = IsTvxe3() || IsTalvexMk3();
    if (active)
    {
        if (browsingModel)
        {
            if (mServices.playlistActive && mServices.playlistActive())
                return;
            if (mServices.showFilterPanel)
                mServices.showFilterPanel();
            if (IsTvxe3())
                EnterBrowseState(kBrowsingFiltersState);
        }
        if (!IsTalvexMk3() && mServices.filterItem)
            ShowFilterInfo(mServices.filterItem(0));
        return;
    }
    if (!browsingModel)
        return;
    if (mServices.leaveFilterView)
        mServices.leaveFilterView();
    if (IsTvxe3())
        EnterBrowseState(GetTargetPart() != 0 ? kAddingOrReplacingPartState : kBrowsingPresetsState);
    mScreenModel.SysexLeaveFiltersPage(GetTargetPart() != 0);
}

void OutputHWManager::SetLikedFilter(bool on)
{
    if (mServices.showLikedPresets)
        mServices.showLikedPresets(on);
}

void OutputHWManager::LikeHighlightedPreset()
{
    if (!mShownIsNotLoaded)
    {
        const std::optional<JuceQuilvaneLib::PresetData> loaded = GetLoadedPreset();
        if (loaded && mServices.setLoadedPresetLiked)
            mServices.setLoadedPresetLiked(!loaded->id.isFavorite);
        return;
    }
    LikeHighlightedRow();
}

void OutputHWManager::LikeHighlightedRow()
{
    if (!mServices.toggleHighlightedLike)
        return;
    const auto toggled = mServices.toggleHighlightedLike();
    if (toggled && !ShowLiked(toggled->first, toggled->second) && mServices.refreshBrowser)
        mServices.refreshBrowser();
}

bool OutputHWManager::ValidateBrowseItem()
{
    const bool essential = IsTvxe3();
    if (!(essential && GetBrowseStateId() == kBrowsingFiltersState) && !IsTalvexMk3())
        return false;
    const bool shift = mServices.browserShift && mServices.browserShift();
    const std::optional<std::string> level = mServices.filterLevelName ? mServices.filterLevelName() : std::nullopt;
    if (!shift && (!level || *level != "Root"))
    {
        if (mServices.validateHighlightedFilter)
            mServices.validateHighlightedFilter();
        return true;
    }
    if (essential)
        EnterBrowseState(GetTargetPart() != 0 ? kAddingOrReplacingPartState : kBrowsingPresetsState);
    return false;
}

void OutputHWManager::OnBrowserSelectionChanged(std::int32_t reason)
{
    if (mServices.hasDevice && mServices.hasDevice())
    {
        if (mServices.browserSelectionChanged)
            mServices.browserSelectionChanged(reason);
        if (!CanSelectFilteringMode())
            ShowBrowserSelection();
    }
    if (!IsTvxe3())
        return;
    if (GetBrowseStateId() == kBrowsingFiltersState && GetTargetPart() != 0)
        EnterBrowseState(kAddingOrReplacingPartState);
    else
        EnterBrowseState(kBrowsingPresetsState);
}

void OutputHWManager::ResetPartSelection()
{
    if (mServices.selectSlot)
        mServices.selectSlot(0);
    UpdatePartLEDState();
}

// ---- What the preset browser asks of the hardware

void OutputHWManager::SendPresetData(const JuceQuilvaneLib::PresetData& preset, std::int32_t first, std::int32_t second)
{
    ShowPreset(preset, first != 0, second != 0);
}

void OutputHWManager::ShowDisplayInfo(const JuceQuilvaneLib::HardwareDisplayInfo& info)
{
    // Nothing to show of an empty browse position.
    if (info.mainText.empty() && info.contextText.empty())
        return;
    ShowFilterInfo(FilterInfo{info.mainText, info.contextText, std::string(), info.isCurrentPreset});
}
} // namespace Quilvane::WrapperLib
