#pragma once
// A widget's timer that runs only while the widget shows on the screen: it
// stops when the widget, or any component it lies in, is hidden or leaves its
// window, and starts again at its period as soon as the widget shows once
// more. A display fed from a stream (a spectrum, a meter, a scope) leaves its
// values in the stream's ring while it is hidden and takes them at the first
// tick once it shows: nothing written meanwhile is lost, and a hidden page
// wakes the message thread no more.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
class TimerWhileShowing : private juce::ComponentMovementWatcher
{
public:
    TimerWhileShowing(juce::Component& watched, juce::Timer& timer)
        : juce::ComponentMovementWatcher(&watched), mComponent(watched), mTimer(timer)
    {
    }
    TimerWhileShowing(const TimerWhileShowing&) = delete;
    TimerWhileShowing& operator=(const TimerWhileShowing&) = delete;

    /** The timer runs at this period (milliseconds, at least 1) whenever the
        component shows: from now on when it shows now. A timer already
        running at the period keeps its count. */
    void Start(int periodMs)
    {
        mPeriodMs = std::max(1, periodMs);
        Apply();
    }
    /** The timer stops and stays stopped until the next Start. */
    void Stop()
    {
        mPeriodMs = 0;
        mTimer.stopTimer();
    }
    /** The period the timer runs at while the component shows (0: stopped). */
    int GetPeriodMs() const { return mPeriodMs; }

private:
    void Apply()
    {
        if (mPeriodMs <= 0 || !mComponent.isShowing())
            mTimer.stopTimer();
        else if (!mTimer.isTimerRunning() || mTimer.getTimerInterval() != mPeriodMs)
            mTimer.startTimer(mPeriodMs);
    }
    void componentMovedOrResized(bool /*wasMoved*/, bool /*wasResized*/) override {}
    void componentPeerChanged() override { Apply(); }
    void componentVisibilityChanged() override { Apply(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::Component& mComponent;
    juce::Timer& mTimer;
    int mPeriodMs = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
