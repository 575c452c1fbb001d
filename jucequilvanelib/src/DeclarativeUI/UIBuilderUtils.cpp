#include "DeclarativeUI/UIBuilderUtils.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::UIBuilderUtils
{
void ExpandArrayNodes(rapidxml::xml_node<>* element, SShared& /*shared*/, const std::string& tagFilter,
                      const Consumer& consumer, int /*flags*/)
{
    if (element == nullptr)
        return;
    for (auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (tagFilter.empty() || tagFilter == std::string(child->name(), child->name_size()))
            consumer(child);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::UIBuilderUtils
