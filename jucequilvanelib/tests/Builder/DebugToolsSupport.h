#pragma once
// What the tests of the debug listeners and of the debug window share: a
// built tree of a few components, and questions about who listens to them.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/DeveloperTools.h"
#include "DeclarativeUI/ISmartComponentListener.h"

#include <string>
#include <vector>

namespace buildertest
{
class DebugToolsFixture : public BuilderFixture
{
protected:
    /** The built components (the table of a build of components-tree.xml). */
    std::vector<ui::SmartComponent*> BuildComponents()
    {
        EXPECT_TRUE(Build("components-tree.xml")) << mBuilder->GetBuildError();
        std::vector<ui::SmartComponent*> components;
        for (const auto& [name, component] : mBuilder->GetShared().mComponents)
            components.push_back(component);
        EXPECT_GE(components.size(), 3u);
        return components;
    }

    /** How many of the components have the listener, and how many are marked. */
    static std::pair<std::size_t, std::size_t> Attached(const std::vector<ui::SmartComponent*>& components,
                                                        ui::ISmartComponentListener* listener)
    {
        std::size_t listening = 0, marked = 0;
        for (ui::SmartComponent* component : components)
        {
            listening += component->GetListeners().count(listener);
            marked += component->IsInspected() ? 1 : 0;
        }
        return {listening, marked};
    }
};
} // namespace buildertest
