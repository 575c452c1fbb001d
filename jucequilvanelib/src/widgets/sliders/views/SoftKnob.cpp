#include "widgets/sliders/views/SoftKnob.h"

#include "widgets/sliders/SliderAttributeMaps.h"
#include "ALookAndFeel.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

bool IsSetColour(juce::Colour colour)
{
    return colour.getARGB() != SoftKnob::kUnsetColour;
}

/** A hexadecimal ARGB text of a runtime slot; the unset colour when it is none. */
juce::Colour HexColour(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
    if (text.empty() || end == text.c_str())
        return juce::Colour(SoftKnob::kUnsetColour);
    return juce::Colour(static_cast<juce::uint32>(value & 0xFFFFFFFFull));
}

juce::Point<float> PointAt(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}
} // namespace

SoftKnob::SoftKnob(const std::string& name, const ISliderAttribute& settings,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : ISlider(name, settings, generator, paramIds)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> SoftKnob::Create(const Node* element, const std::string& name,
                                                                DeclarativeUI::SShared& shared)
{
    return CreateView<SoftKnob>(element, name, shared);
}

void SoftKnob::SetSpecificAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return;
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const auto readFloat = [&](const char* name, float fallback) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, fallback, FLT_MAX));
    };
    const auto readBool = [&](const char* name, bool fallback) {
        return XMLUtils::GetBoolAttribute(name, node, style, shared, fallback);
    };
    const auto readColour = [&](const char* name, juce::Colour fallback) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
        return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : fallback;
    };

    mAngle = readFloat("angle", mAngle);
    mLeftAngle = readFloat("left-angle", mAngle);
    mRadius = readFloat("radius", mRadius);
    mHoverRadius = readFloat("hover-radius", mRadius);
    mRingThickness = readFloat("ring-thickness", mRingThickness);
    mRingRoundedCorners = readBool("ring-rounded-corners", mRingRoundedCorners);
    mRingDiscrete = readBool("ring-discrete", mRingDiscrete);
    mRingDiscreteNbValues =
        XMLUtils::GetIntAttributeMax("ring-discrete-nb-values", node, style, shared, mRingDiscreteNbValues, INT_MAX);
    mRingDiscreteValuesRadius = readFloat("ring-discrete-values-radius", mRingDiscreteValuesRadius);
    mSpanGlow = readFloat("span-glow", mSpanGlow);
    mRingOutlineThickness = readFloat("ring-outline-thickness", mRingOutlineThickness);
    mRingOutlineColour = readColour("ring-outline-color", mRingOutlineColour);
    mRingHoverColour = readColour("ring-hover-color", mRingHoverColour);
    mBipolar = readBool("bipolar", mBipolar);
    mReverseRingDrawing = readBool("reverse-ring-drawing", mReverseRingDrawing);
    mHoverRingThickness = readFloat("hover-ring-thickness", mRingThickness);
    mInnerRingThickness = readFloat("inner-ring-thickness", mInnerRingThickness);
    mValueMarkerWidth = readFloat("value-marker-width", mValueMarkerWidth);
    mBackgroundSpanMin = readFloat("background-value-span-min", mBackgroundSpanMin);
    mBackgroundSpanMax = readFloat("background-value-span-max", mBackgroundSpanMax);
    mMaxAngleColour = readColour("max-angle-color", mMaxAngleColour);
    mBorderHoverColour = readColour("border-hover-color", mBorderHoverColour);
    mHitTestRadius = readFloat("hittest-radius", mHitTestRadius);
    mCenterColour = readColour("center-color", mCenterColour);
    mCenterHoverColour = readColour("center-hover-color", mCenterHoverColour);
    if (!IsSetColour(mCenterHoverColour))
        mCenterHoverColour = mCenterColour;
    mCenterValueColour = readColour("center-value-color", mCenterValueColour);
    mCenterValueMinColour = readColour("center-value-min-color", mCenterValueColour);
    mCenterValueMaxColour = readColour("center-value-max-color", mCenterValueColour);
    mCenterValueThickness = readFloat("center-value-thickness", mCenterValueThickness);
    mCenterValueWidth = readFloat("center-value-width", mCenterValueWidth);
    mCenterValueStart = readFloat("center-value-start", mCenterValueStart);
    mRoundedCenterValue = readBool("rounded-center-value", mRoundedCenterValue);
    mCenterTextDisplay = readBool("center-text-display", mCenterTextDisplay);
    mCenterTextDisplayValue = readBool("center-text-display-value", mCenterTextDisplayValue);
    mCenterText = XMLUtils::GetExpandedAttribute(node, "center-text", shared, mCenterText, style);
    mCenterTextColour = readColour("center-text-color", mCenterTextColour);
    mCenterTextSize = readFloat("center-text-size", mCenterTextSize);
    mFeaturesInterceptCenter = readBool("features-intercept-center", mFeaturesInterceptCenter);
    mCenterSize = readFloat("center-size", 0.0f);
    mHoverCenterSize = readFloat("hover-center-size", mCenterSize);

    mHasVisibleCenter =
        IsSetColour(mCenterColour) || IsSetColour(mCenterHoverColour) || IsSetColour(mCenterValueColour);
    const auto complete = [](float& centre, float& ring) {
        if (centre == 0.0f)
        {
            if (ring == 0.0f)
                ring = 0.4f;
            centre = 0.94f - ring;
        }
        else if (ring == 0.0f)
        {
            ring = 0.94f - centre;
        }
    };
    complete(mCenterSize, mRingThickness);
    complete(mHoverCenterSize, mHoverRingThickness);
}

bool SoftKnob::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    const auto colourSlot = [&](auto apply) {
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this, apply](const std::string& t) {
                         apply(HexColour(t));
                         repaint();
                     }));
        return true;
    };
    if (name == "SetCenterText")
    {
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         mCenterText = text;
                         repaint();
                     }));
        return true;
    }
    if (name == "ShowSpanOutline")
    {
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int) { repaint(); }));
        return true;
    }
    if (name == "SetRingHoverColor")
        return colourSlot([this](juce::Colour c) { mRingHoverColour = c; });
    if (name == "SetCenterTextColor")
        return colourSlot([this](juce::Colour c) { mCenterTextColour = c; });
    if (name == "SetBorderHoverColor")
        return colourSlot([this](juce::Colour c) { mBorderHoverColour = c; });
    if (name == "SetCenterValueColor")
        return colourSlot(
            [this](juce::Colour c) { mCenterValueColour = mCenterValueMinColour = mCenterValueMaxColour = c; });
    return ISlider::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ geometry

float SoftKnob::HalfSize() const
{
    return static_cast<float>(std::min(getHeight() / 2, getWidth() / 2));
}

namespace
{
float HoverForm(bool animated, float amount, bool hovered, float normal, float hover)
{
    if (animated)
        return normal + (hover - normal) * amount;
    return hovered ? hover : normal;
}
} // namespace

float SoftKnob::EffectiveRadius() const
{
    return HoverForm(mHoverAnimation, mHoverAmount, IsHoveredOrDragged(), mRadius, mHoverRadius);
}

float SoftKnob::EffectiveRingThickness() const
{
    return HoverForm(mHoverAnimation, mHoverAmount, IsHoveredOrDragged(), mRingThickness, mHoverRingThickness);
}

float SoftKnob::EffectiveCenterSize() const
{
    return HoverForm(mHoverAnimation, mHoverAmount, IsHoveredOrDragged(), mCenterSize, mHoverCenterSize);
}

juce::Rectangle<float> SoftKnob::GetPositionForValue(float position, float size, float /*reference*/)
{
    const float v = std::clamp(position, 0.0f, 1.0f);
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    const juce::Point<float> at = PointAt(centre, 0.8f * HalfSize() * EffectiveRadius(), AngleOf(v));
    return juce::Rectangle<float>(size, size).withCentre(at);
}

bool SoftKnob::hitTest(int x, int y)
{
    bool clicksSelf = false;
    bool clicksChildren = false;
    getInterceptsMouseClicks(clicksSelf, clicksChildren);
    if (!clicksSelf)
    {
        if (!clicksChildren)
            return false;
        for (int index = getNumChildComponents(); --index >= 0;)
        {
            juce::Component* child = getChildComponent(index);
            if (!child->isVisible())
                continue;
            const juce::Point<int> inChild = child->getLocalPoint(this, juce::Point<int>(x, y));
            if (child->getLocalBounds().contains(inChild) && child->hitTest(inChild.x, inChild.y))
                return HitsWithinRadius(x, y);
        }
        return false;
    }
    return HitsWithinRadius(x, y);
}

bool SoftKnob::HitsWithinRadius(int x, int y) const
{
    if (mHitTestRadius <= 0.0f)
        return true;
    // Whole pixels of distance count: a point 30.02 away is inside a limit of 30.
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float distance = std::floor(std::hypot(static_cast<float>(x) - w * 0.5f, static_cast<float>(y) - h * 0.5f));
    return distance <= std::min(w * 0.5f, h * 0.5f) * mHitTestRadius;
}

// ------------------------------------------------------------------ mouse zones

void SoftKnob::mouseMove(const juce::MouseEvent& event)
{
    ISlider::mouseMove(event);
    if (!mHasVisibleCenter)
        return;
    const int own = GetCurrentParamId();
    const int saved = mHoverZone;
    mHoverZone = 2;
    int candidate = own;
    HandleMouseEvent(kMouseMove, event, candidate);
    mHoverZone = saved;
    int zone = 2;
    int chosen = own;
    if (candidate != own)
    {
        const float h = HalfSize();
        const float ringInner = h * (1.0f - EffectiveRingThickness()) * EffectiveRadius();
        const float centreRadius = h * EffectiveCenterSize() * EffectiveRadius();
        const float boundary = (ringInner + centreRadius) / 2.0f;
        const float cx = static_cast<float>(getWidth()) * 0.5f;
        const float cy = static_cast<float>(getHeight()) * 0.5f;
        const float d = event.position.getDistanceFrom({cx, cy});
        const float phi = std::atan2(event.position.x - cx, cy - event.position.y);
        if (d >= boundary && std::fabs(phi) <= mAngle + 0.1f)
        {
            zone = 1;
            chosen = candidate;
        }
        else
        {
            zone = 0;
        }
    }
    mMouseParamId = chosen;
    if (zone == mHoverZone)
        return;
    mHoverZone = zone;
    setMouseCursor(zone == 1 && PassesDisabledGate() ? juce::MouseCursor::UpDownResizeCursor
                                                     : juce::MouseCursor::NormalCursor);
    repaint();
}

void SoftKnob::mouseEnter(const juce::MouseEvent& event)
{
    if (PassesDisabledGate())
        ISlider::mouseEnter(event);
    if (mHasVisibleCenter && !(mCenterColour == mCenterHoverColour && !IsSetColour(mRingHoverColour)))
        repaint();
}

void SoftKnob::mouseExit(const juce::MouseEvent& event)
{
    ISlider::mouseExit(event);
    if (!mHasVisibleCenter)
        return;
    mHoverZone = 2;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

bool SoftKnob::HandleMouseEvent(int /*kind*/, const juce::MouseEvent& /*event*/, int& paramId)
{
    if (mHasVisibleCenter && mHoverZone == 0)
        paramId = GetCurrentParamId();
    return false;
}

bool SoftKnob::FeaturesHandleMouse() const
{
    return mFeaturesInterceptCenter || !mHasVisibleCenter || mHoverZone != 0;
}

bool SoftKnob::IsValueAreaHovered() const
{
    if (!PassesDisabledGate())
        return false;
    return mHoverZone == 1;
}

// ------------------------------------------------------------------ painting

void SoftKnob::PaintArc(juce::Graphics& g, juce::Colour colour, bool fill, bool clamp, float start, float length,
                        float radiusFactor, float thickness, float strokeWidth, float glow)
{
    if (radiusFactor <= 0.0f || colour.getAlpha() == 0)
        return;
    const float a0 = start + std::min(length, 0.0f);
    const float a1 = a0 + std::fabs(length);
    float t0 = AngleOf(a0);
    float t1 = AngleOf(a1);
    if (clamp)
    {
        t0 = std::clamp(t0, -mLeftAngle, mAngle);
        t1 = std::clamp(t1, -mLeftAngle, mAngle);
    }
    if (!mRingDiscrete && t0 == t1)
        return;
    const float radius = EffectiveRadius() * radiusFactor * HalfSize();
    const float h = static_cast<float>(getHeight());
    const float initial = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : h;
    const float glowRadius = initial > 0.0f ? h * glow / initial : 0.0f;
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, h * 0.5f);
    g.setColour(colour);
    juce::Path path;
    if (mRingDiscrete)
    {
        DeclarativeUI::IParameterController* painted = GetParamController(mParamIdxToPaint);
        const int count = mRingDiscreteNbValues != 0 ? mRingDiscreteNbValues
                                                     : (painted != nullptr ? painted->GetNbDiscreteValues() : 0);
        const float step = count == 1 ? 1.0f : (count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f);
        const float diameter = initial > 0.0f ? h * mRingDiscreteValuesRadius / initial : 0.0f;
        if (a1 >= 0.0f && step > 0.0f)
            for (float q = 0.0f; q <= a1 + 1e-6f; q += step)
                path.addEllipse(
                    juce::Rectangle<float>(diameter, diameter).withCentre(PointAt(centre, radius, AngleOf(q))));
        g.fillPath(path);
        return;
    }
    if (mRingRoundedCorners)
    {
        const float width = radius * thickness;
        const float r = radius * (1.0f - thickness / (2.0f * radiusFactor));
        path.addCentredArc(centre.x, centre.y, r, r, 0.0f, t0, t1, true);
        if (glowRadius > 0.0f)
            ALookAndFeel::GetInstance()->StrokePathWithGlow(g, path, colour, width, glowRadius + width);
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        return;
    }
    path.addPieSegment(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, t0, t1,
                       1.0f - thickness / radiusFactor);
    if (glowRadius > 0.0f)
        ALookAndFeel::GetInstance()->FillPathWithGlow(g, path, colour, glowRadius);
    g.setColour(colour);
    if (fill)
        g.fillPath(path);
    else
        g.strokePath(path, juce::PathStrokeType(strokeWidth));
}

void SoftKnob::PaintRing(juce::Graphics& g)
{
    const float span = mBackgroundSpanMax - mBackgroundSpanMin;
    const float o = mRingOutlineThickness;
    const float t = EffectiveRingThickness();
    if (o > 0.0f)
    {
        PaintArc(g, mRingOutlineColour, true, true, mBackgroundSpanMin, span, 1.0f, o + t, 1.0f);
        PaintArc(g, mRingOutlineColour, true, true, mBackgroundSpanMin, span, 1.0f + o, t, 1.0f);
    }
    PaintArc(g, mDrawable.GetBackground().GetColour(), true, true, mBackgroundSpanMin, span, 1.0f, t, 1.0f);
}

void SoftKnob::PaintBackgroundImage(juce::Graphics& g)
{
    const juce::Image image = GetKeyImage("bg-image");
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
}

void SoftKnob::PaintCenter(juce::Graphics& g, bool centreHovered)
{
    const juce::Colour colour = centreHovered ? mCenterHoverColour : mCenterColour;
    const float rc = CenterRadius();
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    if (colour.getAlpha() != 0)
    {
        g.setColour(colour);
        g.fillEllipse(centre.x - rc, centre.y - rc, 2.0f * rc, 2.0f * rc);
    }
    PaintCenterText(g);
    PaintCenterValue(g);
}

void SoftKnob::PaintCenterValue(juce::Graphics& g)
{
    if (!IsSetColour(mCenterValueColour))
        return;
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    const float v = std::clamp(mLastPaintedValue, 0.0f, 1.0f);
    const float angle = AngleOf(v);
    const float rm = 1.05f * CenterRadius();
    const float r0 = (1.0f - mCenterValueStart) * rm;
    const float r1 = (1.0f - (mCenterValueStart + mCenterValueWidth)) * rm;
    const juce::Colour marker = v >= 0.5f ? mCenterValueColour.interpolatedWith(mCenterValueMaxColour, 2.0f * v - 1.0f)
                                          : mCenterValueColour.interpolatedWith(mCenterValueMinColour, 1.0f - 2.0f * v);
    juce::Path line;
    line.startNewSubPath(PointAt(centre, r0, angle));
    line.lineTo(PointAt(centre, r1, angle));
    g.setColour(marker);
    g.strokePath(
        line, juce::PathStrokeType(mCenterValueThickness * rm, juce::PathStrokeType::mitered,
                                   mRoundedCenterValue ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
}

void SoftKnob::PaintCenterText(juce::Graphics& g)
{
    if (!mCenterTextDisplay)
        return;
    const float height = mCenterTextSize < 0.0f ? static_cast<float>(getWidth()) : mCenterTextSize * GetRenderScale();
    const std::string text = mCenterTextDisplayValue ? GetValueText(GetEntryParamId(mParamIdxToPaint)) : mCenterText;
    g.setColour(mCenterTextColour);
    g.setFont(juce::Font(std::max(height, 0.1f)));
    g.drawText(juce::String::fromUTF8(text.c_str()), getLocalBounds(), juce::Justification::centred, false);
}

void SoftKnob::PaintBackground(juce::Graphics& g)
{
    PaintBackgroundImage(g);
    const float t = EffectiveRingThickness();
    if (mMaxAngleColour.getAlpha() != 0)
    {
        PaintArc(g, mMaxAngleColour, true, false, 0.0f, 0.016f, 1.15f + 1.5f * t, 1.5f * t, 1.0f);
        PaintArc(g, mMaxAngleColour, true, false, 0.984f, 0.016f, 1.15f + 1.5f * t, 1.5f * t, 1.0f);
    }
    const bool hovered = IsHoveredOrDragged();
    const bool enabled = !IsDisabledInTree();
    const bool centreHovered = enabled && hovered && mHoverZone != 1;
    PaintRing(g);
    if (mDrawable.IsBorderVisible())
    {
        juce::Colour border = mDrawable.GetBorder().GetColour();
        if (PassesDisabledGate() && hovered && mHoverZone != 0 && IsSetColour(mBorderHoverColour))
            border = mBorderHoverColour;
        const float width = std::max(mDrawable.GetBorder().GetThickness() * GetRenderScale(), 0.1f);
        if (border.getAlpha() != 0)
            PaintArc(g, border, false, true, 0.0f, 1.0f, 1.0f, t, width);
    }
    if (mMainValueDisplayState != 2)
    {
        const juce::Colour span = hovered && IsSetColour(mRingHoverColour)
                                      ? mRingHoverColour
                                      : GetCurrentStateDrawable().GetForeground().GetColour();
        const float v = std::clamp(mLastPaintedValue, 0.0f, 1.0f);
        if (mBipolar)
            PaintArc(g, span, true, true, 0.5f, v - 0.5f, 1.0f, t, 1.0f, mSpanGlow);
        else if (mReverseRingDrawing)
            PaintArc(g, span, true, true, 1.0f, v - 1.0f, 1.0f, t, 1.0f, mSpanGlow);
        else
            PaintArc(g, span, true, true, 0.0f, v, 1.0f, t, 1.0f, mSpanGlow);
    }
    PaintCenter(g, centreHovered);
    if (IsDisabledInTree())
    {
        const juce::Colour tint(0xD4555555u);
        PaintArc(g, tint, true, true, 0.0f, 1.0f, 1.0f, t, 1.0f);
    }
}

// ------------------------------------------------------------------ feature hooks

void SoftKnob::DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                             float length)
{
    const juce::Colour colour = second.getAlpha() != 0 ? first.overlaidWith(second) : first;
    PaintArc(g, colour, true, true, start, length, 1.0f, mInnerRingThickness, 1.0f);
    if (mirrored)
        PaintArc(g, colour, true, true, start, -length, 1.0f, mInnerRingThickness, 1.0f);
}

void SoftKnob::DrawValueRange(juce::Graphics& g, juce::Colour first, juce::Colour second, int /*flags*/, float from,
                              float to)
{
    const juce::Colour colour = second.getAlpha() != 0 ? first.overlaidWith(second) : first;
    PaintArc(g, colour, true, true, from, to - from, 1.0f, EffectiveRingThickness(), 1.0f);
}

void SoftKnob::DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int /*paramId*/,
                               float position)
{
    const juce::Colour colour = second.getAlpha() != 0 ? first.overlaidWith(second) : first;
    PaintArc(g, colour, true, true, position - mValueMarkerWidth * 0.5f, mValueMarkerWidth, 1.0f,
             EffectiveRingThickness(), 1.0f);
}
const DeclarativeUI::AttributesMap& SoftKnob::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(ISlider::GetAttributesMap(), "softknob");
        Field(built, "angle", &SoftKnob::mAngle, 2.670354f, true);
        Field(built, "radius", &SoftKnob::mRadius, 1.0f, true);
        Field(built, "ring-thickness", &SoftKnob::mRingThickness, 0.4f, true);
        Field(built, "inner-ring-thickness", &SoftKnob::mInnerRingThickness, 0.133f, true);
        Field(built, "ring-rounded-corners", &SoftKnob::mRingRoundedCorners, false, true);
        Field(built, "ring-outline-thickness", &SoftKnob::mRingOutlineThickness, 0.0f, true);
        Field(built, "ring-outline-color", &SoftKnob::mRingOutlineColour, juce::Colour(0xFF808080u), true);
        Field(built, "bipolar", &SoftKnob::mBipolar, false, true);
        Field(built, "value-marker-width", &SoftKnob::mValueMarkerWidth, 0.03f, true);
        Field(built, "max-angle-color", &SoftKnob::mMaxAngleColour, juce::Colour(kUnsetColour), true);
        Field(built, "border-hover-color", &SoftKnob::mBorderHoverColour, juce::Colour(kUnsetColour), true);
        Field(built, "center-size", &SoftKnob::mCenterSize, 0.0f, true);
        Field(built, "center-value-thickness", &SoftKnob::mCenterValueThickness, 0.2f, true);
        Field(built, "center-value-width", &SoftKnob::mCenterValueWidth, 0.6f, true);
        Field(built, "center-value-start", &SoftKnob::mCenterValueStart, 0.0f, true);
        Field(built, "rounded-center-value", &SoftKnob::mRoundedCenterValue, false, true);
        Field(built, "center-text-display", &SoftKnob::mCenterTextDisplay, false, true);
        Field(built, "center-text-display-value", &SoftKnob::mCenterTextDisplayValue, false, true);
        Field(built, "center-text", &SoftKnob::mCenterText, std::string(), true);
        Field(built, "center-text-color", &SoftKnob::mCenterTextColour, juce::Colour(0xFFFFFFFFu), true);
        Field(built, "center-text-size", &SoftKnob::mCenterTextSize, 20.0f, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
