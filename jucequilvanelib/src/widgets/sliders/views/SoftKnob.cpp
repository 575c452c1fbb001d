#include "widgets/sliders/views/SoftKnob.h"

#include "DeclarativeUI/ComponentColours.h"
#include "widgets/sliders/views/SlotColour.h"

#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "ALookAndFeel.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "graphics/PathShadow.h"
#include "CException.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <array>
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
juce::Point<float> PointAt(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

/** The stops a gradient paints with: its own, or the base colour's defaults
    when it has fewer than two. */
std::vector<Gradient::Stop> PaintedStops(const Gradient& gradient, juce::Colour base)
{
    if (gradient.mStops.empty())
        return {{0.0f, base.withMultipliedBrightness(0.9f)}, {1.0f, base.withMultipliedBrightness(1.1f)}};
    if (gradient.mStops.size() == 1)
        return {{0.0f, base}, {1.0f, gradient.mStops.front().colour}};
    return gradient.mStops;
}

/** The gradient laid along an arc from angle t0 to t1 at a radius: a sweep
    starts at t0 and its colours take the arc's share of the turn (the last
    colour holds past it); a linear or radial gradient runs from the point at
    t0 to the point at t1. A backwards arc runs the colours the other way. */
Gradient FitToArc(const Gradient& source, juce::Colour base, juce::Rectangle<float> bounds, juce::Point<float> centre,
                  float radius, float t0, float t1, bool backwards)
{
    const auto proportion = [&bounds](juce::Point<float> p) {
        return juce::Point<float>(bounds.getWidth() > 0.0f ? (p.x - bounds.getX()) / bounds.getWidth() : 0.0f,
                                  bounds.getHeight() > 0.0f ? (p.y - bounds.getY()) / bounds.getHeight() : 0.0f);
    };
    Gradient fitted = source;
    if (source.mType != Gradient::Type::Angular)
    {
        juce::Point<float> from = PointAt(centre, radius, t0);
        juce::Point<float> to = PointAt(centre, radius, t1);
        if (backwards)
            std::swap(from, to);
        fitted.mStart = proportion(from);
        fitted.mEnd = proportion(to);
        return fitted;
    }
    fitted.mStart = proportion(centre);
    fitted.mEnd = proportion(PointAt(centre, radius, t0));
    std::vector<Gradient::Stop> stops = PaintedStops(source, base);
    if (backwards)
    {
        for (Gradient::Stop& stop : stops)
            stop.position = 1.0f - stop.position;
        std::reverse(stops.begin(), stops.end());
    }
    const float share = std::fabs(t1 - t0) / juce::MathConstants<float>::twoPi;
    std::vector<Gradient::Stop> scaled;
    for (const Gradient::Stop& stop : stops)
    {
        const float position = stop.position * share;
        if (position <= 1.0f)
        {
            scaled.push_back({position, stop.colour});
            continue;
        }
        // Cut at the end of the turn with the colour there.
        if (!scaled.empty() && scaled.back().position < 1.0f)
        {
            const float span = position - scaled.back().position;
            const float k = span > 0.0f ? (1.0f - scaled.back().position) / span : 0.0f;
            scaled.push_back({1.0f, scaled.back().colour.interpolatedWith(stop.colour, k)});
        }
        break;
    }
    fitted.mStops = scaled;
    return fitted;
}
} // namespace

SoftKnob::SoftKnob(const std::string& name, const ISliderAttribute& settings,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : ISlider(name, settings, generator, paramIds)
{
    // Shown but of no radius until attributes say otherwise (reading XML turns
    // a shadow off unless its attribute asks for it).
    mRingInnerShadow.mEnabled = true;
    mRingDropShadow.mEnabled = true;
    mCenterValueDropShadow.mEnabled = true;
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
    Gradient::LoadFromXML(mRingGradient, node, style, shared, GetName(), "ring-");
    mRingGradientFit = readBool("ring-gradient-fit", mRingGradientFit);
    mRingRoundedCorners = readBool("ring-rounded-corners", mRingRoundedCorners);
    mRingDiscrete = readBool("ring-discrete", mRingDiscrete);
    mRingDiscreteNbValues =
        XMLUtils::GetIntAttributeMax("ring-discrete-nb-values", node, style, shared, mRingDiscreteNbValues, INT_MAX);
    mRingDiscreteValuesRadius = readFloat("ring-discrete-values-radius", mRingDiscreteValuesRadius);
    mSpanGlow = readFloat("span-glow", mSpanGlow);
    mShowSpanOutline = readBool("show-span-outline", mShowSpanOutline);
    mSpanHoverGlow = readFloat("span-hover-glow", mSpanGlow);
    mValueMarkerRounded = readBool("value-marker-rounded", mValueMarkerRounded);
    mHoverColourOnRing = readBool("hover-color-on-ring", mHoverColourOnRing);
    mBipolarSideOpacity = readFloat("bipolar-side-opacity", mBipolarSideOpacity);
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
    mCenterTextSignedPercent = readBool("center-text-signed-percent", mCenterTextSignedPercent);
    mCenterTextValueUnitDisplay = readBool("center-text-value-unit-display", mCenterTextValueUnitDisplay);
    mCenterTextValueDisplayMapping = readBool("center-text-value-display-mapping", mCenterTextValueDisplayMapping);
    mCenterText = XMLUtils::GetExpandedAttribute(node, "center-text", shared, mCenterText, style);
    mCenterTextColour = readColour("center-text-color", mCenterTextColour);
    mCenterTextSize = readFloat("center-text-size", mCenterTextSize);
    mFeaturesInterceptCenter = readBool("features-intercept-center", mFeaturesInterceptCenter);
    mRingOutline3D = readBool("ring-outline-3D", false);
    mCenterTextAutoRotate = readBool("center-text-auto-rotate", mCenterTextAutoRotate);
    // The font is looked up only for a knob that shows a text.
    if (mCenterTextDisplay)
        mCenterTextFont = AFont::GetInstance()->LoadTypeface(
            XMLUtils::GetExpandedAttribute(node, "center-text-font", shared, "Quilvane.ttf", style));
    mCenterGradientOn = readBool("center-gradient", false);
    Gradient::LoadFromXML(mCenterGradient, node, style, shared, GetName(), "center-");
    mCenterValueDisplayAsIcon = readBool("center-value-display-as-icon", false);
    if (XMLUtils::FindAttributeWithFallback("center-value-icon-color", node, style) != nullptr)
    {
        mCenterValueIconColour = readColour("center-value-icon-color", mCenterValueIconColour);
        mCenterValueIconFont = AFont::GetInstance()->LoadTypeface("Quilvane.ttf");
    }
    mCenterValueIconText =
        XMLUtils::GetExpandedAttribute(node, "center-value-icon-text", shared, mCenterValueIconText, style);
    mCenterValueIconSize = readFloat("center-value-icon-size", mCenterValueIconSize);
    mCenterValueIconPosition = readFloat("center-value-icon-position", mCenterValueIconPosition);
    const auto readOutline = [&](const std::string& prefix, CenterOutline& outline, bool gradientDefault,
                                 bool hoverFallsBack) {
        outline.thickness = readFloat(prefix.c_str(), outline.thickness);
        outline.contrast = readFloat((prefix + "-contrast").c_str(), outline.contrast);
        outline.gradient = readBool((prefix + "-gradient").c_str(), gradientDefault);
        outline.followValue = readBool((prefix + "-gradient-follow-value").c_str(), false);
        outline.gradientSize = readFloat((prefix + "-gradient-size").c_str(), outline.gradientSize);
        outline.gradientAngle = readFloat((prefix + "-gradient-angle").c_str(), outline.gradientAngle);
        outline.startColour = readColour((prefix + "-gradient-start-color").c_str(), outline.startColour);
        outline.endColour = readColour((prefix + "-gradient-end-color").c_str(), outline.endColour);
        outline.colour = readColour((prefix + "-color").c_str(), outline.colour);
        outline.hoverColour =
            readColour((prefix + "-hover-color").c_str(), hoverFallsBack ? outline.colour : outline.hoverColour);
    };
    readOutline("center-outline", mCenterOutline, true, true);
    readOutline("center-outer-outline", mCenterOuterOutline, false, false);
    readOutline("center-extra-outline", mCenterExtraOutline, false, false);
    mCenterShadow = readBool("center-shadow", false);
    mCenterHoverShadow = readBool("center-hover-shadow", mCenterShadow);
    const std::string element(node->name(), node->name_size());
    // The index of an enumeration's text among its three names.
    const auto choose = [&element](const std::string& text, const std::array<const char*, 3>& names, const char* what) {
        for (int i = 0; i < 3; ++i)
            if (text == names[static_cast<std::size_t>(i)])
                return i;
        throw CException(element + ": unknown " + what + " : '" + text + "'",
                         "jucequilvanelib/src/widgets/sliders/views/SoftKnob", __LINE__);
    };
    const auto readPosition = [&](const char* name, int fallback) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
        return attribute == nullptr
                   ? fallback
                   : choose(attribute->value(), {"under-everything", "over-outlines", "over-outlines-ring"},
                            "center-shadow-position");
    };
    mCenterShadowPosition = readPosition("center-shadow-position", kUnderEverything);
    mCenterPosition = readPosition("center-position", kOverOutlinesRing);
    mShadowColour = readColour("shadow-color", mShadowColour);
    mShadowOffsetXFactor = readFloat("shadow-offset-x-factor", mShadowOffsetXFactor);
    mShadowOffsetYFactor = readFloat("shadow-offset-y-factor", mShadowOffsetYFactor);
    mCenterShadowSize = readFloat("center-shadow-size", mCenterShadowSize);
    mShadowHoverColour = readColour("shadow-hover-color", mShadowColour);
    mCenterNoise = readBool("center-noise", false);
    if (mCenterNoise)
    {
        const auto* texture = XMLUtils::FindAttributeWithFallback("center-noise-texture", node, style);
        XMLUtils::RequireAttribute(texture, __FILE__, __LINE__, "center-noise-texture", GetName());
        GetImages().SetImageAttribute("center-noise-texture",
                                      XMLUtils::GetExpandedAttribute(node, "center-noise-texture", shared, "", style));
        mCenterNoiseAlpha = readFloat("center-noise-alpha", 1.0f);
    }
    const auto readRingPosition = [&](const char* name) {
        return choose(XMLUtils::GetExpandedAttribute(node, name, shared, "all", style),
                      {"all", "foreground", "background"}, "ring shadow position");
    };
    mRingInnerShadowPosition = readRingPosition("ring-inner-shadow-position");
    mRingDropShadowPosition = readRingPosition("ring-drop-shadow-position");
    ShadowEffect::ParseFromXML(mRingInnerShadow, node, style, shared, "ring-inner-");
    ShadowEffect::ParseFromXML(mRingDropShadow, node, style, shared, "ring-drop-");
    ShadowEffect::ParseFromXML(mCenterValueDropShadow, node, style, shared, "center-value-drop-");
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
                         apply(SlotColourFromText(t));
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
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int show) {
                         mShowSpanOutline = show != 0;
                         repaint();
                     }));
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
                        float radiusFactor, float thickness, float strokeWidth, float glow, const Gradient* gradient,
                        bool gradientFit)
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
    const auto setFill = [&] {
        g.setColour(colour);
        if (gradient == nullptr)
            return;
        const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
        if (gradientFit)
            g.setFillType(Gradient::ToFillType(
                FitToArc(*gradient, colour, bounds, centre, radius, t0, t1, length < 0.0f), bounds, colour));
        else
            g.setFillType(Gradient::ToFillType(*gradient, bounds, colour));
    };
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
        setFill();
        g.strokePath(path, juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        return;
    }
    path.addPieSegment(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, t0, t1,
                       1.0f - thickness / radiusFactor);
    if (glowRadius > 0.0f)
        ALookAndFeel::GetInstance()->FillPathWithGlow(g, path, colour, glowRadius);
    juce::Path band;
    const float middle = radius * (1.0f - thickness / (2.0f * radiusFactor));
    band.addCentredArc(centre.x, centre.y, middle, middle, 0.0f, t0, t1, true);
    const bool foreground = colour == ADrawable::GetForeground().GetColour();
    const auto shadowOf = [&](const ShadowEffect& shadow, int position) {
        if (position == kAllArcs || (position == kForegroundArcs) == foreground)
            PaintArcShadow(g, shadow, band, false, radius * thickness);
    };
    // A drop shadow lies under its arc (drawn after, it would darken it); an inner one over it.
    shadowOf(mRingDropShadow, mRingDropShadowPosition);
    setFill();
    if (fill)
        g.fillPath(path);
    else
        g.strokePath(path, juce::PathStrokeType(strokeWidth));
    shadowOf(mRingInnerShadow, mRingInnerShadowPosition);
}

void SoftKnob::PaintArcShadow(juce::Graphics& g, const ShadowEffect& shadow, const juce::Path& path, bool roundedCaps,
                              float width)
{
    const float scale = GetRenderScale();
    const int radius = static_cast<int>(shadow.mRadius * scale);
    if (!shadow.mEnabled || shadow.mColour.getAlpha() == 0 || radius <= 0)
        return;
    juce::Path outline;
    juce::PathStrokeType(width, juce::PathStrokeType::mitered,
                         roundedCaps ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath(outline, path);
    const juce::Point<int> offset(static_cast<int>(static_cast<float>(shadow.mOffset.x) * scale),
                                  static_cast<int>(static_cast<float>(shadow.mOffset.y) * scale));
    const juce::Graphics::ScopedSaveState state(g);
    ShadowRenderer::DrawPath(g, outline, shadow.mColour, radius, offset, shadow.mInside);
}

void SoftKnob::PaintRing(juce::Graphics& g)
{
    const float span = mBackgroundSpanMax - mBackgroundSpanMin;
    const float o = mRingOutlineThickness;
    const float t = EffectiveRingThickness();
    const juce::Colour c = mRingOutlineColour;
    if (o > 0.0f && !mRingOutline3D)
    {
        PaintArc(g, c, true, true, mBackgroundSpanMin, span, 1.0f, o + t, 1.0f);
        PaintArc(g, c, true, true, mBackgroundSpanMin, span, 1.0f + o, t, 1.0f);
    }
    else if (o > 0.0f)
    {
        // Lit along the inner edge, then the outer one, fading out at a
        // quarter and at three quarters of the sweep.
        const float twoPi = 2.0f * juce::MathConstants<float>::pi;
        const float g0 = std::clamp(AngleOf(mBackgroundSpanMin), -mLeftAngle, mAngle) / twoPi + 0.5f;
        const float g1 = std::clamp(AngleOf(mBackgroundSpanMax), -mLeftAngle, mAngle) / twoPi + 0.5f;
        const float d = g1 - g0;
        const juce::Colour clear(0x00000000u);
        Gradient sweep;
        sweep.mType = Gradient::Type::Angular;
        sweep.mStart = {0.5f, 0.5f};
        sweep.mEnd = {0.5f, 1.0f};
        sweep.mStops = {{0.0f, c}, {g0, c},  {g0 + d / 4.0f, clear}, {g0 + d / 2.0f, c}, {g0 + 3.0f * d / 4.0f, clear},
                        {g1, c},   {1.0f, c}};
        PaintArc(g, c, true, true, mBackgroundSpanMin, 0.75f * span, 1.0f, o + t, 1.0f, 0.0f, &sweep);
        PaintArc(g, c, true, true, mBackgroundSpanMin + 0.75f * span, 0.25f * span, 1.0f + o, o + t, 1.0f, 0.0f,
                 &sweep);
    }
    PaintArc(g, ADrawable::GetBackground().GetColour(), true, true, mBackgroundSpanMin, span, 1.0f, t, 1.0f);
}

void SoftKnob::PaintBackgroundImage(juce::Graphics& g)
{
    const juce::Image image = GetImages().GetKeyImage("bg-image");
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
}

float SoftKnob::ShownValue() const
{
    return std::clamp(mLastPaintedValue, 0.0f, 1.0f);
}

juce::Colour SoftKnob::Tinted(juce::Colour colour) const
{
    const juce::Colour tint = DeclarativeUI::GetDisabledTint(*this);
    return IsDisabledInTree() && tint.getAlpha() != 0 ? colour.overlaidWith(tint) : colour;
}

juce::Path SoftKnob::CenterDisc() const
{
    const float rc = CenterRadius();
    const juce::Point<float> c(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    const float k = 0.55f * rc;
    juce::Path disc;
    disc.startNewSubPath(c.x, c.y - rc);
    disc.cubicTo(c.x + k, c.y - rc, c.x + rc, c.y - k, c.x + rc, c.y);
    disc.cubicTo(c.x + rc, c.y + k, c.x + k, c.y + rc, c.x, c.y + rc);
    disc.cubicTo(c.x - k, c.y + rc, c.x - rc, c.y + k, c.x - rc, c.y);
    disc.cubicTo(c.x - rc, c.y - k, c.x - k, c.y - rc, c.x, c.y - rc);
    disc.closeSubPath();
    return disc;
}

void SoftKnob::PaintCenterShadow(juce::Graphics& g, bool hovered)
{
    if (!mCenterShadow && !(hovered && mCenterHoverShadow))
        return;
    const float s = GetRenderScale();
    const int ox = static_cast<int>(std::lround(mShadowOffsetXFactor * s));
    const int oy = static_cast<int>(std::lround(mShadowOffsetYFactor * s));
    int radius = mCenterShadowSize > 0.0f ? static_cast<int>(mCenterShadowSize * s) : (ox + oy) / 2;
    if (mCenterShadowSize <= 0.0f && radius < 2)
        radius = 1;
    PathShadow shadow{hovered ? mShadowHoverColour : mShadowColour, radius, {ox, oy}, false};
    shadow.DrawForPath(g, CenterDisc());
}

void SoftKnob::PaintCenterOutline(juce::Graphics& g, const CenterOutline& outline, float thickness, juce::Colour base,
                                  bool hovered)
{
    const float rc = CenterRadius();
    const juce::Point<float> c(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    if (outline.gradient)
    {
        const float k = 1.0f / (outline.contrast + 1.0f);
        const auto channel = [k](juce::uint8 value, bool lighter) {
            const float v = static_cast<float>(value);
            return static_cast<juce::uint8>(lighter ? 255.0f - (255.0f - v) * k : v * k);
        };
        const juce::Colour light = IsSetColour(outline.startColour)
                                       ? outline.startColour
                                       : juce::Colour(channel(base.getRed(), true), channel(base.getGreen(), true),
                                                      channel(base.getBlue(), true), base.getAlpha());
        const juce::Colour dark = IsSetColour(outline.endColour)
                                      ? outline.endColour
                                      : juce::Colour(channel(base.getRed(), false), channel(base.getGreen(), false),
                                                     channel(base.getBlue(), false), base.getAlpha());
        const float f = outline.followValue ? ShownValue() : 0.5f;
        const float alpha =
            juce::MathConstants<float>::pi * outline.gradientAngle + std::clamp(AngleOf(f), -mLeftAngle, mAngle);
        g.setGradientFill(juce::ColourGradient(dark, PointAt(c, rc, alpha + juce::MathConstants<float>::pi), light,
                                               PointAt(c, rc, alpha), false));
    }
    else
        g.setColour(hovered ? outline.hoverColour : outline.colour);
    g.drawEllipse(c.x - rc, c.y - rc, 2.0f * rc, 2.0f * rc, thickness * rc);
}

void SoftKnob::PaintCenterOuterOutlines(juce::Graphics& g, bool hovered, juce::Colour base)
{
    const float centre = mCenterOutline.thickness;
    const float outer = mCenterOuterOutline.thickness;
    if (mCenterExtraOutline.thickness > 0.0f)
        PaintCenterOutline(g, mCenterExtraOutline, mCenterExtraOutline.thickness + outer + centre, base, hovered);
    if (outer > 0.0f)
        PaintCenterOutline(g, mCenterOuterOutline, outer + centre, base, hovered);
}

void SoftKnob::PaintCenter(juce::Graphics& g, bool centreHovered)
{
    const bool interactive = PassesDisabledGate();
    const juce::Colour learn = interactive ? GetPaintedLearnColour() : juce::Colour(kUnsetColour);
    const juce::Colour own = centreHovered ? mCenterHoverColour : mCenterColour;
    bool drawn = true;
    juce::Colour colour = own;
    if (own.getAlpha() != 0)
        colour = learn.getAlpha() != 0 ? own.overlaidWith(learn) : own;
    else if (mCenterGradientOn && std::any_of(mCenterGradient.mStops.begin(), mCenterGradient.mStops.end(),
                                              [](const Gradient::Stop& stop) { return stop.colour.getAlpha() != 0; }))
        colour = learn;
    else
        drawn = false;
    if (drawn)
    {
        colour = Tinted(colour);
        const juce::Path disc = CenterDisc();
        const juce::Rectangle<float> square = disc.getBounds();
        if (mCenterGradientOn)
            g.setFillType(Gradient::ToFillType(mCenterGradient, square, colour));
        else
            g.setColour(colour);
        g.fillPath(disc);
        const juce::Image noise = mCenterNoise ? GetImages().GetKeyImage("center-noise-texture") : juce::Image();
        if (noise.isValid())
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(disc);
            g.setOpacity(mCenterNoiseAlpha);
            const juce::Rectangle<int> area = square.getSmallestIntegerContainer();
            g.drawImage(noise, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                        std::min(area.getWidth(), noise.getWidth()), std::min(area.getHeight(), noise.getHeight()));
        }
        if (mCenterOutline.thickness > 0.0f)
            PaintCenterOutline(g, mCenterOutline, mCenterOutline.thickness, colour, centreHovered);
    }
    PaintCenterText(g);
    PaintCenterValue(g);
}

void SoftKnob::PaintCenterValue(juce::Graphics& g)
{
    if (!IsSetColour(mCenterValueColour))
        return;
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    const float v = ShownValue();
    const float angle = AngleOf(v);
    const float rm = 1.05f * CenterRadius();
    if (mCenterValueDisplayAsIcon)
    {
        // The glyph stands at the marker's radius, turned with the value.
        const float size =
            mCenterValueIconSize < 0.0f ? static_cast<float>(getWidth()) : mCenterValueIconSize * GetRenderScale();
        const juce::Point<float> anchor = PointAt(centre, rm * mCenterValueIconPosition, angle);
        const juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::rotation(std::clamp(angle, -mLeftAngle, mAngle), anchor.x, anchor.y));
        g.setColour(mCenterValueIconColour);
        g.setFont(mCenterValueIconFont.withHeight(std::max(size, 0.1f)));
        g.drawText(juce::String::fromUTF8(mCenterValueIconText.c_str()),
                   juce::Rectangle<float>(size, size).withCentre(anchor), juce::Justification::centred, false);
        return;
    }
    const float r0 = (1.0f - mCenterValueStart) * rm;
    const float r1 = (1.0f - (mCenterValueStart + mCenterValueWidth)) * rm;
    const juce::Colour marker = v >= 0.5f ? mCenterValueColour.interpolatedWith(mCenterValueMaxColour, 2.0f * v - 1.0f)
                                          : mCenterValueColour.interpolatedWith(mCenterValueMinColour, 1.0f - 2.0f * v);
    juce::Path line;
    line.startNewSubPath(PointAt(centre, r0, angle));
    line.lineTo(PointAt(centre, r1, angle));
    PaintArcShadow(g, mCenterValueDropShadow, line, mRoundedCenterValue, mCenterValueThickness * rm);
    g.setColour(Tinted(marker));
    g.strokePath(
        line, juce::PathStrokeType(mCenterValueThickness * rm, juce::PathStrokeType::mitered,
                                   mRoundedCenterValue ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
}

std::string SoftKnob::SignedPercentText(float normalised)
{
    const long percent = std::lround((std::clamp(normalised, 0.0f, 1.0f) * 2.0f - 1.0f) * 100.0f);
    return (percent > 0 ? "+" : "") + std::to_string(percent) + " %";
}

std::string SoftKnob::CenterText()
{
    if (mCenterTextSignedPercent)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(mParamIdxToPaint);
        return controller != nullptr ? SignedPercentText(controller->GetNormalizedValue()) : std::string();
    }
    return mCenterTextDisplayValue ? GetValueText(GetEntryParamId(mParamIdxToPaint)) : mCenterText;
}

void SoftKnob::PaintCenterText(juce::Graphics& g)
{
    if (!mCenterTextDisplay)
        return;
    const float height = mCenterTextSize < 0.0f ? static_cast<float>(getWidth()) : mCenterTextSize * GetRenderScale();
    const std::string text = CenterText();
    const juce::Graphics::ScopedSaveState state(g);
    if (mCenterTextAutoRotate)
        g.addTransform(juce::AffineTransform::rotation(std::clamp(AngleOf(ShownValue()), -mLeftAngle, mAngle),
                                                       static_cast<float>(getWidth()) * 0.5f,
                                                       static_cast<float>(getHeight()) * 0.5f));
    g.setColour(mCenterTextColour);
    g.setFont(mCenterTextFont.withHeight(std::max(height, 0.1f)));
    const float top = (static_cast<float>(getHeight()) - height) / 2.0f;
    g.drawText(juce::String::fromUTF8(text.c_str()),
               juce::Rectangle<float>(0.0f, top, static_cast<float>(getWidth()), height), juce::Justification::centred,
               false);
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
    const juce::Colour base = hovered ? mCenterHoverColour : mCenterColour;
    const auto layer = [&](int position) {
        if (mCenterShadowPosition == position)
            PaintCenterShadow(g, hovered);
        if (mCenterPosition == position)
            PaintCenter(g, centreHovered);
    };
    layer(kUnderEverything);
    PaintCenterOuterOutlines(g, hovered, base);
    layer(kOverOutlines);
    PaintRing(g);
    if (ADrawable::IsBorderVisible())
    {
        juce::Colour border = ADrawable::GetBorder().GetColour();
        if (PassesDisabledGate() && hovered && mHoverZone != 0 && IsSetColour(mBorderHoverColour))
            border = mBorderHoverColour;
        const float width = std::max(ADrawable::GetBorder().GetThickness() * GetRenderScale(), 0.1f);
        if (border.getAlpha() != 0)
            PaintArc(g, border, false, true, 0.0f, 1.0f, 1.0f, t, width);
    }
    if (mMainValueDisplayState != 2)
    {
        const juce::Colour span = hovered && IsSetColour(mRingHoverColour)
                                      ? mRingHoverColour
                                      : GetCurrentStateDrawable().GetForeground().GetColour();
        const float v = std::clamp(mLastPaintedValue, 0.0f, 1.0f);
        const Gradient* gradient = ADrawable::GetForeground().IsGradientEnabled() ? &mRingGradient : nullptr;
        const auto spanArc = [&](float start, float length) {
            PaintArc(g, span, true, true, start, length, 1.0f, t, 1.0f, mSpanGlow, gradient, mRingGradientFit);
        };
        if (mBipolar)
            spanArc(0.5f, v - 0.5f);
        else if (mReverseRingDrawing)
            spanArc(1.0f, v - 1.0f);
        else
            spanArc(0.0f, v);
    }
    PaintOverlayRing(g, t, hovered);
    layer(kOverOutlinesRing);
}

void SoftKnob::PaintOverlayRing(juce::Graphics& g, float thickness, bool hovered)
{
    const bool enabled = !IsDisabledInTree();
    // The ring's own colour is the learn tint (clear when learn is off), and
    // white (no colour at all) on a knob that takes no input while disabled.
    juce::Colour overlay = PassesDisabledGate() ? GetPaintedLearnColour() : juce::Colour(kUnsetColour);
    const bool ringHovered = mHoverZone == 2 || (mHoverZone == 1 && mHoverColourOnRing);
    if (enabled && hovered && ringHovered && DeclarativeUI::GetHoverColour(*this).getAlpha() != 0)
        overlay = DeclarativeUI::GetHoverColour(*this).overlaidWith(overlay);
    overlay = Tinted(overlay);
    const bool hasRing = ADrawable::GetForeground().GetColour().getAlpha() != 0 ||
                         ADrawable::GetBackground().GetColour().getAlpha() != 0;
    if (overlay.getAlpha() != 0 && hasRing)
        PaintArc(g, overlay, true, true, 0.0f, 1.0f, 1.0f, thickness, 1.0f);
}

// ------------------------------------------------------------------ feature hooks

void SoftKnob::DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                             float length)
{
    const juce::Colour colour = Tinted(first.overlaidWith(second));
    const float glow = PassesDisabledGate() && mHoverZone == 1 ? mSpanHoverGlow : mSpanGlow;
    // A band of the inner ring thickness in the middle of the ring.
    const float ring = EffectiveRingThickness();
    const float radiusFactor = 1.0f - (ring - mInnerRingThickness) * 0.5f;
    constexpr float kGap = 0.0125f;
    if (length != 0.0f)
    {
        if (!mirrored)
        {
            PaintArc(g, colour, true, true, start, length, radiusFactor, mInnerRingThickness, 1.0f, glow);
        }
        else
        {
            const float direction = length > 0.0f ? 1.0f : -1.0f;
            const float shortened = direction * std::max(std::fabs(length) - kGap, 0.01f);
            PaintArc(g, colour, true, true, start + direction * kGap, shortened, radiusFactor, mInnerRingThickness,
                     1.0f, glow);
            const auto side = static_cast<juce::uint8>(
                std::min(255, juce::roundToInt(static_cast<float>(colour.getAlpha()) * mBipolarSideOpacity)));
            PaintArc(g, colour.withAlpha(side), true, true, start - direction * kGap, -shortened, radiusFactor,
                     mInnerRingThickness, 1.0f, glow);
        }
    }
    if (!mShowSpanOutline)
        return;
    if (start > kGap)
        PaintSpanOutline(g, colour, 0.0f, start - kGap, glow);
    if (start < 1.0f - kGap)
        PaintSpanOutline(g, colour, start + kGap, 1.0f, glow);
}

void SoftKnob::PaintSpanOutline(juce::Graphics& g, juce::Colour colour, float from, float to, float glow)
{
    const float t0 = std::clamp(AngleOf(from), -mLeftAngle, mAngle);
    const float t1 = std::clamp(AngleOf(to), -mLeftAngle, mAngle);
    if (t0 == t1)
        return;
    const float h = static_cast<float>(getHeight());
    const float radius = (1.0f - EffectiveRingThickness() * 0.5f) * EffectiveRadius() * HalfSize();
    juce::Path arc;
    arc.addCentredArc(static_cast<float>(getWidth()) * 0.5f, h * 0.5f, radius, radius, 0.0f, t0, t1, true);
    const float initial = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : h;
    if (glow > 0.0f && initial > 0.0f)
    {
        ALookAndFeel::GetInstance()->StrokePathWithGlow(g, arc, colour, 1.0f, h * glow / initial);
        return;
    }
    g.setColour(colour);
    g.strokePath(arc, juce::PathStrokeType(1.0f));
}

void SoftKnob::DrawValueRange(juce::Graphics& g, juce::Colour first, juce::Colour second, int rangeFlags, float from,
                              float to)
{
    if (to < from)
        return;
    const juce::Colour colour = Tinted(first.overlaidWith(second));
    const float ring = EffectiveRingThickness();
    const float radiusFactor = EffectiveRadius();
    if ((rangeFlags & kRangeHovered) != 0 && radiusFactor > 0.0f)
    {
        // A band of no width whose glow reaches from inside the ring to the
        // knob's edge: the halo of a hovered region.
        const float outer = std::min(2.0f * ring + 1.0f, 1.0f / radiusFactor);
        const float inner = 1.0f - 2.0f * ring;
        const float h = static_cast<float>(getHeight());
        const float initial = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : h;
        const float glowPixels = (outer - inner) * radiusFactor * HalfSize();
        const float glow = h > 0.0f ? glowPixels * initial / h : 0.0f;
        PaintArc(g, colour.withAlpha(static_cast<juce::uint8>(colour.getAlpha() / 2)), true, true, from, to - from,
                 (inner + outer) * 0.5f, 0.0f, 0.0f, glow);
    }
    // The region lies just inside the ring, down to the centre disc.
    const float t = mHasVisibleCenter ? 0.5f - (ring + EffectiveCenterSize()) * 0.5f : ring * 0.5f;
    PaintArc(g, colour, true, true, from, to - from, 0.98f - ring, t, 1.0f);
    if ((rangeFlags & kRangeExtremities) != 0 && mRadius < 1.0f)
        for (const float edge : {from, to})
            PaintArc(g, colour, true, false, edge - 0.01f, 0.02f, 1.1f + 1.5f * t, 1.5f * t, 1.0f);
}

void SoftKnob::DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int /*paramId*/,
                               float position)
{
    const float ring = EffectiveRingThickness();
    const float outer = EffectiveRadius() * HalfSize();
    const juce::Path marker = BuildValueMarkerPath(position);
    g.setColour(Tinted(first.overlaidWith(second)));
    g.strokePath(marker,
                 mValueMarkerRounded
                     ? juce::PathStrokeType(outer * ring, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                     : juce::PathStrokeType(outer * ring, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Path SoftKnob::BuildValueMarkerPath(float position) const
{
    const float half = mValueMarkerWidth * 0.5f;
    const float t0 = std::clamp(AngleOf(position - half), -mLeftAngle, mAngle);
    const float t1 = std::clamp(AngleOf(position + half), -mLeftAngle, mAngle);
    const float radius = (1.0f - EffectiveRingThickness() * 0.5f) * EffectiveRadius() * HalfSize();
    juce::Path marker;
    marker.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, radius, radius,
                         0.0f, t0, t1, true);
    return marker;
}

void SoftKnob::RepaintValueChange(float oldPosition, float newPosition)
{
    // The marker's stroke reaches half the ring's width around its path; a
    // whole ring's width keeps its caps and joints inside.
    const float margin = EffectiveRadius() * HalfSize() * EffectiveRingThickness();
    for (const float position : {oldPosition, newPosition})
    {
        const juce::Rectangle<int> area =
            BuildValueMarkerPath(position).getBounds().expanded(margin).getSmallestIntegerContainer().getIntersection(
                getLocalBounds());
        if (!area.isEmpty())
            repaint(area);
    }
}

juce::Rectangle<int> SoftKnob::GetRingSegmentBounds(float from, float to) const
{
    const float ring = EffectiveRingThickness();
    const float outer = EffectiveRadius() * HalfSize();
    const float radius = (1.0f - ring * 0.5f) * outer;
    const float lo = std::clamp(std::min(from, to), 0.0f, 1.0f);
    const float hi = std::clamp(std::max(from, to), 0.0f, 1.0f);
    const juce::Point<float> centre(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f);
    const auto pointAt = [&](float value) { return PointAt(centre, radius, AngleOf(value)); };
    juce::Rectangle<float> box = juce::Rectangle<float>(pointAt(lo), pointAt(hi));
    // The arc's leftmost, topmost and rightmost points, where it passes them.
    const float span = mAngle + mLeftAngle;
    if (span > 0.0f)
        for (const float angle : {-juce::MathConstants<float>::halfPi, 0.0f, juce::MathConstants<float>::halfPi})
        {
            const float value = (angle + mLeftAngle) / span;
            if (value > lo && value < hi)
                box = box.getUnion(juce::Rectangle<float>(1.0f, 1.0f).withPosition(pointAt(value)));
        }
    return box.expanded(outer * ring * 0.5f + 3.0f).getSmallestIntegerContainer();
}

void SoftKnob::RepaintValueArea(float from, float to)
{
    const juce::Rectangle<int> area = GetRingSegmentBounds(from, to).getIntersection(getLocalBounds());
    if (!area.isEmpty())
        repaint(area);
}

void SoftKnob::DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& record, juce::Colour first,
                            juce::Colour second, int paramId)
{
    DrawValueMarker(g, first, second, paramId, record.mPosition);
    if (record.mHigh < record.mLow)
        return;
    const auto clamped = [this](float value) { return std::clamp(AngleOf(value), -mLeftAngle, mAngle); };
    const float from = clamped(record.mLow);
    const float marker = clamped(record.mPosition);
    const float to = clamped(record.mHigh);
    if (from == to)
        return;
    const auto faded = [&first](float alpha) {
        return first.withAlpha(
            static_cast<juce::uint8>(std::min(255, juce::roundToInt(static_cast<float>(first.getAlpha()) * alpha))));
    };
    const auto share = [from](float angle) {
        return std::clamp((angle - from) / juce::MathConstants<float>::twoPi, 0.0f, 1.0f);
    };
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Point<float> centre(w * 0.5f, h * 0.5f);
    const float outer = EffectiveRadius() * HalfSize();
    Gradient sweep;
    sweep.mType = Gradient::Type::Angular;
    const juce::Point<float> start = PointAt(centre, outer, from);
    sweep.mStart = {w > 0.0f ? centre.x / w : 0.0f, h > 0.0f ? centre.y / h : 0.0f};
    sweep.mEnd = {w > 0.0f ? start.x / w : 0.0f, h > 0.0f ? start.y / h : 0.0f};
    sweep.mStops = {{0.0f, faded(record.mAlphaLow)},
                    {share(marker), first},
                    {share(to), faded(record.mAlphaHigh)},
                    {1.0f, faded(record.mAlphaHigh)}};
    std::stable_sort(sweep.mStops.begin(), sweep.mStops.end(),
                     [](const Gradient::Stop& a, const Gradient::Stop& b) { return a.position < b.position; });
    const float ring = EffectiveRingThickness();
    const float radius = (1.0f - ring * 0.5f) * outer;
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.setFillType(Gradient::ToFillType(sweep, getLocalBounds().toFloat(), first));
    g.strokePath(arc, juce::PathStrokeType(outer * ring, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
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
        Field(built, "center-text-signed-percent", &SoftKnob::mCenterTextSignedPercent, false, true);
        Field(built, "center-text", &SoftKnob::mCenterText, std::string(), true);
        Field(built, "center-text-color", &SoftKnob::mCenterTextColour, juce::Colour(0xFFFFFFFFu), true);
        Field(built, "center-text-size", &SoftKnob::mCenterTextSize, 20.0f, true);
        const juce::Colour unset(kUnsetColour);
        Field(built, "ring-discrete", &SoftKnob::mRingDiscrete, false, true);
        Field(built, "ring-discrete-nb-values", &SoftKnob::mRingDiscreteNbValues, 0, true);
        Field(built, "ring-discrete-values-radius", &SoftKnob::mRingDiscreteValuesRadius, 10.0f, true);
        Field(built, "ring-outline-3D", &SoftKnob::mRingOutline3D, false, true);
        Field(built, "span-glow", &SoftKnob::mSpanGlow, 0.0f, true);
        Field(built, "show-span-outline", &SoftKnob::mShowSpanOutline, false, true);
        Field(built, "span-hover-glow", &SoftKnob::mSpanHoverGlow, 0.0f, true);
        Field(built, "value-marker-rounded", &SoftKnob::mValueMarkerRounded, false, true);
        Field(built, "hover-color-on-ring", &SoftKnob::mHoverColourOnRing, true, true);
        Field(built, "bipolar-side-opacity", &SoftKnob::mBipolarSideOpacity, 1.0f, true);
        Field(built, "center-text-value-unit-display", &SoftKnob::mCenterTextValueUnitDisplay, false, true);
        Field(built, "center-text-value-display-mapping", &SoftKnob::mCenterTextValueDisplayMapping, true, true);
        Field(built, "center-color", &SoftKnob::mCenterColour, unset, true);
        Field(built, "center-hover-color", &SoftKnob::mCenterHoverColour, unset, true);
        Field(built, "center-value-color", &SoftKnob::mCenterValueColour, unset, true);
        Field(built, "center-value-min-color", &SoftKnob::mCenterValueMinColour, unset, true);
        Field(built, "center-gradient", &SoftKnob::mCenterGradientOn, false, true);
        Field(built, "center-value-max-color", &SoftKnob::mCenterValueMaxColour, unset, true);
        Field(built, "center-value-display-as-icon", &SoftKnob::mCenterValueDisplayAsIcon, false, true);
        Field(built, "center-value-icon-text", &SoftKnob::mCenterValueIconText, std::string(), true);
        Field(built, "center-value-icon-color", &SoftKnob::mCenterValueIconColour, unset, true);
        Field(built, "center-value-icon-position", &SoftKnob::mCenterValueIconPosition, 1.0f, true);
        Field(built, "center-text-auto-rotate", &SoftKnob::mCenterTextAutoRotate, false, true);
        Field(built, "center-shadow", &SoftKnob::mCenterShadow, false, true);
        Field(built, "center-hover-shadow", &SoftKnob::mCenterHoverShadow, false, true);
        Field(built, "center-shadow-position", &SoftKnob::mCenterShadowPosition, 0, true);
        Field(built, "center-position", &SoftKnob::mCenterPosition, 2, true);
        const auto outline = [&built](const std::string& prefix, CenterOutline SoftKnob::*record,
                                      const CenterOutline& defaults) {
            RecordField(built, prefix, record, &CenterOutline::thickness, defaults.thickness);
            RecordField(built, prefix + "-contrast", record, &CenterOutline::contrast, defaults.contrast);
            RecordField(built, prefix + "-gradient", record, &CenterOutline::gradient, defaults.gradient);
            RecordField(built, prefix + "-gradient-follow-value", record, &CenterOutline::followValue, false);
            RecordField(built, prefix + "-gradient-size", record, &CenterOutline::gradientSize, 1.0f);
            RecordField(built, prefix + "-gradient-angle", record, &CenterOutline::gradientAngle, 0.0f);
            const juce::Colour none(kUnsetColour);
            RecordField(built, prefix + "-gradient-start-color", record, &CenterOutline::startColour, none);
            RecordField(built, prefix + "-gradient-end-color", record, &CenterOutline::endColour, none);
            RecordField(built, prefix + "-color", record, &CenterOutline::colour, none);
            RecordField(built, prefix + "-hover-color", record, &CenterOutline::hoverColour, none);
        };
        outline("center-outline", &SoftKnob::mCenterOutline, CenterOutline{0.0f, 0.1f, true});
        outline("center-outer-outline", &SoftKnob::mCenterOuterOutline, CenterOutline{});
        outline("center-extra-outline", &SoftKnob::mCenterExtraOutline, CenterOutline{});
        Field(built, "shadow-color", &SoftKnob::mShadowColour, juce::Colour(0x90000000u), true);
        Field(built, "shadow-offset-x-factor", &SoftKnob::mShadowOffsetXFactor, 4.0f, true);
        Field(built, "shadow-offset-y-factor", &SoftKnob::mShadowOffsetYFactor, 4.0f, true);
        Field(built, "shadow-hover-color", &SoftKnob::mShadowHoverColour, juce::Colour(0x90000000u), true);
        // Which arcs get the ring's shadows, given as their names.
        for (const auto& [row, member] : {std::pair{"ring-inner-shadow-position", &SoftKnob::mRingInnerShadowPosition},
                                          std::pair{"ring-drop-shadow-position", &SoftKnob::mRingDropShadowPosition}})
        {
            Field(built, row, member, 0, true);
            built.GetOrAddEntry(row).mParser = [row = std::string(row)](const std::string& text) {
                static const std::array<const char*, 3> kNames = {"all", "foreground", "background"};
                for (std::size_t i = 0; i < kNames.size(); ++i)
                    if (text == kNames[i])
                        return DeclarativeUI::AttributeValue(static_cast<int>(i));
                throw CException("softknob: unknown ring shadow position : '" + text + "'",
                                 "jucequilvanelib/src/widgets/sliders/views/SoftKnob", __LINE__);
            };
        }
        Gradient::AddAttributesToMap<SoftKnob>(built, &SoftKnob::GetRingGradientForWrite, &SoftKnob::GetRingGradient,
                                               "ring-");
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
