#include "Preset/AsyncPresetLoader.h"

#include "Preset/PresetManager.h"

#include "LogLocation.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kLogCategory = "preset";
/** The worker's own mark: it runs the request of the loader that owns it. */
thread_local const AsyncPresetLoader* tWorkerOf = nullptr;
} // namespace

/** The loaders of the process, linked through themselves. Constant-initialised and trivially
    destroyed: the exit stop may run after other static objects have gone. */
struct LiveLoaders
{
    static inline std::mutex sMutex;
    static inline AsyncPresetLoader* sFirst = nullptr;
    /** Set by the exit stop: no worker starts from then on. */
    static inline std::atomic<bool> sExiting{false};

    static void Add(AsyncPresetLoader* loader)
    {
        const std::lock_guard<std::mutex> lock(sMutex);
        loader->mNextLive = sFirst;
        if (sFirst != nullptr)
            sFirst->mPreviousLive = loader;
        sFirst = loader;
    }

    static void Remove(AsyncPresetLoader* loader)
    {
        const std::lock_guard<std::mutex> lock(sMutex);
        if (loader->mPreviousLive != nullptr)
            loader->mPreviousLive->mNextLive = loader->mNextLive;
        else if (sFirst == loader)
            sFirst = loader->mNextLive;
        if (loader->mNextLive != nullptr)
            loader->mNextLive->mPreviousLive = loader->mPreviousLive;
        loader->mPreviousLive = loader->mNextLive = nullptr;
    }

    /** Stops every loader left; the list's lock held, none is destroyed meanwhile (a stop
        neither makes nor destroys a loader). */
    static void StopAtExit()
    {
        const std::lock_guard<std::mutex> lock(sMutex);
        sExiting = true;
        for (AsyncPresetLoader* loader = sFirst; loader != nullptr; loader = loader->mNextLive)
            loader->Stop();
    }
};

AsyncPresetLoader::AsyncPresetLoader(PresetManager* manager) : PresetLoader(manager), mManager(manager)
{
    LiveLoaders::Add(this);
    // Exit handlers run in the reverse order of their registration, the destructors of static
    // objects among them: this one runs before those of every static object made so far, which
    // a load may use. In a module unloaded first, it runs at the unloading.
    std::atexit(&LiveLoaders::StopAtExit);
}

AsyncPresetLoader::~AsyncPresetLoader()
{
    LiveLoaders::Remove(this);
    Stop();
}

void AsyncPresetLoader::Load(const PresetToLoadInfo& request)
{
    if (request.mAsync != 0)
    {
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            // The process exits: nothing would be left to take the load.
            if (LiveLoaders::sExiting.load())
                return;
            // A newer request of a slot replaces the one waiting for it.
            mQueue.erase(
                std::remove_if(mQueue.begin(), mQueue.end(),
                               [&request](const Waiting& waiting) { return waiting.mRequest.mSlot == request.mSlot; }),
                mQueue.end());
            if (mQueue.size() >= kMaxWaiting)
                mQueue.pop_front();
            mQueue.push_back(Waiting{request, mGeneration.load()});
            mStopping = false;
            if (!mWorkerActive)
            {
                // A worker that found nothing waiting has ended, but for
                // clearing its marks: joining it does not wait.
                if (mWorker.joinable())
                    mWorker.join();
                mWorker = std::thread([this, epoch = mWorkerEpoch] { Run(epoch); });
                mWorkerActive = true;
            }
        }
        return;
    }
    // A synchronous load: nothing that waits or runs is written after it.
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.clear();
        ++mGeneration;
    }
    mManager->WakeWaitingApply();
    std::lock_guard<std::mutex> running(mRunMutex);
    PresetLoader::Load(request);
}

std::int32_t AsyncPresetLoader::ExecuteLoad(const JuceQuilvaneLib::PresetData& preset, const PresetToLoadInfo& request,
                                            JuceQuilvaneLib::IPresetParamWrapper* wrapper)
{
    if (tWorkerOf == this && IsAbandoned())
        return 2;
    return LoadPreset(preset, request.mSlot, wrapper, mManager->IsRestoringState(), request.mAsync != 0) ? 0 : 1;
}

bool AsyncPresetLoader::IsAbandoned() const
{
    if (tWorkerOf != this)
        return false;
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mStopping || mRunningGeneration != mGeneration.load())
        return true;
    return std::any_of(mQueue.begin(), mQueue.end(),
                       [this](const Waiting& waiting) { return waiting.mRequest.mSlot == mRunningSlot; });
}

bool AsyncPresetLoader::HasWork() const
{
    // The worker takes a request and marks itself busy under this lock.
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mBusy.load() || !mQueue.empty();
}

std::size_t AsyncPresetLoader::GetWaitingCount() const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mQueue.size();
}

void AsyncPresetLoader::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mStopping = true;
        mQueue.clear();
        worker = std::move(mWorker);
        mWorkerActive = false;
        ++mWorkerEpoch;
    }
    if (worker.joinable())
    {
        mManager->WakeWaitingApply();
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

void AsyncPresetLoader::Run(std::uint64_t epoch)
{
    pthread_setname_np(pthread_self(), "PresetLoader");
    tWorkerOf = this;
    PresetManager::MarkLoadingThread(true);
    for (;;)
    {
        Waiting next;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            if (epoch != mWorkerEpoch)
                break;
            if (mStopping || mQueue.empty())
            {
                // From here on only this thread's own marks are cleared: the
                // next request may join it at once.
                mWorkerActive = false;
                break;
            }
            next = mQueue.front();
            mQueue.pop_front();
            mRunningSlot = next.mRequest.mSlot;
            mRunningGeneration = next.mGeneration;
            mBusy = true;
        }
        std::int32_t status = 2;
        {
            std::lock_guard<std::mutex> running(mRunMutex);
            status = Handle(next);
        }
        // An abandoned request is no news: a newer one follows or the loader stops. The
        // status is on its way before the loader says it is idle.
        if (status >= 0)
            mManager->PostLoadStatus(status);
        mBusy = false;
    }
    PresetManager::MarkLoadingThread(false);
    tWorkerOf = nullptr;
}

std::int32_t AsyncPresetLoader::Handle(const Waiting& waiting)
{
    constexpr const char* kTag = "AsyncPresetLoader";
    try
    {
        if (IsAbandoned())
            return -1;
        JuceQuilvaneLib::PresetData preset;
        const std::int32_t status = TimedInitPresetToLoad(waiting.mRequest, preset, false, true);
        if (status != kStatusReady)
            return status;
        if (IsAbandoned())
        {
            mLoadInProgress.exchange(false);
            return -1;
        }
        if (TimedApplyPresetToLoad(mPresetToLoad, preset))
            return kStatusReady;
        return IsAbandoned() ? -1 : kStatusUnusable;
    }
    catch (const std::exception& error)
    {
        mLoadInProgress.exchange(false);
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Error while loading preset ", waiting.mRequest.mPath, " : ",
                        error.what());
    }
    catch (...)
    {
        mLoadInProgress.exchange(false);
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Error while loading preset ", waiting.mRequest.mPath);
    }
    return kStatusUnusable;
}
} // namespace Quilvane::WrapperLib
