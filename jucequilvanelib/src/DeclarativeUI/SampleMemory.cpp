#include "DeclarativeUI/SampleMemory.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <climits>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
template <class Memory>
std::unique_ptr<Memory> CreateMemory(const rapidxml::xml_node<>* element, SShared& shared)
{
    const auto* title = element->first_attribute("title");
    if (title == nullptr)
        QUILVANE_THROW("Attribute (title) required not defined");
    const rapidxml::xml_node<>* style =
        UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    return std::make_unique<Memory>(
        shared.Substitute(std::string(title->value(), title->value_size())),
        XMLUtils::GetIntAttributeMax("memory-index", element, style, shared, 0, INT_MAX),
        XMLUtils::GetIntAttributeMax("max-duration", element, style, shared, 60000, INT_MAX),
        AddMultipleParameterNodes(element, "param", shared));
}
} // namespace

std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(const rapidxml::xml_node<>* element, SShared& shared)
{
    return CreateMemory<MultiSampleMemory>(element, shared);
}

std::unique_ptr<SwappableSampleMemory> SwappableSampleMemory::Create(const rapidxml::xml_node<>* element,
                                                                     SShared& shared)
{
    return CreateMemory<SwappableSampleMemory>(element, shared);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
