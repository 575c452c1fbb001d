#include "actions/MouseDispatcher.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "actions/MultiComponentListener.h"

#include "CException.h"
#include "XMLUtils.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

/** Hears the mask's own mouse events. */
class MouseDispatcher::MaskListener : public juce::MouseListener
{
public:
    explicit MaskListener(MouseDispatcher& dispatcher) : mDispatcher(dispatcher) {}
    void mouseDown(const juce::MouseEvent& event) override { mDispatcher.OnMouseDown(event); }
    void mouseDrag(const juce::MouseEvent& event) override { mDispatcher.OnMouseDrag(event); }
    void mouseUp(const juce::MouseEvent& event) override { mDispatcher.OnMouseUp(event); }

private:
    MouseDispatcher& mDispatcher;
};

MouseDispatcher::MouseDispatcher(const std::string& name, ui::SmartComponent* mask)
    : ISmartComponentListener(name), mMask(mask), mMaskListener(std::make_unique<MaskListener>(*this))
{
    if (mMask != nullptr)
    {
        mMask->AddListener(this);
        mMask->addMouseListener(mMaskListener.get(), false);
    }
}

MouseDispatcher::~MouseDispatcher()
{
    if (mMask != nullptr)
    {
        mMask->removeMouseListener(mMaskListener.get());
        mMask->RemoveListener(this);
    }
}

ui::ISmartComponentListener* MouseDispatcher::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const auto* maskName = element->first_attribute("mask-name");
    XMLUtils::RequireAttribute(maskName, __FILE__, __LINE__, "mask-name", name);
    const std::string mask = shared.Substitute(maskName->value());
    const auto found = shared.mComponents.find(mask);
    if (found == shared.mComponents.end() || found->second == nullptr)
        QUILVANE_THROW("Maskcomponent " + mask + " not found for MouseDispatcher " + name);
    auto dispatcher = std::make_unique<MouseDispatcher>(name, found->second);
    dispatcher->GetDispatcherTargets(element, shared);
    return dispatcher.release();
}

void MouseDispatcher::GetDispatcherTargets(const Node* element, ui::SShared& shared)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag(child->name(), child->name_size());
        if (tag != "smartcomponent")
            QUILVANE_THROW("[MOUSE DISPATCHER] Unknown node " + tag);
        const auto* title = child->first_attribute("title");
        XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title", mName);
        const auto* kind = child->first_attribute("event_type");
        XMLUtils::RequireAttribute(kind, __FILE__, __LINE__, "event_type", mName);
        const std::string target = shared.Substitute(title->value());
        const auto found = shared.mComponents.find(target);
        if (found == shared.mComponents.end() || found->second == nullptr)
            QUILVANE_THROW("The MouseDispatcher target component " + target + " has not been found.");
        mTargets.push_back({found->second, std::string(kind->value()) == "right_click" ? kRightClick : kLeftClick});
    }
}

template <class Action>
void MouseDispatcher::Dispatch(const juce::MouseEvent& event, Action action)
{
    const bool right = event.mods.isRightButtonDown() || event.mods.isCtrlDown();
    const bool left = event.mods.isLeftButtonDown();
    // A target removed from the screen while dispatching is skipped.
    const std::vector<Target> targets = mTargets;
    for (const int kind : {static_cast<int>(kRightClick), static_cast<int>(kLeftClick)})
    {
        if ((kind == kRightClick && !right) || (kind == kLeftClick && !left))
            continue;
        for (const Target& target : targets)
            if (target.mKind == kind && target.mComponent != nullptr)
                action(*target.mComponent);
    }
}

void MouseDispatcher::OnMouseDown(const juce::MouseEvent& event)
{
    Dispatch(event, [&event](juce::Component& target) { target.mouseDown(event); });
}

void MouseDispatcher::OnMouseDrag(const juce::MouseEvent& event)
{
    Dispatch(event, [this, &event](juce::Component& target) {
        target.toFront(true);
        target.mouseDrag(event);
        if (mMask != nullptr)
            mMask->toFront(true);
    });
}

void MouseDispatcher::OnMouseUp(const juce::MouseEvent& event)
{
    Dispatch(event, [&event](juce::Component& target) { target.mouseUp(event); });
}

void MouseDispatcher::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mMask)
    {
        mMask = nullptr;
        mTargets.clear();
    }
}

void RegisterMouseDispatcherActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("mouse_dispatcher", &MouseDispatcher::Create);
    factory.RegisterShared("multicomponentlistener", &MultiComponentListener::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
