#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
SmartComponent* UIBuilder::WidgetFactory(const Node* /*element*/, const std::string& /*tag*/,
                                         const std::string& /*name*/, bool& /*buildChildren*/)
{
    return nullptr;
}

bool UIBuilder::CreateSlider(SmartComponent*& /*out*/, const Node* /*element*/, const std::string& /*tag*/,
                             const std::string& /*name*/)
{
    return false;
}

SmartComponent* UIBuilder::CreateCustomWidget(const Node* /*element*/, const std::string& /*name*/)
{
    return nullptr;
}

SmartComponent* UIBuilder::CreateProductWidget(const Node* /*element*/, const std::string& /*name*/,
                                               bool& buildChildren)
{
    buildChildren = true;
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
