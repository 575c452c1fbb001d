#include "Midi/Controllers/SysexUIBuilderUtils.h"

#include "Midi/Controllers/SysexShared.h"
#include "Utils/AColour.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"

#include "xml_tools.h"

#include <limits>

namespace Quilvane::WrapperLib::SysexUIBuilderUtils
{
namespace
{
using Attribute = rapidxml::xml_attribute<>;

const Attribute* FindAttribute(const Node* element, std::string_view name)
{
    return XMLUtils::FindAttributeWithFallback(name, element, nullptr);
}

std::string RawText(const Attribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}
} // namespace

std::string GetRequiredText(const Node* element, std::string_view name, const SysexShared& shared)
{
    const Attribute* attribute = FindAttribute(element, name);
    ::XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name);
    return shared.Substitute(RawText(attribute));
}

std::string GetText(const Node* element, std::string_view name, const SysexShared& shared,
                    const std::string& defaultValue)
{
    return XMLUtils::GetExpandedAttribute(element, name, shared, defaultValue, nullptr);
}

bool GetBool(const Node* element, std::string_view name, const SysexShared& shared, bool defaultValue)
{
    const Attribute* attribute = FindAttribute(element, name);
    if (attribute == nullptr)
        return defaultValue;
    std::string text = RawText(attribute);
    if (text != "true" && text != "false" && text != "1" && text != "0")
    {
        text = shared.Substitute(text);
        if (shared.mNumericConstants.count(text) != 0)
            text = "${" + text + "}";
    }
    return xml_tools::ParseBoolWithConstants(text, element->name(), name, shared.mNumericConstants);
}

std::uint32_t ParseColour(const SysexShared& shared, const std::string& text)
{
    return JuceQuilvaneLib::AColour::ParseColour(shared, shared.Substitute(text)).getARGB();
}

std::optional<std::uint32_t> GetOptionalColour(const Node* element, std::string_view name, const SysexShared& shared)
{
    const Attribute* attribute = FindAttribute(element, name);
    if (attribute == nullptr)
        return std::nullopt;
    return ParseColour(shared, RawText(attribute));
}

int GetInt(const Node* element, std::string_view name, const SysexShared& shared, int defaultValue)
{
    return XMLUtils::GetIntAttributeMax(name, element, nullptr, shared, defaultValue, std::numeric_limits<int>::max());
}
} // namespace Quilvane::WrapperLib::SysexUIBuilderUtils
