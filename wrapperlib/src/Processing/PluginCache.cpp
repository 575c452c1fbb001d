// The engine cache of ready processor instances and the worker that destroys
// instances off the audio thread and off the caller's path.

#include "Processing/PlugInsManager.h"

#include "Processing/ScopedTiming.h"

#include "Content/ProcessorDescriptors.h"

#include "CLog.h"
#include "ThreadName.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <list>
#include <thread>

namespace Quilvane::WrapperLib
{
// ---------------------------------------------------------------------------
// Disposal worker

PlugInsManager::PluginCache::PluginGC::PluginGC()
{
    mPending.reserve(10);
    Start("PluginGC");
}

PlugInsManager::PluginCache::PluginGC::~PluginGC()
{
    Shutdown();
}

void PlugInsManager::PluginCache::PluginGC::Start(const char* name)
{
    if (mThread.joinable())
        Shutdown();
    mStop.store(false);
    mThread = std::thread([this, name] {
        SetCurrentThreadName(name);
        Run();
    });
}

void PlugInsManager::PluginCache::PluginGC::Shutdown()
{
    if (mThread.joinable())
    {
        mStop.store(true);
        {
            std::lock_guard<std::mutex> lock(mWorkerMutex);
            mWake.store(true);
            mCondition.notify_one();
        }
        mThread.join();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    while (!mPending.empty())
    {
        mPending.pop_back();
        mDestroyed.fetch_add(1);
    }
}

void PlugInsManager::PluginCache::PluginGC::Add(SlotEntry&& entry)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.push_back(std::move(entry));
        mAdded.fetch_add(1);
    }
    std::lock_guard<std::mutex> lock(mWorkerMutex);
    mWake.store(true);
    mCondition.notify_one();
}

std::size_t PlugInsManager::PluginCache::PluginGC::PendingCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending.size();
}

void PlugInsManager::PluginCache::PluginGC::WaitUntilIdle()
{
    const std::uint64_t target = mAdded.load();
    while (mDestroyed.load() < target)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PlugInsManager::PluginCache::PluginGC::Run()
{
    std::unique_lock<std::mutex> lock(mWorkerMutex);
    while (!mStop.load())
    {
        mCondition.wait(lock, [this] { return mWake.load(); });
        mWake.store(false);
        lock.unlock();
        Execute();
        lock.lock();
    }
}

void PlugInsManager::PluginCache::PluginGC::Execute()
{
    ScopedTiming timing("PluginGC::Execute ", CLog::kNotice);
    std::lock_guard<std::mutex> lock(mMutex);
    while (!mPending.empty())
    {
        mPending.pop_back();
        mDestroyed.fetch_add(1);
    }
}

PlugInsManager::PluginCache::PluginCache()
{
    mCached.max_load_factor(1.0f);
}

PlugInsManager::PluginCache::~PluginCache()
{
    mOrder.clear();
    mCached.clear();
}

// ---------------------------------------------------------------------------
// Cache operations of the manager

namespace
{
void CallCacheHook(SlotEntry& entry, bool enter)
{
    if (!entry.mHandler || entry.mHandler->GetInterfaceLevel() < 6 || entry.mHandler->GetProcessor() == nullptr)
        return;
    auto* processor = static_cast<Processor::IProcessor_V6*>(entry.mHandler->GetProcessor());
    if (enter)
        processor->EnterCache();
    else
        processor->LeaveCache();
}
} // namespace

std::int32_t PlugInsManager::CountInstances(std::int32_t processorId) const
{
    std::int32_t count = static_cast<std::int32_t>(mCache.Count(processorId));
    for (const std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
        for (const SlotEntry& entry : *entries)
            count += entry.mProcessorId == processorId ? 1 : 0;
    return count;
}

std::int32_t PlugInsManager::MainProcessorId() const
{
    for (const ProcessorDescriptor& descriptor : ProcessorDescriptors::GetInstance()->GetAll())
    {
        if (descriptor.mIsMain)
            return descriptor.mIndex;
    }
    CLog::LogParts("description", CLog::kError, "ProcessorDescriptors: main processor not found.");
    return ProcessorDescriptor{}.mIndex;
}

std::uint32_t PlugInsManager::CatalogIndexOfDescriptor(std::int32_t processorId) const
{
    const std::vector<ProcessorDescriptor> all = ProcessorDescriptors::GetInstance()->GetAll();
    if (processorId < 0 || static_cast<std::size_t>(processorId) >= all.size())
    {
        CLog::LogParts("description", CLog::kError, "parameter not found");
        return 0;
    }
    // Other processors are identified through the instrument catalog, which
    // this build does not hold: they are created without a catalog index.
    return all[static_cast<std::size_t>(processorId)].mIsMain ? kProductCatalogIndex : 0;
}

void PlugInsManager::AddToCache(SlotEntry&& entry)
{
    CallCacheHook(entry, true);
    const std::int32_t id = entry.mProcessorId;
    // Rehashing keeps element addresses, so the order list stays valid.
    auto node = mCache.mCached.emplace(id, std::move(entry));
    mCache.mOrder.push_back(&*node);
}

PlugInsManager::PluginCache::Table::iterator PlugInsManager::RemoveCachedNode(PluginCache::Table::iterator node)
{
    if (node->second.HasHandler())
        mCache.mGC.Add(std::move(node->second));
    auto* address = &*node;
    mCache.mOrder.erase(std::remove(mCache.mOrder.begin(), mCache.mOrder.end(), address), mCache.mOrder.end());
    return mCache.mCached.erase(node);
}

namespace
{
PlugInsManager::PluginCache::Table::iterator FindNode(PlugInsManager::PluginCache::Table& table,
                                                      PlugInsManager::PluginCache::Table::value_type* address)
{
    auto range = table.equal_range(address->first);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (&*it == address)
            return it;
    }
    return table.end();
}
} // namespace

bool PlugInsManager::EvictOneCachedEngine()
{
    for (auto* address : mCache.mOrder)
    {
        const std::int32_t id = address->first;
        if (CountInstances(id) > GetCacheRule(id).mPrepareCount)
        {
            RemoveCachedNode(FindNode(mCache.mCached, address));
            return true;
        }
    }
    return false;
}

bool PlugInsManager::AddToCacheOrDestroy(SlotEntry&& entry)
{
    ScopedTiming timing("AddToCacheOrDestroy " + (entry.mHandler ? entry.mHandler->GetName() : std::string("Unknown")),
                        CLog::kNotice);
    const std::int32_t id = entry.mProcessorId;
    const std::int32_t cached = CountInstances(id);
    std::int32_t occupied = static_cast<std::int32_t>(mCache.Size());
    for (const std::vector<SlotEntry>* entries : {&mMainSlots, &mOutgoingSlots, &mIncomingSlots})
        for (const SlotEntry& slotEntry : *entries)
            occupied += slotEntry.HasHandler() ? 1 : 0;
    const bool isMain = id == MainProcessorId();

    if (!isMain && (mCacheCapacity == 0 || cached >= GetCacheRule(id).mKeepMaximum))
    {
        mCache.mGC.Add(std::move(entry));
        return false;
    }
    if (occupied >= static_cast<std::int32_t>(mCacheCapacity) && !EvictOneCachedEngine() && !isMain)
    {
        mCache.mGC.Add(std::move(entry));
        return false;
    }
    AddToCache(std::move(entry));
    return true;
}

void PlugInsManager::InitEngineCache()
{
    PluginCache::Table& table = mCache.mCached;
    if (mCacheCapacity == 0)
    {
        mCache.mOrder.clear();
        table.clear();
        return;
    }

    // Room for the capacity without rehashing while filling.
    if (static_cast<float>(mCacheCapacity) > static_cast<float>(table.bucket_count()) * table.max_load_factor())
    {
        const auto buckets =
            static_cast<std::size_t>(std::ceil(static_cast<float>(mCacheCapacity) / table.max_load_factor()));
        if (!table.empty())
        {
            std::vector<SlotEntry> instances;
            for (auto* address : mCache.mOrder)
                instances.push_back(std::move(address->second));
            mCache.mOrder.clear();
            table.clear();
            table.rehash(buckets);
            for (SlotEntry& instance : instances)
                AddToCache(std::move(instance));
        }
        else
        {
            table.rehash(buckets);
        }
    }

    auto occupiedMain = [this] {
        std::int32_t count = 0;
        for (const SlotEntry& entry : mMainSlots)
            count += entry.HasHandler() ? 1 : 0;
        return count;
    };

    for (auto& [id, rule] : mCacheRules)
    {
        if (rule.mPrepareCount > rule.mKeepMaximum)
            rule.mPrepareCount = rule.mKeepMaximum;
        std::int32_t inMain = 0;
        for (const SlotEntry& entry : mMainSlots)
            inMain += entry.mProcessorId == id ? 1 : 0;
        while (inMain + static_cast<std::int32_t>(mCache.Count(id)) > rule.mKeepMaximum && mCache.Count(id) > 0)
            RemoveCachedNode(table.find(id));
    }
    while (!table.empty() &&
           static_cast<std::int64_t>(table.size()) + occupiedMain() > static_cast<std::int64_t>(mCacheCapacity))
        RemoveCachedNode(table.begin());

    CLog::LogParts("init", CLog::kNotice, "Initializing audio engine cache...");

    struct Job
    {
        SlotEntry mEntry;
        std::int32_t mId = -1;
        std::uint32_t mCatalogIndex = 0;
    };
    std::list<Job> jobs;
    std::int32_t scheduled = 0;
    for (auto& [id, rule] : mCacheRules)
    {
        const std::int32_t n = static_cast<std::int32_t>(table.size()) + scheduled;
        const std::int32_t needed = std::max(0, rule.mPrepareCount - CountInstances(id));
        const std::int32_t room = std::max(0, static_cast<std::int32_t>(mCacheCapacity) - n - occupiedMain());
        const std::int32_t toCreate = std::min(room, needed);
        for (std::int32_t k = 0; k < toCreate; ++k)
            jobs.push_back(Job{SlotEntry{}, id, CatalogIndexOfDescriptor(id)});
        scheduled += toCreate;
    }

    ScopedTiming timing("Create " + std::to_string(scheduled) + " engines in cache", CLog::kNotice);
    // A pool of four threads; each takes the next job until none is left.
    std::vector<Job*> pending;
    for (Job& job : jobs)
        pending.push_back(&job);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t index = next.fetch_add(1); index < pending.size(); index = next.fetch_add(1))
        {
            Job& job = *pending[index];
            if (!CreateProcessorInstance(job.mEntry, job.mId, job.mCatalogIndex, false))
            {
                const std::vector<ProcessorDescriptor> all = ProcessorDescriptors::GetInstance()->GetAll();
                const std::string name = job.mId >= 0 && static_cast<std::size_t>(job.mId) < all.size()
                                             ? all[static_cast<std::size_t>(job.mId)].mInstanceName
                                             : std::string();
                CLog::LogParts("init", CLog::kError, "Failed to create processor for ", name);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int thread = 0; thread < 4 && static_cast<std::size_t>(thread) < pending.size(); ++thread)
        pool.emplace_back(work);
    for (std::thread& thread : pool)
        thread.join();
    for (Job& job : jobs)
    {
        if (job.mEntry.HasHandler() && job.mEntry.mHandler->IsInitialized())
            AddToCache(std::move(job.mEntry));
    }
}
} // namespace Quilvane::WrapperLib
