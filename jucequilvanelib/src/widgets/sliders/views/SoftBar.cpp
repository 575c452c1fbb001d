#include "widgets/sliders/views/SoftBar.h"

#include "widgets/sliders/SliderAttributeMaps.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>
#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

SoftBar::SoftBar(const std::string& name, const ISliderAttribute& settings,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : ISlider(name, settings, generator, paramIds)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> SoftBar::Create(const Node* element, const std::string& name,
                                                               DeclarativeUI::SShared& shared)
{
    return CreateView<SoftBar>(element, name, shared);
}

void SoftBar::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const auto readFloat = [&](const char* name, float fallback) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, fallback, FLT_MAX));
    };
    const auto readColour = [&](const char* name, juce::Colour fallback) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
        return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : fallback;
    };
    const auto readSize = [&](const char* inner, const char* margin, float& field) {
        const int size = XMLUtils::GetIntAttributeMax(inner, node, style, shared, 0, INT_MAX);
        const int gap = XMLUtils::GetIntAttributeMax(margin, node, style, shared, 0, INT_MAX);
        if (size != 0 && gap != 0)
            QUILVANE_THROW(std::string("Can't have both ") + inner + " and " + margin + " for slider " + GetName());
        if (size != 0)
            field = static_cast<float>(size);
        else if (gap != 0)
            field = -static_cast<float>(gap);
    };
    readSize("inner-width", "margin-width", mInnerWidth);
    readSize("inner-height", "margin-height", mInnerHeight);
    mMarkerSize = readFloat("marker-size", mMarkerSize);
    mSpanThickness = readFloat("span-thickness", mSpanThickness);
    mBipolar = XMLUtils::GetBoolAttribute("bipolar", node, style, shared, false);
    mCenterThickness = readFloat("center-thickness", mCenterThickness);
    mBarHoverColour = readColour("bar-hover-color", mBarHoverColour);
    mCenterColour = readColour("center-color", mCenterColour);
    mReverseBarDrawing = XMLUtils::GetBoolAttribute("reverse-bar-drawing", node, style, shared, false);
}

void SoftBar::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    const auto normalise = [](float& field, int size) {
        const float v = field;
        const float t = v < 0.0f ? v + static_cast<float>(size) : v;
        if ((v < 0.0f || t > 1.0f) && size > 0)
            field = t > 1.0f ? t / static_cast<float>(size) : t;
    };
    normalise(mInnerWidth, getWidth());
    normalise(mInnerHeight, getHeight());
}

juce::Rectangle<float> SoftBar::GetInnerRect() const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float iw = w * std::min(mInnerWidth, 1.0f);
    const float ih = h * std::min(mInnerHeight, 1.0f);
    return {(w - iw) * 0.5f, (h - ih) * 0.5f, iw, ih};
}

juce::Rectangle<float> SoftBar::GetSpanRect(float from, float to, float thickness) const
{
    const juce::Rectangle<float> inner = GetInnerRect();
    const float lo = std::clamp(std::min(from, to), 0.0f, 1.0f);
    const float hi = std::clamp(std::max(from, to), 0.0f, 1.0f);
    if (IsHorizontal())
    {
        const float across = inner.getHeight() * thickness;
        return {inner.getX() + inner.getWidth() * lo, inner.getCentreY() - across * 0.5f, inner.getWidth() * (hi - lo),
                across};
    }
    const float across = inner.getWidth() * thickness;
    return {inner.getCentreX() - across * 0.5f, inner.getBottom() - inner.getHeight() * hi, across,
            inner.getHeight() * (hi - lo)};
}

juce::Rectangle<float> SoftBar::GetPositionForValue(float position, float size, float /*reference*/)
{
    const juce::Rectangle<float> inner = GetInnerRect();
    if (IsHorizontal())
        return {inner.getX() + (inner.getWidth() - size) * position, inner.getY(), size, inner.getHeight()};
    return {inner.getX(), inner.getY() + (inner.getHeight() - size) * (1.0f - position), inner.getWidth(), size};
}

void SoftBar::PaintBackground(juce::Graphics& g)
{
    const juce::Rectangle<float> inner = GetInnerRect();
    const float corner = mDrawable.GetCornerRadius();
    const juce::Colour background = GetCurrentStateDrawable().GetBackground().GetColour();
    if (background.getAlpha() != 0)
    {
        g.setColour(background);
        g.fillRoundedRectangle(inner, corner);
    }
    if (mMainValueDisplayState != 2)
    {
        const bool hovered = IsHoveredOrDragged();
        const juce::Colour bar = hovered && mBarHoverColour.getARGB() != kUnsetColour
                                     ? mBarHoverColour
                                     : GetCurrentStateDrawable().GetForeground().GetColour();
        const float v = std::clamp(mLastPaintedValue, 0.0f, 1.0f);
        juce::Rectangle<float> span;
        if (mBipolar)
            span = GetSpanRect(0.5f, v, 1.0f);
        else if (mReverseBarDrawing)
            span = GetSpanRect(v, 1.0f, 1.0f);
        else
            span = GetSpanRect(0.0f, v, 1.0f);
        if (bar.getAlpha() != 0 && !span.isEmpty())
        {
            g.setColour(bar);
            g.fillRoundedRectangle(span, corner);
        }
    }
    if (mCenterColour.getAlpha() != 0)
    {
        g.setColour(mCenterColour);
        const float thickness = mCenterThickness * GetRenderScale();
        if (IsHorizontal())
            g.fillRect(inner.getCentreX() - thickness * 0.5f, inner.getY(), thickness, inner.getHeight());
        else
            g.fillRect(inner.getX(), inner.getCentreY() - thickness * 0.5f, inner.getWidth(), thickness);
    }
    if (mDrawable.IsBorderVisible())
    {
        const juce::Colour border = mDrawable.GetBorder().GetColour();
        if (border.getAlpha() != 0)
        {
            g.setColour(border);
            g.drawRoundedRectangle(inner, corner,
                                   std::max(mDrawable.GetBorder().GetThickness() * GetRenderScale(), 0.1f));
        }
    }
    if (IsDisabledInTree())
    {
        g.setColour(juce::Colour(0xD4555555u));
        g.fillRoundedRectangle(inner, corner);
    }
}

void SoftBar::DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                            float length)
{
    g.setColour(second.getAlpha() != 0 ? first.overlaidWith(second) : first);
    g.fillRect(GetSpanRect(start, start + length, mSpanThickness));
    if (mirrored)
        g.fillRect(GetSpanRect(start, start - length, mSpanThickness * 0.5f));
}

void SoftBar::DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int /*paramId*/,
                              float position)
{
    g.setColour(second.getAlpha() != 0 ? first.overlaidWith(second) : first);
    g.fillRect(GetPositionForValue(position, mMarkerSize * GetRenderScale(), 0.0f));
}
const DeclarativeUI::AttributesMap& SoftBar::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(ISlider::GetAttributesMap(), "softbar");
        Field(built, "inner-width", &SoftBar::mInnerWidth, 1.0f, true);
        Field(built, "inner-height", &SoftBar::mInnerHeight, 1.0f, true);
        Field(built, "bipolar", &SoftBar::mBipolar, false, true);
        Field(built, "bar-hover-color", &SoftBar::mBarHoverColour, juce::Colour(kUnsetColour), true);
        Field(built, "center-color", &SoftBar::mCenterColour, juce::Colour(kUnsetColour), true);
        Field(built, "center-thickness", &SoftBar::mCenterThickness, 1.0f, true);
        Field(built, "span-thickness", &SoftBar::mSpanThickness, 1.0f, true);
        Field(built, "reverse-bar-drawing", &SoftBar::mReverseBarDrawing, false, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
