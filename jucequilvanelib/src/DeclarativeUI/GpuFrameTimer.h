#pragma once
// The GPU time of a frame's drawing, from a small ring of timer queries: a
// query's result is read frames later, once the driver has it, so the time
// reported with a frame is that of an earlier one. Render thread only, with
// the context current.

#include <juce_opengl/juce_opengl.h>

#include <cstdio>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class GpuFrameTimer
{
public:
    /** Collects the answered queries and starts timing this frame's drawing
        (skipped while every query still waits, or without timer queries). */
    void Begin()
    {
        using namespace juce::gl;
        if (!Create())
            return;
        if (mActive)
            End();
        for (int step = 0; step < kSlots; ++step)
        {
            const int slot = (mNext + step) % kSlots;
            if (!mIssued[slot])
                continue;
            GLint available = 0;
            glGetQueryObjectiv(mQueries[slot], GL_QUERY_RESULT_AVAILABLE, &available);
            if (available == 0)
                break;
            GLuint64 nanoseconds = 0;
            glGetQueryObjectui64v(mQueries[slot], GL_QUERY_RESULT, &nanoseconds);
            mLatestMilliseconds = static_cast<float>(static_cast<double>(nanoseconds) * 1e-6);
            mIssued[slot] = false;
        }
        if (mIssued[mNext])
            return;
        glBeginQuery(GL_TIME_ELAPSED, mQueries[mNext]);
        mActive = true;
    }
    /** Ends the timing that Begin started. */
    void End()
    {
        if (!mActive)
            return;
        juce::gl::glEndQuery(juce::gl::GL_TIME_ELAPSED);
        mActive = false;
        mIssued[mNext] = true;
        mNext = (mNext + 1) % kSlots;
    }
    /** The newest answered GPU time in ms; 0 until a query has answered. */
    float LatestMilliseconds() const { return mLatestMilliseconds; }
    /** Before the context goes: the queries are deleted and the timer starts over. */
    void Release()
    {
        if (mCreated)
            juce::gl::glDeleteQueries(kSlots, mQueries);
        *this = GpuFrameTimer();
    }

private:
    static constexpr int kSlots = 4;

    bool Create()
    {
        using namespace juce::gl;
        if (mCreated || mUnsupported)
            return mCreated;
        // The driver may hand out the functions for a context that lacks the queries.
        mUnsupported = glGenQueries == nullptr || glDeleteQueries == nullptr || glBeginQuery == nullptr ||
                       glEndQuery == nullptr || glGetQueryObjectiv == nullptr || glGetQueryObjectui64v == nullptr ||
                       !(juce::OpenGLHelpers::isExtensionSupported("GL_ARB_timer_query") || HasVersion(3, 3));
        if (!mUnsupported)
        {
            glGenQueries(kSlots, mQueries);
            mCreated = true;
        }
        return mCreated;
    }

    static bool HasVersion(int major, int minor)
    {
        const auto* text = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_VERSION));
        int foundMajor = 0;
        int foundMinor = 0;
        if (text == nullptr || std::sscanf(text, "%d.%d", &foundMajor, &foundMinor) != 2)
            return false;
        return foundMajor > major || (foundMajor == major && foundMinor >= minor);
    }

    GLuint mQueries[kSlots] = {};
    bool mIssued[kSlots] = {};
    int mNext = 0;
    bool mCreated = false;
    bool mUnsupported = false;
    bool mActive = false;
    float mLatestMilliseconds = 0.0f;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
