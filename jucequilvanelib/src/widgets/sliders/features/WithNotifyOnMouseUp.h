#pragma once
// Copies the slider's value to its parameter titled "secondary" once, when
// the mouse button is released, and gives that parameter the dragged
// parameter's default on a double-click.

#include "widgets/sliders/features/SliderFeature.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class WithNotifyOnMouseUp : public SliderFeature
{
public:
    /** Throws CException without a "secondary" parameter. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    /** True on release: the feature closes the dragged parameter's gesture itself. */
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);

    std::int32_t mSecondaryParamIdx = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
