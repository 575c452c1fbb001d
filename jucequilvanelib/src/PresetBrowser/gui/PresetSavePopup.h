#pragma once
// The preset browser's "save as" dialog ("preset-save-popup", named
// "PresetSavePopup" in the GUI): the toolbar or the multi-preset loader hands
// it the identity of the preset to save with a listener; the user edits
// name, author, artist, bank, subtype, comment and characteristics; the save
// rules (mandatory fields, reserved and invalid names, case-only clashes,
// overwriting, a user preset over a factory one) may refuse or ask first; the
// listener gets the completed identity and writes it. Message thread only.

#include "PresetBrowser/gui/PresetSaveAsHelper.h"
#include "widgets/frame/ATopLevelComponent.h"

#include <juce_events/juce_events.h>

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
class ButtonBase;
class FilterView;
class IMessagePopup;
class TextBox;

/** How the save popup hands back its result. */
class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    virtual void OnSavePreset(const PresetDataId& id, bool save) = 0;
    virtual void OnSavePopupClosed() {}
};

class PresetSavePopup : public ATopLevelComponent, public PresetSaveAsHelper, private juce::Timer
{
public:
    using CharacteristicsMap = std::map<std::string, std::vector<std::string>>;

    PresetSavePopup(const std::string& name, IPresetManager& manager);
    ~PresetSavePopup() override;

    /** "preset-save-popup"; the builder's preset manager must be the shared one (CException). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);
    /** The top-level attributes, then "editable-characteristics" (default true). */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared) override;
    /** Finds the children by the popup's name and their suffixes (CException "Missing
        mandatory components in PresetSavePopup"), restricts the texts, listens to them and
        finds the shared "MessagePopup". */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    /** Prepares one save (slot 0 the whole preset, 1 + n part n); Show follows. */
    void SetPresetToSave(const PresetDataId& id, SavePopupListener* listener, int slot);
    void Show() override;
    void Hide() override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;
    /** A text box committed its text: the name, author, artist and bank are trimmed. */
    void OnTextEditingEnded(DeclarativeUI::SmartComponent* component, bool validated) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** The identity the fields describe (on the save-as helper's identity). */
    PresetDataId CreatePresetDataId() override;
    /** Builds and checks; the listener gets the identity when no check stopped it. */
    void TrySave();

    bool PresetExists(const PresetDataId& id);
    std::vector<std::string> GetBankNames();
    CharacteristicsMap GetCharacteristicsByCategory();

    bool CheckPresetData(const PresetDataId& id) override;
    bool RefuseCaseOnlyOverwrite(const PresetDataId& id) override;
    bool ConfirmUserOverFactory(const PresetDataId& id) override;
    bool ConfirmOverwrite(const PresetDataId& id) override;

    bool OnOverwriteConfirmed();
    bool OnOverwriteCanceled();

    /** The name-error message of a characteristic name that holds ";", "," or "|" (the
        preset archive cannot carry it), else empty. */
    static std::string CheckCharacteristicName(const std::string& name);

    TextBox* GetNameBox() const { return mNameBox; }
    TextBox* GetAuthorBox() const { return mAuthorBox; }
    TextBox* GetArtistBox() const { return mArtistBox; }
    TextBox* GetCommentBox() const { return mCommentBox; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    DeclarativeUI::SmartComponent* GetTitle() const { return mTitle; }
    const std::vector<std::pair<std::string, FilterView*>>& GetViewers() const { return mViewers; }
    bool HasEditableCharacteristics() const { return mEditableCharacteristics; }
    IMessagePopup* GetMessagePopup() const { return mMessagePopup; }
    /** What the last SetPresetToSave prepared: who hears the result, and the slot. */
    SavePopupListener* GetListener() const { return mListener; }
    int GetSlot() const { return mSlot; }

private:
    void timerCallback() override;
    /** The name field takes the keyboard, its text all chosen (a key typed replaces it). */
    void FocusName();
    /** Another file of the target's folder whose name differs from the target's only in case. */
    bool HasCaseOnlySibling(const PresetDataId& id) const;
    void OpenMessage(const std::string& title, const std::string& message);
    void AskToOverwrite(const std::string& message);

    SavePopupListener* mListener = nullptr;
    int mSlot = 0;
    TextBox* mNameBox = nullptr;
    TextBox* mAuthorBox = nullptr;
    TextBox* mArtistBox = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    TextBox* mCommentBox = nullptr;
    std::vector<std::pair<std::string, FilterView*>> mViewers;
    ButtonBase* mCancelButton = nullptr;
    ButtonBase* mOkButton = nullptr;
    DeclarativeUI::SmartComponent* mTitle = nullptr;
    bool mEditableCharacteristics = true;
    IMessagePopup* mMessagePopup = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
