#pragma once
// Keeps the dragged value between two other parameters of the slider: below
// the one titled "constrain-upper" and above the one titled
// "constrain-lower", each with its margin.

#include "widgets/sliders/features/SliderFeature.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class WithParamConstrainer : public SliderFeature
{
public:
    /** Throws CException when neither title is declared; a single missing
        one is logged. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** Follows the two constraining parameters. */
    void UpdateViewFromModel(int index);
    /** The clamped position; no answer for a drag of a constraining parameter. */
    DraggedValue ComputeDraggedValue(int paramId, float start, float delta);

    /** For sliders built from code: the entry of the constraining parameter
        (an index above the list size is logged and refused). The limits
        follow at the parameter's next update. */
    void SetConstrainUpperParamIdx(std::int32_t index);
    void SetConstrainLowerParamIdx(std::int32_t index);

    float mConstrainUpperMargin = 0.0f;
    float mConstrainLowerMargin = 0.0f;
    std::int32_t mConstrainUpperParamIdx = -1;
    std::int32_t mConstrainLowerParamIdx = -1;
    float mUpperLimit = 1.0f;
    float mLowerLimit = 0.0f;

private:
    bool IsIndexInList(std::int32_t index, const char* function, const char* which) const;
};
} // namespace Quilvane::JuceQuilvaneLib
