// The pages of a paged action as the GUI XML declares them: each
// "controller" names the control that shows a page and the page's
// components; "default" names the page shown first.

#include "DeclarativeUI/IPagedAction.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::BuildTabbedGroupActions(ISmartComponentListener* action, Node* element, const std::string& name)
{
    auto* group = dynamic_cast<IPagedAction*>(action);
    if (group == nullptr)
        return;
    const Node* defaultChild = element != nullptr ? element->first_node("default") : nullptr;

    UIBuilderUtils::ExpandArrayNodes(
        element, mShared, "controller",
        [&](Node* controller) {
            SmartComponent* control =
                GetComponentFromAttribute(controller->first_attribute("control"), "control", name, false);
            if (control != nullptr)
                group->CheckPageControl(control, name);
            std::vector<SmartComponent*> components;
            for (const auto* attribute = controller->first_attribute("component"); attribute != nullptr;
                 attribute = attribute->next_attribute("component"))
            {
                const std::string list = mShared.Substitute(attribute->value());
                for (std::size_t begin = 0; begin < list.size();)
                {
                    const std::size_t comma = list.find(',', begin);
                    const std::size_t end = comma == std::string::npos ? list.size() : comma;
                    components.push_back(GetRequiredComponent(mShared, list.substr(begin, end - begin), name, ""));
                    begin = end + 1;
                }
            }
            SmartComponent* off =
                GetComponentFromAttribute(controller->first_attribute("component_off"), "component_off", name, false);
            group->AddPage(control, std::move(components), off);
        },
        0);

    if (defaultChild != nullptr)
    {
        if (const auto* component = defaultChild->first_attribute("component"))
            group->ShowDefaultComponent(GetComponentFromAttribute(component, "component", name, true));
        else
        {
            const auto* idx = defaultChild->first_attribute("idx");
            group->ShowDefaultPage(idx != nullptr ? std::atoi(idx->value()) : -1);
        }
    }
    if ((mBuildFlags & 2) != 0)
        group->FinishBuild();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
