// The plug-ins manager: slots sized from the processor descriptors, processors
// put into entries, set-up, the lock words shared with the audio thread, the
// engine cache with its rules and the disposal worker, the parameter binding
// and a slot engine's initial transfer, and the real processor library loaded
// through the resource lookup.

#include "Processing/PlugInsManager.h"
#include "Processing/ProcessorLibrary.h"

#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "FakeProcessor.h"
#include "Resources.h"

#include "BuiltProcessorLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
using testsupport::FakeFactory;
using testsupport::FakeProcessor;

namespace
{
/** The manager's front buffer of output values, as the message side reads it. */
const std::vector<SlotOutputValues>& ManagerFrontOutputValues(PlugInsManager& manager)
{
    const std::vector<SlotOutputValues>* front = nullptr;
    manager.ReadOutputValues([&front](const std::vector<SlotOutputValues>& values) { front = &values; });
    return *front;
}

// The descriptor sets are process-wide and the product's index (101) is filled by the
// contents of whichever test built a controller first in the process: the fake
// instrument has an index of its own, which no other test file uses.
constexpr std::uint32_t kInstrument = 913;

/** Where processors and factories were destroyed, in order. */
struct Events
{
    std::mutex mMutex;
    std::vector<std::string> mOrder;
    std::vector<std::thread::id> mProcessorThreads;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOrder.push_back(event);
        if (event == "processor")
            mProcessorThreads.push_back(std::this_thread::get_id());
    }
};

class TrackedProcessor : public FakeProcessor
{
public:
    explicit TrackedProcessor(Events* events) : mEvents(events) {}
    ~TrackedProcessor() override { mEvents->Add("processor"); }
    void EnterCache() override { ++mEnterCache; }
    void LeaveCache() override { ++mLeaveCache; }
    Events* mEvents;
    int mEnterCache = 0;
    int mLeaveCache = 0;
};

class TrackedFactory : public FakeFactory
{
public:
    explicit TrackedFactory(Events* events) : mEvents(events) {}
    ~TrackedFactory() override { mEvents->Add("factory"); }
    Quilvane::Processor::IProcessor* CreateProcessor() override
    {
        auto* processor = new TrackedProcessor(mEvents);
        processor->AddParameters(mParameterCount);
        mLastTracked = processor;
        ++mCreated;
        return processor;
    }
    Events* mEvents;
    // The cache fill creates processors from several threads at once.
    std::atomic<TrackedProcessor*> mLastTracked{nullptr};
    std::atomic<int> mCreated{0};
};

class Modifier : public IParametersModifier
{
public:
    std::optional<float> GetCurrentFloatValue(std::uint32_t paramId, const SlotParameterRecord& record) override
    {
        const ParamValueHolder* holder = record.FindHolder(paramId);
        if (holder == nullptr || holder->mValue.IsData())
            return std::nullopt;
        return holder->mValue.GetFloat();
    }
    bool GetCurrentData(std::uint32_t, std::uint32_t&, const std::uint8_t*&) override { return false; }
    bool IsSlotEditorOpen(std::uint32_t) override { return false; }
    std::int32_t GetPresetLoadingParamId(std::uint32_t) override { return mLoadingId; }
    const std::vector<std::uint32_t>* GetParamsToSendOnSetUp(std::uint32_t) override { return nullptr; }
    std::int32_t mLoadingId = -1;
};

void SetDescriptors(const std::vector<std::pair<std::string, bool>>& processors)
{
    ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    descriptors.TruncateTo(0);
    for (const auto& [name, isMain] : processors)
        descriptors.Add("lib" + name + ".so", name, isMain);
}

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDescriptors({{"Main", true}, {"Second", false}, {"Third", false}});
        mManager = std::make_unique<PlugInsManager>();
        ASSERT_TRUE(mManager->Init(&mModifier, nullptr));
        for (std::int32_t id = 0; id < 3; ++id)
        {
            mFactories[id] = new TrackedFactory(&mEvents);
            mManager->AdoptPlugInFactories(id, {nullptr, mFactories[id]});
        }
    }

    void TearDown() override { mManager.reset(); }

    SlotEntry& Slot(std::uint32_t slot) { return mManager->GetMainSlots()[slot]; }

    Events mEvents;
    Modifier mModifier;
    TrackedFactory* mFactories[3] = {};
    std::unique_ptr<PlugInsManager> mManager;
};

TEST(PlugInsManagerInit, SlotCountFollowsTheProcessorDescriptors)
{
    struct Case
    {
        std::vector<std::pair<std::string, bool>> mProcessors;
        std::uint32_t mSlots;
    };
    const Case cases[] = {{{{"A", true}}, 1}, {{{"A", true}, {"B", false}}, 3}, {{}, 3}};
    for (const Case& test : cases)
    {
        SetDescriptors(test.mProcessors);
        Modifier modifier;
        PlugInsManager manager;
        EXPECT_TRUE(manager.Init(&modifier, nullptr));
        EXPECT_EQ(test.mSlots, manager.GetSlotCount());
        EXPECT_EQ(test.mSlots, manager.GetOutgoingSlots().size());
        EXPECT_EQ(test.mSlots, manager.GetIncomingSlots().size());
        EXPECT_EQ(test.mSlots, ManagerFrontOutputValues(manager).size());
    }
}

TEST(PlugInsManagerInit, BadOrAlreadyLoadedDescriptorsFail)
{
    testsupport::LogLinesCapture log({"description"});
    SetDescriptors({{"A", true}, {"", false}});
    Modifier modifier;
    PlugInsManager manager;
    EXPECT_FALSE(manager.Init(&modifier, nullptr));

    SetDescriptors({{"A", true}, {"B", false}});
    EXPECT_TRUE(manager.Init(&modifier, nullptr));
    manager.AdoptPlugInFactories(0, {nullptr, new FakeFactory});
    EXPECT_FALSE(manager.Init(&modifier, nullptr));
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("one of the processor is bad").empty());
        EXPECT_FALSE(log.LinesWith("twice the same").empty());
        EXPECT_FALSE(log.LinesWith("ProcessorDescriptor idx1 Type:libB.so Name:B Id:1").empty());
    }
}

TEST_F(ManagerTest, PutProcessorCreatesInitialisesAndSetsUpOnce)
{
    SlotEntry& entry = Slot(1);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 1, 7));
    ASSERT_TRUE(entry.HasHandler());
    EXPECT_TRUE(entry.mHandler->IsInitialized());
    EXPECT_EQ(1, entry.mProcessorId);
    EXPECT_TRUE(entry.mBindingPending);
    EXPECT_EQ(44100.0f, entry.mAppliedSampleRate);
    EXPECT_EQ(7, entry.mHandler->GetInstrumentIndex());
    TrackedProcessor* processor = mFactories[1]->mLastTracked;
    EXPECT_EQ(1, processor->mSetupCalls);

    // The same processor again only re-applies the set-up, which is current.
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 1, 7));
    EXPECT_EQ(1, mFactories[1]->mCreated.load());
    EXPECT_EQ(1, processor->mSetupCalls);

    // A new rate and a block size reach every entry.
    EXPECT_TRUE(mManager->SetUpAllSlots(48000.0f, 512));
    EXPECT_EQ(2, processor->mSetupCalls);
    EXPECT_EQ(48000.0f, processor->mSetupRate);
    EXPECT_EQ(48000.0f, entry.mAppliedSampleRate);
    EXPECT_EQ(std::optional<std::int32_t>(512), entry.mAppliedBlockSize);
    EXPECT_TRUE(mManager->SetUpPluginSlot(entry));
    EXPECT_EQ(2, processor->mSetupCalls);
}

TEST_F(ManagerTest, UnknownOrFactorylessProcessorsFail)
{
    testsupport::LogLinesCapture log({"process"});
    SlotEntry entry;
    EXPECT_FALSE(mManager->CreateProcessorInstance(entry, 9, 0, false));
    EXPECT_EQ(9, entry.mProcessorId);
    EXPECT_FALSE(entry.HasHandler());
    mManager->AdoptPlugInFactories(2, {nullptr, nullptr});
    EXPECT_FALSE(mManager->CreateProcessorInstance(entry, 2, 0, false));
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("invalid processorid 9 for mPlugInFactories").size());
        EXPECT_EQ(1u, log.LinesWith("invalid handler 2 for mPlugInFactories").size());
    }
    PlugInsManager fresh;
    EXPECT_FALSE(fresh.PutProcessorInstanceInSlot(entry, 0, 0)) << "no parameters modifier before Init";
}

TEST_F(ManagerTest, EmptyingASlotDisposesOfItsProcessorOffTheCallingThread)
{
    SlotEntry& entry = Slot(1);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 1, 0));
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(entry, -1, 0));
    EXPECT_FALSE(entry.HasHandler());
    EXPECT_EQ(-1, entry.mProcessorId);
    EXPECT_EQ(0u, mManager->GetCache().Size()) << "capacity 0 caches nothing but the main processor";
    mManager->GetCache().mGC.WaitUntilIdle();
    std::lock_guard<std::mutex> lock(mEvents.mMutex);
    ASSERT_EQ(1u, mEvents.mProcessorThreads.size());
    EXPECT_NE(std::this_thread::get_id(), mEvents.mProcessorThreads[0]);
}

TEST_F(ManagerTest, TheMainProcessorIsCachedEvenWithoutCapacity)
{
    SlotEntry entry;
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 0, 101));
    TrackedProcessor* processor = mFactories[0]->mLastTracked;
    EXPECT_TRUE(mManager->AddToCacheOrDestroy(std::move(entry)));
    EXPECT_EQ(1u, mManager->GetCache().Size());
    EXPECT_EQ(1, processor->mEnterCache);

    // Taking it back uses the cached instance and calls the leave hook.
    SlotEntry& slot = Slot(0);
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(slot, 0, 101));
    EXPECT_EQ(processor, slot.mHandler->GetProcessor());
    EXPECT_EQ(1, mFactories[0]->mCreated.load());
    EXPECT_EQ(1, processor->mLeaveCache);
    EXPECT_EQ(0u, mManager->GetCache().Size());
    EXPECT_TRUE(mManager->GetCache().mOrder.empty());
}

TEST_F(ManagerTest, CacheRulesLimitPreparedAndKeptInstances)
{
    mManager->SetCacheCapacity(4);
    mManager->GetCacheRule(1) = {2, 1};
    mManager->InitEngineCache();
    EXPECT_EQ(1, mManager->GetCacheRule(1).mPrepareCount) << "prepare count lowered to the keep maximum";
    EXPECT_EQ(1u, mManager->GetCache().Count(1));
    EXPECT_EQ(1, mFactories[1]->mCreated.load());

    // A second instance of the same id is above the keep maximum: disposed of.
    SlotEntry entry;
    ASSERT_TRUE(mManager->CreateProcessorInstance(entry, 1, 0, false));
    EXPECT_FALSE(mManager->AddToCacheOrDestroy(std::move(entry)));
    EXPECT_EQ(1u, mManager->GetCache().Count(1));

    // An id without a rule is never cached.
    SlotEntry other;
    ASSERT_TRUE(mManager->CreateProcessorInstance(other, 2, 0, false));
    EXPECT_FALSE(mManager->AddToCacheOrDestroy(std::move(other)));
    EXPECT_EQ(0, mManager->GetCacheRule(2).mKeepMaximum);

    // Capacity 0 destroys every cached instance at once.
    mManager->SetCacheCapacity(0);
    mManager->InitEngineCache();
    EXPECT_EQ(0u, mManager->GetCache().Size());
}

TEST_F(ManagerTest, FullMainSlotsLeaveNoRoomForPreparedInstances)
{
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(Slot(slot), static_cast<std::int32_t>(slot), 0));
    mManager->SetCacheCapacity(2);
    mManager->GetCacheRule(1) = {1, 2};
    mManager->InitEngineCache();
    EXPECT_EQ(0u, mManager->GetCache().Size());
    EXPECT_EQ(1, mFactories[1]->mCreated.load());
}

TEST_F(ManagerTest, EvictionTakesTheOldestInstanceAboveItsPreparedCount)
{
    mManager->SetCacheCapacity(3);
    mManager->GetCacheRule(1) = {0, 3};
    mManager->GetCacheRule(2) = {1, 3};
    SlotEntry first, second, third;
    ASSERT_TRUE(mManager->CreateProcessorInstance(first, 2, 0, false));
    ASSERT_TRUE(mManager->CreateProcessorInstance(second, 1, 0, false));
    ASSERT_TRUE(mManager->CreateProcessorInstance(third, 1, 0, false));
    const PlugInHandler* kept = first.mHandler.get();
    EXPECT_TRUE(mManager->AddToCacheOrDestroy(std::move(first)));
    EXPECT_TRUE(mManager->AddToCacheOrDestroy(std::move(second)));
    EXPECT_TRUE(mManager->AddToCacheOrDestroy(std::move(third)));
    EXPECT_EQ(3u, mManager->GetCache().Size());

    // Id 2 has just the instance it must keep prepared: id 1's oldest goes.
    ASSERT_TRUE(mManager->EvictOneCachedEngine());
    EXPECT_EQ(1u, mManager->GetCache().Count(1));
    EXPECT_EQ(1u, mManager->GetCache().Count(2));
    EXPECT_EQ(kept, mManager->GetCache().mOrder.front()->second.mHandler.get());
    ASSERT_TRUE(mManager->EvictOneCachedEngine());
    EXPECT_FALSE(mManager->EvictOneCachedEngine());
    EXPECT_EQ(1u, mManager->GetCache().Size());
}

TEST_F(ManagerTest, DestructionDisposesOfEveryProcessorBeforeItsFactory)
{
    mManager->SetCacheCapacity(3);
    mManager->GetCacheRule(1) = {2, 2};
    mManager->InitEngineCache();
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(Slot(0), 0, 101));
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(Slot(2), 2, 0));
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(Slot(2), -1, 0));
    mManager.reset();
    std::lock_guard<std::mutex> lock(mEvents.mMutex);
    ASSERT_EQ(7u, mEvents.mOrder.size());
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ("processor", mEvents.mOrder[index]);
    for (std::size_t index = 4; index < 7; ++index)
        EXPECT_EQ("factory", mEvents.mOrder[index]);
}

TEST_F(ManagerTest, LockWordsKeepTheAudioThreadAndMessageOperationsApart)
{
    // Audio side: 0 -> 1, released only while it reads 1.
    ASSERT_TRUE(mManager->TryAcquireProcessing(1));
    EXPECT_FALSE(mManager->TryAcquireProcessing(1));
    mManager->ReleaseProcessing(1);
    EXPECT_EQ(0, mManager->ProcessingLock(1).load());

    // A message-thread hold (2) is never released by the audio side.
    mManager->LockSlotProcessing(1);
    EXPECT_FALSE(mManager->TryAcquireProcessing(1));
    mManager->ReleaseProcessing(1);
    EXPECT_EQ(2, mManager->ProcessingLock(1).load());
    mManager->UnlockSlotProcessing(1);

    // A swap waits for the block in progress and blocks new ones meanwhile.
    // A machine that keeps this thread from running past the message side's
    // wait limit makes that wait give up (its own test below): it asks again,
    // a few times, letting the other threads run between the waits.
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetOutgoingSlots()[1], 1, 0));
    ASSERT_TRUE(mManager->TryAcquireSwap(1));
    constexpr int kWaits = 20;
    int waits = 0;
    bool locked = false;
    std::atomic<bool> done{false};
    std::thread message([&] {
        while (!locked && waits < kWaits)
        {
            ++waits;
            locked = mManager->LockSlotForSwap(1);
            if (!locked)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
    });
    while (!mManager->IsSwapRequested(1))
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    mManager->ReleaseSwap(1);
    message.join();
    ASSERT_TRUE(locked) << "the swap lock was not taken in " << waits << " waits";
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(mManager->GetOutgoingSlots()[1].HasHandler());
    EXPECT_EQ(0, mManager->SwapLock(1).load());
    EXPECT_TRUE(mManager->TryAcquireSwap(1));
    mManager->ReleaseSwap(1);

    // An empty outgoing entry: the lock is only taken and given back.
    mManager->LockSlotForSwap(2);
    EXPECT_EQ(0, mManager->SwapLock(2).load());
    EXPECT_EQ(nullptr, mManager->GetSlotHandler(mManager->GetMainSlots(), 7));
}

TEST_F(ManagerTest, AMessageSideWaitGivesUpOnAnAudioHoldThatIsNeverReleased)
{
    testsupport::LogLinesCapture log({"internal"});
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetOutgoingSlots()[1], 1, 0));
    struct Case
    {
        const char* mName;
        std::function<bool()> mAudioHold;
        std::function<bool()> mMessageLock;
        std::function<std::int32_t()> mWord;
        std::function<bool()> mRequested;
        std::function<void()> mAudioRelease;
        std::function<void()> mMessageUnlock;
    };
    PlugInsManager& manager = *mManager;
    const std::vector<Case> cases = {
        {"processing", [&] { return manager.TryAcquireProcessing(1); }, [&] { return manager.LockSlotProcessing(1); },
         [&] { return manager.ProcessingLock(1).load(); }, [&] { return manager.IsSuspendRequested(1); },
         [&] { manager.ReleaseProcessing(1); }, [&] { manager.UnlockSlotProcessing(1); }},
        // The swap word taken for work of the message thread (initialisation's steps).
        {"swap", [&] { return manager.TryAcquireSwap(1); }, [&] { return manager.LockSwapWord(1); },
         [&] { return manager.SwapLock(1).load(); }, [&] { return manager.IsSwapRequested(1); },
         [&] { manager.ReleaseSwap(1); }, [&] { manager.UnlockSwapWord(1); }},
        // Last: its success retires the outgoing engine.
        {"swap", [&] { return manager.TryAcquireSwap(1); }, [&] { return manager.LockSlotForSwap(1); },
         [&] { return manager.SwapLock(1).load(); }, [&] { return manager.IsSwapRequested(1); },
         [&] { manager.ReleaseSwap(1); }, [] {}},
    };
    for (const Case& lockCase : cases)
    {
        SCOPED_TRACE(lockCase.mName);
        log.Clear();
        ASSERT_TRUE(lockCase.mAudioHold());
        // The audio thread never lets go: the wait returns, reporting failure.
        EXPECT_FALSE(lockCase.mMessageLock());
        EXPECT_EQ(PlugInsManager::kLockAudio, lockCase.mWord());
        EXPECT_FALSE(lockCase.mRequested()); // the audio thread is not kept out of later blocks
        if (log.Active())
        {
            const std::string expected = std::string("release the ") + lockCase.mName + " lock of slot 1";
            EXPECT_EQ(1u, log.LinesWith(expected).size());
        }
        // Unlocking after a failed lock leaves the audio thread's hold alone.
        manager.UnlockSlotProcessing(1);
        lockCase.mMessageUnlock();
        EXPECT_EQ(PlugInsManager::kLockAudio, lockCase.mWord());
        // The outgoing engine the audio thread may still be fading stays in place.
        EXPECT_TRUE(manager.GetOutgoingSlots()[1].HasHandler());

        lockCase.mAudioRelease();
        EXPECT_TRUE(lockCase.mMessageLock());
        lockCase.mMessageUnlock();
        EXPECT_EQ(PlugInsManager::kLockFree, lockCase.mWord());
        if (lockCase.mName == std::string("processing"))
        {
            EXPECT_TRUE(manager.GetOutgoingSlots()[1].HasHandler());
        }
    }
    // The successful swap lock retired the outgoing engine.
    EXPECT_FALSE(manager.GetOutgoingSlots()[1].HasHandler());
    EXPECT_FALSE(manager.LockSlotProcessing(PlugInsManager::kMaxSlots));
    EXPECT_FALSE(manager.LockSwapWord(PlugInsManager::kMaxSlots));
}

// ---------------------------------------------------------------------------
// Binding and slot engine set-up

/** Descriptors of the fake instrument bound to the fake processor's "Param<i>". */
void EnsureBindingDescriptors()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kInstrument);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kInstrument);
    auto add = [&set](const std::string& name, const std::string& processorName, float defaultValue, bool listener) {
        ParameterDescriptor descriptor;
        descriptor.mName = name;
        descriptor.mProcessorParamName = processorName;
        descriptor.mProcessorIndex = 0;
        descriptor.mDefaultValue = ParamValue(defaultValue);
        descriptor.mEngineListener = listener;
        const auto index = static_cast<std::uint32_t>(set.GetVstParamCount());
        set.AddDescriptor(ParameterDescriptors::TargetList::kVst, descriptor, index);
    };
    add("Cutoff", "Param1", 0.25f, true);
    add("Loading", "PresetLoading", 0.0f, false);
    add("Unknown", "NoSuchParam", 0.0f, false);
    add("Resonance", "Param3", 0.5f, false);
    add("Unnamed", "", 0.0f, false);
}

TEST_F(ManagerTest, BindingConnectsNamedParametersAndReportsTheRest)
{
    EnsureBindingDescriptors();
    testsupport::LogLinesCapture log({"parameters"});
    SlotEntry& entry = Slot(0);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 0, kInstrument));
    SlotParameterRecord record;
    record.mInstrumentId = kInstrument;
    record.mHostValues.resize(5);
    record.mHostValues[0].mValue = ParamValue(0.75f);
    record.mHostValues[3].mValue = ParamValue(0.125f);

    EXPECT_FALSE(mManager->InitBindingParamIds(entry, record)) << "an unknown name fails the binding";
    EXPECT_FALSE(entry.mBindingPending);
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(kInstrument);
    EXPECT_EQ(1u, set.GetDescriptor(0).mEngineParamId);
    EXPECT_EQ(3u, set.GetDescriptor(3).mEngineParamId);
    EXPECT_EQ(ParameterDescriptor::kTargetNotTransmitted, set.GetDescriptor(1).mTarget)
        << "the loading flag is never sent as a normal parameter";
    TrackedProcessor* processor = mFactories[0]->mLastTracked;
    EXPECT_FLOAT_EQ(0.75f, processor->mValues[1]);
    EXPECT_FLOAT_EQ(0.125f, processor->mValues[3]);
    EXPECT_TRUE(mManager->InitBindingParamIds(entry, record)) << "nothing pending any more";
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("param `Unknown` not found in the engine `FakeProcessor`. Meaning VST not "
                                    "recognized")
                          .size());
        EXPECT_EQ(1u, log.LinesWith("the parameter Unnamed did not provide processor_paramname informations").size());
    }
}

TEST_F(ManagerTest, LaterBindingsResolveEveryNameAsTheFirstAndFollowARenamedOne)
{
    EnsureBindingDescriptors();
    ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(kInstrument);
    const auto bindSlot = [&](std::uint32_t slot) {
        SlotEntry& entry = Slot(slot);
        EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 0, kInstrument));
        SlotParameterRecord record;
        record.mInstrumentId = kInstrument;
        record.mSlot = slot;
        record.mHostValues.resize(5);
        mManager->InitBindingParamIds(entry, record);
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < set.mVstParamDescriptors.size(); ++i)
            ids.push_back(set.mVstParamDescriptors[i].mEngineParamId);
        return ids;
    };
    const std::vector<std::uint32_t> first = bindSlot(0);
    EXPECT_EQ(1u, first[0]);
    EXPECT_EQ(3u, first[3]);
    EXPECT_EQ(first, bindSlot(1)) << "a second engine binds every descriptor to the same id";

    // A descriptor whose processor name changed binds to its new name, never to the old one's id.
    set.mVstParamDescriptors[3].mProcessorParamName = "Param2";
    const std::vector<std::uint32_t> renamed = bindSlot(2);
    set.mVstParamDescriptors[3].mProcessorParamName = "Param3";
    EXPECT_EQ(2u, renamed[3]);
    EXPECT_EQ(1u, renamed[0]);
}

TEST_F(ManagerTest, BindingBindsEachListsOwnDescriptorsAndNamesEveryEngineIdByItsParameter)
{
    // Both lists, each with a parameter the engine lacks a name for and the loading flag.
    constexpr std::uint32_t kBothLists = 103;
    const struct
    {
        bool mInternal;
        const char* mName;
        const char* mProcessorName;
        float mValue;
        std::int32_t mEngineId; // -1: not bound
    } rows[] = {{true, "InA", "Param2", 0.25f, 2},
                {true, "InLoading", "PresetLoading", 0.5f, -1},
                {true, "InB", "Param0", 0.375f, 0},
                {false, "HostC", "Param3", 0.625f, 3},
                {false, "HostLoading", "PresetLoading", 0.75f, -1},
                {false, "HostD", "Param1", 0.125f, 1}};
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kBothLists);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kBothLists);
    std::vector<std::uint32_t> ids;
    SlotParameterRecord record;
    record.mInstrumentId = kBothLists;
    for (const auto& row : rows)
    {
        const std::uint32_t index =
            static_cast<std::uint32_t>(row.mInternal ? set.GetInternalParamCount() : set.GetVstParamCount());
        ids.push_back(row.mInternal ? (index | kInternalParamFlag) : index);
        (row.mInternal ? record.mInternalValues : record.mHostValues).emplace_back().mValue = ParamValue(row.mValue);
        if (set.GetVstParamCount() + set.GetInternalParamCount() == ids.size())
            continue; // made by an earlier run of this test in the process
        ParameterDescriptor descriptor;
        descriptor.mName = row.mName;
        descriptor.mProcessorParamName = row.mProcessorName;
        descriptor.mProcessorIndex = 0;
        descriptor.mDefaultValue = ParamValue(0.0f);
        set.AddDescriptor(row.mInternal ? ParameterDescriptors::TargetList::kInternal
                                        : ParameterDescriptors::TargetList::kVst,
                          descriptor, index);
    }
    SlotEntry& entry = Slot(0);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 0, kBothLists));
    EXPECT_TRUE(mManager->InitBindingParamIds(entry, record));
    TrackedProcessor* processor = mFactories[0]->mLastTracked;
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const ParameterDescriptor& bound = set.GetDescriptor(ids[i]);
        if (rows[i].mEngineId < 0)
        {
            EXPECT_EQ(kInvalidParamId, bound.mEngineParamId) << rows[i].mName;
            EXPECT_EQ(ParameterDescriptor::kTargetNotTransmitted, bound.mTarget) << rows[i].mName;
            continue;
        }
        const auto engineId = static_cast<std::uint32_t>(rows[i].mEngineId);
        EXPECT_EQ(engineId, bound.mEngineParamId) << rows[i].mName;
        EXPECT_EQ(ParameterDescriptor::kTargetProcessor, bound.mTarget) << rows[i].mName;
        ASSERT_NE(set.mEngineIdToParamId.end(), set.mEngineIdToParamId.find(engineId)) << rows[i].mName;
        EXPECT_EQ(static_cast<std::int32_t>(ids[i]), set.mEngineIdToParamId.at(engineId)) << rows[i].mName;
        EXPECT_FLOAT_EQ(rows[i].mValue, processor->mValues[engineId]) << rows[i].mName;
    }
    EXPECT_EQ(4u, set.mEngineIdToParamId.size());
}

TEST_F(ManagerTest, SlotEngineGetsValuesOutputSetsAndAWarmUpBlock)
{
    EnsureBindingDescriptors();
    SlotEntry empty;
    SlotParameterRecord record;
    record.mInstrumentId = kInstrument;
    EXPECT_TRUE(mManager->InitSlotEngine(empty, false, record));

    SlotEntry& entry = Slot(0);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 0, kInstrument));
    record.mHostValues.resize(5);
    record.mHostValues[0].mValue = ParamValue(0.5f);
    int notifications = 0;
    mManager->InitSlotEngine(
        entry, false, record, [](void* count) { ++*static_cast<int*>(count); }, &notifications);
    EXPECT_EQ(3, notifications);
    TrackedProcessor* processor = mFactories[0]->mLastTracked;
    EXPECT_EQ(1, processor->mBlockCalls) << "one silent warm-up block";

    const std::vector<SlotOutputValues>& front = ManagerFrontOutputValues(*mManager);
    ASSERT_EQ(3u, front.size());
    EXPECT_EQ(0, front[0].mProcessorId);
    ASSERT_EQ(1u, front[0].mAlwaysPolled.size()) << "Cutoff listens to the engine and is saved";
    EXPECT_EQ(1, front[0].mAlwaysPolled[0].mEngineId);
    EXPECT_FLOAT_EQ(0.5f, front[0].mAlwaysPolled[0].mValue.GetFloat());
    EXPECT_EQ(&front, &ManagerFrontOutputValues(*mManager)) << "without a poll the same front buffer";

    // A poll on the audio side marks the back buffer ready: the next take exchanges.
    mManager->GetBackOutputValues()[0].mAlwaysPolled[0].mValue.SetFloat(0.9f);
    mManager->OutputValuesReady().store(true);
    EXPECT_FLOAT_EQ(0.9f, ManagerFrontOutputValues(*mManager)[0].mAlwaysPolled[0].mValue.GetFloat());
    EXPECT_FALSE(mManager->OutputValuesReady().load());
}

TEST_F(ManagerTest, MeterValuesAreReadFromTheEngineWhileAnEditorShowsThemAndNeverSent)
{
    // Host parameters never sent to the engine: two read-only meter values
    // (one named as the engine's parameter, one with no such parameter) and
    // a plain one.
    constexpr std::uint32_t kMeterInstrument = 102;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kMeterInstrument);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kMeterInstrument);
    if (set.GetVstParamCount() == 0)
    {
        auto add = [&set](const std::string& name, bool meter) {
            ParameterDescriptor descriptor;
            descriptor.mName = name;
            descriptor.mProcessorIndex = 0;
            descriptor.mTarget = ParameterDescriptor::kTargetNotTransmitted;
            descriptor.mDefaultValue = ParamValue(0.0f);
            if (meter)
                descriptor.SetMeterValue();
            set.AddDescriptor(ParameterDescriptors::TargetList::kVst, descriptor,
                              static_cast<std::uint32_t>(set.GetVstParamCount()));
        };
        add("Param2", true);
        add("NoSuchMeter", true);
        add("Param3", false);
    }
    ASSERT_EQ(2u, set.mMeterValueParams.size());

    SlotEntry& entry = Slot(0);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(entry, 0, kMeterInstrument));
    SlotParameterRecord record;
    record.mInstrumentId = kMeterInstrument;
    record.mHostValues.resize(3);
    record.mHostValues[0].mValue = ParamValue(0.75f);
    mManager->InitSlotEngine(entry, false, record);
    TrackedProcessor* processor = mFactories[0]->mLastTracked;
    EXPECT_EQ(-1.0f, processor->mValues[2]) << "a meter value is never sent to the engine";
    EXPECT_EQ(-1.0f, processor->mValues[3]);

    const std::vector<SlotOutputValues>& front = ManagerFrontOutputValues(*mManager);
    EXPECT_TRUE(front[0].mAlwaysPolled.empty());
    ASSERT_EQ(1u, front[0].mEditorOnly.size()) << "only the meter value the engine has is polled";
    const OutputValueItem& item = front[0].mEditorOnly[0];
    EXPECT_EQ(0, item.mParamIndex);
    EXPECT_EQ(2, item.mEngineId);
    EXPECT_FLOAT_EQ(0.0f, item.mValue.GetFloat()) << "it starts at its floor, not at a saved value";

    // What the engine reports is what the poll reads.
    processor->mValues[2] = 0.4f;
    float polled = 0.0f;
    ASSERT_TRUE(entry.mHandler->GetValue(item.mEngineId, &polled));
    EXPECT_FLOAT_EQ(0.4f, polled);
}

// ---------------------------------------------------------------------------
// The real processor library

TEST(PlugInsManagerEngine, LoadsTheProcessorLibraryAndFillsSlotZero)
{
    const std::string library = testsupport::BuiltProcessorLibrary();
    if (library.empty())
        GTEST_SKIP() << "the processor library is not built";
    const std::string folder = library.substr(0, library.rfind('/'));
    Quilvane::Resources::GetInstance()->AddNewResourcesPath(folder);
    ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    descriptors.TruncateTo(0);
    descriptors.Add("liborvellaProcessor.so", "Orvella", true);
    descriptors.Add("libmissing.so", "Missing", false);

    testsupport::LogLinesCapture log({"process", "internal"});
    Modifier modifier;
    PlugInsManager manager;
    ASSERT_TRUE(manager.Init(&modifier, nullptr));
    EXPECT_FALSE(manager.LoadPlugInsFactories()) << "the second descriptor's library is missing";
    ASSERT_TRUE(manager.GetMainSlots()[0].HasHandler());
    PlugInHandler& handler = *manager.GetMainSlots()[0].mHandler;
    EXPECT_TRUE(handler.IsInitialized());
    EXPECT_EQ(101, handler.GetInstrumentIndex());
    EXPECT_EQ(44100.0f, manager.GetMainSlots()[0].mAppliedSampleRate);
    EXPECT_TRUE(manager.LoadPlugInsFactories());
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("Plugins already loaded, no need to reload").size());
        EXPECT_EQ(1u, log.LinesWith("unable to find lib: libmissing.so").size());
        EXPECT_EQ(1u, log.LinesWith("could not load the engine").size());
    }
    SlotEntry entry;
    EXPECT_FALSE(manager.CreateProcessorInstance(entry, 1, 0, false));
}
} // namespace
