// The text part's XML reading, its attribute map and the justification parser.

#include "graphics/TextDrawable.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableResources.h"
#include "graphics/DrawableXml.h"

#include <CException.h>

#include <cctype>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::AttributesMap;
using DeclarativeUI::AttributeValue;

namespace
{
std::string JustificationMessage(const std::string& head, const std::string& context, const std::string& value)
{
    return head + context + ": \"" + value + "\".";
}

#define THROW_AT(message, origin) throw CException((message), (origin), __LINE__)
} // namespace

int GetJustificationFromAttribute(const std::string& value, const std::string& context)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const long number = std::strtol(begin, &end, 0);
    if (number != 0)
        return static_cast<int>(number);
    if (end != begin)
        return 0;
    constexpr const char* kOrigin = "GetJustificationFromAttribute";
    if (value.empty() || value.size() > 2)
        THROW_AT(JustificationMessage("Bad justification type for drawable ", context, value), kOrigin);
    int flags = 0;
    int horizontal = 0;
    int vertical = 0;
    for (const char c : value)
    {
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'l':
            flags |= juce::Justification::left;
            ++horizontal;
            break;
        case 'r':
            flags |= juce::Justification::right;
            ++horizontal;
            break;
        case 'j':
            flags |= juce::Justification::horizontallyJustified;
            ++horizontal;
            break;
        case 't':
            flags |= juce::Justification::top;
            ++vertical;
            break;
        case 'b':
            flags |= juce::Justification::bottom;
            ++vertical;
            break;
        case 'c':
            break;
        default:
            THROW_AT(JustificationMessage("Unknown justification flag '" + std::string(1, c) + "' for drawable ",
                                          context, value),
                     kOrigin);
        }
    }
    if (horizontal > 1)
        THROW_AT(JustificationMessage("2 horizontal flags in justification type for drawable ", context, value),
                 kOrigin);
    if (vertical > 1)
        THROW_AT(JustificationMessage("2 vertical flags in justification type for drawable ", context, value), kOrigin);
    if (horizontal == 0)
        flags |= juce::Justification::horizontallyCentred;
    if (vertical == 0)
        flags |= juce::Justification::verticallyCentred;
    return flags;
}

void TextDrawable::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                               const std::string& prefix, bool readBounds)
{
    constexpr const char* kOrigin = "InitFromXML";
    const auto present = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(prefix + name, node, style) != nullptr;
    };
    const auto expanded = [&](const char* name) {
        return XMLUtils::GetExpandedAttribute(node, name, shared, {}, style, prefix);
    };
    const auto boolean = [&](const char* name) {
        return DrawableXml::GetOptionalBool(name, prefix, node, style, shared);
    };
    const auto number = [&](const char* name) {
        return DrawableXml::GetOptionalFloat(name, prefix, node, style, shared);
    };

    if (present("text"))
        mText = expanded("text");
    else
        mText.reset();
    mEllipsize = boolean("text-ellipsize");
    if (present("text-font"))
        if (const std::string name = expanded("text-font"); !name.empty())
            mFont = DrawableResources::LoadFont(name);
    mFontSize = number("text-fontsize");
    if (const auto* colour = XMLUtils::FindAttributeWithFallback(prefix + "text-color", node, style))
        mColour = AColour::GetColourFromAttribute(colour, shared);
    else
        mColour.reset();
    if (present("text-justify"))
        if (const std::string text = expanded("text-justify"); !text.empty())
            mJustification = GetJustificationFromAttribute(text, {});
    if (const auto degrees = number("text-rotate"))
        mRotation = *degrees * 0.017453294f;
    else
        mRotation.reset();
    if (present("text-rotate-style"))
    {
        const std::string text = expanded("text-rotate-style");
        if (text == "center")
            mRotationStyle = Rotation::Center;
        else if (text == "left")
            mRotationStyle = Rotation::Left;
        else if (!text.empty())
            THROW_AT("[TextDrawable] Invalid rotation type attribute: " + text, kOrigin);
    }

    const auto multiLine = boolean("text-multiline");
    const auto fitted = boolean("text-fitted");
    if (multiLine && fitted && *multiLine && *fitted)
        THROW_AT("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.", kOrigin);
    if (multiLine && *multiLine)
        mLayoutMode = LayoutMode::MultiLine;
    else if (fitted && *fitted)
        mLayoutMode = LayoutMode::Fitted;
    else if (multiLine || fitted)
        mLayoutMode = LayoutMode::SingleLine;

    if (const auto lines = number("text-fitted-max-lines"))
        mFittedMaxLines = static_cast<int>(*lines);
    else
        mFittedMaxLines.reset();
    mFittedMaxAmount = number("text-fitted-max-amount");
    mAutoReduceFontSize = boolean("text-auto-reduce-fontsize");

    const std::optional<bool> cases[] = {boolean("text-uppercase"), boolean("text-lowercase"),
                                         boolean("text-titlecase")};
    const TextCase caseOf[] = {TextCase::Upper, TextCase::Lower, TextCase::Title};
    int trueCount = 0;
    bool anyPresent = false;
    TextCase chosen = TextCase::None;
    for (int i = 0; i < 3; ++i)
        if (cases[i])
        {
            anyPresent = true;
            if (*cases[i])
            {
                ++trueCount;
                chosen = caseOf[i];
            }
        }
    if (trueCount > 1)
        THROW_AT("[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive.",
                 kOrigin);
    if (anyPresent)
        mTextCase = chosen;

    mCharSpacing = number("text-char-spacing");
    mGlow = boolean("text-glow");
    mUnderline = boolean("text-underline");
    mFlipHorizontally = boolean("text-flip-horizontally");
    if (readBounds)
        LoadBounds(node, style, shared, prefix + "text-");
}

const AttributesMap& TextDrawable::GetAttributesMap() const
{
    static const AttributesMap kMap = [] {
        using Kind = AttributesMap::Kind;
        using T = TextDrawable;
        AttributesMap map("text-drawable");
        map.Define<T>(
            "text", Kind::kText, AttributeValue(std::string()), [](const T& d) { return d.GetText(); },
            [](T& d, const AttributeValue& v) { d.SetText(v.ToString()); });
        map.Define<T>(
            "text-ellipsize", Kind::kBool, AttributeValue(false), [](const T& d) { return d.GetEllipsize(); },
            [](T& d, const AttributeValue& v) { d.SetEllipsize(v.ToBool()); });
        map.Define<T>(
            "text-font", Kind::kText, AttributeValue("<Sans-Serif>"),
            [](const T& d) {
                return DrawableResources::GetRegisteredFontName(d.GetStoredFont().getTypefaceName().toStdString());
            },
            [](T& d, const AttributeValue& v) { d.SetStoredFont(DrawableResources::LoadFont(v.ToString())); });
        map.Define<T>(
            "text-fontsize", Kind::kFloat, AttributeValue(14.0f), [](const T& d) { return d.GetFontSize(); },
            [](T& d, const AttributeValue& v) { d.SetFontSize(v.ToFloat()); });
        map.Define<T>(
            "text-color", Kind::kColour, AttributeValue(AttributeValue::Colour{0x00FFFFFFu}),
            [](const T& d) { return AttributeValue::Colour{d.GetColour().getARGB()}; },
            [](T& d, const AttributeValue& v) { d.SetColour(juce::Colour(v.ToColour())); });
        map.Define<T>(
               "text-justify", Kind::kInt, AttributeValue(36), [](const T& d) { return d.GetJustification(); },
               [](T& d, const AttributeValue& v) { d.SetJustification(v.ToInt()); })
            .mParser = [](const std::string& text) { return AttributeValue(GetJustificationFromAttribute(text, {})); };
        map.Define<T>(
            "text-rotate", Kind::kFloat, AttributeValue(0.0f), [](const T& d) { return d.GetRotation(); },
            [](T& d, const AttributeValue& v) { d.SetRotation(v.ToFloat()); });
        map.Define<T>(
            "text-rotate-style", Kind::kUnsigned, AttributeValue(0u),
            [](const T& d) { return static_cast<unsigned>(d.GetRotationStyle()); },
            [](T& d, const AttributeValue& v) { d.SetRotationStyle(static_cast<Rotation>(v.ToUnsigned())); });
        const auto defineMode = [&map](const char* name, LayoutMode mode) {
            map.Define<T>(
                name, Kind::kBool, AttributeValue(false), [mode](const T& d) { return d.GetLayoutMode() == mode; },
                [mode](T& d, const AttributeValue& v) { d.SetLayoutMode(v.ToBool() ? mode : LayoutMode::SingleLine); });
        };
        defineMode("text-multiline", LayoutMode::MultiLine);
        defineMode("text-fitted", LayoutMode::Fitted);
        map.Define<T>(
            "text-fitted-max-lines", Kind::kInt, AttributeValue(1000), [](const T& d) { return d.GetFittedMaxLines(); },
            [](T& d, const AttributeValue& v) { d.SetFittedMaxLines(v.ToInt()); });
        map.Define<T>(
            "text-fitted-max-amount", Kind::kFloat, AttributeValue(0.0f),
            [](const T& d) { return d.GetFittedMaxAmount(); },
            [](T& d, const AttributeValue& v) { d.SetFittedMaxAmount(v.ToFloat()); });
        map.Define<T>(
            "text-auto-reduce-fontsize", Kind::kBool, AttributeValue(false),
            [](const T& d) { return d.GetAutoReduceFontSize(); },
            [](T& d, const AttributeValue& v) { d.SetAutoReduceFontSize(v.ToBool()); });
        const auto defineCase = [&map](const char* name, TextCase textCase) {
            map.Define<T>(
                name, Kind::kBool, AttributeValue(false),
                [textCase](const T& d) { return d.GetTextCase() == textCase; },
                [textCase](T& d, const AttributeValue& v) { d.SetTextCase(v.ToBool() ? textCase : TextCase::None); });
        };
        defineCase("text-uppercase", TextCase::Upper);
        defineCase("text-lowercase", TextCase::Lower);
        defineCase("text-titlecase", TextCase::Title);
        map.Define<T>(
            "text-char-spacing", Kind::kFloat, AttributeValue(0.0f), [](const T& d) { return d.GetCharSpacing(); },
            [](T& d, const AttributeValue& v) { d.SetCharSpacing(v.ToFloat()); });
        map.Define<T>(
            "text-glow", Kind::kBool, AttributeValue(false), [](const T& d) { return d.GetGlow(); },
            [](T& d, const AttributeValue& v) { d.SetGlow(v.ToBool()); });
        map.Define<T>(
            "text-underline", Kind::kBool, AttributeValue(false), [](const T& d) { return d.GetUnderline(); },
            [](T& d, const AttributeValue& v) { d.SetUnderline(v.ToBool()); });
        map.Define<T>(
            "text-flip-horizontally", Kind::kBool, AttributeValue(false),
            [](const T& d) { return d.GetFlipHorizontally(); },
            [](T& d, const AttributeValue& v) { d.SetFlipHorizontally(v.ToBool()); });
        return map;
    }();
    return kMap;
}
} // namespace Quilvane::JuceQuilvaneLib
