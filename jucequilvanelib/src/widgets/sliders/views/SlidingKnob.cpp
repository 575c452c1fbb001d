#include "widgets/sliders/views/SlidingKnob.h"

#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

std::unique_ptr<DeclarativeUI::SmartComponent> SlidingKnob::Create(const Node* element, const std::string& name,
                                                                   DeclarativeUI::SShared& shared)
{
    return CreateView<SlidingKnob>(element, name, shared);
}

SlidingKnob::ThumbPosition SlidingKnob::ParseThumbPosition(const std::string& text, const std::string& context)
{
    if (text == "standard")
        return ThumbPosition::Standard;
    if (text == "centered")
        return ThumbPosition::Centered;
    if (text == "left")
        return ThumbPosition::Left;
    if (text == "right")
        return ThumbPosition::Right;
    QUILVANE_THROW(context + ": thumb-position unknown: '" + text + "'.");
}

void SlidingKnob::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    SoftKnob::SetSpecificAttributes(node, shared);
    if (node == nullptr)
        return;
    if (mBipolar)
        QUILVANE_THROW(GetName() + ": SlidingKnob can't be bipolar.");
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    mThumbAngle =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("thumb-angle", node, style, shared, mThumbAngle, FLT_MAX));
    mThumbPosition = ParseThumbPosition(
        XMLUtils::GetExpandedAttribute(node, "thumb-position", shared, "standard", style), GetName());
}

std::pair<float, float> SlidingKnob::ThumbSpan(float v) const
{
    const float l = mThumbAngle / (mAngle + mLeftAngle);
    switch (mThumbPosition)
    {
    case ThumbPosition::Standard:
        return {v - l * v, l};
    case ThumbPosition::Centered:
        return {v - l / 2.0f, l};
    case ThumbPosition::Left:
        return {v - l, l};
    case ThumbPosition::Right:
        return {v, l};
    }
    return {0.0f, l};
}

void SlidingKnob::PaintBackground(juce::Graphics& g)
{
    const float t = mRingThickness;
    PaintArc(g, ADrawable::GetBackground().GetColour(), true, true, 0.0f, 1.0f, 1.0f, t, 1.0f);
    const auto [start, length] = ThumbSpan(mLastPaintedValue);
    PaintArc(g, ADrawable::GetForeground().GetColour(), true, true, start, length, 1.0f, t, 1.0f);
    // The learn tint covers the whole ring (PaintArc draws nothing without alpha).
    if (PassesDisabledGate())
        PaintArc(g, GetPaintedLearnColour(), true, true, 0.0f, 1.0f, 1.0f, t, 1.0f);
}
const DeclarativeUI::AttributesMap& SlidingKnob::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(SoftKnob::GetAttributesMap(), "slidingknob");
        Field(built, "thumb-angle", &SlidingKnob::mThumbAngle, 0.15707964f, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
