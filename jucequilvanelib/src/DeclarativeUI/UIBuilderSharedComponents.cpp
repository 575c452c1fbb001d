#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::BuildSharedComponentsNode(Node* /*shared*/)
{
}

bool UIBuilder::BuildCustomSharedComponent(Node* /*element*/)
{
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
