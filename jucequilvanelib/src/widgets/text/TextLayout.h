#pragma once
// A block of rich text declared in the GUI XML: runs of text, each with its
// own colour, font and size, line breaks, and parameter values shown live.
// The runs are read once when the widget is built; the text is laid out
// again whenever the widget is laid out or a shown parameter changes.
//
// "text-layout": "content" children hold the rich text; inside them (and
// inside "font"): text, "font" ("style" or "predefined-style", "text-color",
// "font", "fontsize": its children take these over the current style), "param"
// ("param": a parameter whose value text the run shows) and "br" (a line
// break). Loops, conditions and the other control elements of the GUI XML
// work inside rich text.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class TextLayout : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** One run: a text or the value text of an entry of the parameter list;
        what it does not set comes from the widget's text part. */
    struct AttributedString
    {
        std::string mText;
        std::optional<std::size_t> mParamIndex;
        std::optional<juce::Colour> mColour;
        std::optional<juce::Font> mFont;
        /** Points, before the render scale. */
        std::optional<float> mFontSize;
    };

    /** Reads the rich text (CException for an unknown element, a "param" or
        "br" with children, a "param" without its parameter or naming none). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    /** The runs of the element's "content" children; the ids their "param"
        elements name are appended to `paramIds` (one entry each, repeats kept). */
    static std::vector<AttributedString> ReadRichText(const rapidxml::xml_node<>* element,
                                                      DeclarativeUI::SShared& shared, std::vector<unsigned>& paramIds);
    /** A text node's run text: without a newline as it stands; else its
        leading spaces, then the pieces between its newlines, each without its
        leading white space, joined. */
    static std::string JoinLines(const std::string& text);

    TextLayout(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               std::vector<AttributedString> runs, const std::vector<unsigned>& paramIds);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    /** Any shown parameter's change lays the whole text out again. */
    void UpdateViewFromModel(int index) override;

    const std::vector<AttributedString>& GetRuns() const { return mRuns; }
    /** The runs with their effective fonts, colours and texts. */
    juce::AttributedString MakeAttributedString() const;
    const juce::TextLayout& GetLayout() const { return mLayout; }

private:
    /** The text part's area in the component. */
    juce::Rectangle<float> TextArea() const;
    void BuildLayout();

    std::vector<AttributedString> mRuns;
    juce::TextLayout mLayout;
};
} // namespace Quilvane::JuceQuilvaneLib
