#pragma once
// How the source and destination editors are made from their elements: the
// "param" declarations read, the element's style looked up, then the editor.

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
template <class Editor>
std::unique_ptr<Editor> CreateModulationEditor(const rapidxml::xml_node<>* element, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    return std::make_unique<Editor>(name, element, style, shared, declared);
}
} // namespace Quilvane::JuceQuilvaneLib
