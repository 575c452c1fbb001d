#pragma once
// The look that the editor's result lists and their headers share (preset
// browser list and header, MIDI-assignment list header, undo-history list):
// colours, fonts, sizes and options, read from the list widget's element.

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

struct ResultListStyle
{
    juce::Colour mTitleColour{0u};
    juce::Colour mHeaderColour{0u};
    juce::Colour mBarColour{0u};
    std::string mTitleFontName;
    std::string mFontName;
    float mTitleFontSize = 0.0f;
    float mFontSize = 0.0f;
    float mScrollBarWidth = 0.0f;
    float mRowHeight = 0.0f;
    float mPaddingX = 0.0f;
    juce::Colour mBgHoverColour{0u};
    juce::Colour mBgActiveColour{0u};
    juce::Colour mTextHoverColour{0u};
    juce::Colour mTextActiveColour{0u};
    juce::Colour mTextGreyColour{0u};
    std::string mNonClickableIcon;
    bool mDisplayTitle = true;
};

namespace ResultList
{
/** Fills the record from the element, with its predefined style as
    fallback. Throws CException for a missing required attribute, a malformed
    colour or a number above the largest float. */
void ReadStyleAttributes(ResultListStyle& style, const rapidxml::xml_node<>* element, const std::string& name,
                         const DeclarativeUI::SShared& shared);
} // namespace ResultList
} // namespace Quilvane::JuceQuilvaneLib
