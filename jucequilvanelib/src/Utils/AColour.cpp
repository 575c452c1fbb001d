#include "Utils/AColour.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "stlutils.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";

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

const std::regex& MixPattern()
{
    static const std::regex pattern(R"(mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\))", std::regex::ECMAScript);
    return pattern;
}
} // namespace

std::optional<juce::Colour> AColour::TryParseColour(const std::string& text)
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
    const std::string expanded = shared.mMacroSyntax ? XMLUtils::ExpandKnownMacros(whole, shared.mStringConstants)
                                                     : XMLUtils::ReplaceStringConstants(whole, shared.mStringConstants);
    return LookUpConstant(shared, StripBraces(expanded));
}

juce::Colour AColour::ParseColour(const DeclarativeUI::SShared& shared, const std::string& text)
{
    if (text.empty())
        QUILVANE_THROW("Attribute color empty");

    if (text.find("mix") != std::string::npos)
    {
        std::smatch groups;
        if (!std::regex_match(text, groups, MixPattern()))
            QUILVANE_THROW("Attribute color malformed " + text +
                           ". Expecting color formated as mix(colorA,colorB,amountOfB).");
        const juce::Colour first = ParseColour(shared, groups[1].str());
        const juce::Colour second = ParseColour(shared, groups[2].str());
        const float amount = std::clamp(std::stof(groups[3].str()), 0.0f, 1.0f);
        return first.interpolatedWith(second, amount);
    }

    if (text.find('/') != std::string::npos)
    {
        std::vector<std::string> parts;
        stlutils::Split(text, parts, "/", false);
        if (parts.size() != 2)
            QUILVANE_THROW("Attribute color malformed " + text +
                           ". Expecting color formated as COLOR_NAME/alpha_value.");
        const auto constant = FindColourConstant(shared, parts[0]);
        if (!constant)
            QUILVANE_THROW(parts[0] + " is not a valid color constant name.");
        const float percent = std::clamp(std::stof(parts[1]), 0.0f, 100.0f);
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
} // namespace Quilvane::JuceQuilvaneLib
