#pragma once
// A first-generation slider bound to two parameters that share one control
// ("double_knob", "double_fader"): a plain press edits the first, a press
// with shift, ctrl or the right button edits the second for the length of
// that press. It shows the parameter being edited; a double-click resets both.

#include "widgets/sliders/Slider.h"

namespace Quilvane::JuceQuilvaneLib
{
class DoubleSlider : public Slider
{
public:
    using Slider::Slider;

    /** The widget factory's creator for "double_knob" and "double_fader". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                 DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    float GetDragSensitivity(const juce::MouseEvent& event) override;

private:
    /** Activates the second parameter for a press with its modifiers. */
    void SelectForModifiers(const juce::MouseEvent& event);
};
} // namespace Quilvane::JuceQuilvaneLib
