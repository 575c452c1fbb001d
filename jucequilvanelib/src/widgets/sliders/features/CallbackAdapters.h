#pragma once
// A timer and a mouse listener that call functions set on them, for the
// slider features that animate from timer ticks and mouse events without
// being components themselves.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quilvane::JuceQuilvaneLib
{
class Timer : public juce::Timer
{
public:
    /** Calls the tick function when one is set. */
    void timerCallback() override;

    std::function<void()> mTick;
};

class MouseListener : public juce::MouseListener
{
public:
    using Callback = std::function<void(const juce::MouseEvent&)>;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    Callback mEnter;
    Callback mExit;
    Callback mDown;
    Callback mDrag;
    Callback mUp;
};
} // namespace Quilvane::JuceQuilvaneLib
