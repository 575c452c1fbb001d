#pragma once
// The click-and-drag selector: press on one control of a group and sweep
// over the others with the button held. Every button swept over takes the
// state the pressed button had when the press began; every slider swept
// over takes the value under the mouse, as if it had been clicked there
// (Shift keeps driving the slider under control). On release the driven
// sliders get their mouse-up and the selector resets.

#include "DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI
class ISlider;
class Slider;

class ClickAndDragSelector : public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;

    ClickAndDragSelector(const std::string& name, DeclarativeUI::SmartComponent* parent);
    ~ClickAndDragSelector() override;

    /** Creation function of "click_and_drag_selector"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void AddChild(DeclarativeUI::SmartComponent* child);

    /** The press on a child, its drags and its release (the children's mouse listener calls these). */
    void OnPressed(DeclarativeUI::SmartComponent* component);
    void OnDragged(DeclarativeUI::SmartComponent* source, const juce::MouseEvent& event);
    void OnReleased(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event);
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    float GetTargetValue() const { return mTargetValue; }
    bool IsDragging() const { return mDragging; }

private:
    class ChildListener;
    template <class SliderType>
    void DriveSlider(SliderType& source, const juce::MouseEvent& event, SliderType*& current,
                     std::vector<SliderType*>& touched);

    DeclarativeUI::SmartComponent* mParent;
    std::vector<DeclarativeUI::SmartComponent*> mChildren;
    bool mDragging = false;
    float mTargetValue = -1.0f;
    bool mReleasing = false;
    Slider* mCurrentSlider = nullptr;
    std::vector<Slider*> mTouchedSliders;
    ISlider* mCurrentComposedSlider = nullptr;
    std::vector<ISlider*> mTouchedComposedSliders;
    std::unique_ptr<ChildListener> mListener;
};

/** Registers "click_and_drag_selector". */
void RegisterClickAndDragSelectorActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
