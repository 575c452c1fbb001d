#include "widgets/text/TextBox.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/text/TextBoxControlled.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

const char* const kFilenameForbidden = "\\/:*?\"<>|";
const char* const kLimitedCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
const char* const kDecimalCharacters = "0123456789";
const char* const kHexCharacters = "0123456789ABCDEFabcdefx";
constexpr std::uint64_t kLargestStored = 0xFFFFFFFFull;

juce::String ToJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

/** Calls f on every listener of the component (a copy: a listener may leave). */
template <class F>
void TellListeners(const std::set<DeclarativeUI::ISmartComponentListener*>& listeners, F f)
{
    const auto copy = listeners;
    for (DeclarativeUI::ISmartComponentListener* listener : copy)
        f(*listener);
}

class TextBoxAH : public juce::AccessibilityHandler
{
public:
    explicit TextBoxAH(juce::Component& box) : AccessibilityHandler(box, juce::AccessibilityRole::editableText) {}
};
} // namespace

/** The box's editor: text inserted by typing or pasting reaches the box at
    once, before the editor's own deferred change message. */
class TextBox::BoxEditor : public juce::TextEditor
{
public:
    BoxEditor(TextBox& box, const juce::String& name) : TextEditor(name), mBox(box) {}
    void insertTextAtCaret(const juce::String& text) override
    {
        TextEditor::insertTextAtCaret(text);
        mBox.textEditorTextChanged(*this);
    }
    void StartTransaction() { newTransaction(); }

private:
    TextBox& mBox;
};

struct TextBox::EditingSignals
{
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mReturn, mEscape, mFocusLost;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mCurrentlyEditing;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mTextChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mValidated;
};

/** What the box keeps of its editor while it has none, given to each editor it makes.
    (A toolkit text editor makes a dozen components and, while any exists, the desktop asks
    the display server for the pointer ten times a second.) */
struct TextBox::EditorSettings
{
    juce::String name;
    juce::String text;
    juce::String title;
    juce::String description;
    juce::String emptyText;
    juce::Colour emptyTextColour;
    juce::Font font{14.0f};
    juce::Justification justification{juce::Justification::topLeft};
    bool multiLine = false;
    bool returnStartsNewLine = false;
    bool enabled = false;
    bool visible = true;
    bool scrollbars = false;
    int scrollbarThickness = -1;
    int leftIndent = 4;
    int topIndent = 0;
    juce::juce_wchar passwordChar = 0;
    /** The typed text's restriction: at most maxLength characters (none when 0 or less),
        only `kept` ones (when not empty), none of `removed`. */
    int maxLength = 0;
    juce::String kept;
    juce::String removed;
    juce::Rectangle<int> bounds;
    std::vector<std::pair<int, juce::Colour>> colours;
    std::vector<juce::TextEditor::Listener*> listeners;
    std::vector<juce::KeyListener*> keyListeners;

    void SetColour(int id, juce::Colour colour)
    {
        for (auto& [known, value] : colours)
            if (known == id)
            {
                value = colour;
                return;
            }
        colours.emplace_back(id, colour);
    }
    const juce::Colour* FindColour(int id) const
    {
        for (const auto& [known, value] : colours)
            if (known == id)
                return &value;
        return nullptr;
    }
    /** A whole new text filtered as if typed into an empty editor. */
    juce::String Filter(const juce::String& typed) const
    {
        juce::String t = typed;
        if (removed.isNotEmpty())
            t = t.removeCharacters(removed);
        if (kept.isNotEmpty())
            t = t.retainCharacters(kept);
        return maxLength > 0 ? t.substring(0, maxLength) : t;
    }
    bool Filters() const { return maxLength > 0 || kept.isNotEmpty() || removed.isNotEmpty(); }
};

// ---------------------------------------------------------------- helpers

GlobalMouseHandler::GlobalMouseHandler(TextBox* owner) : mOwner(owner)
{
}

GlobalMouseHandler::~GlobalMouseHandler()
{
    Listen(false);
}

void GlobalMouseHandler::Listen(bool on)
{
    if (on == mListening)
        return;
    mListening = on;
    if (on)
        juce::Desktop::getInstance().addGlobalMouseListener(this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void GlobalMouseHandler::mouseUp(const juce::MouseEvent& event)
{
    if (mOwner == nullptr || !mOwner->HasEditor())
        return;
    juce::TextEditor& editor = mOwner->GetEditor();
    if (event.mouseWasDraggedSinceMouseDown() && editor.getHighlightedRegion().getLength() > 0)
        return;
    // A release over the box (its editor takes no clicks of its own) keeps the editing.
    if (mOwner->getScreenBounds().contains(event.getScreenPosition()))
        return;
    if (editor.hasKeyboardFocus(true) || mOwner->IsEditing())
    {
        mOwner->SetValidateOnFocusLost(true);
        mOwner->SetEditingState(false);
    }
}

RemoveCharactersFilter::RemoveCharactersFilter(juce::String charactersToRemove, int maxLength)
    : mCharactersToRemove(std::move(charactersToRemove)), mMaxLength(maxLength)
{
}

juce::String RemoveCharactersFilter::filterNewText(juce::TextEditor& editor, const juce::String& newText)
{
    juce::String text = newText;
    if (mCharactersToRemove.isNotEmpty())
        text = text.removeCharacters(mCharactersToRemove);
    if (mMaxLength <= 0)
        return text;
    const int room = mMaxLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
    if (room <= 0)
        return {};
    return text.substring(0, room);
}

// ---------------------------------------------------------------- numbers

bool TextBox::ReadUnsigned(std::string_view text, int base, std::uint64_t& value, bool& tooBig)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const auto digit = [base](char c) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
        return d < base ? d : -1;
    };
    if (base == 16 && i + 2 < text.size() + 1 && i + 1 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() && digit(text[i + 2]) >= 0)
        i += 2;
    if (i >= text.size() || digit(text[i]) < 0)
        return false;
    value = 0;
    tooBig = false;
    for (; i < text.size() && digit(text[i]) >= 0; ++i)
    {
        const auto d = static_cast<std::uint64_t>(digit(text[i]));
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / static_cast<std::uint64_t>(base))
            tooBig = true;
        value = value * static_cast<std::uint64_t>(base) + d;
    }
    if (tooBig)
        value = kLargestStored;
    else if (negative)
        value = ~value + 1;
    return true;
}

bool TextBox::ReadBoxNumber(std::string_view text, const char* function, std::uint32_t& value) const
{
    std::uint64_t read = 0;
    bool tooBig = false;
    if (!ReadUnsigned(text, mDataType == Hexadecimal ? 16 : 10, read, tooBig))
    {
        QUILVANE_LOG_AT("gui", CLog::kError, function, "the text entered in textbox is non ",
                        mDataType == Hexadecimal ? "hexa" : "", "decimal : ", text);
        return false;
    }
    if (tooBig)
        CLog::LogParts("gui", CLog::kWarning, "the integer entered in textbox is too big : ", text, ".");
    value = static_cast<std::uint32_t>(std::min(read, kLargestStored));
    return true;
}

std::string TextBox::WriteNumber(std::uint64_t value, DataType type)
{
    if (type != Hexadecimal)
        return std::to_string(value);
    return "0x" + juce::String::toHexString(static_cast<juce::int64>(value)).toStdString();
}

// ---------------------------------------------------------------- creation

TextBox::STextBoxAttribute TextBox::GetTextBoxAttribute(const Node* element, DeclarativeUI::SShared& shared)
{
    STextBoxAttribute a;
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::string tag(element->name(), element->name_size());
    const auto present = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr;
    };
    const auto flag = [&](const char* name, bool& target) {
        target = XMLUtils::GetBoolAttribute(name, element, style, shared, target);
    };
    if (present("data-type"))
    {
        const std::string type = XMLUtils::GetStringAttributeRaw(element, "data-type", "", style);
        const std::pair<const char*, DataType> types[] = {{"dec", Decimal},
                                                          {"string", String},
                                                          {"filename", Filename},
                                                          {"limited-string", LimitedString},
                                                          {"hex", Hexadecimal}};
        bool known = false;
        for (const auto& [text, value] : types)
            if (type == text)
            {
                a.mDataType = value;
                known = true;
            }
        if (!known)
            throw CException(tag + ": unknown data type '" + type + "'", "jucequilvanelib/src/widgets/text/TextBox",
                             900);
    }
    const std::string password = XMLUtils::GetExpandedAttribute(element, "password-char", shared, "", style);
    if (!password.empty())
    {
        const juce::String converted = juce::String::fromUTF8(password.c_str());
        const juce::CharPointer_UTF16::CharType* units = converted.toUTF16().getAddress();
        std::size_t count = 0;
        while (units[count] != 0)
            ++count;
        if (count != 1)
            throw CException(tag + ": password-char: must be only one unicode character.",
                             "jucequilvanelib/src/widgets/text/TextBox", 918);
        a.mPasswordChar = static_cast<juce::juce_wchar>(units[0]);
    }
    flag("editable", a.mEditable);
    if (a.mEditable)
        flag("use-ibeam-cursor", a.mUseIBeamCursor);
    flag("fit-to-text", a.mFitToText);
    flag("show-scrollbar", a.mShowScrollbar);
    const auto integer = [&](const char* name, int& target) {
        if (present(name))
            target = static_cast<int>(
                XMLUtils::GetDoubleConstant(XMLUtils::GetStringAttributeRaw(element, name, "", style), shared));
    };
    integer("scrollbar-width", a.mScrollbarWidth);
    integer("max-length", a.mMaxLength);
    if (present("multiline"))
    {
        flag("multiline", a.mMultiline);
        flag("return-starts-new-line", a.mReturnStartsNewLine);
    }
    flag("immediate-text-update", a.mImmediateTextUpdate);
    const std::pair<const char*, juce::Colour*> colours[] = {{"highlight-color", &a.mHighlightColour},
                                                             {"highlighted-text-color", &a.mHighlightedTextColour},
                                                             {"focused-border-color", &a.mFocusedBorderColour}};
    int line = 958;
    for (const auto& [name, target] : colours)
    {
        if (const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style))
        {
            *target = AColour::GetColourFromAttribute(attribute, shared);
            if (!IsSet(*target))
                throw CException(std::string("Cannot use transparentwhite colour for attribute ") + name,
                                 "GetTextBoxAttribute", line);
        }
        line += 9;
    }
    a.mEmptyText = XMLUtils::GetExpandedAttribute(element, "empty-text", shared, "", style);
    flag("dont-edit-on-simple-click", a.mDontEditOnSimpleClick);
    a.mDiscreteOffset =
        XMLUtils::GetIntAttributeMax("discrete-offset", element, style, shared, 0, std::numeric_limits<int>::max());
    flag("justify-text-editor", a.mJustifyTextEditor);
    flag("hide-editor-if-not-focused", a.mHideEditorIfNotFocused);
    flag("force-empty-text", a.mForceEmptyText);
    return a;
}

std::unique_ptr<DeclarativeUI::SmartComponent> TextBox::CreateFromXML(const Node* element, const std::string& name,
                                                                      DeclarativeUI::SShared& shared)
{
    const STextBoxAttribute attributes = GetTextBoxAttribute(element, shared);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (XMLUtils::FindAttributeWithFallback("param", element, style) != nullptr)
        return TextBoxControlled::Create(element, name, attributes, shared);
    return std::make_unique<TextBox>(name, attributes);
}

TextBox::TextBox(const std::string& name) : TextBox(name, STextBoxAttribute())
{
}

TextBox::TextBox(const std::string& name, const STextBoxAttribute& a)
    : DrawnSmartComponent(name), mDataType(a.mDataType), mSettings(std::make_unique<EditorSettings>()),
      mShowScrollbar(a.mShowScrollbar), mScrollbarWidth(a.mScrollbarWidth), mEmptyText(a.mEmptyText),
      mForceEmptyText(a.mForceEmptyText), mImmediateTextUpdate(a.mImmediateTextUpdate),
      mDiscreteOffset(a.mDiscreteOffset), mJustifyTextEditor(a.mJustifyTextEditor),
      mHideEditorIfNotFocused(a.mHideEditorIfNotFocused), mFitToText(a.mFitToText),
      mDontEditOnSimpleClick(a.mDontEditOnSimpleClick), mFocusedBorderColour(a.mFocusedBorderColour),
      mSignals(std::make_unique<EditingSignals>())
{
    EditorSettings& s = *mSettings;
    s.name = ToJuce(name + " TextEditor");
    mGlobalMouseHandler = std::make_unique<GlobalMouseHandler>(this);
    mBackgroundColour = ADrawable::GetBackground().GetColour();
    mEditable = a.mEditable;
    s.enabled = mEditable;
    // The editor (or the box in its place) draws the text: the drawable's own text would
    // lie under it, offset by the editor's indent (a box built in code is never completed
    // by UpdateAfterChildrenLoading).
    ADrawable::SetTextDisplayed(false);
    s.maxLength = a.mMaxLength;
    switch (mDataType)
    {
    case Filename:
        s.removed = kFilenameForbidden;
        break;
    case LimitedString:
        s.kept = kLimitedCharacters;
        break;
    case Decimal:
        s.kept = kDecimalCharacters;
        break;
    case Hexadecimal:
        s.kept = kHexCharacters;
        break;
    case String:
    default:
        break;
    }
    s.passwordChar = a.mPasswordChar;
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        s.SetColour(id, juce::Colour(0x00000000u));
    s.scrollbars = mShowScrollbar;
    s.scrollbarThickness = mScrollbarWidth;
    ADrawable::GetBackground().SetColour(juce::Colour(0xFF000000u));
    SetTextColour(juce::Colour(0xFFFFFFFFu));
    ADrawable::GetBorder().SetColour(juce::Colour(0xFFFFFFFFu));
    if (IsSet(a.mHighlightColour))
        s.SetColour(juce::TextEditor::highlightColourId, a.mHighlightColour);
    if (IsSet(a.mHighlightedTextColour))
        s.SetColour(juce::TextEditor::highlightedTextColourId, a.mHighlightedTextColour);
    s.multiLine = a.mMultiline;
    s.returnStartsNewLine = a.mReturnStartsNewLine;
    SetEditingState(false);
    RegisterSignal("TextValidatedSuccessfully", DeclarativeUI::e_void_string, &mSignals->mValidated);
    if (a.mUseIBeamCursor)
        setMouseCursor(juce::MouseCursor::IBeamCursor);
}

TextBox::~TextBox()
{
    mGlobalMouseHandler.reset();
    if (mEditorOwner != nullptr)
        mEditorOwner->removeListener(this);
}

// ---------------------------------------------------------------- the editor, made while editing

juce::TextEditor* TextBox::FindEditor() const
{
    return mEditorOwner.get();
}

bool TextBox::HasEditor() const
{
    return mEditorOwner != nullptr;
}

bool TextBox::IsEditorFocused() const
{
    return mEditorOwner != nullptr && mEditorOwner->hasKeyboardFocus(true);
}

juce::TextEditor& TextBox::GetEditor()
{
    return Editor();
}

juce::TextEditor& TextBox::Editor()
{
    if (mEditorOwner != nullptr)
        return *mEditorOwner;
    const EditorSettings& s = *mSettings;
    mEditorOwner = std::make_unique<BoxEditor>(*this, s.name);
    BoxEditor& e = *mEditorOwner;
    e.setEnabled(s.enabled);
    e.setPopupMenuEnabled(false);
    e.setInterceptsMouseClicks(false, false);
    e.setWantsKeyboardFocus(false);
    if (s.removed.isNotEmpty())
        e.setInputFilter(new RemoveCharactersFilter(s.removed, s.maxLength), true);
    else
        e.setInputRestrictions(s.maxLength, s.kept);
    if (s.passwordChar != 0 && s.passwordChar != e.getPasswordCharacter())
        e.setPasswordCharacter(s.passwordChar);
    for (const auto& [id, colour] : s.colours)
        e.setColour(id, colour);
    e.setScrollbarsShown(s.scrollbars);
    if (s.scrollbarThickness != -1)
        e.setScrollBarThickness(s.scrollbarThickness);
    e.setMultiLine(s.multiLine, s.multiLine);
    e.setReturnKeyStartsNewLine(s.returnStartsNewLine);
    e.setEscapeAndReturnKeysConsumed(false);
    e.setFont(s.font);
    e.setJustification(s.justification);
    if (!s.multiLine)
    {
        e.setBorder(juce::BorderSize<int>(0));
        e.setIndents(s.leftIndent, s.topIndent);
    }
    e.setTextToShowWhenEmpty(s.emptyText, s.emptyTextColour);
    e.setTitle(s.title);
    e.setDescription(s.description);
    e.setBounds(s.bounds);
    e.setText(s.text, false);
    e.applyFontToAllText(s.font, true);
    e.moveCaretToTop(false);
    e.addListener(this);
    for (juce::TextEditor::Listener* listener : s.listeners)
        e.addListener(listener);
    for (juce::KeyListener* listener : s.keyListeners)
        e.addKeyListener(listener);
    e.setVisible(s.visible);
    addChildComponent(e);
    repaint();
    LetTheEditorGoWhenIdle();
    return e;
}

void TextBox::KeepTheEditor()
{
    mKeepEditor = true;
    Editor();
}

void TextBox::LetTheEditorGoWhenIdle()
{
    if (mEditorOwner == nullptr || mKeepEditor)
        return;
    // Behind the messages the editor has posted so far (its loss of focus, Return, Escape, a
    // changed text), which it must still deliver; only the last request counts, so that
    // one posted before such a message never acts ahead of it.
    const std::uint32_t request = ++mLetGoRequests;
    juce::MessageManager::callAsync([box = juce::Component::SafePointer<TextBox>(this), request] {
        if (box != nullptr && box->mLetGoRequests == request)
            box->LetTheEditorGoIfIdle();
    });
}

void TextBox::LetTheEditorGoIfIdle()
{
    if (mEditorOwner == nullptr || mKeepEditor || mIsEditing || mEditorOwner->hasKeyboardFocus(true))
        return;
    // Several lines are drawn only by the editor.
    if (mSettings->multiLine && mSettings->text.isNotEmpty())
        return;
    std::unique_ptr<BoxEditor> editor = std::move(mEditorOwner);
    mSettings->text = editor->getText();
    editor->removeListener(this);
    removeChildComponent(editor.get());
    editor.reset();
    WatchTheMouseWhileEditing();
    repaint();
}

juce::String TextBox::GetEditorText() const
{
    return mEditorOwner != nullptr ? mEditorOwner->getText() : mSettings->text;
}

void TextBox::SetEditorText(const juce::String& text)
{
    mSettings->text = text;
    if (mEditorOwner != nullptr)
        mEditorOwner->setText(text, false);
    else if (mSettings->multiLine && text.isNotEmpty())
        Editor();
    else
        repaint();
}

void TextBox::SetEditorVisible(bool visible)
{
    mSettings->visible = visible;
    if (mEditorOwner != nullptr)
        mEditorOwner->setVisible(visible);
    repaint();
}

void TextBox::SetEditorJustification(juce::Justification justification)
{
    mSettings->justification = justification;
    if (mEditorOwner != nullptr)
        mEditorOwner->setJustification(justification);
    UpdateEditorIndents(mSettings->font);
    repaint();
}

void TextBox::SetEditorEnabled(bool enabled)
{
    mSettings->enabled = enabled;
    if (mEditorOwner != nullptr)
        mEditorOwner->setEnabled(enabled);
}

void TextBox::SetEditorDescription(const juce::String& description)
{
    mSettings->description = description;
    if (mEditorOwner != nullptr)
        mEditorOwner->setDescription(description);
}

void TextBox::SetEditorColour(int colourId, juce::Colour colour)
{
    mSettings->SetColour(colourId, colour);
    if (mEditorOwner != nullptr)
        mEditorOwner->setColour(colourId, colour);
    repaint();
}

juce::Colour TextBox::FindEditorColour(int colourId) const
{
    if (mEditorOwner != nullptr)
        return mEditorOwner->findColour(colourId);
    if (const juce::Colour* colour = mSettings->FindColour(colourId))
        return *colour;
    return getLookAndFeel().findColour(colourId);
}

bool TextBox::IsMultiLine() const
{
    return mSettings->multiLine;
}

void TextBox::AddEditorListener(juce::TextEditor::Listener* listener)
{
    auto& list = mSettings->listeners;
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
    if (mEditorOwner != nullptr)
        mEditorOwner->addListener(listener);
}

void TextBox::RemoveEditorListener(juce::TextEditor::Listener* listener)
{
    auto& list = mSettings->listeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    if (mEditorOwner != nullptr)
        mEditorOwner->removeListener(listener);
}

void TextBox::AddEditorKeyListener(juce::KeyListener* listener)
{
    auto& list = mSettings->keyListeners;
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
    if (mEditorOwner != nullptr)
        mEditorOwner->addKeyListener(listener);
}

void TextBox::RemoveEditorKeyListener(juce::KeyListener* listener)
{
    auto& list = mSettings->keyListeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    if (mEditorOwner != nullptr)
        mEditorOwner->removeKeyListener(listener);
}

void TextBox::PaintTextAtRest(juce::Graphics& g) const
{
    const EditorSettings& s = *mSettings;
    if (mEditorOwner != nullptr || !s.visible || s.bounds.isEmpty())
        return;
    const int width = s.bounds.getWidth();
    const int height = s.bounds.getHeight();
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(s.bounds);
    g.setOrigin(s.bounds.getPosition());
    if (s.text.isEmpty())
    {
        // The editor's empty text, shown while it is unfocused.
        // (A multi-line editor keeps its toolkit border, 1 pixel left and 3 right, and indents.)
        const int left = s.multiLine ? 4 : s.leftIndent;
        const int top = s.multiLine ? 4 : s.topIndent;
        const int viewWidth = s.multiLine ? width - 4 : width;
        const juce::Rectangle<int> area(left, top, viewWidth - left, height - top);
        if (s.emptyText.isNotEmpty() && !area.isEmpty())
        {
            g.setColour(s.emptyTextColour);
            g.setFont(s.font);
            g.drawText(s.emptyText, area, s.justification, true);
        }
        return;
    }
    // One line as the editor lays it out: words and the blanks between them measured one
    // by one, the line placed by the justification in the room right of the indent (less
    // the editor's two pixels at the right edge), its baseline a whole pixel below the top.
    const juce::Font& font = s.font;
    const juce::Colour* own = s.FindColour(juce::TextEditor::textColourId);
    const juce::Colour colour = own != nullptr ? *own : getLookAndFeel().findColour(juce::TextEditor::textColourId);
    struct Run
    {
        juce::String shown;
        float width;
        bool blank;
    };
    std::vector<Run> runs;
    float lineWidth = 0.0f;
    for (auto p = s.text.getCharPointer(); !p.isEmpty();)
    {
        const auto begin = p;
        const bool blank = p.isWhitespace();
        int count = 0;
        while (!p.isEmpty() && p.isWhitespace() == blank)
        {
            ++p;
            ++count;
        }
        const juce::String piece(begin, static_cast<size_t>(count));
        Run run{s.passwordChar != 0 ? juce::String::repeatedString(juce::String::charToString(s.passwordChar), count)
                                    : piece,
                0.0f, blank && s.passwordChar == 0};
        run.width = font.getStringWidthFloat(run.shown);
        lineWidth += run.width;
        runs.push_back(std::move(run));
    }
    const float roomX = static_cast<float>(std::max(1, width - s.leftIndent - 2));
    const float roomY = static_cast<float>(std::max(1, height - s.topIndent));
    float x = 0.0f;
    if (s.justification.testFlags(juce::Justification::horizontallyCentred))
        x = std::max(0.0f, (roomX - lineWidth) * 0.5f);
    else if (s.justification.testFlags(juce::Justification::right))
        x = std::max(0.0f, roomX - lineWidth);
    const float lineHeight = font.getHeight();
    float yOffset = 0.0f;
    if (!s.justification.testFlags(juce::Justification::top))
    {
        const float below = std::max(0.0f, roomY - lineHeight);
        yOffset = s.justification.testFlags(juce::Justification::bottom) ? below : below * 0.5f;
    }
    const float baseline = static_cast<float>(juce::roundToInt(lineHeight - font.getDescent()));
    // The editor's text lies on a component as tall as its line (below the top indent).
    g.reduceClipRegion(0, 0, width, juce::roundToInt(lineHeight + yOffset) + s.topIndent);
    g.setOrigin(s.leftIndent, s.topIndent);
    g.setColour(colour);
    g.setFont(font);
    const juce::AffineTransform down = juce::AffineTransform::translation(0.0f, yOffset);
    for (const Run& run : runs)
    {
        if (!run.blank)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText(font, run.shown, x, baseline);
            glyphs.draw(g, down);
        }
        x += run.width;
    }
}

// ---------------------------------------------------------------- signals and slots

bool TextBox::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    EditingSignals& s = *mSignals;
    const auto make = [&](std::unique_ptr<SignalOf<void()>>& signal) {
        signal = std::make_unique<SignalOf<void()>>();
        RegisterSignal(name, e_void_void, signal.get());
        return true;
    };
    if (name == "ReturnKeyPressed")
        return make(s.mReturn);
    if (name == "EscapeKeyPressed")
        return make(s.mEscape);
    if (name == "TextEditorFocusLost")
        return make(s.mFocusLost);
    if (name == "CurrentlyEditing")
    {
        s.mCurrentlyEditing = std::make_unique<SignalOf<void(int)>>();
        RegisterSignal(name, e_void_int, s.mCurrentlyEditing.get());
        return true;
    }
    if (name == "TextChanged")
    {
        s.mTextChanged = std::make_unique<SignalOf<void(const std::string&)>>();
        RegisterSignal(name, e_void_string, s.mTextChanged.get());
        return true;
    }
    return DrawnSmartComponent::RegisterSignalImpl(name);
}

bool TextBox::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetTextBoxText")
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this](const std::string& t) { SetTextBoxText(t); }));
    else if (name == "SetEditable")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int v) { SetEditable(v != 0); }));
    else if (name == "OpenEditor")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int v) { SetEditingState(v != 0); }));
    else
        return DrawnSmartComponent::RegisterSlotImpl(name);
    return true;
}

const DeclarativeUI::AttributesMap& TextBox::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using Kind = DeclarativeUI::AttributesMap::Kind;
        using Value = DeclarativeUI::AttributeValue;
        using Colour = Value::Colour;
        DeclarativeUI::AttributesMap built("textbox");
        SmartComponent::GetAttributesMap().ForEachEntry(
            [&](const std::string& name, const auto& entry) { built.GetOrAddEntry(name) = entry; });
        built.Define<TextBox>(
            "editable", Kind::kBool, Value(false), [](const TextBox& b) { return b.IsActive(); },
            [](TextBox& b, const Value& v) { b.SetEditable(v.ToBool()); });
        built.Define<TextBox>(
            "show-scrollbar", Kind::kBool, Value(false), [](const TextBox& b) { return b.mShowScrollbar; },
            [](TextBox& b, const Value& v) { b.mShowScrollbar = v.ToBool(); });
        const auto colour = [&](const char* name, int id) {
            built.Define<TextBox>(
                name, Kind::kColour, Value(Colour{kUnsetColour}),
                [id](const TextBox& b) { return Colour{b.FindEditorColour(id).getARGB()}; },
                [id](TextBox& b, const Value& v) { b.SetEditorColour(id, juce::Colour(v.ToColour())); });
        };
        colour("highlight-color", juce::TextEditor::highlightColourId);
        colour("highlighted-text-color", juce::TextEditor::highlightedTextColourId);
        built.Define<TextBox>(
            "focused-border-color", Kind::kColour, Value(Colour{kUnsetColour}),
            [](const TextBox& b) { return Colour{b.mFocusedBorderColour.getARGB()}; },
            [](TextBox& b, const Value& v) { b.mFocusedBorderColour = juce::Colour(v.ToColour()); });
        built.Define<TextBox>(
            "multiline", Kind::kBool, Value(false), [](const TextBox& b) { return b.IsMultiLine(); },
            [](TextBox& b, const Value& v) {
                const bool multi = v.ToBool();
                if (b.IsMultiLine() == multi)
                    return;
                b.mSettings->multiLine = multi;
                if (juce::TextEditor* editor = b.FindEditor())
                {
                    editor->setMultiLine(multi, multi);
                    editor->moveCaretToTop(false);
                    editor->scrollEditorToPositionCaret(0, 0);
                }
                else if (multi && b.mSettings->text.isNotEmpty())
                    b.Editor();
                b.UpdateEditorIndents(b.mSettings->font);
            });
        built.Define<TextBox>(
            "return-starts-new-line", Kind::kBool, Value(false),
            [](const TextBox& b) { return b.mSettings->returnStartsNewLine; },
            [](TextBox& b, const Value& v) {
                b.mSettings->returnStartsNewLine = v.ToBool();
                if (juce::TextEditor* editor = b.FindEditor())
                    editor->setReturnKeyStartsNewLine(v.ToBool());
            });
        built.Define<TextBox>(
            "immediate-text-update", Kind::kBool, Value(true), [](const TextBox& b) { return b.mImmediateTextUpdate; },
            [](TextBox& b, const Value& v) { b.mImmediateTextUpdate = v.ToBool(); });
        built.Define<TextBox>(
            "empty-text", Kind::kText, Value(std::string()), [](const TextBox& b) { return b.mEmptyText; },
            [](TextBox& b, const Value& v) { b.SetEmptyText(v.ToString()); });
        built.Define<TextBox>(
            "discrete-offset", Kind::kInt, Value(0), [](const TextBox& b) { return b.mDiscreteOffset; },
            [](TextBox& b, const Value& v) { b.mDiscreteOffset = v.ToInt(); });
        return built;
    }();
    return map;
}

// ---------------------------------------------------------------- after loading and layout

void TextBox::UpdateAfterChildrenLoading()
{
    ADrawable::SetTextDisplayed(false);
    TextDrawable& text = ADrawable::GetTextPart();
    if (mSettings->multiLine && text.GetLayoutMode() == TextDrawable::LayoutMode::SingleLine)
        text.SetLayoutMode(TextDrawable::LayoutMode::MultiLine);
    PlaceEditor();
    SetEditorColour(juce::TextEditor::textColourId, text.GetColour());
    mSettings->font = text.GetFont();
    if (juce::TextEditor* editor = FindEditor())
        editor->applyFontToAllText(text.GetFont(), true);
    if (mJustifyTextEditor && mSettings->justification.getFlags() != text.GetJustification())
        SetEditorJustification(juce::Justification(text.GetJustification()));
    UpdateEditorIndents(text.GetFont());
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    if (ADrawable::IsBorderVisible())
        mBorderColour = ADrawable::GetBorder().GetColour();
    else
    {
        mBorderColour = juce::Colour(kUnsetColour);
        ADrawable::GetBorder().SetColour(mBorderColour);
    }
    ADrawable::SetBorderVisible(true);
    mBackgroundColour = ADrawable::GetBackground().GetColour();
    enablementChanged();
}

void TextBox::PlaceEditor()
{
    const juce::Rectangle<float> rect = ADrawable::GetTextPart().GetPartRect();
    const int left = static_cast<int>(std::floor(rect.getX()));
    const int top = static_cast<int>(std::floor(rect.getY()));
    const int right = static_cast<int>(std::ceil(rect.getRight()));
    const int bottom = static_cast<int>(std::ceil(rect.getBottom()));
    mSettings->bounds = {left, top, right - left, bottom - top};
    if (juce::TextEditor* editor = FindEditor())
        editor->setBounds(mSettings->bounds);
}

void TextBox::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    PlaceEditor();
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    UpdateEditorIndents(font);
    mSettings->font = font;
    if (juce::TextEditor* editor = FindEditor())
        editor->applyFontToAllText(font, true);
}

void TextBox::UpdateEditorIndents(const juce::Font& font)
{
    EditorSettings& s = *mSettings;
    if (s.multiLine)
        return;
    // The editor centres a line it justifies vertically below its top indent
    // (typed text and the empty text alike), so such a line needs no indent;
    // a top-justified line is centred by the indent, taken from the font the
    // editor draws with.
    const bool centredByEditor = !s.justification.testFlags(juce::Justification::top);
    const int top = centredByEditor ? 0 : (s.bounds.getHeight() - static_cast<int>(font.getHeight())) / 2;
    s.leftIndent = 4;
    s.topIndent = top;
    if (juce::TextEditor* editor = FindEditor())
    {
        editor->setBorder(juce::BorderSize<int>(0));
        if (editor->getLeftIndent() != 4 || editor->getTopIndent() != top)
        {
            editor->setIndents(4, top);
            editor->repaint();
        }
    }
}

void TextBox::resized()
{
    DrawnSmartComponent::resized();
    LayoutChildren();
}

void TextBox::paint(juce::Graphics& g)
{
    PaintFXLayer(g, 0);
    PaintBackground(g);
    PaintFXLayer(g, 1);
    PaintTextAtRest(g);
}

bool TextBox::PaintsItsBackgroundFirst() const
{
    return typeid(*this) == typeid(TextBox);
}

// ---------------------------------------------------------------- editing

void TextBox::SetEditingState(bool editing)
{
    mIsEditing = editing;
    if (editing)
        Editor();
    SetFocusedLook(editing);
    if (mHideEditorIfNotFocused)
    {
        const bool visible = editing || GetEditorText().isEmpty();
        SetEditorVisible(visible);
        ADrawable::SetTextDisplayed(!visible);
        if (!editing && visible && IsEditorFocused())
            FindEditor()->giveAwayKeyboardFocus();
    }
    if (editing && mFocusEditorOnEditingState)
        StartEditing();
    if (mSignals->mCurrentlyEditing)
        (*mSignals->mCurrentlyEditing)(editing ? 1 : 0);
    WatchTheMouseWhileEditing();
    if (!editing)
        LetTheEditorGoWhenIdle();
}

void TextBox::WatchTheMouseWhileEditing()
{
    // (None while the box is taken down.)
    if (mGlobalMouseHandler != nullptr)
        mGlobalMouseHandler->Listen(mIsEditing || IsEditorFocused());
}

void TextBox::StartEditing()
{
    TellListeners(mListeners, [this](auto& l) { l.OnFocusGained(this); });
    UpdateEditorTitle();
    juce::TextEditor& editor = Editor();
    const bool wanted = editor.getWantsKeyboardFocus();
    editor.setWantsKeyboardFocus(true);
    editor.grabKeyboardFocus();
    editor.setWantsKeyboardFocus(wanted);
    SelectAllText();
    WatchTheMouseWhileEditing();
}

void TextBox::SelectAllText()
{
    juce::TextEditor& editor = Editor();
    mEditorOwner->StartTransaction();
    editor.moveCaretToTop(false);
    editor.moveCaretToEnd(true);
}

void TextBox::UpdateEditorTitle()
{
    mSettings->title = ToJuce(ADrawable::GetText());
    if (juce::TextEditor* editor = FindEditor())
        editor->setTitle(mSettings->title);
}

void TextBox::CommitEditorText()
{
    FilterInputText(GetEditorText().toStdString());
}

void TextBox::SetInputRestriction(int maxLength, const std::string& allowed)
{
    mSettings->maxLength = maxLength;
    mSettings->kept = ToJuce(allowed);
    mSettings->removed.clear();
    if (juce::TextEditor* editor = FindEditor())
        editor->setInputRestrictions(maxLength, mSettings->kept);
}

void TextBox::SetEmptyText(const std::string& text)
{
    mEmptyText = text;
    mSettings->emptyText = ToJuce(text);
    mSettings->emptyTextColour = ADrawable::GetTextPart().GetColour().withAlpha(juce::uint8(0xB2));
    if (juce::TextEditor* editor = FindEditor())
        editor->setTextToShowWhenEmpty(mSettings->emptyText, mSettings->emptyTextColour);
    repaint();
}

void TextBox::SetEditable(bool editable)
{
    mNotifyEnabled = false;
    if (!editable)
    {
        CommitEditorText();
        SetEditingState(false);
    }
    mNotifyEnabled = true;
    SetEditorEnabled(editable);
    mEditable = editable;
    enablementChanged();
}

void TextBox::SetFocusedLook(bool focused)
{
    if (focused)
    {
        ADrawable::GetBorder().SetColour(mFocusedBorderColour);
        SetEditorColour(juce::CaretComponent::caretColourId,
                        IsSet(mFocusedBorderColour) ? mFocusedBorderColour : ADrawable::GetTextPart().GetColour());
    }
    else
        ADrawable::GetBorder().SetColour(mBorderColour);
    repaint();
}

void TextBox::ShowEditorForText(bool empty)
{
    SetEditorVisible(empty);
    ADrawable::SetTextDisplayed(!empty);
}

// ---------------------------------------------------------------- storing a text

void TextBox::StoreText(const std::string& text)
{
    DrawnSmartComponent::SetText(text);
}

void TextBox::SetText(std::string_view text)
{
    SetTextBoxText(text);
}

void TextBox::FilterInputText(std::string_view text)
{
    const std::string old = ADrawable::GetText();
    if (text != old)
    {
        std::string stored;
        if (text.empty())
            stored.clear();
        else if (mDataType == Decimal || mDataType == Hexadecimal)
        {
            std::uint32_t value = 0;
            if (ReadBoxNumber(text, "FilterInputText", value))
                stored = WriteNumber(value, mDataType);
        }
        else if (mSettings->Filters())
            stored = mSettings->Filter(ToJuce(text)).toStdString();
        else
            stored = std::string(text);
        StoreText(stored);
    }
    std::string shown = ADrawable::GetText();
    if (mEditable && IsEditorFocused())
        shown = mTextShortened && text == mFullText ? mFullText : std::string(text);
    else
    {
        mTextShortened = false;
        if (ADrawable::GetTextPart().GetEllipsize())
        {
            const juce::Font& font = mSettings->font;
            const auto width = [&font](const std::string& t) { return std::ceil(font.getStringWidthFloat(ToJuce(t))); };
            const float room = static_cast<float>(mSettings->bounds.getWidth());
            bool cut = false;
            while (!shown.empty() && width(shown) > room)
            {
                shown.pop_back();
                cut = true;
            }
            if (cut)
            {
                if (shown.size() >= 3)
                    shown.resize(shown.size() - 3);
                shown += "...";
                mTextShortened = true;
            }
        }
    }
    SetEditorText(ToJuce(shown));
    if (mHideEditorIfNotFocused && !mIsEditing)
        ShowEditorForText(ADrawable::GetText().empty());
    if (ADrawable::GetText() != old)
    {
        repaint();
        EncodeText();
        if (mSignals->mTextChanged)
            (*mSignals->mTextChanged)(ADrawable::GetText());
    }
    if (mFitToText)
        FitHeightToText(shown, 30);
}

void TextBox::EncodeText()
{
    TellListeners(mListeners, [this](auto& l) { l.OnTextChanged(this); });
}

void TextBox::SetTextBoxText(std::string_view text)
{
    FilterInputText(text);
    if (ADrawable::GetTextPart().GetEllipsize())
        mFullText = std::string(text);
    if (juce::TextEditor* editor = FindEditor())
        editor->moveCaretToStartOfLine(false);
    GetTooltip().SetText(ADrawable::GetText());
}

void TextBox::SetTextColour(juce::Colour colour)
{
    ADrawable::SetTextColour(colour);
    const juce::Colour effective = ADrawable::GetTextPart().GetColour();
    SetEditorColour(juce::TextEditor::textColourId, effective);
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    if (juce::TextEditor* editor = FindEditor())
    {
        // The editor colours its text as it is set.
        const juce::String text = editor->getText();
        editor->setText({}, false);
        editor->setText(text, false);
    }
    repaint();
}

void TextBox::SetFont(const juce::Font& font)
{
    ADrawable::SetFont(font, true);
    // The editor's top indent centres a line of the font: the new font's, not the one the
    // box was laid out with.
    LayoutChildren();
    repaint();
}

void TextBox::SetColours(juce::Colour text, juce::Colour background)
{
    mBackgroundColour = background;
    SetTextColour(text);
    enablementChanged();
}

// ---------------------------------------------------------------- mouse and focus

void TextBox::mouseDown(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseDown(event);
    if (!IsActive())
        return;
    if (isShowing())
        StartEditing();
    if (ADrawable::GetTextPart().GetEllipsize())
        FilterInputText(mFullText);
    SetEditingState(!mDontEditOnSimpleClick || mIsEditing);
    juce::TextEditor& editor = Editor();
    editor.mouseDown(event.getEventRelativeTo(&editor));
    LetTheEditorGoWhenIdle();
    repaint();
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseDoubleClick(event);
    if (!IsActive())
        return;
    SetEditingState(true);
    juce::TextEditor& editor = Editor();
    editor.moveCaretToStartOfLine(false);
    editor.moveCaretToEnd(true);
    repaint();
}

void TextBox::mouseDrag(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseDrag(event);
    if (!IsActive())
        return;
    juce::TextEditor* editor = FindEditor();
    if (editor != nullptr && editor->isCaretVisible() && !editor->isReadOnly() && editor->isEnabled())
        editor->mouseDrag(event.getEventRelativeTo(editor));
}

void TextBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (mInWheelForwarding)
        return;
    if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
    mInWheelForwarding = true;
    if (juce::TextEditor* editor = FindEditor(); editor != nullptr && mShowScrollbar)
        editor->mouseWheelMove(event.getEventRelativeTo(editor), wheel);
    mInWheelForwarding = false;
}

void TextBox::enablementChanged()
{
    ADrawable::GetBackground().SetColour(IsActive() ? mBackgroundColour : GetDisabledTint());
    repaint();
}

void TextBox::focusGained(FocusChangeType /*cause*/)
{
    if (mEditOnFocusGained)
    {
        if (mHideEditorIfNotFocused && (!mSettings->visible || !IsEditorFocused()))
        {
            mIsEditing = true;
            Editor();
            if (mSignals->mCurrentlyEditing)
                (*mSignals->mCurrentlyEditing)(1);
            SetEditorVisible(true);
            ADrawable::SetTextDisplayed(false);
        }
        StartEditing();
    }
    WatchTheMouseWhileEditing();
    TellListeners(mListeners, [this](auto& l) { l.OnFocusGained(this); });
}

void TextBox::focusOfChildComponentChanged(FocusChangeType /*cause*/)
{
    const bool focused = IsEditorFocused();
    if (IsActive())
        SetFocusedLook(focused);
    else
    {
        ADrawable::GetBorder().SetColour(mBorderColour);
        repaint();
    }
    // Without the focus the editor keeps no selection and shows the start of its text.
    if (!focused && HasEditor())
        FindEditor()->moveCaretToTop(false);
    WatchTheMouseWhileEditing();
    if (!focused)
        LetTheEditorGoWhenIdle();
}

std::unique_ptr<juce::AccessibilityHandler> TextBox::createAccessibilityHandler()
{
    return std::make_unique<TextBoxAH>(*this);
}

// ---------------------------------------------------------------- the editor's callbacks

void TextBox::textEditorTextChanged(juce::TextEditor& editor)
{
    if (mImmediateTextUpdate || ADrawable::GetTextPart().GetEllipsize())
        mFullText = editor.getText().toStdString();
    if (mImmediateTextUpdate)
        CommitEditorText();
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (!editor.isEnabled() || editor.getReturnKeyStartsNewLine())
        return;
    if (mForceEmptyText && editor.isEmpty())
        editor.setText(ToJuce(mEmptyText), true);
    CommitEditorText();
    SetEditingState(false);
    if (mSignals->mReturn)
        (*mSignals->mReturn)();
    NotifyEditingEnded(true);
    TellListeners(mListeners, [this](auto& l) { l.OnReturnKeyPressed(this); });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    editor.setText(ToJuce(ADrawable::GetText()), false);
    EncodeText();
    SetEditingState(false);
    if (mSignals->mEscape)
        (*mSignals->mEscape)();
    NotifyEditingEnded(false);
    TellListeners(mListeners, [this](auto& l) { l.OnEscapeKeyPressed(this); });
}

void TextBox::textEditorFocusLost(juce::TextEditor& editor)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != this && focused != &editor)
    {
        mIsEditing = false;
        if (mSignals->mCurrentlyEditing)
            (*mSignals->mCurrentlyEditing)(0);
    }
    WatchTheMouseWhileEditing();
    if (mForceEmptyText && editor.isEmpty())
        editor.setText(ToJuce(mEmptyText), true);
    CommitEditorText();
    LetTheEditorGoWhenIdle();
    if (mValidateOnFocusLost)
    {
        NotifyEditingEnded(true);
        mValidateOnFocusLost = false;
    }
    if (mSignals->mFocusLost)
        (*mSignals->mFocusLost)();
}

void TextBox::NotifyEditingEnded(bool validated)
{
    TellListeners(mListeners, [this, validated](auto& l) { l.OnTextEditingEnded(this, validated); });
    if (validated)
        mSignals->mValidated(ADrawable::GetText());
}
} // namespace Quilvane::JuceQuilvaneLib
