#include "widgets/sliders/features/WithSwitch.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kSwitchLargestFloat = std::numeric_limits<float>::max();
const char* const kSwitchImage = "switch-img";
} // namespace

void WithSwitch::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                               DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    // The style is named by the raw attribute text here.
    const rapidxml::xml_node<>* style =
        node != nullptr ? DeclarativeUI::UIBuilderUtils::FindStyleNode(node->first_attribute("predefined-style"),
                                                                       shared.mPredefinedStyles)
                        : nullptr;
    ISlider& slider = GetSlider();
    if (const auto* image = XMLUtils::FindAttributeWithFallback(kSwitchImage, node, style))
    {
        const std::string written(image->value(), image->value_size());
        const std::string file = shared.Substitute(written);
        if (file.empty() || !slider.GetImages().SetImageAttribute(kSwitchImage, file))
            QUILVANE_THROW("Can't find switch image " + written + " for component " + name);
    }
    const bool hasMin = XMLUtils::FindAttributeWithFallback("switch-on-min", node, style) != nullptr;
    const bool hasMax = XMLUtils::FindAttributeWithFallback("switch-on-max", node, style) != nullptr;
    if (hasMin && hasMax)
        QUILVANE_THROW("Can't have both switch-on-min & switch-on-max in Switch Slider " + name);
    if (hasMin)
        mSwitchOnMin = XMLUtils::GetBoolAttribute("switch-on-min", node, style, shared, mSwitchOnMin);
    else if (hasMax)
        mSwitchOnMin = !XMLUtils::GetBoolAttribute("switch-on-max", node, style, shared, !mSwitchOnMin);
    mSwitchOnState = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("switch-on-state", node, style, shared, mSwitchOnState, kSwitchLargestFloat));
    mSwitchOffState = mSwitchOnState == 1.0f ? 0.0f : 1.0f;
    mSwitchSensitivity = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("switch-sensitivity", node, style, shared, 0.15, kSwitchLargestFloat));
    mSwitchParamIdx = FindTitledParam(params, "Switch");
    if (mSwitchParamIdx == -1)
        QUILVANE_THROW("Can't find switch parameter for component " + name);
    mTooltipOn = XMLUtils::GetExpandedAttribute(node, "tooltip-on", shared, mTooltipOn, style);
    mTooltipOff = XMLUtils::GetExpandedAttribute(node, "tooltip-off", shared, mTooltipOff, style);
}

void WithSwitch::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using DeclarativeUI::AttributesHolder;
    using DeclarativeUI::AttributesMap;
    using DeclarativeUI::AttributeValue;
    FeatureMaps::Image(map, kSwitchImage);
    FeatureMaps::Field(map, "switch-sensitivity", &WithSwitch::mSwitchSensitivity, 0.0f, false);
    FeatureMaps::Field(map, "switch-on-min", &WithSwitch::mSwitchOnMin, true, false);
    AttributesMap::Entry& state = map.GetOrAddEntry("switch-on-state");
    state.mKind = AttributesMap::Kind::kFloat;
    state.mDefault = AttributeValue(1.0f);
    state.mGetter = [](const AttributesHolder& holder) {
        return AttributeValue(dynamic_cast<const WithSwitch&>(holder).mSwitchOnState);
    };
    state.mSetter = [](AttributesHolder& holder, const AttributeValue& value) {
        WithSwitch& feature = dynamic_cast<WithSwitch&>(holder);
        const bool on = value.ToBool();
        feature.mSwitchOnState = on ? 1.0f : 0.0f;
        feature.mSwitchOffState = on ? 0.0f : 1.0f;
    };
    FeatureMaps::Field(map, "tooltip-on", &WithSwitch::mTooltipOn, std::string(), false);
    FeatureMaps::Field(map, "tooltip-off", &WithSwitch::mTooltipOff, std::string(), false);
}

WithSwitch::~WithSwitch()
{
    EndSwitchGesture();
}

void WithSwitch::EndSwitchGesture()
{
    DeclarativeUI::IParameterController* open = mGesture;
    mGesture = nullptr;
    if (open != nullptr)
        open->EndEdit();
}

int WithSwitch::SwitchParamId() const
{
    return ParamIdOfEntry(mSwitchParamIdx);
}

void WithSwitch::Paint(juce::Graphics& g)
{
    if (!mSwitchOn)
        return;
    ISlider& slider = GetSlider();
    const juce::Image image = slider.GetImages().GetKeyImage(kSwitchImage);
    if (!image.isValid())
        return;
    g.drawImage(image, 0, 0, slider.getWidth(), slider.getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
}

void WithSwitch::UpdateViewFromModel(int index)
{
    if (index < 0 || index != mSwitchParamIdx)
        return;
    const int switchId = SwitchParamId();
    if (switchId == -1)
        return;
    ISlider& slider = GetSlider();
    mSwitchOn = ViewValueOf(switchId) == mSwitchOnState;
    const int painted = PaintedParamId();
    if (mSwitchOn && painted != -1 && ViewValueOf(painted) != 0.0f)
        slider.SetParamValue(painted, slider.GetEffectiveMapping(painted), false, EndPosition());
    slider.SetMainValueDisplayState(mSwitchOn ? 1 : 0);
    slider.repaint();
}

void WithSwitch::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    if (mTooltipOn.empty() && mTooltipOff.empty())
        return;
    const int switchId = SwitchParamId();
    if (switchId == -1)
        return;
    const float v = ViewValueOf(switchId);
    const std::string* text = nullptr;
    if (v != 0.0f && !mTooltipOn.empty())
        text = &mTooltipOn;
    else if (v == 0.0f && !mTooltipOff.empty())
        text = &mTooltipOff;
    if (text == nullptr)
        return;
    if (!entries.empty())
        entries.pop_back();
    TooltipEntry entry = ParamTooltipEntry(switchId);
    entry.mText = *text;
    entries.push_back(entry);
}

float WithSwitch::ScreenCoordinate(const juce::MouseEvent& event)
{
    ISlider& slider = GetSlider();
    const juce::Point<float> screen = slider.localPointToGlobal(event.getEventRelativeTo(&slider).position);
    return slider.IsHorizontal() ? screen.x : screen.y;
}

void WithSwitch::WriteSwitch(float position)
{
    const int switchId = SwitchParamId();
    if (switchId == -1)
        return;
    ISlider& slider = GetSlider();
    DeclarativeUI::IParameterController& controller = slider.Controller(switchId);
    if (mGesture == &controller)
    {
        controller.PerformEdit(slider.mReverse ? 1.0f - position : position);
        // The model does not report the slider's own edits back.
        slider.UpdateViewFromModel(mSwitchParamIdx);
        return;
    }
    slider.SetParamValue(switchId, slider.GetEffectiveMapping(switchId), false, position);
}

void WithSwitch::Toggle(bool on, const juce::MouseEvent* event)
{
    if (event != nullptr)
        mMouseReference = ScreenCoordinate(*event);
    mSwitchOn = on;
    WriteSwitch(on ? mSwitchOnState : mSwitchOffState);
    GetSlider().SetMainValueDisplayState(on ? 1 : 0);
}

bool WithSwitch::HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId)
{
    const int switchId = SwitchParamId();
    if (paramId == switchId)
        return false;
    ISlider& slider = GetSlider();
    switch (kind)
    {
    case ISlider::kMouseDown:
        mMouseReference = ScreenCoordinate(event);
        EndSwitchGesture();
        if (switchId != -1)
        {
            mGesture = &slider.Controller(switchId);
            mGesture->BeginEdit();
        }
        return false;
    case ISlider::kMouseUp:
        if (DeclarativeUI::IsClickRelease(event))
        {
            mSwitchOn = false;
            WriteSwitch(EndPosition());
            slider.SetMainValueDisplayState(0);
        }
        EndSwitchGesture();
        return false;
    case ISlider::kMouseDrag:
        return HandleDrag(event, paramId);
    case ISlider::kMouseDoubleClick:
        if (mSwitchOn)
        {
            mSwitchOn = false;
            WriteSwitch(mSwitchOffState);
        }
        return false;
    case ISlider::kMouseWheelDrag:
        return HandleWheelDrag(event, paramId);
    default:
        return false;
    }
}

bool WithSwitch::HandleDrag(const juce::MouseEvent& event, int paramId)
{
    ISlider& slider = GetSlider();
    const float coordinate = ScreenCoordinate(event);
    const float diff = slider.IsHorizontal() ? coordinate - mMouseReference : mMouseReference - coordinate;
    const float v = ViewValueOf(paramId);
    const float delta = slider.ComputeDragSensitivity(event, paramId) * diff;
    const float n = std::clamp(slider.ComputeDraggedValue(paramId, v, delta).first, 0.0f, 1.0f);
    const float end = EndPosition();
    if (mSwitchOn)
    {
        const float towards = mSwitchOnMin ? delta : -delta;
        if (towards > mSwitchSensitivity)
            Toggle(false, &event);
    }
    else if (n != end || v != end)
    {
        slider.SetParamValue(paramId, slider.GetEffectiveMapping(paramId), false, n);
        if (n != v)
            mMouseReference = coordinate;
    }
    else if (std::fabs(delta) > mSwitchSensitivity)
    {
        Toggle(true, &event);
    }
    slider.repaint();
    return true;
}

bool WithSwitch::HandleWheelDrag(const juce::MouseEvent& event, int paramId)
{
    const float v = ViewValueOf(paramId);
    const float end = EndPosition();
    if (mSwitchOn)
    {
        if (v == end)
            return false;
        Toggle(false, &event);
        return true;
    }
    const float offset = GetSlider().GetMouseOffset(event);
    const bool pastEnd = mSwitchOnMin ? offset <= 0.0f : offset > 0.0f;
    if (v != end || !pastEnd)
        return false;
    Toggle(true, &event);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
