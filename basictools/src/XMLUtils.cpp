#include "XMLUtils.h"

#include "CException.h"

namespace XMLUtils
{
void RequireAttribute(const rapidxml::xml_attribute<>* attribute, const char* file, int line,
                      std::string_view name, std::string_view context)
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
    found.first = name.empty() ? node->first_attribute()
                               : node->first_attribute(name.data(), name.size(), true);
    return found;
}
} // namespace XMLUtils
