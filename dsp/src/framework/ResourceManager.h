#pragma once
// Ownership of data made for the audio thread (decoded samples, convolution
// units). Objects are created on a worker, reach the audio thread through a
// command queue, and are freed by the worker once the audio side has let go
// of them, so the audio thread never frees loaded data.

#include "framework/BackgroundTask.h"
#include "framework/CommandQueue.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
/** Owner of every object created for the audio thread, with a worker task on
    the shared "Resource worker" threads (BackgroundTask) and two command queues of at most `M` commands of at most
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

    /** Starts the worker task, which collects garbage, drains the worker
        queue and then rests `periodMs` milliseconds (not at all when 0 or
        less), over and over. On demand, the task rests after a round that
        left the worker queue empty until Signal asks for the next one: its
        owner then signals after every command it queues and after every
        owner of a resource it drops. Throws std::system_error when the shared
        threads cannot start. */
    explicit ResourceManager(std::int64_t periodMs, bool onDemand = false);
    /** Stops the worker task (waiting for a round in progress), destroys the commands still queued without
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

    /** Asks an on-demand worker for a round: after a command was queued for
        it or an owner of a resource was dropped. Lock-free, for the audio
        thread. */
    void Signal() { mWorker.Signal(); }

    /** The number of resources held (for diagnostics; takes the mutex). */
    std::size_t ResourceCount();

private:
    /** One round of the worker; true when commands wait for the next one. */
    bool WorkerRound();
    /** Frees the resources that nobody but the manager still owns. */
    void CollectGarbage();

    std::vector<std::unique_ptr<ResourceBase>> mResources;
    std::mutex mMutex;
    Queue mWorkerQueue;
    Queue mAudioQueue;
    BackgroundTask mWorker;
};

template <std::size_t N, std::size_t M>
ResourceManager<N, M>::ResourceManager(std::int64_t periodMs, bool onDemand)
{
    // A period beyond the clock's range means resting until the manager is
    // destroyed.
    constexpr std::int64_t kLongest = std::numeric_limits<std::int64_t>::max() / 4000000;
    const std::chrono::milliseconds period(std::clamp<std::int64_t>(periodMs, 0, kLongest));
    if (onDemand)
        mWorker.StartOnDemand([this] { return WorkerRound(); }, period);
    else
        mWorker.Start([this] { WorkerRound(); }, period);
}

template <std::size_t N, std::size_t M>
ResourceManager<N, M>::~ResourceManager()
{
    mWorker.Stop();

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
bool ResourceManager<N, M>::WorkerRound()
{
    CollectGarbage();
    mWorkerQueue.Drain();
    return !mWorkerQueue.IsEmpty();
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

extern template class ResourceManager<64, 12>;
extern template class ResourceManager<328, 10>;
} // namespace Quilvane::dsp
