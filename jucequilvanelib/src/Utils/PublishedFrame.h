#pragma once
// Hands the latest frame from one thread (the message thread's analysis) to
// another (the render thread) without a lock: three frames, the writer's,
// the reader's and the one between. The writer fills its own and swaps it
// with the one between; the reader takes the one between when a newer frame
// lies there. Neither waits, and no frame is ever used by both.

#include <array>
#include <atomic>

namespace Quilvane::JuceQuilvaneLib
{
template <class Frame>
class PublishedFrame
{
public:
    /** Each of the three frames is prepared by `prepare` (given room to grow
        in, so that filling it allocates nothing). */
    template <class Prepare>
    explicit PublishedFrame(Prepare&& prepare)
    {
        for (Frame& frame : mFrames)
            prepare(frame);
    }

    /** Writer: the frame to fill next. */
    Frame& Back() { return mFrames[static_cast<std::size_t>(mBack)]; }
    /** Writer: makes the filled frame the latest. */
    void Publish() { mBack = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel) & kIndex; }

    /** Reader: the latest frame published (a prepared one before any). */
    const Frame& Latest()
    {
        if ((mMiddle.load(std::memory_order_acquire) & kFresh) != 0)
            mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & kIndex;
        return mFrames[static_cast<std::size_t>(mFront)];
    }

private:
    static constexpr int kIndex = 3;
    static constexpr int kFresh = 4;

    std::array<Frame, 3> mFrames;
    int mBack = 0;
    int mFront = 1;
    /** The frame between, with kFresh while the reader has not taken it. */
    std::atomic<int> mMiddle{2};
};
} // namespace Quilvane::JuceQuilvaneLib
