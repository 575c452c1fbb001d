#include "DeclarativeUI/ParameterNodes.h"

#include "DeclarativeUI/SShared.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
std::vector<unsigned> AddMultipleParameterNodes(const rapidxml::xml_node<>* element, const std::string& attributeName,
                                                SShared& shared)
{
    std::vector<unsigned> ids;
    if (element == nullptr)
        return ids;
    if (const auto* attribute = element->first_attribute(attributeName.c_str()))
    {
        bool found = false;
        const std::string name = shared.Substitute(attribute->value());
        ids.push_back(shared.mParamIdResolver ? shared.mParamIdResolver(element->name(), name, found) : 0u);
    }
    return ids;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
