#include "widgets/sliders/features/WithCustomResetValue.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
void WithCustomResetValue::SetAttributes(const rapidxml::xml_node<>* node, const std::string& /*name*/,
                                         DeclarativeUI::SShared& shared,
                                         const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mCustomResetValue = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "custom-reset-value", node, style, shared, mCustomResetValue, std::numeric_limits<float>::max()));
    GetSlider().RegisterSlot("UseCustomReset", DeclarativeUI::e_void_int,
                             DeclarativeUI::SlotFunction<void(int)>([this](int use) { mUseCustomReset = use > 0; }));
}

void WithCustomResetValue::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    SliderMaps::Field(map, "custom-reset-value", &WithCustomResetValue::mCustomResetValue, 0.5f, false);
}

bool WithCustomResetValue::HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId)
{
    if (kind != ISlider::kMouseDoubleClick || !mUseCustomReset)
        return false;
    ISlider& slider = GetSlider();
    if (!slider.Controller(paramId).HasDefaultValue() || event.mods.isCtrlDown())
        return false;
    slider.SetParamValue(paramId, slider.GetEffectiveMapping(paramId), false, mCustomResetValue);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
