#include "widgets/sliders/features/WithFaderRandom.h"

#include "widgets/sliders/common/ISlider.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::uint32 kTransparentBlack = 0x00000000u;
constexpr juce::uint8 kMarkAlpha = 0x4C;
} // namespace

// ------------------------------------------------------------------ shared formulas

float WithFaderRandom::TriangleOffset(float deviation, float value, float amount)
{
    const float a = -value * amount;
    const float b = (1.0f - value) * amount;
    const float width = b - a;
    if (width <= 0.0f)
        return 0.0f;
    const float p = 0.5f * deviation + 0.5f;
    if (-a / width > p)
        return a + std::sqrt(std::max(p * -a * width, 0.0f));
    return b - std::sqrt(std::max((0.5f - 0.5f * deviation) * b * width, 0.0f));
}

int WithFaderRandom::StepIndex(float position, int steps)
{
    if (steps <= 0)
        return 0;
    return std::max(std::min(steps - 1, static_cast<int>(position * static_cast<float>(steps))), 0);
}

int WithFaderRandom::PaintedSteps() const
{
    return std::max(GetSlider().Controller(PaintedParamId()).GetNbDiscreteValues(), 0);
}

float WithFaderRandom::Quantised(float position) const
{
    const int steps = PaintedSteps();
    if (steps <= 0)
        return position;
    if (steps == 1)
        return 0.0f;
    return static_cast<float>(StepIndex(position, steps)) / static_cast<float>(steps - 1);
}

float WithFaderRandom::RandomOffset(float value) const
{
    return mTriangleRandom ? TriangleOffset(mDeviation, value, mRandAmount) : mDeviation;
}

float WithFaderRandom::Thickness(bool withHoverRatio) const
{
    float size = mSize;
    if (withHoverRatio && (FaderHovered() || GetSlider().IsDragging()))
        size *= mHoverSizeRatio;
    return size * HeightRatio();
}

// ------------------------------------------------------------------ random fader

void WithFaderRandom::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                    DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    WithFader::SetAttributes(node, name, shared, params);
    mRandAmountParamIdx =
        FindOptionalTitledParam(params, "rand-amount", name, "WithFaderRandom", "following the randomisation amount");
    mDeviationParamIdx =
        FindOptionalTitledParam(params, "deviation", name, "WithFaderRandom", "the mark at the generated value");
    mRandLockParamIdx = FindOptionalTitledParam(params, "rand-lock", name, "WithFaderRandom", "the lock");

    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("rand-color", node, style))
        mRandColor = AColour::GetColourFromAttribute(colour, shared);
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("rand-fader-color", node, style))
        mRandFaderColor = AColour::GetColourFromAttribute(colour, shared);
    else
        mRandFaderColor = mColour.withAlpha(kMarkAlpha);
    mRandAmount = static_cast<float>(XMLUtils::GetDoubleAttributeMax("rand-default-value", node, style, shared,
                                                                     mRandAmount, std::numeric_limits<float>::max()));
    mTriangleRandom = XMLUtils::GetBoolAttribute("triangle-random", node, style, shared, false);
    mShowRandomBackground = XMLUtils::GetBoolAttribute("show-random-background", node, style, shared, true);
    mScaledRandAmount = XMLUtils::GetBoolAttribute("scaled-rand-amount", node, style, shared, true);

    GetSlider().RegisterSlot("ShowRandomBackground", DeclarativeUI::e_void_int,
                             DeclarativeUI::SlotFunction<void(int)>([this](int show) {
                                 mShowRandomBackground = show > 0;
                                 GetSlider().repaint();
                             }));
}

void WithFaderRandom::AddAttributesToMap(DeclarativeUI::AttributesMap& /*map*/)
{
}

void WithFaderRandom::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    const int paramId = ParamIdOfEntry(index);
    if (paramId == -1)
        return;
    const float value = ViewValueOf(paramId);
    if (index == mRandAmountParamIdx)
        mRandAmount = value;
    else if (index == mDeviationParamIdx)
        mDeviation = 2.0f * value - 1.0f;
    else if (index == mRandLockParamIdx)
        mRandLocked = value > 0.5f;
    else
        return;
    GetSlider().repaint();
}

void WithFaderRandom::Paint(juce::Graphics& g)
{
    if (mRandColor == juce::Colour(kTransparentBlack) || !(mRandAmount > 0.0f) || mRandLocked)
    {
        WithFader::Paint(g);
        return;
    }
    const float v = FaderValue();
    const float thickness = Thickness(false);
    if (mShowRandomBackground)
    {
        const juce::Rectangle<float> low = HandleAt(std::clamp(v - mRandAmount, 0.0f, 1.0f), thickness);
        const juce::Rectangle<float> high = HandleAt(std::clamp(v + mRandAmount, 0.0f, 1.0f), thickness);
        g.setColour(mRandColor);
        g.fillRect(
            juce::Rectangle<float>::leftTopRightBottom(low.getX(), high.getY(), low.getRight(), low.getBottom()));
    }
    float offset = RandomOffset(v);
    if (mScaledRandAmount)
        offset *= mRandAmount;
    const float generated = Quantised(std::clamp(v + offset, 0.0f, 1.0f));
    // A 2-pixel line centred where the handle would stand.
    const juce::Rectangle<float> handle = HandleAt(generated, thickness);
    const juce::Rectangle<float> line = HandleAt(generated, 2.0f);
    g.setColour(mRandFaderColor);
    g.fillRect(line.withPosition(
        handle.getPosition() +
        juce::Point<float>(handle.getWidth() - line.getWidth(), handle.getHeight() - line.getHeight()) * 0.5f));
    WithFader::Paint(g);
}

} // namespace Quilvane::JuceQuilvaneLib
