#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::BuildPredefinedStylesNode(Node* /*styles*/)
{
}

void UIBuilder::AddPredefinedStyle(Node* /*style*/)
{
}

void UIBuilder::CleanPredefinedStylesFromNode(Node* /*styles*/)
{
}

UIBuilder::Node* UIBuilder::GetPredefinedStyle(const Node* /*element*/)
{
    return nullptr;
}

UIBuilder::Attribute* UIBuilder::FindAttribute(const Node* element, std::string_view name)
{
    return element != nullptr ? element->first_attribute(name.data(), name.size()) : nullptr;
}

UIBuilder::Node* UIBuilder::CopyNodeWithSubstitution(rapidxml::xml_document<>& /*target*/,
                                                     const std::string& /*elementName*/, Node* /*parent*/,
                                                     const Node* /*source*/,
                                                     const std::map<std::string, std::string>& /*stringConstants*/,
                                                     bool /*macroSyntax*/)
{
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
