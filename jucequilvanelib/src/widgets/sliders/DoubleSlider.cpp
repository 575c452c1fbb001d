#include "widgets/sliders/DoubleSlider.h"

#include "DeclarativeUI/GuardedCall.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent> DoubleSlider::Create(const rapidxml::xml_node<>* element,
                                                                    const std::string& name,
                                                                    DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                    DeclarativeUI::SShared& shared)
{
    auto slider = Build<DoubleSlider>(element, name, shared, "double slider");
    if (slider->GetParamCount() < 2)
        QUILVANE_THROW("Double slider " + name + " needs two parameters");
    slider->InitMidiLearn(midi);
    slider->SizeFromImage("image");
    return slider;
}

void DoubleSlider::SelectForModifiers(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Double slider entry", [this, &event] {
        if (event.mods.isCtrlDown() || event.mods.isRightButtonDown() || event.mods.isShiftDown())
            SelectEntry(1);
    });
}

void DoubleSlider::mouseDown(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    SelectForModifiers(event);
    Slider::mouseDown(event);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    // The release closes the gesture of the entry the press opened.
    if (!IsGestureOpen())
        SelectForModifiers(event);
    Slider::mouseUp(event);
    DeclarativeUI::RunGuarded("Double slider entry", [this] { SelectEntry(0); });
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    DeclarativeUI::RunGuarded("Double slider double-click", [this] {
        for (std::size_t entry = 0; entry < GetParamCount(); ++entry)
        {
            const DeclarativeUI::IParameterController* controller = GetParamController(entry);
            if (controller != nullptr)
                WriteEntry(entry, controller->GetDefaultNormalizedValue());
        }
    });
}

float DoubleSlider::GetDragSensitivity(const juce::MouseEvent& event)
{
    if (!event.mods.isCtrlDown())
        return 250.0f;
    return Slider::GetDragSensitivity(event);
}
} // namespace Quilvane::JuceQuilvaneLib
