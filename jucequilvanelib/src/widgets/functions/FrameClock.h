#pragma once
// The time that animates a widget's curve (the curve shader's "time"): the
// seconds its frames have been drawing, read from the steady clock at each
// frame, 0 at the first. Held, it stays at the held time whatever the clock
// reads, so that a frame shows one known moment of the animation.

#include <atomic>
#include <chrono>

namespace Quilvane::JuceQuilvaneLib
{
class FrameClock
{
public:
    /** Render thread: the time of the frame about to be drawn. */
    float Advance()
    {
        if (mHeld.load(std::memory_order_acquire))
        {
            mTime = mHeldTime.load(std::memory_order_relaxed);
            // The first frame after the release goes on from the held time.
            mLast = {};
            return mTime;
        }
        const auto now = std::chrono::steady_clock::now();
        if (mLast.time_since_epoch().count() != 0)
            mTime += std::chrono::duration<float>(now - mLast).count();
        mLast = now;
        return mTime;
    }

    /** Any thread: the frames from the next one on show `seconds`. */
    void Hold(float seconds)
    {
        mHeldTime.store(seconds, std::memory_order_relaxed);
        mHeld.store(true, std::memory_order_release);
    }

    /** Any thread: the time runs on with the clock from where it was held. */
    void Release() { mHeld.store(false, std::memory_order_release); }

private:
    std::chrono::steady_clock::time_point mLast{};
    float mTime = 0.0f;
    std::atomic<bool> mHeld{false};
    std::atomic<float> mHeldTime{0.0f};
};
} // namespace Quilvane::JuceQuilvaneLib
