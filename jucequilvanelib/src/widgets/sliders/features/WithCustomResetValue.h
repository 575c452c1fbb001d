#pragma once
// A double-click resets the value to a fixed position ("custom-reset-value")
// instead of the parameter's default; the slot "UseCustomReset" switches it
// on and off at run time.

#include "widgets/sliders/features/SliderFeature.h"

namespace Quilvane::JuceQuilvaneLib
{
class WithCustomResetValue : public SliderFeature
{
public:
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** True when a double-click set the custom position (not with Ctrl held,
        nor for a parameter without a default). */
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);

    float mCustomResetValue = 0.5f;
    bool mUseCustomReset = true;
};
} // namespace Quilvane::JuceQuilvaneLib
