#include "widgets/QuilvaneViewport.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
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
