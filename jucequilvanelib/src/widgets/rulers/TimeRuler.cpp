#include "widgets/rulers/TimeRuler.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "NumberText.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using DeclarativeUI::SlotFunction;

constexpr double kRulerNoLimit = std::numeric_limits<double>::max();

} // namespace

TimeRuler::TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom)
    : DrawnSmartComponent(name), mMaxTime(maxTime), mRulerHeight(rulerHeight), mDefaultZoom(std::max(1.0f, defaultZoom))
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSignal("ZoomChanged", DeclarativeUI::e_void_double_double, &mZoomChanged);
    RegisterSignal("AutoZoomReset", DeclarativeUI::e_void_void, &mAutoZoomResetSignal);
    RegisterSlot("AutoZoom", DeclarativeUI::e_void_double, SlotFunction<void(double)>([this](double f) {
                     constexpr float kMargin = 1.05f;
                     ResetZoom(f != 0.0 ? 1.0f / static_cast<float>(f * kMargin) : 0.0f);
                 }));
    RegisterSlot("ResetZoom", DeclarativeUI::e_void_void, SlotFunction<void()>([this] { ResetZoom(mDefaultZoom); }));
    RegisterSlot("NewZoom", DeclarativeUI::e_void_double_double,
                 SlotFunction<void(double, double)>([this](double a, double b) { NewZoom(a, b); }));
    RegisterSlot("SetMaxValue", DeclarativeUI::e_void_double,
                 SlotFunction<void(double)>([this](double v) { SetMaxValue(v); }));
    RegisterSlot("SetMaxValueInt", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>([this](int v) { SetMaxValue(static_cast<double>(v)); }));
}

TimeRuler::~TimeRuler() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
TimeRuler::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    auto has = [&](const char* attribute) {
        return XMLUtils::FindAttributeWithFallback(attribute, element, style) != nullptr;
    };
    auto flag = [&](const char* attribute, bool absent) {
        return XMLUtils::GetBoolAttribute(attribute, element, style, shared, absent);
    };
    if (!has("max_time"))
        QUILVANE_THROW("Time Ruler - undefined max time value");
    if (!has("ruler_height"))
        QUILVANE_THROW("Time Ruler - undefined ruler height");
    const float maxTime = Quilvane::StringToFloat(XMLUtils::GetStringAttributeRaw(element, "max_time", {}, style));
    const auto rulerHeight =
        static_cast<int>(XMLUtils::GetDoubleAttributeMax("ruler_height", element, style, shared, 0.0, kRulerNoLimit));
    const auto defaultZoom =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("default_zoom", element, style, shared, 1.0, kRulerNoLimit));
    auto ruler = std::make_unique<TimeRuler>(name, maxTime, rulerHeight, defaultZoom);
    if (has("zoom_reset"))
    {
        ruler->mZoomReset = flag("zoom_reset", false);
        ruler->mAutoZoomReset = flag("auto_zoom_reset", false);
    }
    if (has("max-zoom-factor") && has("min-time-interval"))
        QUILVANE_THROW("TimeRuler '" + name + "': max-zoom-factor and min-time-interval are mutually exclusive.");
    if (has("max-zoom-factor"))
    {
        ruler->mMaxZoom = static_cast<int>(
            XMLUtils::GetDoubleAttributeMax("max-zoom-factor", element, style, shared, 256, kRulerNoLimit));
        ruler->mMinTimeInterval = -1.0f;
    }
    if (has("min-time-interval"))
    {
        ruler->mMinTimeInterval = static_cast<float>(
            XMLUtils::GetDoubleAttributeMax("min-time-interval", element, style, shared, -1.0, kRulerNoLimit));
        ruler->ApplyMinTimeInterval();
    }
    ruler->mDisplayMouse = flag("display-mouse", true);
    ruler->mTrackpadScroll = flag("trackpad-scroll", false);
    ruler->mTrackpadZoom = flag("trackpad-zoom", false);
    const std::string levels = XMLUtils::GetExpandedAttribute(element, "specific-zoom-levels", shared, {}, style);
    if (!levels.empty())
        ruler->SetZoomLevels(levels);
    return ruler;
}

void TimeRuler::SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                      DeclarativeUI::SShared& shared)
{
    if (auto colour = AColour::FindColourAttribute("marker-text-color", element, style, shared))
    {
        mMarkerTextColour = *colour;
        mMarkerTextColourSet = true;
    }
    if (auto colour = AColour::FindColourAttribute("marker-line-color", element, style, shared))
    {
        mMarkerLineColour = *colour;
        mMarkerLineColourSet = true;
    }
}

bool TimeRuler::SetZoomLevels(const std::string& text)
{
    static const std::regex kList(R"(([0-9]+(\.[0-9]+)?,\s*)*([0-9]+(\.[0-9]+)?))");
    if (!std::regex_match(text, kList))
        return false;
    mZoomLevels.clear();
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t comma = text.find(',', start);
        mZoomLevels.push_back(Quilvane::StringToFloat(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

void TimeRuler::ApplyMinTimeInterval()
{
    if (mMinTimeInterval <= 0.0f)
        return;
    const auto quotient = static_cast<int>(mMaxTime / mMinTimeInterval);
    mMaxZoom = quotient < 2 ? 1 : quotient;
}

juce::Colour TimeRuler::MarkerTextColour() const
{
    return mMarkerTextColourSet ? mMarkerTextColour : ADrawable::GetTextPart().GetColour();
}

juce::Colour TimeRuler::MarkerLineColour() const
{
    return mMarkerLineColourSet ? mMarkerLineColour : ADrawable::GetTextPart().GetColour();
}

int TimeRuler::BandHeight() const
{
    return static_cast<int>(static_cast<float>(getHeight()) * mRulerHeightRatio);
}

int TimeRuler::ClampedX(int x) const
{
    // No space before the start: at most 0; none after the end: at least the
    // window's width less the content's.
    return std::max(std::min(x, 0), mVisibleWidth - getWidth());
}

void TimeRuler::PlaceAt(int x)
{
    mInLayout = true;
    setBounds(x, getY(), getWidth(), getHeight());
    mInLayout = false;
}

void TimeRuler::ZoomAboutAnchor(float zoom)
{
    mZoom = std::min(static_cast<float>(mMaxZoom), std::max(zoom, 1.0f));
    const auto content = static_cast<int>(static_cast<float>(mVisibleWidth) * mZoom);
    int x = -static_cast<int>(static_cast<float>(content) * mAnchorRatio - static_cast<float>(mAnchorOffset));
    x = std::max(std::min(x, 0), mVisibleWidth - content);
    mInLayout = true;
    setBounds(x, getY(), content, getHeight());
    mInLayout = false;
}

void TimeRuler::ResetZoom(float zoom)
{
    ZoomAboutAnchor(zoom <= 0.0f ? mDefaultZoom : zoom);
    PlaceAt(0);
    mAnchorRatio = 0.0f;
    mAnchorOffset = 0;
    EmitZoomChanged();
}

void TimeRuler::EmitZoomChanged()
{
    if (mEmitting)
        return;
    mEmitting = true;
    const double start = getWidth() > 0 ? -static_cast<double>(getX()) / getWidth() : 0.0;
    mZoomChanged(1.0 / static_cast<double>(mZoom), start);
    mEmitting = false;
}

void TimeRuler::NewZoom(double visibleFraction, double startFraction)
{
    const float inverse = visibleFraction != 0.0 ? 1.0f / static_cast<float>(visibleFraction) : 1.0f;
    ZoomAboutAnchor(std::min(static_cast<float>(mMaxZoom), std::max(inverse, 1.0f)));
    PlaceAt(0);
    mAnchorRatio = 0.0f;
    mAnchorOffset = 0;
    const auto dx = static_cast<int>(static_cast<float>(getWidth()) * -static_cast<float>(startFraction));
    PlaceAt(ClampedX(dx));
    mAnchorOffset += dx;
    repaint();
}

void TimeRuler::SetMaxValue(double value)
{
    mMaxTime = static_cast<float>(value);
    if (mMinTimeInterval > 0.0f)
    {
        ApplyMinTimeInterval();
        if (mZoom > static_cast<float>(mMaxZoom))
            ZoomAboutAnchor(mZoom);
    }
    repaint();
}

int TimeRuler::ScrollBy(int dx)
{
    const int before = getX();
    PlaceAt(ClampedX(before + dx));
    const int moved = getX() - before;
    if (moved == 0)
        return 0;
    mAnchorOffset += moved;
    EmitZoomChanged();
    return moved;
}

void TimeRuler::resized()
{
    DrawnSmartComponent::resized();
    LayoutChildren();
}

void TimeRuler::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    const int w = getWidth();
    const int h = getHeight();
    if (h == mLastHeight && (mInLayout || w == mLastWidth))
    {
        mLastWidth = w;
        return;
    }
    mAnchorOffset = mVisibleWidth > 0 ? mAnchorOffset * w / mVisibleWidth : 0;
    mLastHeight = h;
    mLastWidth = w;
    mVisibleWidth = w;
    ZoomAboutAnchor(mZoom);
}

void TimeRuler::UpdateAfterChildrenLoading()
{
    mRulerHeightRatio = getHeight() > 0 ? static_cast<float>(mRulerHeight) / static_cast<float>(getHeight()) : 1.0f;
    mVisibleWidth = getWidth();
    mLastWidth = getWidth();
    mLastHeight = getHeight();
    ResetZoom(mDefaultZoom);
}

void TimeRuler::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    EmitZoomChanged();
}

void TimeRuler::paint(juce::Graphics& g)
{
    DeclarativeUI::SmartComponent::paint(g);
    const int band = BandHeight();
    g.setColour(ADrawable::GetBackground().GetColour());
    g.fillRect(0, 0, getWidth(), band);
    if (mMaxTime == 0.0f || getWidth() <= 0)
        return;
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    g.setFont(font);
    const float p = static_cast<float>(getWidth()) / mMaxTime;
    const auto labelWidth =
        static_cast<int>(std::ceil(font.getStringWidthFloat(Quilvane::FormatFixed(mMaxTime + 0.25f))));
    float tickStep = 1.0f;
    float labelStep = 1.0f;
    for (std::size_t i = 0; i < mZoomLevels.size(); ++i)
        if (2.0f * p * mZoomLevels[i] > static_cast<float>(labelWidth))
        {
            tickStep = mZoomLevels[i];
            labelStep = i + 1 < mZoomLevels.size() ? mZoomLevels[i + 1] : mZoomLevels[i];
            break;
        }
    if (tickStep <= 0.0f || labelStep <= 0.0f)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    float start = static_cast<float>(clip.getX() - labelWidth) / p;
    start = std::max(start - std::fmod(start, labelStep), 0.0f);
    float end = static_cast<float>(clip.getX() - labelWidth + std::max(clip.getWidth() + 2 * labelWidth, 0)) / p;
    end = std::min(end + labelStep - std::fmod(end, labelStep), mMaxTime);
    if (start > end)
        return;
    const int quarter = band / 4;
    const auto minorTick = static_cast<int>(static_cast<float>(quarter) * 0.6f);
    const int boxHeight = std::min(band - quarter, static_cast<int>(font.getHeight() * 1.5f));
    const float spacing = tickStep * p;
    const juce::Colour textColour = MarkerTextColour();
    const juce::Colour lineColour = MarkerLineColour();
    for (float t = start; t <= end; t += tickStep)
    {
        const auto x = static_cast<int>(t * p);
        int tick = minorTick;
        if (spacing >= static_cast<float>(labelWidth) || std::fmod(t, labelStep) == 0.0f)
        {
            const double value = t;
            const int decimals = std::fmod(value, 1.0) == 0.0 ? 0 : (std::fmod(value, 0.25) == 0.0 ? 2 : 3);
            const std::string text = Quilvane::FormatFixed(value, decimals);
            g.setColour(textColour);
            g.drawFittedText(text, x - labelWidth / 2, quarter, labelWidth, boxHeight, juce::Justification::centred, 1,
                             0.0f);
            tick = quarter;
        }
        g.setColour(lineColour);
        if (tick > 0)
            g.fillRect(juce::Rectangle<float>(static_cast<float>(x), 0.0f, 1.0f, static_cast<float>(tick)));
    }
}

bool TimeRuler::PointerAt(const juce::MouseEvent& event, int& x, int& y) const
{
    const juce::Point<int> downOnScreen = event.getMouseDownScreenPosition();
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(downOnScreen);
    if (display == nullptr)
        return false;
    const juce::Point<int> screen = event.getScreenPosition();
    if (mDisplayMouse)
    {
        x = screen.x;
        y = juce::roundToInt(event.position.y);
    }
    else
    {
        x = std::clamp(screen.x - display->totalArea.getX(), 0, display->totalArea.getWidth());
        y = screen.y;
    }
    return true;
}

void TimeRuler::mouseDown(const juce::MouseEvent& event)
{
    const int y = juce::roundToInt(event.mouseDownPosition.y);
    if (y >= BandHeight())
        return;
    mMouseDown = true;
    const int x = juce::roundToInt(event.mouseDownPosition.x);
    mAnchorRatio = getWidth() > 0 ? static_cast<float>(x) / static_cast<float>(getWidth()) : 0.0f;
    mAnchorOffset = x + getX();
    if (!PointerAt(event, mLastPointerX, mLastPointerY))
        return;
    if (!mDisplayMouse)
    {
        juce::MouseInputSource source = event.source;
        source.enableUnboundedMouseMovement(true, false);
    }
}

void TimeRuler::mouseDrag(const juce::MouseEvent& event)
{
    int x = 0;
    int y = 0;
    if (!mMouseDown || !PointerAt(event, x, y))
        return;
    const int dx = x - mLastPointerX;
    const int dy = y - mLastPointerY;
    mLastPointerX = x;
    if (std::abs(dx) > std::abs(dy))
    {
        PlaceAt(ClampedX(getX() + dx));
        mAnchorOffset += dx;
        mLastPointerY = y;
        mDragStarted = true;
        EmitZoomChanged();
        return;
    }
    float factor = 1.0f;
    if (!mDragStarted)
    {
        if (std::abs(dy) < BandHeight() / 2)
        {
            EmitZoomChanged();
            return;
        }
    }
    else
    {
        factor = 1.0f + 0.01f * static_cast<float>(dy);
    }
    ZoomAboutAnchor(mZoom * factor);
    mLastPointerY = y;
    mDragStarted = true;
    EmitZoomChanged();
}

void TimeRuler::mouseUp(const juce::MouseEvent& event)
{
    mMouseDown = false;
    mDragStarted = false;
    if (!mDisplayMouse)
    {
        juce::MouseInputSource source = event.source;
        source.enableUnboundedMouseMovement(false, true);
    }
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    if (!mZoomReset)
        return;
    if (mAutoZoomReset)
        mAutoZoomResetSignal();
    else
        ResetZoom(mDefaultZoom);
    EmitZoomChanged();
}

void TimeRuler::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (mTrackpadScroll)
    {
        const auto dx = static_cast<int>(wheel.deltaX * 300.0f);
        PlaceAt(ClampedX(getX() + dx));
        mAnchorOffset += dx;
        EmitZoomChanged();
    }
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
}

void TimeRuler::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    if (mTrackpadZoom)
    {
        mAnchorRatio = getWidth() > 0 ? event.position.x / static_cast<float>(getWidth()) : 0.0f;
        mAnchorOffset = juce::roundToInt(event.position.x) + getX();
        ZoomAboutAnchor(mZoom * scaleFactor);
        EmitZoomChanged();
    }
    if (auto* parent = getParentComponent())
        parent->mouseMagnify(event.getEventRelativeTo(parent), scaleFactor);
}

void RegisterTimeRuler(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("timeruler", {DeclarativeUI::WidgetRegistry::Adapt(&TimeRuler::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
