#pragma once
// A one-shot-capable timer on the toolkit's message thread behind the
// settable timer interface of the MIDI output side.

#include "Midi/OutputMidiManager.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

namespace Quilvane::WrapperLib
{
class MessageThreadTimer : public IOutputTimer, private juce::Timer
{
public:
    explicit MessageThreadTimer(std::function<void()> callback) : mCallback(std::move(callback)) {}
    ~MessageThreadTimer() override { stopTimer(); }
    void Start(int milliseconds) override { startTimer(milliseconds); }
    void Stop() override { stopTimer(); }
    bool IsRunning() const override { return isTimerRunning(); }

private:
    void timerCallback() override { mCallback(); }
    std::function<void()> mCallback;
};
} // namespace Quilvane::WrapperLib
