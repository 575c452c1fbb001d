#pragma once
// A named duration written to the log (category "timing", milliseconds) when
// the object goes out of scope: how long slot changes, cache filling and
// processor disposal take; with a performance recorder also kept there as a
// named data point ("ms"). Never used on the audio thread.

#include "CLog.h"
#include "Utils/ScopedTimer.h"

#include <chrono>
#include <string>
#include <utility>

namespace Quilvane::WrapperLib
{
class ScopedTiming
{
public:
    ScopedTiming(std::string name, int level, JuceQuilvaneLib::Performance::IPerformanceRecorder* recorder = nullptr)
        : mName(std::move(name)), mLevel(level), mRecorder(recorder)
    {
    }
    ~ScopedTiming()
    {
        const auto elapsed = std::chrono::steady_clock::now() - mStart;
        const double milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
        CLog::LogParts("timing", mLevel, mName, milliseconds, " ms");
        if (mRecorder != nullptr)
            mRecorder->RecordValue(mName, "ms", static_cast<float>(milliseconds));
    }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    std::string mName;
    int mLevel;
    JuceQuilvaneLib::Performance::IPerformanceRecorder* mRecorder;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};
} // namespace Quilvane::WrapperLib
