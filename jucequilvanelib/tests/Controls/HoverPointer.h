#pragma once
// Hovering in these tests: the toolkit asks the display where the pointer
// really is before it counts a component as hovered, so the real pointer is
// moved there (and waited for) before the window hears of the move.

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace controlsmoretest
{
/** Moves the display's pointer to a point of the window and waits (at most
    five seconds) until the display reports it there; false when it never does. */
inline bool MovePointerTo(juce::Component& window, juce::Point<float> at)
{
    const juce::Point<int> target = window.localPointToGlobal(at.toInt());
    juce::Desktop::setMousePosition(target);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (juce::Desktop::getMousePosition() != target)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}
} // namespace controlsmoretest
