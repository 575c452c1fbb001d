#include "widgets/PopupControls.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::string TextAttribute(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    return element != nullptr ? XMLUtils::GetExpandedAttribute(element, "text", shared, "", nullptr) : std::string();
}
} // namespace

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(const std::string& name) : SmartComponent(name)
{
    mEditor.addListener(this);
    mEditor.setMultiLine(false);
    mEditor.setReturnKeyStartsNewLine(false);
    mEditor.setEscapeAndReturnKeysConsumed(true);
    addChildComponent(mEditor);
}

TextBox::~TextBox()
{
    mEditor.removeListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> TextBox::Create(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared)
{
    auto box = std::make_unique<TextBox>(name);
    box->SetText(TextAttribute(element, shared));
    return box;
}

void TextBox::SetText(const std::string& text)
{
    SmartComponent::SetText(text);
    if (mEditor.getText().toStdString() != text)
        mEditor.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
}

void TextBox::SetEditingState(bool editing)
{
    if (editing && (!mEditable || !isEnabled()))
        return;
    if (editing == mEditing)
        return;
    mEditing = editing;
    mEditor.setVisible(editing);
    if (editing && mEditor.isShowing())
        mEditor.grabKeyboardFocus();
    repaint();
}

void TextBox::SetInputRestriction(int maxLength, const std::string& allowed)
{
    mEditor.setInputRestrictions(std::max(0, maxLength), juce::String::fromUTF8(allowed.c_str()));
}

void TextBox::SetEditable(bool editable)
{
    mEditable = editable;
    mEditor.setReadOnly(!editable);
    if (!editable)
        SetEditingState(false);
}

void TextBox::SetColours(juce::Colour text, juce::Colour background)
{
    mTextColour = text;
    mBackgroundColour = background;
    mEditor.setColour(juce::TextEditor::textColourId, text);
    mEditor.setColour(juce::TextEditor::backgroundColourId, background);
    mEditor.applyColourToAllText(text);
    repaint();
}

void TextBox::SetFont(const juce::Font& font)
{
    mFont = font;
    mEditor.setFont(font);
    mEditor.applyFontToAllText(font);
    repaint();
}

void TextBox::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
    if (mEditing)
        return;
    g.setColour(mTextColour);
    g.setFont(mFont);
    g.drawFittedText(mEditor.getText(), getLocalBounds().reduced(4, 0), juce::Justification::centredLeft, 1);
}

void TextBox::resized()
{
    mEditor.setBounds(getLocalBounds());
}

void TextBox::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (event.mouseWasClicked())
        SetEditingState(true);
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor& /*editor*/)
{
    SetEditingState(false);
    const auto listeners = mListeners;
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        listener->OnReturnKeyPressed(this);
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor& /*editor*/)
{
    SetEditingState(false);
    const auto listeners = mListeners;
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        listener->OnEscapeKeyPressed(this);
}

// ---------------------------------------------------------------- BrowserCombobox

std::unique_ptr<DeclarativeUI::SmartComponent> BrowserCombobox::Create(const std::string& name)
{
    return std::make_unique<BrowserCombobox>(name);
}

TextBox* BrowserCombobox::GetTextBox() const
{
    for (const ChildEntry& entry : mChildEntries)
        if (auto* box = dynamic_cast<TextBox*>(entry.mComponent))
            return box;
    return nullptr;
}

void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("textbox", {WidgetRegistry::Adapt(&TextBox::Create)});
    registry.Register("browsercombobox", {WidgetRegistry::Adapt(&BrowserCombobox::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
