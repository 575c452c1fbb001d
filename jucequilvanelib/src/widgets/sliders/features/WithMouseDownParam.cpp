#include "widgets/sliders/features/WithMouseDownParam.h"

#include "widgets/sliders/common/ISlider.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
void WithMouseDownParam::SetAttributes(const rapidxml::xml_node<>* /*node*/, const std::string& name,
                                       DeclarativeUI::SShared& /*shared*/,
                                       const DeclarativeUI::ParametersAttributes& params)
{
    if (FindTitledParam(params, "mouse-down-param") == -1)
        QUILVANE_THROW("(" + name + ") WithMouseDownParam requires a multiple-param with title \"mouse-down-param\" ");
}

bool WithMouseDownParam::HandleMouseEvent(int kind, const juce::MouseEvent& /*event*/, int& /*paramId*/)
{
    ISlider& slider = GetSlider();
    if (slider.GetParamCount() < 2 || (kind != ISlider::kMouseDown && kind != ISlider::kMouseUp))
        return false;
    int id = ParamIdOfEntry(1);
    if (id == -1)
        id = slider.GetCurrentParamId();
    const float position = slider.ComputeDraggedValue(id, kind == ISlider::kMouseDown ? 1.0f : 0.0f, 0.0f).first;
    slider.SetParamValue(id, slider.GetEffectiveMapping(id), false, position);
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
