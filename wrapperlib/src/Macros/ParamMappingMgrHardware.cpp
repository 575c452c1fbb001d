// The mapping manager and the part slots the musician edits: the edited part's tab
// ("MapControllerTab") and the hardware part buttons ("ControllerTabSelect1" and the
// two after it), which pick the part shown, hold the split-point mode while pressed and
// ask the preset browser to show a part.

#include "Macros/ParamMappingMgr.h"

#include "CLog.h"
#include "Macros/MacroContentPanel.h"
#include "Preset/PresetManager.h"

#include <algorithm>
#include <exception>

namespace Quilvane::WrapperLib
{
namespace mappinghardware
{
constexpr std::int32_t kSourceProgram = 2;
constexpr std::int32_t kSourcePresetAction = 4;
constexpr std::int32_t kSourceHardware = 5;
constexpr const char* kTab = "MapControllerTab";
constexpr const char* kFirstSlotButton = "ControllerTabSelect1";
} // namespace mappinghardware

void ParamMappingMgr::ProcessHwEventSelectSlot(std::int32_t fromSlot, std::int32_t slotIndex)
{
    const std::uint32_t tab = FindParam(mappinghardware::kTab);
    if (tab == MappingRow::kNoParam)
        return;
    // The tab parameter is not written back by a preset's mappings while the browser answers.
    mHwSlotSelectBusy = true;
    if (mPresetManager == nullptr)
    {
        mHwSlotSelectBusy = false;
        return;
    }
    bool changes = false;
    try
    {
        changes = JuceQuilvaneLib::RequireBrowserController(mPresetManager).SelectSlotFromHardware(fromSlot, slotIndex);
    }
    catch (const std::exception& error)
    {
        // A hardware event never throws into the caller's loop.
        mHwSlotSelectBusy = false;
        CLog::LogParts("gui", CLog::kError, "Process hw event to select slot - idx = ", slotIndex, ": ", error.what());
        return;
    }
    mHwSlotSelectBusy = false;
    if (!changes)
        return;
    CLog::LogParts("gui", CLog::kInfo, "Process hw event to select slot - idx = ", slotIndex);
    mController->SetParamData(mappinghardware::kSourceProgram, tab, ParamValue(static_cast<float>(slotIndex) * 0.5f));
}

bool ParamMappingMgr::OnSlotParamChanged(std::uint32_t id, float value, std::int32_t changeSource)
{
    if (changeSource == 6 || changeSource == 8 || mController == nullptr)
        return false;
    const std::uint32_t tab = FindParam(mappinghardware::kTab);
    if (tab == MappingRow::kNoParam)
        return false;
    if (id == tab)
    {
        OnEditedSlotChanged(value, changeSource);
        return true;
    }
    const std::uint32_t buttons = FindParam(mappinghardware::kFirstSlotButton);
    if (buttons == MappingRow::kNoParam || id < buttons || id - buttons > 2)
        return false;
    if (OnSlotButtonChanged(id - buttons, value))
        // The controls that show the edited part refresh.
        mController->SetParamData(mappinghardware::kSourceProgram, tab, ParamValue(ReadFloat(tab)));
    return true;
}

void ParamMappingMgr::NoteEditedSlotToBrowser(std::uint32_t slot) const
{
    // The browser takes note of the part shown (its hooks do nothing in this product); only
    // its absence is reported, never thrown into the caller.
    if (mPresetManager != nullptr && mPresetManager->GetBrowserController() == nullptr)
        CLog::LogParts("gui", CLog::kError, "Edited part ", slot, ": ", JuceQuilvaneLib::kNoBrowserControllerText);
}

void ParamMappingMgr::OnEditedSlotChanged(float value, std::int32_t changeSource)
{
    if (changeSource == mappinghardware::kSourcePresetAction || mDisplayMode != 0)
        return;
    // The hardware's own tab button holds the split point of the main part while pressed.
    if (changeSource == mappinghardware::kSourceHardware)
    {
        SetSplitPointMode(value > 0.5f);
        mSlotButtonHeld[0] = value > 0.5f;
        return;
    }
    const auto slot = static_cast<std::uint32_t>(std::clamp(static_cast<int>(value * 3.0f), 0, 2));
    if (slot == mCurrentSlot)
        return;
    mCurrentSlot = mActiveSlot = slot;
    if (mPresetManager != nullptr)
    {
        // The part's rows as its parameters hold them (a preset being loaded rebuilds them itself).
        if (!mPresetManager->IsLoading())
            LoadCurrentSlot(mappinghardware::kSourceProgram, false, false, false, mActiveSlot, 0, false);
        NoteEditedSlotToBrowser(slot);
    }
    // The selectors, the header's macros and the panel show the part's macros.
    for (const MacroMappings& macro : GetShownMacros())
        RefreshMappingDisplay(macro.mSourceId);
    if (mMacroContentPanel != nullptr)
    {
        mMacroContentPanel->UpdateMacroControls();
        mMacroContentPanel->UpdateDestinationRows();
    }
    SetMappingFlagParam(false);
    mController->RefreshHardwarePart();
}

bool ParamMappingMgr::OnSlotButtonChanged(std::uint32_t slot, float value)
{
    if (IsAssignModeOn())
    {
        CLog::LogParts("gui", CLog::kNotice, "Cannot process hw event to select slot : mapping in progress");
        return true;
    }
    const auto noneHeld = [this] {
        return std::none_of(mSlotButtonHeld.begin(), mSlotButtonHeld.end(), [](bool held) { return held; });
    };
    if (value == 1.0f)
    {
        mSlotButtonHeld[slot] = true;
        SetSplitPointMode(true);
        if (mSlotButtonHeld[1] && mSlotButtonHeld[2])
            mBothSlotButtonsHeld = true;
        return true;
    }
    if (value != 0.0f)
        return true;
    // A release without its press asks for nothing.
    if (!mSlotButtonHeld[slot])
        return false;
    mSlotButtonHeld[slot] = false;
    SetSplitPointMode(false);
    ClearHeldButtonEvents();
    // The buttons of a combination, or one whose hold edited the parts, select no part when let go.
    if (mBothSlotButtonsHeld)
        mBothSlotButtonsHeld = !noneHeld();
    else if (mSlotButtonComboUsed)
        mSlotButtonComboUsed = !noneHeld();
    else
        ProcessHwEventSelectSlot(static_cast<std::int32_t>(mCurrentSlot), static_cast<std::int32_t>(slot));
    return true;
}
} // namespace Quilvane::WrapperLib
