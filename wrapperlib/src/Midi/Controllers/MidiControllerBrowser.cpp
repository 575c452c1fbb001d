#include "Midi/Controllers/MidiControllerBrowser.h"

#include "Midi/OutputHWManager.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
} // namespace

MidiControllerBrowser::MidiControllerBrowser(std::string_view name, OutputHWManager& manager)
    : SysexComponent(name), mManager(manager)
{
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kInfo, __func__, "[OutputHWManager] inBrowser ",
                    static_cast<const void*>(this));
    mManager.ScreenModel().SetSysexBrowser(this);
    RegisterSignal("StateChanged", UI::e_void_int, &mStateChanged);
    RegisterSignal("LikeChanged", UI::e_void_int, &mLikeChanged);
    RegisterSignal("ShowSlotControls", UI::e_void_int, &mShowSlotControls);
    RegisterSignal("ControlledSlotChanged", UI::e_void_int, &mControlledSlotChanged);
    RegisterSignal("ControlledSlotColorChanged", UI::e_void_string, &mControlledSlotColorChanged);
    RegisterSignal("HotswappedSlotChanged", UI::e_void_int, &mHotswappedSlotChanged);
    RegisterSignal("LoadedPresetName", UI::e_void_string, &mLoadedPresetName);
    RegisterSignal("IsCurrentPresetHighlighted", UI::e_void_int, &mIsCurrentPresetHighlighted);
    RegisterSignal("PresetMultiChanged", UI::e_void_int, &mPresetMultiChanged);
    RegisterSignal("LikedModeChanged", UI::e_void_int, &mLikedModeChanged);
    RegisterSignal("RefreshFilters", UI::e_void_void, &mRefreshFilters);
    RegisterSignal("SetTextForAddOrReplaceSlot", UI::e_void_string, &mSetTextForAddOrReplaceSlot);
    RegisterSignal("SetTextAddPartButton", UI::e_void_string, &mSetTextAddPartButton);
    RegisterSlot("UndoState", UI::e_void_void, UI::SlotFunction<void()>([this] { UndoState(); }));
    RegisterSlot("ChangeState", UI::e_void_int, UI::SlotFunction<void(int)>([this](int state) {
                     SetState(static_cast<std::uint64_t>(static_cast<std::int64_t>(state)), false);
                 }));
    RegisterSlot("SelectNextPreset", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { mManager.SelectAdjacentPreset(1, true); }));
    RegisterSlot("SelectPreviousPreset", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { mManager.SelectAdjacentPreset(-1, true); }));
    const auto filterCategory = [this](std::int32_t category) {
        return UI::SlotFunction<void()>([this, category] { mManager.SetFilterCategory(category); });
    };
    RegisterSlot("OpenTypesFilter", UI::e_void_void, filterCategory(0));
    RegisterSlot("OpenInstrumentsFilter", UI::e_void_void, filterCategory(3));
    RegisterSlot("OpenGenresFilter", UI::e_void_void, filterCategory(1));
    RegisterSlot("OpenBanksFilter", UI::e_void_void, filterCategory(2));
    RegisterSlot("SetLikedFilter", UI::e_void_int,
                 UI::SlotFunction<void(int)>([this](int value) { mManager.SetLikedFilter(value > 0); }));
    RegisterSlot("LikeHighlightedPreset", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { mManager.LikeHighlightedPreset(); }));
    RegisterSlot("SetControlledSlot", UI::e_void_int, UI::SlotFunction<void(int)>([this](int slot) {
                     mManager.BrowserRequests().RefreshBrowser(slot);
                     UpdateControlledSlot(slot);
                 }));
    RegisterSlot("SetHotswappedSlot", UI::e_void_int,
                 UI::SlotFunction<void(int)>([this](int slot) { SelectSlot(slot); }));
    RegisterSlot("RemoveInstrumentFromSlot", UI::e_void_int,
                 UI::SlotFunction<void(int)>([this](int slot) { RemoveSlot(slot); }));
    RegisterSlot("ValidateHighlightedPreset", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { mManager.OnBrowsePress(false); }));
    mPayloadOut.connect([this](const std::vector<std::uint8_t>& bytes) { mManager.SendDisplayBytes(bytes); });
}

MidiControllerBrowser::~MidiControllerBrowser() = default;

void MidiControllerBrowser::SelectSlot(int slot)
{
    mManager.BrowserRequests().SelectSlotFromHardware(slot);
}

void MidiControllerBrowser::RemoveSlot(int slot)
{
    mManager.RemoveSlotOnCurrentPreset(slot);
}

bool MidiControllerBrowser::HandleEvent(const HardwareEvent& event)
{
    if (event.kind != HardwareEvent::kSoftConnect)
        return false;
    RefreshScreens(true);
    Display(true);
    return true;
}

void MidiControllerBrowser::SendPayload(const std::vector<std::uint8_t>& bytes)
{
    mPayloadOut(bytes);
}

void MidiControllerBrowser::ApplyStateChange(std::uint64_t oldState, std::uint64_t newState, bool fromUndo)
{
    if (oldState == newState)
        return;
    if (!mUndoing)
    {
        if (newState == 0)
            mHistory.clear();
        else
            mHistory.push_back(oldState);
    }
    mChangingState = true;
    LeaveState(oldState, newState, fromUndo);
    EnterState(newState);
    mChangingState = false;
    mStateChanged(static_cast<int>(newState));
}

bool MidiControllerBrowser::UndoState()
{
    if (GetState() != 0)
    {
        if (mHistory.empty())
            return false;
        const std::uint64_t previous = mHistory.back();
        mHistory.pop_back();
        mUndoing = true;
        SetState(previous, true);
        mUndoing = false;
        return true;
    }
    if (mManager.IsShownNotLoaded())
        mManager.ShowLoadedPreset(false);
    else
        mManager.SendSoftConnect(false);
    return true;
}

bool MidiControllerBrowser::IsTwoPartMulti(const JuceQuilvaneLib::PresetDataId& preset)
{
    return preset.mode == 1 && (preset.instrumentIndex == 60 || preset.instrumentIndex == 1) &&
           preset.instrumentPart1 != 0 && preset.instrumentPart2 != 0;
}

void MidiControllerBrowser::UpdateFromPreset(const JuceQuilvaneLib::PresetDataId& preset)
{
    mPresetChanged();
    mLikeChanged(preset.isFavorite ? 1 : 0);
    const bool browsed = mManager.IsShownNotLoaded();
    mIsCurrentPresetHighlighted(browsed ? 1 : 0);
    const std::optional<JuceQuilvaneLib::PresetData> loaded = mManager.GetLoadedPreset();
    mLoadedPresetName(loaded ? loaded->id.name : std::string());
    const bool multi = IsTwoPartMulti(preset);
    mPresetMultiChanged(multi ? 1 : 0);
    UpdateAddPartText();
    UpdateControlledSlot(mManager.GetControlledPart());
    OnPresetUpdated(preset);
    mShowSlotControls(multi && !browsed ? 1 : 0);
    if (!mChangingState)
        Display(true);
}

void MidiControllerBrowser::UpdateAddPartText()
{
    if (mManager.GetTargetPart() == 0)
        return;
    const std::optional<JuceQuilvaneLib::PresetData> loaded = mManager.GetLoadedPreset();
    const bool secondPart = loaded && loaded->id.instrumentIndex == 60 && loaded->id.instrumentPart2 != 0;
    mSetTextAddPartButton(secondPart ? "PART 2" : "ADD P2");
}
} // namespace Quilvane::WrapperLib
