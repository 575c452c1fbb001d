#include "actions/MultiComponentListener.h"

#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "XMLUtils.h"

#include <algorithm>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

MultiComponentListener::MultiComponentListener(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal("sendfirstvisible", ui::e_void_int, &mFirstVisible);
}

// The listener base leaves the watched components.
MultiComponentListener::~MultiComponentListener() = default;

ui::ISmartComponentListener* MultiComponentListener::Create(const Node* element, const std::string& name,
                                                            ui::SShared& shared)
{
    auto listener = std::make_unique<MultiComponentListener>(name);
    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "",
        [&](rapidxml::xml_node<>* child) {
            const std::string tag(child->name(), child->name_size());
            if (tag != "smartcomponent")
                QUILVANE_THROW("[MultiComponentListener] Unknown node " + tag);
            const auto* title = child->first_attribute("title");
            XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title", name);
            const std::string component = shared.Substitute(title->value());
            const auto found = shared.mComponents.find(component);
            if (found == shared.mComponents.end() || found->second == nullptr)
                QUILVANE_THROW("The component " + component + " has not been found.");
            listener->Add(found->second);
        },
        0);
    return listener.release();
}

void MultiComponentListener::Add(ui::SmartComponent* component)
{
    mList.push_back(component);
    mComponents.insert(component);
    component->AddListener(this);
}

void MultiComponentListener::OnStateChanged(ui::SmartComponent* /*component*/, bool /*showing*/)
{
    for (std::size_t i = 0; i < mList.size(); ++i)
        if (mList[i]->isVisible())
        {
            mFirstVisible(static_cast<int>(i));
            return;
        }
}

void MultiComponentListener::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    mList.clear();
}
} // namespace Quilvane::JuceQuilvaneLib
