#include "DeclarativeUI/UIBuilder.h"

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

SmartComponent* UIBuilder::GetComponentFromAttribute(const Attribute* /*attribute*/,
                                                     const std::string& /*attributeName*/,
                                                     const std::string& /*context*/, bool /*required*/)
{
    return nullptr;
}

ISampleMemory* UIBuilder::GetMultiSampleMemory(const Node* /*element*/)
{
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
