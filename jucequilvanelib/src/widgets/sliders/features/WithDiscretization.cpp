#include "widgets/sliders/features/WithDiscretization.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
void WithDiscretization::SetAttributes(const rapidxml::xml_node<>* node, const std::string& /*name*/,
                                       DeclarativeUI::SShared& shared,
                                       const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mNbDiscretizationSteps = XMLUtils::GetIntAttributeMax("steps", node, style, shared, mNbDiscretizationSteps,
                                                          std::numeric_limits<std::int32_t>::max());
    const std::string modifiers =
        XMLUtils::GetExpandedAttribute(node, "apply-discretization-only-on", shared, "", style);
    if (!modifiers.empty())
        mApplyOnlyOnModifiers = static_cast<unsigned>(ParseMouseModifiers(modifiers));
    GetSlider().RegisterSlot(
        "SetNbDiscretizationSteps", DeclarativeUI::e_void_int,
        DeclarativeUI::SlotFunction<void(int)>([this](int steps) { mNbDiscretizationSteps = steps; }));
}

void WithDiscretization::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    SliderMaps::Field(map, "steps", &WithDiscretization::mNbDiscretizationSteps, -1, false);
    SliderMaps::Field(map, "apply-discretization-only-on", &WithDiscretization::mApplyOnlyOnModifiers, 0u, false);
    map.GetOrAddEntry("apply-discretization-only-on").mParser = [](const std::string& text) {
        return DeclarativeUI::AttributeValue(static_cast<unsigned>(ParseMouseModifiers(text)));
    };
}

DraggedValue WithDiscretization::ComputeDraggedValue(int /*paramId*/, float start, float delta)
{
    if (mApplyOnlyOnModifiers != 0 &&
        (static_cast<unsigned>(juce::ModifierKeys::currentModifiers.getRawFlags()) & mApplyOnlyOnModifiers) == 0)
        return NoDraggedValue();
    if (delta == 0.0f)
        return {start, false};
    if (mNbDiscretizationSteps < 2)
        return NoDraggedValue();
    // The grid is that of the slider's current parameter, whatever is dragged.
    const MappingTools::PotardMapping mapping = GetSlider().Controller(-1).GetMapping();
    const float top = mapping.GetValue(1.0f);
    const float bottom = mapping.GetValue(0.0f);
    if (top == bottom)
        return NoDraggedValue();
    const float value = mapping.GetValue(start + delta);
    const float k = static_cast<float>(mNbDiscretizationSteps - 1) / (top - bottom);
    const float rounded = std::round(value * k) / k;
    const float position = mapping.GetPosition(rounded);
    // A new step restarts the drag from it, so the next step needs half a
    // step of travel again.
    return {position, position != start};
}
} // namespace Quilvane::JuceQuilvaneLib
