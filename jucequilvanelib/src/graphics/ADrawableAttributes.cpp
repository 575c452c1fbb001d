// The composite drawable's XML loading, its attribute map and the parser of
// side and corner texts.

#include "graphics/ADrawable.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableResources.h"
#include "graphics/DrawableXml.h"

#include <CException.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::AttributesHolder;
using DeclarativeUI::AttributesMap;
using DeclarativeUI::AttributeValue;

ADrawable::Sides GetSidesFromAttribute(const std::string& text, const std::string& drawableName, int maxLetters)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const long number = std::strtol(begin, &end, 0);
    if (number != 0)
        return number == 1 ? ADrawable::kAllSides : 0;
    if (end != begin)
        return 0;
    constexpr const char* kOrigin = "GetSidesFromAttribute";
    if (text.empty() || text.size() > static_cast<std::size_t>(maxLetters))
        throw CException("Bad corner flag for drawable " + drawableName + ": \"" + text + "\".", kOrigin, 807);
    ADrawable::Sides sides = 0;
    for (const char c : text)
    {
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'a':
            sides |= ADrawable::kAllSides;
            break;
        case 't':
            sides |= ADrawable::kTop;
            break;
        case 'b':
            sides |= ADrawable::kBottom;
            break;
        case 'l':
            sides |= ADrawable::kLeft;
            break;
        case 'r':
            sides |= ADrawable::kRight;
            break;
        default:
            throw CException("Unknown Corner flag '" + std::string(1, c) + "' for drawable " + drawableName + ": \"" +
                                 text + "\".",
                             kOrigin, 829);
        }
    }
    return sides;
}

namespace
{
/** Adds a part's entries under a prefix, reading and writing that part. */
template <class Part>
void AddPartEntries(AttributesMap& map, const AttributesMap& partMap, const std::string& prefix,
                    Part& (*part)(ADrawable&))
{
    partMap.ForEachEntry([&](const std::string& name, const AttributesMap::Entry& entry) {
        AttributesMap::Entry& added = map.GetOrAddEntry(prefix + name);
        added = entry;
        added.mGetter = [getter = entry.mGetter, part](const AttributesHolder& holder) {
            return getter(part(const_cast<ADrawable&>(static_cast<const ADrawable&>(holder))));
        };
        added.mSetter = [setter = entry.mSetter, part](AttributesHolder& holder, const AttributeValue& value) {
            setter(part(static_cast<ADrawable&>(holder)), value);
        };
    });
}

FilledDrawable& Background(ADrawable& d)
{
    return d.GetBackground();
}
FilledDrawable& Foreground(ADrawable& d)
{
    return d.GetForeground();
}
TextDrawable& Text(ADrawable& d)
{
    return d.GetTextPart();
}
StrokeDrawable& Border(ADrawable& d)
{
    return d.GetBorder();
}
} // namespace

const AttributesMap& ADrawable::GetAttributesMap() const
{
    static const AttributesMap kMap = [] {
        using Kind = AttributesMap::Kind;
        using T = ADrawable;
        AttributesMap map("drawable");
        const FilledDrawable fill;
        const TextDrawable text;
        const StrokeDrawable stroke;
        AddPartEntries(map, fill.GetAttributesMap(), "bg-", &Background);
        AddPartEntries(map, fill.GetAttributesMap(), "fg-", &Foreground);
        AddPartEntries(map, text.GetAttributesMap(), "", &Text);
        AddPartEntries(map, stroke.GetAttributesMap(), "border-", &Border);

        map.Define<T>(
            "title", Kind::kText, AttributeValue(std::string()), [](const T& d) { return d.GetName(); },
            [](T& d, const AttributeValue& v) { d.SetName(v.ToString()); });
        map.Define<T>(
            "border", Kind::kBool, AttributeValue(false), [](const T& d) { return d.IsBorderVisible(); },
            [](T& d, const AttributeValue& v) { d.SetBorderVisible(v.ToBool()); });
        map.Define<T>(
            "border-style", Kind::kUnsigned, AttributeValue(15u), [](const T& d) { return d.GetBorderSides(); },
            [](T& d, const AttributeValue& v) { d.SetBorderSides(v.ToUnsigned()); });
        map.Define<T>(
               "rounded-corners", Kind::kUnsigned, AttributeValue(0u), [](const T& d) { return d.GetRoundedCorners(); },
               [](T& d, const AttributeValue& v) { d.SetRoundedCorners(v.ToUnsigned()); })
            .mParser = [](const std::string& value) { return AttributeValue(GetSidesFromAttribute(value, {}, 2)); };
        map.Define<T>(
            "rounded-corners-size", Kind::kFloat, AttributeValue(0.0f), [](const T& d) { return d.GetCornerRadius(); },
            [](T& d, const AttributeValue& v) { d.SetCornerRadius(v.ToFloat()); });
        map.Define<T>(
            "border-offset", Kind::kFloat, AttributeValue(0.0f), [](const T& d) { return d.GetBorderOffset(); },
            [](T& d, const AttributeValue& v) { d.SetBorderOffset(v.ToFloat()); });
        map.Define<T>(
            "text", Kind::kText, AttributeValue(std::string()), [](const T& d) { return d.GetText(); },
            [](T& d, const AttributeValue& v) { d.SetText(v.ToString()); });
        map.Define<T>(
            "ellipsize", Kind::kBool, AttributeValue(false), [](const T& d) { return d.GetTextPart().GetEllipsize(); },
            [](T& d, const AttributeValue& v) { d.GetTextPart().SetEllipsize(v.ToBool()); });
        map.Define<T>(
            "text-x", Kind::kFloat, AttributeValue(0.0f),
            [](const T& d) { return d.GetTextPart().GetPartRect().getX(); },
            [](T& d, const AttributeValue& v) { d.SetTextX(v.ToFloat()); });
        map.Define<T>(
            "text-y", Kind::kFloat, AttributeValue(0.0f),
            [](const T& d) { return d.GetTextPart().GetPartRect().getY(); },
            [](T& d, const AttributeValue& v) { d.SetTextY(v.ToFloat()); });
        map.Define<T>(
            "text-w", Kind::kFloat, AttributeValue(0.0f),
            [](const T& d) { return d.GetTextPart().GetPartRect().getWidth(); },
            [](T& d, const AttributeValue& v) { d.SetTextWidth(v.ToFloat()); });
        map.Define<T>(
            "text-h", Kind::kFloat, AttributeValue(0.0f),
            [](const T& d) { return d.GetTextPart().GetPartRect().getHeight(); },
            [](T& d, const AttributeValue& v) { d.SetTextHeight(v.ToFloat()); });
        map.Define<T>(
            "text-color", Kind::kColour, AttributeValue(AttributeValue::Colour{0xFF000000u}),
            [](const T& d) { return AttributeValue::Colour{d.GetTextPart().GetColour().getARGB()}; },
            [](T& d, const AttributeValue& v) { d.SetTextColour(juce::Colour(v.ToColour())); });
        map.Define<T>(
               "text-justify", Kind::kInt, AttributeValue(36),
               [](const T& d) { return d.GetTextPart().GetJustification(); },
               [](T& d, const AttributeValue& v) { d.GetTextPart().SetJustification(v.ToInt()); })
            .mParser = [](const std::string& value) {
            return AttributeValue(GetJustificationFromAttribute(value, {}));
        };
        map.Define<T>(
            "text-display", Kind::kBool, AttributeValue(true), [](const T& d) { return d.IsTextDisplayed(); },
            [](T& d, const AttributeValue& v) { d.SetTextDisplayed(v.ToBool()); });
        map.Define<T>(
            "fitted-max-lines", Kind::kInt, AttributeValue(1000),
            [](const T& d) { return d.GetTextPart().GetFittedMaxLines(); },
            [](T& d, const AttributeValue& v) { d.GetTextPart().SetFittedMaxLines(v.ToInt()); });
        map.Define<T>(
            "fitted-horizontal-squeeze", Kind::kFloat, AttributeValue(0.0f),
            [](const T& d) { return d.GetTextPart().GetFittedMaxAmount(); },
            [](T& d, const AttributeValue& v) { d.GetTextPart().SetFittedMaxAmount(v.ToFloat()); });
        map.Define<T>(
            "fontsize", Kind::kFloat, AttributeValue(14.0f),
            [](const T& d) {
                const TextDrawable& part = d.GetTextPart();
                return part.GetFontSize() / part.GetRenderScale() * d.GetRenderScale();
            },
            [](T& d, const AttributeValue& v) { d.GetTextPart().StoreFontSize(v.ToFloat() / d.GetRenderScale()); });
        map.Define<T>(
            "font", Kind::kText, AttributeValue("<Sans-Serif>"), [](const T& d) { return d.GetFontName(); },
            [](T& d, const AttributeValue& v) { d.SetFont(DrawableResources::LoadFont(v.ToString()), false); });
        map.Define<T>(
            "underline", Kind::kBool, AttributeValue(false), [](const T& d) { return d.GetTextPart().GetUnderline(); },
            [](T& d, const AttributeValue& v) { d.GetTextPart().SetUnderline(v.ToBool()); });
        map.Define<T>(
            "uppercase", Kind::kBool, AttributeValue(false),
            [](const T& d) { return d.GetTextPart().GetTextCase() == TextDrawable::TextCase::Upper; },
            [](T& d, const AttributeValue& v) {
                d.GetTextPart().SetTextCase(v.ToBool() ? TextDrawable::TextCase::Upper : TextDrawable::TextCase::None);
            });
        return map;
    }();
    return kMap;
}

void ADrawable::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                            const std::string& prefix, bool readBounds)
{
    const auto has = [&](const std::string& start) { return DrawableXml::HasAttributeWithPrefix(start, node, style); };
    const auto expanded = [&](const char* name, const std::string& p) {
        return XMLUtils::GetExpandedAttribute(node, name, shared, {}, style, p);
    };
    const auto number = [&](const char* name, const std::string& p) {
        return DrawableXml::GetOptionalFloat(name, p, node, style, shared);
    };
    const auto boolean = [&](const char* name, const std::string& p) {
        return DrawableXml::GetOptionalBool(name, p, node, style, shared);
    };

    if (has(prefix + "bg-"))
        mBackground.InitFromXML(node, style, shared, prefix + "bg-", false);
    if (has(prefix + "border-"))
        mBorder.InitFromXML(node, style, shared, prefix + "border-", false);
    if (has(prefix + "text"))
        mText.InitFromXML(node, style, shared, prefix, true);
    if (has(prefix + "fg-"))
        mForeground.InitFromXML(node, style, shared, prefix + "fg-", false);

    if (const std::string corners = expanded("rounded-corners", prefix); !corners.empty())
        mRoundedCorners = GetSidesFromAttribute(corners, mName, 2);
    mRoundedCornersSize = number("rounded-corners-size", prefix);
    if (mRoundedCornersSize && *mRoundedCornersSize > 0)
    {
        const Sides* corners = FindUp(this, &ADrawable::mRoundedCorners);
        if (corners == nullptr || *corners == 0)
            mRoundedCorners = kAllSides;
    }
    mBorderOffset = number("border-offset", prefix);
    if (const std::string sides = expanded("border-style", prefix); !sides.empty())
        mBorderSides = GetSidesFromAttribute(sides, mName, 3);
    mBorderVisible = boolean("border", prefix);
    if (!mBorderVisible && !IsBorderVisible() && mBorder.HasThickness() && mBorder.GetThickness() > 0)
        mBorderVisible = true;
    mTextDisplay = boolean("text-display", prefix);
    if (readBounds)
        LoadBounds(node, style, shared, prefix);
    if (!prefix.empty())
        return;

    if (Gradient::HasXMLAttributes(node, style, {}))
    {
        Gradient gradient;
        Gradient::LoadFromXML(gradient, node, style, shared, mName, {});
        if (!mBackground.HasOwnGradient() || mBackground.GetGradient() != gradient)
            mBackground.SetGradient(gradient);
    }
    if (const std::string font = expanded("font", {}); !font.empty())
        SetFont(DrawableResources::LoadFont(font), false);
    if (const auto size = number("fontsize", {}))
        mText.StoreFontSize(*size / GetRenderScale());
    if (const auto ellipsize = boolean("ellipsize", {}))
        mText.SetEllipsize(*ellipsize);
    if (mText.GetLayoutMode() == TextDrawable::LayoutMode::Fitted && mText.HasLayoutMode())
    {
        const auto* lines = XMLUtils::FindAttributeWithFallback("fitted-max-lines", node, style);
        if (lines != nullptr)
            mText.SetFittedMaxLines(
                XMLUtils::GetIntAttributeMax("fitted-max-lines", node, style, shared, 1000, INT_MAX));
        if (const auto squeeze = number("fitted-horizontal-squeeze", {}))
            mText.SetFittedMaxAmount(*squeeze);
    }
    if (const auto underline = number("underline", {}))
        mText.SetUnderline(*underline != 0.0f);
    if (const auto upper = number("uppercase", {}))
        mText.SetTextCase(*upper != 0.0f ? TextDrawable::TextCase::Upper : TextDrawable::TextCase::None);
    if (const auto spacing = number("text-spacing", {}))
        mText.SetCharSpacing(*spacing);
}
} // namespace Quilvane::JuceQuilvaneLib
