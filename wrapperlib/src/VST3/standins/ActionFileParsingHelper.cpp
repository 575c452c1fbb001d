#include "VST3/standins/ActionFileParsingHelper.h"

#include "CException.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <cstring>

namespace Quilvane::JuceQuilvaneLib::ActionFileParsingHelper
{
namespace
{
std::string AttributeText(const rapidxml::xml_node<>& node, const char* name, bool& found)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name);
    found = attribute != nullptr;
    return found ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

void ReadConstants(const rapidxml::xml_node<>& constants, DeclarativeUI::SShared& shared, const std::string& folder,
                   int depth)
{
    // Files including each other would never end.
    if (depth > 16)
        throw CException("Too many nested constants files in " + folder, __FILE__, __LINE__);
    for (const rapidxml::xml_node<>* child = constants.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        bool found = false;
        if (std::strcmp(child->name(), "xmlfile") == 0)
        {
            XMLUtils::RequireAttribute(child->first_attribute("filename"), __FILE__, __LINE__, "filename");
            const std::string fileName = AttributeText(*child, "filename", found);
            const std::string path = folder.empty() ? fileName : folder + "/" + fileName;
            rapidxml::xml_document<> document;
            std::string buffer;
            if (!xml_tools::ReadXmlFile(path, document, buffer, false))
                throw CException("xml file '" + path + "' not found.", __FILE__, __LINE__);
            const rapidxml::xml_node<>* included = document.first_node();
            const rapidxml::xml_node<>* nested = included == nullptr ? nullptr : included->first_node("constants");
            if (nested != nullptr)
                ReadConstants(*nested, shared, folder, depth + 1);
            continue;
        }
        XMLUtils::RequireAttribute(child->first_attribute("name"), __FILE__, __LINE__, "name");
        const std::string name = AttributeText(*child, "name", found);
        if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
            throw CException("Constants can't begin with a '-' or a number: " + name, __FILE__, __LINE__);
        XMLUtils::RequireAttribute(child->first_attribute("value"), __FILE__, __LINE__, "value");
        const std::string value = AttributeText(*child, "value", found);
        const bool keepExisting = AttributeText(*child, "ignore-if-exists", found) == "1";
        if (keepExisting)
            shared.mStringConstants.emplace(name, value);
        else
            shared.mStringConstants[name] = value;
    }
}
} // namespace

bool ParseActionConstants(const rapidxml::xml_node<>& root, DeclarativeUI::SShared& shared, const std::string& folder)
{
    const rapidxml::xml_node<>* constants = root.first_node("constants");
    if (constants == nullptr)
        return true;
    ReadConstants(*constants, shared, folder, 0);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib::ActionFileParsingHelper
