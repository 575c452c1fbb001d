#pragma once
// The editor's performance manager: named measurements plus the statistics
// of every OpenGL frame that the root view renders.

#include "Utils/ScopedTimer.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib::Performance
{
/** One rendered frame, measured by the root view around its render pass. */
struct OpenGLStatistics
{
    /** Time spent in the frame's render pass, in milliseconds. */
    double mRenderMilliseconds = 0.0;
    /** Time since the previous frame started, in milliseconds (0 for the first). */
    double mFrameIntervalMilliseconds = 0.0;
    /** Frames rendered by this context so far, this one included. */
    std::uint64_t mFrameNumber = 0;
};

class IPerformanceManager : public IPerformanceRecorder
{
public:
    /** Render thread: must not block. */
    virtual void PushOpenGLStatistics(const OpenGLStatistics& statistics) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance
