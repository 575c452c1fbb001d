#include "DeclarativeUI/UIBuilder.h"

#include "Utils/XMLUtils.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
bool UIBuilder::BuildComponentsNode(Node* /*element*/, SmartComponent* /*parent*/, int /*depth*/)
{
    return true;
}

void UIBuilder::BuildComponentNode(Node* /*element*/, SmartComponent* /*parent*/, int /*depth*/)
{
}

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* /*parent*/, int /*depth*/, Node* /*element*/)
{
}

void UIBuilder::BuildXMLFileComponentContent(Node* /*root*/, SmartComponent* /*parent*/, int /*depth*/,
                                             const std::string& /*name*/, const std::string& /*fileName*/)
{
}

void UIBuilder::RegisterComponent(SmartComponent* /*parent*/, SmartComponent* /*component*/, Node* /*element*/)
{
}

SmartComponent* UIBuilder::GetComponentFromAttribute(const Attribute* attribute, const std::string& attributeName,
                                                     const std::string& context, bool required)
{
    if (required)
        XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, attributeName);
    if (attribute == nullptr)
        return nullptr;
    const std::string value = mShared.Substitute(attribute->value());
    if (SmartComponent* component = FindComponent(value))
        return component;
    QUILVANE_THROW("Widget (" + value + ") not found on node " + context);
}

ISampleMemory* UIBuilder::GetMultiSampleMemory(const Node* /*element*/)
{
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
