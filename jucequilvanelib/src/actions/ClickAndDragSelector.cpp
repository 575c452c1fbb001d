#include "actions/ClickAndDragSelector.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "widgets/buttons/Button.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/sliders/Slider.h"
#include "widgets/sliders/common/ISlider.h"

#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
int Round(float value)
{
    return static_cast<int>(std::nearbyint(value));
}

/** Where to look for a slider on the pressed slider's axis: the pointer's position across the
    slider's drag direction, the press position along it (so the pointer may leave the row). */
juce::Point<int> AxisPoint(bool followsHorizontally, const juce::MouseEvent& inParent)
{
    const juce::Point<float> at = inParent.position;
    const juce::Point<float> down = inParent.mouseDownPosition;
    if (followsHorizontally)
        return {Round(at.x - down.x) + Round(down.x), Round(down.y)};
    return {Round(down.x), Round(at.y - down.y) + Round(down.y)};
}

std::optional<bool> FollowsHorizontally(const Slider& slider)
{
    switch (slider.GetStyle())
    {
    case Slider::kVerticalFader:
    case Slider::kVerticalBar:
    case Slider::kVerticalFaderAndBar:
    case Slider::kDraggableIcon:
        return true;
    case Slider::kHorizontalFader:
    case Slider::kHorizontalBar:
    case Slider::kHorizontalFaderAndBar:
        return false;
    default:
        return std::nullopt;
    }
}

std::optional<bool> FollowsHorizontally(const ISlider& slider)
{
    return !slider.IsHorizontal();
}
} // namespace

/** Hears the children's presses, drags and releases. */
class ClickAndDragSelector::ChildListener : public juce::MouseListener
{
public:
    explicit ChildListener(ClickAndDragSelector& selector) : mSelector(selector) {}
    void mouseDown(const juce::MouseEvent& event) override
    {
        if (auto* component = dynamic_cast<ui::SmartComponent*>(event.eventComponent))
            mSelector.OnPressed(component);
    }
    void mouseDrag(const juce::MouseEvent& event) override
    {
        if (auto* component = dynamic_cast<ui::SmartComponent*>(event.eventComponent))
            mSelector.OnDragged(component, event);
    }
    void mouseUp(const juce::MouseEvent& event) override
    {
        if (auto* component = dynamic_cast<ui::SmartComponent*>(event.eventComponent))
            mSelector.OnReleased(component, event);
    }

private:
    ClickAndDragSelector& mSelector;
};

ClickAndDragSelector::ClickAndDragSelector(const std::string& name, ui::SmartComponent* parent)
    : ISmartComponentListener(name), mParent(parent), mListener(std::make_unique<ChildListener>(*this))
{
}

ClickAndDragSelector::~ClickAndDragSelector()
{
    // The listener base leaves the children; their mouse listener goes here.
    for (ui::SmartComponent* child : mComponents)
        child->removeMouseListener(mListener.get());
}

ui::ISmartComponentListener* ClickAndDragSelector::Create(const Node* element, const std::string& name,
                                                          ui::SShared& shared)
{
    const auto* parentAttribute = element->first_attribute("parent-name");
    XMLUtils::RequireAttribute(parentAttribute, __FILE__, __LINE__, "parent-name", name);
    const auto parent = shared.mComponents.find(shared.Substitute(parentAttribute->value()));
    if (parent == shared.mComponents.end() || parent->second == nullptr)
        QUILVANE_THROW("Parentcomponent " + std::string(parentAttribute->value()) +
                       " not found for ClickAndDragSelector " + name);
    auto selector = std::make_unique<ClickAndDragSelector>(name, parent->second);
    for (const auto* child = element->first_node("children"); child != nullptr; child = child->next_sibling("children"))
    {
        const auto* component = child->first_attribute("component");
        XMLUtils::RequireAttribute(component, __FILE__, __LINE__, "component", name);
        const std::string childName = shared.Substitute(component->value());
        auto* found = dynamic_cast<ui::SmartComponent*>(parent->second->FindChild(childName, true));
        if (found == nullptr)
            QUILVANE_THROW("Child component " + childName + " not found for ClickAndDragSelector " + name);
        // The press must be reported when it happens, so that the target value is the pressed state.
        if (const auto* button = dynamic_cast<Button*>(found); button != nullptr && !button->SendsClickOnMouseDown())
            QUILVANE_THROW("Button " + found->GetName() +
                           " should be istrigonmousedown=\"1\" to be used on "
                           "ClickAndDragSelector");
        selector->AddChild(found);
    }
    return selector.release();
}

void ClickAndDragSelector::AddChild(ui::SmartComponent* child)
{
    // The pointer must stay visible to be hit-tested over the other controls.
    if (auto* composed = dynamic_cast<ISlider*>(child))
        composed->mUnboundedDrag = false;
    mChildren.push_back(child);
    mComponents.insert(child);
    child->AddListener(this);
    child->addMouseListener(mListener.get(), false);
}

void ClickAndDragSelector::OnPressed(ui::SmartComponent* component)
{
    if (auto* button = dynamic_cast<ButtonBase*>(component))
    {
        mTargetValue = button->GetToggleState() ? 1.0f : 0.0f;
        CLog::LogParts("gui", CLog::kDebug, "Click on button ", component->GetName(),
                       " on the ClickAndDragSelector : ", mTargetValue);
    }
    else if (auto* slider = dynamic_cast<ISlider*>(component))
    {
        slider->SetIgnoreOwnDrags(false);
        const ui::IParameterController* controller = slider->GetParamController(0);
        mTargetValue = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
        CLog::LogParts("gui", CLog::kDebug, "Click on slider ", component->GetName(),
                       " on the ClickAndDragSelector : ", mTargetValue);
    }
    else if (auto* first = dynamic_cast<Slider*>(component))
    {
        first->SetIgnoreOwnDrags(false);
        const ui::IParameterController* controller = first->GetParamController(0);
        mTargetValue = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
        CLog::LogParts("gui", CLog::kDebug, "Click on slider ", component->GetName(),
                       " on the ClickAndDragSelector : ", mTargetValue);
    }
}

template <class SliderType>
void ClickAndDragSelector::DriveSlider(SliderType& source, const juce::MouseEvent& event, SliderType*& current,
                                       std::vector<SliderType*>& touched)
{
    const juce::Point<int> at = mParent->getLocalPoint(&source, event.getPosition());
    auto* under = dynamic_cast<SliderType*>(mParent->getComponentAt(at));
    if (under != nullptr &&
        std::find(mChildren.begin(), mChildren.end(), static_cast<ui::SmartComponent*>(under)) == mChildren.end())
        under = nullptr;
    SliderType* onAxis = nullptr;
    if (const std::optional<bool> horizontally = FollowsHorizontally(source))
    {
        const juce::Point<int> axis = AxisPoint(*horizontally, event.getEventRelativeTo(mParent));
        onAxis = dynamic_cast<SliderType*>(mParent->getComponentAt(axis));
        if (onAxis != nullptr &&
            std::find(mChildren.begin(), mChildren.end(), static_cast<ui::SmartComponent*>(onAxis)) == mChildren.end())
            onAxis = nullptr;
    }
    SliderType* target = nullptr;
    if (event.mods.isShiftDown())
        target = current != nullptr ? current : under;
    else
        target = under != nullptr ? under : (onAxis != nullptr ? onAxis : current);
    if (target == nullptr)
        return;
    if (target != &source)
    {
        mDragging = true;
        source.SetIgnoreOwnDrags(true);
        source.mouseExit(event);
    }
    if (mDragging)
    {
        target->SetIgnoreOwnDrags(true);
        target->mouseDown(event.getEventRelativeTo(target));
    }
    if (target != &source && target != current && std::find(touched.begin(), touched.end(), target) == touched.end())
        touched.push_back(target);
    current = target;
}

void ClickAndDragSelector::OnDragged(ui::SmartComponent* source, const juce::MouseEvent& event)
{
    if (mParent == nullptr)
        return;
    const juce::Point<int> at = mParent->getLocalPoint(source, event.getPosition());
    if (auto* button = dynamic_cast<ButtonBase*>(mParent->getComponentAt(at)))
    {
        const bool on = mTargetValue > 0.0f;
        if (button->GetToggleState() != on)
        {
            CLog::LogParts("gui", CLog::kInfo, "Drag on button ", source->GetName(), "->", button->GetName(),
                           " on the ClickAndDragSelector : ", mTargetValue);
            button->SetToggleState(on);
        }
    }
    if (auto* slider = dynamic_cast<Slider*>(source))
        DriveSlider(*slider, event, mCurrentSlider, mTouchedSliders);
    else if (auto* composed = dynamic_cast<ISlider*>(source))
        DriveSlider(*composed, event, mCurrentComposedSlider, mTouchedComposedSliders);
}

void ClickAndDragSelector::OnReleased(ui::SmartComponent* component, const juce::MouseEvent& event)
{
    if (mReleasing)
        return;
    mReleasing = true;
    for (Slider* slider : mTouchedSliders)
    {
        slider->mouseUp(event.getEventRelativeTo(slider));
        slider->SetIgnoreOwnDrags(false);
    }
    mTouchedSliders.clear();
    for (ISlider* slider : mTouchedComposedSliders)
    {
        slider->mouseUp(event.getEventRelativeTo(slider));
        slider->SetIgnoreOwnDrags(false);
    }
    mTouchedComposedSliders.clear();
    if (auto* slider = dynamic_cast<Slider*>(component))
        slider->SetIgnoreOwnDrags(false);
    else if (auto* composed = dynamic_cast<ISlider*>(component))
        composed->SetIgnoreOwnDrags(false);
    mReleasing = false;
    mDragging = false;
    mTargetValue = -1.0f;
    mCurrentSlider = nullptr;
    mCurrentComposedSlider = nullptr;
}

void ClickAndDragSelector::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    mParent = nullptr;
    mChildren.clear();
    mTouchedSliders.clear();
    mTouchedComposedSliders.clear();
    mCurrentSlider = nullptr;
    mCurrentComposedSlider = nullptr;
}

void RegisterClickAndDragSelectorActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("click_and_drag_selector", &ClickAndDragSelector::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
