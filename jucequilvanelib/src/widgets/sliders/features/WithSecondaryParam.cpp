#include "widgets/sliders/features/WithSecondaryParam.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Shift, Control or the right button. */
bool HoldsTrigger(const juce::MouseEvent& event)
{
    return (event.mods.getRawFlags() & 0x23) != 0;
}
} // namespace

void WithSecondaryParam::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using FeatureMaps::Field;
    Field(map, "show-both-params", &WithSecondaryParam::mShowBothParams, false, false);
    Field(map, "secondary-color", &WithSecondaryParam::mSecondaryColour, juce::Colour(0xFFFFFFFFu), false);
    Field(map, "hide-secondary-tooltip", &WithSecondaryParam::mHideSecondaryTooltip, false, false);
}

void WithSecondaryParam::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                       DeclarativeUI::SShared& shared,
                                       const DeclarativeUI::ParametersAttributes& params)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    mSecondaryParamIdx = FindTitledParam(params, "secondary");
    if (mSecondaryParamIdx == -1)
        QUILVANE_THROW("(" + name + ") WithSecondaryParam requires a multiple-param with title \"secondary\" ");
    mHideSecondaryTooltip =
        XMLUtils::GetBoolAttribute("hide-secondary-tooltip", node, style, shared, mHideSecondaryTooltip);
    mShowBothParams = XMLUtils::GetBoolAttribute("show-both-params", node, style, shared, mShowBothParams);
    mSecondaryColour = AColour::FindColourAttribute("secondary-color", node, style, shared).value_or(mSecondaryColour);
}

bool WithSecondaryParam::HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId)
{
    ISlider& slider = GetSlider();
    if (paramId != ParamIdOfEntry(0))
        return false;
    const bool trigger = HoldsTrigger(event);
    if (kind == ISlider::kMouseUp)
    {
        if (mDraggingSecondary && !mShowBothParams)
            slider.SetParamIdxToPaint(0);
        mDraggingSecondary = false;
    }
    else if (kind == ISlider::kMouseDown && trigger)
    {
        mDraggingSecondary = true;
        if (!mShowBothParams)
            slider.SetParamIdxToPaint(static_cast<std::size_t>(mSecondaryParamIdx));
    }
    if (mDraggingSecondary || ((kind == ISlider::kMouseUp || kind == ISlider::kMouseDoubleClick) && trigger))
        paramId = ParamIdOfEntry(mSecondaryParamIdx);
    return false;
}

float WithSecondaryParam::GetDragSensitivity(const juce::MouseEvent& event, int paramId) const
{
    if (paramId == ParamIdOfEntry(mSecondaryParamIdx) && !event.mods.isCtrlDown())
        return GetSlider().mSensitivity;
    return kNoSensitivity;
}

void WithSecondaryParam::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    if (mHideSecondaryTooltip)
        return;
    entries.push_back(ParamTooltipEntry(ParamIdOfEntry(mSecondaryParamIdx)));
}

void WithSecondaryParam::UpdateViewFromModel(int index)
{
    if (index != mSecondaryParamIdx || !mShowBothParams)
        return;
    const float value = ViewValueOf(ParamIdOfEntry(mSecondaryParamIdx));
    if (value == mLastSecondaryValue)
        return;
    GetSlider().RepaintValueChange(mLastSecondaryValue, value);
    mLastSecondaryValue = value;
}

void WithSecondaryParam::Paint(juce::Graphics& g)
{
    if (!mShowBothParams)
        return;
    const int id = ParamIdOfEntry(mSecondaryParamIdx);
    ISlider& slider = GetSlider();
    slider.DrawValueMarker(g, mSecondaryColour, slider.GetMidiLearn().GetLearnColour(id), id, ViewValueOf(id));
}
} // namespace Quilvane::JuceQuilvaneLib
