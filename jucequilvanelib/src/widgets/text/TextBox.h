#pragma once
// The text field of the GUI ("textbox", "data_message_textbox"): a drawn
// component that makes a child text editor while it is typed in. The
// drawable's text is the box's value and paints the background and border
// (and the text while the editor is hidden); at rest the box draws the text
// the editor would show itself, and the editor, made when the editing begins
// and let go when it ends, takes what the box keeps for it. A box can restrict
// what is typed (a data type, a maximum length, a password character),
// shorten a long text with "..." while it is not edited, show a placeholder
// while it is empty, hide its editor while idle, and reports its editing
// through signals, listener notifications and slots.

#include "widgets/common/DrawnSmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class TextBox;

/** Ends a text box's editing on a mouse-up anywhere outside it; registered
    with the desktop only while its box edits or its editor has the focus
    (each registration asks the display server for the pointer's position, and
    while any is registered the desktop asks again ten times a second). */
class GlobalMouseHandler : public juce::MouseListener
{
public:
    explicit GlobalMouseHandler(TextBox* owner);
    ~GlobalMouseHandler() override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** Registers with the desktop or leaves it (nothing when already so). */
    void Listen(bool on);
    bool IsListening() const { return mListening; }

private:
    TextBox* mOwner;
    bool mListening = false;
};

/** Removes a set of characters from typed text and keeps a maximum length
    (0 or less: none). */
class RemoveCharactersFilter : public juce::TextEditor::InputFilter
{
public:
    RemoveCharactersFilter(juce::String charactersToRemove, int maxLength);
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newText) override;

private:
    juce::String mCharactersToRemove;
    int mMaxLength;
};

class TextBox : public DrawnSmartComponent, public juce::TextEditor::Listener
{
public:
    enum DataType : std::int32_t
    {
        String = 0,
        Filename = 1,
        LimitedString = 2,
        Decimal = 3,
        Hexadecimal = 4
    };

    /** What the element says of a box. */
    struct STextBoxAttribute
    {
        DataType mDataType = String;
        bool mEditable = false;
        bool mUseIBeamCursor = false;
        bool mShowScrollbar = false;
        int mScrollbarWidth = -1;
        bool mMultiline = false;
        bool mReturnStartsNewLine = false;
        bool mImmediateTextUpdate = true;
        juce::juce_wchar mPasswordChar = 0;
        int mMaxLength = 0;
        juce::Colour mHighlightColour{kUnsetColour};
        juce::Colour mHighlightedTextColour{kUnsetColour};
        juce::Colour mFocusedBorderColour{kUnsetColour};
        std::string mEmptyText;
        bool mForceEmptyText = false;
        int mDiscreteOffset = 0;
        bool mJustifyTextEditor = false;
        bool mHideEditorIfNotFocused = false;
        bool mDontEditOnSimpleClick = false;
        bool mFitToText = false;
    };

    /** A box with the default attributes (not editable). */
    explicit TextBox(const std::string& name);
    TextBox(const std::string& name, const STextBoxAttribute& attributes);
    ~TextBox() override;

    /** Reads the element (style fallback); throws CException on an unknown
        data type, a password character that is not one UTF-16 unit and the
        unset colour given as a colour. */
    static STextBoxAttribute GetTextBoxAttribute(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** The factory's creator: a parameter-bound box when the element has "param". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Reads an unsigned number as the number boxes do: blanks, a sign, in
        base 16 a "0x" prefix, then digits; false when no digit follows.
        `tooBig` is set for a value beyond 64 bits. */
    static bool ReadUnsigned(std::string_view text, int base, std::uint64_t& value, bool& tooBig);
    /** The number a text of this box's base begins with, limited to 32 bits;
        false, after a logged error (labelled with `function`), for a text
        without one. A number beyond 64 bits logs a warning. */
    bool ReadBoxNumber(std::string_view text, const char* function, std::uint32_t& value) const;
    /** A number in a box's base: decimal digits, or "0x" and lower-case hex digits. */
    static std::string WriteNumber(std::uint64_t value, DataType type);

    /** Enters or leaves the editing state. */
    void SetEditingState(bool editing);
    bool IsEditing() const { return mIsEditing; }
    /** Whether the box watches the mouse anywhere on the desktop (while it edits or its
        editor has the focus, to end the editing on a release outside it). */
    bool IsWatchingTheMouse() const { return mGlobalMouseHandler->IsListening(); }
    /** Tells the listeners, focuses the editor and selects all its text. */
    void StartEditing();
    void SelectAllText();
    /** Stores the editor's text. */
    void CommitEditorText();
    /** The text the editor shows (the stored text, shortened, or what is being typed). */
    juce::String GetEditorText() const;
    /** Sets what the editor shows, without storing it or telling anyone. */
    void SetEditorText(const juce::String& text);
    /** Whether the box's editor exists: only while the box edits, its editor has the
        focus, or it shows what the box cannot draw itself (several lines of text). */
    bool HasEditor() const;
    /** Whether the editor exists and has the keyboard focus (itself or a child). */
    bool IsEditorFocused() const;
    /** The editor's settings the box keeps while it has none. */
    void SetEditorJustification(juce::Justification justification);
    void SetEditorEnabled(bool enabled);
    void SetEditorDescription(const juce::String& description);
    void SetEditorColour(int colourId, juce::Colour colour);
    juce::Colour FindEditorColour(int colourId) const;
    bool IsMultiLine() const;
    /** Listeners given to every editor the box makes (told of its typing, keys and focus). */
    void AddEditorListener(juce::TextEditor::Listener* listener);
    void RemoveEditorListener(juce::TextEditor::Listener* listener);
    void AddEditorKeyListener(juce::KeyListener* listener);
    void RemoveEditorKeyListener(juce::KeyListener* listener);
    /** A length and character restriction (every character when `allowed`
        is empty; no limit when maxLength is 0 or less). */
    void SetInputRestriction(int maxLength, const std::string& allowed);
    void SetEmptyText(const std::string& text);
    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    void SetFocusedLook(bool focused);
    /** The next loss of focus reports the value once (a subclass may add to it). */
    virtual void SetValidateOnFocusLost(bool validate) { mValidateOnFocusLost = validate; }
    void SetFocusEditorOnEditingState(bool focus) { mFocusEditorOnEditingState = focus; }
    void SetEditOnFocusGained(bool edit) { mEditOnFocusGained = edit; }

    /** Stores the text (through FilterInputText) and shows its beginning. */
    virtual void SetTextBoxText(std::string_view text);
    /** Normalises the text by the data type, stores and shows it. */
    virtual void FilterInputText(std::string_view text);
    /** SetTextBoxText. */
    void SetText(std::string_view text) override;

    void SetTextColour(juce::Colour colour) override;
    void SetFont(const juce::Font& font);
    using DrawnSmartComponent::SetFont;
    /** The text colour and the background of an editable box, for boxes built in code. */
    void SetColours(juce::Colour text, juce::Colour background);
    juce::Colour GetTextColour() const { return ADrawable::GetTextPart().GetColour(); }
    juce::Colour GetBackgroundColour() const { return mBackgroundColour; }
    juce::Font GetFont() const { return ADrawable::GetTextPart().GetFont(); }
    /** The editor, made when the box has none (let go again once the box neither edits
        nor has the focus: hold no reference across message-loop turns at rest). */
    juce::TextEditor& GetEditor();
    DataType GetDataType() const { return mDataType; }
    int GetDiscreteOffset() const { return mDiscreteOffset; }
    bool IsTextShortened() const { return mTextShortened; }
    const std::string& GetFullText() const { return mFullText; }

    /** The map "textbox". */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    /** The box's paint is the plain component's: true for a box itself. */
    bool PaintsItsBackgroundFirst() const override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

protected:
    /** "ReturnKeyPressed", "EscapeKeyPressed", "TextEditorFocusLost" and "CurrentlyEditing". */
    bool RegisterSignalImpl(const std::string& name) override;
    /** "SetTextBoxText", "SetEditable" and "OpenEditor". */
    bool RegisterSlotImpl(const std::string& name) override;

    /** Tells the listeners; when validated emits "TextValidatedSuccessfully". */
    virtual void NotifyEditingEnded(bool validated);
    /** The stored text changed: tells the listeners. */
    virtual void EncodeText();
    void UpdateEditorTitle();
    /** Stores the text in the drawable, as the component's text. */
    void StoreText(const std::string& text);
    /** Editable, and enabled or reacting to the mouse while disabled. */
    bool IsActive() const { return mEditable && IsMouseEnabled(); }
    /** Shows the editor, or the drawable's text, by the editing state and the text. */
    void ShowEditorForText(bool empty);
    /** The editor's bounds from the text part's rectangle. */
    void PlaceEditor();
    /** A single line's indents: its line centred in the box for this font. */
    void UpdateEditorIndents(const juce::Font& font);
    /** The desktop's mouse is watched while the box edits or its editor has the focus. */
    void WatchTheMouseWhileEditing();
    /** The editor, made from the kept settings when there is none. */
    juce::TextEditor& Editor();
    /** The editor, or null at rest. */
    juce::TextEditor* FindEditor() const;
    /** The editor stays for the box's life (a box whose text only an editor shows). */
    void KeepTheEditor();
    /** Lets the editor go on a later message-loop turn when the box then neither edits
        nor has the focus and can draw its text itself. */
    void LetTheEditorGoWhenIdle();
    void LetTheEditorGoIfIdle();
    /** Shows the editor (or the text drawn in its place) or hides it. */
    void SetEditorVisible(bool visible);
    /** Draws what the editor would show unfocused: the line of text or the empty text. */
    void PaintTextAtRest(juce::Graphics& g) const;

    class BoxEditor;
    struct EditingSignals;
    struct EditorSettings;

    DataType mDataType;
    std::unique_ptr<EditorSettings> mSettings;
    std::unique_ptr<BoxEditor> mEditorOwner;
    bool mKeepEditor = false;
    std::uint32_t mLetGoRequests = 0;
    bool mEditable = false;
    bool mShowScrollbar = false;
    int mScrollbarWidth = -1;
    bool mInWheelForwarding = false;
    std::string mEmptyText;
    bool mForceEmptyText = false;
    std::string mFullText;
    bool mImmediateTextUpdate = true;
    bool mFocusEditorOnEditingState = true;
    bool mEditOnFocusGained = true;
    int mDiscreteOffset = 0;
    bool mTextShortened = false;
    bool mJustifyTextEditor = false;
    bool mHideEditorIfNotFocused = false;
    bool mIsEditing = false;
    bool mFitToText = false;
    bool mDontEditOnSimpleClick = false;
    bool mValidateOnFocusLost = false;
    bool mNotifyEnabled = true;
    juce::Colour mFocusedBorderColour{kUnsetColour};
    juce::Colour mBorderColour{kUnsetColour};
    juce::Colour mBackgroundColour;
    std::unique_ptr<GlobalMouseHandler> mGlobalMouseHandler;
    std::unique_ptr<EditingSignals> mSignals;
};
} // namespace Quilvane::JuceQuilvaneLib
