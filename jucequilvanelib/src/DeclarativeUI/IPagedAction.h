#pragma once
// An action that shows pages of components: the builder reads its pages from
// the GUI XML ("controller" children: the control that shows a page, the
// page's components, its off component) and its first page ("default" child)
// and hands them to it.

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;

class IPagedAction
{
public:
    virtual ~IPagedAction() = default;

    /** Throws when the control (not null) cannot show a page of the action `groupName`. */
    virtual void CheckPageControl(SmartComponent* control, const std::string& groupName) = 0;
    /** Appends a page: its control (checked, may be null), its components and its off
        component (may be null). */
    virtual void AddPage(SmartComponent* control, std::vector<SmartComponent*> components,
                         SmartComponent* offComponent) = 0;
    /** The "default" child named the component: the page that holds it comes first. */
    virtual void ShowDefaultComponent(SmartComponent* component) = 0;
    /** The "default" child named the page by its index (-1 without "idx"). */
    virtual void ShowDefaultPage(int index) = 0;
    /** The action's check at the end of a build. */
    virtual void FinishBuild() = 0;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
