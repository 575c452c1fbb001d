#include "VST3/NKSLayout.h"

#include "VST3/ParameterGroups.h"

namespace Quilvane::WrapperLib
{
NKSLayout BuildNKSLayout(const std::vector<nks::metadata::Parameter>& performance,
                         const std::vector<ParameterGroup>& groups)
{
    NKSLayout layout;
    int next = 1;
    const auto item = [&next](const std::string& name) { return NKSLayoutMenu{name, next++, {}}; };

    layout.mLines.push_back("# PERFORMANCE");
    NKSLayoutMenu page{"Performance", 0, {}};
    for (const nks::metadata::Parameter& parameter : performance)
    {
        layout.mLines.push_back("--- " + std::to_string(parameter.id) + " " + parameter.name);
        page.mItems.push_back(item(parameter.name));
    }
    layout.mMenu.mItems.push_back(std::move(page));

    layout.mLines.push_back("# GROUPS");
    for (const ParameterGroup& group : groups)
    {
        layout.mLines.push_back("# " + group.mName);
        NKSLayoutMenu groupMenu{group.mName, 0, {}};
        const bool nested = group.mPages.size() > 1;
        for (const ParameterPage& section : group.mPages)
        {
            layout.mLines.push_back("=== " + section.mName);
            NKSLayoutMenu sectionMenu{section.mName, 0, {}};
            for (const auto& [id, name] : section.mEntries)
            {
                layout.mLines.push_back("----- " + std::to_string(id) + " " + name);
                (nested ? sectionMenu : groupMenu).mItems.push_back(item(name));
            }
            if (nested)
                groupMenu.mItems.push_back(std::move(sectionMenu));
        }
        layout.mMenu.mItems.push_back(std::move(groupMenu));
    }
    return layout;
}
} // namespace Quilvane::WrapperLib
