#include "DeclarativeUI/UIBuilderUtils.h"

#include "Utils/SShared.h"

#include "CException.h"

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

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
SmartComponent* GetRequiredComponent(const SShared& shared, const std::string& name, const std::string& context,
                                     const std::string& detail)
{
    if (const auto found = shared.mComponents.find(name); found != shared.mComponents.end() && found->second != nullptr)
        return found->second;
    std::string message = context.empty() ? std::string() : "[" + context + "] ";
    message += "Mandatory component " + name + " not found.";
    if (!detail.empty())
        message += " " + detail;
    throw CException(message, "GetRequiredComponent", __LINE__);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
