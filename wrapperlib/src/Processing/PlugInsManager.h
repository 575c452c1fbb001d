#pragma once
// Everything between the controller and the processor library on the plug-in
// side: the opened processor libraries and their factories, the processor
// slots with their handlers, the engine cache of ready instances and its
// disposal worker, the binding of parameter descriptors to engine ids, the
// engines' output values, and the lock words through which the audio thread
// and message-thread operations exclude each other per slot.
//
// Every operation runs on a non-audio thread of the controller, one at a time
// (CreateProcessorInstance also on the cache's pool threads). The audio thread
// touches only the lock words, the handlers of the entries it holds and the
// back buffer of the output values.

#include "Processing/IParametersModifier.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInHandler.h"
#include "Processing/ProcessorLibrary.h"

#include "Params/ParamValue.h"

#include "DynamicLibrary.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Quilvane::WrapperLib
{
class IPerformanceManager;
class ParameterDescriptor;
class ParameterDescriptors;
class PrePlugInHandler;
struct ProcessorDescriptor;
struct ResolvedProcessorNames;

/** A slot's processor instance: its handler and what was applied to it.
    Moving it out leaves the source empty; destroying it destroys the handler
    (and so the processor). */
struct SlotEntry
{
    std::unique_ptr<PlugInHandler> mHandler;
    /** The processor descriptor whose processor the handler runs; -1 when none. */
    std::int32_t mProcessorId = -1;
    /** True until the parameter binding has run for the current handler. */
    bool mBindingPending = true;
    /** 0 when no sample rate has been applied. */
    float mAppliedSampleRate = 0.0f;
    std::optional<std::int32_t> mAppliedBlockSize;

    SlotEntry() = default;
    SlotEntry(SlotEntry&& other) noexcept;
    SlotEntry& operator=(SlotEntry&& other) noexcept;
    SlotEntry(const SlotEntry&) = delete;
    SlotEntry& operator=(const SlotEntry&) = delete;
    ~SlotEntry();

    /** Destroys the handler and returns to {null, -1, pending, 0, absent}. */
    void Empty();
    bool HasHandler() const { return mHandler != nullptr; }
};

/** One engine value polled from a slot's processor. */
struct OutputValueItem
{
    std::int32_t mParamIndex = 0;
    std::int32_t mEngineId = 0;
    ParamValue mValue;
    /** Discrete engine values; 0 for a continuous parameter. */
    std::int32_t mValueCount = 0;
};

/** The output values of one slot. */
struct SlotOutputValues
{
    std::vector<OutputValueItem> mAlwaysPolled;
    std::vector<OutputValueItem> mEditorOnly;
    std::int32_t mProcessorId = -1;
};

/** How many instances of one processor the engine cache prepares and keeps. */
struct EngineCacheRule
{
    std::int32_t mPrepareCount = 0;
    std::int32_t mKeepMaximum = 0;
};

/** The descriptor of `text`: the first whose library path contains it (the
    first one for an empty text); logs and answers the fallback descriptor
    when none matches or the list is empty. */
ProcessorDescriptor FindProcessorByFullName(const std::string& text);

class PlugInsManager
{
public:
    static constexpr std::uint32_t kMaxSlots = 3;
    /** The instrument catalog index of the product's own processor. */
    static constexpr std::uint32_t kProductCatalogIndex = 101;

    /** Lock word values. */
    enum LockState : std::int32_t
    {
        kLockFree = 0,
        kLockAudio = 1,
        kLockMessage = 2
    };
    /** The longest the message thread waits for the audio thread to let go of
        a lock word: the limit of every wait of and for the message thread. */
    static constexpr std::chrono::milliseconds kLockWaitTimeout = kMessageThreadWaitLimit;

    /** Ready processor instances keyed by processor id, and the worker that
        destroys the instances nobody wants any more. */
    class PluginCache
    {
    public:
        /** Destroys slot entries on a thread of its own ("PluginGC"). */
        class PluginGC
        {
        public:
            PluginGC();
            virtual ~PluginGC();
            PluginGC(const PluginGC&) = delete;
            PluginGC& operator=(const PluginGC&) = delete;

            /** Takes the entry over for destruction (any non-audio thread). */
            void Add(SlotEntry&& entry);
            /** Entries waiting for the worker's next pass. */
            std::size_t PendingCount();
            /** Stops the worker and destroys whatever is still pending (idempotent). */
            void Shutdown();
            /** Blocks until every entry added so far has been destroyed. */
            void WaitUntilIdle();

        private:
            void Start(const char* name);
            void Run();
            void Execute();

            std::thread mThread;
            std::atomic<bool> mStop{false};
            std::mutex mWorkerMutex;
            std::condition_variable mCondition;
            std::atomic<bool> mWake{false};
            std::mutex mMutex;
            std::vector<SlotEntry> mPending;
            /** Entries added, and entries destroyed by the worker. */
            std::atomic<std::uint64_t> mAdded{0};
            std::atomic<std::uint64_t> mDestroyed{0};
        };

        using Table = std::unordered_multimap<std::int32_t, SlotEntry>;

        PluginCache();
        virtual ~PluginCache();

        std::size_t Size() const { return mCached.size(); }
        /** Cached instances of one processor. */
        std::size_t Count(std::int32_t processorId) const { return mCached.count(processorId); }

        PluginGC mGC;
        Table mCached;
        /** The cached instances, oldest first (they never move in the table). */
        std::vector<Table::value_type*> mOrder;
    };

    PlugInsManager();
    virtual ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    // ---- Start-up
    /** Stores the controller's faces and sizes the slots (1 slot for one
        processor descriptor, else 3); false when the descriptor list is bad. */
    bool Init(IParametersModifier* parametersModifier, IPerformanceManager* performanceManager);
    /** Opens every descriptor's library, creates the main processor in slot 0
        and fills the engine cache. */
    bool LoadPlugInsFactories();
    /** Uses factories of a processor linked into the process instead of a
        library for a descriptor (the manager owns and destroys them). */
    void AdoptPlugInFactories(std::int32_t processorId, ProcessorFactories factories);

    // ---- Slot entries
    /** Puts a processor of the descriptor into the entry (from the cache or
        new); processor id -1 empties it. */
    bool PutProcessorInstanceInSlot(SlotEntry& entry, std::int32_t processorId, std::uint32_t catalogIndex);
    bool CreateProcessorInstance(SlotEntry& entry, std::int32_t processorId, std::uint32_t catalogIndex, bool initFlag);
    /** Applies the manager's sample rate and block size to one entry. */
    bool SetUpPluginSlot(SlotEntry& entry);
    /** Stores the rate and block size and applies them to every entry. */
    bool SetUpAllSlots(float sampleRate, std::optional<std::int32_t> blockSize);
    /** Silence and no slice in progress in every entry's handler (a set-up, an activation). */
    void ResetAllSlots();
    /** Every entry's processor prepared again at the rate it has (its voices and effect
        tails end), then ResetAllSlots: an activation after blocks were played. Not while a
        block is processed. */
    void PrepareAllSlotsAgain();
    /** Retires the outgoing entry of a slot (waits for the audio thread).
        False when the audio thread kept the swap word past kLockWaitTimeout:
        the entry is left in place for a later attempt. */
    bool LockSlotForSwap(std::uint32_t slot);
    /** Takes a slot's swap word for work of the message thread (waits for the
        audio thread within kLockWaitTimeout). False when the slot does not
        exist or the wait expired: the word is not taken. */
    bool LockSwapWord(std::uint32_t slot);
    /** Releases a swap word taken by LockSwapWord; a hold of the audio thread is
        never released here. */
    void UnlockSwapWord(std::uint32_t slot);
    /** Keeps the audio thread away from a slot's main entry until
        UnlockSlotProcessing (waits for the block in progress). False when the
        slot does not exist or the wait expired: the lock is not taken and the
        slot must be left alone. */
    bool LockSlotProcessing(std::uint32_t slot);
    /** Releases a processing lock taken by LockSlotProcessing; a hold of the
        audio thread is never released here. */
    void UnlockSlotProcessing(std::uint32_t slot);

    PlugInHandler* GetSlotHandler(std::vector<SlotEntry>& entries, std::uint32_t slot);
    bool CreateSlotParameterPacket(std::vector<SlotEntry>& entries, std::uint32_t slot,
                                   const ParameterDescriptor& descriptor, ParameterChange* packet, float value);

    // ---- Engine cache and disposal
    void InitEngineCache();
    /** True when the instance went into the cache, false when to disposal. */
    bool AddToCacheOrDestroy(SlotEntry&& entry);
    bool EvictOneCachedEngine();
    void AddToCache(SlotEntry&& entry);
    /** Removes a cached node (its instance goes to disposal); returns the
        following node of the table. */
    PluginCache::Table::iterator RemoveCachedNode(PluginCache::Table::iterator node);
    std::int32_t CountInstances(std::int32_t processorId) const;
    EngineCacheRule& GetCacheRule(std::int32_t processorId) { return mCacheRules[processorId]; }
    void SetCacheCapacity(std::uint32_t capacity) { mCacheCapacity = capacity; }
    std::uint32_t GetCacheCapacity() const { return mCacheCapacity; }
    PluginCache& GetCache() { return mCache; }

    // ---- Binding and output values
    bool InitBindingParamIds(SlotEntry& entry, const SlotParameterRecord& record);
    /** Brings a processor just put into a slot into line with the controller. */
    bool InitSlotEngine(SlotEntry& entry, bool usePresetLists, const SlotParameterRecord& record,
                        void (*notification)(void*) = nullptr, void* notificationContext = nullptr);
    /** Hands the front buffer, exchanged with the back one when a poll
        filled it, to `read` while every slot's output values are locked for
        the message side: a binding or an initialisation on another thread
        waits, and the audio thread skips its poll. `read` must not call back
        into the manager. */
    template <typename Read>
    void ReadOutputValues(Read&& read)
    {
        LockAllOutputValues(kLockMessage);
        if (mOutputValuesReady.load(std::memory_order_acquire))
        {
            std::swap(mBackOutputValues, mFrontOutputValues);
            mOutputValuesReady.store(false, std::memory_order_release);
        }
        read(static_cast<const std::vector<SlotOutputValues>&>(mFrontOutputValues));
        UnlockAllOutputValues();
    }

    // ---- State read by the controller and the mixer
    std::uint32_t GetSlotCount() const { return static_cast<std::uint32_t>(mMainSlots.size()); }
    std::vector<SlotEntry>& GetMainSlots() { return mMainSlots; }
    std::vector<SlotEntry>& GetOutgoingSlots() { return mOutgoingSlots; }
    std::vector<SlotEntry>& GetIncomingSlots() { return mIncomingSlots; }
    PrePlugInHandler* GetPreProcessorHandler() const { return mPreProcessorHandler.get(); }
    bool IsLoaded() const { return mLoaded; }
    float GetSampleRate() const { return mSampleRate; }
    std::optional<std::int32_t> GetBlockSize() const { return mBlockSize; }
    IParametersModifier* GetParametersModifier() const { return mParametersModifier; }
    const std::map<std::int32_t, ProcessorFactories>& GetPlugInFactories() const { return mPlugInFactories; }

    /** The preset transition kind (EngineCacheSettings' kinds; 0: no engine cache behaviour in
        swaps), read by the block set-up too; and the wait-for-asynchronous-load flag. */
    std::int32_t GetEngineCacheMode() const { return mEngineCacheMode.load(std::memory_order_acquire); }
    void SetEngineCacheMode(std::int32_t mode) { mEngineCacheMode.store(mode, std::memory_order_release); }
    bool GetEngineCacheFlag() const { return mEngineCacheFlag; }
    void SetEngineCacheFlag(bool flag) { mEngineCacheFlag = flag; }

    // ---- Lock words (audio side: never waits)
    /** Takes the slot's processing lock 0 -> 1 unless a suspension is requested. */
    bool TryAcquireProcessing(std::uint32_t slot);
    bool TryAcquireSwap(std::uint32_t slot);
    /** Releases a lock only when it reads 1 (held by the audio thread). */
    void ReleaseProcessing(std::uint32_t slot);
    void ReleaseSwap(std::uint32_t slot);
    bool IsSuspendRequested(std::uint32_t slot) const { return mSuspendRequests[slot].load(std::memory_order_acquire); }
    /** The wanted byte of a slot's processing lock: while raised, the audio thread leaves the slot alone. */
    std::atomic<bool>& SuspendRequest(std::uint32_t slot) { return mSuspendRequests[slot]; }
    bool IsSwapRequested(std::uint32_t slot) const { return mSwapRequests[slot].load(std::memory_order_acquire); }
    std::atomic<std::int32_t>& ProcessingLock(std::uint32_t slot) { return mProcessingLocks[slot]; }
    std::atomic<std::int32_t>& SwapLock(std::uint32_t slot) { return mSwapLocks[slot]; }
    std::atomic<std::int32_t>& OutputValueLock(std::uint32_t slot) { return mOutputValueLocks[slot]; }
    std::atomic<bool>& OutputValuesReady() { return mOutputValuesReady; }
    std::vector<SlotOutputValues>& GetBackOutputValues() { return mBackOutputValues; }
    /** What the message side took at its last read: the audio thread may read it only while it
        holds the slot's output-value lock (the message side swaps the buffers under every lock). */
    const std::vector<SlotOutputValues>& GetFrontOutputValues() const { return mFrontOutputValues; }

private:
    /** Binds one descriptor of the set `InitBindingParamIds` walks (it must be that set's
        own, the one `descriptors.Find(index)` gives). `engineNames` and `preNames` (either
        may be null) hold the name lookups of the slot's handler and of the pre-processor
        handler. */
    bool InitBindingParamId(SlotEntry& entry, std::uint32_t paramId, std::uint32_t slot, std::uint32_t index,
                            ParameterDescriptor& descriptor, ParameterDescriptors& descriptors,
                            const SlotParameterRecord& record, const ResolvedProcessorNames* engineNames,
                            const ResolvedProcessorNames* preNames);
    /** Message side: request flag up, then compare-exchange 0 -> 2 retried
        after 1 ms sleeps, request flag down. Gives up after kLockWaitTimeout,
        logs the slot and the lock's `name`, and returns false. */
    static bool LockFromMessageThread(std::atomic<std::int32_t>& lock, std::atomic<bool>& request, std::uint32_t slot,
                                      const char* name);
    /** Takes every output-value lock (0 -> value), yielding between attempts. */
    void LockAllOutputValues(std::int32_t value);
    void UnlockAllOutputValues();
    std::int32_t CountOccupiedEntries() const;
    std::int32_t MainProcessorId() const;
    std::uint32_t CatalogIndexOfDescriptor(std::int32_t processorId) const;
    void DestroyFactories();
    void UnloadLibraries();
    bool ReportUnboundParameter(ParameterDescriptors& descriptors, std::uint32_t index,
                                const ParameterDescriptor& descriptor, const PlugInHandler& searched);
    void BuildOutputValues(SlotEntry& entry, const SlotParameterRecord& record);
    void WarmUp(PlugInHandler& handler);

    IParametersModifier* mParametersModifier = nullptr;
    IPerformanceManager* mPerformanceManager = nullptr;
    bool mLoaded = false;
    float mSampleRate = 44100.0f;
    std::optional<std::int32_t> mBlockSize;
    std::atomic<std::int32_t> mEngineCacheMode{0};
    bool mEngineCacheFlag = false;
    std::vector<std::unique_ptr<DynamicLibrary>> mLibraries;
    std::map<std::int32_t, ProcessorFactories> mPlugInFactories;
    std::unique_ptr<PrePlugInHandler> mPreProcessorHandler;
    std::vector<SlotEntry> mMainSlots;
    std::vector<SlotEntry> mOutgoingSlots;
    std::vector<SlotEntry> mIncomingSlots;
    PluginCache mCache;
    std::unordered_map<std::int32_t, EngineCacheRule> mCacheRules;
    std::uint32_t mCacheCapacity = 0;
    std::array<std::atomic<std::int32_t>, kMaxSlots> mOutputValueLocks{};
    std::atomic<bool> mOutputValuesReady{false};
    std::vector<SlotOutputValues> mBackOutputValues;
    std::vector<SlotOutputValues> mFrontOutputValues;
    std::array<std::atomic<std::int32_t>, kMaxSlots> mProcessingLocks{};
    std::array<std::atomic<bool>, kMaxSlots> mSuspendRequests{};
    std::array<std::atomic<std::int32_t>, kMaxSlots> mSwapLocks{};
    std::array<std::atomic<bool>, kMaxSlots> mSwapRequests{};
    std::array<std::vector<std::vector<float>>, 3> mWarmUpBuffers;
    std::array<std::vector<float*>, 3> mWarmUpPointers;
};
} // namespace Quilvane::WrapperLib
