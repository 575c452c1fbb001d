#include "widgets/Slider.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "XMLUtils.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
Slider::Slider(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0)
{
    if (const DeclarativeUI::IParameterController* controller = GetParamController(0))
        mPaintedValue = controller->GetNormalizedValue();
}

Slider::~Slider()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    DeclarativeUI::RunGuarded("Slider gesture", [this] {
        if (DeclarativeUI::IParameterController* controller = GetParamController(0))
            controller->EndEdit();
    });
}

std::unique_ptr<DeclarativeUI::SmartComponent> Slider::Create(const rapidxml::xml_node<>* element,
                                                              const std::string& name,
                                                              DeclarativeUI::IMidiAssignmentLayout* /*midi*/,
                                                              DeclarativeUI::SShared& shared)
{
    return std::make_unique<Slider>(name, shared.mParamGenerator,
                                    DeclarativeUI::RequireMainParamId(element, name, shared));
}

void Slider::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    if (const DeclarativeUI::IParameterController* controller = GetParamController(0))
        ShowValue(controller->GetNormalizedValue());
}

void Slider::UpdateAfterChildrenLoading()
{
    UpdateViewFromModel(0);
}

void Slider::ShowValue(float value)
{
    if (value == mPaintedValue)
        return;
    mPaintedValue = value;
    repaint();
}

void Slider::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kTrackColour));
    const auto bounds = getLocalBounds().toFloat();
    const float filled = bounds.getHeight() * std::clamp(mPaintedValue, 0.0f, 1.0f);
    g.setColour(juce::Colour(kFillColour));
    g.fillRect(bounds.withTop(bounds.getBottom() - filled));
}

void Slider::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Slider mouse down", [this, &event] {
        DeclarativeUI::IParameterController* controller = GetParamController(0);
        if (controller == nullptr || mGestureOpen)
            return;
        controller->BeginEdit();
        mGestureOpen = true;
        mDragStartValue = controller->GetNormalizedValue();
        mDragStartY = event.position.y;
        mLastSentValue = -1.0f;
    });
}

void Slider::mouseDrag(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Slider mouse drag", [this, &event] {
        DeclarativeUI::IParameterController* controller = GetParamController(0);
        if (controller == nullptr || !mGestureOpen || getHeight() <= 0)
            return;
        const float offset = (mDragStartY - event.position.y) / static_cast<float>(getHeight());
        const float value = std::clamp(mDragStartValue + offset, 0.0f, 1.0f);
        if (value == mLastSentValue)
            return;
        mLastSentValue = value;
        controller->PerformEdit(value);
        // The parameter does not report our own edits back: paint them here.
        ShowValue(value);
    });
}

void Slider::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Slider mouse up", [this] {
        if (!mGestureOpen)
            return;
        mGestureOpen = false;
        if (DeclarativeUI::IParameterController* controller = GetParamController(0))
            controller->EndEdit();
    });
    SmartComponent::mouseUp(event);
}

void RegisterSliderWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    const auto create = DeclarativeUI::WidgetRegistry::Adapt(&Slider::Create);
    for (const char* tag : {"fader", "knob"})
        registry.Register(tag, {create, true});
}
} // namespace Quilvane::JuceQuilvaneLib
