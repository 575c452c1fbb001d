#pragma once
// Ownership of data made for the audio thread (decoded samples, convolution
// units). Objects are created on a worker, reach the audio thread through a
// command queue, and are freed by the worker once the audio side has let go
// of them, so the audio thread never frees loaded data.

#include "ThreadName.h"
#include "framework/CommandQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
/** Owner of every object created for the audio thread, with a "Resource
    worker" thread and two command queues of at most `M` commands of at most
    `N` bytes: the worker queue (audio thread to worker) and the audio queue
    (worker to audio thread). */
template <std::size_t N, std::size_t M>
class ResourceManager
{
public:
    using Queue = CommandQueue<N, M>;

    /** One owned object, seen through the count of its shared owners. */
    class ResourceBase
    {
    public:
        virtual ~ResourceBase() = default;
        /** The number of shared owners of the object, the manager's own
            included (0 when empty). */
        virtual long UseCount() const = 0;
    };

    /** The manager's own shared owner of one object. */
    template <class T>
    class Resource final : public ResourceBase
    {
    public:
        explicit Resource(std::shared_ptr<T> object) : mObject(std::move(object)) {}
        long UseCount() const override { return mObject.use_count(); }

    private:
        std::shared_ptr<T> mObject;
    };

    /** Starts the worker, which collects garbage, drains the worker queue and
        then sleeps `periodMs` milliseconds (not at all when 0 or less), over
        and over. Throws std::system_error when the thread cannot start. */
    explicit ResourceManager(std::int64_t periodMs);
    /** Stops and joins the worker, destroys the commands still queued without
        running them, then frees every resource, last to first. */
    ~ResourceManager();

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    /** Creates a T (object and owner count in one block) and keeps a second
        owner of it among the resources. Any thread; takes the mutex. */
    template <class T, class... Args>
    std::shared_ptr<T> CreateResource(Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        AddResource(object);
        return object;
    }

    /** Keeps an owner of an object built elsewhere among the resources, so
        that it too is freed on the worker. Any thread; takes the mutex. */
    template <class T>
    void AddResource(const std::shared_ptr<T>& object)
    {
        auto resource = std::make_unique<Resource<T>>(object);
        std::lock_guard<std::mutex> lock(mMutex);
        mResources.push_back(std::move(resource));
    }

    /** Commands for the worker: produced by the audio side, run by the worker. */
    Queue& WorkerQueue() { return mWorkerQueue; }
    /** Commands for the audio thread: produced by the worker, drained by the
        audio side. */
    Queue& AudioQueue() { return mAudioQueue; }

    /** The number of resources held (for diagnostics; takes the mutex). */
    std::size_t ResourceCount();

private:
    void WorkerLoop();
    /** Frees the resources that nobody but the manager still owns. */
    void CollectGarbage();
    /** Sleeps one period, or less when the manager is being destroyed. */
    void WaitOnePeriod();

    std::vector<std::unique_ptr<ResourceBase>> mResources;
    std::mutex mMutex;
    Queue mWorkerQueue;
    Queue mAudioQueue;
    std::atomic<bool> mStop{false};
    std::int64_t mPeriodMs;
    // Wakes the worker from its sleep when the manager is destroyed.
    std::mutex mSleepMutex;
    std::condition_variable mWake;
    std::thread mWorker;
};

template <std::size_t N, std::size_t M>
ResourceManager<N, M>::ResourceManager(std::int64_t periodMs)
    : mPeriodMs(periodMs), mWorker(&ResourceManager::WorkerLoop, this)
{
}

template <std::size_t N, std::size_t M>
ResourceManager<N, M>::~ResourceManager()
{
    {
        std::lock_guard<std::mutex> lock(mSleepMutex);
        mStop.store(true, std::memory_order_release);
    }
    mWake.notify_all();
    mWorker.join();

    mAudioQueue.Clear();
    mWorkerQueue.Clear();
    while (!mResources.empty())
        mResources.pop_back();
}

template <std::size_t N, std::size_t M>
std::size_t ResourceManager<N, M>::ResourceCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mResources.size();
}

template <std::size_t N, std::size_t M>
void ResourceManager<N, M>::WorkerLoop()
{
    ::SetCurrentThreadName("Resource worker");
    while (!mStop.load(std::memory_order_acquire))
    {
        CollectGarbage();
        mWorkerQueue.Drain();
        WaitOnePeriod();
    }
}

template <std::size_t N, std::size_t M>
void ResourceManager<N, M>::CollectGarbage()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Keep, in their order, the objects that someone besides the manager
    // still owns. An object owned by the manager alone can no longer reach
    // the audio thread, which only receives owners through the audio queue.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mResources.size(); ++i)
    {
        if (mResources[i]->UseCount() >= 2)
        {
            if (kept != i)
                mResources[kept] = std::move(mResources[i]);
            ++kept;
        }
        else
        {
            mResources[i].reset();
        }
    }
    mResources.resize(kept);
}

template <std::size_t N, std::size_t M>
void ResourceManager<N, M>::WaitOnePeriod()
{
    if (mPeriodMs <= 0)
        return;
    using Clock = std::chrono::steady_clock;
    const auto stopping = [this] { return mStop.load(std::memory_order_acquire); };
    std::unique_lock<std::mutex> lock(mSleepMutex);

    // Milliseconds to nanoseconds, saturating: a period beyond the clock's
    // range means sleeping until the manager is destroyed.
    constexpr std::int64_t kMaxNs = std::numeric_limits<std::int64_t>::max();
    const std::int64_t nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    if (mPeriodMs > (kMaxNs - nowNs) / 1000000)
    {
        mWake.wait(lock, stopping);
        return;
    }
    const auto deadline = Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nowNs + mPeriodMs * 1000000)));
    mWake.wait_until(lock, deadline, stopping);
}

extern template class ResourceManager<64, 12>;
extern template class ResourceManager<328, 10>;
} // namespace Quilvane::dsp
