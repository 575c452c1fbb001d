#pragma once
// The wrapper's preset loader: asynchronous requests wait (at most ten, only
// the newest of each slot) for a worker thread of its own, which reads,
// checks and converts the preset and then has the manager apply it. The
// worker starts with a request and ends as soon as none waits, so an idle
// instance holds no thread for its presets. A request
// superseded by a newer one of its slot, or one still running when the loader
// stops, is abandoned before its values are written, so the last complete
// preset stays applied. Synchronous requests drop what waits and run on the
// caller's thread. A process that exits with a loader nobody stopped (an
// instance its host never closed) stops it before the static objects made
// until then go: what waits is dropped, what runs is abandoned and its worker
// joined, and no worker starts after that.

#include "Preset/PresetLoader.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace Quilvane::WrapperLib
{
class PresetManager;

class AsyncPresetLoader : public JuceQuilvaneLib::PresetLoader
{
public:
    /** The most requests that wait at once; the oldest goes first. */
    static constexpr std::size_t kMaxWaiting = 10;

    explicit AsyncPresetLoader(PresetManager* manager);
    ~AsyncPresetLoader() override;

    void Load(const PresetToLoadInfo& request) override;
    /** Writes the prepared preset unless the request was abandoned meanwhile (2). */
    std::int32_t ExecuteLoad(const JuceQuilvaneLib::PresetData& preset, const PresetToLoadInfo& request,
                             JuceQuilvaneLib::IPresetParamWrapper* wrapper) override;
    /** Drops what waits, abandons what runs and joins the worker. */
    void Stop() override;
    bool IsBusy() const override { return mBusy.load(); }
    /** True while a request waits or runs: from the moment Load queues it until the worker
        is done with it, so that a caller who just asked for a load never sees the loader idle. */
    bool HasWork() const override;

    /** True when the request the calling thread runs must not be written any more: the loader
        stops, a newer request of its slot waits, or a synchronous load came in. */
    bool IsAbandoned() const;
    /** The number of requests waiting. */
    std::size_t GetWaitingCount() const;

private:
    struct Waiting
    {
        PresetToLoadInfo mRequest;
        std::uint64_t mGeneration = 0;
    };

    /** The worker's body: runs waiting requests, ends when none is left or
        when the loader stopped after starting worker `epoch`. */
    void Run(std::uint64_t epoch);
    /** Prepares and applies one request on the worker; the status to report. */
    std::int32_t Handle(const Waiting& waiting);

    PresetManager* mManager;
    mutable std::mutex mQueueMutex;
    std::deque<Waiting> mQueue;
    bool mStopping = false;
    std::thread mWorker;
    /** Under mQueueMutex: the worker of mWorker runs requests (false once it
        has found nothing waiting, or since the loader stopped it). */
    bool mWorkerActive = false;
    /** Under mQueueMutex: raised by every stop; a worker started before it
        ends without taking another request. */
    std::uint64_t mWorkerEpoch = 0;
    /** Raised by every synchronous load: requests of an older generation are abandoned. */
    std::atomic<std::uint64_t> mGeneration{0};
    std::atomic<bool> mBusy{false};
    /** The request the worker runs (worker only, and IsAbandoned under mQueueMutex). */
    std::int32_t mRunningSlot = 0;
    std::uint64_t mRunningGeneration = 0;
    /** Held while a request is prepared or applied: one at a time, whoever runs it. */
    std::mutex mRunMutex;
    /** The process's loaders, stopped at its exit (under the list's own mutex). */
    AsyncPresetLoader* mPreviousLive = nullptr;
    AsyncPresetLoader* mNextLive = nullptr;
    friend struct LiveLoaders;
};
} // namespace Quilvane::WrapperLib
