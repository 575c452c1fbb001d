#pragma once
// Holds the slider's second parameter at 1 while the mouse button is down and
// puts it back to 0 on release, beside the usual drag of the first.

#include "widgets/sliders/features/SliderFeature.h"

namespace Quilvane::JuceQuilvaneLib
{
class WithMouseDownParam : public SliderFeature
{
public:
    /** Throws CException without a "mouse-down-param" parameter. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    /** Never consumes the event. */
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
};
} // namespace Quilvane::JuceQuilvaneLib
