#include "XMLUtils.h"

#include "CException.h"
#include "stlutils.h"

namespace XMLUtils
{
void RequireAttribute(const rapidxml::xml_attribute<>* attribute, const char* file, int line, std::string_view name,
                      std::string_view context)
{
    if (attribute)
        return;
    std::string message;
    if (!context.empty())
        message.append(context).append(": ");
    message.append("Attribute (").append(name).append(") required not defined");
    throw Quilvane::CException(message, file, line);
}

std::pair<rapidxml::xml_attribute<>*, std::string> FindAttribute(const rapidxml::xml_node<>* node,
                                                                 std::string_view name)
{
    std::pair<rapidxml::xml_attribute<>*, std::string> found{nullptr, std::string(name)};
    if (!node)
        return found;
    // rapidxml takes an explicit length, so names with any bytes compare exactly.
    found.first = name.empty() ? node->first_attribute() : node->first_attribute(name.data(), name.size(), true);
    return found;
}

std::string ReplaceStringConstants(std::string_view text, const std::map<std::string, std::string>& constants)
{
    std::string result(text);
    if (const auto whole = constants.find(result); whole != constants.end())
        return whole->second;
    bool replacedAny = false;
    for (const auto& [name, value] : constants)
    {
        // An empty name occurs everywhere and names nothing.
        if (!name.empty())
            replacedAny |= Quilvane::stlutils::ReplaceAll(result, name, value);
    }
    if (replacedAny)
    {
        if (const auto whole = constants.find(result); whole != constants.end())
            return whole->second;
    }
    return result;
}
} // namespace XMLUtils
