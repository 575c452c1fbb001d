#pragma once
// The "presetmultiloader" widget: edits the singles of the current multi
// preset. Each voice row of the GUI XML (children named with the voice number
// as suffix) holds a preset loader showing the voice's single, previous and
// next buttons, a save and a reset button, an on/off button and a group
// indicator. Voices holding the same single form a group; one group is
// active, and the widget reports it and each voice's state through signals.
// Loading, stepping, moving between groups, renaming, resetting and saving a
// voice write the voices back into the preset manager's current preset and
// record undo steps where they can be undone. A failing edit is logged, shown
// in the message popup and leaves the preset as it was. GUI message thread
// only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/gui/PresetSavePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
class IMessagePopup;
class IUndoSystem;
class PresetLoaderComponent;
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

/** What the XML node gives before the widget is built. */
struct PresetMultiLoaderAttributes
{
    std::int32_t voiceCount = 0;
    std::string singleType = "single";
    std::string resetPresetName;
};

/** Reads "nb-child", "single-type" and "reset-preset-name" (constants expanded). */
PresetMultiLoaderAttributes ReadPresetMultiLoaderAttributes(const rapidxml::xml_node<>* element,
                                                            DeclarativeUI::SShared& shared);

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener,
                                   public SavePopupListener
{
public:
    /** One voice row; the children are not owned and may be null, except the loader. */
    struct VoiceEntry
    {
        std::int32_t index = -1;
        Button* nextButton = nullptr;
        Button* previousButton = nullptr;
        Button* saveButton = nullptr;
        Button* resetButton = nullptr;
        Button* singleButton = nullptr;
        PresetLoaderComponent* loader = nullptr;
        PresetDataId singleId;
        DeclarativeUI::SmartComponent* groupIndicator = nullptr;
        std::int32_t group = -1;
        bool hasGroupSuffix = false;
    };

    PresetMultiLoaderComponent(const std::string& name, IPresetManager& presetManager,
                               const PresetMultiLoaderAttributes& attributes, std::uint32_t slotIndex);
    ~PresetMultiLoaderComponent() override;

    /** The widget factory's creator for "presetmultiloader". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** Finds the voice rows' children; a voice without its loader throws CException. */
    void UpdateAfterChildrenLoading() override;
    /** Finds "PresetSavePopup" and, when a voice has a reset button, "MessagePopup" (both
        mandatory then), and shows the current preset. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    // ---- ISmartComponentListener: clicks on the voice children
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    // ---- IPresetManager::IListener
    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;
    void OnPresetPartModified(const PresetDataId& id, std::int32_t slot, std::int32_t voice) override;

    // ---- SavePopupListener: the save popup's confirmation for the voice being saved
    void OnSavePreset(const PresetDataId& saved, bool flag) override;

    // ---- Edits (each logs, shows and undoes its own failure)
    /** Copies the loader's choice into every voice of the loader's group ("presetchanged"). */
    void LoadPresetIntoGroup(const std::string& loaderName);
    /** Moves voice `voice` into group `group` (both from 0); -1 or out of range: nothing. */
    void AssignGroupId(std::int32_t voice, std::int32_t group);
    /** Renames the singles of the voice's group ("SetSingleName"). */
    void SetSingleName(const std::string& name, std::int32_t voice);
    /** The previous (-1) or next (+1) entry of the voice loader's list into its group. */
    void StepVoicePreset(std::int32_t voice, std::int32_t direction);
    /** Opens the save popup for the voice. */
    void SaveVoice(std::int32_t voice);
    /** Asks whether to reset the voice (needs the message popup). */
    void AskResetVoice(std::int32_t voice);
    /** Resets the voice: to the factory single "reset-preset-name", else to default values. */
    bool ResetVoice(std::int32_t voice);
    /** Moves the active group by -1, 0 (keep when still eligible) or +1. */
    void ChangeActiveGroup(std::int32_t delta);

    /** The group menu of a voice ("Assign To", one item per group, "Create New group"). */
    juce::PopupMenu BuildGroupMenu(std::int32_t voice) const;
    /** What a result of that menu does (0: dismissed). */
    void HandleGroupMenuResult(std::int32_t voice, std::int32_t result);

    /** By group number: a copy of the group's first voice (its single button the last one
        toggled on), blank entries (index and group -1) for unused numbers. */
    std::vector<VoiceEntry> GetGroups() const;
    /** A copy of the voice loader's choice; a blank identity for an invalid voice. */
    PresetDataId GetVoicePresetDataId(std::int32_t voice) const;
    const std::vector<VoiceEntry>& GetVoices() const { return mVoices; }
    std::int32_t GetCurrentGroup() const { return mCurrentGroup; }
    std::int32_t GetSavingVoice() const { return mSavingVoice; }

    const std::int32_t mNbChild;
    const std::string mSingleType;
    const std::string mResetPresetName;

private:
    /** The edited identity and the single list of the current preset for this slot. */
    struct EditedPreset
    {
        PresetDataId id;
        std::vector<PresetDataId> singles;
    };
    /** What an edit may change, kept to put back when it fails. */
    struct Snapshot
    {
        PresetData preset;
        bool modified = false;
        std::vector<VoiceEntry> voices;
        std::vector<PresetDataId> loaderChoices;
        std::vector<std::int32_t> loaderParts;
        std::vector<std::string> loaderTexts;
        std::vector<std::string> indicatorTexts;
        std::int32_t currentGroup = -1;
    };

    EditedPreset GetEditedPreset() const;
    IUndoSystem* GetUndoSystem() const;
    /** Runs an edit; when it throws, the preset, the voices and the active group are put back,
        the error is logged and shown in the message popup. False when it failed. */
    bool RunEdit(const std::string& what, const std::function<void()>& work);
    Snapshot TakeSnapshot() const;
    void RestoreSnapshot(const Snapshot& snapshot);
    void ShowError(const std::string& title, const std::string& message);

    void DoLoadPresetIntoGroup(const std::string& loaderName);
    void DoAssignGroupId(std::int32_t voice, std::int32_t group);
    void DoSetSingleName(const std::string& name, std::int32_t voice);
    void DoStepVoicePreset(std::int32_t voice, std::int32_t direction);
    void DoSavePreset(const PresetDataId& saved);
    void DoResetVoice(std::int32_t voice);
    void DoChangeActiveGroup(std::int32_t delta);
    void DoCurrentPresetChanged();
    /** Voice indexes with a single each. */
    using VoiceSingles = std::vector<std::pair<std::int32_t, PresetDataId>>;
    /** Shows the singles in the voices and stores them in the preset. */
    void SetVoiceSingles(const VoiceSingles& singles);
    /** Records the change of the voices' singles from `before` to `after` as an undo step. */
    void RecordSinglesStep(const std::string& name, const VoiceSingles& before, const VoiceSingles& after);
    /** Puts a voice back into a group with a single (the undo of a move into a group). */
    void RestoreVoice(std::int32_t index, std::int32_t group, const PresetDataId& single, bool hasSuffix);
    void StoreVoicesInPreset();
    void SendSingleStateChanged();
    void MarkVoiceModified(std::int32_t voice);
    void OnPresetModifiedSlot(std::int32_t voice);
    void SetGroupIndicator(VoiceEntry& voice);
    std::string ModifiedMarker() const;

    IPresetManager& mPresetManager;
    PresetSavePopup* mSavePopup = nullptr;
    IMessagePopup* mMessagePopup = nullptr;
    std::int32_t mSavingVoice = -1;
    const std::uint32_t mSlotIndex;
    std::vector<VoiceEntry> mVoices;
    std::int32_t mCurrentGroup = -1;

    DeclarativeUI::SignalOf<void(int, int)> mChildrenStateChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mCurrentGroupPresetName;
    DeclarativeUI::SignalOf<void(const std::string&)> mCurrentGroupId;
    DeclarativeUI::SignalOf<void(int)> mSingleWasReset;
};
} // namespace Quilvane::JuceQuilvaneLib
