// The hardware part buttons and the edited part's tab: the split-point mode while a
// button is held, the preset browser asked to show a part.

#include "Macros/MappingSlotButtons.h"

#include "Macros/MappingRecords.h"

#include "CLog.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <exception>

namespace Quilvane::WrapperLib
{
namespace mappinghardware
{
constexpr std::int32_t kSourceProgram = 2;
constexpr const char* kTab = "MapControllerTab";
constexpr const char* kFirstSlotButton = "ControllerTabSelect1";
} // namespace mappinghardware

MappingSlotButtons::MappingSlotButtons(IEditedSlotHost& host, const MappingRecords& records,
                                       const MappingAssignment& assignment, IMappingParams* params)
    : mHost(host), mRecords(records), mAssignment(assignment), mParams(params)
{
}

bool MappingSlotButtons::AddHeldButtonEvent(std::uint32_t id)
{
    if (std::find(mHeldButtonEvents.begin(), mHeldButtonEvents.end(), id) != mHeldButtonEvents.end())
        return true;
    mHeldButtonEvents.push_back(id);
    return false;
}

void MappingSlotButtons::ProcessHwEventSelectSlot(std::int32_t fromSlot, std::int32_t slotIndex)
{
    const std::uint32_t tab = mRecords.FindParam(mappinghardware::kTab);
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
    mParams->SetParamData(mappinghardware::kSourceProgram, tab, ParamValue(static_cast<float>(slotIndex) * 0.5f));
}

bool MappingSlotButtons::OnSlotParamChanged(std::uint32_t id, float value, std::int32_t changeSource)
{
    if (changeSource == 6 || changeSource == 8 || mParams == nullptr)
        return false;
    const std::uint32_t tab = mRecords.FindParam(mappinghardware::kTab);
    if (tab == MappingRow::kNoParam)
        return false;
    if (id == tab)
    {
        mHost.OnEditedSlotChanged(value, changeSource);
        return true;
    }
    const std::uint32_t buttons = mRecords.FindParam(mappinghardware::kFirstSlotButton);
    if (buttons == MappingRow::kNoParam || id < buttons || id - buttons > 2)
        return false;
    if (OnSlotButtonChanged(id - buttons, value))
        // The controls that show the edited part refresh.
        mParams->SetParamData(mappinghardware::kSourceProgram, tab, ParamValue(mRecords.ReadFloat(tab)));
    return true;
}

void MappingSlotButtons::NoteEditedSlotToBrowser(std::uint32_t slot) const
{
    // The browser takes note of the part shown (its hooks do nothing in this product); only
    // its absence is reported, never thrown into the caller.
    if (mPresetManager != nullptr && mPresetManager->GetBrowserController() == nullptr)
        CLog::LogParts("gui", CLog::kError, "Edited part ", slot, ": ", JuceQuilvaneLib::kNoBrowserControllerText);
}

bool MappingSlotButtons::OnSlotButtonChanged(std::uint32_t slot, float value)
{
    if (mAssignment.IsAssignModeOn())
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
        mHost.SetSplitPointMode(true);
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
    mHost.SetSplitPointMode(false);
    ClearHeldButtonEvents();
    // The buttons of a combination, or one whose hold edited the parts, select no part when let go.
    if (mBothSlotButtonsHeld)
        mBothSlotButtonsHeld = !noneHeld();
    else if (mSlotButtonComboUsed)
        mSlotButtonComboUsed = !noneHeld();
    else
        ProcessHwEventSelectSlot(static_cast<std::int32_t>(mHost.GetCurrentSlot()), static_cast<std::int32_t>(slot));
    return true;
}
} // namespace Quilvane::WrapperLib
