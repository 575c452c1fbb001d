#pragma once
// The part slots the musician picks on the hardware: the edited part's tab
// ("MapControllerTab") and the hardware part buttons ("ControllerTabSelect1" and the
// two after it), which hold the split-point mode while pressed and ask the preset
// browser to show a part. Message thread only.

#include "Macros/IMappingParams.h"
#include "Macros/MappingAssignment.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class MappingRecords;
class PresetManager;

/** What the part buttons ask of the mappings whose shown part they pick. */
class IEditedSlotHost
{
public:
    virtual ~IEditedSlotHost() = default;
    /** The part slot shown and edited (0 the main part). */
    virtual std::uint32_t GetCurrentSlot() const = 0;
    /** Switches "SplitPointMode" (the program's own write). */
    virtual void SetSplitPointMode(bool on) = 0;
    /** "MapControllerTab" took `value`, written with `changeSource`. */
    virtual void OnEditedSlotChanged(float value, std::int32_t changeSource) = 0;
};

class MappingSlotButtons
{
public:
    /** The buttons' parameters are found in `records`; while `assignment` is in its mode, the
        buttons pick nothing. */
    MappingSlotButtons(IEditedSlotHost& host, const MappingRecords& records, const MappingAssignment& assignment,
                       IMappingParams* params);
    MappingSlotButtons(const MappingSlotButtons&) = delete;
    MappingSlotButtons& operator=(const MappingSlotButtons&) = delete;

    /** The preset manager whose browser picks the part shown; null lets it go. */
    void Attach(PresetManager* presetManager) { mPresetManager = presetManager; }
    /** A parameter took `value` (written with `changeSource`): the edited part's tab
        ("MapControllerTab") shows another part (its value x 3: the main part, part 1 or part
        2), whose rows the selectors and the panel then show, and leaves the assignment; from
        the hardware (5) it holds the split-point mode instead. A hardware part button
        ("ControllerTabSelect1" and the two after it) holds the split-point mode while pressed;
        its release asks the preset browser to show its part, unless both part buttons were
        held together or the hold edited the parts; the tab's value is then sent again. True
        when `id` is one of these parameters. */
    bool OnSlotParamChanged(std::uint32_t id, float value, std::int32_t changeSource);
    /** A hardware control asks to show part slot `slotIndex` (from `fromSlot`): the preset
        browser decides; when it changes the slot, "MapControllerTab" follows (slot / 2).
        Without a preset browser controller nothing changes and the error is logged. */
    void ProcessHwEventSelectSlot(std::int32_t fromSlot, std::int32_t slotIndex);
    /** Reports, when the preset manager has no browser controller, that the browser could
        not be told which part is shown. */
    void NoteEditedSlotToBrowser(std::uint32_t slot) const;
    /** True while the preset browser answers a hardware slot selection. */
    bool IsHwSlotSelectBusy() const { return mHwSlotSelectBusy; }
    /** The hardware's own tab button (the main part's) is held or let go. */
    void HoldMainTab(bool held) { mSlotButtonHeld[0] = held; }
    /** Whether a part slot's hardware button is held (0 the main part's tab). */
    bool IsSlotButtonHeld(std::uint32_t slot) const { return slot < 3 && mSlotButtonHeld[slot]; }
    /** Whether the buttons of parts 1 and 2 were pressed together and not all let go yet. */
    bool AreBothSlotButtonsHeld() const { return mBothSlotButtonsHeld; }
    /** An edit was applied to the parts whose buttons are held: letting them go selects no part. */
    void SetSlotButtonComboUsed(bool used) { mSlotButtonComboUsed = used; }
    bool IsSlotButtonComboUsed() const { return mSlotButtonComboUsed; }
    /** Records an event of a held hardware slot button; true when it was recorded already. */
    bool AddHeldButtonEvent(std::uint32_t id);
    /** Forgets the held buttons' events (a hardware slot button was released). */
    void ClearHeldButtonEvents() { mHeldButtonEvents.clear(); }
    /** The hardware slot buttons' events recorded while a button is held. */
    const std::vector<std::uint32_t>& GetHeldButtonEvents() const { return mHeldButtonEvents; }

private:
    /** The hardware button of part slot `slot` took `value`; false for a release without its
        press, which asks for nothing. */
    bool OnSlotButtonChanged(std::uint32_t slot, float value);

    IEditedSlotHost& mHost;
    const MappingRecords& mRecords;
    const MappingAssignment& mAssignment;
    IMappingParams* mParams;
    PresetManager* mPresetManager = nullptr;
    bool mHwSlotSelectBusy = false;
    /** The hardware slot buttons' events while a button is held (AddHeldButtonEvent). */
    std::vector<std::uint32_t> mHeldButtonEvents;
    /** The hardware buttons of the three part slots held now, and whether parts 1 and 2 were
        held together or the hold edited the parts (their release then selects no part). */
    std::array<bool, 3> mSlotButtonHeld{};
    bool mBothSlotButtonsHeld = false;
    bool mSlotButtonComboUsed = false;
};
} // namespace Quilvane::WrapperLib
