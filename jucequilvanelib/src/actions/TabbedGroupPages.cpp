// The pages of a tabbed group as the GUI XML declares them: each
// "controller" names the button that shows a page and the page's component.

#include "actions/TabbedGroup.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::BuildTabbedGroupActions(ISmartComponentListener* action, Node* element, const std::string& name)
{
    auto* group = dynamic_cast<TabbedGroup*>(action);
    if (group == nullptr)
        return;
    const Node* defaultChild = TabbedGroup::FindDefaultChild(element);

    UIBuilderUtils::ExpandArrayNodes(
        element, mShared, "controller",
        [&](Node* controller) {
            SmartComponent* control =
                GetComponentFromAttribute(controller->first_attribute("control"), "control", name, false);
            ButtonBase* button = nullptr;
            if (control != nullptr)
            {
                button = dynamic_cast<ButtonBase*>(control);
                if (button == nullptr)
                    QUILVANE_THROW("Controller (" + control->GetName() + ") on group " + name +
                                   " should be a ButtonBase object (button, ibutton)");
            }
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
            group->AddConnection(button, std::move(components), off);
        },
        0);

    if (defaultChild != nullptr)
    {
        if (const auto* component = defaultChild->first_attribute("component"))
        {
            SmartComponent* target = GetComponentFromAttribute(component, "component", name, true);
            const auto& pages = group->GetPages();
            if (pages.size() == 1)
                group->SetSinglePageState(target != group->GetOffComponent());
            else if (!pages.empty() && group->IsSetActiveOnShow())
                for (std::size_t i = 0; i < pages.size(); ++i)
                    for (SmartComponent* onPage : pages[i].mComponents)
                        if (onPage == target)
                        {
                            group->TabbedGroup::SetActivePage(static_cast<int>(i), false);
                            break;
                        }
        }
        else
        {
            const auto* idx = defaultChild->first_attribute("idx");
            const int index = idx != nullptr ? std::atoi(idx->value()) : -1;
            if (group->IsSetActiveOnShow())
                group->SetActivePage(index, false);
        }
    }
    if ((mBuildFlags & 2) != 0)
        group->FinishBuild();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
