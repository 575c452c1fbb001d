#pragma once
// The background threads of the convolution engine: a small thread base with
// stop and wake flags, and the "ConvoEngine" worker that drains a queue of
// partition jobs handed over by the audio thread.

#include "framework/CommandQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Quilvane
{
/** A thread with a stop flag and a wake flag guarded by a mutex and a
    condition variable. `Derived` supplies `Run()`, the thread's body. */
template <class Derived>
class WorkerThread
{
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    virtual ~WorkerThread() { Stop(); }

    /** Starts the thread (stopping a running one first). Throws
        std::system_error when the thread cannot be created. */
    void Start()
    {
        Stop();
        stop.store(false);
        thread = std::thread([this] { static_cast<Derived*>(this)->Run(); });
    }

    /** Sets stop, wakes the thread under its mutex and joins it. */
    void Stop()
    {
        if (!thread.joinable())
            return;
        stop.store(true);
        WakeLocked();
        thread.join();
    }

    /** Wakes the thread without taking its mutex (for the audio thread,
        which must never block). The worker also wakes by itself every few
        milliseconds, so a notification that races its going to sleep only
        delays the work a little. */
    void WakeLockFree()
    {
        wake.store(true, std::memory_order_release);
        condition.notify_one();
    }

    /** Sets wake under the mutex and notifies. */
    void WakeLocked()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            wake.store(true);
        }
        condition.notify_one();
    }

    bool IsRunning() const { return thread.joinable(); }

    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> wake{false};
};
} // namespace Quilvane

namespace Quilvane::dsp
{
/** One "ConvoEngine" worker: computes the partition jobs of the groups the
    engine assigned to it. */
class ConvolutionEngineFDLThread : public WorkerThread<ConvolutionEngineFDLThread>
{
public:
    using StartCallback = std::function<void(std::uint64_t)>;
    /** Ten jobs of at most 64 bytes each. */
    using JobQueue = CommandQueue<64, 10>;

    ConvolutionEngineFDLThread(std::uint64_t index, StartCallback callback);
    /** Stops and joins the thread, then discards the jobs still queued. */
    ~ConvolutionEngineFDLThread() override;

    /** Raises the cancel counter and queues the marker that lowers it again:
        every job queued before the marker runs its cancel path. The caller
        wakes the worker afterwards. */
    void CancelJobs();

    /** Runs every queued job on the calling thread with the cancel flag set
        and clears the cancel counter; only while the thread is not running. */
    void CancelQueuedJobsHere();

    /** The thread body: names the thread, calls the start callback, then
        waits for wake-ups and drains the queue. */
    void Run();

    StartCallback mStart;
    JobQueue mJobs;
    /** Outstanding cancel requests; jobs are cancelled while it is above 0. */
    std::atomic<std::int32_t> mCancelCount{0};
    std::uint64_t mIndex = 0;

private:
    /** Runs queued jobs until the queue is empty. */
    void Drain();
};
} // namespace Quilvane::dsp
