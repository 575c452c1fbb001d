#pragma once
// A named duration written to the log (category "timing", milliseconds) when
// the object goes out of scope: how long slot changes, cache filling and
// processor disposal take. Never used on the audio thread.

#include "CLog.h"

#include <chrono>
#include <string>
#include <utility>

namespace Quilvane::WrapperLib
{
class ScopedTiming
{
public:
    ScopedTiming(std::string name, int level) : mName(std::move(name)), mLevel(level) {}
    ~ScopedTiming()
    {
        const auto elapsed = std::chrono::steady_clock::now() - mStart;
        const double milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
        CLog::LogParts("timing", mLevel, mName, milliseconds, " ms");
    }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    std::string mName;
    int mLevel;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};
} // namespace Quilvane::WrapperLib
