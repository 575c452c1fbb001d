#pragma once
// The user samples of the synth parts' sample oscillators: a fixed number of
// slots whose files are decoded on a "Resource worker" thread and installed
// on the audio thread through a command queue. The audio side keeps the
// requested and loaded path of each slot, lets slots with the same path share
// one decoded sample, and never allocates, locks or frees a sample; the
// worker frees samples once nobody holds them.

#include "framework/ResourceManager.h"

#include "CLog.h"
#include "LibSndFile.h"
#include "SndFileReader.h"
#include "sfzplayer/SampleFolders.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Quilvane::engine
{
/** `SlotCount` slots of shared `TSample` records (built like
    dsp::SmartSampleData), decoded to at most `DefaultMaxMs` milliseconds
    unless a slot has a maximum of its own. */
template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
class SampleManager
{
    static_assert(SlotCount <= 64, "the request mask holds one bit per slot");

public:
    using SamplePtr = std::shared_ptr<TSample>;
    using Resources = dsp::ResourceManager<64, SlotCount>;
    static constexpr std::uint32_t kSlotCount = SlotCount;
    /** The longest path a slot accepts, in bytes. */
    static constexpr std::uint32_t kMaxPathSize = 256;
    /** The worker's pass period. */
    static constexpr std::int64_t kWorkerPeriodMs = 10;

    /** Every slot without sample, path or request; starts the worker. */
    SampleManager();
    /** Stops the worker (when Terminate did not), then releases the slots. */
    virtual ~SampleManager();

    SampleManager(const SampleManager&) = delete;
    SampleManager& operator=(const SampleManager&) = delete;

    // Worker side.

    /** Decodes the file at `path` for `slot` and hands the sample to the
        audio thread. A file that cannot be decoded, or that holds samples
        that are not finite, leaves the slot as it was and ends its load
        with a logged error. Never throws. */
    virtual void LoadSample(std::uint32_t slot, const std::string& path);

    // Audio side.

    /** Installs a decoded sample in a slot (and in the slots that wait for
        the same path); the replaced one stays alive in the release list.
        Ignores a slot out of range and a null sample. */
    void SetSample(std::uint32_t slot, SamplePtr sample);

    /** A new path for a slot (at most kMaxPathSize bytes, no terminator; an
        empty path asks for an empty slot). A path another slot holds or
        loads already is shared instead of decoded again. False for a slot
        out of range or a path too long. */
    bool SetRequestedPath(std::uint32_t slot, const char* bytes, std::uint32_t size);

    /** Runs the hand-overs the worker has queued, in order; the slots they
        changed are listed for TakeChangedSlots. */
    void RunHandOvers();
    /** Copies the slots changed since the last call (by hand-overs, shared
        paths and emptied slots alike) into `out` and empties the list;
        answers how many. */
    std::uint32_t TakeChangedSlots(std::array<std::uint32_t, SlotCount>& out);
    /** Drops the samples that TakeChangedSlots replaced, last first. The
        caller repoints what reads a slot between the two calls: a dropped
        sample, which the worker may free at once, is read by nobody. Each
        TakeChangedSlots is followed by this call (the release list holds one
        sample per slot). */
    void ReleaseReplaced();
    /** Sends the slots' new requests to the worker, lowest slot first; a
        slot whose previous load is still running, and every slot after a
        full worker queue, waits for the next call. */
    void SendRequests();

    /** True while a request waits to be sent or a load runs. */
    bool HasWork() const;
    /** True when RunHandOvers, TakeChangedSlots, ReleaseReplaced and
        SendRequests would each do nothing: no hand-over queued, no slot
        changed, no replaced sample held and no request waiting. Audio side. */
    bool AudioSideIdle()
    {
        return (mResources == nullptr || mResources->AudioQueue().IsEmpty()) && mChangedSlots.empty() &&
               mReleaseList.empty() && mRequestsPending.load(std::memory_order_relaxed) == 0;
    }

    /** The rate the engine plays at: later loads count the slots' lengths
        in frames at it (48 kHz until set). Any thread. */
    void SetEngineRate(float rate)
    {
        if (rate > 0.0f)
            mEngineRate.store(rate);
    }

    /** Stops and joins the worker; later requests are kept but not loaded.
        Not on the audio thread. */
    void StopWorker();

    /** The sample of a slot (null before the first install). */
    const SamplePtr& GetSample(std::uint32_t slot) const { return mSlots[slot]; }
    /** Whether a load of the slot is queued or running. */
    bool IsLoading(std::uint32_t slot) const { return mLoaderState[slot].load() == 1; }

protected:
    /** Hands a sample to the audio thread, waiting 1 ms at a time while the
        audio queue is full; gives up when the worker is being stopped. */
    void HandOver(std::uint32_t slot, const SamplePtr& sample);
    /** Ends a slot's load without a sample: the slot keeps what it had. */
    void EndLoad(std::uint32_t slot);
    /** The maximum length of a slot's sample in milliseconds, counted in
        frames at the engine's rate (SetEngineRate). */
    std::int32_t MaxLengthMs(std::uint32_t slot) const;
    /** The refusal of a file that declares a sample rate out of range. */
    static std::string RateError(int rate)
    {
        return "the file declares a sample rate of " + std::to_string(rate) + " Hz (1 to " +
               std::to_string(SndFileReader::kMaxSampleRate) + " Hz are played)";
    }
    /** The engine's rate, which slot lengths are counted in. */
    std::atomic<float> mEngineRate{48000.0f};

    /** The real path of the file `path` names when it is a regular file
        inside the sample folders (as instruments and impulse responses are);
        nothing, with the refusal logged, otherwise. Loading never opens
        anything else: a FIFO or a device would block the worker, a folder
        decodes to nothing, and a state or preset may name any path. */
    static std::optional<std::string> LoadablePath(const std::string& path);
    static void LogLoadError(const std::string& path, const char* what);

    /** The worker's decoder. */
    LibSndFile mReader;
    Resources* GetResources() { return mResources.get(); }

private:
    using Path = std::vector<char>;

    /** Runs on the worker for a queued load: the slot's path as the audio
        side left it, then LoadSample. */
    void LoadRequested(std::uint32_t slot);
    /** Puts a sample into a slot and lists the slot as changed. */
    void Install(std::uint32_t slot, const SamplePtr& sample);
    /** Gives the slots that shared `slot`'s request a new owner: the first
        one requests the path itself, the others share its request. */
    void RehomeAliases(std::uint32_t slot);
    /** Marks a slot as needing its own load. */
    void RequestOwnLoad(std::uint32_t slot);
    bool HasPendingRequest(std::uint32_t slot) const { return (mRequestMask >> slot) & 1u; }
    void ClearRequestBit(std::uint32_t slot) { mRequestMask &= ~(std::uint64_t{1} << slot); }

    static bool SamePath(const Path& path, const char* bytes, std::uint32_t size);
    /** Copies bytes into a path whose capacity was reserved: no allocation. */
    static void AssignPath(Path& path, const char* bytes, std::size_t size);

    std::array<SamplePtr, SlotCount> mSlots;
    /** The sample of each slot as TakeChangedSlots last reported it: what the
        caller's readers may still hold, kept alive until they are repointed. */
    std::array<SamplePtr, SlotCount> mReported;
    /** The path last sent to the worker for each slot. */
    std::array<Path, SlotCount> mLoadedPath;
    std::vector<std::uint32_t> mChangedSlots;
    std::vector<SamplePtr> mReleaseList;
    /** The path most recently received for each slot. */
    std::array<Path, SlotCount> mRequestedPath;
    std::uint64_t mRequestMask = 0;
    std::atomic<std::uint8_t> mRequestsPending{0};
    /** 0 when the slot owns its sample; i + 1 when it shares slot i's. */
    std::array<std::int32_t, SlotCount> mAlias{};
    /** Negative: DefaultMaxMs. */
    std::array<std::int32_t, SlotCount> mMaxLengthMs;
    /** 1 from the moment a load is queued until it has ended. */
    std::array<std::atomic<std::int32_t>, SlotCount> mLoaderState;
    /** Set when a path arrives; cleared when a sample is installed. */
    std::array<std::uint8_t, SlotCount> mRequestFlag{};
    /** The path the worker reads for a queued load. Written by the audio
        side only while the slot's loader state is 0, read by the worker only
        while it is 1. */
    std::array<std::array<char, kMaxPathSize>, SlotCount> mWorkerPath{};
    std::array<std::uint32_t, SlotCount> mWorkerPathSize{};
    /** The sample an emptied slot receives; made once, never freed by the
        audio thread. */
    SamplePtr mEmptySample;
    std::atomic<bool> mStopping{false};
    std::unique_ptr<Resources> mResources;
};

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
SampleManager<TSample, SlotCount, DefaultMaxMs>::SampleManager() : mEmptySample(std::make_shared<TSample>())
{
    for (std::uint32_t slot = 0; slot < SlotCount; ++slot)
    {
        mLoadedPath[slot].reserve(kMaxPathSize);
        mRequestedPath[slot].reserve(kMaxPathSize);
        mMaxLengthMs[slot] = -1;
        mLoaderState[slot].store(0);
    }
    mChangedSlots.reserve(SlotCount);
    // One reported sample per changed slot.
    mReleaseList.reserve(SlotCount);
    // On demand: signalled by SendRequests' commands and by ReleaseReplaced's drops, the only
    // places where the audio side gives the worker work.
    mResources = std::make_unique<Resources>(kWorkerPeriodMs, true);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
SampleManager<TSample, SlotCount, DefaultMaxMs>::~SampleManager()
{
    StopWorker();
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::StopWorker()
{
    if (mStopping.exchange(true))
        return;
    // Joins the worker, which may still use the manager until it has ended;
    // queued commands are dropped without running.
    delete mResources.get();
    mResources.release();
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
std::optional<std::string> SampleManager<TSample, SlotCount, DefaultMaxMs>::LoadablePath(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        LogLoadError(path, "not a regular file");
        return std::nullopt;
    }
    std::optional<std::string> real = SfzPlayer::ResolveInsideSampleFolders(path);
    if (!real)
        LogLoadError(path, "the file is missing or outside the sample folders");
    return real;
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::LogLoadError(const std::string& path, const char* what)
{
    CLog::LogParts("audio_engine", CLog::kError, "SampleManager: cannot load sample \"", path, "\": ", what);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
std::int32_t SampleManager<TSample, SlotCount, DefaultMaxMs>::MaxLengthMs(std::uint32_t slot) const
{
    return mMaxLengthMs[slot] < 0 ? DefaultMaxMs : mMaxLengthMs[slot];
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::EndLoad(std::uint32_t slot)
{
    mLoaderState[slot].exchange(0);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::LoadRequested(std::uint32_t slot)
{
    if (slot >= SlotCount)
        return;
    const std::string path(mWorkerPath[slot].data(), mWorkerPathSize[slot]);
    LoadSample(slot, path);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::LoadSample(std::uint32_t slot, const std::string& path)
{
    if (slot >= SlotCount)
    {
        mReader.Close();
        return;
    }
    try
    {
        const std::optional<std::string> real = LoadablePath(path);
        if (!real || !mReader.Open(real->c_str(), SFM_READ) || mReader.GetInfo().frames < 1)
        {
            mReader.Close();
            EndLoad(slot);
            return;
        }
        const SF_INFO info = mReader.GetInfo();
        if (info.samplerate < 1 || info.samplerate > SndFileReader::kMaxSampleRate)
        {
            mReader.Close();
            LogLoadError(path, RateError(info.samplerate).c_str());
            EndLoad(slot);
            return;
        }
        const float rate = static_cast<float>(info.samplerate);
        std::vector<float> left;
        std::vector<float> right;
        const bool complete = SndFileReader::ReadChannels(mReader, left, right, MaxLengthMs(slot), mEngineRate.load());
        SF_INSTRUMENT instrument{};
        mReader.GetInstrument(&instrument);
        mReader.Close();
        if (!complete && (info.channels == 1 || info.channels == 2))
        {
            // The file holds fewer frames than its header promises.
            LogLoadError(path, "the file ends before its last frame");
            EndLoad(slot);
            return;
        }
        if (!SndFileReader::AllFinite(left) || !SndFileReader::AllFinite(right))
        {
            LogLoadError(path, SndFileReader::kNotFiniteError);
            EndLoad(slot);
            return;
        }
        // Less than a millisecond of audio (or a channel count that yields
        // no frames) is not a sample.
        if (static_cast<double>(left.size()) / (0.001 * rate) < 1.0)
        {
            EndLoad(slot);
            return;
        }
        SamplePtr sample;
        if (right.empty())
        {
            sample = mResources->template CreateResource<TSample>(left, instrument, rate);
        }
        else
        {
            sample = mResources->template CreateResource<TSample>(left.size(), left.data(), right.size(), right.data(),
                                                                  instrument, rate);
            sample->Analyse();
        }
        HandOver(slot, sample);
    }
    catch (const std::exception& error)
    {
        mReader.Close();
        LogLoadError(path, error.what());
        EndLoad(slot);
    }
    catch (...)
    {
        mReader.Close();
        LogLoadError(path, "unknown error");
        EndLoad(slot);
    }
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::HandOver(std::uint32_t slot, const SamplePtr& sample)
{
    // The loader state stays 1 until SetSample has installed the sample.
    while (!mResources->AudioQueue().Enqueue(*this, &SampleManager::SetSample, slot, sample))
    {
        if (mStopping.load())
        {
            mLoaderState[slot].exchange(0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::Install(std::uint32_t slot, const SamplePtr& sample)
{
    // The sample replaced here is still owned by the resources (and by
    // mReported while readers may hold it): dropping it frees nothing.
    mSlots[slot] = sample;
    for (const std::uint32_t changed : mChangedSlots)
    {
        if (changed == slot)
            return;
    }
    mChangedSlots.push_back(slot);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::SetSample(std::uint32_t slot, SamplePtr sample)
{
    if (slot >= SlotCount || sample == nullptr)
        return;
    Install(slot, sample);
    mRequestFlag[slot] = 0;
    mLoaderState[slot].exchange(0);
    const Path& loaded = mLoadedPath[slot];
    for (std::uint32_t i = 0; i < SlotCount; ++i)
    {
        if (mAlias[i] != static_cast<std::int32_t>(slot + 1) ||
            !SamePath(mRequestedPath[i], loaded.data(), static_cast<std::uint32_t>(loaded.size())))
            continue;
        AssignPath(mLoadedPath[i], loaded.data(), loaded.size());
        Install(i, sample);
        mAlias[i] = 0;
    }
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
bool SampleManager<TSample, SlotCount, DefaultMaxMs>::SetRequestedPath(std::uint32_t slot, const char* bytes,
                                                                       std::uint32_t size)
{
    if (slot >= SlotCount || size > kMaxPathSize || (bytes == nullptr && size != 0))
        return false;
    if (SamePath(mRequestedPath[slot], bytes, size))
        return true;
    AssignPath(mRequestedPath[slot], bytes, size);

    bool shared = false;
    for (std::uint32_t i = 0; i < SlotCount && size != 0 && !shared; ++i)
    {
        // A slot that waits for this slot's old path cannot serve its new one.
        if (i == slot || mAlias[i] == static_cast<std::int32_t>(slot + 1))
            continue;
        if (!HasPendingRequest(i) && SamePath(mLoadedPath[i], bytes, size))
        {
            if (mAlias[i] != 0)
                mAlias[slot] = mAlias[i];
            else if (mRequestFlag[i] != 0)
                mAlias[slot] = static_cast<std::int32_t>(i + 1);
            else if (mLoaderState[slot].load() == 0)
            {
                // Slot i holds the sample already. (A slot whose own load is
                // still running loads again instead, or that load would
                // overwrite the shared sample when it ends.)
                Install(slot, mSlots[i]);
                AssignPath(mLoadedPath[slot], bytes, size);
                mAlias[slot] = 0;
                mRequestFlag[slot] = 0;
            }
            else
                break;
            ClearRequestBit(slot);
            shared = true;
        }
        else if (HasPendingRequest(i) && SamePath(mRequestedPath[i], bytes, size))
        {
            ClearRequestBit(slot);
            mAlias[slot] = static_cast<std::int32_t>(i + 1);
            shared = true;
        }
    }
    if (!shared)
        RequestOwnLoad(slot);
    RehomeAliases(slot);
    return true;
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::RequestOwnLoad(std::uint32_t slot)
{
    mRequestMask |= std::uint64_t{1} << slot;
    mAlias[slot] = 0;
    mRequestFlag[slot] = 1;
    mRequestsPending.store(1);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::RehomeAliases(std::uint32_t slot)
{
    const auto alias = static_cast<std::int32_t>(slot + 1);
    std::int32_t newOwner = 0;
    for (std::uint32_t k = 0; k < SlotCount; ++k)
    {
        if (k == slot || mAlias[k] != alias)
            continue;
        if (newOwner == 0)
        {
            RequestOwnLoad(k);
            newOwner = static_cast<std::int32_t>(k + 1);
        }
        else
            mAlias[k] = newOwner;
    }
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::RunHandOvers()
{
    if (mResources != nullptr)
        mResources->AudioQueue().Drain();
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
std::uint32_t
SampleManager<TSample, SlotCount, DefaultMaxMs>::TakeChangedSlots(std::array<std::uint32_t, SlotCount>& out)
{
    std::uint32_t count = 0;
    for (const std::uint32_t slot : mChangedSlots)
    {
        out[count++] = slot;
        if (mReported[slot] != nullptr)
            mReleaseList.push_back(std::move(mReported[slot]));
        mReported[slot] = mSlots[slot];
    }
    mChangedSlots.clear();
    return count;
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::ReleaseReplaced()
{
    if (mReleaseList.empty())
        return;
    while (!mReleaseList.empty())
        mReleaseList.pop_back();
    // The worker frees what nobody holds any more.
    if (mResources != nullptr)
        mResources->Signal();
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::SendRequests()
{
    // Nothing asked: the exchange would find 0 and leave it (a request made
    // meanwhile is found by the next call, as it would be after the exchange).
    if (mRequestsPending.load(std::memory_order_relaxed) == 0)
        return;
    if (mRequestsPending.exchange(0) == 0 || mResources == nullptr)
        return;
    for (std::uint32_t slot = 0; slot < SlotCount; ++slot)
    {
        if (!HasPendingRequest(slot))
            continue;
        if (mLoaderState[slot].load() == 1)
        {
            // Its previous load has not ended yet.
            mRequestsPending.store(1);
            continue;
        }
        const Path& requested = mRequestedPath[slot];
        if (requested.empty())
        {
            mLoadedPath[slot].clear();
            SetSample(slot, mEmptySample);
            ClearRequestBit(slot);
            mAlias[slot] = 0;
            continue;
        }
        AssignPath(mLoadedPath[slot], requested.data(), requested.size());
        std::memcpy(mWorkerPath[slot].data(), requested.data(), requested.size());
        mWorkerPathSize[slot] = static_cast<std::uint32_t>(requested.size());
        // Marked before queuing: the worker may end the load before Enqueue
        // returns.
        mLoaderState[slot].exchange(1);
        if (!mResources->WorkerQueue().Enqueue(*this, &SampleManager::LoadRequested, slot))
        {
            mLoaderState[slot].exchange(0);
            mRequestsPending.store(1);
            return;
        }
        mResources->Signal();
        ClearRequestBit(slot);
        mAlias[slot] = 0;
    }
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
bool SampleManager<TSample, SlotCount, DefaultMaxMs>::HasWork() const
{
    if (mRequestMask != 0)
        return true;
    for (const auto& state : mLoaderState)
    {
        if (state.load() == 1)
            return true;
    }
    return false;
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
bool SampleManager<TSample, SlotCount, DefaultMaxMs>::SamePath(const Path& path, const char* bytes, std::uint32_t size)
{
    return path.size() == size && (size == 0 || std::memcmp(path.data(), bytes, size) == 0);
}

template <class TSample, std::uint32_t SlotCount, std::int32_t DefaultMaxMs>
void SampleManager<TSample, SlotCount, DefaultMaxMs>::AssignPath(Path& path, const char* bytes, std::size_t size)
{
    path.assign(bytes, bytes + size);
}
} // namespace Quilvane::engine

#include "samples/SmartSampleData.h"

namespace Quilvane::engine
{
/** The engine's sample slots: twelve, 60 seconds at most by default. Built
    once, in SampleManager.cpp. */
using EngineSampleManager = SampleManager<dsp::SmartSampleData, 12, 60000>;
extern template class SampleManager<dsp::SmartSampleData, 12, 60000>;
} // namespace Quilvane::engine
