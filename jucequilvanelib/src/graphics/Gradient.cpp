#include "graphics/Gradient.h"

#include "NumberText.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableXml.h"

#include <CException.h>
#include <stlutils.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kGradientSource = "jucequilvanelib/src/graphics/Gradient";

const char* const kAttributeNames[] = {"gradient-color", "gradient-direction", "gradient-size",
                                       "gradient-type",  "mirror-gradient",    "radial-gradient"};

juce::Colour ParseStopColour(const std::string& text, const DeclarativeUI::SShared* shared)
{
    return shared != nullptr ? AColour::ParseColour(*shared, text) : AColour::ParseColourStrict(text);
}

/** Adds an entry as the toolkit's gradient orders them, with positions at or
    below 0 replacing the first entry and above 1 counted as 1. */
void AddEntry(juce::ColourGradient& gradient, double position, juce::Colour colour)
{
    gradient.addColour(juce::jlimit(0.0, 1.0, position), colour);
}

std::string PositionText(float value)
{
    return Quilvane::FormatFixed(value);
}
} // namespace

const Gradient& Gradient::Default()
{
    static const Gradient kDefault;
    return kDefault;
}

bool Gradient::HasXMLAttributes(const Node* node, const Node* style, const std::string& prefix)
{
    // One pass over each element's attributes, each name compared in place.
    for (const Node* element : {node, style})
        if (element != nullptr)
            for (const auto* attribute = element->first_attribute(); attribute != nullptr;
                 attribute = attribute->next_attribute())
            {
                const std::string_view name(attribute->name(), attribute->name_size());
                if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                    continue;
                const std::string_view rest = name.substr(prefix.size());
                for (const char* known : kAttributeNames)
                    if (rest == known)
                        return true;
            }
    return false;
}

std::optional<Gradient> Gradient::LoadOptionalFromXML(const Node* node, const Node* style,
                                                      const DeclarativeUI::SShared& shared, const std::string& prefix)
{
    if (!HasXMLAttributes(node, style, prefix))
        return std::nullopt;
    Gradient gradient;
    LoadFromXML(gradient, node, style, shared, {}, prefix);
    return gradient;
}

void Gradient::LoadFromXML(Gradient& gradient, const Node* node, const Node* style,
                           const DeclarativeUI::SShared& shared, const std::string& componentName,
                           const std::string& prefix)
{
    gradient.mStops =
        ParseGradientColor(XMLUtils::GetExpandedAttribute(node, "gradient-color", shared, {}, style, prefix), &shared);
    gradient.mSize = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        prefix + "gradient-size", node, style, shared, 1.0, static_cast<double>(std::numeric_limits<float>::max())));
    gradient.mMirror = DrawableXml::GetOptionalBool("mirror-gradient", prefix, node, style, shared).value_or(false);
    const auto points = ParseGradientDirection(
        XMLUtils::GetExpandedAttribute(node, "gradient-direction", shared, "down", style, prefix), componentName);
    gradient.mStart = points.first;
    gradient.mEnd = points.second;
    const std::string type = XMLUtils::GetExpandedAttribute(node, "gradient-type", shared, {}, style, prefix);
    if (type == "linear")
        gradient.mType = Type::Linear;
    else if (type == "radial")
        gradient.mType = Type::Radial;
    else if (type == "angular")
        gradient.mType = Type::Angular;
    else if (type.empty())
        gradient.mType = DrawableXml::GetOptionalBool("radial-gradient", prefix, node, style, shared).value_or(false)
                             ? Type::Radial
                             : Type::Linear;
    else
        throw CException("Unknown gradient-type value. Authorized values are: linear, radial & angular.",
                         kGradientSource, 230);
}

std::vector<Gradient::Stop> Gradient::ParseGradientColor(const std::string& text, const DeclarativeUI::SShared* shared)
{
    std::vector<Stop> stops;
    if (text.empty())
        return stops;
    if (text.find(';') == std::string::npos)
    {
        stops.push_back({1.0f, ParseStopColour(text, shared)});
        return stops;
    }
    std::vector<std::string> pieces;
    stlutils::Split(text, pieces, ";", true);
    const bool withConstants = shared != nullptr && !shared->mNumericConstants.empty();
    for (const std::string& piece : pieces)
    {
        const auto comma = piece.find(',');
        if (piece.empty() || comma == std::string::npos)
            throw CException("Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"",
                             kGradientSource, 191);
        const double position = DrawableXml::Evaluate(piece.substr(0, comma), withConstants ? shared : nullptr);
        stops.push_back({static_cast<float>(position), ParseStopColour(piece.substr(comma + 1), shared)});
    }
    if (stops.size() < 2 || stops.front().position != 0.0f || stops.back().position != 1.0f)
        throw CException("gradient-color attribute malformed. You must define at least 2 positions & colors. First "
                         "position must be 0.0 and last one must be 1.0.",
                         kGradientSource, 200);
    return stops;
}

std::string Gradient::ToString(const std::vector<Stop>& stops)
{
    if (stops.empty())
        return {};
    if (stops.size() == 1)
        return stops.front().colour.toDisplayString(true).toStdString();
    std::string text;
    for (const Stop& stop : stops)
    {
        if (!text.empty())
            text += ";";
        text += PositionText(stop.position) + "," + stop.colour.toDisplayString(true).toStdString();
    }
    return text;
}

std::pair<juce::Point<float>, juce::Point<float>> Gradient::ParseGradientDirection(const std::string& text,
                                                                                   const std::string& componentName)
{
    if (text == "up")
        return {{0, 1}, {0, 0}};
    if (text == "down")
        return {{0, 0}, {0, 1}};
    if (text == "left")
        return {{1, 0}, {0, 0}};
    if (text == "right")
        return {{0, 0}, {1, 0}};
    std::vector<std::string> pieces;
    stlutils::Split(text, pieces, ",", false);
    if (pieces.size() != 4)
        throw CException("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component " +
                             componentName,
                         kGradientSource, 168);
    float values[4];
    for (std::size_t i = 0; i < 4; ++i)
        values[i] = static_cast<float>(DrawableXml::Evaluate(pieces[i], nullptr));
    return {{values[0], values[1]}, {values[2], values[3]}};
}

std::string Gradient::DirectionText() const
{
    return PositionText(mStart.x) + "," + PositionText(mStart.y) + "," + PositionText(mEnd.x) + "," +
           PositionText(mEnd.y);
}

juce::ColourGradient Gradient::ToColourGradient(const Gradient& g, juce::Rectangle<float> rect, juce::Colour base)
{
    juce::ColourGradient result;
    result.isRadial = g.mType != Type::Linear;
    result.clearColours();
    if (g.mStops.empty())
    {
        AddEntry(result, 0.0, base.withMultipliedBrightness(0.9f));
        AddEntry(result, 1.0, base.withMultipliedBrightness(1.1f));
    }
    else if (g.mStops.size() == 1)
    {
        AddEntry(result, 0.0, base);
        AddEntry(result, 1.0, g.mStops.front().colour);
    }
    else
        for (const Stop& stop : g.mStops)
            AddEntry(result, stop.position, stop.colour);

    const juce::Point<float> p0(rect.getX() + g.mStart.x * rect.getWidth(),
                                rect.getY() + g.mStart.y * rect.getHeight());
    const juce::Point<float> p1(rect.getX() + g.mEnd.x * rect.getWidth(), rect.getY() + g.mEnd.y * rect.getHeight());
    result.point2 = p1;
    if (!g.mMirror)
    {
        result.point1 = p1 + (p0 - p1) * g.mSize;
        return result;
    }
    // Mirrored: the colours run from the start point towards both ends, over
    // the share `size` of each half.
    result.point1 = p0 + (p0 - p1);
    juce::ColourGradient mirrored = result;
    mirrored.clearColours();
    const double l = static_cast<double>(g.mSize) / 2.0;
    for (int i = result.getNumColours(); --i >= 0;)
    {
        const double r = result.getColourPosition(i) * l + (0.5 - l);
        const juce::Colour colour = result.getColour(i);
        AddEntry(mirrored, 0.5 - r, colour);
        AddEntry(mirrored, 0.5 + r, colour);
    }
    return mirrored;
}

juce::FillType Gradient::ToFillType(const Gradient& g, juce::Rectangle<float> rect, juce::Colour base, float margin)
{
    if (g.mType != Type::Angular)
        return juce::FillType(ToColourGradient(g, rect, base));

    // The sweep: the colour of a pixel follows its angle around the start
    // point, clockwise from the direction of the end point. Without mirroring
    // the colours take the last `size` share of the turn (the first colour
    // before it); mirrored, they run from the start direction both ways (the
    // mirrored colour list holds the start colour at its middle).
    const juce::ColourGradient colours = ToColourGradient(g, rect, base);
    constexpr int kTableSize = 1024;
    juce::HeapBlock<juce::PixelARGB> table(kTableSize);
    colours.createLookupTable(table, kTableSize);

    const int border = std::max(4, static_cast<int>(std::ceil(margin)) + 1);
    const auto area = rect.getSmallestIntegerContainer().expanded(border);
    juce::Image image(juce::Image::ARGB, juce::jmax(1, area.getWidth()), juce::jmax(1, area.getHeight()), false);
    const juce::Point<float> centre(rect.getX() + g.mStart.x * rect.getWidth(),
                                    rect.getY() + g.mStart.y * rect.getHeight());
    const juce::Point<float> end(rect.getX() + g.mEnd.x * rect.getWidth(), rect.getY() + g.mEnd.y * rect.getHeight());
    const float startAngle = end == centre ? 0.0f : std::atan2(end.y - centre.y, end.x - centre.x);
    const float size = g.mSize;
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const float px = static_cast<float>(area.getX() + x) + 0.5f - centre.x;
                const float py = static_cast<float>(area.getY() + y) + 0.5f - centre.y;
                float turn = (std::atan2(py, px) - startAngle) / juce::MathConstants<float>::twoPi;
                if (g.mMirror)
                    turn += 0.5f;
                turn -= std::floor(turn);
                float t = g.mMirror ? turn : (size > 0.0f ? (turn - (1.0f - size)) / size : 1.0f);
                t = juce::jlimit(0.0f, 1.0f, t);
                const int index = juce::jlimit(0, kTableSize - 1, static_cast<int>(t * (kTableSize - 1) + 0.5f));
                auto* pixel = reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y));
                *pixel = table[index];
            }
    }
    return juce::FillType(
        image, juce::AffineTransform::translation(static_cast<float>(area.getX()), static_cast<float>(area.getY())));
}

bool Gradient::operator!=(const Gradient& other) const
{
    if (mStart != other.mStart || mEnd != other.mEnd || mSize != other.mSize || mMirror != other.mMirror ||
        mType != other.mType)
        return true;
    const auto& a = mStops;
    const auto& b = other.mStops;
    if (a.empty() && b.empty())
        return false;
    if (a.size() == 1 && b.size() == 1)
        return a.front().colour != b.front().colour;
    if (a.size() == 1 || b.size() == 1 || a.size() != b.size())
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || a[i].colour != b[i].colour)
            return true;
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
