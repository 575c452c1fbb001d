// The queues between the message thread and the processing threads: the ring
// under a concurrent producer and consumer, the message pool's positions, the
// 20 ms drain into the controller, values and data from the user interface,
// and the parameter input of a block (queued values, forwarded values, host
// automation through MIDI-CC helpers and their assignments).

#include "Midi/MidiTakeover.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/PlugInsMixer.h"
#include "Processing/ProcessDataManager.h"

#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "FakeProcessor.h"
#include "HostFakes.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace juce
{
// The toolkit's dispatch of one turn of its loop (not in its public headers).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The descriptor sets are process-wide and the product's index (101) is filled by the
// contents of whichever test built a controller first in the process: the fake
// instruments have indexes of their own, which no other test file uses.
constexpr std::uint32_t kQueuesInstrument = 915;
constexpr std::uint32_t kQueuesCutoff = 0;
constexpr std::uint32_t kData = 1;
constexpr std::uint32_t kNoteBase = 2; // 128 note-display parameters, not transmitted
constexpr std::uint32_t kFirstHelper = 200;
// Slot 0's all-sounds-off, after the note-display parameters.
constexpr std::uint32_t kSoundsOff = kNoteBase + 128;
// Parameters a macro may drive, bound to engine ids 3 to 6; they are the parameters of the
// mod wheel, breath, expression and sustain controllers too, which rest at 0.125.
constexpr std::uint32_t kFirstDestination = kSoundsOff + 1;
constexpr std::uint32_t kDestinationCount = 4;
constexpr std::array<std::int32_t, kDestinationCount> kDestinationControllers = {1, 2, 11, 64};
constexpr float kControllerRest = 0.125f;
// An instrument with more parameters than the first, its cutoff at the same index.
constexpr std::uint32_t kQueuesWideInstrument = 916;
constexpr std::uint32_t kWideCount = 900;

void EnsureQueuesDescriptors()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kQueuesInstrument);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kQueuesInstrument);
    ParameterDescriptor cutoff;
    cutoff.mName = "Cutoff";
    cutoff.mProcessorIndex = 0;
    cutoff.mProcessorParamName = "Param0";
    // A macro: an assigned controller moves its destinations too.
    cutoff.mMappingFlags |= ParameterDescriptor::kMappable;
    set.AddDescriptor(ParameterDescriptors::TargetList::kVst, cutoff, kQueuesCutoff);
    ParameterDescriptor data;
    data.mName = "Table";
    data.mProcessorIndex = 0;
    data.mProcessorParamName = "Param1";
    const std::uint8_t bytes[24] = {};
    data.mDefaultValue = ParamValue(bytes, sizeof(bytes));
    set.AddDescriptor(ParameterDescriptors::TargetList::kVst, data, kData);
    for (std::uint32_t note = 0; note < 128; ++note)
    {
        ParameterDescriptor display;
        display.mName = "Note" + std::to_string(note);
        display.mTarget = ParameterDescriptor::kTargetNotTransmitted;
        set.AddDescriptor(ParameterDescriptors::TargetList::kVst, display, kNoteBase + note);
    }
    ParameterDescriptor soundsOff;
    soundsOff.mName = "VST3_CtrlAllSoundsOff";
    soundsOff.mProcessorIndex = 0;
    soundsOff.mProcessorParamName = "Param2";
    set.AddDescriptor(ParameterDescriptors::TargetList::kVst, soundsOff, kSoundsOff);
    set.SetDescriptorPlugInsBinding(kQueuesCutoff, std::nullopt, 0);
    set.SetDescriptorPlugInsBinding(kData, std::nullopt, 1);
    set.SetDescriptorPlugInsBinding(kSoundsOff, std::nullopt, 2);
    for (std::uint32_t index = 0; index < kDestinationCount; ++index)
    {
        ParameterDescriptor destination;
        destination.mName = "Destination" + std::to_string(index);
        destination.mProcessorIndex = 0;
        destination.mProcessorParamName = "Param" + std::to_string(3 + index);
        destination.mDefaultValue = ParamValue(kControllerRest);
        set.AddDescriptor(ParameterDescriptors::TargetList::kVst, destination, kFirstDestination + index);
        set.SetDescriptorPlugInsBinding(kFirstDestination + index, std::nullopt, 3 + index);
        set.AddMidiCCHelper(destination.mName, kDestinationControllers[index]);
    }
    set.mFirstMIDIHelper = kFirstHelper;

    registry.EnsureDescriptorSet(kQueuesWideInstrument);
    ParameterDescriptors& wide = registry.GetSlotDescriptors(kQueuesWideInstrument);
    wide.AddDescriptor(ParameterDescriptors::TargetList::kVst, cutoff, kQueuesCutoff);
    for (std::uint32_t index = 1; index < kWideCount; ++index)
    {
        ParameterDescriptor display;
        display.mName = "Wide" + std::to_string(index);
        display.mTarget = ParameterDescriptor::kTargetNotTransmitted;
        wide.AddDescriptor(ParameterDescriptors::TargetList::kVst, display, index);
    }
    wide.SetDescriptorPlugInsBinding(kQueuesCutoff, std::nullopt, 0);
}

class QueuesController : public IProcessDataController, public IMidiAssignmentQueries, public IMappingQueries
{
public:
    IMidiAssignmentQueries& MidiAssignmentQueries() override { return *this; }
    IMappingQueries& MappingQueries() override { return *this; }
    std::int32_t GetSlotInstrumentId(std::uint32_t slot) const override { return mInstruments[slot]; }
    float GetParamNormalized(std::uint32_t) const override { return mNormalized; }
    bool IsProcessing() const override { return mProcessing; }
    bool SetParamData(std::int32_t origin, std::uint32_t paramId, ParamValue&& value) override
    {
        mReceived.push_back({origin, paramId, std::move(value)});
        return true;
    }
    void ApplyPendingEngineValues() override
    {
        ++mEngineSteps;
        mPendingEngineValue = false;
        if (mDuringStep)
            std::exchange(mDuringStep, nullptr)();
    }
    bool HasPendingEngineValues() const override { return mPendingEngineValue; }
    std::optional<std::uint32_t> GetSlotNoteParamBase(std::uint32_t slot) const override
    {
        return MakeVstParamId(slot, kNoteBase);
    }
    bool LookupMidiAssignment(std::int32_t controller, std::int32_t channel, MidiAssignment& out) const override
    {
        if (controller != 74 || channel != 2)
            return false;
        out = mAssignment;
        return true;
    }
    bool IsMidiAssignMode() const override { return mAssignMode; }
    /** The (id, value) pairs a macro gives its destinations, for each id moved. */
    void CollectMappedValues(std::uint32_t, std::uint32_t paramId, float,
                             std::vector<std::pair<std::uint32_t, float>>& out) override
    {
        const auto found = mMapped.find(paramId);
        if (found != mMapped.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
    }
    /** The takeover as the plug-in's controller answers it, when a memory is given. */
    bool ApplyMidiTakeover(const MidiAssignment& assignment, std::int32_t mode, float incoming, float current,
                           float& out) override
    {
        if (mTakeover == nullptr)
            return IMidiAssignmentQueries::ApplyMidiTakeover(assignment, mode, incoming, current, out);
        return mTakeover->Apply(0, assignment.mController, assignment.mChannel, mode, incoming, current,
                                assignment.mMinimum, assignment.mMaximum, out);
    }

    struct Received
    {
        std::int32_t mOrigin;
        std::uint32_t mParamId;
        ParamValue mValue;
    };
    // Read by the processing side, which a test may run on a thread of its own.
    std::atomic<std::int32_t> mInstruments[4] = {static_cast<std::int32_t>(kQueuesInstrument), 0,
                                                 static_cast<std::int32_t>(kQueuesInstrument), 0};
    float mNormalized = 0.0f;
    bool mProcessing = false;
    bool mAssignMode = false;
    MidiAssignment mAssignment;
    MidiTakeoverMemory* mTakeover = nullptr;
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, float>>> mMapped;
    std::vector<Received> mReceived;
    int mEngineSteps = 0;
    /** Run once at the end of the next tick's work (after it looked at the queues). */
    std::function<void()> mDuringStep;
    bool mPendingEngineValue = false;
};

class QueuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQueuesDescriptors();
        ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
        descriptors.TruncateTo(0);
        descriptors.Add("libA.so", "A", true);
        descriptors.Add("libB.so", "B", false);
        ASSERT_TRUE(mPlugIns.Init(&mModifier, nullptr));
        mPlugIns.AdoptPlugInFactories(0, {nullptr, new testsupport::FakeFactory(9)});
        ASSERT_TRUE(mPlugIns.PutProcessorInstanceInSlot(mPlugIns.GetMainSlots()[0], 0, kQueuesInstrument));
        ASSERT_TRUE(mPlugIns.PutProcessorInstanceInSlot(mPlugIns.GetMainSlots()[2], 0, kQueuesInstrument));
        mManager.SetUp(&mController, &mPlugIns, nullptr);
        mManager.InitSlot(0);
        mManager.InitSlot(2);
    }

    PlugInHandler& Handler(std::uint32_t slot) { return *mPlugIns.GetMainSlots()[slot].mHandler; }
    testsupport::FakeProcessor& Processor(std::uint32_t slot)
    {
        return static_cast<testsupport::FakeProcessor&>(*Handler(slot).GetProcessor());
    }

    using Modifier = testsupport::NullParametersModifier;

    Modifier mModifier;
    QueuesController mController;
    PlugInsManager mPlugIns;
    // The toolkit's message side for the manager's drain timer (a plug-in's
    // message loop holds it; a bare manager does not).
    juce::ScopedJuceInitialiser_GUI mToolkit;
    ProcessDataManager mManager;
    ProcessDataWithBuffers mRecord;
};

// The ring standing alone, and one whose places its owner keeps after it (as the slots'
// queues keep theirs).
struct RingInPlace
{
    SpscRing<std::uint32_t, 1024> mRing;
};
struct RingOverPlacesAfter
{
    RingOverPlaces<std::uint32_t, 1024> mRing{mPlaces};
    RingPlaces<std::uint32_t, 1024> mPlaces;
};
template <class Holder>
class Ring : public ::testing::Test
{
};
using RingHolders = ::testing::Types<RingInPlace, RingOverPlacesAfter>;
TYPED_TEST_SUITE(Ring, RingHolders);

TYPED_TEST(Ring, HoldsItsCapacityAndKeepsOrderUnderAConcurrentProducer)
{
    auto holder = std::make_unique<TypeParam>();
    auto* ring = &holder->mRing;
    for (std::uint32_t value = 0; value < 1024; ++value)
        ASSERT_TRUE(ring->Push(value));
    EXPECT_FALSE(ring->Push(1024));
    EXPECT_TRUE(ring->IsFull());
    EXPECT_EQ(1024u, ring->Size());
    std::uint32_t value = 7;
    ASSERT_TRUE(ring->Peek(value));
    EXPECT_EQ(0u, value) << "the oldest, left in the ring";
    EXPECT_EQ(1024u, ring->Size());
    while (ring->Pop(value))
    {
    }
    EXPECT_TRUE(ring->IsEmpty());

    constexpr std::uint32_t kCount = 200000;
    std::thread producer([ring] {
        for (std::uint32_t next = 0; next < kCount;)
        {
            if (ring->Push(next))
                ++next;
        }
    });
    std::uint32_t expected = 0;
    bool ordered = true;
    while (expected < kCount)
    {
        if (ring->Pop(value))
        {
            ordered = ordered && value == expected;
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(ring->IsEmpty());
}

// Every block reads the indices of the slot's rings and its small state: they lie side by side
// on no more than a page, before the rings' places and the large tables, which a block reaches
// only for what it carries.
TEST(SlotQueues, WhatEveryBlockReadsLiesWithinAPageBeforeTheLargeTables)
{
    auto queues = std::make_unique<SlotQueues>();
    struct Field
    {
        const char* mName;
        const void* mAddress;
        std::size_t mSize;
    };
#define ORVELLA_FIELD(member)                                                                                          \
    Field                                                                                                              \
    {                                                                                                                  \
#member, &queues->member, sizeof(queues->member)                                                               \
    }
    const Field everyBlock[] = {
        ORVELLA_FIELD(mMessageInputQueue),
        ORVELLA_FIELD(mParamInputQueue),
        ORVELLA_FIELD(mForwardQueue),
        ORVELLA_FIELD(mUiMidiQueue),
        ORVELLA_FIELD(mDeferredMidiQueue),
        ORVELLA_FIELD(mMessageOutputQueue),
        ORVELLA_FIELD(mParameterOutputQueue),
        ORVELLA_FIELD(mReleaseQueue),
        ORVELLA_FIELD(mFeedbackQueues),
        ORVELLA_FIELD(mPendingSnapshot),
        ORVELLA_FIELD(mPlayedSnapshots),
        ORVELLA_FIELD(mPlayingSnapshot),
        ORVELLA_FIELD(mSnapshotCursor),
        ORVELLA_FIELD(mWaitingGeneration),
        ORVELLA_FIELD(mKeptHead),
        ORVELLA_FIELD(mKeptTail),
        ORVELLA_FIELD(mMidiWaitsForSnapshot),
        ORVELLA_FIELD(mMidiFromFrame),
        ORVELLA_FIELD(mOutputMarkerGeneration),
        ORVELLA_FIELD(mOutputMarkerOwed),
        ORVELLA_FIELD(mOutputMarkerAwaited),
        ORVELLA_FIELD(mOutputMarkerSeen),
        // A block without a state clears the words that tell which marks were written, the first ones.
        Field{"mKeptListed (its written words)", &queues->mKeptListed, 128},
    };
    const Field large[] = {ORVELLA_FIELD(mWaiting),  ORVELLA_FIELD(mNewerValues), ORVELLA_FIELD(mKeptNext),
                           ORVELLA_FIELD(mKeptPrev), ORVELLA_FIELD(mMessagePool), ORVELLA_FIELD(mPlaces)};
#undef ORVELLA_FIELD
    const auto at = [](const void* address) { return reinterpret_cast<std::uintptr_t>(address); };
    std::uintptr_t first = UINTPTR_MAX;
    std::uintptr_t end = 0;
    for (const Field& field : everyBlock)
    {
        first = std::min(first, at(field.mAddress));
        end = std::max(end, at(field.mAddress) + field.mSize);
    }
    EXPECT_LE(end - first, 4096u);
    for (const Field& field : large)
        EXPECT_GE(at(field.mAddress), end) << field.mName << " lies among what every block reads";
    // Rings of one kind of entry keep places of their own.
    DataPacket packet{};
    packet.id = 41;
    ASSERT_TRUE(queues->mReleaseQueue.Push(packet));
    packet.id = 42;
    ASSERT_TRUE(queues->mMessageInputQueue.Push(packet));
    MidiRecord note{{0x90, 60, 100}, 0, 0, 3};
    ASSERT_TRUE(queues->mUiMidiQueue.Push(note));
    note.bytes[1] = 61;
    ASSERT_TRUE(queues->mDeferredMidiQueue.Push(note));
    EXPECT_TRUE(queues->mReleaseQueue.Pop(packet));
    EXPECT_EQ(41, packet.id);
    EXPECT_TRUE(queues->mMessageInputQueue.Pop(packet));
    EXPECT_EQ(42, packet.id);
    EXPECT_TRUE(queues->mUiMidiQueue.Pop(note));
    EXPECT_EQ(60, note.bytes[1]);
    EXPECT_TRUE(queues->mDeferredMidiQueue.Pop(note));
    EXPECT_EQ(61, note.bytes[1]);
    EXPECT_TRUE(queues->mParamInputQueue.IsEmpty());
}

TEST(MessagePool, BlocksRunPastTheWrapPositionThenWrapToTheStart)
{
    auto pool = std::make_unique<MessagePool>();
    for (int block = 0; block < 4; ++block)
        ASSERT_NE(nullptr, pool->Allocate(8190));
    EXPECT_EQ(32760u, pool->AllocatePosition());
    pool->ReleasePosition().store(8190);
    EXPECT_EQ(pool->Buffer() + 32760, pool->Allocate(100));
    EXPECT_EQ(pool->Buffer(), pool->Allocate(100)) << "smaller than the release position: wraps";
    EXPECT_EQ(nullptr, pool->Allocate(9000)) << "never more than 8192 bytes";
    EXPECT_EQ(nullptr, pool->Allocate(8100)) << "would reach the release position";
}

// The marks start from whatever the memory held (not only a fresh page's zeros) and a
// clearing forgets every mark: what they add to a state's bitmap is the ids marked since.
TEST(EngineIdMarks, AddOnlyTheIdsMarkedSinceTheLastClearingWhateverTheMemoryHeld)
{
    alignas(EngineIdMarks) unsigned char storage[sizeof(EngineIdMarks)];
    std::memset(storage, 0xa5, sizeof(storage));
    auto* const marks = ::new (storage) EngineIdMarks;
    const auto added = [&](std::size_t words) {
        std::vector<std::uint64_t> bits(words, 0u);
        marks->AddTo(bits);
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 0; id < words * 64; ++id)
            if ((bits[id / 64] >> (id % 64) & 1u) != 0)
                ids.push_back(id);
        return ids;
    };
    EXPECT_TRUE(added(EngineIdMarks::kWords).empty());
    for (const std::int32_t id : {3, 64, 70, 4097, 65535, -1, 65536})
        marks->Mark(id);
    EXPECT_EQ(added(EngineIdMarks::kWords), (std::vector<std::uint32_t>{3, 64, 70, 4097, 65535}));
    // A bitmap shorter than the marks takes those within it.
    EXPECT_EQ(added(2), (std::vector<std::uint32_t>{3, 64, 70}));
    EXPECT_TRUE(marks->IsMarked(4097));
    marks->Unmark(4097);
    marks->Unmark(4098);
    EXPECT_FALSE(marks->IsMarked(4097));
    EXPECT_EQ(added(EngineIdMarks::kWords), (std::vector<std::uint32_t>{3, 64, 70, 65535}));
    marks->Clear();
    marks->Mark(5);
    EXPECT_EQ(added(EngineIdMarks::kWords), (std::vector<std::uint32_t>{5}));
    for (const std::int32_t id : {3, 4, 6, 64, 65535, -1, 65536})
        EXPECT_FALSE(marks->IsMarked(id)) << id;
    EXPECT_TRUE(marks->IsMarked(5));
    marks->~EngineIdMarks();
}

// The values kept beside a restored state are listed in the order they were last kept, whatever
// the memory of the list held before, and once forgotten none of the earlier ids is listed.
TEST(KeptValues, AreListedInTheOrderOfTheirLastKeepWhateverTheMemoryHeld)
{
    const auto storage = std::make_unique<unsigned char[]>(sizeof(SlotQueues) + alignof(SlotQueues));
    void* place = storage.get();
    std::size_t space = sizeof(SlotQueues) + alignof(SlotQueues);
    ASSERT_NE(std::align(alignof(SlotQueues), sizeof(SlotQueues), place, space), nullptr);
    std::memset(place, 0xa5, sizeof(SlotQueues));
    auto* const queues = ::new (place) SlotQueues;
    const auto listed = [&] {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = queues->mKeptHead; id != SlotQueues::kNoKeptId && ids.size() <= 8;
             id = queues->NextKept(id))
            ids.push_back(id);
        return ids;
    };
    EXPECT_TRUE(listed().empty());
    for (const std::int32_t id : {7, 3, 9, 3, 65535, -1, 65536, 0, 7})
        queues->KeepNewerValue(id, static_cast<float>(id) / 65536.0f);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{9, 3, 65535, 0, 7}));
    EXPECT_EQ(queues->mNewerValues[65535], 65535.0f / 65536.0f);
    // Taken out in the middle, at the head and at the tail; a keep of the tail leaves it there.
    queues->UnlistKept(65535);
    queues->UnlistKept(9);
    queues->KeepNewerValue(7, 0.5f);
    queues->UnlistKept(7);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{3, 0}));
    EXPECT_EQ(queues->mNewerValues[7], 0.5f);
    queues->KeepNewerValue(9, 0.25f);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{3, 0, 9}));
    queues->ForgetKeptValues();
    EXPECT_TRUE(listed().empty());
    for (const std::int32_t id : {5, 3, 9, 6})
        queues->KeepNewerValue(id, 0.125f);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{5, 3, 9, 6}));
    // What a forgotten list left is not followed: 4 was listed after 1, whose next it never had.
    queues->ForgetKeptValues();
    queues->KeepNewerValue(1, 0.125f);
    queues->KeepNewerValue(4, 0.125f);
    queues->UnlistKept(1);
    queues->ForgetKeptValues();
    for (const std::int32_t id : {1, 3, 4})
        queues->KeepNewerValue(id, 0.125f);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{1, 3, 4}));
    // Ids taken out side by side and one kept again: each left unlisted, its neighbours linked.
    queues->ForgetKeptValues();
    for (const std::int32_t id : {1, 2, 3, 4})
        queues->KeepNewerValue(id, 0.125f);
    queues->UnlistKept(2);
    queues->UnlistKept(3);
    queues->KeepNewerValue(2, 0.125f);
    EXPECT_EQ(listed(), (std::vector<std::uint32_t>{1, 4, 2}));
    queues->~SlotQueues();
}

TEST_F(QueuesTest, OneTickDeliversAFullMessageQueueAndFreesEverything)
{
    testsupport::LogLinesCapture log({"message"});
    SlotQueues& queues = mManager.GetSlotQueues(1);
    for (std::int32_t index = 0; index < 512; ++index)
    {
        auto* bytes = new std::uint8_t[20];
        std::memset(bytes, index & 0xFF, 20);
        ASSERT_TRUE(queues.mMessageOutputQueue.Push(EngineDataMessage{index, 0, 20, bytes}));
    }
    EXPECT_FALSE(queues.mMessageOutputQueue.Push(EngineDataMessage{0, 0, 0, nullptr}));
    mManager.timerCallback();
    ASSERT_EQ(512u, mController.mReceived.size());
    EXPECT_EQ(3, mController.mReceived[5].mOrigin);
    EXPECT_EQ(5u, mController.mReceived[5].mParamId);
    EXPECT_EQ(20u, mController.mReceived[5].mValue.GetSize());
    EXPECT_EQ(5, mController.mReceived[5].mValue.GetData()[19]);
    EXPECT_EQ(1, mController.mEngineSteps);
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("too many messages").empty());
    }
}

TEST_F(QueuesTest, PoolMessagesAreReleasedInOrderAndDisorderIsCaught)
{
    testsupport::LogLinesCapture log({"message"});
    SlotQueues& queues = mManager.GetSlotQueues(0);
    std::uint8_t* first = queues.mMessagePool.Allocate(10);
    std::uint8_t* second = queues.mMessagePool.Allocate(30);
    ASSERT_TRUE(queues.mMessageOutputQueue.Push(EngineDataMessage{1, 1, 10, first}));
    ASSERT_TRUE(queues.mMessageOutputQueue.Push(EngineDataMessage{2, 1, 30, second}));
    mManager.timerCallback();
    EXPECT_EQ(2u, mController.mReceived.size());
    EXPECT_EQ(40u, queues.mMessagePool.ReleasePosition().load());

    // A block that is not at the release position stops this slot's tick only.
    std::uint8_t* third = queues.mMessagePool.Allocate(10);
    std::uint8_t* fourth = queues.mMessagePool.Allocate(10);
    (void)third;
    ASSERT_TRUE(queues.mMessageOutputQueue.Push(EngineDataMessage{4, 1, 10, fourth}));
    ASSERT_TRUE(mManager.GetSlotQueues(2).mParameterOutputQueue.Push(ParameterOutputEntry{7, 0, 0.5f}));
    mManager.timerCallback();
    ASSERT_EQ(3u, mController.mReceived.size());
    EXPECT_EQ(7u, mController.mReceived[2].mParamId);
    EXPECT_FLOAT_EQ(0.5f, mController.mReceived[2].mValue.GetFloat());
    if (log.Active())
    {
        EXPECT_EQ(1u, log.LinesWith("ProcessDataManager::timerCallback working quit unexpectedly").size());
    }
}

TEST_F(QueuesTest, ParameterOutputResumesAfterTheTickThatDrainedIt)
{
    mManager.OutputOverflowFlag(0).store(1);
    SlotQueues& queues = mManager.GetSlotQueues(0);
    for (std::int32_t index = 0; index < 600; ++index)
        ASSERT_TRUE(queues.mParameterOutputQueue.Push(ParameterOutputEntry{index, 0, 0.25f}));
    mManager.timerCallback();
    EXPECT_EQ(514u, mController.mReceived.size()) << "at most 514 values per tick";
    EXPECT_EQ(0, mManager.OutputOverflowFlag(0).load());
    mManager.timerCallback();
    EXPECT_EQ(600u, mController.mReceived.size());
}

TEST_F(QueuesTest, UserInterfaceValuesGoStraightInOrThroughTheQueue)
{
    // Not processing: the processor gets the value at once, nothing is queued.
    const float value = 0.375f;
    EXPECT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kQueuesCutoff), &value, 4));
    EXPECT_FLOAT_EQ(0.375f, Processor(0).mValues[0]);
    EXPECT_TRUE(mManager.GetSlotQueues(0).mParamInputQueue.IsEmpty());

    // Processing: queued, then in the block's parameter input.
    mController.mProcessing = true;
    const float later = 0.625f;
    EXPECT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kQueuesCutoff), &later, 4));
    EXPECT_EQ(1u, mManager.GetSlotQueues(0).mParamInputQueue.Size());
    EXPECT_TRUE(mManager.SetUpParams(nullptr, mRecord, 0, Handler(0)));
    ASSERT_EQ(1u, mRecord.parametersIn.count);
    EXPECT_EQ(0, mRecord.parametersIn.records[0].id);
    EXPECT_FLOAT_EQ(0.625f, mRecord.parametersIn.records[0].value);

    // Data: a copy goes through the queue, the block record, the release
    // queue, and is freed by the next tick.
    const std::uint8_t bytes[24] = {1, 2, 3};
    EXPECT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kData), bytes, sizeof(bytes)));
    mRecord.parametersIn.count = 0;
    mManager.SetUpParams(nullptr, mRecord, 0, Handler(0));
    ASSERT_EQ(1u, mRecord.dataIn.count);
    EXPECT_EQ(24, mRecord.dataIn.records[0].size);
    EXPECT_EQ(3, static_cast<const std::uint8_t*>(mRecord.dataIn.records[0].data)[2]);
    Steinberg::Vst::ProcessData host{};
    mManager.TearDownQuilvaneProcessData(mRecord, host, 0, Handler(0), true);
    EXPECT_EQ(1u, mManager.GetSlotQueues(0).mReleaseQueue.Size());
    mManager.timerCallback();
    EXPECT_TRUE(mManager.GetSlotQueues(0).mReleaseQueue.IsEmpty());

    // Too much data for the parameter, and a parameter that does not exist.
    const std::uint8_t tooMany[40] = {};
    EXPECT_FALSE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kData), tooMany, sizeof(tooMany)));
    EXPECT_FALSE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, 5000), &value, 4));
    EXPECT_FALSE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(7, kQueuesCutoff), &value, 4));
}

TEST_F(QueuesTest, AUserInterfaceNoteOnSlotZeroReachesEverySlotIndex)
{
    const float velocity = 100.0f / 127.0f;
    EXPECT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kNoteBase + 60), &velocity, 4));
    for (std::uint32_t slot = 0; slot < ProcessDataManager::kSlotIndexCount; ++slot)
    {
        MidiRecord note{};
        ASSERT_TRUE(mManager.GetSlotQueues(slot).mUiMidiQueue.Pop(note)) << slot;
        EXPECT_EQ(0x90, note.bytes[0]);
        EXPECT_EQ(60, note.bytes[1]);
        EXPECT_EQ(100, note.bytes[2]);
    }
    const float zero = 0.0f;
    EXPECT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(2, kNoteBase + 61), &zero, 4));
    MidiRecord off{};
    ASSERT_TRUE(mManager.GetSlotQueues(2).mUiMidiQueue.Pop(off));
    EXPECT_EQ(0x80, off.bytes[0]);
    EXPECT_TRUE(mManager.GetSlotQueues(0).mUiMidiQueue.IsEmpty());
}

TEST_F(QueuesTest, QueuedValuesOfAnotherInstrumentAreDropped)
{
    mController.mProcessing = true;
    const float value = 0.5f;
    ASSERT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kQueuesCutoff), &value, 4));
    mController.mInstruments[0] = 60;
    mManager.SetUpParams(nullptr, mRecord, 0, Handler(0));
    EXPECT_EQ(0u, mRecord.parametersIn.count);
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kWrongInstrumentValue));
}

TEST_F(QueuesTest, EachBlockJudgesItsQueuedValuesByTheInstrumentTheSlotHoldsThen)
{
    // Blocks with and without queued values while the slot's instrument changes between them:
    // a value is taken only for the instrument the slot holds in the block that pops it, also
    // after blocks that popped nothing (and so had no reason to ask for the instrument), and a
    // block never judges by the instrument an earlier block saw.
    mController.mProcessing = true;
    struct Block
    {
        std::int32_t mInstrument;
        bool mQueued;
        std::uint32_t mTaken;
        std::uint32_t mDropped;
    };
    const Block blocks[] = {
        {kQueuesInstrument, true, 1, 0}, {60, false, 0, 0}, {60, true, 0, 1}, {kQueuesInstrument, false, 0, 1},
        {kQueuesInstrument, true, 1, 1}, {60, true, 0, 2},
    };
    const float value = 0.25f;
    for (std::size_t index = 0; index < std::size(blocks); ++index)
    {
        const Block& block = blocks[index];
        // The value is queued while the slot holds the instrument it names (the queuing side looks
        // its parameter up); the instrument then changes before the block, or stays.
        mController.mInstruments[0] = static_cast<std::int32_t>(kQueuesInstrument);
        if (block.mQueued)
        {
            ASSERT_TRUE(mManager.PushParamDataToProcessorFromUIThread(MakeVstParamId(0, kQueuesCutoff), &value, 4));
        }
        mController.mInstruments[0] = block.mInstrument;
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(nullptr, mRecord, 0, Handler(0));
        EXPECT_EQ(block.mTaken, mRecord.parametersIn.count) << index;
        EXPECT_EQ(block.mDropped, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kWrongInstrumentValue))
            << index;
    }
}

TEST_F(QueuesTest, AValueForAnotherSlotIsForwardedWithItsOffset)
{
    mManager.AddParameterPacketOnOutputQueue(mRecord, MakeVstParamId(2, kQueuesCutoff), 17, 0, Handler(0), 0.8f);
    EXPECT_EQ(0u, mRecord.parametersIn.count);
    ProcessDataWithBuffers other;
    mManager.SetUpParams(nullptr, other, 2, Handler(2));
    ASSERT_EQ(1u, other.parametersIn.count);
    EXPECT_EQ(0, other.parametersIn.records[0].id);
    EXPECT_EQ(17, other.parametersIn.records[0].sampleOffset);
    EXPECT_FLOAT_EQ(0.8f, other.parametersIn.records[0].value);
}

TEST_F(QueuesTest, MidiControllerHelpersFollowTheirAssignment)
{
    const Steinberg::Vst::ParamID helper = kFirstHelper + 2 * 130 + 74; // channel 2, controller 74
    mController.mAssignment =
        MidiAssignment{static_cast<std::int32_t>(MakeVstParamId(0, kQueuesCutoff)), true, 0.2f, 0.8f, false, 0};
    struct Case
    {
        bool mRelative;
        bool mAssignMode;
        float mCurrent;
        double mHostValue;
        std::uint32_t mEntries;
        float mExpected;
    };
    const Case cases[] = {
        {false, false, 0.0f, 0.5, 1, 0.5f},         // 0.5 x 0.6 + 0.2
        {false, false, 0.0f, 1.0, 1, 0.8f},         // the maximum
        {true, false, 0.4f, 64.0 / 127.0, 1, 0.4f}, // relative, centred: unchanged
        {true, false, 0.4f, 1.0, 1, 0.6976f},       // relative, clamped within range
        {false, true, 0.0f, 0.5, 0, 0.0f},          // learning assignments: ignored
    };
    for (const Case& test : cases)
    {
        mController.mAssignment.mRelative = test.mRelative;
        mController.mAssignMode = test.mAssignMode;
        mManager.UpdateSlotValues(MakeVstParamId(0, kQueuesCutoff), test.mCurrent);
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(helper, std::vector<std::pair<Steinberg::int32, double>>{{5, test.mHostValue}});
        mRecord.parametersIn.count = 0;
        EXPECT_TRUE(mManager.SetUpParams(&changes, mRecord, 0, Handler(0)));
        ASSERT_EQ(test.mEntries, mRecord.parametersIn.count) << test.mHostValue;
        if (test.mEntries == 0)
            continue;
        EXPECT_EQ(0, mRecord.parametersIn.records[0].id);
        EXPECT_EQ(5, mRecord.parametersIn.records[0].sampleOffset);
        EXPECT_NEAR(test.mExpected, mRecord.parametersIn.records[0].value, 1e-4f);
        EXPECT_NEAR(test.mExpected, mManager.GetSlotValue(MakeVstParamId(0, kQueuesCutoff)), 1e-4f);
    }

    // A host parameter without a descriptor makes the set-up fail.
    testsupport::HostParamChanges unknown;
    unknown.mQueues.emplace_back(150, std::vector<std::pair<Steinberg::int32, double>>{{0, 0.5}});
    EXPECT_FALSE(mManager.SetUpParams(&unknown, mRecord, 0, Handler(0)));
}

// A controller moved while a restored state too large for one block plays writes more than its
// own entry: the parameter its assignment names drives a macro's destinations, and a reset of
// all controllers returns the controllers' parameters to rest. Those values find room beside
// the state's first values and stay when the state's rest plays.
TEST_F(QueuesTest, AControllerBesideALargeStateReachesEveryParameterItMovesAndTheyStay)
{
    const auto cutoff = static_cast<std::int32_t>(MakeVstParamId(0, kQueuesCutoff));
    mController.mAssignment = MidiAssignment{cutoff, true, 0.0f, 1.0f, false, 0};
    for (std::uint32_t index = 0; index < kDestinationCount; ++index)
        mController.mMapped[static_cast<std::uint32_t>(cutoff)].emplace_back(
            MakeVstParamId(0, kFirstDestination + index), 0.875f);
    struct Case
    {
        const char* name;
        std::int32_t controller;
        float destinations; // where they end
    };
    const Case cases[] = {
        {"assigned, driving a macro's destinations", 74, 0.875f},
        {"resetting all controllers", 121, kControllerRest},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const auto instrument = static_cast<std::int32_t>(kQueuesInstrument);
        std::vector<ParameterInputEntry> values(ProcessDataCapacity::kParameterInput + 4, {instrument, cutoff, 0.25f});
        for (std::uint32_t index = 0; index < kDestinationCount; ++index)
            values.push_back(
                {instrument, static_cast<std::int32_t>(MakeVstParamId(0, kFirstDestination + index)), 0.25f});
        mManager.PublishParameterSnapshot(0, instrument, std::move(values));

        std::map<std::int32_t, float> engine;
        testsupport::HostParamChanges changes;
        // Channel 2's helper of the controller.
        changes.mQueues.emplace_back(kFirstHelper + 2 * 130 + static_cast<std::uint32_t>(test.controller),
                                     std::vector<std::pair<Steinberg::int32, double>>{{0, 0.5}});
        for (int block = 0; block < 3; ++block)
        {
            mRecord.parametersIn.count = 0;
            EXPECT_TRUE(mManager.SetUpParams(block == 0 ? &changes : nullptr, mRecord, 0, Handler(0)));
            for (std::uint32_t index = 0; index < mRecord.parametersIn.count; ++index)
                engine[mRecord.parametersIn.records[index].id] = mRecord.parametersIn.records[index].value;
        }
        std::map<std::int32_t, float> expected{{0, test.controller == 74 ? 0.5f : 0.25f}};
        for (std::int32_t id = 3; id < 3 + static_cast<std::int32_t>(kDestinationCount); ++id)
            expected[id] = test.destinations;
        EXPECT_EQ(engine, expected);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kMappableOverflow), 0u);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
        mManager.ReportDiagnostics();
        mManager.timerCallback();
    }
}

// The panic parameter is slot 0's instrument's own: a host move of it reaches the engine as a
// pulse (1 then 0), and the cutoff beside it, whatever another instrument's set holds at that
// index, as its value.
TEST_F(QueuesTest, SlotZerosOwnAllSoundsOffReachesTheEngineAsAPulseAndItsOtherParametersAsValues)
{
    const std::vector<std::tuple<std::uint32_t, double, std::vector<std::pair<std::int32_t, float>>>> cases = {
        {kSoundsOff, 1.0, {{2, 1.0f}, {2, 0.0f}}},
        {kQueuesCutoff, 0.75, {{0, 0.75f}}},
        {kQueuesCutoff, 1.0, {{0, 1.0f}}},
    };
    for (const auto& [index, hostValue, expected] : cases)
    {
        SCOPED_TRACE(index);
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(MakeVstParamId(0, index),
                                     std::vector<std::pair<Steinberg::int32, double>>{{3, hostValue}});
        mRecord.parametersIn.count = 0;
        EXPECT_TRUE(mManager.SetUpParams(&changes, mRecord, 0, Handler(0)));
        ASSERT_EQ(static_cast<std::size_t>(mRecord.parametersIn.count), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(mRecord.parametersIn.records[i].id, expected[i].first) << i;
            EXPECT_EQ(mRecord.parametersIn.records[i].sampleOffset, 3) << i;
            EXPECT_FLOAT_EQ(mRecord.parametersIn.records[i].value, expected[i].second) << i;
        }
    }
}

// Every takeover mode, with and without the relative flag, on the processing
// thread's road: which points of a host queue reach the engine, and with which
// values. Points of one queue follow each other as a controller's moves do.
TEST_F(QueuesTest, AssignedControllersTakeOverTheirParameterByMode)
{
    using M = MidiTakeoverMemory;
    const Steinberg::Vst::ParamID helper = kFirstHelper + 2 * 130 + 74; // channel 2, controller 74
    const std::uint32_t cutoff = MakeVstParamId(0, kQueuesCutoff);
    constexpr float kStep = 1.0f / 127.0f;
    struct Case
    {
        const char* mName;
        std::int32_t mMode;
        bool mRelative;
        bool mOffline;
        float mMaximum; // the range is 0 to this
        float mCurrent;
        std::vector<double> mPoints;                       // host values at offsets 1, 2, ...
        std::vector<std::pair<std::int32_t, float>> mSent; // (offset, value)
    };
    const Case cases[] = {
        {"none takes every point", M::kNone, false, false, 1.0f, 0.1f, {0.5, 0.9}, {{1, 0.5f}, {2, 0.9f}}},
        {"knob takes every point", M::kKnob, false, false, 1.0f, 0.1f, {0.3}, {{1, 0.3f}}},
        {"hook waits until the knob passes the value",
         M::kHook,
         false,
         false,
         1.0f,
         0.5f,
         {0.1, 0.3, 0.6, 0.2},
         {{3, 0.6f}, {4, 0.2f}}},
        {"hook offline is none", M::kHook, false, true, 1.0f, 0.5f, {0.1}, {{1, 0.1f}}},
        // The parameter at 0.2, the controller up from 0.4 to 0.5: 0.2 + 0.8 x 0.1 / 0.5.
        {"scale moves in proportion", M::kScale, false, false, 1.0f, 0.2f, {0.4, 0.5}, {{2, 0.36f}}},
        {"scale offline is none", M::kScale, false, true, 1.0f, 0.5f, {0.2}, {{1, 0.2f}}},
        // Codes 1, 65 and 0: one step up, one step down, no step, as values around the centre.
        {"legacy relative converts each step",
         M::kLegacyRelative,
         false,
         false,
         1.0f,
         0.1f,
         {1.0 / 128.0, 65.0 / 128.0, 0.0},
         {{1, 65.0f * kStep}, {2, 63.0f * kStep}, {3, 64.0f * kStep}}},
        // The code is read from the value scaled into the range: the top of 0 to 32/127 is 32 steps up.
        {"legacy relative reads the scaled value",
         M::kLegacyRelative,
         false,
         false,
         32.0f * kStep,
         0.1f,
         {1.0},
         {{1, 96.0f * kStep}}},
        {"relative adds the step around the centre",
         M::kNone,
         true,
         false,
         1.0f,
         0.4f,
         {65.0 / 127.0},
         {{1, 0.4f + kStep}}},
        {"relative passes by the hook",
         M::kHook,
         true,
         false,
         1.0f,
         0.4f,
         {65.0 / 127.0, 66.0 / 127.0},
         {{1, 0.4f + kStep}, {2, 0.4f + 3.0f * kStep}}},
        {"relative legacy mode adds the step too",
         M::kLegacyRelative,
         true,
         false,
         1.0f,
         0.4f,
         {63.0 / 127.0},
         {{1, 0.4f - kStep}}},
        {"relative stays within the range", M::kNone, true, false, 0.5f, 0.45f, {1.0}, {{1, 0.5f}}},
    };
    MidiTakeoverMemory takeover;
    mController.mTakeover = &takeover;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        takeover.Reset();
        mController.mAssignment =
            MidiAssignment{static_cast<std::int32_t>(cutoff), true, 0.0f, test.mMaximum, test.mRelative, test.mMode};
        mManager.UpdateSlotValues(cutoff, test.mCurrent);
        std::vector<std::pair<Steinberg::int32, double>> points;
        for (std::size_t index = 0; index < test.mPoints.size(); ++index)
            points.emplace_back(static_cast<Steinberg::int32>(index + 1), test.mPoints[index]);
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(helper, points);
        mRecord.parametersIn.count = 0;
        mRecord.offline = test.mOffline ? 1 : 0;
        EXPECT_TRUE(mManager.SetUpParams(&changes, mRecord, 0, Handler(0)));
        ASSERT_EQ(test.mSent.size(), mRecord.parametersIn.count);
        for (std::size_t index = 0; index < test.mSent.size(); ++index)
        {
            EXPECT_EQ(0, mRecord.parametersIn.records[index].id);
            EXPECT_EQ(test.mSent[index].first, mRecord.parametersIn.records[index].sampleOffset) << index;
            EXPECT_NEAR(test.mSent[index].second, mRecord.parametersIn.records[index].value, 1e-5f) << index;
        }
        if (!test.mSent.empty())
        {
            EXPECT_NEAR(test.mSent.back().second, mManager.GetSlotValue(cutoff), 1e-5f);
        }
    }
    mRecord.offline = 0;
    mController.mTakeover = nullptr;
}

// A block of slot 0 reads slot 2's value of a controller's target (a relative assignment)
// while the message thread gives slot 2, again and again, an instrument with more
// parameters and back. Afterwards each instrument sees its own entries only.
TEST_F(QueuesTest, ABlockReadsAnotherSlotsValueWhileThatSlotTakesAnInstrumentOfAnotherSize)
{
    const std::uint32_t target = MakeVstParamId(2, kQueuesCutoff);
    const std::uint32_t last = MakeVstParamId(2, kWideCount - 1);
    mController.mAssignment = MidiAssignment{static_cast<std::int32_t>(target), true, 0.0f, 1.0f, true, 0};
    mController.mNormalized = 0.25f;
    const Steinberg::Vst::ParamID helper = kFirstHelper + 2 * 130 + 74; // channel 2, controller 74
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> blocks{0};
    std::thread audio([&] {
        ProcessDataWithBuffers record;
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(helper, std::vector<std::pair<Steinberg::int32, double>>{{0, 64.0 / 127.0}});
        while (!done.load())
        {
            record.parametersIn.count = 0;
            mManager.SetUpParams(&changes, record, 0, Handler(0));
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int change = 0; change < 40000; ++change)
    {
        mController.mInstruments[2] =
            static_cast<std::int32_t>(change % 2 == 0 ? kQueuesWideInstrument : kQueuesInstrument);
        mManager.InitSlotValues(2);
    }
    done.store(true);
    audio.join();

    mController.mInstruments[2] = static_cast<std::int32_t>(kQueuesWideInstrument);
    mManager.InitSlotValues(2);
    EXPECT_FLOAT_EQ(0.25f, mManager.GetSlotValue(target));
    EXPECT_FLOAT_EQ(0.25f, mManager.GetSlotValue(last));
    mController.mInstruments[2] = static_cast<std::int32_t>(kQueuesInstrument);
    mController.mNormalized = 0.5f;
    mManager.InitSlotValues(2);
    EXPECT_FLOAT_EQ(0.5f, mManager.GetSlotValue(target));
    mManager.StoreSlotValue(last, 0.75f);
    EXPECT_FLOAT_EQ(0.0f, mManager.GetSlotValue(last)) << "beyond the smaller instrument's parameters";
    mController.mInstruments[2] = static_cast<std::int32_t>(kQueuesWideInstrument);
    mManager.InitSlotValues(2);
    EXPECT_FLOAT_EQ(0.5f, mManager.GetSlotValue(last));
}

TEST_F(QueuesTest, TheTimerDrainsOnTheMessageThread)
{
    EXPECT_TRUE(mManager.IsTimerRunning());
    ASSERT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push(ParameterOutputEntry{3, 0, 0.75f}));
    // The timer steps every few milliseconds; on a loaded machine a step can
    // come late, so the loop runs until two steps came or a generous limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mController.mEngineSteps < 2 && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_GE(mController.mEngineSteps, 2);
    ASSERT_FALSE(mController.mReceived.empty());
    EXPECT_EQ(3u, mController.mReceived[0].mParamId);
    mManager.StopTimer();
    EXPECT_FALSE(mManager.IsTimerRunning());
}

// The drain's ticks here are called by hand (this thread runs no message loop, so the timer's
// own ticks never come): the pace follows what the ticks and the editor's frames find.
TEST_F(QueuesTest, TheTimerRestsWhileNothingComesAndTheNextFrameFindingSomethingWakesIt)
{
    const auto rest = [this] {
        for (int tick = 0; tick < ProcessDataManager::kQuietTicks && !mManager.IsResting(); ++tick)
            mManager.timerCallback();
    };
    struct Cause
    {
        const char* mName;
        std::function<void()> mPost;
    };
    const std::vector<Cause> causes{
        {"an engine value",
         [this] {
             ASSERT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push({3, 0, 0.75f}));
         }},
        {"an engine message",
         [this] {
             ASSERT_TRUE(mManager.GetSlotQueues(2).mMessageOutputQueue.Push({3, 0, 0, nullptr}));
         }},
        {"released data",
         [this] {
             ASSERT_TRUE(mManager.GetSlotQueues(0).mReleaseQueue.Push({0, 0, 0, new std::uint8_t[4]}));
         }},
        {"a polled value changed", [this] { mManager.NoteOutputValueChanged(); }},
        {"a wake asked for", [this] { mManager.AskForWake(); }},
        {"a pending controller value", [this] { mController.mPendingEngineValue = true; }},
    };
    ASSERT_TRUE(mManager.IsTimerRunning());
    EXPECT_FALSE(mManager.IsResting());
    for (const Cause& cause : causes)
    {
        SCOPED_TRACE(cause.mName);
        rest();
        ASSERT_TRUE(mManager.IsResting());
        EXPECT_TRUE(mManager.IsTimerRunning());
        // A frame that finds nothing ticks nothing.
        const int steps = mController.mEngineSteps;
        mManager.WakeIfWaiting();
        EXPECT_EQ(steps, mController.mEngineSteps);
        EXPECT_TRUE(mManager.IsResting());
        // What the audio side leaves (or a wake asked for): the next frame ticks at once and the
        // timer takes up its pace; what waited is delivered by that tick.
        const std::size_t received = mController.mReceived.size();
        cause.mPost();
        mManager.WakeIfWaiting();
        EXPECT_EQ(steps + 1, mController.mEngineSteps);
        EXPECT_FALSE(mManager.IsResting());
        EXPECT_TRUE(mManager.IsTimerRunning());
        EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.IsEmpty());
        EXPECT_TRUE(mManager.GetSlotQueues(0).mReleaseQueue.IsEmpty());
        if (std::string(cause.mName) == "an engine value")
        {
            ASSERT_EQ(received + 1, mController.mReceived.size());
            EXPECT_EQ(3u, mController.mReceived.back().mParamId);
        }
    }
    // A resting tick that finds something takes up the pace too.
    rest();
    ASSERT_TRUE(mManager.IsResting());
    mManager.AskForWake();
    mManager.timerCallback();
    EXPECT_FALSE(mManager.IsResting());
    // A stopped timer stays stopped, resting or not.
    rest();
    mManager.StopTimer();
    mManager.AskForWake();
    mManager.WakeIfWaiting();
    EXPECT_FALSE(mManager.IsTimerRunning());
}
// The wake descriptor, read and served by hand as the ticks above are called by hand: this
// thread is the message thread, and the toolkit's loop serves the descriptor's callback.
bool WakeWritten(int descriptor)
{
    pollfd watched{descriptor, POLLIN, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

std::uint64_t TakeWakes(int descriptor)
{
    std::uint64_t count = 0;
    return read(descriptor, &count, sizeof(count)) == sizeof(count) ? count : 0;
}

bool WakeRegistered(int descriptor)
{
    const std::vector<int> watched = juce::LinuxEventLoopInternal::getRegisteredFds();
    return std::find(watched.begin(), watched.end(), descriptor) != watched.end();
}

/** Ticks a set-up manager to sleep: it rests, its wake watched by the toolkit's loop. */
void TickToSleep(ProcessDataManager& manager)
{
    ASSERT_GE(manager.GetWakeDescriptor(), 0);
    manager.timerCallback();
    manager.timerCallback();
    ASSERT_TRUE(manager.IsResting());
    ASSERT_TRUE(WakeRegistered(manager.GetWakeDescriptor()));
}

TEST_F(QueuesTest, TheSleepingDrainIsWokenOnceByWhatAnotherThreadLeavesAndTicksAtOnce)
{
    const int wake = mManager.GetWakeDescriptor();
    ASSERT_GE(wake, 0);
    struct Cause
    {
        const char* mName;
        std::function<void()> mPost; // on another thread
    };
    const std::vector<Cause> causes{
        {"an engine value at a block's end",
         [this] {
             EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push({3, 0, 0.75f}));
             mManager.WakeIfAsleep();
         }},
        {"released data at a block's end",
         [this] {
             EXPECT_TRUE(mManager.GetSlotQueues(2).mReleaseQueue.Push({0, 0, 0, new std::uint8_t[4]}));
             mManager.WakeIfAsleep();
         }},
        {"a polled value changed at a block's end",
         [this] {
             mManager.NoteOutputValueChanged();
             mManager.WakeIfAsleep();
         }},
        {"a wake asked for", [this] { mManager.AskForWake(); }},
        {"the ticks' hold released", [this] { mManager.HoldTicks(false); }},
    };
    for (const Cause& cause : causes)
    {
        SCOPED_TRACE(cause.mName);
        mManager.timerCallback();
        mManager.timerCallback();
        ASSERT_TRUE(mManager.IsResting());
        EXPECT_FALSE(mManager.IsTicking()) << "the toolkit's timer stops while the drain sleeps";
        EXPECT_TRUE(mManager.IsTimerRunning());
        EXPECT_TRUE(WakeRegistered(wake)) << "the toolkit's loop watches the wake while the drain sleeps";
        // A block that left nothing writes nothing.
        std::thread([this] { mManager.WakeIfAsleep(); }).join();
        EXPECT_FALSE(WakeWritten(wake));

        const int steps = mController.mEngineSteps;
        const std::size_t received = mController.mReceived.size();
        // Twice: one write per sleep.
        std::thread([&cause] {
            cause.mPost();
            cause.mPost();
        }).join();
        ASSERT_TRUE(WakeWritten(wake));
        EXPECT_EQ(1u, TakeWakes(wake));
        mManager.AskForWake();
        EXPECT_FALSE(WakeWritten(wake)) << "a second write before the drain woke";

        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
        EXPECT_EQ(steps + 1, mController.mEngineSteps) << "the wake ticks at once";
        EXPECT_FALSE(mManager.IsResting());
        EXPECT_TRUE(mManager.IsTicking()) << "and takes up the 20 ms pace";
        EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.IsEmpty());
        EXPECT_TRUE(mManager.GetSlotQueues(2).mReleaseQueue.IsEmpty());
        if (std::string(cause.mName) == "an engine value at a block's end")
        {
            ASSERT_EQ(received + 2, mController.mReceived.size());
            EXPECT_EQ(3u, mController.mReceived.back().mParamId);
        }
    }
    // A stopped drain is not restarted by a wake.
    mManager.timerCallback();
    mManager.timerCallback();
    ASSERT_TRUE(mManager.IsResting());
    mManager.StopTimer();
    mManager.AskForWake();
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
    EXPECT_FALSE(mManager.IsTicking());
    EXPECT_FALSE(mManager.IsTimerRunning());
}

// The ticks' hold (a controller's initialisation): the drain sleeps while held without looking
// at what waits, the blocks meanwhile write no wake (a tick would take nothing), and the release
// is the one wake that brings what they left.
TEST_F(QueuesTest, ADrainAsleepWhileItsTicksAreHeldIsWokenByTheRelease)
{
    const int wake = mManager.GetWakeDescriptor();
    ASSERT_GE(wake, 0);
    mManager.HoldTicks(true);
    mManager.timerCallback();
    mManager.timerCallback();
    ASSERT_TRUE(mManager.IsResting());
    EXPECT_FALSE(mManager.IsTicking()) << "held, the drain sleeps too";
    const std::size_t received = mController.mReceived.size();
    std::thread([this] {
        for (int block = 0; block < 3; ++block)
        {
            EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push({3, 0, 0.5f}));
            mManager.WakeIfAsleep();
        }
    }).join();
    EXPECT_FALSE(WakeWritten(wake)) << "a block's wake while the ticks are held";
    EXPECT_EQ(received, mController.mReceived.size());
    std::thread([this] { mManager.HoldTicks(false); }).join();
    ASSERT_TRUE(WakeWritten(wake)) << "the release did not wake the drain that slept while held";
    EXPECT_EQ(1u, TakeWakes(wake));
    mManager.WakeIfAsleep();
    EXPECT_FALSE(WakeWritten(wake)) << "a second write before the drain woke";
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
    EXPECT_EQ(received + 3, mController.mReceived.size());
    EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.IsEmpty());
    EXPECT_TRUE(mManager.IsTicking());
    EXPECT_FALSE(mManager.IsResting());
}

// What a processing thread only notes for the log (a fault, a processor's line) pushes nothing
// into the queues; the block's end still wakes the sleeping drain, whose tick reports it.
TEST_F(QueuesTest, ADiagnosticNotedWhileTheDrainSleepsReachesTheLog)
{
    const int wake = mManager.GetWakeDescriptor();
    ASSERT_GE(wake, 0);
    struct Cause
    {
        const char* mName;
        const char* mLine;
        std::function<ProcessingDiagnostics&()> mNoted;
        std::function<void()> mNote; // on a processing thread
    };
    const std::vector<Cause> causes{
        {"the manager's own", "Audio Engine parameter not found on processor (ProcessorParamId =4321)",
         [this]() -> ProcessingDiagnostics& { return mManager.GetDiagnostics(); },
         [this] { mManager.GetDiagnostics().NoteDetails(ProcessingDiagnostics::kEngineParamNotFound, 4321); }},
        {"a handler's", "Rebufferizer has no slice size",
         [this]() -> ProcessingDiagnostics& { return Handler(0).GetDiagnostics(); },
         [this] { Handler(0).GetDiagnostics().Note(ProcessingDiagnostics::kNoSliceSize); }},
        {"a processor's line", "a line of the engine while it processed",
         [this]() -> ProcessingDiagnostics& { return Handler(2).GetDiagnostics(); },
         [this] { Handler(2).GetDiagnostics().NoteEngineLine("a line of the engine while it processed", 2); }},
    };
    testsupport::LogLinesCapture log({"parameters", "process", "external"});
    for (const Cause& cause : causes)
    {
        SCOPED_TRACE(cause.mName);
        mManager.timerCallback();
        mManager.timerCallback();
        ASSERT_TRUE(mManager.IsResting());
        ASSERT_FALSE(mManager.IsTicking());
        log.Clear();
        std::thread([this, &cause] {
            cause.mNote();
            mManager.WakeIfAsleep();
        }).join();
        ASSERT_TRUE(WakeWritten(wake)) << "what was noted waits for an unrelated wake";
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
        EXPECT_FALSE(cause.mNoted().HasNoted()) << "the wake's tick did not report it";
        if (log.Active())
        {
            EXPECT_EQ(1u, log.LinesWith(cause.mLine).size());
        }
        // Repeated in the next blocks, it writes no wake: the reporting tick kept the pace, and
        // the next tick reports the repeats in one line.
        EXPECT_FALSE(mManager.IsResting()) << "the reporting tick put the drain back to sleep";
        for (int block = 0; block < 3; ++block)
            std::thread([this, &cause] {
                cause.mNote();
                mManager.WakeIfAsleep();
            }).join();
        EXPECT_FALSE(WakeWritten(wake)) << "a wake for each block that repeated it";
        log.Clear();
        mManager.timerCallback();
        EXPECT_FALSE(cause.mNoted().HasNoted());
        if (log.Active())
        {
            EXPECT_EQ(1u, log.LinesWith(cause.mLine).size());
        }
        EXPECT_FALSE(mManager.IsResting());
        // Reported, it wakes nothing more: the quiet tick puts the drain back to sleep.
        mManager.timerCallback();
        EXPECT_TRUE(mManager.IsResting());
        EXPECT_FALSE(mManager.IsTicking());
        std::thread([this] { mManager.WakeIfAsleep(); }).join();
        EXPECT_FALSE(WakeWritten(wake));
    }
}

// Set up without a controller, a manager's ticks report nothing: what its processing path noted
// must not keep its drain from sleeping.
TEST_F(QueuesTest, ANoteOfAManagerWithoutAControllerLetsItsDrainSleep)
{
    ProcessDataManager bare;
    bare.SetUp(nullptr, &mPlugIns, nullptr);
    ASSERT_GE(bare.GetWakeDescriptor(), 0);
    bare.GetDiagnostics().NoteDetails(ProcessingDiagnostics::kEngineParamNotFound, 4321);
    Handler(0).GetDiagnostics().Note(ProcessingDiagnostics::kNoSliceSize);
    for (int tick = 0; tick < 3; ++tick)
        bare.timerCallback();
    EXPECT_TRUE(bare.IsResting()) << "the drain ticks on for what no tick reports";
    EXPECT_FALSE(bare.IsTicking());
    mManager.timerCallback();
}

// The mixer polls the engine's output values into the back buffer; the message side takes the
// front one after exchanging them. A value that is B for one poll and then back at A, where the
// back buffer already held A, must still wake the sleeping drain: the GUI would keep B.
TEST_F(QueuesTest, APolledValueBackAtItsOlderValueReachesTheGuiWhileTheDrainSleeps)
{
    const int wake = mManager.GetWakeDescriptor();
    ASSERT_GE(wake, 0);
    // One polled value, in both buffers as a slot's binding builds them.
    OutputValueItem item;
    item.mParamIndex = static_cast<std::int32_t>(kQueuesCutoff);
    item.mEngineId = 1;
    mPlugIns.GetBackOutputValues()[0].mAlwaysPolled.push_back(item);
    mPlugIns.OutputValuesReady().store(true);
    mPlugIns.ReadOutputValues([](const std::vector<SlotOutputValues>&) {});
    mPlugIns.GetBackOutputValues()[0].mAlwaysPolled.push_back(item);

    PlugInsMixer mixer(mPlugIns, mManager);
    mixer.SetSampleRate(std::nullopt, 44100.0f);
    mixer.SetActive(true);
    // One frame more than the polling period: every block polls.
    testsupport::StereoOutputBlock host(static_cast<std::size_t>(mixer.GetPollingPeriod()) + 1);
    host.mData.processMode = Steinberg::Vst::kRealtime;
    SlotSwapState swap;
    // A block on the processing thread with the engine's value at `value`, ending as the
    // controller's process call ends.
    const auto block = [&](float value) {
        std::thread([&] {
            Processor(0).mValues[1] = value;
            mixer.Process(host.mData, swap);
            mManager.WakeIfAsleep();
        }).join();
    };
    const std::uint32_t id = ParamIdInSlot(kQueuesCutoff, 0);
    const auto shown = [&]() -> float {
        for (auto entry = mController.mReceived.rbegin(); entry != mController.mReceived.rend(); ++entry)
            if (entry->mOrigin == 3 && entry->mParamId == id)
                return entry->mValue.GetFloat();
        return -1.0f;
    };
    // The timer's ticks, by hand, only while the toolkit's timer runs.
    const auto tickUntilAsleep = [this] {
        for (int tick = 0; tick < 4 && mManager.IsTicking(); ++tick)
            mManager.timerCallback();
    };
    const auto serveWake = [&] {
        if (!WakeWritten(wake))
            return false;
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
        return true;
    };
    constexpr float kA = 0.25f;
    constexpr float kB = 0.75f;

    // Both buffers hold A, A is shown, the drain sleeps.
    block(kA);
    mManager.timerCallback();
    block(kA);
    tickUntilAsleep();
    ASSERT_FLOAT_EQ(kA, shown());
    ASSERT_TRUE(mManager.IsResting());
    ASSERT_FALSE(mManager.IsTicking());
    // B for one poll: a wake, B shown, asleep again after the quiet tick.
    block(kB);
    ASSERT_TRUE(serveWake()) << "a changed value wrote no wake";
    EXPECT_FLOAT_EQ(kB, shown());
    tickUntilAsleep();
    ASSERT_FALSE(mManager.IsTicking());
    // Back at A, which the back buffer still holds from before B.
    block(kA);
    EXPECT_TRUE(serveWake()) << "the value back at A wrote no wake";
    tickUntilAsleep();
    EXPECT_FLOAT_EQ(kA, shown()) << "the GUI kept the value of one poll";
    EXPECT_TRUE(mManager.IsResting());
    EXPECT_FALSE(mManager.IsTicking());
    mixer.SetActive(false);
}

// A value the audio side leaves after the quiet tick looked at the queues, while it still sees
// the drain awake (so writes nothing), is taken up as the drain goes to sleep.
TEST_F(QueuesTest, AValueLeftWhileTheDrainGoesToSleepIsStillDelivered)
{
    const int wake = mManager.GetWakeDescriptor();
    ASSERT_GE(wake, 0);
    mManager.timerCallback();
    mManager.timerCallback();
    ASSERT_TRUE(mManager.IsResting());
    ASSERT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push({3, 0, 0.5f}));
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake); // a tick, awake again
    ASSERT_FALSE(mManager.IsResting());
    const std::size_t received = mController.mReceived.size();
    mController.mDuringStep = [this] {
        std::thread([this] {
            EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push({3, 0, 0.25f}));
            mManager.WakeIfAsleep();
        }).join();
    };
    mManager.timerCallback(); // the quiet tick: it found nothing before the value came
    EXPECT_FALSE(WakeWritten(wake));
    EXPECT_FALSE(mManager.IsResting()) << "the value left while the drain went to sleep waits for no wake";
    EXPECT_TRUE(mManager.IsTicking());
    mManager.timerCallback();
    ASSERT_EQ(received + 1, mController.mReceived.size());
    EXPECT_EQ(3u, mController.mReceived.back().mParamId);
    EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.IsEmpty());
}

// The real loop: the drain's own ticks put it to sleep, and a value left on another thread
// arrives through the wake.
TEST_F(QueuesTest, TheToolkitLoopDeliversAValueLeftAfterTheTimerStopped)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mManager.IsTicking() && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_FALSE(mManager.IsTicking());
    const std::size_t received = mController.mReceived.size();
    std::thread([this] {
        EXPECT_TRUE(mManager.GetSlotQueues(0).mParameterOutputQueue.Push({3, 0, 0.125f}));
        mManager.WakeIfAsleep();
    }).join();
    while (mController.mReceived.size() == received && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(received + 1, mController.mReceived.size());
    EXPECT_EQ(3u, mController.mReceived.back().mParamId);
}

// A manager torn down with a wake pending: its callback leaves the loop with it.
TEST_F(QueuesTest, AManagerTornDownWithAWakePendingIsNeverCalledAfter)
{
    mManager.StopTimer(); // only the other manager's callbacks could step the controller
    auto other = std::make_unique<ProcessDataManager>();
    other->SetUp(&mController, &mPlugIns, nullptr);
    ASSERT_NO_FATAL_FAILURE(TickToSleep(*other));
    const int wake = other->GetWakeDescriptor();
    std::thread([&other] { other->AskForWake(); }).join();
    ASSERT_TRUE(WakeWritten(wake));
    const int steps = mController.mEngineSteps;
    other.reset();
    // The descriptor stays with the toolkit's loop for the next manager, its wake taken out.
    EXPECT_FALSE(WakeWritten(wake));
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(steps, mController.mEngineSteps);
    // A count that reaches the spare after all is taken by its callback, so the loop's
    // level-triggered poll does not stay ready for it.
    ASSERT_EQ(0, eventfd_write(wake, 1));
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(wake);
    EXPECT_FALSE(WakeWritten(wake)) << "a spare's count is left for the loop to find again and again";
    EXPECT_EQ(steps, mController.mEngineSteps);
}
// The toolkit's loop takes up every descriptor that is ready in one turn: a callback earlier in
// the turn (here one that tears the manager down) does not make a later one reach a manager
// that is gone.
TEST_F(QueuesTest, AManagerTornDownByAnEarlierCallbackOfTheSameTurnIsNotCalled)
{
    mManager.StopTimer();
    const int helper = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); // made first: it comes first in the turn
    ASSERT_GE(helper, 0);
    auto other = std::make_unique<ProcessDataManager>();
    other->SetUp(&mController, &mPlugIns, nullptr);
    const int wake = other->GetWakeDescriptor();
    ASSERT_GT(wake, helper);
    other->timerCallback();
    other->timerCallback();
    ASSERT_TRUE(other->IsResting());
    bool tornDown = false;
    juce::LinuxEventLoop::registerFdCallback(helper, [&](int) {
        eventfd_t count = 0;
        eventfd_read(helper, &count);
        other.reset();
        tornDown = true;
    });
    other->AskForWake();
    ASSERT_EQ(0, eventfd_write(helper, 1));
    const int steps = mController.mEngineSteps;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!tornDown && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    juce::LinuxEventLoop::unregisterFdCallback(helper);
    close(helper);
    ASSERT_TRUE(tornDown);
    EXPECT_EQ(steps, mController.mEngineSteps);
}
// A dispatch nested in a callback of the toolkit's loop (a message loop run from a posted call)
// empties the list the outer turn walks, which still goes on to the callbacks it took up: here
// the wake of a manager that the posted call tears down after its nested dispatches. Nothing the
// outer turn calls may have been freed by then (the sanitizer tree sees it).
TEST_F(QueuesTest, AManagerTornDownAfterADispatchNestedInTheSameTurnLeavesNothingFreedToCall)
{
    mManager.StopTimer();
    auto other = std::make_unique<ProcessDataManager>();
    other->SetUp(&mController, &mPlugIns, nullptr);
    ASSERT_NO_FATAL_FAILURE(TickToSleep(*other));
    const int wake = other->GetWakeDescriptor();
    const int steps = mController.mEngineSteps;
    int nestedSteps = steps;
    bool tornDown = false;
    juce::MessageManager::callAsync([&] {
        // The first serves the wake (ready in this turn too), the second finds nothing.
        juce::dispatchNextMessageOnSystemQueue(true);
        nestedSteps = mController.mEngineSteps;
        juce::dispatchNextMessageOnSystemQueue(true);
        other.reset();
        tornDown = true;
    });
    other->AskForWake();
    ASSERT_TRUE(WakeWritten(wake));
    // One turn with the message queue's descriptor (made with the toolkit, so first) and the wake;
    // its answer tells nothing here, the nested dispatches having emptied its list.
    juce::dispatchNextMessageOnSystemQueue(true);
    ASSERT_TRUE(tornDown);
    EXPECT_GT(nestedSteps, steps) << "the nested dispatch served the wake";
    EXPECT_EQ(nestedSteps, mController.mEngineSteps);
}
} // namespace

// A manager made while the toolkit shuts down (here by an object the shut-down deletes after the
// spare wakes' list) makes a list of its own that outlives the run. The wakes handed back to it
// later were registered with a loop that is gone: in each later run, a manager's sleeping wake
// is still watched by that run's loop.
TEST(SpareWakes, AManagerMadeWhileTheToolkitShutsDownLeavesLaterRunsWakesWatched)
{
    struct MadeAtShutdown : juce::DeletedAtShutdown
    {
        ~MadeAtShutdown() override { ProcessDataManager late; }
    };
    {
        juce::ScopedJuceInitialiser_GUI toolkit;
        // The toolkit's timer thread, made before the late manager's object, goes after it: the
        // late manager's timer joins it. Made during the deletions, a timer thread would be
        // left out of them, never started, and no timer of this process would fire again.
        {
            struct Idle : juce::Timer
            {
                void timerCallback() override {}
            } idle;
            idle.startTimer(1000);
        }
        new MadeAtShutdown; // deleted after the list the manager below makes
        ProcessDataManager first;
    }
    EnsureQueuesDescriptors();
    ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    descriptors.TruncateTo(0);
    descriptors.Add("libA.so", "A", true);
    testsupport::NullParametersModifier modifier;
    PlugInsManager plugIns;
    ASSERT_TRUE(plugIns.Init(&modifier, nullptr));
    // The first later run's manager sleeps and hands its wake back; the next run's takes it.
    for (int run = 1; run <= 3; ++run)
    {
        juce::ScopedJuceInitialiser_GUI toolkit;
        ProcessDataManager manager;
        manager.SetUp(nullptr, &plugIns, nullptr);
        for (int tick = 0; tick < 3; ++tick)
            manager.timerCallback();
        ASSERT_TRUE(manager.IsResting()) << "run " << run;
        EXPECT_TRUE(WakeRegistered(manager.GetWakeDescriptor())) << "run " << run;
    }
}
