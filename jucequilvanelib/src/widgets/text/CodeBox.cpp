#include "widgets/text/CodeBox.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const juce::Colour kPlain(0xFFADD8E6u);
const juce::Colour kSeparator(0xFF808080u);
const juce::Colour kQuoted(0xFFFF8C00u);
} // namespace

CodeBox::CodeBox(const std::string& name, const STextBoxAttribute& attributes) : TextBox(name, attributes)
{
    // Its coloured pieces are drawn only by the editor.
    KeepTheEditor();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
CodeBox::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return std::make_unique<CodeBox>(name, GetTextBoxAttribute(element, shared));
}

void CodeBox::Append(const std::string& piece, juce::Colour colour)
{
    if (piece.empty())
        return;
    juce::TextEditor& editor = Editor();
    editor.moveCaretToEnd(false);
    editor.setColour(juce::TextEditor::textColourId, colour);
    // Without a listener the editor sends no change message: the pieces are
    // not stored one by one.
    editor.removeListener(this);
    editor.juce::TextEditor::insertTextAtCaret(juce::String::fromUTF8(piece.data(), static_cast<int>(piece.size())));
    editor.addListener(this);
}

void CodeBox::SetHighlightedText(const std::string& text)
{
    Editor().clear();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '"')
        {
            Append(text.substr(start, i - start), kPlain);
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
            {
                Append(text.substr(i), kQuoted);
                start = i = text.size();
                break;
            }
            Append(text.substr(i, close - i + 1), kQuoted);
            start = i = close + 1;
            continue;
        }
        if (mSeparators.count(c) != 0)
        {
            Append(text.substr(start, i - start), kPlain);
            Append(std::string(1, c), kSeparator);
            start = i + 1;
        }
        ++i;
    }
    Append(text.substr(start), kPlain);
    StoreText(text);
    SetEditorColour(juce::TextEditor::textColourId, kPlain);
}
} // namespace Quilvane::JuceQuilvaneLib
