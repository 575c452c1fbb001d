#pragma once
// The controls the popups are made of, as far as the popups use them (their
// buttons are the GUI's Button, widgets/Button.h): a one-line text box
// that can restrict what is typed ("textbox"), a progress bar ("statusbar")
// and the preset browser's combobox with its text box ("browsercombobox").
// Each reports to its listeners like every smart component: clicks, and the
// text box's Return key after it committed its text.

#include "DeclarativeUI/SmartComponent.h"
// The popups' progress bar is the status bar of the window frame.
#include "widgets/StatusBars.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class TextBox : public DeclarativeUI::SmartComponent, private juce::TextEditor::Listener
{
public:
    explicit TextBox(const std::string& name);
    ~TextBox() override;

    /** "textbox": the text from "text" (substituted). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The box's value, which is the editor's text. */
    void SetText(const std::string& text) override;
    std::string GetText() const override { return mEditor.getText().toStdString(); }
    /** Enters editing (the editor shows and takes the focus) or leaves it. */
    void SetEditingState(bool editing);
    bool IsEditing() const { return mEditing; }
    /** Characters outside `allowed` (all when empty) and beyond `maxLength`
        (no limit when 0 or less) are refused as they are typed. */
    void SetInputRestriction(int maxLength, const std::string& allowed);
    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    void SetColours(juce::Colour text, juce::Colour background);
    void SetFont(const juce::Font& font);
    juce::Colour GetTextColour() const { return mTextColour; }
    juce::Colour GetBackgroundColour() const { return mBackgroundColour; }
    const juce::Font& GetFont() const { return mFont; }
    juce::TextEditor& GetEditor() { return mEditor; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    /** Commits the text, leaves editing, then tells the listeners. */
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    juce::TextEditor mEditor;
    juce::Colour mTextColour{juce::Colours::white};
    juce::Colour mBackgroundColour{0xFF202020};
    juce::Font mFont{14.0f};
    bool mEditing = false;
    bool mEditable = true;
};

class BrowserCombobox : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** The text box among its children into which a name can be typed; null
        when it has none. */
    TextBox* GetTextBox() const;
};

/** Registers "textbox" and "browsercombobox" (the window frame registers "statusbar"). */
void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
