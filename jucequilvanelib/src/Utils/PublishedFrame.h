#pragma once
// Hands the latest frame of floats from one thread (the message thread's
// analysis) to another (the render thread) without a lock: three buffers,
// the writer's, the reader's and the one between. The writer fills its own
// and swaps it with the one between; the reader takes the one between when a
// newer frame lies there. Neither waits, and no buffer is ever used by both.

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PublishedFrame
{
public:
    /** Each buffer holds `capacity` values before it must grow (the writer
        grows only its own). */
    explicit PublishedFrame(std::size_t capacity)
    {
        for (std::vector<float>& buffer : mBuffers)
            buffer.reserve(capacity);
    }

    /** Writer: the buffer to fill with the next frame. */
    std::vector<float>& Back() { return mBuffers[mBack]; }
    /** Writer: makes the filled buffer the latest frame. */
    void Publish() { mBack = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel) & kIndex; }

    /** Reader: the latest frame published (empty before the first). */
    const std::vector<float>& Latest()
    {
        if ((mMiddle.load(std::memory_order_acquire) & kFresh) != 0)
            mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & kIndex;
        return mBuffers[mFront];
    }

private:
    static constexpr int kIndex = 3;
    static constexpr int kFresh = 4;

    std::array<std::vector<float>, 3> mBuffers;
    int mBack = 0;
    int mFront = 1;
    /** The buffer between, with kFresh while the reader has not taken it. */
    std::atomic<int> mMiddle{2};
};
} // namespace Quilvane::JuceQuilvaneLib
