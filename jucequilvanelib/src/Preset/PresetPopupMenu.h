#pragma once
// The popup menu from which the user picks a preset of the edited instrument
// without the preset browser: packs, types and subtypes (or configured
// characteristic groups), their presets, and the browser's current result
// list, all read from the preset database through the browser controller.
// Every item number indexes the menu's entries, so an owner can also step
// through the presets of a menu it never shows. GUI message thread only.

#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetPopupMenu : public IPresetManager::IListener
{
public:
    /** One item number's preset: -1 for the "Filter" section, 0 a whole preset, i part i. */
    struct PresetMenuEntry
    {
        PresetDataId id;
        std::int32_t partIndex = 0;
    };
    /** A configured group: its "+"-joined characteristics and its refinements. */
    struct CharacteristicGroup
    {
        std::string text;
        std::vector<std::string> refinements;
    };

    /** Registers with the manager; mode 0 single, 1 multi, 2 all. */
    PresetPopupMenu(IPresetManager& presetManager, std::int32_t mode, bool displayMultiChild);
    ~PresetPopupMenu() override;
    PresetPopupMenu(const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator=(const PresetPopupMenu&) = delete;

    void OnPresetManagerChanged() override { mEntries.clear(); }
    void OnCurrentPresetChanged() override {}

    /** Kind 0 packs, 1 types (anything else: empty). Without show the menu is only built
        (-1); otherwise the chosen item number, 0 when dismissed or unknown. */
    std::int32_t ShowPopupMenu(std::int32_t kind, bool show);
    /** What a result of the shown menu does: a known item's preset becomes the current one. */
    std::int32_t TakeResult(std::int32_t result);
    /** Options: groups split at ";" (refinements after "["), default refinements after "|". */
    void SetDisplayOptions(bool showAllSubtypes, const std::string& options, bool preserveTypeOrder);
    /** The menu of one pack scope (empty pack: every pack; kind 0 factory, 1 user, 2 both). */
    void BuildPackMenu(const std::string& pack, std::int32_t packKind, juce::PopupMenu& menu);
    void AddPresetItems(const std::string& pack, std::int32_t packKind, const std::string& type,
                        const std::string& subtype, const std::vector<std::string>& characteristics,
                        juce::PopupMenu& menu);
    /** The last built menu. */
    const juce::PopupMenu& GetMenu() const { return mMenu; }

    IPresetManager& mPresetManager;
    std::int32_t mMode;
    bool mDisplayMultiChild;
    std::int32_t mInstrumentIndex = 60;
    std::int32_t mPresetModeFilter = 2;
    SoundFamily mFamily = SoundFamily::Instrument;
    bool mShowFilterSection = true;
    bool mShowAllSubtypes = false;
    std::vector<CharacteristicGroup> mCharacteristicGroups;
    std::vector<std::string> mSubtypeTypes;
    bool mPreserveTypeOrder = false;
    PresetDataId mCurrentPreset;
    std::int32_t mCurrentPartIndex = 0;
    std::vector<PresetMenuEntry> mEntries;
    std::int32_t mFilterEntryCount = 0;
    std::int32_t mAllPresetsEntryEnd = 0;
    juce::Component* mAttachComponent = nullptr;

private:
    /** Whether the browser's filters narrow its list. */
    bool IsBrowserNarrowed() const;
    juce::PopupMenu mMenu;
};
} // namespace Quilvane::JuceQuilvaneLib
