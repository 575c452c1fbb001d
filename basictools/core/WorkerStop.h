#pragma once
// The stop request of a worker thread that polls: the worker waits between
// two rounds of its work in Rest, and Request ends that wait at once, so
// that the owner's join does not sit out the rest of a polling period.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Quilvane
{
class WorkerStop
{
public:
    /** Asks the worker to stop and wakes it. Not for the audio thread (it locks). */
    void Request()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRequested.store(true);
        }
        mWake.notify_all();
    }

    /** True once a stop was requested. */
    bool Requested() const { return mRequested.load(); }

    /** Waits up to `period` or until a stop is requested; true when one was. */
    bool Rest(std::chrono::milliseconds period)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mWake.wait_for(lock, period, [this] { return mRequested.load(); });
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    std::atomic<bool> mRequested{false};
};
} // namespace Quilvane
