#include "widgets/sliders/features/WithNotifyOnMouseUp.h"

#include "widgets/sliders/common/ISlider.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
void WithNotifyOnMouseUp::SetAttributes(const rapidxml::xml_node<>* /*node*/, const std::string& name,
                                        DeclarativeUI::SShared& /*shared*/,
                                        const DeclarativeUI::ParametersAttributes& params)
{
    mSecondaryParamIdx = FindTitledParam(params, "secondary");
    if (mSecondaryParamIdx == -1)
        QUILVANE_THROW("(" + name + ") WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" ");
}

bool WithNotifyOnMouseUp::HandleMouseEvent(int kind, const juce::MouseEvent& /*event*/, int& paramId)
{
    if (kind != ISlider::kMouseUp && kind != ISlider::kMouseDoubleClick)
        return false;
    ISlider& slider = GetSlider();
    const int secondaryId = ParamIdOfEntry(mSecondaryParamIdx);
    if (secondaryId == -1)
        return false;
    if (kind == ISlider::kMouseUp)
    {
        slider.SetParamValue(secondaryId, slider.GetEffectiveMapping(secondaryId), false, ViewValueOf(paramId));
        slider.EndDragGesture();
        return true;
    }
    // The default as the parameter gives it, not mirrored for "reverse".
    const float defaultValue = slider.Controller(paramId).GetDefaultNormalizedValue();
    slider.SetParamValue(secondaryId, slider.GetEffectiveMapping(secondaryId), false, defaultValue);
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
