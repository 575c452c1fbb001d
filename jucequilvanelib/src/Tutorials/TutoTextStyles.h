#pragma once
// The paragraph styles of the guided tours: their fixed numbers and names,
// and the look of each style that a tutorial text widget reads from its own
// GUI XML node (one child element per style, named after the style).

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

/** A paragraph style; the numbers are those the tutorial files' readers and
    writers store. */
enum TutoTextStyle : std::int32_t
{
    kTutoTitle = 0,
    kTutoHeader = 1,
    kTutoBody = 2,
    kTutoHeader2 = 3,
    kTutoBody2 = 4,
    kTutoHeader3 = 5,
    kTutoBody3 = 6,
    kTutoTips = 7,
    kTutoImage = 8,
    kTutoMainTitle = 9,
    kTutoAboveHeader = 10,
};

/** The constant tables of the eleven styles. Names are case sensitive. */
struct TutoTextStyles
{
    static constexpr int kCount = 11;
    /** The names in number order (index = style number). */
    static const std::vector<std::string> Names;

    /** Membership test: the style of the name, or nothing. */
    static std::optional<int> FindName(const std::string& name);
    /** Strict lookup: throws std::out_of_range "unordered_map::at: key not
        found" for a name that is not a style. */
    static int FromName(const std::string& name);
    /** The name of a style number, or nothing outside 0..10. */
    static std::optional<std::string> FindStyle(int style);
    /** Strict form of FindStyle (throws as FromName). */
    static const std::string& ToName(int style);
    /** The style of a style-chooser item id (the identity on 0..10); throws
        as FromName for any other id. */
    static int FromChooserId(int id);
};

/** The look of one style in one tutorial text widget. */
struct TutoStyleFormat
{
    juce::Font font;
    float fontSize = 26.0f;
    juce::Colour textColour{0xFFFFFFFFu};
    float textY = 8.0f;
    /** Read (and required) only by the widgets that ask for it (the list). */
    float textX = 0.0f;
    bool uppercase = false;
};

using TutoStyleFormats = std::array<TutoStyleFormat, TutoTextStyles::kCount>;

/** Fills the eleven records from the style children of the widget's node: the
    defaults for a style without a child; "font", "fontsize", "text-color",
    "text-y" (and "text-x" when withTextX) required, looked up on the child and
    then on its "predefined-style"; "uppercase" optional. A missing required
    attribute or an unknown predefined style throws CException. */
void ReadStyleFormats(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared, TutoStyleFormats& formats,
                      bool withTextX);
} // namespace Quilvane::JuceQuilvaneLib
