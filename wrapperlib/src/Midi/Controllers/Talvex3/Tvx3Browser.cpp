#include "Midi/Controllers/Talvex3/Tvx3Browser.h"

#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "Midi/OutputHWManager.h"

#include "CLog.h"
#include "LogLocation.h"

#include <cstdio>

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
/** The third-generation browser's range errors have a category of their own. */
constexpr const char* kTvx3RangeLog = "controllers ";
} // namespace

Tvx3Browser::Tvx3Browser(std::string_view name, OutputHWManager& manager) : MidiControllerBrowser(name, manager)
{
    RegisterSlot("SetKeyboardSettingsSlot", UI::e_void_int, UI::SlotFunction<void(int)>([this](int part) {
                     mKeyboardSettingsColor = !ShownIsTwoPartMulti() ? kBlueArgb : part == 0 ? kOrangeArgb : kGreenArgb;
                     UpdateGlobalColor();
                 }));
    RegisterSlot("SetEditPresetControl", UI::e_void_int, UI::SlotFunction<void(int)>([this](int control) {
                     mEditPresetColor = control == 0 ? kOrangeArgb : control == 1 ? kGreenArgb : kBlueArgb;
                     UpdateGlobalColor();
                 }));
    RegisterSlot("SetCurrentFilterCategory", UI::e_void_int, UI::SlotFunction<void(int)>([this](int value) {
                     const auto category = static_cast<std::uint32_t>(value);
                     if (category >= kFilterCategoryCount)
                     {
                         QUILVANE_LOG_AT(kTvx3RangeLog, CLog::kError, "SetCurrentFilterCategory",
                                         "[Tvx3Browser] Trying to set a filter category that does not exists. ",
                                         category);
                         return;
                     }
                     mFilterCategory = category;
                 }));
    RegisterSlot("SplitShortcutPressed", UI::e_void_int, UI::SlotFunction<void(int)>([this](int value) {
                     GetManager().Lights().SetSplitPointMode(value > 0);
                 }));
    RegisterSlot("PartShortcutPressed", UI::e_void_int_int,
                 UI::SlotFunction<void(int, int)>(
                     [this](int part, int value) { GetManager().Lights().SetControlPartShortcuts(part, value > 0); }));
    RegisterSlot("EnterEditPresetState", UI::e_void_void, UI::SlotFunction<void()>([this] { SetState(5, false); }));
    RegisterSlot("EnterKeyboardSettingsState", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { SetState(4, false); }));
}

Tvx3Browser::~Tvx3Browser() = default;

void Tvx3Browser::SetState(std::uint64_t state, bool fromUndo)
{
    if (state >= kStateCount)
    {
        QUILVANE_LOG_AT(kTvx3RangeLog, CLog::kError, "SetState",
                        "[Tvx3Browser] Trying to set a state that does not exists. ", state);
        return;
    }
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "SetState", "Set state ", state);
    if (state == mState)
        return;
    const std::uint64_t old = mState;
    mState = static_cast<std::uint32_t>(state);
    ApplyStateChange(old, state, fromUndo);
}

bool Tvx3Browser::HandleEvent(const HardwareEvent& event)
{
    if (mState == 3 && event.kind == HardwareEvent::kEncoderTurn)
        return true;
    if (mState == 3 && event.kind == HardwareEvent::kEncoderClick)
    {
        // The release removes part 2 and returns to the root.
        if (!event.on)
        {
            GetManager().RemoveSlotOnCurrentPreset(2);
            QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "SetState", "Set state ", 0);
            mState = 0;
            ApplyStateChange(3, 0, false);
        }
        return true;
    }
    return MidiControllerBrowser::HandleEvent(event);
}

std::uint32_t Tvx3Browser::GetSlotColour(int slot) const
{
    return slot == 1 ? kOrangeArgb : slot == 2 ? kGreenArgb : kBlueArgb;
}

void Tvx3Browser::RefreshScreens(bool force)
{
    if (!force && !IsChangingState())
        return;
    for (std::uint8_t button = 0; button < kScreenButtonCount; ++button)
        SendPayload(Tvx3Format::ButtonOffMsg(button));
}

void Tvx3Browser::SelectSlot(int slot)
{
    GetManager().BrowserRequests().SelectSlotFromHardware(slot);
    if (slot > 0)
        SetState(2, false);
}

void Tvx3Browser::LeaveState(std::uint64_t from, std::uint64_t to, bool fromUndo)
{
    OutputHWManager& manager = GetManager();
    mEnteringState = static_cast<std::uint32_t>(to);
    const std::int32_t edited = manager.GetTargetPart();
    if (from == 1)
    {
        manager.SetFiltersPageActive(false);
        if (to != 2 && edited != 0)
            manager.ResetPartSelection();
        if (to == 0 && !fromUndo)
            manager.BrowserRequests().HighlightFirstResult();
    }
    else if (from == 2 && to != 1)
    {
        if (to == 3)
            mSavedPartSlot = edited;
        manager.ResetPartSelection();
        // Backing out of the slot state restores the preset as it was before the part changed.
        if (fromUndo && to != 3 && !mRestorePresetPath.empty())
        {
            manager.BrowserRequests().LoadPresetFile(mRestorePresetPath);
            mRestorePresetPath.clear();
        }
    }
    else if (from == 3 && fromUndo)
        SelectSlot(mSavedPartSlot);
    UpdateGlobalColor();
}

void Tvx3Browser::EnterState(std::uint64_t to)
{
    OutputHWManager& manager = GetManager();
    if (to == 0)
    {
        // Back at the root: the shown preset again, with the preset manager's modified mark.
        manager.Lights().CopyPresetModified();
        manager.ShowPreset(manager.GetShownPreset(), false, false);
    }
    else if (to == 1)
    {
        // The filter list screen restores the category's remembered selection meanwhile.
        manager.BrowserRequests().SetFilterRestorePending(true);
        manager.SetFiltersPageActive(true);
        manager.SetFilterCategory(static_cast<std::int32_t>(mFilterCategory));
        manager.BrowserRequests().SetFilterRestorePending(false);
    }
    else if (to == 2 && manager.GetTargetPart() != 0)
        mRestorePresetPath = manager.BrowserRequests().SaveCurrentPresetFile();
    mEnteringState = kStateCount;
    UpdateGlobalColor();
}

bool Tvx3Browser::ShownIsTwoPartMulti() const
{
    return IsTwoPartMulti(GetManager().GetShownPreset().id);
}

std::string Tvx3Browser::ColourText(std::uint32_t argb)
{
    char hex[12];
    std::snprintf(hex, sizeof hex, "%x", argb);
    return hex;
}

void Tvx3Browser::UpdateControlledSlot(int slot)
{
    const bool twoPart = ShownIsTwoPartMulti();
    const bool browsed = GetManager().IsShownNotLoaded();
    const std::int32_t edited = GetManager().GetTargetPart();
    int reported = slot;
    if (edited == 2)
        mRootColor = kGreenArgb;
    else if (edited == 1)
        mRootColor = kOrangeArgb;
    else if (browsed)
    {
        mRootColor = kWhiteArgb;
        reported = 0;
    }
    else if (!twoPart || slot == 0)
        mRootColor = kBlueArgb;
    else if (slot == 1 || slot == 2)
        mRootColor = GetSlotColour(slot);
    else
        QUILVANE_LOG_AT(kTvx3RangeLog, CLog::kError, "UpdateControlledSlot", "[Tvx3Browser] Slot does not exist ",
                        slot);
    UpdateGlobalColor();
    EmitControlledSlot(reported, ColourText(slot == 0 || !twoPart ? kBlueArgb : slot == 1 ? kOrangeArgb : kGreenArgb));
}

void Tvx3Browser::OnPresetUpdated(const JuceQuilvaneLib::PresetDataId& preset)
{
    (void)preset;
    mKeyboardSettingsColor = ShownIsTwoPartMulti() ? kOrangeArgb : kBlueArgb;
    UpdateGlobalColor();
}

void Tvx3Browser::UpdateGlobalColor()
{
    std::uint32_t colour = mRootColor;
    if (mState == 1)
    {
        const std::int32_t edited = GetManager().GetTargetPart();
        colour = edited == 1 ? kOrangeArgb : edited == 2 ? kGreenArgb : kBlueArgb;
    }
    else if (mState == 4)
        colour = mKeyboardSettingsColor;
    else if (mState == 5)
        colour = mEditPresetColor;
    if (colour == mLastSentColor)
        return;
    mLastSentColor = colour;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", colour & 0xFFFFFFu);
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "UpdateGlobalColor", "Set global color: ", hex);
    SendPayload(Tvx3Format::GlobalColorMsg(colour));
}
} // namespace Quilvane::WrapperLib
