#include "convolution/FDLThread.h"

#include "ThreadName.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
/** How long an idle worker sleeps before it looks at its queues again even
    without a notification (a lock-free wake-up can slip past its wait). */
constexpr std::chrono::milliseconds kWakeBackstop{2};
} // namespace

/** One "ConvoEngine" thread and the queues attached to it. */
class ConvolutionEngineFDLThread::SharedWorker
{
public:
    SharedWorker() : mThread([this] { Run(); }) {}

    /** Stops and joins the thread; no queue is attached any more. */
    ~SharedWorker()
    {
        mStop.store(true);
        WakeLocked();
        mThread.join();
    }

    void Attach(ConvolutionEngineFDLThread& queue)
    {
        const Changing changing(mChanging);
        std::lock_guard<std::mutex> lock(mQueuesMutex);
        mQueues.push_back(&queue);
    }

    /** Waits for a round over the queues in progress; true when none is
        left. */
    bool Detach(ConvolutionEngineFDLThread& queue)
    {
        const Changing changing(mChanging);
        std::lock_guard<std::mutex> lock(mQueuesMutex);
        mQueues.erase(std::remove(mQueues.begin(), mQueues.end(), &queue), mQueues.end());
        return mQueues.empty();
    }

    void WakeLockFree()
    {
        mWake.store(true, std::memory_order_release);
        mCondition.notify_one();
    }

    void WakeLocked()
    {
        {
            std::lock_guard<std::mutex> lock(mWakeMutex);
            mWake.store(true);
        }
        mCondition.notify_one();
    }

private:
    void Run()
    {
        SetCurrentThreadName(kThreadName);
        std::unique_lock<std::mutex> lock(mWakeMutex);
        while (!mStop.load())
        {
            mCondition.wait_for(lock, kWakeBackstop, [this] { return mWake.load() || mStop.load(); });
            mWake.store(false);
            lock.unlock();
            Drain();
            lock.lock();
        }
    }

    /** One job of each queue in turn until all are empty. Between two
        rounds the thread lets an attach or detach that waits go first, so
        that a steady stream of jobs cannot hold it off. */
    void Drain()
    {
        for (bool ran = true; ran && !mStop.load();)
        {
            {
                std::lock_guard<std::mutex> lock(mQueuesMutex);
                ran = RunRound();
            }
            while (mChanging.load() > 0)
                std::this_thread::yield();
        }
    }

    /** One job of each queue; false when none had any. */
    bool RunRound()
    {
        bool ran = false;
        for (ConvolutionEngineFDLThread* queue : mQueues)
        {
            if (!queue->mStarted)
            {
                queue->mStarted = true;
                if (queue->mStart)
                    queue->mStart(queue->mIndex);
            }
            ran = queue->RunOne() || ran;
        }
        return ran;
    }

    /** Counts an attach or detach from before it locks until it is done. */
    struct Changing
    {
        explicit Changing(std::atomic<int>& count) : mCount(count) { mCount.fetch_add(1); }
        ~Changing() { mCount.fetch_sub(1); }
        Changing(const Changing&) = delete;
        Changing& operator=(const Changing&) = delete;
        std::atomic<int>& mCount;
    };

    std::atomic<bool> mStop{false};
    std::atomic<bool> mWake{false};
    std::mutex mWakeMutex;
    std::condition_variable mCondition;
    /** Held by the thread while it runs jobs, and by whoever attaches or
        detaches a queue: a detached queue is never touched again. */
    std::mutex mQueuesMutex;
    std::vector<ConvolutionEngineFDLThread*> mQueues;
    /** Attaches and detaches waiting for mQueuesMutex or holding it. */
    std::atomic<int> mChanging{0};
    /** Last: the thread starts once everything above is built. */
    std::thread mThread;
};

namespace
{
/** The shared workers by worker index. Never destroyed: a worker only
    exists while queues are attached, and its last queue joins it. */
struct Workers
{
    std::mutex mutex;
    std::map<std::uint64_t, ConvolutionEngineFDLThread::SharedWorker*> byIndex;
};

Workers& TheWorkers()
{
    static Workers* workers = new Workers;
    return *workers;
}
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

void ConvolutionEngineFDLThread::Start()
{
    Stop();
    mStarted = false;
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    SharedWorker*& worker = workers.byIndex[mIndex];
    if (worker == nullptr)
    {
        try
        {
            worker = new SharedWorker;
        }
        catch (...)
        {
            workers.byIndex.erase(mIndex);
            throw;
        }
    }
    worker->Attach(*this);
    mWorker = worker;
}

void ConvolutionEngineFDLThread::Stop()
{
    if (mWorker == nullptr)
        return;
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (mWorker->Detach(*this))
    {
        workers.byIndex.erase(mIndex);
        delete mWorker;
    }
    mWorker = nullptr;
}

void ConvolutionEngineFDLThread::WakeLockFree()
{
    if (mWorker != nullptr)
        mWorker->WakeLockFree();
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

bool ConvolutionEngineFDLThread::RunOne()
{
    const bool cancelling = mCancelCount.load() > 0;
    if (!mJobs.RunNext(cancelling))
        return false;
    if (cancelling && mJobs.IsEmpty())
        mCancelCount.store(0);
    return true;
}
} // namespace Quilvane::dsp
