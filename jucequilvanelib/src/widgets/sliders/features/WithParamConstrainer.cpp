#include "widgets/sliders/features/WithParamConstrainer.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kConstrainerLargestFloat = std::numeric_limits<float>::max();
} // namespace

void WithParamConstrainer::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                         DeclarativeUI::SShared& shared,
                                         const DeclarativeUI::ParametersAttributes& params)
{
    mConstrainUpperParamIdx = FindTitledParam(params, "constrain-upper");
    mConstrainLowerParamIdx = FindTitledParam(params, "constrain-lower");
    if (mConstrainUpperParamIdx == -1 && mConstrainLowerParamIdx == -1)
        QUILVANE_THROW("(" + name +
                       ") WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
                       "\"constrain-lower\"");
    if (mConstrainUpperParamIdx == -1)
        FindOptionalTitledParam(params, "constrain-upper", name, "WithParamConstrainer", "the upper limit");
    if (mConstrainLowerParamIdx == -1)
        FindOptionalTitledParam(params, "constrain-lower", name, "WithParamConstrainer", "the lower limit");
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mConstrainUpperMargin = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("constrain-upper-margin", node, style, shared, 0.0, kConstrainerLargestFloat));
    mConstrainLowerMargin = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("constrain-lower-margin", node, style, shared, 0.0, kConstrainerLargestFloat));
}

void WithParamConstrainer::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    SliderMaps::Field(map, "constrain-upper-margin", &WithParamConstrainer::mConstrainUpperMargin, 0.0f, false);
    SliderMaps::Field(map, "constrain-lower-margin", &WithParamConstrainer::mConstrainLowerMargin, 0.0f, false);
}

void WithParamConstrainer::UpdateViewFromModel(int index)
{
    const int paramId = ParamIdOfEntry(index);
    if (paramId == -1)
        return;
    if (paramId == ParamIdOfEntry(mConstrainUpperParamIdx))
        mUpperLimit = ViewValueOf(paramId) - mConstrainUpperMargin;
    else if (paramId == ParamIdOfEntry(mConstrainLowerParamIdx))
        mLowerLimit = ViewValueOf(paramId) + mConstrainLowerMargin;
}

DraggedValue WithParamConstrainer::ComputeDraggedValue(int paramId, float start, float delta)
{
    if (paramId == ParamIdOfEntry(mConstrainUpperParamIdx) || paramId == ParamIdOfEntry(mConstrainLowerParamIdx))
        return NoDraggedValue();
    // The upper limit first: the lower one wins when the two cross.
    return {std::max(std::min(start + delta, mUpperLimit), mLowerLimit), false};
}

void WithParamConstrainer::SetConstrainUpperParamIdx(std::int32_t index)
{
    if (IsIndexInList(index, "SetConstrainUpperParamIdx", "upper"))
        mConstrainUpperParamIdx = index;
}

void WithParamConstrainer::SetConstrainLowerParamIdx(std::int32_t index)
{
    if (IsIndexInList(index, "SetConstrainLowerParamIdx", "lower"))
        mConstrainLowerParamIdx = index;
}

bool WithParamConstrainer::IsIndexInList(std::int32_t index, const char* function, const char* which) const
{
    // Unsigned: a negative index counts as too large. The size itself is
    // taken and resolves to no parameter.
    const std::size_t size = GetSlider().GetParamCount();
    if (static_cast<std::uint32_t>(index) <= size)
        return true;
    CLog::LogParts("gui", CLog::kError, "[", function, "] The constraint ", which, " parameter index ", index,
                   " is greater than the slider param list size (size:", size, ")");
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
