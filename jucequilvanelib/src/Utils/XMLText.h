#pragma once
// The texts of an XML element that the library's readers take apart: an
// attribute's value and an element's tag.

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <string_view>

namespace XMLUtils
{
/** The attribute's value as text. */
inline std::string TextOf(const rapidxml::xml_attribute<>* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

/** The element's tag as text (empty for an element without a name). */
inline std::string TagOf(const rapidxml::xml_node<>* element)
{
    return std::string(element->name(), element->name_size());
}

/** The element's tag, a view into the document (valid as long as it is). */
inline std::string_view TagView(const rapidxml::xml_node<>* element)
{
    return {element->name(), element->name_size()};
}
} // namespace XMLUtils
