#pragma once
// The preset browser's information panel ("preset-viewer"): shows the name,
// type and subtype, bank, sound designer, artist, comment and characteristics
// of the presets selected in the result list (or of the current preset) and
// saves every edit at once through the browser controller: leaving a text box
// and every characteristic toggle rewrite the selected presets' files and
// rows. Deleting the selected presets starts here. Message thread only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetInfoRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI
class BrowserCombobox;
class FilterView;
class IMessagePopup;
class IBrowserCore;
class TextBox;

class PresetInfoViewer : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public IPresetManager::IListener
{
public:
    using CharacteristicsMap = std::map<std::string, std::vector<std::string>>;

    /** Throws std::runtime_error "The preset Browser Controller hasn't been created yet"
        when the manager has no browser controller. */
    PresetInfoViewer(const std::string& name, IPresetManager& manager);
    ~PresetInfoViewer() override;

    /** "preset-viewer": "editable-characteristics" (default true, style fallback). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void InitAsynchronouslyAtTheEnd() override;

    // ---- Showing
    /** Refreshes from the browser's selection (several rows) or the current preset. */
    void UpdateInfo();
    void DisplayInfo(const PresetInfoRecord& info);
    void SetEditMode(int start);
    void SetEditable(bool editable);
    bool CanEditSelection() const;
    void ShowCharacteristics(const CharacteristicsMap& characteristics);
    void ShowCharacteristicSets(const CharacteristicsMap& characteristics);

    // ---- Saving
    /** Saves the fields into the selected presets; true when the edit was accepted. */
    bool SaveChanges();
    /** A characteristic set's item was toggled. */
    void AddOrRemoveCharacteristicsView(const std::string& name, int on);
    /** An item of the summary of all characteristics was toggled. */
    void AddOrRemoveCharacteristicsSet(const std::string& name, int on);
    void SavePreset(int value);
    void SaveAndLoadNextPreset();
    void DeletePreset();

    // ---- Notices
    void OnPresetManagerChanged() override {}
    /** The current preset changed: its name goes into the name box (a trailing "*" allowed). */
    void OnCurrentPresetChanged() override;
    void OnFocusGained(DeclarativeUI::SmartComponent* component) override;
    void OnTextEditingEnded(DeclarativeUI::SmartComponent* component, bool validated) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const PresetInfoRecord& GetInfo() const { return mInfo; }
    bool IsEditMode() const { return mEditMode; }
    bool HasEditableCharacteristics() const { return mEditableCharacteristics; }
    TextBox* GetNameBox() const { return mNameBox; }
    TextBox* GetSoundDesignerBox() const { return mSoundDesignerBox; }
    TextBox* GetArtistBox() const { return mArtistBox; }
    TextBox* GetCommentBox() const { return mCommentBox; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    FilterView* GetCharacteristicsView() const { return mCharacteristicsView; }
    const std::vector<std::pair<std::string, FilterView*>>& GetCharacteristicSets() const { return mSets; }
    const CharacteristicsMap& GetOfferedValues() const { return mOffered; }

private:
    IBrowserCore& Controller() const;
    std::vector<std::int32_t> SelectedRows() const;
    bool SeveralRowsSelected() const { return SelectedRows().size() > 1; }
    bool IsEditAllowed() const;
    bool SelectionAllowsEdit() const;
    bool IsPlaylistPreset() const;
    TextBox* SetUpTextBox(const std::string& name, int maximum, bool editable, bool extra, bool required);
    BrowserCombobox* SetUpCombobox(const std::string& name, int maximum, const std::string& allowed);
    PresetInfoRecord FillFromRows(const std::vector<std::int32_t>& rows);
    PresetInfoRecord FromIdentity(const PresetDataId& id);
    CharacteristicsMap SelectedCharacteristics() const;
    CharacteristicsMap CharacteristicsOfSelection();
    /** Links the selected presets to their edited characteristics in the database. */
    void WriteCharacteristicLinks(const CharacteristicsMap& selected);
    /** The words of a set in the order its grid shows them: the selection's (`chosen`)
        first when the selection is new, else the order shown for it; the rest in the
        set's order; `add` (the item that adds a word) last. */
    std::vector<std::string> OrderOfSet(const std::string& set, const std::vector<std::string>& values,
                                        const std::vector<std::string>& chosen, const std::string& add,
                                        bool sameSelection);
    /** Remembers a toggled characteristic under the set that offers it. */
    void NoteCharacteristicChoice(const std::string& name, bool on);
    void ShowRefusal(const std::string& message);
    void ShowMessage(int kind, const std::string& message, bool withCancel, std::function<bool()> ok);
    void CommitEditors();

    IPresetManager& mPresetManager;
    FilterView* mCharacteristicsView = nullptr;
    std::vector<std::pair<std::string, FilterView*>> mSets;
    IMessagePopup* mMessagePopup = nullptr;
    PresetInfoRecord mInfo;
    bool mEditMode = false;
    bool mEditableCharacteristics = true;
    bool mArtistCleared = false;
    /** A characteristic was toggled since the characteristics were last shown. */
    bool mCharacteristicsTouched = false;
    /** What was toggled since then, by set: (name, now checked). */
    std::map<std::string, std::vector<std::pair<std::string, bool>>> mCharacteristicChoices;
    bool mNotifyingListeners = false;
    DeclarativeUI::SmartComponent* mPlaylistTitle = nullptr;
    TextBox* mNameBox = nullptr;
    TextBox* mSoundDesignerBox = nullptr;
    TextBox* mArtistBox = nullptr;
    TextBox* mCommentBox = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    CharacteristicsMap mOffered;
    /** The selection the sets' order was made for, and that order by set (the
        selection's words first): kept while the same presets stay selected, so a
        chip toggled stays under the pointer. */
    std::vector<std::string> mOrderedKeys;
    std::map<std::string, std::vector<std::string>> mSetOrders;
    DeclarativeUI::SignalOf<void()> mSaveAs;
    DeclarativeUI::SignalOf<void()> mSave;
    DeclarativeUI::SignalOf<void()> mDisableEdit;
};
} // namespace Quilvane::JuceQuilvaneLib
