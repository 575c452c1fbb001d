#pragma once
// The lighter preset toolbar ("simple_browser_toolbar_preset"): everything of
// the preset toolbar, but its name button opens a small list popup that
// narrows the browser's results to one bank or one type (or to all presets)
// and, with "inline-delete", offers to delete the current preset after a
// confirmation. Message thread only.

#include "PresetBrowser/gui/BrowserToolbarPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class SimpleBrowserToolbarPreset : public BrowserToolbarPreset
{
public:
    /** Which narrowing the list popup applied last; it decides the ticked entry. */
    enum PresetListFilter : std::int32_t
    {
        eFilterAll = 0,
        eFilterBank = 1,
        eFilterType = 2
    };
    /** The result of the "Delete current" entry (no other entry is below zero). */
    static constexpr int kDeleteCurrentResult = -1;
    /** This product's instrument key in the preset database. */
    static constexpr std::int32_t kInstrumentKey = 101;

    using BrowserToolbarPreset::BrowserToolbarPreset;

    /** The widget factory's creator, as the preset toolbar's. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name, IPresetManager& presetManager,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::UIBuilder& builder);

    /** Shows the list popup at the name button, waits for the choice and applies it.
        std::runtime_error without a browser controller, before anything shows. */
    void OpenPresetList(DeclarativeUI::SmartComponent* component) override;
    /** The list popup as it would open now: "ALL", the "Banks" and "Types" sub-menus and,
        with inline deletion, "Delete current" (the lists are read afresh). */
    juce::PopupMenu BuildPresetListMenu();
    /** What a result of the list popup does (0: dismissed, nothing). */
    void TakeListChoice(int result);
    /** The identity the deletion targets: the main preset's, or the toolbar's part's. */
    PresetDataId GetDeletionTarget() const;

    PresetListFilter mPresetListFilter = eFilterAll;

private:
    /** The confirmation (or refusal) of deleting the current preset. */
    void AskDeleteCurrent();
    /** The lists the open popup was built from, for its result ids. */
    std::vector<std::string> mListedBanks;
    std::vector<std::string> mListedTypes;
};
} // namespace Quilvane::JuceQuilvaneLib
