#pragma once
// The inspection panels of the debug window: labelled text rows, the
// component mover (name and bounds of the picked widget; typed numbers,
// Shift-drags and arrow keys move it) and the parameter editor (the picked
// widget's bound parameter, its value and a display name). They change the
// live component tree only; nothing is written to a file.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Debug
{
/** Prepares a debug panel's title: left-justified "popupmenu-text" text of
    size 16, shown as a child of the parent. */
void SetupTitleLabel(DeclarativeUI::SmartComponent& title, juce::Component& parent, const std::string& text);

/** One row: a label showing the row's name and an editable value. */
class ComponentAttributeEditor : public DeclarativeUI::SmartComponent
{
public:
    explicit ComponentAttributeEditor(const std::string& name);
    ~ComponentAttributeEditor() override;

    juce::TextEditor& GetTextEditor() { return mTextEditor; }
    const juce::TextEditor& GetTextEditor() const { return mTextEditor; }
    DeclarativeUI::SmartComponent& GetLabel() { return mLabel; }
    /** The message shown under the value (a text that could not be read);
        empty for none. */
    void SetError(const std::string& message);
    const std::string& GetError() const { return mError; }

private:
    DeclarativeUI::SmartComponent mLabel;
    juce::TextEditor mTextEditor;
    DeclarativeUI::SmartComponent mErrorLabel;
    std::string mError;
};

/** The common base of the two panels: the rows and the watched component. */
class DebugComponentEditor : public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::SmartComponent,
                             public juce::TextEditor::Listener
{
public:
    explicit DebugComponentEditor(const std::string& name);
    ~DebugComponentEditor() override;

    /** The row of that exact name; null when there is none. */
    ComponentAttributeEditor* FindRow(const std::string& name) const;
    /** Sets a row's value text (with change notification); nothing for a missing row. */
    void SetRowText(const std::string& name, const std::string& text);
    std::string GetRowText(const std::string& name) const;
    /** The row's text read as an arithmetic expression, truncated toward
        zero; 0 for a missing row or an empty text. A text that cannot be
        read throws CException. */
    int GetRowInt(const std::string& name) const;

    /** Starts watching the component (listens to it) and refills the rows;
        null stops watching. */
    void Watch(DeclarativeUI::SmartComponent* component);
    DeclarativeUI::SmartComponent* GetWatchedComponent() const { return mWatchedComponent; }
    /** Refills the rows from the watched component. */
    virtual void UpdateFromComponent() = 0;

    /** A watched component that goes is forgotten at once. */
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void resized() override;

protected:
    ComponentAttributeEditor& AddRow(const std::string& name);
    /** The title at (25, 0), the rows below it from y 50, 40 pixels each. */
    void LayoutTitleAndRows(DeclarativeUI::SmartComponent& title);

    DeclarativeUI::SmartComponent* mWatchedComponent = nullptr;
    std::vector<std::unique_ptr<ComponentAttributeEditor>> mRows;
};

/** Shows the watched component's name and bounds and moves it. */
class SmartComponentMover : public DebugComponentEditor
{
public:
    explicit SmartComponentMover(const std::string& name);
    ~SmartComponentMover() override;

    void UpdateFromComponent() override;
    /** A Shift press takes the arrow keys and starts a drag; a plain press
        gives the keyboard focus away. */
    void OnMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    /** A Shift-drag moves the component inside its parent. */
    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    /** The arrow keys move the component by one pixel inside its parent. */
    bool keyPressed(const juce::KeyPress& key) override;
    /** Return in a row applies the typed bounds; a text that cannot be read
        is shown in its row and the bounds stay. */
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void LayoutChildren() override;

private:
    /** Moves the component and stores the new place in its parent's table. */
    static void PlaceInParent(juce::Component& component, juce::Rectangle<int> bounds);

    DeclarativeUI::SmartComponent mTitle;
    juce::Point<int> mDragOrigin;
};

/** Shows the watched widget's bound parameter, its value and display name. */
class SmartComponentParamEditor : public DebugComponentEditor
{
public:
    explicit SmartComponentParamEditor(const std::string& name);
    ~SmartComponentParamEditor() override;

    void UpdateFromComponent() override;
    void LayoutChildren() override;
    /** Return or leaving the "display_name" row keeps its text as the
        parameter's display name (the first one entered stays). */
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void StoreDisplayName(juce::TextEditor& editor);

    std::string mCurrentParamName;
    std::map<std::string, std::string> mDisplayNames;
    DeclarativeUI::SmartComponent mTitle;
};

/** Row names shared by the panels. */
inline constexpr const char* kTitleRow = "title";
inline constexpr const char* kParamRow = "param";
inline constexpr const char* kValueRow = "val";
inline constexpr const char* kDisplayNameRow = "display_name";
} // namespace Quilvane::JuceQuilvaneLib::Debug
