#include "widgets/sliders/features/CallbackAdapters.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
void CallIfSet(const MouseListener::Callback& callback, const juce::MouseEvent& event)
{
    if (callback)
        callback(event);
}
} // namespace

void Timer::timerCallback()
{
    if (mTick)
        mTick();
}

void MouseListener::mouseEnter(const juce::MouseEvent& event)
{
    CallIfSet(mEnter, event);
}

void MouseListener::mouseExit(const juce::MouseEvent& event)
{
    CallIfSet(mExit, event);
}

void MouseListener::mouseDown(const juce::MouseEvent& event)
{
    CallIfSet(mDown, event);
}

void MouseListener::mouseDrag(const juce::MouseEvent& event)
{
    CallIfSet(mDrag, event);
}

void MouseListener::mouseUp(const juce::MouseEvent& event)
{
    CallIfSet(mUp, event);
}
} // namespace Quilvane::JuceQuilvaneLib
