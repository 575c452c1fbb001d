#pragma once
// The MIDI page's configuration toolbar: the current configuration's name
// (with "*" while it has unsaved changes) and a menu button whose menu saves,
// saves under a new name (through the "MidiSavePopup"), deletes, sets or
// resets the controller's default, imports and exports configuration files
// and selects one of the listed configurations. It also follows the MIDI
// controller chooser: picking another controller makes that controller's
// configuration current (after the unsaved-changes warning when needed).

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Midi/IMidiConfigAccess.h"
#include "Midi/MidiConfigMenu.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Combobox;
class IMessagePopup;
class TextBox;

namespace DeclarativeUI
{
class IMidiAssignmentLayout;
class SShared;
} // namespace DeclarativeUI

class QuilvaneToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::ISmartComponentListener,
                                  public IMidiConfigAccess::IListener,
                                  public juce::TextEditor::Listener,
                                  public juce::MultiTimer
{
public:
    /** Timer 0 puts the name editor into editing; timer 1 clears the menu button's hover look. */
    static constexpr int kEditNameTimer = 0;
    static constexpr int kMenuClosedTimer = 1;

    QuilvaneToolbarMidiConfig(const std::string& name, IMidiConfigAccess* manager, std::string extension);
    ~QuilvaneToolbarMidiConfig() override;

    static std::unique_ptr<QuilvaneToolbarMidiConfig> Create(const rapidxml::xml_node<char>* element,
                                                             const std::string& name, DeclarativeUI::SShared& shared,
                                                             DeclarativeUI::IMidiAssignmentLayout* midi);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void OnConfigsChanged() override { UpdateConfigNameLabel(); }
    void OnAssignmentChanged(std::int32_t, std::int32_t, std::int32_t, bool, float, float) override
    {
        UpdateConfigNameLabel();
    }
    void OnAssignmentRangeChanged(std::int32_t, std::int32_t, bool, float, float) override { UpdateConfigNameLabel(); }
    /** Emits "ShowHideFader": 0 for the controllers without faders, else 1. */
    void OnFallbackConfigChanged() override;

    void textEditorReturnKeyPressed(juce::TextEditor&) override { SaveCurrentConfig_Ok(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { HideSavePopup(); }
    void timerCallback(int timerId) override;

    /** The menu as it would open now. */
    std::vector<MidiConfigMenuEntry> CurrentMenu() const;
    /** Runs the action of a menu entry's id (what choosing it in the open menu does). */
    void RunMenuAction(int id);
    /** The save popup's Ok: saves under the typed name (not empty). */
    void SaveCurrentConfig_Ok();
    /** Warns that the unsaved changes of the current configuration would be lost: "Discard"
        runs `discard` once the warning has closed, "Save As" opens the save popup instead,
        "Cancel" only closes. Without the message popup nothing happens. */
    void OpenWarningMidiConfigNotSaved(std::function<void()> discard);
    void ImportConfigFile();
    void ExportCurrentConfigFile();
    void UpdateConfigNameLabel();
    /** Opens the controller chooser's list; a picked controller's configuration becomes current. */
    void ChooseController();
    /** The save popup as the GUI XML made it: title and hint texts, an empty name, Discard
        hidden, nothing to run after it. */
    void RestoreMidiSavePopupDefaultState();

    DeclarativeUI::SmartComponent* GetConfigNameLabel() const { return mConfigNameLabel; }
    Combobox* GetControllerChooser() const { return mControllerChooser; }
    IMessagePopup* GetMessagePopup() const { return mMessagePopup; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    /** Binds the chooser and shows the ten known controllers first, in the manager's order. */
    void BindControllerChooser(DeclarativeUI::SShared& shared);
    void OpenSavePopup();
    void HideSavePopup();
    /** Runs what waits for the save popup's confirmation, once. */
    void RunAfterSave();
    /** Runs `action` at once, or after the unsaved-changes warning when the current
        configuration has changes not saved. */
    void UnlessUnsaved(std::function<void()> action);
    void AskDeleteCurrentConfig();
    void SaveAs(const std::string& name);
    /** One "midi" notice per assigned cell of the current configuration: controller, channel, parameter. */
    void LogCurrentConfig() const;

    IMidiConfigAccess* mManager;
    std::string mFileExtension;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mConfigNameLabel = nullptr;
    DeclarativeUI::SmartComponent* mSavePopup = nullptr;
    DeclarativeUI::SmartComponent* mOkButton = nullptr;
    DeclarativeUI::SmartComponent* mCancelButton = nullptr;
    DeclarativeUI::SmartComponent* mDiscardButton = nullptr;
    DeclarativeUI::SmartComponent* mTitleLabel = nullptr;
    std::string mDefaultTitle;
    /** Not listened to as a component: it may go before the toolbar. */
    juce::Component::SafePointer<TextBox> mNameEditor;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    std::string mDefaultNameLabelText;
    IMessagePopup* mMessagePopup = nullptr;
    Combobox* mControllerChooser = nullptr;
    /** Run after the save popup was confirmed (Ok or Discard); nothing after every reset. */
    std::function<void()> mAfterSave = [] {};
    DeclarativeUI::SignalOf<void(int)> mShowHideFader;
    DeclarativeUI::SignalOf<void(int)> mShowHideMidiAssign;
    /** The entries of the menu last opened, for its answer. */
    std::vector<MidiConfigMenuEntry> mOpenMenu;
    juce::File mLastExportDirectory;
};
} // namespace Quilvane::JuceQuilvaneLib
