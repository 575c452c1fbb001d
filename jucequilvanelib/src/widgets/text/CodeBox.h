#pragma once
// A text box that a program fills with XML-like text in colours ("codebox"):
// separators grey, quoted strings dark orange, everything else light blue.

#include "widgets/text/TextBox.h"

#include <set>

namespace Quilvane::JuceQuilvaneLib
{
class CodeBox : public TextBox
{
public:
    CodeBox(const std::string& name, const STextBoxAttribute& attributes);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Replaces the content with the text in its colours. */
    void SetHighlightedText(const std::string& text);

private:
    /** Appends a piece at the end of the editor in the colour, telling nobody. */
    void Append(const std::string& piece, juce::Colour colour);

    std::set<char> mSeparators{'<', '>', '/', '='};
};
} // namespace Quilvane::JuceQuilvaneLib
