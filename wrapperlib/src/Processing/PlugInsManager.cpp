// The plug-ins manager: libraries and factories, slot entries, their set-up
// and the lock words shared with the audio thread.

#include "Processing/PlugInsManager.h"

#include "Processing/ParameterScaling.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ScopedTiming.h"

#include "Content/ProcessorDescriptors.h"

#include "CLog.h"
#include "Resources.h"

#include <chrono>
#include <exception>
#include <sstream>
#include <system_error>
#include <thread>

namespace Quilvane::WrapperLib
{
// ---------------------------------------------------------------------------
// Slot entries

SlotEntry::SlotEntry(SlotEntry&& other) noexcept
    : mHandler(std::move(other.mHandler)), mProcessorId(other.mProcessorId), mBindingPending(other.mBindingPending),
      mAppliedSampleRate(other.mAppliedSampleRate), mAppliedBlockSize(other.mAppliedBlockSize)
{
    other.mProcessorId = -1;
    other.mBindingPending = true;
    other.mAppliedSampleRate = 0.0f;
    other.mAppliedBlockSize.reset();
}

SlotEntry& SlotEntry::operator=(SlotEntry&& other) noexcept
{
    if (this == &other)
        return *this;
    mHandler = std::move(other.mHandler);
    mProcessorId = other.mProcessorId;
    mBindingPending = other.mBindingPending;
    mAppliedSampleRate = other.mAppliedSampleRate;
    mAppliedBlockSize = other.mAppliedBlockSize;
    other.mProcessorId = -1;
    other.mBindingPending = true;
    other.mAppliedSampleRate = 0.0f;
    other.mAppliedBlockSize.reset();
    return *this;
}

SlotEntry::~SlotEntry() = default;

void SlotEntry::Empty()
{
    mHandler.reset();
    mProcessorId = -1;
    mBindingPending = true;
    mAppliedSampleRate = 0.0f;
    mAppliedBlockSize.reset();
}

ProcessorDescriptor FindProcessorByFullName(const std::string& text)
{
    const std::vector<ProcessorDescriptor> all = ProcessorDescriptors::GetInstance()->GetAll();
    if (!all.empty())
    {
        if (text.empty())
            return all.front();
        for (const ProcessorDescriptor& descriptor : all)
        {
            if (descriptor.mLibraryPath.find(text) != std::string::npos)
                return descriptor;
        }
    }
    CLog::LogParts("description", CLog::kError,
                   "The processor fullname has not been found in any libpath xml tags for ", text);
    return ProcessorDescriptor{};
}

// ---------------------------------------------------------------------------
// Construction and destruction

PlugInsManager::PlugInsManager()
{
    mCacheRules.max_load_factor(1.0f);
}

PlugInsManager::~PlugInsManager()
{
    for (auto& buffers : mWarmUpBuffers)
        buffers.clear();
    for (auto& pointers : mWarmUpPointers)
        pointers.clear();
    mBackOutputValues.clear();
    mFrontOutputValues.clear();
    mCacheRules.clear();
    mCache.mOrder.clear();
    mCache.mCached.clear();
    // Every processor is destroyed before its factory, every factory before
    // its library.
    mCache.mGC.Shutdown();
    mIncomingSlots.clear();
    mOutgoingSlots.clear();
    while (!mMainSlots.empty())
        mMainSlots.pop_back();
    mPreProcessorHandler.reset();
    DestroyFactories();
    UnloadLibraries();
}

void PlugInsManager::DestroyFactories()
{
    for (auto& [index, pair] : mPlugInFactories)
    {
        delete pair.second;
        delete pair.first;
        pair = ProcessorFactories{};
    }
    mPlugInFactories.clear();
}

void PlugInsManager::UnloadLibraries()
{
    while (!mLibraries.empty())
        mLibraries.pop_back();
}

// ---------------------------------------------------------------------------
// Start-up

bool PlugInsManager::Init(IParametersModifier* parametersModifier, IPerformanceManager* performanceManager)
{
    mParametersModifier = parametersModifier;
    mPerformanceManager = performanceManager;
    mLoaded = false;

    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::GetInstance()->GetAll();
    const std::size_t slots = descriptors.size() == 1 ? 1 : kMaxSlots;
    for (std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
    {
        entries->resize(slots);
        for (SlotEntry& entry : *entries)
            entry.Empty();
    }
    // The message thread's tick may be reading the front buffer.
    LockAllOutputValues(kLockMessage);
    mBackOutputValues.resize(slots);
    mFrontOutputValues.resize(slots);
    for (std::uint32_t slot = 0; slot < kMaxSlots; ++slot)
    {
        mProcessingLocks[slot].store(kLockFree);
        mOutputValueLocks[slot].store(kLockFree, std::memory_order_release);
    }

    for (std::size_t index = 0; index < descriptors.size(); ++index)
    {
        const ProcessorDescriptor& descriptor = descriptors[index];
        if (descriptor.mInstanceName.empty() || descriptor.mIndex != static_cast<std::int32_t>(index))
        {
            CLog::LogParts("description", CLog::kError, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(static_cast<std::int32_t>(index)) != 0)
        {
            std::ostringstream dump;
            dump << "twice the same \n[LOG] ## desc.mProcessorId = " << descriptor.mIndex
                 << "\n[LOG] ## desc.mProcessorInstanceName = " << descriptor.mInstanceName
                 << " ProcessorDescriptor state:\n ";
            for (std::size_t j = 0; j < descriptors.size(); ++j)
                dump << "ProcessorDescriptor idx" << j << " Type:" << descriptors[j].mLibraryPath
                     << " Name:" << descriptors[j].mInstanceName << " Id:" << descriptors[j].mIndex << "\n";
            CLog::LogParts("description", CLog::kError, dump.str());
            return false;
        }
    }
    return true;
}

void PlugInsManager::AdoptPlugInFactories(std::int32_t processorId, ProcessorFactories factories)
{
    auto found = mPlugInFactories.find(processorId);
    if (found != mPlugInFactories.end())
    {
        delete found->second.second;
        delete found->second.first;
        found->second = factories;
        return;
    }
    mPlugInFactories.emplace(processorId, factories);
}

bool PlugInsManager::LoadPlugInsFactories()
{
    if (mLoaded)
    {
        CLog::LogParts("internal", CLog::kError, "Plugins already loaded, no need to reload");
        return true;
    }
    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::GetInstance()->GetAll();
    while (mLibraries.size() > descriptors.size())
        mLibraries.pop_back();
    mLibraries.resize(descriptors.size());

    bool result = true;
    bool mainFilled = false;
    for (std::size_t index = 0; index < descriptors.size(); ++index)
    {
        const ProcessorDescriptor& descriptor = descriptors[index];
        const std::int32_t id = static_cast<std::int32_t>(index);
        std::string found;
        Resources& resources = *Resources::GetInstance();
        bool exists = resources.FindFile(descriptor.mLibraryPath, found, false, true);
        if (!exists && descriptor.mLibraryPath.size() >= 3 && descriptor.mLibraryPath.compare(0, 2, "./") == 0)
            exists = resources.FindFile(descriptor.mLibraryPath.substr(2), found, false, true);

        ProcessorFactories factories{};
        if (!exists)
        {
            CLog::LogParts("process", CLog::kError, "unable to find lib: ", descriptor.mLibraryPath);
        }
        else
        {
            try
            {
                CLog::LogParts("process", CLog::kNotice, "Loading PlugIn ", found, "...");
                // Factories made from the old library go before it is closed.
                auto previous = mPlugInFactories.find(id);
                if (previous != mPlugInFactories.end())
                {
                    delete previous->second.second;
                    delete previous->second.first;
                    mPlugInFactories.erase(previous);
                }
                mLibraries[index].reset();
                mLibraries[index] = std::make_unique<DynamicLibrary>();
                factories = LoadProcessorLibrary(*mLibraries[index], found);
                if (factories.second != nullptr || factories.first != nullptr)
                    mPlugInFactories[id] = factories;
            }
            catch (const std::exception&)
            {
                CLog::LogParts("process", CLog::kError, "ERROR : exception caught");
                factories = ProcessorFactories{};
            }
        }

        if (factories.second != nullptr)
        {
            if (descriptor.mIsMain && !mMainSlots.empty())
            {
                const bool put = PutProcessorInstanceInSlot(mMainSlots[0], id, kProductCatalogIndex);
                mainFilled = mainFilled || put;
                result = result && put;
            }
        }
        else
        {
            CLog::LogParts("internal", CLog::kError,
                           "could not load the engine \n[LOG] ## processor_name.c_str() = ", descriptor.mInstanceName);
            result = false;
        }
    }
    mLoaded = true;
    InitEngineCache();
    return result && mainFilled;
}

// ---------------------------------------------------------------------------
// Slot entries

bool PlugInsManager::PutProcessorInstanceInSlot(SlotEntry& entry, std::int32_t processorId, std::uint32_t catalogIndex)
{
    ScopedTiming timing("PutProcessorInstanceInSlot " + (catalogIndex < 105 ? std::to_string(catalogIndex) : ""),
                        CLog::kInfo);
    if (mParametersModifier == nullptr)
        return false;

    if (entry.HasHandler())
    {
        if (entry.mProcessorId == processorId)
            return SetUpPluginSlot(entry);
        AddToCacheOrDestroy(std::move(entry));
    }
    if (processorId == -1)
    {
        entry.mProcessorId = -1;
        return true;
    }

    const auto cached = mCache.mCached.find(processorId);
    if (cached != mCache.mCached.end())
    {
        std::swap(entry, cached->second);
        RemoveCachedNode(cached);
        if (entry.mHandler && entry.mHandler->GetInterfaceLevel() >= 6 && entry.mHandler->GetProcessor() != nullptr)
            static_cast<Processor::IProcessor_V6*>(entry.mHandler->GetProcessor())->LeaveCache();
        return SetUpPluginSlot(entry);
    }

    if (static_cast<std::uint32_t>(CountOccupiedEntries()) + mCache.Size() >= mCacheCapacity)
        EvictOneCachedEngine();
    return CreateProcessorInstance(entry, processorId, catalogIndex, catalogIndex == 16);
}

bool PlugInsManager::CreateProcessorInstance(SlotEntry& entry, std::int32_t processorId, std::uint32_t catalogIndex,
                                             bool initFlag)
{
    entry.Empty();
    entry.mProcessorId = processorId;
    const auto pair = mPlugInFactories.find(processorId);
    if (pair == mPlugInFactories.end())
    {
        CLog::LogParts("process", CLog::kError, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (pair->second.second == nullptr)
    {
        CLog::LogParts("process", CLog::kError, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    const std::string name = GetFactoryName(*pair->second.second);
    CreatePlugInHandler(entry.mHandler, name, static_cast<std::int32_t>(catalogIndex), pair->second,
                        mPreProcessorHandler, mPerformanceManager);
    if (!entry.mHandler || !entry.mHandler->Initialize(initFlag))
    {
        CLog::LogParts("internal", CLog::kError, "could not init the engine ", name);
        return false;
    }
    entry.mBindingPending = true;
    if (static_cast<std::size_t>(processorId) >= ProcessorDescriptors::GetInstance()->Size())
        CLog::LogParts("description", CLog::kError, "parameter not found");
    return SetUpPluginSlot(entry);
}

bool PlugInsManager::SetUpPluginSlot(SlotEntry& entry)
{
    if (!entry.HasHandler())
    {
        entry.mAppliedSampleRate = 0.0f;
        entry.mAppliedBlockSize.reset();
        return true;
    }
    bool result = true;
    PlugInHandler& handler = *entry.mHandler;
    if (entry.mAppliedSampleRate != mSampleRate)
    {
        const float rate = mSampleRate;
        if (handler.SetUpProcessing(&rate))
        {
            entry.mAppliedSampleRate = mSampleRate;
        }
        else
        {
            CLog::LogParts("init", CLog::kError, "error when setting processor::setup on plug in handler ",
                           handler.GetName(), " in ", __FILE__, ":", __LINE__, " SetUpPluginSlot");
            entry.mAppliedSampleRate = 0.0f;
            result = false;
        }
    }
    if (entry.mAppliedBlockSize != mBlockSize)
    {
        HostBlockSize size;
        size.mSize = mBlockSize ? static_cast<std::uint32_t>(*mBlockSize) : 0;
        size.mFixed = mBlockSize.has_value();
        if (handler.SetHostBlockSize(size))
        {
            entry.mAppliedBlockSize = mBlockSize;
        }
        else
        {
            CLog::LogParts("init", CLog::kError, "error when setting processor::setup on plug in handler ",
                           handler.GetName(), " in ", __FILE__, ":", __LINE__, " SetUpPluginSlot");
            entry.mAppliedBlockSize.reset();
            result = false;
        }
    }
    return result;
}

bool PlugInsManager::SetUpAllSlots(float sampleRate, std::optional<std::int32_t> blockSize)
{
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    for (std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
        for (SlotEntry& entry : *entries)
            SetUpPluginSlot(entry);
    ResetAllSlots();
    return true;
}

void PlugInsManager::ResetAllSlots()
{
    for (std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
        for (SlotEntry& entry : *entries)
            if (entry.mHandler)
                entry.mHandler->Reset();
}

void PlugInsManager::PrepareAllSlotsAgain()
{
    const auto prepare = [this] {
        for (std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
            for (SlotEntry& entry : *entries)
            {
                if (!entry.mHandler || entry.mAppliedSampleRate <= 0.0f)
                    continue;
                const float rate = entry.mAppliedSampleRate;
                if (!entry.mHandler->SetUpProcessing(&rate))
                {
                    CLog::LogParts("init", CLog::kError, "error when preparing the processor of plug in handler ",
                                   entry.mHandler->GetName(), " again at activation");
                    entry.mAppliedSampleRate = 0.0f;
                }
            }
    };
    // On a thread of its own, joined here: what the processor library keeps per thread while
    // it prepares ends with that thread, not with the host's, which may outlive the library
    // (the address sanitizer's leak check at exit reads every thread's dynamic
    // thread-local blocks, and trips over one of a library already unloaded).
    try
    {
        std::thread(prepare).join();
    }
    catch (const std::system_error&)
    {
        prepare();
    }
    ResetAllSlots();
}

bool PlugInsManager::LockFromMessageThread(std::atomic<std::int32_t>& lock, std::atomic<bool>& request,
                                           std::uint32_t slot, const char* name)
{
    request.store(true, std::memory_order_release);
    const auto start = std::chrono::steady_clock::now();
    std::int32_t expected = kLockFree;
    while (!lock.compare_exchange_strong(expected, kLockMessage, std::memory_order_acq_rel))
    {
        if (std::chrono::steady_clock::now() - start >= kLockWaitTimeout)
        {
            request.store(false, std::memory_order_release);
            CLog::LogParts("internal", CLog::kError, "Timeout waiting for the audio thread to release the ", name,
                           " lock of slot ", slot);
            return false;
        }
        expected = kLockFree;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    request.store(false, std::memory_order_release);
    return true;
}

bool PlugInsManager::LockSwapWord(std::uint32_t slot)
{
    return slot < kMaxSlots && LockFromMessageThread(mSwapLocks[slot], mSwapRequests[slot], slot, "swap");
}

void PlugInsManager::UnlockSwapWord(std::uint32_t slot)
{
    if (slot >= kMaxSlots)
        return;
    std::int32_t expected = kLockMessage;
    mSwapLocks[slot].compare_exchange_strong(expected, kLockFree, std::memory_order_acq_rel);
}

bool PlugInsManager::LockSlotForSwap(std::uint32_t slot)
{
    if (slot >= mOutgoingSlots.size())
        return true; // nothing to retire
    if (!LockSwapWord(slot))
        return false;
    if (mOutgoingSlots[slot].HasHandler())
    {
        SlotEntry retired(std::move(mOutgoingSlots[slot]));
        AddToCacheOrDestroy(std::move(retired));
    }
    UnlockSwapWord(slot);
    return true;
}

bool PlugInsManager::LockSlotProcessing(std::uint32_t slot)
{
    return slot < kMaxSlots &&
           LockFromMessageThread(mProcessingLocks[slot], mSuspendRequests[slot], slot, "processing");
}

void PlugInsManager::UnlockSlotProcessing(std::uint32_t slot)
{
    if (slot >= kMaxSlots)
        return;
    std::int32_t expected = kLockMessage;
    mProcessingLocks[slot].compare_exchange_strong(expected, kLockFree, std::memory_order_acq_rel);
}

namespace
{
bool TryAcquire(std::atomic<std::int32_t>& lock, const std::atomic<bool>& request)
{
    if (request.load(std::memory_order_acquire))
        return false;
    std::int32_t expected = PlugInsManager::kLockFree;
    return lock.compare_exchange_strong(expected, PlugInsManager::kLockAudio, std::memory_order_acq_rel);
}

void ReleaseAudioHold(std::atomic<std::int32_t>& lock)
{
    // Released only while it reads the audio side's hold, which no other side changes (they
    // take the word from kLockFree only, and give back their own kLockMessage): a load and a
    // release store do what a compare-exchange would, without a locked instruction a block.
    if (lock.load(std::memory_order_relaxed) == PlugInsManager::kLockAudio)
        lock.store(PlugInsManager::kLockFree, std::memory_order_release);
}
} // namespace

bool PlugInsManager::TryAcquireProcessing(std::uint32_t slot)
{
    return slot < kMaxSlots && TryAcquire(mProcessingLocks[slot], mSuspendRequests[slot]);
}

bool PlugInsManager::TryAcquireSwap(std::uint32_t slot)
{
    return slot < kMaxSlots && TryAcquire(mSwapLocks[slot], mSwapRequests[slot]);
}

void PlugInsManager::ReleaseProcessing(std::uint32_t slot)
{
    if (slot < kMaxSlots)
        ReleaseAudioHold(mProcessingLocks[slot]);
}

void PlugInsManager::ReleaseSwap(std::uint32_t slot)
{
    if (slot < kMaxSlots)
        ReleaseAudioHold(mSwapLocks[slot]);
}

PlugInHandler* PlugInsManager::GetSlotHandler(std::vector<SlotEntry>& entries, std::uint32_t slot)
{
    if (slot >= entries.size())
    {
        CLog::LogParts("process", CLog::kError, "invalid processor slot id");
        return nullptr;
    }
    return entries[slot].mHandler.get();
}

bool PlugInsManager::CreateSlotParameterPacket(std::vector<SlotEntry>& entries, std::uint32_t slot,
                                               const ParameterDescriptor& descriptor, ParameterChange* packet,
                                               float value)
{
    if (slot >= entries.size() || !entries[slot].mHandler)
        return false;
    return CreateParameterPacket(*entries[slot].mHandler, descriptor, packet, value);
}

std::int32_t PlugInsManager::CountOccupiedEntries() const
{
    std::int32_t count = 0;
    for (const std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
        for (const SlotEntry& entry : *entries)
            count += entry.HasHandler() ? 1 : 0;
    return count;
}
} // namespace Quilvane::WrapperLib
