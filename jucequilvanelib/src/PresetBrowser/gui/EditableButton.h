#pragma once
// A toggle button whose label can be changed in place ("editablebutton"):
// when editable, a click opens a text box over the label; Return or a loss of
// focus makes the typed text the new label, Escape cancels. A long label can
// be shortened to a maximum display length while the full text is kept, and
// the button may carry a delete button at its right edge, with which it forms
// one hover group. The filter grids build their items from it. Message
// thread only.

#include "DeclarativeUI/MouseEnterGroup.h"
#include "PresetBrowser/gui/ItemDrawables.h"
#include "widgets/buttons/Button.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class TextBox;

class EditableButton : public Button, public DeclarativeUI::MouseEnterGroup, public juce::TextEditor::Listener
{
public:
    EditableButton(const std::string& name, bool editable);
    ~EditableButton() override;

    /** The factory's creator: the button attributes, "editable" and "respect-text-display"
        (style fallback), names of at most 32 name characters. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** With a maximum display length, keeps the text and shows its first (maximum - 4)
        bytes, "..." and its last 4 bytes when it is longer. */
    void SetText(std::string_view text) override;
    /** The untruncated label. */
    std::string GetText() const override { return GetFullText(); }
    /** The text the button shows. */
    virtual std::string GetDisplayedText() const;
    /** The untruncated label (what owners compare names with). */
    virtual std::string GetFullText() const;

    /** The hover group (the button and its children) was entered or left. */
    virtual void OnMouseEnterGroup(const juce::MouseEvent& event);
    virtual void OnMouseExitGroup(const juce::MouseEvent& event);

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void LayoutChildren() override;
    void resized() override;
    /** The button's look, then its own drawables over it. */
    void paint(juce::Graphics& g) override;

    /** A drawable the button draws over its look, laid out over its rectangle. */
    void AddItemDrawable(std::unique_ptr<IDrawable> drawable);
    const DrawableList& GetItemDrawables() const { return mItemDrawables; }

    // ---- Settings (the creator sets them)
    void SetEditable(bool editable) { mEditable = editable; }
    bool IsEditable() const { return mEditable; }
    void SetMaxEditLength(std::int32_t length) { mMaxEditLength = length; }
    std::int32_t GetMaxEditLength() const { return mMaxEditLength; }
    void SetAllowedCharacters(std::string characters) { mAllowedCharacters = std::move(characters); }
    const std::string& GetAllowedCharacters() const { return mAllowedCharacters; }
    void SetRespectTextDisplay(bool respect) { mRespectTextDisplay = respect; }
    /** The delete button's square; -1: three quarters of the height. */
    void SetIconSize(std::int32_t size) { mIconSize = size; }
    /** 0: no shortening; otherwise at least 4. */
    void SetMaxDisplayLength(std::int32_t length) { mMaxDisplayLength = length; }
    std::int32_t GetMaxDisplayLength() const { return mMaxDisplayLength; }
    /** The text-size setting, a fraction of the width (0: none); kept for the
        chip's cross, whose glyph size is given relative to it. */
    void SetTextSize(float size) { mTextSize = size; }
    float GetTextSize() const { return mTextSize; }
    /** Makes the button a child at the right edge, owned by this button. */
    void SetDeleteButton(std::unique_ptr<Button> button);
    Button* GetDeleteButton() const { return mDeleteButton.get(); }
    /** The delete button shows only while the pointer is over the button or its children. */
    void SetDeleteButtonOnHoverOnly(bool on);
    bool IsDeleteButtonOnHoverOnly() const { return mDeleteButtonOnHoverOnly; }

    /** The in-place editor; null until the first edit. */
    TextBox* GetEditor() const { return mEditor.get(); }
    bool IsEditing() const;
    /** Ends an edit in progress without taking its text. */
    void StopEditing();

    /** The whole button takes the pointer, whether its look is drawn or transparent. */
    bool hitTest(int x, int y) override;

protected:
    void OnGroupEnter(const juce::MouseEvent& event) override { OnMouseEnterGroup(event); }
    void OnGroupExit(const juce::MouseEvent& event) override { OnMouseExitGroup(event); }

private:
    void CreateEditor();
    void OpenEditor();
    /** The box's committed text becomes the label; the edit ends and the button goes off. */
    void CommitEdit();
    void EndEdit();
    /** The left edge of the label text. */
    int TextLeft();

    std::unique_ptr<TextBox> mEditor;
    std::unique_ptr<Button> mDeleteButton;
    float mTextSize = 0.0f;
    DrawableList mItemDrawables;
    std::string mFullText;
    bool mInSetText = false;
    std::int32_t mMaxEditLength = 32;
    std::string mAllowedCharacters;
    bool mEditable;
    bool mRespectTextDisplay = false;
    std::int32_t mIconSize = -1;
    std::int32_t mMaxDisplayLength = 0;
    bool mDeleteButtonOnHoverOnly = false;
};
} // namespace Quilvane::JuceQuilvaneLib
