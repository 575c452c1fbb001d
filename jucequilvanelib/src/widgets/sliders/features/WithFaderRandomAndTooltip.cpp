#include "widgets/sliders/features/WithFaderRandomAndTooltip.h"

#include "widgets/sliders/common/ISlider.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::uint32 kTooltipTransparentBlack = 0x00000000u;
constexpr juce::uint32 kTooltipTransparentWhite = 0x00FFFFFFu;
constexpr juce::uint8 kHandleAlpha = 0x4C;
constexpr juce::uint8 kShadowAlpha = 0x33;

/** The octave (-2 to +2) of a generated position. */
int OctaveOf(float position)
{
    return static_cast<int>(4.0f * position - 2.0f);
}
} // namespace

void WithFaderRandomAndTooltip::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                              DeclarativeUI::SShared& shared,
                                              const DeclarativeUI::ParametersAttributes& params)
{
    mIsOctave = XMLUtils::GetBoolAttribute("is-octave", node, nullptr, shared, false);
    WithFaderRandom::SetAttributes(node, name, shared, params);
    mDiscreteColors.clear();
    for (const std::uint32_t colour :
         DeclarativeUI::UIBuilderUtils::GetColourList(shared, "discrete-colors", node, nullptr, ","))
        mDiscreteColors.emplace_back(colour);
    if (const auto* colour = node != nullptr ? node->first_attribute("off-color") : nullptr)
        mOffColor = AColour::GetColourFromAttribute(colour, shared);
    ISlider& slider = GetSlider();
    if (mDeviationParamIdx != -1)
        slider.RegisterSlot("ResetDeviation", DeclarativeUI::e_void_void,
                            DeclarativeUI::SlotFunction<void()>([this] { ResetDeviation(); }));
    if (mOffColor != juce::Colour(kTooltipTransparentWhite))
        slider.RegisterSlot("SetOff", DeclarativeUI::e_void_int,
                            DeclarativeUI::SlotFunction<void(int)>([this](int off) { mOff = off == 1; }));
}

void WithFaderRandomAndTooltip::ResetDeviation()
{
    const int deviation = ParamIdOfEntry(mDeviationParamIdx);
    if (deviation == -1)
        return;
    ISlider& slider = GetSlider();
    slider.SetParamValue(deviation, slider.GetEffectiveMapping(deviation), false, 0.5f);
}

float WithFaderRandomAndTooltip::Generated(float value) const
{
    return std::clamp(value + mRandAmount * RandomOffset(value), 0.0f, 1.0f);
}

std::string WithFaderRandomAndTooltip::GeneratedText() const
{
    if (mRandLocked)
        return {};
    const float v = FaderValue();
    const float generated = Generated(v);
    const int steps = PaintedSteps();
    if (steps > 0)
    {
        int shown = 0;
        int index = 0;
        if (mIsOctave)
        {
            shown = OctaveOf(generated);
            index = shown + 2;
        }
        else
        {
            index = StepIndex(generated, steps);
            shown = index + 1;
        }
        if (index == StepIndex(v, steps))
            return {};
        return "Generated: " + std::to_string(shown) + " / Initial: @";
    }
    if (!(std::fabs(generated - v) > 0.01f))
        return {};
    char text[64];
    const float shownValue = GetSlider().Controller(-1).GetMapping().GetValue(generated);
    std::snprintf(text, sizeof(text), "%.0f", static_cast<double>(shownValue));
    return std::string("Generated: ") + text + " / Initial: @";
}

bool WithFaderRandomAndTooltip::HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId)
{
    const bool pressDragOrRelease =
        kind == ISlider::kMouseDown || kind == ISlider::kMouseUp || kind == ISlider::kMouseDrag;
    if (pressDragOrRelease && mDeviationParamIdx != -1 && paramId == PaintedParamId())
        ResetDeviation();
    GetSlider().mTooltipTemplate = GeneratedText();
    return WithFader::HandleMouseEvent(kind, event, paramId);
}

juce::Colour WithFaderRandomAndTooltip::ColourAt(float position) const
{
    if (mOff)
        return mOffColor;
    const int steps = PaintedSteps();
    if (steps > 0)
    {
        const auto index = static_cast<std::size_t>(StepIndex(position, steps));
        if (index < mDiscreteColors.size())
            return mDiscreteColors[index];
    }
    const ISlider& slider = GetSlider();
    if (FaderHovered() && !slider.isMouseButtonDown() && mHoverColour != juce::Colour(kTooltipTransparentBlack))
        return mHoverColour;
    return mColour;
}

void WithFaderRandomAndTooltip::Paint(juce::Graphics& g)
{
    const float thickness = Thickness(true);
    g.setColour(mColour.withAlpha(kHandleAlpha));
    const float v = FaderValue();
    const float generated = Generated(v);
    const float position = mIsOctave ? static_cast<float>(OctaveOf(generated) + 2) * 0.25f : Quantised(generated);
    const float handleAt = mRandLocked ? v : position;
    const float shadowAt = mRandLocked ? position : v;
    DrawHandleShape(g, HandleAt(handleAt, thickness), ColourAt(handleAt));
    g.setColour(ColourAt(shadowAt).withAlpha(kShadowAlpha));
    g.fillRect(HandleAt(shadowAt, thickness));
}
} // namespace Quilvane::JuceQuilvaneLib
