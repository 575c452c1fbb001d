#include "widgets/sliders/views/SoftBar.h"

#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ComponentColours.h"
#include "widgets/sliders/views/SlotColour.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"
#include "graphics/DrawableShape.h"
#include "graphics/Gradient.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

SoftBar::SoftBar(const std::string& name, const ISliderAttribute& settings,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : ISlider(name, settings, generator, paramIds)
{
    // Shown but of no radius until attributes say otherwise.
    mInnerShadow.mEnabled = true;
    mDropShadow.mEnabled = true;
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
    mMainParamHandleSize = readFloat("main-param-handle-size", mMainParamHandleSize);
    mSpanThickness = readFloat("span-thickness", mSpanThickness);
    mSpanGap = readFloat("span-gap", mSpanGap);
    mBipolarEqualThickness = XMLUtils::GetBoolAttribute("bipolar-equal-thickness", node, style, shared, false);
    mBipolar = XMLUtils::GetBoolAttribute("bipolar", node, style, shared, false);
    mFullPosition = XMLUtils::GetBoolAttribute("full-position", node, style, shared, true);
    mInnerCenter = XMLUtils::GetBoolAttribute("inner-center", node, style, shared, false);
    mCenterThickness = readFloat("center-thickness", mCenterThickness);
    mBarHoverColour = readColour("bar-hover-color", mBarHoverColour);
    mCenterColour = readColour("center-color", mCenterColour);
    mBorderHoverColour = readColour("border-hover-color", mBorderHoverColour);
    mHoverBehavior = XMLUtils::GetIntAttributeMax("hover-behavior", node, style, shared, 0, INT_MAX);
    mReverseBarDrawing = XMLUtils::GetBoolAttribute("reverse-bar-drawing", node, style, shared, false);
    const std::string context(node->name(), node->name_size());
    mInnerShadowPosition = ParseShadowPosition(
        XMLUtils::GetExpandedAttribute(node, "bar-inner-shadow-position", shared, "all", style), context);
    mDropShadowPosition = ParseShadowPosition(
        XMLUtils::GetExpandedAttribute(node, "bar-drop-shadow-position", shared, "all", style), context);
    ShadowEffect::ParseFromXML(mInnerShadow, node, style, shared, "bar-inner-");
    ShadowEffect::ParseFromXML(mDropShadow, node, style, shared, "bar-drop-");
    mShared = &shared;
}

int SoftBar::ParseShadowPosition(const std::string& text, const std::string& context)
{
    if (text == "all")
        return kAllShapes;
    if (text == "foreground")
        return kForegroundShapes;
    if (text == "background")
        return kBackgroundShapes;
    throw CException(context + ": unknown shadow position : '" + text + "'",
                     "jucequilvanelib/src/widgets/sliders/views/SoftBar", __LINE__);
}

void SoftBar::SetForegroundGradientColor(const std::string& text)
{
    try
    {
        const std::vector<Gradient::Stop> stops = Gradient::ParseGradientColor(text, mShared);
        ADrawable::GetForeground().GetGradientForWrite().mStops = stops;
        repaint();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("gui", CLog::kError, "Error on parsing gradient color ", text, " : ", error.what());
    }
}

juce::ColourGradient SoftBar::DefaultBarGradient(juce::Rectangle<float> area, juce::Colour bar)
{
    const float x0 = area.getX();
    const float y0 = area.getY();
    juce::ColourGradient gradient;
    if (IsHorizontal())
    {
        const juce::Point<float> full(x0 + area.getWidth(), y0);
        const juce::Point<float> start(x0, y0);
        gradient = mReverseBarDrawing ? juce::ColourGradient(bar, start, juce::Colour(kUnsetColour), full, false)
                                      : juce::ColourGradient(bar, full, juce::Colour(kUnsetColour), start, false);
    }
    else
    {
        const juce::Colour faint = GetCurrentStateDrawable().GetForeground().GetColour().withAlpha(juce::uint8(0x33));
        const juce::Point<float> bottom(x0, y0 + area.getHeight());
        const juce::Point<float> top(x0, y0);
        gradient = mReverseBarDrawing ? juce::ColourGradient(bar, top, faint, bottom, false)
                                      : juce::ColourGradient(bar, bottom, faint, top, false);
    }
    // A background gradient smaller than the bar bends the fade into a curve.
    const float size = ADrawable::GetBackground().GetGradient().mSize;
    if (size > 0.0f && size < 1.0f)
    {
        const double f = std::min(1.0 / static_cast<double>(size), 8.0);
        for (const double p : {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1})
        {
            const double a = std::pow(1.0 - p, f);
            const int alpha = a <= 0.0 ? 0 : (a >= 1.0 ? 255 : static_cast<int>(std::lround(255.0 * a)));
            gradient.addColour(p, bar.withAlpha(static_cast<juce::uint8>(alpha)));
        }
    }
    return gradient;
}

void SoftBar::FillBarShape(juce::Graphics& g, juce::Rectangle<float> area, float corner, bool foreground)
{
    const float scale = GetRenderScale();
    const DrawableShape shape = DrawableShape::RoundedRectangle(area, corner);
    const auto shadowOf = [&](const ShadowEffect& shadow, int position) {
        const bool layerFits = position == kAllShapes || (position == kForegroundShapes) == foreground;
        const int radius = static_cast<int>(shadow.mRadius * scale);
        if (!shadow.mEnabled || !layerFits || shadow.mColour.getAlpha() == 0 || radius <= 0)
            return;
        const juce::Path& path = shape.path;
        if (path.isEmpty())
            return;
        const juce::Point<int> offset(static_cast<int>(static_cast<float>(shadow.mOffset.x) * scale),
                                      static_cast<int>(static_cast<float>(shadow.mOffset.y) * scale));
        const juce::Graphics::ScopedSaveState state(g);
        ShadowRenderer::DrawPath(g, path, shadow.mColour, radius, offset, shadow.mInside);
    };
    // A drop shadow lies under its shape (drawn after, it would darken it); an inner one over it.
    shadowOf(mDropShadow, mDropShadowPosition);
    DrawableShape::Fill(g, shape);
    shadowOf(mInnerShadow, mInnerShadowPosition);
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
    const juce::Rectangle<float> inner = mFullPosition ? getLocalBounds().toFloat() : GetInnerRect();
    if (IsHorizontal())
        return {inner.getX() + (inner.getWidth() - size) * position, inner.getY(), size, inner.getHeight()};
    return {inner.getX(), inner.getY() + (inner.getHeight() - size) * (1.0f - position), inner.getWidth(), size};
}

// ------------------------------------------------------------------ mouse zone

void SoftBar::mouseMove(const juce::MouseEvent& event)
{
    ISlider::mouseMove(event);
    DeclarativeUI::RunGuarded("Soft bar mouse move", [this, &event] {
        const int own = GetCurrentParamId();
        // Features may name the parameter under the pointer; the view's own
        // zone must not answer for them meanwhile.
        const int saved = mMouseZone;
        mMouseZone = kNoZone;
        int candidate = own;
        HandleMouseEvent(kMouseMove, event, candidate);
        mMouseZone = saved;
        int zone = kNoZone;
        int hovered = own;
        const juce::Point<int> at = event.getPosition();
        if (candidate == own)
        {
            zone = GetInnerRect().getSmallestIntegerContainer().contains(at) ? kMainParameterZone : kNoZone;
        }
        else if (mMainParamHandleSize <= 0.0f)
        {
            zone = kOtherParameterZone;
            hovered = candidate;
        }
        else
        {
            const juce::Rectangle<float> handle =
                GetPositionForValue(GetPosition(own), mMainParamHandleSize * GetRenderScale(), 0.0f);
            const bool onHandle = handle.contains(at.toFloat());
            zone = onHandle ? kMainParameterZone : kOtherParameterZone;
            hovered = onHandle ? own : candidate;
        }
        mMouseParamId = hovered;
        if (zone == mMouseZone)
            return;
        mMouseZone = zone;
        const bool resize = zone == kOtherParameterZone && PassesDisabledGate();
        setMouseCursor(!resize          ? juce::MouseCursor::NormalCursor
                       : IsHorizontal() ? juce::MouseCursor::LeftRightResizeCursor
                                        : juce::MouseCursor::UpDownResizeCursor);
        repaint();
    });
}

void SoftBar::mouseExit(const juce::MouseEvent& event)
{
    ISlider::mouseExit(event);
    mMouseZone = kNoZone;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

bool SoftBar::HandleMouseEvent(int /*kind*/, const juce::MouseEvent& /*event*/, int& paramId)
{
    if (mMouseZone == kMainParameterZone)
        paramId = GetCurrentParamId();
    return false;
}

bool SoftBar::IsHoverShown() const
{
    if (mHoverBehavior == 0)
        return mMouseZone == kMainParameterZone;
    if (mHoverBehavior == 1)
        return mMouseZone == kOtherParameterZone;
    return IsHoveredOrDragged();
}

// ------------------------------------------------------------------ painting

void SoftBar::PaintBackground(juce::Graphics& g)
{
    const juce::Rectangle<float> inner = GetInnerRect();
    const float corner = ADrawable::GetCornerRadius();
    const juce::Colour background = GetCurrentStateDrawable().GetBackground().GetColour();
    const juce::Colour hoverColour = DeclarativeUI::GetHoverColour(*this);
    const bool hasHoverColour = DeclarativeUI::HasHoverColour(*this);
    const bool hoverShown = IsHoverShown();
    // Two background layers, the hover colour where the pointer asks for it;
    // their shadows build up, and show under a clear background too.
    g.setColour(hoverShown && hasHoverColour ? hoverColour : background);
    FillBarShape(g, inner, corner, false);
    if (!inner.isEmpty())
    {
        g.setColour(mMouseZone == kOtherParameterZone && hasHoverColour ? hoverColour : background);
        FillBarShape(g, inner, corner, false);
    }
    if (mMainValueDisplayState != 2)
    {
        const bool hovered = hoverShown;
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
        const ColouredPart& foreground = GetCurrentStateDrawable().GetForeground();
        const bool graded = foreground.IsGradientEnabled();
        if ((bar.getAlpha() != 0 || graded) && !span.isEmpty())
        {
            if (!graded)
                g.setColour(bar);
            else if (!foreground.GetGradient().mStops.empty())
                g.setFillType(Gradient::ToFillType(foreground.GetGradient(), inner, juce::Colour(kUnsetColour)));
            else
                g.setGradientFill(DefaultBarGradient(inner, bar));
            FillBarShape(g, span, corner, true);
        }
    }
    if (mCenterColour.getAlpha() != 0)
    {
        g.setColour(mCenterColour);
        const float thickness = mCenterThickness * GetRenderScale();
        const juce::Rectangle<float> across = mInnerCenter ? inner : getLocalBounds().toFloat();
        if (IsHorizontal())
            g.fillRoundedRectangle(across.getCentreX() - thickness * 0.5f, across.getY(), thickness, across.getHeight(),
                                   corner);
        else
            g.fillRoundedRectangle(across.getX(), across.getCentreY() - thickness * 0.5f, across.getWidth(), thickness,
                                   corner);
    }
    if (ADrawable::IsBorderVisible())
    {
        juce::Colour border = ADrawable::GetBorder().GetColour();
        if (mMouseZone == kMainParameterZone && mBorderHoverColour.getARGB() != kUnsetColour)
            border = mBorderHoverColour;
        if (border.getAlpha() != 0)
        {
            g.setColour(border);
            g.drawRoundedRectangle(inner, corner,
                                   std::max(ADrawable::GetBorder().GetThickness() * GetRenderScale(), 0.1f));
        }
    }
    if (PassesDisabledGate() && PaintLearnOverlay(g))
        g.fillRoundedRectangle(inner, corner);
    const juce::Colour tint = DeclarativeUI::GetDisabledTint(*this);
    if (IsDisabledInTree() && tint.getARGB() != kUnsetColour)
    {
        g.setColour(tint);
        g.fillRoundedRectangle(inner, corner);
    }
}

bool SoftBar::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetForegroundGradientColor")
    {
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         SetForegroundGradientColor(text);
                     }));
        return true;
    }
    const auto colourSlot = [this, &name](juce::Colour SoftBar::*field) {
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this, field](const std::string& text) {
                         this->*field = SlotColourFromText(text);
                         repaint();
                     }));
        return true;
    };
    if (name == "SetCenterColor")
        return colourSlot(&SoftBar::mCenterColour);
    if (name == "SetBorderHoverColor")
        return colourSlot(&SoftBar::mBorderHoverColour);
    if (name == "ShowSpanOutline")
    {
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int show) {
                         mShowSpanOutline = show != 0;
                         repaint();
                     }));
        return true;
    }
    return ISlider::RegisterSlotImpl(name);
}

namespace
{
/** A shadow offset from its "x,y" text, each part an expression cut to a
    whole number; (0, 0) for an empty text. */
juce::Point<int> ParseShadowOffset(const std::string& text)
{
    if (text.empty())
        return {};
    const std::map<std::string, double> noConstants;
    const auto part = [&](std::string_view term) {
        ArithmeticExpression::View view{term, 0};
        return static_cast<int>(ArithmeticExpression::Evaluate(view, noConstants));
    };
    const std::size_t comma = text.find(',');
    const std::string_view all(text);
    if (comma == std::string::npos)
        return {part(all), 0};
    const std::size_t next = text.find(',', comma + 1);
    return {part(all.substr(0, comma)),
            part(all.substr(comma + 1, next == std::string::npos ? next : next - comma - 1))};
}

juce::Colour Over(juce::Colour a, juce::Colour b)
{
    return a.overlaidWith(b);
}
} // namespace

void SoftBar::PaintSpanSegment(juce::Graphics& g, float start, float length, float thickness)
{
    const float w = static_cast<float>(getWidth()) * std::min(mInnerWidth, 1.0f);
    const float h = static_cast<float>(getHeight()) * std::min(mInnerHeight, 1.0f);
    const bool horizontal = IsHorizontal();
    const float aw = horizontal ? w : w * thickness;
    const float ah = horizontal ? h * thickness : h;
    const float ax = (static_cast<float>(getWidth()) - aw) / 2.0f;
    const float ay = (static_cast<float>(getHeight()) - ah) / 2.0f;
    const float along = horizontal ? aw : ah;
    const float gap = along > 0.0f ? (mSpanGap * 0.5f * GetRenderScale()) / along : 0.0f;
    if (length > 0.0f)
    {
        start += gap;
        length = std::max(length - gap, 0.01f);
    }
    else
    {
        start -= gap;
        length = std::min(length + gap, -0.01f);
    }
    const float lo = start + std::min(length, 0.0f);
    const float hi = lo + std::fabs(length);
    const auto limit = [](float x, float bound) { return x < 0.0f ? 0.0f : std::min(x, bound); };
    juce::Rectangle<float> area;
    if (horizontal)
    {
        const float x1 = limit(lo * aw, aw);
        const float x2 = limit(hi * aw, aw);
        area = {ax + x1, ay, x2 - x1, ah};
    }
    else
    {
        const float y1 = limit((1.0f - hi) * ah, ah);
        const float y2 = limit((1.0f - lo) * ah, ah);
        area = {ax, ay + y1, aw, y2 - y1};
    }
    g.fillRoundedRectangle(area, ADrawable::GetCornerRadius());
}

void SoftBar::DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                            float length)
{
    const juce::Colour colour = Over(first, second);
    g.setColour(colour);
    if (length == 0.0f)
    {
        if (mSpanGap == 0.0f)
            DrawValueMarker(g, first, second, -1, start);
    }
    else
    {
        PaintSpanSegment(g, start, length, mSpanThickness);
        if (mirrored)
            PaintSpanSegment(g, start, -length, mBipolarEqualThickness ? mSpanThickness : mSpanThickness * 0.5f);
    }
    if (mShowSpanOutline)
    {
        g.setColour(colour);
        const juce::Rectangle<float> inner = GetInnerRect();
        const float gap = length > 0.0f ? 0.0f : mSpanGap * 0.5f * GetRenderScale();
        const float yc = inner.getY() + inner.getHeight() / 2.0f - 0.5f;
        const float left = inner.getX() + inner.getWidth() * start - gap;
        if (left > inner.getX())
            g.fillRect(inner.getX(), yc, left - inner.getX(), 1.0f);
        const float right = inner.getX() + inner.getWidth() * (start + length) + gap;
        if (right < inner.getRight())
            g.fillRect(right, yc, inner.getRight() - right, 1.0f);
    }
}

juce::Rectangle<float> SoftBar::GetMarkerRect(float position) const
{
    const juce::Rectangle<float> inner = GetInnerRect();
    const float p = std::clamp(position, 0.0f, 1.0f);
    const float m = mMarkerSize * GetRenderScale();
    if (IsHorizontal())
        return {inner.getX() + (inner.getWidth() - m) * p, inner.getY(), m, inner.getHeight()};
    return {inner.getX(), inner.getY() + (inner.getHeight() - m) * (1.0f - p), inner.getWidth(), m};
}

void SoftBar::DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int /*paramId*/,
                              float position)
{
    const juce::Rectangle<float> marker = GetMarkerRect(position);
    g.setColour(Over(first, second));
    g.fillRoundedRectangle(
        marker, std::min(std::min(marker.getWidth(), marker.getHeight()) / 2.0f, ADrawable::GetCornerRadius()));
}

void SoftBar::RepaintValueChange(float oldPosition, float newPosition)
{
    for (const float position : {oldPosition, newPosition})
    {
        const juce::Rectangle<int> area =
            GetMarkerRect(position).getSmallestIntegerContainer().getIntersection(getLocalBounds());
        if (!area.isEmpty())
            repaint(area);
    }
}

void SoftBar::DrawValueRange(juce::Graphics& g, juce::Colour first, juce::Colour second, int /*area*/, float low,
                             float high)
{
    const juce::Rectangle<float> inner = GetInnerRect();
    if (low > high || inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return;
    const float lo = std::clamp(low, 0.0f, 1.0f);
    const float hi = std::clamp(high, 0.0f, 1.0f);
    const float border = ADrawable::GetBorder().GetThickness() * GetRenderScale();
    const float thickness = border > 0.0f ? std::max(border, 0.1f) : 1.0f;
    juce::Colour colour = Over(first, second);
    if (IsDisabledInTree())
        colour = colour.overlaidWith(juce::Colour(0xD4555555u));
    g.setColour(colour);
    if (IsHorizontal())
        g.drawRect(juce::Rectangle<float>(inner.getX() + lo * inner.getWidth(), inner.getY(),
                                          (hi - lo) * inner.getWidth(), inner.getHeight()),
                   thickness);
    else
        g.drawRect(juce::Rectangle<float>(inner.getX(), inner.getY() + (1.0f - hi) * inner.getHeight(),
                                          inner.getWidth(), (hi - lo) * inner.getHeight()),
                   thickness);
}

void SoftBar::DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& region, juce::Colour colour,
                           juce::Colour second, int paramId)
{
    if (region.mHigh < region.mLow)
        return;
    const auto faded = [&colour](float alpha) {
        return colour.withAlpha(
            static_cast<juce::uint8>(std::min(255, juce::roundToInt(static_cast<float>(colour.getAlpha()) * alpha))));
    };
    const juce::Rectangle<float> inner = GetInnerRect();
    const float w = inner.getWidth();
    const float h = inner.getHeight();
    juce::Rectangle<float> area;
    juce::ColourGradient gradient;
    if (IsHorizontal())
    {
        const float a = std::min(region.mLow * w, w);
        const float left = inner.getX() + a;
        const float width = (w - a) - std::min((1.0f - region.mHigh) * w, w - a);
        area = {left, inner.getY(), width, h};
        gradient = juce::ColourGradient(faded(region.mAlphaLow), left, inner.getY(), faded(region.mAlphaHigh),
                                        left + width, inner.getY(), false);
    }
    else
    {
        const float a = std::min(region.mLow * h, h);
        const float b = std::min((1.0f - region.mHigh) * h, h - a);
        const float top = inner.getY() + b;
        area = {inner.getX(), top, w, (h - a) - b};
        gradient = juce::ColourGradient(faded(region.mAlphaLow), inner.getX(), inner.getY() + h - a,
                                        faded(region.mAlphaHigh), inner.getX(), top, false);
    }
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(area,
                           std::min(std::min(area.getWidth(), area.getHeight()) / 2.0f, ADrawable::GetCornerRadius()));
    DrawValueMarker(g, colour, second, paramId, region.mPosition);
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
        Field(built, "inner-center", &SoftBar::mInnerCenter, false, true);
        Field(built, "center-thickness", &SoftBar::mCenterThickness, 1.0f, true);
        Field(built, "full-position", &SoftBar::mFullPosition, true, true);
        Field(built, "span-thickness", &SoftBar::mSpanThickness, 1.0f, true);
        Field(built, "border-hover-color", &SoftBar::mBorderHoverColour, juce::Colour(kUnsetColour), true);
        Field(built, "hover-behavior", &SoftBar::mHoverBehavior, 0, true);
        Field(built, "reverse-bar-drawing", &SoftBar::mReverseBarDrawing, false, true);
        Field(built, "bipolar-equal-thickness", &SoftBar::mBipolarEqualThickness, false, true);
        Field(built, "bar-inner-shadow-position", &SoftBar::mInnerShadowPosition, 0, false);
        Field(built, "bar-drop-shadow-position", &SoftBar::mDropShadowPosition, 0, false);
        const auto shadow = [&built](const std::string& prefix, auto SoftBar::*which) {
            RecordField(built, prefix + "shadow", which, &ShadowEffect::mEnabled, false);
            RecordField(built, prefix + "shadow-color", which, &ShadowEffect::mColour, juce::Colour(0xFF000000u));
            RecordField(built, prefix + "shadow-radius", which, &ShadowEffect::mRadius, 0.0f);
            // The offset as "x,y" text; stored without a repaint, as the other shadow rows.
            AttributesMap::Entry& offset = built.GetOrAddEntry(prefix + "shadow-offset");
            offset.mKind = AttributesMap::Kind::kText;
            offset.mDefault = AttributeValue(std::string());
            offset.mGetter = [which](const AttributesHolder& holder) {
                const juce::Point<int> at = (dynamic_cast<const SoftBar&>(holder).*which).mOffset;
                return AttributeValue(std::to_string(at.x) + "," + std::to_string(at.y));
            };
            offset.mSetter = [which](AttributesHolder& holder, const AttributeValue& value) {
                (dynamic_cast<SoftBar&>(holder).*which).mOffset = ParseShadowOffset(value.ToString());
            };
        };
        shadow("bar-drop-", &SoftBar::mDropShadow);
        shadow("bar-inner-", &SoftBar::mInnerShadow);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
