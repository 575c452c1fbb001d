#include "widgets/sliders/features/WithParamSum.h"

#include "widgets/sliders/common/ISlider.h"

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Sets a flag for the time of a write, also when the write throws. */
class WritingScope
{
public:
    explicit WritingScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~WritingScope() { mFlag = false; }
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;

private:
    bool& mFlag;
};
} // namespace

void WithParamSum::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                 DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    const int base = FindTitledParam(params, "sum-base");
    const int offset = FindTitledParam(params, "sum-offset");
    if (base == -1 || offset == -1)
        QUILVANE_THROW("(" + name + ") WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\"");
    mBaseParamIdx = base;
    mOffsetParamIdx = offset;
    const int result = FindOptionalTitledParam(params, "sum-result", name, "WithParamSum",
                                               "a result of its own (the first parameter stands for it)");
    mResultParamIdx = result == -1 ? 0 : result;

    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mSumMappedValues = XMLUtils::GetBoolAttribute("sum-mapped-values", node, style, shared, mSumMappedValues);
    const std::string type = XMLUtils::GetExpandedAttribute(node, "sum-offset-type", shared, "", style);
    if (type.empty() || type == "bipolar")
        mOffsetType = OffsetType::Bipolar;
    else if (type == "positive")
        mOffsetType = OffsetType::Positive;
    else if (type == "negative")
        mOffsetType = OffsetType::Negative;
    else
        QUILVANE_THROW("(" + name + ") WithParamSum invalid offset type " + type);
}

void WithParamSum::UpdateViewFromModel(int index)
{
    // The feature's own writes come back here while they run.
    if (mWritingResult || mWritingOffset)
        return;
    const int changed = ParamIdOfEntry(index);
    if (changed == -1)
        return;
    const int baseId = ParamIdOfEntry(mBaseParamIdx);
    const int offsetId = ParamIdOfEntry(mOffsetParamIdx);
    const int resultId = ParamIdOfEntry(mResultParamIdx);
    if (offsetId == -1 || baseId == -1)
        return;
    if (changed == offsetId)
    {
        SetResultValue(GetBaseValue() + GetOffsetValue());
        return;
    }
    // A change the parameter model makes itself (host automation, a preset
    // being applied) keeps its offset: rewriting it would send an edit back
    // to the host in the middle of its own change.
    if (GetSlider().Controller(-1).IsChangeInProgress())
        return;
    if (changed != baseId && changed != resultId)
        return;
    SetOffsetValue(GetResultValue() - GetBaseValue());
}

float WithParamSum::ReadValue(std::int32_t index) const
{
    const int paramId = ParamIdOfEntry(index);
    if (paramId == -1)
        return 0.0f;
    const float v = ViewValueOf(paramId);
    if (!mSumMappedValues)
        return v;
    return GetSlider().Controller(paramId).GetMapping().GetValue(v);
}

float WithParamSum::GetBaseValue() const
{
    return ReadValue(mBaseParamIdx);
}

float WithParamSum::GetResultValue() const
{
    return ReadValue(mResultParamIdx);
}

float WithParamSum::GetOffsetValue() const
{
    const float v = ReadValue(mOffsetParamIdx);
    if (mSumMappedValues)
        return v;
    switch (mOffsetType)
    {
    case OffsetType::Positive:
        return v;
    case OffsetType::Negative:
        return v - 1.0f;
    case OffsetType::Bipolar:
        break;
    }
    return 2.0f * v - 1.0f;
}

float WithParamSum::PositionOfDisplayed(std::int32_t index, float value) const
{
    const int paramId = ParamIdOfEntry(index);
    if (paramId == -1)
        return 0.0f;
    return GetSlider().Controller(paramId).GetMapping().GetPosition(value);
}

void WithParamSum::SetResultValue(float value)
{
    WritePosition(mResultParamIdx, mSumMappedValues ? PositionOfDisplayed(mResultParamIdx, value) : value,
                  mWritingResult);
}

void WithParamSum::SetOffsetValue(float value)
{
    float position = value;
    if (mSumMappedValues)
        position = PositionOfDisplayed(mOffsetParamIdx, value);
    else if (mOffsetType == OffsetType::Negative)
        position = value + 1.0f;
    else if (mOffsetType == OffsetType::Bipolar)
        position = 0.5f * value + 0.5f;
    WritePosition(mOffsetParamIdx, position, mWritingOffset);
}

void WithParamSum::WritePosition(std::int32_t index, float position, bool& writing)
{
    const int paramId = ParamIdOfEntry(index);
    if (paramId == -1)
        return;
    // Compared once limited to the travel: a sum past the end that the
    // parameter already holds at the end is not written again.
    position = std::clamp(position, 0.0f, 1.0f);
    if (position == ViewValueOf(paramId))
        return;
    ISlider& slider = GetSlider();
    const WritingScope scope(writing);
    slider.SetParamValue(paramId, slider.GetEffectiveMapping(paramId), false, position);
}
} // namespace Quilvane::JuceQuilvaneLib
