#pragma once
// The tutorial editor's desktop window, beside the running product's editor:
// a toolbar, the step list and its "New Step", "Move Up", "Move Down" row on
// the left third, the step editor on the right two thirds. Authoring only.

#include "Tutorials/editor/TutoEditorController.h"

#include "ALookAndFeel.h"
#include "DeclarativeUI/DeveloperTools.h"
#include "dialogs/QuilvaneDialog.h"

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
    juce::TextButton& GetRemoveButton() { return mRemoveButton; }

private:
    TELookAndFeel mLookAndFeel;
    int mIndex;
    TutoEditorController& mController;
    juce::TextEditor mTextEditor;
    juce::ComboBox mStyleBox;
    juce::TextButton mRemoveButton;
};

/** One row of the step list: "Step n: " and the title; a click selects the step. */
class TutoStepItem : public juce::ToggleButton, public juce::Button::Listener
{
public:
    TutoStepItem(TutoEditorController& controller, int position, int id, const std::string& title, bool current);
    ~TutoStepItem() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::Label& GetNumberLabel() { return mNumberLabel; }
    juce::Label& GetTitleLabel() { return mTitleLabel; }
    juce::TextButton& GetRemoveButton() { return mRemoveButton; }
    bool IsSelected() const { return mSelected; }

private:
    TELookAndFeel mLookAndFeel;
    TutoEditorController& mController;
    juce::Label mNumberLabel;
    juce::Label mTitleLabel;
    juce::TextButton mRemoveButton;
    int mStepId;
    juce::Colour mBackgroundColour = juce::Colour::fromString("FF27272d");
    juce::Colour mSelectedColour = juce::Colour::fromString("FF007491");
    juce::Colour mHoverColour = juce::Colour::fromString("FF47474d");
    bool mHovered = false;
    bool mSelected;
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
    juce::Label& GetTitleLabel() { return mTitleLabel; }
    juce::Label& GetPresetLabel() { return mPresetLabel; }
    juce::Label& GetWarningsLabel() { return mWarningsLabel; }
    juce::Component& GetBodiesList() { return mBodiesList; }
    juce::Viewport& GetBodiesViewport() { return mBodiesViewport; }
    juce::Viewport& GetWarningsViewport() { return mWarningsViewport; }
    const std::vector<std::unique_ptr<SubstepComponent>>& GetSubsteps() const { return mSubsteps; }
    juce::TextButton& GetButton(const juce::String& text);
    /** "Zones Editor", which reads "Save Zones" while on and "Zones
        Selection" once zone editing was left. */
    juce::TextButton& GetZonesButton() { return mZonesButton; }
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
    juce::Component mWarningsList;
    juce::Viewport mWarningsViewport;
    juce::Label mWarningsLabel{{}, "Spell warnings:"};
    juce::TextButton mComponentSelectionButton{"Component Selection"};
    juce::TextButton mZonesButton{"Zones Editor"};
    juce::TextButton mCheckSpellButton{"Check Spell"};
    std::map<int, std::unique_ptr<juce::TextButton>> mSignalButtons;
    std::map<int, std::unique_ptr<juce::ComboBox>> mSignalSlotBoxes;
    juce::Colour mBackgroundColour{juce::Colour::fromString("FF27272d")};
    const int mBottomRowHeight = 30;
    const int mFieldWidth = 250;
    const int mRowHeight = 30;
    const int mWarningRowHeight = 16;
    const int mBodyRowHeight = 60;
    const int mBodyRowGap = 5;
    const int mMargin = 10;
    std::vector<std::unique_ptr<SubstepComponent>> mSubsteps;
    std::vector<std::unique_ptr<juce::Label>> mWarnings;
};

class ContentWindow;

/** Whole tutorial files: "Menu" (new, duplicate, load, parse, delete,
    export, run), the edited tutorial's name and "Save"; a naming row for a
    new tutorial and a row that confirms a deletion take their place. */
class TutoEditorToolbar : public juce::Component, public juce::Button::Listener
{
public:
    enum ToolbarMode
    {
        Main = 0,
        Naming = 1,
        ConfirmDelete = 2
    };
    /** Menu ids; a tutorial of the "Load" sub-menu is kLoadFirst + its position. */
    enum MenuId
    {
        kNew = 1,
        kDuplicate = 2,
        kDelete = 3,
        kExport = 4,
        kExportAll = 5,
        kRunTuto = 6,
        kParse = 7,
        kLoadFirst = 8
    };

    TutoEditorToolbar(TutoEditorController& controller, ContentWindow& content);
    ~TutoEditorToolbar() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** Shows the children of one mode (any mode above Naming confirms a
        deletion), and the step list and step editor in the main mode only. */
    void SetMode(int mode);
    int GetMode() const { return mMode; }
    juce::PopupMenu BuildMenu() const;
    /** What the chosen menu item does; 0 (dismissed) does nothing. */
    void MenuItemChosen(int id);
    /** The naming row's "Save": a new tutorial named as the name field says. */
    void SaveNewName();
    /** "Yes": deletes the edited tutorial; false with the message shown. */
    bool DeleteTutorial();
    /** "Export" of the edited tutorial; false with the message shown. */
    bool ExportInto(const std::string& folder);
    /** "Export All" into the folder; false with the message shown on failure. */
    bool ExportAllInto(const std::string& folder);
    /** The import dialog's "Parse": the import through the parsing tool with
        the dialog's document id; false keeps the dialog open with the error. */
    bool ParseTutorials(QuilvaneDialog* dialog);
    /** Opens the import dialog (owned until the next one replaces it). */
    void OpenParseDialog();
    /** The migration button: the zones of every tutorial given their parents
        from the running editor, each screen shown in turn, and written back. */
    void MigrateAllTutorials();

    juce::TextButton& GetMenuButton() { return mMenuButton; }
    juce::TextButton& GetMigrationButton() { return mMigrationButton; }
    juce::Label& GetTutoNameLabel() { return mTutoNameLabel; }
    juce::TextButton& GetSaveButton() { return mSaveButton; }
    juce::Label& GetDefineTitleLabel() { return mDefineTitleLabel; }
    juce::TextEditor& GetNameEditor() { return mNameEditor; }
    juce::TextButton& GetNameSaveButton() { return mNameSaveButton; }
    juce::TextButton& GetNameCancelButton() { return mNameCancelButton; }
    juce::Label& GetNameExistsLabel() { return mNameExistsLabel; }
    juce::TextButton& GetYesButton() { return mYesButton; }
    juce::TextButton& GetNoButton() { return mNoButton; }
    juce::Label& GetDeleteLabel() { return mDeleteLabel; }
    QuilvaneDialog* GetDialog() const { return mDialog.get(); }
    /** The parsing tool's time limit (tests shorten it). */
    int mParseTimeLimitMs = 120000;

private:
    TELookAndFeel mLookAndFeel;
    TutoEditorController& mController;
    ContentWindow& mContent;
    juce::TextButton mMenuButton;
    juce::TextButton mMigrationButton;
    juce::Label mTutoNameLabel;
    juce::TextButton mSaveButton;
    juce::Label mDefineTitleLabel;
    juce::TextEditor mNameEditor;
    juce::TextButton mNameSaveButton;
    juce::TextButton mNameCancelButton;
    juce::Label mNameExistsLabel;
    juce::TextButton mYesButton;
    juce::TextButton mNoButton;
    juce::Label mDeleteLabel;
    std::unique_ptr<QuilvaneDialog> mDialog;
    juce::Colour mBackgroundColour{juce::Colour::fromString("FF27272d")};
    bool mDuplicate = false;
    int mMode = Main;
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
    juce::Viewport& GetStepListViewport() { return mStepListViewport; }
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
