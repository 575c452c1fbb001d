#pragma once
// The MIDI page's configuration toolbar: the current configuration's name
// (with "*" while it has unsaved changes) and a menu button whose menu saves,
// saves under a new name (through the "MidiSavePopup"), deletes, sets or
// resets the controller's default, imports and exports configuration files
// and selects one of the listed configurations.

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
class IMessagePopup;
class TextBox;

namespace DeclarativeUI
{
class IMidiAssignmentLayout;
class SShared;
} // namespace DeclarativeUI

class QuilvaneToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::ISmartComponentListener,
                                  public IMidiConfigAccess::IListener
{
public:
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

    DeclarativeUI::SmartComponent* GetConfigNameLabel() const { return mConfigNameLabel; }
    IMessagePopup* GetMessagePopup() const { return mMessagePopup; }

private:
    void OpenSavePopup();
    void HideSavePopup();
    /** Runs `action` at once, or after the unsaved-changes warning when the current
        configuration has changes not saved. */
    void UnlessUnsaved(std::function<void()> action);
    void AskDeleteCurrentConfig();
    void SaveAs(const std::string& name);

    IMidiConfigAccess* mManager;
    std::string mFileExtension;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mConfigNameLabel = nullptr;
    DeclarativeUI::SmartComponent* mSavePopup = nullptr;
    DeclarativeUI::SmartComponent* mOkButton = nullptr;
    DeclarativeUI::SmartComponent* mCancelButton = nullptr;
    TextBox* mNameEditor = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    std::string mDefaultNameLabelText;
    IMessagePopup* mMessagePopup = nullptr;
    /** The entries of the menu last opened, for its answer. */
    std::vector<MidiConfigMenuEntry> mOpenMenu;
    juce::File mLastExportDirectory;
};
} // namespace Quilvane::JuceQuilvaneLib
