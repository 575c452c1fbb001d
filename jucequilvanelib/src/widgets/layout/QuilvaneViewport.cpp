#include "widgets/layout/QuilvaneViewport.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
ThinScrollBar::Thumb ThinScrollBar::ThumbPlace() const
{
    const int length = isVertical() ? getHeight() : getWidth();
    const int thickness = isVertical() ? getWidth() : getHeight();
    const double total = getRangeLimit().getLength();
    const double shown = getCurrentRange().getLength();
    if (length <= 0 || !(total > shown) || !(shown > 0.0))
        return {};
    // At least twice as long as the bar is thick, so that it stays a handle.
    const int least = std::min(length, std::max(2 * thickness, 8));
    const int thumb = std::clamp(static_cast<int>(std::lround(length * shown / total)), least, length);
    const double along = (getCurrentRange().getStart() - getRangeLimit().getStart()) / (total - shown);
    return {static_cast<int>(std::lround((length - thumb) * std::clamp(along, 0.0, 1.0))), thumb};
}

void ThinScrollBar::paint(juce::Graphics& g)
{
    const Thumb thumb = ThumbPlace();
    if (thumb.mLength > 0)
        getLookAndFeel().drawScrollbar(g, *this, 0, 0, getWidth(), getHeight(), isVertical(), thumb.mStart,
                                       thumb.mLength, isMouseOver(), isMouseButtonDown());
}

void ThinScrollBar::mouseDown(const juce::MouseEvent& event)
{
    const Thumb thumb = ThumbPlace();
    mPressedAt = AlongBar(event);
    mPressedStart = getCurrentRange().getStart();
    mDraggingThumb = thumb.mLength > 0 && mPressedAt >= thumb.mStart && mPressedAt < thumb.mStart + thumb.mLength;
    if (thumb.mLength > 0 && !mDraggingThumb)
        moveScrollbarInPages(mPressedAt < thumb.mStart ? -1 : 1);
}

void ThinScrollBar::mouseDrag(const juce::MouseEvent& event)
{
    const Thumb thumb = ThumbPlace();
    const int length = isVertical() ? getHeight() : getWidth();
    if (!mDraggingThumb || length <= thumb.mLength)
        return;
    const double hidden = getRangeLimit().getLength() - getCurrentRange().getLength();
    setCurrentRangeStart(mPressedStart + (AlongBar(event) - mPressedAt) * hidden / (length - thumb.mLength));
}

void ThinScrollBar::mouseUp(const juce::MouseEvent&)
{
    mDraggingThumb = false;
    repaint();
}

QuilvaneViewport::QuilvaneViewport(const juce::String& name) : juce::Viewport(name)
{
    // The toolkit's constructor made its own bars (before this class's were
    // known): they are made again as this class makes them.
    recreateScrollbars();
    // The viewport lays its scrollbars out whenever its area changes; a bar
    // with a span is moved back onto it each time.
    getVerticalScrollBar().addComponentListener(&mBarWatcher);
    getHorizontalScrollBar().addComponentListener(&mBarWatcher);
}

QuilvaneViewport::~QuilvaneViewport()
{
    getVerticalScrollBar().removeComponentListener(&mBarWatcher);
    getHorizontalScrollBar().removeComponentListener(&mBarWatcher);
}

juce::ScrollBar* QuilvaneViewport::createScrollBarComponent(bool isVertical)
{
    return new ThinScrollBar(isVertical);
}

void QuilvaneViewport::SetScrollBarSpan(bool vertical, std::optional<Span> span)
{
    std::optional<Span>& stored = vertical ? mVerticalSpan : mHorizontalSpan;
    if (stored == span)
        return;
    const bool hadSpan = stored.has_value();
    stored = span;
    if (span)
        ApplySpan(vertical ? getVerticalScrollBar() : getHorizontalScrollBar());
    else if (hadSpan)
        resized(); // the viewport places the bar along the whole side again
}

void QuilvaneViewport::BarWatcher::componentMovedOrResized(juce::Component& component, bool /*moved*/, bool /*resized*/)
{
    if (!mOwner.mApplyingSpan)
        mOwner.ApplySpan(static_cast<juce::ScrollBar&>(component));
}

void QuilvaneViewport::ApplySpan(juce::ScrollBar& bar)
{
    const bool vertical = &bar == &getVerticalScrollBar();
    const std::optional<Span>& span = vertical ? mVerticalSpan : mHorizontalSpan;
    if (!span)
        return;
    const juce::Rectangle<int> placed = bar.getBounds();
    const juce::Rectangle<int> wanted = vertical ? placed.withY(span->mStart).withHeight(std::max(0, span->mLength))
                                                 : placed.withX(span->mStart).withWidth(std::max(0, span->mLength));
    if (wanted == placed)
        return;
    mApplyingSpan = true;
    bar.setBounds(wanted);
    mApplyingSpan = false;
}

void QuilvaneViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    for (IListener* listener : mListeners)
        listener->VisibleAreaChanged(area);
}

int QuilvaneViewport::WheelPixels(float delta, int singleStep)
{
    if (delta == 0.0f)
        return 0;
    const float value = delta * 14.0f * static_cast<float>(singleStep);
    return static_cast<int>(value < 0.0f ? std::min(value, -1.0f) : std::max(value, 1.0f));
}

void QuilvaneViewport::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    juce::MouseWheelDetails rest = wheel;
    const juce::ModifierKeys mods = event.mods;
    if (!(mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        const bool vertical = canScrollVertically() || getVerticalScrollBar().isVisible();
        const bool horizontal = canScrollHorizontally() || getHorizontalScrollBar().isVisible();
        if (vertical || horizontal)
        {
            const int dx =
                WheelPixels(wheel.deltaX, getHorizontalScrollBar().getSingleStepSize() > 0
                                              ? static_cast<int>(getHorizontalScrollBar().getSingleStepSize())
                                              : 16);
            const int dy = WheelPixels(wheel.deltaY, getVerticalScrollBar().getSingleStepSize() > 0
                                                         ? static_cast<int>(getVerticalScrollBar().getSingleStepSize())
                                                         : 16);
            const juce::Point<int> position = getViewPosition();
            juce::Point<int> next = position;
            const bool shift = mods.isShiftDown();
            if (vertical && horizontal && dx != 0 && dy != 0)
            {
                next = {position.x - dx, position.y - dy};
                rest.deltaX = rest.deltaY = 0.0f;
            }
            else if (horizontal && (dx != 0 || shift))
            {
                next.x = shift ? position.x - dy : position.x - dx;
                rest.deltaX = 0.0f;
                if (shift)
                    rest.deltaY = 0.0f;
            }
            else if (vertical && dy != 0)
            {
                next.y = position.y - dy;
                rest.deltaY = 0.0f;
            }
            if (next != position && getViewedComponent() != nullptr)
                setViewPosition(next);
        }
    }
    if (rest.deltaX != 0.0f || rest.deltaY != 0.0f)
        juce::Component::mouseWheelMove(event, rest);
}
} // namespace Quilvane::JuceQuilvaneLib
