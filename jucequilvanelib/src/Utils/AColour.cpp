#include "Utils/AColour.h"

#include "NumberText.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "LogLocation.h"
#include "stlutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";

const std::string kMixForm = ". Expecting color formated as mix(colorA,colorB,amountOfB).";
const std::string kAlphaForm = ". Expecting color formated as COLOR_NAME/alpha_value.";

/** The named colours every GUI starts with. */
constexpr std::pair<const char*, juce::uint32> kBuiltInColours[] = {
    {"combobox-text", 0xFFFFFFFF},
    {"combobox-bg", 0xFF050505},
    {"popupmenu-bg", 0xFF2E3033},
    {"popupmenu-active-bg", 0xFF1B1C1F},
    {"popupmenu-text", 0xFFF0F0F0},
    {"popupmenu-active-text", 0xFFFFFFFF},
    {"popupmenu-separator-color", 0xFFF0F0F0},
    {"popupmenu-header-color", 0xFFF0F0F0},
    {"scrollbar-bg", 0x00FFFFFF},
    {"scrollbar-thumb", 0xFF878584},
    {"label-passive", 0xFF7AACDE},
    {"label-active-blue", 0xFFBFDFFF},
    {"label-active-orange", 0xFFFF9900},
    {"bg-darkblue", 0xFF0F1D2A},
    {"flint-darkgrey", 0xFF1A1A1A},
    {"flint-grey", 0xFFD1D1D1},
    {"flint-blue", 0xFF008FF7},
    {"sc-default-text", 0xFF000000},
    {"sc-hover", 0x00FFFFFF},
    {"window-bg", 0xFF27272D},
    {"window-title-text", 0xFFB3B3B3},
    {"window-title-text-inactive", 0xFFB3B3B3},
    {"window-title-bg", 0xFF111015},
};

/** The number at the start of the text (leading white space skipped, the rest
    ignored), as the C library reads it. A text that does not begin with a
    number, or one too large for a float, is a malformed colour text. */
float ReadLeadingFloat(const std::string& piece, const std::string& text, const std::string& form)
{
    const char* begin = piece.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = Quilvane::ParseFloat(begin, &end);
    if (end == begin || errno == ERANGE)
        QUILVANE_THROW("Attribute color malformed " + text + form);
    return value;
}

/** "${NAME}" and "{NAME}" give NAME; any other text stays whole. */
std::string_view StripBraces(std::string_view text)
{
    if (text.size() >= 2 && text.back() == '}')
    {
        if (text.size() >= 3 && text.substr(0, 2) == "${")
            return text.substr(2, text.size() - 3);
        if (text.front() == '{')
            return text.substr(1, text.size() - 2);
    }
    return text;
}

std::optional<juce::Colour> LookUpConstant(const DeclarativeUI::SShared& shared, std::string_view name)
{
    const auto found = shared.mColourConstants.find(std::string(name));
    if (found == shared.mColourConstants.end())
        return std::nullopt;
    return juce::Colour(found->second);
}

/** A whole signed decimal number: [+-]? digits, or digits "." digits (the
    digits before the point may be missing). */
bool IsDecimalNumber(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = point == std::string_view::npos ? std::string_view() : text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? text : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return !fraction.empty() && digits(whole) && digits(fraction);
}

/** "mix(" first "," second "," amount ")": the amount follows the last comma
    and the second colour the comma before it; the first colour is the rest. */
bool SplitMix(std::string_view text, std::string& first, std::string& second, std::string& amount)
{
    static constexpr std::string_view kOpen = "mix(";
    if (text.size() < kOpen.size() + 1 || text.substr(0, kOpen.size()) != kOpen || text.back() != ')')
        return false;
    const std::string_view inner = text.substr(kOpen.size(), text.size() - kOpen.size() - 1);
    const std::size_t last = inner.rfind(',');
    if (last == std::string_view::npos || last == 0)
        return false;
    const std::size_t previous = inner.rfind(',', last - 1);
    if (previous == std::string_view::npos || !IsDecimalNumber(inner.substr(last + 1)))
        return false;
    first = inner.substr(0, previous);
    second = inner.substr(previous + 1, last - previous - 1);
    amount = inner.substr(last + 1);
    return true;
}
} // namespace

AColour::AColour()
{
    for (const auto& [name, argb] : kBuiltInColours)
        mColours.emplace(name, juce::Colour(argb));
}

AColour::~AColour() = default;

juce::Colour AColour::GetColour(const std::string& name) const
{
    const auto found = mColours.find(name);
    if (found != mColours.end())
        return found->second;
    QUILVANE_LOG_AT("gui", CLog::kError, "GetColour", "Colour ", name, " not found.");
    return juce::Colour(0xFFFF0000);
}

void AColour::SetColour(const std::string& name, const juce::Colour& colour)
{
    const auto found = mColours.find(name);
    if (found == mColours.end())
        throw CException("Colour " + name + " not defined.", "SetColour", __LINE__);
    found->second = colour;
}

std::optional<std::uint32_t> AColour::TryParseHexColour(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 16);
    if (end == begin || errno == ERANGE || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

namespace
{
/** A toolkit colour name or a hexadecimal value, as TryParseColour reads it. */
std::optional<juce::Colour> ReadColourText(const std::string& text)
{
    const juce::Colour named =
        juce::Colours::findColourForName(juce::String::fromUTF8(text.c_str()), juce::Colours::white);
    if (named != juce::Colours::white || text == "white")
        return named;
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.find_first_not_of(kHexDigits) != std::string_view::npos)
        return std::nullopt;
    if (digits.size() != 8 && digits.size() != 6)
        return std::nullopt;
    auto value = static_cast<juce::uint32>(std::stoul(std::string(digits), nullptr, 16));
    if (digits.size() == 6)
        value |= 0xFF000000u;
    return juce::Colour(value);
}

/** What TryParseColour found for each text asked, which depends on the text
    alone; emptied when it grows past kMostRemembered texts. A GUI document asks
    for a few hundred texts thousands of times, and the toolkit's name lookup
    (trimmed, lower-cased and hashed as a toolkit string) costs thousands of
    instructions a text. */
struct ColourTextsFound
{
    std::mutex mutex;
    std::unordered_map<std::string, std::optional<juce::Colour>> found;
};
constexpr std::size_t kMostRemembered = 4096;

ColourTextsFound& FoundColourTexts()
{
    // Kept to the process's end: colour texts may be read while statics are destroyed.
    static auto* found = new ColourTextsFound;
    return *found;
}
} // namespace

std::optional<juce::Colour> AColour::TryParseColour(const std::string& text)
{
    ColourTextsFound& found = FoundColourTexts();
    {
        const std::lock_guard<std::mutex> lock(found.mutex);
        const auto known = found.found.find(text);
        if (known != found.found.end())
            return known->second;
    }
    const std::optional<juce::Colour> colour = ReadColourText(text);
    const std::lock_guard<std::mutex> lock(found.mutex);
    if (found.found.size() >= kMostRemembered)
        found.found.clear();
    found.found.emplace(text, colour);
    return colour;
}

juce::Colour AColour::WithAlphaTimes(juce::Colour colour, float factor)
{
    const int alpha = std::min(255, juce::roundToInt(factor * static_cast<float>(colour.getAlpha())));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

juce::Colour AColour::ParseColourStrict(const std::string& text)
{
    if (const auto colour = TryParseColour(text))
        return *colour;
    QUILVANE_THROW("Attribute color malformed " + text);
}

std::optional<juce::Colour> AColour::FindColourConstant(const DeclarativeUI::SShared& shared, std::string_view text)
{
    if (const auto colour = LookUpConstant(shared, StripBraces(text)))
        return colour;
    const std::string whole(text);
    const std::string expanded = shared.mMacroSyntax ? stlutils::ExpandMacros(whole, shared.mStringConstants)
                                                     : XMLUtils::ReplaceStringConstants(whole, shared.mStringConstants);
    return LookUpConstant(shared, StripBraces(expanded));
}

juce::Colour AColour::ParseColour(const DeclarativeUI::SShared& shared, const std::string& text)
{
    if (text.empty())
        QUILVANE_THROW("Attribute color empty");

    if (text.find("mix") != std::string::npos)
    {
        std::string firstText, secondText, amountText;
        if (!SplitMix(text, firstText, secondText, amountText))
            QUILVANE_THROW("Attribute color malformed " + text + kMixForm);
        const juce::Colour first = ParseColour(shared, firstText);
        const juce::Colour second = ParseColour(shared, secondText);
        const float amount = std::clamp(ReadLeadingFloat(amountText, text, kMixForm), 0.0f, 1.0f);
        return first.interpolatedWith(second, amount);
    }

    if (text.find('/') != std::string::npos)
    {
        std::vector<std::string> parts;
        stlutils::Split(text, parts, "/", false);
        if (parts.size() != 2)
            QUILVANE_THROW("Attribute color malformed " + text + kAlphaForm);
        const auto constant = FindColourConstant(shared, parts[0]);
        if (!constant)
            QUILVANE_THROW(parts[0] + " is not a valid color constant name.");
        const float percent = std::clamp(ReadLeadingFloat(parts[1], text, kAlphaForm), 0.0f, 100.0f);
        const float alpha = static_cast<float>(constant->getAlpha()) * 0.01f * percent;
        return constant->withAlpha(static_cast<juce::uint8>(std::min(juce::roundToInt(alpha), 255)));
    }

    if (const auto constant = FindColourConstant(shared, text))
        return *constant;
    if (const auto colour = TryParseColour(text))
        return *colour;
    const std::string expanded = shared.mMacroSyntax ? XMLUtils::ExpandMacros(text, shared.mStringConstants)
                                                     : XMLUtils::ReplaceStringConstants(text, shared.mStringConstants);
    return ParseColourStrict(expanded);
}

juce::Colour AColour::GetColourFromAttribute(const rapidxml::xml_attribute<>* attribute,
                                             const DeclarativeUI::SShared& shared)
{
    if (attribute == nullptr)
        QUILVANE_THROW("Attribute color empty - should be tested before calling function");
    const char* value = attribute->value();
    return ParseColour(shared, value != nullptr ? std::string(value, attribute->value_size()) : std::string());
}

juce::Colour AColour::GetColourAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                         const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared,
                                         const std::string& componentName)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name, componentName);
    return GetColourFromAttribute(attribute, shared);
}

std::optional<juce::Colour> AColour::FindColourAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                         const rapidxml::xml_node<>* style,
                                                         const DeclarativeUI::SShared& shared)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return GetColourFromAttribute(attribute, shared);
}
} // namespace Quilvane::JuceQuilvaneLib
