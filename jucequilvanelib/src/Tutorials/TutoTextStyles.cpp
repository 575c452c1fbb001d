#include "Tutorials/TutoTextStyles.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "xml_tools.h"

#include <climits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
[[noreturn]] void ThrowKeyNotFound()
{
    throw std::out_of_range("unordered_map::at: key not found");
}

bool IsStyleNumber(int style)
{
    return style >= 0 && style < TutoTextStyles::kCount;
}

float ReadRequiredInt(const char* name, const rapidxml::xml_node<>* child, const rapidxml::xml_node<>* style,
                      const DeclarativeUI::SShared& shared)
{
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback(name, child, style), __FILE__, __LINE__, name);
    return static_cast<float>(XMLUtils::GetIntAttributeMax(name, child, style, shared, 0, INT_MAX));
}
} // namespace

const std::vector<std::string> TutoTextStyles::Names = {
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image", "maintitle", "above-header"};

std::optional<int> TutoTextStyles::FindName(const std::string& name)
{
    for (int style = 0; style < kCount; ++style)
        if (Names[static_cast<std::size_t>(style)] == name)
            return style;
    return std::nullopt;
}

int TutoTextStyles::FromName(const std::string& name)
{
    if (const std::optional<int> style = FindName(name))
        return *style;
    ThrowKeyNotFound();
}

std::optional<std::string> TutoTextStyles::FindStyle(int style)
{
    if (!IsStyleNumber(style))
        return std::nullopt;
    return Names[static_cast<std::size_t>(style)];
}

const std::string& TutoTextStyles::ToName(int style)
{
    if (!IsStyleNumber(style))
        ThrowKeyNotFound();
    return Names[static_cast<std::size_t>(style)];
}

int TutoTextStyles::FromChooserId(int id)
{
    if (!IsStyleNumber(id))
        ThrowKeyNotFound();
    return id;
}

void ReadStyleFormats(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared, TutoStyleFormats& formats,
                      bool withTextX)
{
    formats.fill(TutoStyleFormat{});
    for (int number = 0; number < TutoTextStyles::kCount; ++number)
    {
        const std::string& tag = TutoTextStyles::Names[static_cast<std::size_t>(number)];
        const rapidxml::xml_node<>* child = node->first_node(tag.c_str(), tag.size());
        if (child == nullptr)
            continue;
        const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(
            shared, XMLUtils::FindAttribute(child, "predefined-style").first);
        TutoStyleFormat& format = formats[static_cast<std::size_t>(number)];

        XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("font", child, style), __FILE__, __LINE__,
                                   "font");
        format.font =
            AFont::GetInstance()->LoadTypeface(XMLUtils::GetExpandedAttribute(child, "font", shared, "", style));
        format.fontSize = ReadRequiredInt("fontsize", child, style, shared);
        const rapidxml::xml_attribute<>* colour = XMLUtils::FindAttributeWithFallback("text-color", child, style);
        XMLUtils::RequireAttribute(colour, __FILE__, __LINE__, "text-color");
        format.textColour = AColour::GetColourFromAttribute(colour, shared);
        format.textY = ReadRequiredInt("text-y", child, style, shared);
        if (withTextX)
            format.textX = ReadRequiredInt("text-x", child, style, shared);
        if (const rapidxml::xml_attribute<>* upper = XMLUtils::FindAttributeWithFallback("uppercase", child, style))
            format.uppercase = xml_tools::ParseBoolWithConstants(std::string_view(upper->value(), upper->value_size()),
                                                                 tag, "uppercase", shared.mNumericConstants);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
