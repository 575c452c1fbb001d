// The hardware output manager's part side: the part screen, the part light, the
// controlled and added parts, and the preset steps that load only the last of a
// burst.

#include "Midi/OutputHWManager.h"
#include "Midi/Tvxe3BrowserStates.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"

#include "CLog.h"

#include <algorithm>
#include <string>

namespace Quilvane::WrapperLib
{
namespace
{
std::string SingleByte(int value)
{
    return std::string(1, static_cast<char>(value));
}

/** A loaded preset of the preset player with two parts, its first part's instrument set. */
bool HasTwoParts(const JuceQuilvaneLib::PresetDataId& id)
{
    return id.mode != 0 && (id.instrumentIndex == 60 || id.instrumentIndex == 1) && id.instrumentPart1 != 0;
}

} // namespace

void OutputHWManager::ShowPartScreen(const std::string& main, const std::string& iconLine)
{
    if (mBrowseContext != nullptr && mBrowseContext->GetCurrent() != nullptr)
        mBrowseContext->GetCurrent()->RefreshButtons();
    SetScreen({main, BuildScreenButtonsRecord(mScreenButtons), iconLine});
}

void OutputHWManager::UpdatePartLEDState()
{
    if (!IsTvxe3())
        return;
    BaseParameter* led = mLights.FindLed("HardwarePartLEDControl");
    if (led == nullptr)
        return;
    if (led->GetItemCount() != 7)
    {
        CLog::LogParts("midi", CLog::kError,
                       "OutputHWManager Part button LED States don't match with parameter values items nb for ",
                       led->GetName());
        return;
    }
    std::int32_t state = 0;
    const std::optional<JuceQuilvaneLib::PresetData> loaded = GetLoadedPreset();
    if (mBrowseContext != nullptr && mBrowseContext->GetCurrent() != nullptr &&
        mBrowseContext->GetCurrent()->IsPartState())
    {
        const std::int32_t target = GetTargetPart();
        state = target == 1 ? 5 : (target == 2 ? 6 : 4);
    }
    else if (loaded && HasTwoParts(loaded->id) && loaded->id.instrumentPart2 != 0)
        state = 1 + GetControlledPart();
    mPartLEDState = state;
    led->UpdateValue(ParamValue(static_cast<float>(state) / 7.0f), 2, BaseParameter::kNotifyIfChanged);
}

void OutputHWManager::SelectAdjacentPreset(std::int32_t step, bool loadLater)
{
    if (!mServices.selectAdjacent)
        return;
    if (const std::optional<JuceQuilvaneLib::PresetData> selected = mServices.selectAdjacent(step))
        ShowPreset(*selected, false, false);
    if (loadLater)
        StartTimer(kLoadLaterTimer, 300);
}

void OutputHWManager::LoadSelectedLater()
{
    if (mServices.loadSelected)
        mServices.loadSelected();
}

std::int32_t OutputHWManager::GetControlledPart()
{
    BaseParameter* tab = mLights.FindLed("MapControllerTab");
    return tab != nullptr ? std::clamp(static_cast<int>(tab->GetValue().GetFloat() * 3.0f), 0, 2) : 0;
}

void OutputHWManager::OnControlledPartChanged()
{
    const std::int32_t part = GetControlledPart();
    mScreenModel.SysexControlledPartChanged(part);
    mLights.CopyPresetModified();
    if (!IsTvxe3())
    {
        ShowPreset(mShownPreset, false, false);
        return;
    }
    UpdatePartLEDState();
    const std::optional<JuceQuilvaneLib::PresetData> loaded = GetLoadedPreset();
    const bool twoPart = loaded && HasTwoParts(loaded->id) && loaded->id.instrumentPart2 != 0;
    const bool controlling = part > 0 && GetTargetPart() == 0 && twoPart;
    if (controlling)
        EnterBrowseState(kControllingPartState);
    ShowPreset(mShownPreset, false, false);
    if (controlling)
        SendDisplayText(BuildTypedPayload(23, {{1, "Controlling P" + std::to_string(part)}, {2, "Long press to edit"}}),
                        true);
}

void OutputHWManager::AddOrReplacePart(std::int32_t part)
{
    if (part <= 2)
        mScreenModel.SysexHotswappedSlot(part);
    if (part == 0)
    {
        ShowLoadedPreset(true);
        return;
    }
    const std::int32_t target = GetTargetPart();
    const std::optional<JuceQuilvaneLib::PresetData> loaded = GetLoadedPreset();
    const bool replacing = (target == 1 || target == 2) && loaded &&
                           loaded->parts.size() >= static_cast<std::size_t>(target) &&
                           !loaded->parts[static_cast<std::size_t>(target - 1)].name.empty();
    mAddPartText = (replacing ? "Replacing Part " : "Adding Part ") + std::to_string(target);
    if (mScreenModel.GetSysexBrowser() != nullptr)
        mScreenModel.SysexEnterSlotState(mAddPartText);
    else if (IsTvxe3())
        EnterBrowseState(kAddingOrReplacingPartState);
}

std::pair<std::int32_t, std::int32_t> OutputHWManager::GetPartTypes() const
{
    const std::optional<JuceQuilvaneLib::PresetData> loaded = GetLoadedPreset();
    const JuceQuilvaneLib::PresetDataId none;
    const JuceQuilvaneLib::PresetDataId& current = loaded ? loaded->id : none;
    const auto part1 = static_cast<std::int32_t>(current.instrumentPart1);
    const auto part2 = static_cast<std::int32_t>(current.instrumentPart2);
    if (!mShownIsNotLoaded)
        return current.instrumentIndex == 60 ? std::pair{part1, part2} : std::pair{current.instrumentIndex, 0};
    const JuceQuilvaneLib::PresetDataId& shown = mShownPreset.id;
    const std::int32_t browsed =
        shown.instrumentIndex == 60 ? static_cast<std::int32_t>(shown.instrumentPart1) : shown.instrumentIndex;
    const std::int32_t target = GetTargetPart();
    if (target == 1)
        return {browsed, part2};
    if (target != 0)
        return {part1, browsed};
    return {browsed, static_cast<std::int32_t>(shown.instrumentPart2)};
}

void OutputHWManager::ShowFilterInfo(const FilterInfo& item)
{
    if (mScreenModel.SysexShowFilterInfo(item))
        return;
    // The essential edition shows filter items only in its filter-browsing state.
    if (IsTvxe3())
    {
        if (GetBrowseStateId() != kBrowsingFiltersState || (item.first.empty() && item.second.empty()))
            return;
        const std::string main =
            BuildTypedPayload(27, {{1, item.first}, {3, SingleByte(CategoryIcons(item.first).first & 0xFF)}});
        ShowPartScreen(main,
                       BuildIconLine(static_cast<std::uint8_t>(CategoryIcons(item.second).second & 0xFF), item.second));
        return;
    }
    if (IsPocora3())
    {
        std::uint8_t icon = 0;
        if (mServices.filterLevelType)
            icon = mServices.filterLevelType() == 2 ? 2 : 1;
        ShowFilterInfoLines(item, false, true, icon);
        return;
    }
    const bool playlist = mServices.playlistActive && mServices.playlistActive();
    const bool arrows = !playlist || (mServices.browserShift && mServices.browserShift());
    ShowFilterInfoLines(item, arrows, false, 0);
}
} // namespace Quilvane::WrapperLib
