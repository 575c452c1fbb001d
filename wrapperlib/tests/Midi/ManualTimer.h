#pragma once
// A timer that only keeps whether it runs and its last interval: the test
// itself calls what its expiry would call.

#include "Midi/OutputMidiManager.h"

namespace Quilvane::WrapperLib
{
class ManualTimer : public IOutputTimer
{
public:
    void Start(int milliseconds) override
    {
        mRunning = true;
        mInterval = milliseconds;
    }
    void Stop() override { mRunning = false; }
    bool IsRunning() const override { return mRunning; }
    bool mRunning = false;
    int mInterval = 0;
};
} // namespace Quilvane::WrapperLib
