#include "actions/Layouts.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

Layout::Layout(const std::string& name, std::vector<ui::SmartComponent*> components, const Settings& settings)
    : ISmartComponentListener(name), mComponents(std::move(components)), mSettings(settings)
{
    RegisterSlot("Update", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](Layout& self) { self.Update(); })));
    for (ui::SmartComponent* component : mComponents)
    {
        component->AddListener(this);
        component->addComponentListener(this);
    }
}

Layout::~Layout()
{
    for (ui::SmartComponent* component : mComponents)
        if (component != nullptr)
        {
            component->removeComponentListener(this);
            component->RemoveListener(this);
        }
}

Layout::Settings Layout::ReadSettings(const Node* element, ui::SShared& shared)
{
    Settings settings;
    if (const auto* orientation = element->first_attribute("orientation"))
    {
        const std::string text = shared.Substitute(orientation->value());
        if (text != "horizontal" && text != "vertical")
            QUILVANE_THROW(ActionSupport::TagOf(element) + ": orientation must be horizontal or vertical, not " + text);
        settings.mVertical = text == "vertical";
    }
    settings.mSpacing = ActionSupport::Int(element, "spacing", shared, 0);
    settings.mOrigin = {ActionSupport::Int(element, "x", shared, 0), ActionSupport::Int(element, "y", shared, 0)};
    return settings;
}

ui::ISmartComponentListener* Layout::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    auto layout = std::make_unique<Layout>(name, ActionSupport::ListedComponents(element, "component", name, shared),
                                           ReadSettings(element, shared));
    layout->Update();
    return layout.release();
}

void Layout::Update()
{
    if (mPlacing)
        return;
    mPlacing = true;
    juce::Point<int> next = mSettings.mOrigin;
    for (ui::SmartComponent* component : mComponents)
    {
        if (component == nullptr || !component->isVisible())
            continue;
        Place(*component, {next.x, next.y, component->getWidth(), component->getHeight()});
        if (mSettings.mVertical)
            next.y += component->getHeight() + mSettings.mSpacing;
        else
            next.x += component->getWidth() + mSettings.mSpacing;
    }
    mPlacing = false;
}

void Layout::Place(juce::Component& component, const juce::Rectangle<int>& bounds)
{
    component.setBounds(bounds);
}

void Layout::componentVisibilityChanged(juce::Component& /*component*/)
{
    Update();
}

void Layout::componentMovedOrResized(juce::Component& /*component*/, bool /*moved*/, bool resized)
{
    if (resized)
        Update();
}

void Layout::OnComponentDeleted(ui::SmartComponent* component)
{
    std::replace(mComponents.begin(), mComponents.end(), component, static_cast<ui::SmartComponent*>(nullptr));
    ISmartComponentListener::OnComponentDeleted(component);
}

AnimatedLayout::~AnimatedLayout()
{
    // The desktop's animator must not keep moving components after the layout is gone.
    for (juce::Component* component : mAnimated)
        juce::Desktop::getInstance().getAnimator().cancelAnimation(component, true);
}

ui::ISmartComponentListener* AnimatedLayout::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    Settings settings = ReadSettings(element, shared);
    settings.mDurationMs = std::max(0, ActionSupport::Int(element, "duration", shared, 150));
    auto layout = std::make_unique<AnimatedLayout>(
        name, ActionSupport::ListedComponents(element, "component", name, shared), settings);
    layout->Update();
    return layout.release();
}

void AnimatedLayout::OnComponentDeleted(ui::SmartComponent* component)
{
    mAnimated.erase(std::remove(mAnimated.begin(), mAnimated.end(), component), mAnimated.end());
    Layout::OnComponentDeleted(component);
}

void AnimatedLayout::Place(juce::Component& component, const juce::Rectangle<int>& bounds)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (bounds == component.getBounds() && !animator.isAnimating(&component))
        return;
    const int duration = DurationMs();
    if (duration == 0)
    {
        animator.cancelAnimation(&component, false);
        component.setBounds(bounds);
        return;
    }
    if (std::find(mAnimated.begin(), mAnimated.end(), &component) == mAnimated.end())
        mAnimated.push_back(&component);
    animator.animateComponent(&component, bounds, component.getAlpha(), duration, false, 1.0, 1.0);
}

// ---------------------------------------------------------------- knob mover

KnobMover::KnobMover(const std::string& name, ui::SShared& shared, ui::SmartComponent* knob,
                     std::vector<ui::SmartComponent*> anchors, const std::vector<unsigned>& ids)
    : IViewControlled(shared.mParamGenerator, ids, nullptr, 0), ISmartComponentListener(name), mKnob(knob),
      mAnchors(std::move(anchors))
{
    RegisterSlot("MoveTo", ui::e_void_int,
                 ui::SlotFunction<void(int)>(mAlive.Guard([](KnobMover& self, int anchor) { self.MoveTo(anchor); })));
    mKnob->AddListener(this);
    for (ui::SmartComponent* anchor : mAnchors)
        anchor->AddListener(this);
    UpdateViewFromModel(0);
}

KnobMover::~KnobMover()
{
    if (mKnob != nullptr)
        mKnob->RemoveListener(this);
    for (ui::SmartComponent* anchor : mAnchors)
        if (anchor != nullptr)
            anchor->RemoveListener(this);
}

ui::ISmartComponentListener* KnobMover::Create(const Node* element, const std::string& name, ui::SmartComponent* target,
                                               ui::SShared& shared)
{
    if (target == nullptr)
        QUILVANE_THROW("knob-mover " + name + ": no component");
    auto anchors = ActionSupport::ListedComponents(element, "anchor", name, shared);
    if (anchors.empty())
        QUILVANE_THROW("knob-mover " + name + ": no anchor");
    std::vector<unsigned> ids;
    if (element->first_attribute("param") != nullptr)
        ids = ui::AddMultipleParameterNodes(element, "param", shared);
    return new KnobMover(name, shared, target, std::move(anchors), ids);
}

bool KnobMover::MoveTo(int anchor)
{
    if (mKnob == nullptr || anchor < 0 || static_cast<std::size_t>(anchor) >= mAnchors.size() ||
        mAnchors[static_cast<std::size_t>(anchor)] == nullptr)
        return false;
    const ui::SmartComponent& target = *mAnchors[static_cast<std::size_t>(anchor)];
    juce::Point<int> centre = target.getBounds().getCentre();
    if (juce::Component* knobParent = mKnob->getParentComponent(); knobParent != nullptr && target.getParentComponent())
        centre = knobParent->getLocalPoint(target.getParentComponent(), centre);
    mKnob->setCentrePosition(centre);
    mAnchor = anchor;
    return true;
}

void KnobMover::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    if (const ui::IParameterController* controller = GetParamController(0))
        MoveTo(controller->GetDiscreteIndex());
}

void KnobMover::OnComponentDeleted(ui::SmartComponent* component)
{
    if (component == mKnob)
        mKnob = nullptr;
    std::replace(mAnchors.begin(), mAnchors.end(), component, static_cast<ui::SmartComponent*>(nullptr));
    ISmartComponentListener::OnComponentDeleted(component);
}

void RegisterLayoutActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("layout", &Layout::Create);
    factory.RegisterShared("animated-layout", &AnimatedLayout::Create);
    factory.RegisterWithTarget("knob-mover", &KnobMover::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
