#include "convolution/FDLThread.h"

#include "ThreadName.h"

#include <chrono>

namespace Quilvane::dsp
{
namespace
{
/** How long an idle worker sleeps before it looks at its queue again even
    without a notification (a lock-free wake-up can slip past its wait). */
constexpr std::chrono::milliseconds kWakeBackstop{2};
} // namespace

ConvolutionEngineFDLThread::ConvolutionEngineFDLThread(std::uint64_t index, StartCallback callback)
    : mStart(std::move(callback)), mIndex(index)
{
}

ConvolutionEngineFDLThread::~ConvolutionEngineFDLThread()
{
    Stop();
    mJobs.Clear();
}

void ConvolutionEngineFDLThread::CancelJobs()
{
    mCancelCount.fetch_add(1);
    // The marker lowers the counter without going below 0: the worker may
    // already have cleared it after emptying the queue in cancelling mode.
    auto lower = [this] {
        std::int32_t count = mCancelCount.load();
        while (count > 0 && !mCancelCount.compare_exchange_weak(count, count - 1))
        {
        }
    };
    // A full queue cannot take the marker; the worker then clears the
    // counter when it has emptied the queue in cancelling mode.
    mJobs.Enqueue(lower, lower);
}

void ConvolutionEngineFDLThread::CancelQueuedJobsHere()
{
    while (mJobs.RunNext(true))
    {
    }
    mCancelCount.store(0);
}

void ConvolutionEngineFDLThread::Drain()
{
    for (;;)
    {
        const bool cancelling = mCancelCount.load() > 0;
        if (!mJobs.RunNext(cancelling))
            return;
        if (cancelling && mJobs.IsEmpty())
            mCancelCount.store(0);
    }
}

void ConvolutionEngineFDLThread::Run()
{
    SetCurrentThreadName("ConvoEngine");
    if (mStart)
        mStart(mIndex);
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop.load())
    {
        condition.wait_for(lock, kWakeBackstop, [this] { return wake.load() || stop.load(); });
        wake.store(false);
        lock.unlock();
        Drain();
        lock.lock();
    }
}
} // namespace Quilvane::dsp
