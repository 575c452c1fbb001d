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

#include <cmath>
#include <limits>
#include <typeinfo>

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

/** An editor that holds no text: a filter measures what it lets in by the text the editor
    holds, and a box's whole new text is filtered as typed into an empty box. The filters
    only read it. One editor serves every box: making one and letting it go is a dozen
    components, and three waits for the display server (the pointer's position, asked as
    the editor's global mouse listeners come and go). */
struct TextBox::FilterTarget
{
    juce::TextEditor editor;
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
    if (mOwner == nullptr)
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
    : DrawnSmartComponent(name), mDataType(a.mDataType),
      mEditorOwner(std::make_unique<BoxEditor>(*this, ToJuce(name + " TextEditor"))), mEditor(*mEditorOwner),
      mShowScrollbar(a.mShowScrollbar), mScrollbarWidth(a.mScrollbarWidth), mEmptyText(a.mEmptyText),
      mForceEmptyText(a.mForceEmptyText), mImmediateTextUpdate(a.mImmediateTextUpdate),
      mDiscreteOffset(a.mDiscreteOffset), mJustifyTextEditor(a.mJustifyTextEditor),
      mHideEditorIfNotFocused(a.mHideEditorIfNotFocused), mFitToText(a.mFitToText),
      mDontEditOnSimpleClick(a.mDontEditOnSimpleClick), mFocusedBorderColour(a.mFocusedBorderColour),
      mSignals(std::make_unique<EditingSignals>())
{
    mGlobalMouseHandler = std::make_unique<GlobalMouseHandler>(this);
    mBackgroundColour = ADrawable::GetBackground().GetColour();
    mEditable = a.mEditable;
    mEditor.setEnabled(mEditable);
    mEditor.setVisible(true);
    addAndMakeVisible(mEditor);
    // The editor draws the text: the drawable's own text would lie under it,
    // offset by the editor's indent (a box built in code is never completed
    // by UpdateAfterChildrenLoading).
    ADrawable::SetTextDisplayed(false);
    mEditor.setPopupMenuEnabled(false);
    mEditor.addListener(this);
    mEditor.setInterceptsMouseClicks(false, false);
    mEditor.setWantsKeyboardFocus(false);
    switch (mDataType)
    {
    case Filename:
        mEditor.setInputFilter(new RemoveCharactersFilter(kFilenameForbidden, a.mMaxLength), true);
        break;
    case LimitedString:
        mEditor.setInputRestrictions(a.mMaxLength, kLimitedCharacters);
        break;
    case Decimal:
        mEditor.setInputRestrictions(a.mMaxLength, kDecimalCharacters);
        break;
    case Hexadecimal:
        mEditor.setInputRestrictions(a.mMaxLength, kHexCharacters);
        break;
    case String:
    default:
        mEditor.setInputRestrictions(a.mMaxLength, {});
        break;
    }
    if (a.mPasswordChar != 0 && a.mPasswordChar != mEditor.getPasswordCharacter())
        mEditor.setPasswordCharacter(a.mPasswordChar);
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        mEditor.setColour(id, juce::Colour(0x00000000u));
    mEditor.setScrollbarsShown(mShowScrollbar);
    if (mScrollbarWidth != -1)
        mEditor.setScrollBarThickness(mScrollbarWidth);
    ADrawable::GetBackground().SetColour(juce::Colour(0xFF000000u));
    SetTextColour(juce::Colour(0xFFFFFFFFu));
    ADrawable::GetBorder().SetColour(juce::Colour(0xFFFFFFFFu));
    if (IsSet(a.mHighlightColour))
        mEditor.setColour(juce::TextEditor::highlightColourId, a.mHighlightColour);
    if (IsSet(a.mHighlightedTextColour))
        mEditor.setColour(juce::TextEditor::highlightedTextColourId, a.mHighlightedTextColour);
    mEditor.setMultiLine(a.mMultiline, a.mMultiline);
    mEditor.setReturnKeyStartsNewLine(a.mReturnStartsNewLine);
    SetEditingState(false);
    mEditor.setEscapeAndReturnKeysConsumed(false);
    RegisterSignal("TextValidatedSuccessfully", DeclarativeUI::e_void_string, &mSignals->mValidated);
    if (a.mUseIBeamCursor)
        setMouseCursor(juce::MouseCursor::IBeamCursor);
}

TextBox::~TextBox()
{
    mEditor.removeListener(this);
    mGlobalMouseHandler.reset();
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
                [id](const TextBox& b) { return Colour{b.mEditor.findColour(id).getARGB()}; },
                [id](TextBox& b, const Value& v) { b.mEditor.setColour(id, juce::Colour(v.ToColour())); });
        };
        colour("highlight-color", juce::TextEditor::highlightColourId);
        colour("highlighted-text-color", juce::TextEditor::highlightedTextColourId);
        built.Define<TextBox>(
            "focused-border-color", Kind::kColour, Value(Colour{kUnsetColour}),
            [](const TextBox& b) { return Colour{b.mFocusedBorderColour.getARGB()}; },
            [](TextBox& b, const Value& v) { b.mFocusedBorderColour = juce::Colour(v.ToColour()); });
        built.Define<TextBox>(
            "multiline", Kind::kBool, Value(false), [](const TextBox& b) { return b.mEditor.isMultiLine(); },
            [](TextBox& b, const Value& v) {
                const bool multi = v.ToBool();
                if (b.mEditor.isMultiLine() == multi)
                    return;
                b.mEditor.setMultiLine(multi, multi);
                b.mEditor.moveCaretToTop(false);
                b.mEditor.scrollEditorToPositionCaret(0, 0);
            });
        built.Define<TextBox>(
            "return-starts-new-line", Kind::kBool, Value(false),
            [](const TextBox& b) { return b.mEditor.getReturnKeyStartsNewLine(); },
            [](TextBox& b, const Value& v) { b.mEditor.setReturnKeyStartsNewLine(v.ToBool()); });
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
    if (mEditor.isMultiLine() && text.GetLayoutMode() == TextDrawable::LayoutMode::SingleLine)
        text.SetLayoutMode(TextDrawable::LayoutMode::MultiLine);
    PlaceEditor();
    mEditor.setColour(juce::TextEditor::textColourId, text.GetColour());
    mEditor.applyFontToAllText(text.GetFont(), true);
    if (mJustifyTextEditor && mEditor.getJustificationType().getFlags() != text.GetJustification())
        mEditor.setJustification(juce::Justification(text.GetJustification()));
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
    mEditor.setBounds(left, top, right - left, bottom - top);
}

void TextBox::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    PlaceEditor();
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    UpdateEditorIndents(font);
    mEditor.applyFontToAllText(font, true);
}

void TextBox::UpdateEditorIndents(const juce::Font& font)
{
    if (mEditor.isMultiLine())
        return;
    mEditor.setBorder(juce::BorderSize<int>(0));
    // The editor centres a line it justifies vertically below its top indent
    // (typed text and the empty text alike), so such a line needs no indent;
    // a top-justified line is centred by the indent, taken from the font the
    // editor draws with.
    const bool centredByEditor = !mEditor.getJustificationType().testFlags(juce::Justification::top);
    const int top = centredByEditor ? 0 : (mEditor.getHeight() - static_cast<int>(font.getHeight())) / 2;
    if (mEditor.getLeftIndent() != 4 || mEditor.getTopIndent() != top)
    {
        mEditor.setIndents(4, top);
        mEditor.repaint();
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
}

bool TextBox::PaintsItsBackgroundFirst() const
{
    return typeid(*this) == typeid(TextBox);
}

// ---------------------------------------------------------------- editing

void TextBox::SetEditingState(bool editing)
{
    mIsEditing = editing;
    SetFocusedLook(editing);
    if (mHideEditorIfNotFocused)
    {
        const bool visible = editing || mEditor.isEmpty();
        mEditor.setVisible(visible);
        ADrawable::SetTextDisplayed(!visible);
        if (!editing && visible && mEditor.hasKeyboardFocus(true))
            mEditor.giveAwayKeyboardFocus();
    }
    if (editing && mFocusEditorOnEditingState)
        StartEditing();
    if (mSignals->mCurrentlyEditing)
        (*mSignals->mCurrentlyEditing)(editing ? 1 : 0);
    WatchTheMouseWhileEditing();
}

void TextBox::WatchTheMouseWhileEditing()
{
    // (None while the box is taken down.)
    if (mGlobalMouseHandler != nullptr)
        mGlobalMouseHandler->Listen(mIsEditing || mEditor.hasKeyboardFocus(true));
}

void TextBox::StartEditing()
{
    TellListeners(mListeners, [this](auto& l) { l.OnFocusGained(this); });
    UpdateEditorTitle();
    const bool wanted = mEditor.getWantsKeyboardFocus();
    mEditor.setWantsKeyboardFocus(true);
    mEditor.grabKeyboardFocus();
    mEditor.setWantsKeyboardFocus(wanted);
    SelectAllText();
    WatchTheMouseWhileEditing();
}

void TextBox::SelectAllText()
{
    mEditorOwner->StartTransaction();
    mEditor.moveCaretToTop(false);
    mEditor.moveCaretToEnd(true);
}

void TextBox::UpdateEditorTitle()
{
    mEditor.setTitle(ToJuce(ADrawable::GetText()));
}

void TextBox::CommitEditorText()
{
    FilterInputText(mEditor.getText().toStdString());
}

void TextBox::SetInputRestriction(int maxLength, const std::string& allowed)
{
    mEditor.setInputRestrictions(maxLength, ToJuce(allowed));
}

void TextBox::SetEmptyText(const std::string& text)
{
    mEmptyText = text;
    mEditor.setTextToShowWhenEmpty(ToJuce(text), ADrawable::GetTextPart().GetColour().withAlpha(juce::uint8(0xB2)));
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
    mEditor.setEnabled(editable);
    mEditable = editable;
    enablementChanged();
}

void TextBox::SetFocusedLook(bool focused)
{
    if (focused)
    {
        ADrawable::GetBorder().SetColour(mFocusedBorderColour);
        mEditor.setColour(juce::CaretComponent::caretColourId,
                          IsSet(mFocusedBorderColour) ? mFocusedBorderColour : ADrawable::GetTextPart().GetColour());
    }
    else
        ADrawable::GetBorder().SetColour(mBorderColour);
    repaint();
}

void TextBox::ShowEditorForText(bool empty)
{
    mEditor.setVisible(empty);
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
        else if (juce::TextEditor::InputFilter* filter = mEditor.getInputFilter())
        {
            if (mFilterTarget == nullptr)
                mFilterTarget = std::make_unique<juce::SharedResourcePointer<FilterTarget>>();
            stored = filter->filterNewText((*mFilterTarget)->editor, ToJuce(text)).toStdString();
        }
        else
            stored = std::string(text);
        StoreText(stored);
    }
    std::string shown = ADrawable::GetText();
    if (mEditable && mEditor.hasKeyboardFocus(true))
        shown = mTextShortened && text == mFullText ? mFullText : std::string(text);
    else
    {
        mTextShortened = false;
        if (ADrawable::GetTextPart().GetEllipsize())
        {
            const juce::Font& font = mEditor.getFont();
            const auto width = [&font](const std::string& t) { return std::ceil(font.getStringWidthFloat(ToJuce(t))); };
            const float room = static_cast<float>(mEditor.getWidth());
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
    mEditor.setText(ToJuce(shown), false);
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
    mEditor.moveCaretToStartOfLine(false);
    GetTooltip().SetText(ADrawable::GetText());
}

void TextBox::SetTextColour(juce::Colour colour)
{
    ADrawable::SetTextColour(colour);
    const juce::Colour effective = ADrawable::GetTextPart().GetColour();
    mEditor.setColour(juce::TextEditor::textColourId, effective);
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    const juce::String text = mEditor.getText();
    mEditor.setText({}, false);
    mEditor.setText(text, false);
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
    mEditor.mouseDown(event.getEventRelativeTo(&mEditor));
    repaint();
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseDoubleClick(event);
    if (!IsActive())
        return;
    SetEditingState(true);
    mEditor.moveCaretToStartOfLine(false);
    mEditor.moveCaretToEnd(true);
    repaint();
}

void TextBox::mouseDrag(const juce::MouseEvent& event)
{
    DrawnSmartComponent::mouseDrag(event);
    if (!IsActive())
        return;
    if (mEditor.isCaretVisible() && !mEditor.isReadOnly() && mEditor.isEnabled())
        mEditor.mouseDrag(event.getEventRelativeTo(&mEditor));
}

void TextBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (mInWheelForwarding)
        return;
    if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
    mInWheelForwarding = true;
    if (mShowScrollbar)
        mEditor.mouseWheelMove(event.getEventRelativeTo(&mEditor), wheel);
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
        if (mHideEditorIfNotFocused && (!mEditor.isVisible() || !mEditor.hasKeyboardFocus(true)))
        {
            mIsEditing = true;
            if (mSignals->mCurrentlyEditing)
                (*mSignals->mCurrentlyEditing)(1);
            mEditor.setVisible(true);
            ADrawable::SetTextDisplayed(false);
        }
        StartEditing();
    }
    WatchTheMouseWhileEditing();
    TellListeners(mListeners, [this](auto& l) { l.OnFocusGained(this); });
}

void TextBox::focusOfChildComponentChanged(FocusChangeType /*cause*/)
{
    const bool focused = mEditor.hasKeyboardFocus(true);
    if (IsActive())
        SetFocusedLook(focused);
    else
    {
        ADrawable::GetBorder().SetColour(mBorderColour);
        repaint();
    }
    // Without the focus the editor keeps no selection and shows the start of its text.
    if (!focused)
        mEditor.moveCaretToTop(false);
    WatchTheMouseWhileEditing();
}

std::unique_ptr<juce::AccessibilityHandler> TextBox::createAccessibilityHandler()
{
    return std::make_unique<TextBoxAH>(*this);
}

// ---------------------------------------------------------------- the editor's callbacks

void TextBox::textEditorTextChanged(juce::TextEditor& /*editor*/)
{
    if (mImmediateTextUpdate || ADrawable::GetTextPart().GetEllipsize())
        mFullText = mEditor.getText().toStdString();
    if (mImmediateTextUpdate)
        CommitEditorText();
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor& /*editor*/)
{
    if (!mEditor.isEnabled() || mEditor.getReturnKeyStartsNewLine())
        return;
    if (mForceEmptyText && mEditor.isEmpty())
        mEditor.setText(ToJuce(mEmptyText), true);
    CommitEditorText();
    SetEditingState(false);
    if (mSignals->mReturn)
        (*mSignals->mReturn)();
    NotifyEditingEnded(true);
    TellListeners(mListeners, [this](auto& l) { l.OnReturnKeyPressed(this); });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor& /*editor*/)
{
    if (!mEditor.isEnabled())
        return;
    mEditor.setText(ToJuce(ADrawable::GetText()), false);
    EncodeText();
    SetEditingState(false);
    if (mSignals->mEscape)
        (*mSignals->mEscape)();
    NotifyEditingEnded(false);
    TellListeners(mListeners, [this](auto& l) { l.OnEscapeKeyPressed(this); });
}

void TextBox::textEditorFocusLost(juce::TextEditor& /*editor*/)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != this && focused != &mEditor)
    {
        mIsEditing = false;
        if (mSignals->mCurrentlyEditing)
            (*mSignals->mCurrentlyEditing)(0);
    }
    WatchTheMouseWhileEditing();
    if (mForceEmptyText && mEditor.isEmpty())
        mEditor.setText(ToJuce(mEmptyText), true);
    CommitEditorText();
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
