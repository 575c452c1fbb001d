#pragma once
// The third-generation controller's browse model: six browse states, the
// global accent colour that follows the state and the controlled part, and
// the eight screen buttons switched off when the screens are refreshed.

#include "Midi/Controllers/MidiControllerBrowser.h"

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class Tvx3Browser : public MidiControllerBrowser
{
public:
    static constexpr std::uint32_t kWhiteArgb = 0xFFFFFFFF;
    static constexpr std::uint32_t kBlueArgb = 0xFF00BCFA;
    static constexpr std::uint32_t kOrangeArgb = 0xFFFF792F;
    static constexpr std::uint32_t kGreenArgb = 0xFF2AFF86;
    static constexpr std::uint64_t kStateCount = 6;
    static constexpr std::uint32_t kFilterCategoryCount = 6;
    static constexpr std::uint8_t kScreenButtonCount = 8;

    Tvx3Browser(std::string_view name, OutputHWManager& manager);
    ~Tvx3Browser() override;

    bool HandleEvent(const HardwareEvent& event) override;
    std::uint64_t GetState() const override { return mState; }
    void SetState(std::uint64_t state, bool fromUndo) override;
    std::uint64_t GetStateCount() const override { return kStateCount; }
    std::uint32_t GetSlotColour(int slot) const override;
    void EnterRootState() override { SetState(0, false); }
    void EnterSlotState() override { SetState(2, false); }
    void EnterRemovePartState() override { SetState(3, false); }
    void EnterKeyboardSettingsState() override { SetState(4, false); }
    void EnterEditPresetState() override { SetState(5, false); }
    /** The manager's selection of the slot; a part slot enters the slot state. */
    void SelectSlot(int slot) override;
    bool AcceptsPresetUpdate() override { return !(IsChangingState() && mEnteringState != 0); }
    void RefreshScreens(bool force) override;
    void LeaveState(std::uint64_t from, std::uint64_t to, bool fromUndo) override;
    void EnterState(std::uint64_t to) override;
    void UpdateControlledSlot(int slot) override;
    void OnPresetUpdated(const JuceQuilvaneLib::PresetDataId& preset) override;

    /** The colour of a part slot as the screens' colour text: ff00bcfa, ffff792f or ff2aff86. */
    static std::string ColourText(std::uint32_t argb);
    /** Sends the colour of the current state when it is not the one last sent. */
    void UpdateGlobalColor();
    std::uint32_t GetFilterCategory() const { return mFilterCategory; }

private:
    std::uint32_t mState = 0;
    std::uint32_t mEnteringState = kStateCount;
    std::uint32_t mFilterCategory = 0;
    std::uint32_t mRootColor = kWhiteArgb;
    std::uint32_t mKeyboardSettingsColor = kOrangeArgb;
    std::uint32_t mEditPresetColor = kOrangeArgb;
    std::uint32_t mLastSentColor = kBlueArgb;
    /** The preset file loaded again when backing out of the slot state. */
    std::string mRestorePresetPath;
    /** The part slot remembered when moving from the slot state to the removal. */
    std::int32_t mSavedPartSlot = 0;
    bool ShownIsTwoPartMulti() const;
};
} // namespace Quilvane::WrapperLib
