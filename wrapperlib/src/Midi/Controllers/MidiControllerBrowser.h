#pragma once
// The head of a controller's browse model: the state machine frame with the
// back button's history, the named signals that tell the screens the preset
// state, and the exit through which payloads reach the hardware output manager.

#include "Midi/Controllers/SysexComponent.h"

#include "Preset/PresetData.h"

#include <optional>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class OutputHWManager;
struct FilterInfo;

class MidiControllerBrowser : public SysexComponent
{
public:
    static constexpr std::uint32_t kWhite = 0x00FFFFFF;

    /** Registers itself as the manager's browser. */
    MidiControllerBrowser(std::string_view name, OutputHWManager& manager);
    ~MidiControllerBrowser() override;

    /** The soft-connect event refreshes and displays the whole model. */
    bool HandleEvent(const HardwareEvent& event) override;
    /** Payloads leave the tree here, for the manager's display. */
    void SendPayload(const std::vector<std::uint8_t>& bytes) override;

    virtual std::uint64_t GetState() const = 0;
    virtual void SetState(std::uint64_t state, bool fromUndo) = 0;
    virtual std::uint64_t GetStateCount() const = 0;
    virtual void UpdateControlledSlot(int slot) { (void)slot; }
    virtual std::uint32_t GetSlotColour(int slot) const
    {
        (void)slot;
        return kWhite;
    }
    virtual void EnterRootState() {}
    virtual void EnterSlotState() {}
    virtual void EnterRemovePartState() {}
    virtual void EnterKeyboardSettingsState() {}
    virtual void EnterEditPresetState() {}
    /** The part slot chosen from the hardware reaches the manager. */
    virtual void SelectSlot(int slot);
    /** The manager removes the part of that slot from the current preset. */
    virtual void RemoveSlot(int slot);
    virtual bool AcceptsPresetUpdate() { return true; }
    virtual void RefreshScreens(bool force) { (void)force; }
    virtual void LeaveState(std::uint64_t from, std::uint64_t to, bool fromUndo)
    {
        (void)from;
        (void)to;
        (void)fromUndo;
    }
    virtual void EnterState(std::uint64_t to) { (void)to; }

    /** The preset state of `preset` (the shown one while browsing, else the loaded one) to the
        screens; the whole tree is displayed unless a state change runs. */
    void UpdateFromPreset(const JuceQuilvaneLib::PresetDataId& preset);
    /** The add-part button's text, when a part slot is being edited. */
    void UpdateAddPartText();
    virtual void OnPresetUpdated(const JuceQuilvaneLib::PresetDataId& preset) { (void)preset; }
    /** A two-part multi: the multi flag, the preset player's instrument and both parts. */
    static bool IsTwoPartMulti(const JuceQuilvaneLib::PresetDataId& preset);

    /** The back action: the previous state; at the root the loaded preset again when a browsed
        one is shown, else the soft disconnect. */
    bool UndoState();
    /** The common part of every state change; the concrete `SetState` stores the new state first. */
    void ApplyStateChange(std::uint64_t oldState, std::uint64_t newState, bool fromUndo);
    const std::deque<std::uint64_t>& GetHistory() const { return mHistory; }
    /** True while a state change leaves the old state and enters the new one. */
    bool IsChangingState() const { return mChangingState; }
    /** Calls `reaction` first whenever a preset identity is applied. */
    void ConnectPresetChanged(std::function<void()> reaction) { mPresetChanged.connect(std::move(reaction)); }
    /** Calls `reaction` with every filter-browse item the manager shows. */
    void ConnectFilterInfoChanged(std::function<void(const FilterInfo&)> reaction)
    {
        mFilterInfoChanged.connect(std::move(reaction));
    }
    /** What the manager tells the screens: the filter item, the slot being swapped, the
        add-or-replace text, the liked mode, the filter lists' refresh. */
    void EmitFilterInfo(const FilterInfo& item) { mFilterInfoChanged(item); }
    void EmitHotswappedSlot(int slot) { mHotswappedSlotChanged(slot); }
    void EmitAddOrReplaceText(const std::string& text) { mSetTextForAddOrReplaceSlot(text); }
    void EmitLikedMode(bool on) { mLikedModeChanged(on ? 1 : 0); }
    void EmitRefreshFilters() { mRefreshFilters(); }

protected:
    OutputHWManager& GetManager() const { return mManager; }
    /** `ControlledSlotChanged` with the slot, then `ControlledSlotColorChanged` with the colour text. */
    void EmitControlledSlot(int slot, const std::string& colour)
    {
        mControlledSlotChanged(slot);
        mControlledSlotColorChanged(colour);
    }

private:
    using IntSignal = JuceQuilvaneLib::DeclarativeUI::SignalOf<void(int)>;
    using TextSignal = JuceQuilvaneLib::DeclarativeUI::SignalOf<void(const std::string&)>;

    OutputHWManager& mManager;
    bool mChangingState = false;
    IntSignal mStateChanged;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(const std::vector<std::uint8_t>&)> mPayloadOut;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mPresetChanged;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(const FilterInfo&)> mFilterInfoChanged;
    IntSignal mLikeChanged;
    IntSignal mShowSlotControls;
    IntSignal mControlledSlotChanged;
    TextSignal mControlledSlotColorChanged;
    IntSignal mHotswappedSlotChanged;
    TextSignal mLoadedPresetName;
    IntSignal mIsCurrentPresetHighlighted;
    IntSignal mPresetMultiChanged;
    IntSignal mLikedModeChanged;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mRefreshFilters;
    TextSignal mSetTextForAddOrReplaceSlot;
    TextSignal mSetTextAddPartButton;
    bool mUndoing = false;
    std::deque<std::uint64_t> mHistory;
};
} // namespace Quilvane::WrapperLib
