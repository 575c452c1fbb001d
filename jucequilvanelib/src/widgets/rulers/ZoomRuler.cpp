#include "widgets/rulers/ZoomRuler.h"

#include "NumberText.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
ZoomRuler::ZoomRuler(const std::string& name) : DrawnSmartComponent(name)
{
    RegisterSignal("ZoomChanged", DeclarativeUI::e_void_double_double, &mZoomChanged);
    RegisterSlot("ResetZoom", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] { ResetZoom(); }));
    RegisterSlot("NewZoom", DeclarativeUI::e_void_double_double,
                 DeclarativeUI::SlotFunction<void(double, double)>(
                     [this](double visible, double start) { NewZoom(visible, start); }));
    RegisterSlot(
        "SetMaxValue", DeclarativeUI::e_void_double,
        DeclarativeUI::SlotFunction<void(double)>([this](double value) { SetMaxValue(static_cast<float>(value)); }));
    RegisterSlot("SetMaxValueInt", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int value) { SetMaxValue(static_cast<float>(value)); }));
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

ZoomRuler::~ZoomRuler() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
ZoomRuler::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    auto ruler = std::make_unique<ZoomRuler>(name);
    ruler->SetMaxValue(
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("max-value", element, style, shared, 10.0, DBL_MAX)));
    ruler->SetMaxZoomFactor(XMLUtils::GetDoubleAttributeMax("max-zoom-factor", element, style, shared, 512.0, DBL_MAX));
    ruler->mDisplayMouse = XMLUtils::GetBoolAttribute("display-mouse", element, style, shared, false);
    return ruler;
}

void ZoomRuler::SetMaxZoomFactor(double factor)
{
    mMinVisible = factor > 0.0 ? 1.0 / factor : 1.0;
}

void ZoomRuler::SetMaxValue(float value)
{
    mMaxValue = value;
    repaint();
}

void ZoomRuler::Emit()
{
    mZoomChanged(static_cast<double>(static_cast<float>(mEnd - mStart)),
                 static_cast<double>(static_cast<float>(mStart)));
}

void ZoomRuler::ResetZoom()
{
    mStart = 0.0;
    mEnd = 1.0;
    Emit();
    repaint();
}

void ZoomRuler::NewZoom(double visibleFraction, double startFraction)
{
    mStart = startFraction;
    mEnd = startFraction + visibleFraction;
    mAnchor = 0.0;
    repaint();
}

void ZoomRuler::UpdateAfterChildrenLoading()
{
    ResetZoom();
}

void ZoomRuler::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    Emit();
    repaint();
}

void ZoomRuler::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    repaint();
}

void ZoomRuler::PressAt(int x, int y)
{
    mAnchor = getWidth() > 0 ? static_cast<double>(x) / getWidth() : 0.0;
    mLastX = x;
    mLastY = y;
}

void ZoomRuler::mouseDown(const juce::MouseEvent& event)
{
    PressAt(juce::roundToInt(event.position.x), juce::roundToInt(event.position.y));
    if (!mDisplayMouse)
    {
        juce::MouseInputSource source = event.source;
        source.enableUnboundedMouseMovement(true, false);
    }
}

void ZoomRuler::DragTo(int x, int y)
{
    const int dx = mLastX - x;
    const int dy = y - mLastY;
    mLastX = x;
    mLastY = y;
    if (std::abs(dx) > std::abs(dy))
    {
        if (getWidth() <= 0)
            return;
        double shift = dx * (mEnd - mStart) / getWidth();
        shift = std::min(1.0 - mEnd, shift);
        shift = std::max(-mStart, shift);
        mStart += shift;
        mEnd += shift;
    }
    else
    {
        const double s = 1.0 + 0.01 * dy;
        if (s <= 0.0)
            return;
        const double m = (mEnd - mStart) * mAnchor;
        const double pivot = mStart + m;
        const double right = mEnd - pivot;
        const double leftExtent = std::max(mAnchor * mMinVisible, m / s);
        const double rightExtent = std::max((1.0 - mAnchor) * mMinVisible, right / s);
        mStart = pivot - leftExtent > 0.0 ? pivot - leftExtent : 0.0;
        mEnd = pivot + rightExtent < 1.0 ? pivot + rightExtent : 1.0;
    }
    Emit();
    repaint();
}

void ZoomRuler::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(juce::roundToInt(event.position.x), juce::roundToInt(event.position.y));
}

void ZoomRuler::mouseUp(const juce::MouseEvent& event)
{
    if (mDisplayMouse)
        return;
    // The cursor shows again where the press was.
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(false, false);
    source.setScreenPosition(event.getMouseDownScreenPosition().toFloat());
}

void ZoomRuler::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    ResetZoom();
}

void ZoomRuler::Steps(int labelWidth, float p, float& tickStep, float& labelStep)
{
    struct Row
    {
        float mFactor;
        float mTick;
        float mLabel;
    };
    static constexpr Row kRows[] = {{0.25f, 0.125f, 0.25f},     {0.5f, 0.25f, 0.5f},      {1.0f, 0.5f, 1.0f},
                                    {2.0f, 1.0f, 5.0f},         {10.0f, 5.0f, 10.0f},     {20.0f, 10.0f, 20.0f},
                                    {40.0f, 20.0f, 100.0f},     {200.0f, 100.0f, 500.0f}, {1000.0f, 500.0f, 1000.0f},
                                    {2000.0f, 1000.0f, 1000.0f}};
    const auto width = static_cast<float>(labelWidth);
    for (const Row& row : kRows)
        if (width < row.mFactor * p)
        {
            tickStep = row.mTick;
            labelStep = row.mLabel;
            return;
        }
    tickStep = 1.0f;
    labelStep = 1.0f;
}

void ZoomRuler::PaintBackground(juce::Graphics& g)
{
    g.setColour(ADrawable::GetBackground().GetColour());
    g.fillRect(0, 0, getWidth(), getHeight());
    if (mMaxValue == 0.0f || mStart == mEnd || getWidth() <= 0)
        return;
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    g.setColour(ADrawable::GetTextPart().GetColour());
    g.setFont(font);
    const float p = static_cast<float>(getWidth()) / (static_cast<float>(mEnd - mStart) * mMaxValue);
    const auto labelWidth =
        static_cast<int>(std::ceil(font.getStringWidthFloat(Quilvane::FormatFixed(mMaxValue + 0.25f))));
    float tickStep = 1.0f;
    float labelStep = 1.0f;
    Steps(labelWidth, p, tickStep, labelStep);
    const auto sv = static_cast<float>(mStart * mMaxValue);
    const auto ev = static_cast<float>(mEnd * mMaxValue);
    const int quarter = getHeight() / 4;
    const auto minorTick = static_cast<int>(static_cast<float>(quarter) * 0.6f);
    const int boxHeight = std::min(getHeight() - quarter, static_cast<int>(font.getHeight() * 1.5f));
    const float spacing = tickStep * p;
    // A range far outside the whole (a "NewZoom" not clamped) draws a bounded number of ticks.
    const float last = std::ceil(ev);
    int guard = 0;
    for (float v = std::floor(sv); v <= last && guard < 100000; v += tickStep, ++guard)
    {
        if (v < sv || v > ev)
            continue;
        const auto x = static_cast<int>((v - sv) * p);
        int tick = minorTick;
        if (spacing >= static_cast<float>(labelWidth) || std::fmod(v, labelStep) == 0.0f)
        {
            const double value = v;
            const int decimals = std::fmod(value, 1.0) == 0.0 ? 0 : (std::fmod(value, 0.25) == 0.0 ? 2 : 3);
            const std::string text = Quilvane::FormatFixed(value, decimals);
            g.drawFittedText(text, x - labelWidth / 2, quarter, labelWidth, boxHeight, juce::Justification::centred, 1,
                             0.0f);
            tick = quarter;
        }
        if (tick > 0)
            g.fillRect(x, 0, 1, tick);
    }
}

void RegisterZoomRuler(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("zoomruler", {DeclarativeUI::WidgetRegistry::Adapt(&ZoomRuler::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
