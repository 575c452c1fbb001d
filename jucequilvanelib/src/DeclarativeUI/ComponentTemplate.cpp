#include "DeclarativeUI/ComponentTemplate.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLUtilsLoops.h"

#include "CException.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;

std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

std::string RequiredTemplateText(const Node* node, const char* name, std::string_view context)
{
    const auto* attribute = node->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name, context);
    return std::string(attribute->value(), attribute->value_size());
}

std::unique_ptr<ComponentTemplate> ReadTemplate(Node* element, const Node* templates)
{
    auto declared = std::make_unique<ComponentTemplate>();
    declared->mId = RequiredTemplateText(element, "id", "template");
    declared->mElement = element;
    declared->mTemplatesNode = templates;
    for (const Node* child = element->first_node("attribute"); child != nullptr;
         child = child->next_sibling("attribute"))
    {
        ComponentTemplate::DeclaredAttribute attribute;
        attribute.mName = RequiredTemplateText(child, "name", "attribute");
        attribute.mType = RequiredTemplateText(child, "type", "attribute");
        if (attribute.mType != "double" && attribute.mType != "string" && attribute.mType != "color")
            QUILVANE_THROW("template:" + declared->mId + ": attribute " + attribute.mName + " has the unknown type '" +
                           attribute.mType + "' (double, string or color)");
        if (const auto* fallback = child->first_attribute("default"))
        {
            attribute.mDefault.assign(fallback->value(), fallback->value_size());
            attribute.mHasDefault = true;
        }
        declared->mAttributes.push_back(std::move(attribute));
    }
    return declared;
}
} // namespace

void ComponentTemplate::Read(const rapidxml::xml_node<>* templates, SShared& shared, UIBuilder& builder)
{
    if (templates == nullptr)
        return;
    // The elements stay the document's; the map keeps them to expand instances.
    for (Node* child = const_cast<Node*>(templates)->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag = NameOf(child);
        if (tag == "template-xml-file")
        {
            builder.ReadTemplateFile(child);
            continue;
        }
        if (tag != "template")
            continue;
        auto declared = ReadTemplate(child, templates);
        const std::string id = declared->mId;
        if (!shared.mComponentTemplates.emplace(id, std::move(declared)).second)
            QUILVANE_THROW("template:" + std::string(" id '") + id + "' is already in the component template map");
    }
}

void ComponentTemplate::RemoveDeclaredBy(const rapidxml::xml_node<>* templates, SShared& shared)
{
    for (auto entry = shared.mComponentTemplates.begin(); entry != shared.mComponentTemplates.end();)
    {
        if (entry->second->mTemplatesNode == templates)
            entry = shared.mComponentTemplates.erase(entry);
        else
            ++entry;
    }
}

void ComponentTemplate::DefineInstanceConstants(const rapidxml::xml_node<>* instance, SShared& shared) const
{
    for (const DeclaredAttribute& attribute : mAttributes)
    {
        std::string text;
        if (const auto* value = instance->first_attribute(attribute.mName.c_str()))
            text.assign(value->value(), value->value_size());
        else if (attribute.mHasDefault)
            text = attribute.mDefault;
        else
            QUILVANE_THROW(NameOf(instance) + ": attribute " + attribute.mName +
                           " must be defined or have a default value");
        if (attribute.mType == "double")
            XMLUtils::AddDoubleConstant(shared, attribute.mName, XMLUtils::GetDoubleConstant(text, shared), false);
        else if (attribute.mType == "color")
            XMLUtils::AddColourConstant(shared, attribute.mName,
                                        AColour::ParseColour(shared, shared.Substitute(text)).getARGB(), false);
        else
            XMLUtils::AddStringConstant(shared, attribute.mName, shared.Substitute(text), false);
    }
}

void ComponentTemplate::RemoveInstanceConstants(SShared& shared) const
{
    for (const DeclaredAttribute& attribute : mAttributes)
    {
        if (attribute.mType == "double")
            shared.mNumericConstants.erase(attribute.mName);
        else if (attribute.mType == "color")
            shared.mColourConstants.erase(attribute.mName);
        else
            shared.mStringConstants.erase(attribute.mName);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
