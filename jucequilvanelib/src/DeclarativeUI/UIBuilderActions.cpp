#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
bool UIBuilder::BuildActionsNode(Node* /*actions*/)
{
    return true;
}

ISmartComponentListener* UIBuilder::CreateCustomAction(const Node* /*element*/, const std::string& /*name*/)
{
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
