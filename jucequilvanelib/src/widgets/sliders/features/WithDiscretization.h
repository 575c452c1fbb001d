#pragma once
// A drag moves the value in steps: the dragged value is rounded to one of
// "steps" values spread evenly, in the parameter's value units, over the
// slider's travel; optionally only while certain mouse modifiers are held.

#include "widgets/sliders/features/SliderFeature.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class WithDiscretization : public SliderFeature
{
public:
    /** Throws CException for a "steps" above the largest int and an unknown
        modifier name; registers the slot "SetNbDiscretizationSteps". */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** The rounded position, restarting the drag from it when it is a new
        step; no answer below two steps or without the modifiers. */
    DraggedValue ComputeDraggedValue(int paramId, float start, float delta);

    std::int32_t mNbDiscretizationSteps = -1;
    /** juce::ModifierKeys flags; 0 = always. */
    unsigned mApplyOnlyOnModifiers = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
