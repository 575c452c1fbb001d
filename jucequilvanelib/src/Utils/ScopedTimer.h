#pragma once
// A scope timer of the "timing" category that also hands its duration to a
// performance recorder when one is given.

#include "CTiming.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib::Performance
{
/** Receives named measurements (label, unit, value). */
class IPerformanceRecorder
{
public:
    virtual ~IPerformanceRecorder() = default;
    virtual void RecordValue(const std::string& name, const std::string& unit, float value) = 0;
};

class ScopedTimer
{
public:
    ScopedTimer(std::string label, IPerformanceRecorder* recorder, int level)
        : mTiming(std::move(label), "timing", level), mRecorder(recorder)
    {
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer()
    {
        if (mRecorder != nullptr)
            mRecorder->RecordValue(mTiming.GetName(), "ms", static_cast<float>(mTiming.ElapsedMilliseconds()));
    }

private:
    CTiming mTiming;
    IPerformanceRecorder* mRecorder;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance
