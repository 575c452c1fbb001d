#pragma once
// A colour gradient of a fill or stroke part: colour stops, a direction given
// as start and end points in proportions of the painted rectangle, the share
// of the distance the colours run over, mirroring and the type (linear,
// radial, or an angular sweep around the start point). Read from the GUI XML
// and exposed by name through the owning part's attribute map.

#include "Utils/AttributesMap.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class Gradient
{
public:
    using Node = rapidxml::xml_node<>;

    enum class Type : std::int32_t
    {
        Linear = 0,
        Radial = 1,
        Angular = 2
    };

    struct Stop
    {
        float position = 0.0f;
        juce::Colour colour;
    };

    juce::Point<float> mStart{0.0f, 0.0f};
    juce::Point<float> mEnd{0.0f, 1.0f};
    std::vector<Stop> mStops;
    float mSize = 1.0f;
    bool mMirror = false;
    Type mType = Type::Linear;

    /** The fallback of parts whose chain has no gradient. */
    static const Gradient& Default();

    /** Reads every gradient attribute (prefixed) into the gradient; throws
        CException on a malformed value. */
    static void LoadFromXML(Gradient& gradient, const Node* node, const Node* style,
                            const DeclarativeUI::SShared& shared, const std::string& componentName,
                            const std::string& prefix);
    /** True when any prefixed gradient attribute exists on the node or style. */
    static bool HasXMLAttributes(const Node* node, const Node* style, const std::string& prefix);
    /** None without gradient attributes, else the default gradient loaded. */
    static std::optional<Gradient> LoadOptionalFromXML(const Node* node, const Node* style,
                                                       const DeclarativeUI::SShared& shared, const std::string& prefix);
    /** The stops of a "gradient-color" text ("pos,colour;pos,colour;..." or one colour). */
    static std::vector<Stop> ParseGradientColor(const std::string& text, const DeclarativeUI::SShared* shared);
    /** The text form of a stop list ("0.000000,FFFF0000;1.000000,FF0000FF"). */
    static std::string ToString(const std::vector<Stop>& stops);
    /** Start and end points of "up", "down", "left", "right" or "x0,y0,x1,y1". */
    static std::pair<juce::Point<float>, juce::Point<float>> ParseGradientDirection(const std::string& text,
                                                                                    const std::string& componentName);
    /** The toolkit gradient laid out in the rectangle, with mirrored and
        scaled stops; an angular gradient comes out as a radial one here. */
    static juce::ColourGradient ToColourGradient(const Gradient& gradient, juce::Rectangle<float> rect,
                                                 juce::Colour base);
    /** The fill to paint with: the toolkit gradient, or for an angular
        gradient a true sweep of the colours around the start point (an image
        fill covering the rectangle and `margin` pixels around it, for strokes
        that reach out of it). */
    static juce::FillType ToFillType(const Gradient& gradient, juce::Rectangle<float> rect, juce::Colour base,
                                     float margin = 0.0f);

    bool operator!=(const Gradient& other) const;
    bool operator==(const Gradient& other) const { return !(*this != other); }
    void CopyFrom(const Gradient& source) { *this = source; }

    /** Adds "gradient-size", "gradient-type", "mirror-gradient",
        "gradient-color" and "gradient-direction" (after the prefix) to a part's
        map. `write` returns the part's own (modifiable) gradient, `read` the
        effective one. */
    template <class T, class Write, class Read>
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map, Write write, Read read,
                                   const std::string& prefix);

    /** The direction as the attribute map writes it: "x0,y0,x1,y1". */
    std::string DirectionText() const;
};

template <class T, class Write, class Read>
void Gradient::AddAttributesToMap(DeclarativeUI::AttributesMap& map, Write write, Read read, const std::string& prefix)
{
    using Kind = DeclarativeUI::AttributesMap::Kind;
    using Value = DeclarativeUI::AttributeValue;
    map.Define<T>(
        prefix + "gradient-size", Kind::kFloat, Value(1.0f), [read](const T& t) { return (t.*read)().mSize; },
        [write](T& t, const Value& v) { (t.*write)().mSize = v.ToFloat(); });
    map.Define<T>(
        prefix + "gradient-type", Kind::kUnsigned, Value(0u),
        [read](const T& t) { return static_cast<unsigned>((t.*read)().mType); },
        [write](T& t, const Value& v) { (t.*write)().mType = static_cast<Type>(v.ToInt()); });
    map.Define<T>(
        prefix + "mirror-gradient", Kind::kBool, Value(false), [read](const T& t) { return (t.*read)().mMirror; },
        [write](T& t, const Value& v) { (t.*write)().mMirror = v.ToBool(); });
    map.Define<T>(
        prefix + "gradient-color", Kind::kText, Value(std::string()),
        [read](const T& t) { return ToString((t.*read)().mStops); },
        [write](T& t, const Value& v) { (t.*write)().mStops = ParseGradientColor(v.ToString(), nullptr); });
    map.Define<T>(
        prefix + "gradient-direction", Kind::kText, Value("down"),
        [read](const T& t) { return (t.*read)().DirectionText(); },
        [write](T& t, const Value& v) {
            auto points = ParseGradientDirection(v.ToString(), {});
            Gradient& gradient = (t.*write)();
            gradient.mStart = points.first;
            gradient.mEnd = points.second;
        });
}
} // namespace Quilvane::JuceQuilvaneLib
