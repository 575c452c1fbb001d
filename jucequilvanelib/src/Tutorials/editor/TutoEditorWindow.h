#pragma once
// The tutorial editor's desktop window, beside the running product's editor:
// a toolbar, the step list and its "New Step", "Move Up", "Move Down" row on
// the left third, the step editor on the right two thirds. Authoring only.

#include "Tutorials/editor/TutoEditorController.h"

#include "ALookAndFeel.h"
#include "DeclarativeUI/DeveloperTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
/** The editor's buttons: a plain or edge-connected background with an outline. */
class TELookAndFeel : public ALookAndFeel
{
public:
    TELookAndFeel() : ALookAndFeel(std::string()) {}
    ~TELookAndFeel() override = default;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                              bool down) override;
};

/** One paragraph of the current step: its text, style and "Remove". */
class SubstepComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener,
                         public juce::ComboBox::Listener,
                         public TutoCompObserver
{
public:
    SubstepComponent(TutoEditorController& controller, int index);
    ~SubstepComponent() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void Refresh() override {}

    juce::TextEditor& GetTextEditor() { return mTextEditor; }
    juce::ComboBox& GetStyleBox() { return mStyleBox; }

private:
    TELookAndFeel mLookAndFeel;
    int mIndex;
    TutoEditorController& mController;
    juce::TextEditor mTextEditor;
    juce::ComboBox mStyleBox;
    juce::TextButton mRemoveButton;
};

/** One row of the step list: "n - title"; a click selects the step. */
class TutoStepItem : public juce::ToggleButton, public juce::Button::Listener
{
public:
    TutoStepItem(TutoEditorController& controller, int position, int id, const std::string& title, bool current);
    ~TutoStepItem() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    TELookAndFeel mLookAndFeel;
    TutoEditorController& mController;
    int mId;
    juce::TextButton mRemoveButton;
};

/** The current step: title, preloaded preset, paragraphs, click modes and
    the spell check. */
class TutoStepEditor : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ComboBox::Listener,
                       public TutoCompObserver
{
public:
    explicit TutoStepEditor(TutoEditorController& controller);
    ~TutoStepEditor() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void Refresh() override;
    /** Shows the message in the editor's message line (errors of handlers). */
    std::function<void(const juce::String&)> mShowMessage;

    juce::TextEditor& GetNameEditor() { return mNameEditor; }
    juce::Component& GetBodiesList() { return mBodiesList; }
    const std::vector<std::unique_ptr<SubstepComponent>>& GetSubsteps() const { return mSubsteps; }
    juce::TextButton& GetButton(const juce::String& text);
    /** Row k's "Select Component" button and its "SwitchOn"/"SwitchOff" box. */
    juce::TextButton& GetSignalButton(int row) { return *mSignalButtons.at(row); }
    juce::ComboBox& GetSignalSlotBox(int row) { return *mSignalSlotBoxes.at(row); }

private:
    void SetClickMode(int mode);
    /** Each row shows the component picked for it and its slot, or
        "Select Component" with the slot box hidden. */
    void RefreshSignalRows();
    /** The zones drawn in the selection go with the current step. */
    void LeaveZoneEditing();

    TELookAndFeel mLookAndFeel;
    TutoEditorController& mController;
    juce::Label mTitleLabel{{}, "Step Title "};
    juce::TextEditor mNameEditor;
    juce::Label mPresetLabel;
    juce::TextButton mSavePresetButton{"Save current state as preloaded preset"};
    juce::Component mBodiesList;
    juce::Viewport mBodiesViewport;
    juce::TextButton mAddTextButton{"Add Text"};
    juce::TextButton mComponentsButton{"Component Selection"};
    juce::TextButton mZonesButton{"Zones Editor"};
    juce::TextButton mSpellButton{"Check Spell"};
    juce::Label mWarningsLabel{{}, "Spell warnings"};
    juce::Component mWarningsList;
    juce::Viewport mWarningsViewport;
    std::map<int, std::unique_ptr<juce::TextButton>> mSignalButtons;
    std::map<int, std::unique_ptr<juce::ComboBox>> mSignalSlotBoxes;
    std::vector<std::unique_ptr<SubstepComponent>> mSubsteps;
    std::vector<std::unique_ptr<juce::Label>> mWarnings;
};

class ContentWindow;

/** Whole tutorial files: choose one to edit, save and replay, create, export
    all, import through the parsing tool. */
class TutoEditorToolbar : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    TutoEditorToolbar(TutoEditorController& controller, ContentWindow& content);
    ~TutoEditorToolbar() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    /** Fills the chooser from the tutorial action's list. */
    void FillTutorials();
    /** A new tutorial of that name in the user's folder, from the template or
        as a copy of the edited one; false with the message shown for a
        refused name. */
    bool CreateTutorial(const std::string& name, bool duplicate = false);
    /** Shows "Delete the current tutorial ?" with "Yes" and "No" in place of
        the chooser and buttons, or brings them back. */
    void SetConfirmingDelete(bool confirming);
    /** "Yes": deletes the edited tutorial; false with the message shown. */
    bool DeleteTutorial();
    /** "Export" of the edited tutorial; false with the message shown. */
    bool ExportInto(const std::string& folder);
    /** "Export All" into the folder; false with the message shown on failure. */
    bool ExportAllInto(const std::string& folder);
    /** The import through the parsing tool with the document id. */
    bool ParseTutorials(const std::string& id, int timeLimitMs = 120000);

    juce::ComboBox& GetChooser() { return mChooser; }
    juce::TextButton& GetYesButton() { return mYesButton; }
    juce::TextButton& GetNoButton() { return mNoButton; }
    juce::Label& GetDeleteLabel() { return mDeleteLabel; }

private:
    TELookAndFeel mLookAndFeel;
    TutoEditorController& mController;
    ContentWindow& mContent;
    juce::ComboBox mChooser;
    juce::TextButton mSaveButton{"Save & Replay"};
    juce::TextButton mMenuButton{"Menu"};
    juce::Label mDeleteLabel;
    juce::TextButton mYesButton{"Yes"};
    juce::TextButton mNoButton{"No"};
};

class ContentWindow : public juce::Component, public juce::Button::Listener, public TutoCompObserver
{
public:
    explicit ContentWindow(TutoEditorController& controller);
    ~ContentWindow() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void Refresh() override;

    /** The editor's message popup: a line over the step editor. */
    void ShowMessage(const juce::String& text);
    /** Runs a handler, showing what a file-system or XML error leaves. */
    void Guarded(const std::function<void()>& handler);

    TutoStepEditor& GetStepEditor() { return mStepEditor; }
    TutoEditorToolbar& GetToolbar() { return mToolbar; }
    juce::Component& GetStepList() { return mStepList; }
    juce::Label& GetMessage() { return mMessage; }
    juce::TextButton& GetNewStepButton() { return mNewStepButton; }

private:
    TELookAndFeel mLookAndFeel;
    TutoEditorController& mController;
    juce::Colour mBackgroundColour{juce::Colour::fromString("FF1b1b20")};
    TutoEditorToolbar mToolbar;
    TutoStepEditor mStepEditor;
    juce::Component mStepList;
    juce::Viewport mStepListViewport;
    juce::TextButton mNewStepButton{"New Step"};
    juce::TextButton mMoveUpButton{"Move Up"};
    juce::TextButton mMoveDownButton{"Move Down"};
    juce::Label mMessage;
    int mNumSteps = 0;
    std::vector<std::unique_ptr<TutoStepItem>> mItems;
};

class TutoEditorWindow : public juce::DocumentWindow, public DeclarativeUI::IDebugToolWindow
{
public:
    TutoEditorWindow(IPresetManager* presetManager, TutorialAction* tutoAction, TutoZoneSelection* zoneSelection,
                     DeclarativeUI::SShared* shared, bool notAlwaysOnTop, bool debugMode);
    ~TutoEditorWindow() override;
    void closeButtonPressed() override;
    DeclarativeUI::ISmartComponentListener* GetListener() override { return &mController; }
    void SetCloseCallback(std::function<void()> callback) override { mOnClose = std::move(callback); }

    std::function<void()> mOnClose;
    TutoEditorController mController;
    ContentWindow mContent;
};
} // namespace Quilvane::JuceQuilvaneLib::TutoEditor
