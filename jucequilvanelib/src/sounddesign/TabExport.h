#pragma once
// The Export page: buttons that start the file-producing and file-importing
// jobs of the controller (the pack CSV table, comment and artist lists, the
// spelling report, bank and comment imports, the preset CSV tables) and the
// choice of the export folder, kept as a preference. The page only asks for
// files and folders, stores the answers in the controller and hands each job
// to its job runner.

#include "sounddesign/SDLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;

class TabExport : public juce::Component, public juce::Button::Listener
{
public:
    explicit TabExport(SoundDesignerModeController* controller);
    ~TabExport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** The answer of a file or folder dialog: the chosen path, empty when cancelled. */
    using PathChosen = std::function<void(const std::string&)>;
    /** Shows a file dialog (`modes` of juce::FileBrowserComponent) starting at `start`. */
    virtual void ChooseFile(const std::string& title, const juce::File& start, const std::string& pattern, int modes,
                            PathChosen chosen);
    /** Shows the menu of the factory banks at the button; `chosen` gets the bank's name, or
        is not called when the menu is dismissed. */
    virtual void ChooseBank(juce::Button& button, std::function<void(const std::string&)> chosen);

    juce::TextButton& GetButton(const juce::String& text);
    juce::Label& GetFolderLabel() { return mFolderLabel; }

private:
    /** Starts a job on the job thread, unless one runs (the runner then says so). */
    void Start(std::function<void()> job);
    /** Whether the controller's job inputs may be written now; says why not in the status. */
    bool CanStore();
    void ExportPresetTable(bool comparison);

    SDLookAndFeel mLookAndFeel;
    juce::TextButton mExportCsv;
    juce::TextButton mExportComments;
    juce::TextButton mExportArtists;
    juce::TextButton mSpellIssues;
    juce::TextButton mImportFactory;
    juce::TextButton mImportDefault;
    juce::TextButton mImportComments;
    juce::Label mActionsLabel;
    juce::TextButton mExportParams;
    juce::TextButton mExportDiff;
    juce::TextButton mSelectFolder;
    juce::Label mFolderLabel;
    std::unique_ptr<juce::FileChooser> mChooser;
    SoundDesignerModeController* mController;
    juce::Colour mBackground;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
