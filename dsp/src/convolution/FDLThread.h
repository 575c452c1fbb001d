#pragma once
// The background work of the convolution engines: the "ConvoEngine" workers,
// a few threads that every engine of the process shares, and the queue of
// partition jobs through which one engine hands its blocks to one of them.
//
// Worker k drains the queues of worker index k of every engine attached to
// it, one job of each in turn, so that the blocks of equal partition sizes of
// several engines, which are due at about the same time, go out together. A
// worker starts with the first queue attached to its index and is joined
// when the last one leaves, so nothing of it outlives the engines.
//
// Each queue keeps one producer (the engine's audio thread, or its set-up
// thread while no block is rendered) and one consumer (its worker): the audio
// thread only queues, sets atomics and wakes the worker through a futex.

#include "framework/CommandQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace Quilvane::dsp
{
/** The jobs one engine hands to the shared worker of one worker index. */
class ConvolutionEngineFDLThread
{
public:
    using StartCallback = std::function<void(std::uint64_t)>;
    /** Ten jobs of at most 64 bytes each. */
    using JobQueue = CommandQueue<64, 10>;
    /** The name every shared worker gives itself. */
    static constexpr const char* kThreadName = "ConvoEngine";

    /** `callback` runs once on the worker, with `index`, before the first
        job of this queue. */
    ConvolutionEngineFDLThread(std::uint64_t index, StartCallback callback);
    /** Leaves the worker, then discards the jobs still queued. */
    ~ConvolutionEngineFDLThread();
    ConvolutionEngineFDLThread(const ConvolutionEngineFDLThread&) = delete;
    ConvolutionEngineFDLThread& operator=(const ConvolutionEngineFDLThread&) = delete;

    /** Attaches the queue to the shared worker of its index (leaving it
        first when attached), starting the thread when it is the first.
        Throws std::system_error when the thread cannot be created. Not for
        the audio thread. */
    void Start();
    /** Detaches the queue: once this returns the worker runs none of its
        jobs any more (it finishes a job in progress first). The last queue
        of a worker joins its thread. Queued jobs stay. Not for the audio
        thread. */
    void Stop();
    /** True while attached to a worker. */
    bool IsRunning() const { return mWorker != nullptr; }

    /** Wakes the worker without taking its mutex (for the audio thread,
        which must never block). The worker also wakes by itself every few
        milliseconds, so a notification that races its going to sleep only
        delays the work a little. */
    void WakeLockFree();

    /** Raises the cancel counter and queues the marker that lowers it again:
        every job queued before the marker runs its cancel path. The caller
        wakes the worker afterwards. */
    void CancelJobs();

    /** Runs every queued job on the calling thread with the cancel flag set
        and clears the cancel counter; only while not attached. */
    void CancelQueuedJobsHere();

    /** Consumer side: runs the oldest job (its cancel path while the queue
        is cancelling); false when nothing was queued. */
    bool RunOne();

    StartCallback mStart;
    JobQueue mJobs;
    /** Outstanding cancel requests; jobs are cancelled while it is above 0. */
    std::atomic<std::int32_t> mCancelCount{0};
    std::uint64_t mIndex = 0;
    /** Set by the worker once it has called the start callback. */
    bool mStarted = false;

    class SharedWorker;

private:
    SharedWorker* mWorker = nullptr;
};
} // namespace Quilvane::dsp
