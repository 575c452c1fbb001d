// Filling a slot's block record from the host's block and emptying it into the
// queues and the host afterwards.

#include "Midi/MidiTakeover.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Sanitizers.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/AllocationCounting.h"
#include "../../basictools/tests/ResidentPages.h"
#include "FakeProcessor.h"
#include "HostFakes.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

using namespace Quilvane::WrapperLib;
using Steinberg::Vst::Event;

namespace
{
// The descriptor sets are process-wide and the product's index (101) is filled by the
// contents of whichever test built a controller first in the process: the fake
// instrument has an index of its own, which no other test file uses.
constexpr std::uint32_t kInstrument = 914;
constexpr std::uint32_t kParameters = 8;

/** The instrument's descriptors: "P<i>" bound to engine id i; P7 is a list
    parameter of three items whose processor knows six values. */
void EnsureDescriptors()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kInstrument);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kInstrument);
    ParamItemList* items = set.NewItemList();
    items->mTexts = {"a", "b", "c"};
    items->mProcessorValues = {0, 2, 5};
    items->mAutomaticValues = false;
    for (std::uint32_t index = 0; index < kParameters; ++index)
    {
        ParameterDescriptor descriptor;
        descriptor.mName = "P" + std::to_string(index);
        if (index == 5)
            descriptor.mMappingFlags |= ParameterDescriptor::kMappable | ParameterDescriptor::kMapAssignable;
        if (index == 6)
            descriptor.mFlags |= ParameterDescriptor::kRealtimeMidi;
        if (index == 7)
        {
            descriptor.mIsList = true;
            descriptor.mItemList = items;
        }
        set.AddDescriptor(ParameterDescriptors::TargetList::kVst, descriptor, index);
        set.SetDescriptorPlugInsBinding(index, std::nullopt, index);
    }
}

/** The host's events, room made beforehand; the event at `mFailing` cannot be read. */
class EventList : public testsupport::HostEventList
{
public:
    EventList() { mEvents.reserve(4096); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Event& event) override
    {
        if (index == mFailing)
            return Steinberg::kResultFalse;
        return HostEventList::getEvent(index, event);
    }

    void AddNoteOn(std::int16_t channel, std::int16_t pitch, float velocity, std::int32_t offset)
    {
        Event event{};
        event.type = Event::kNoteOnEvent;
        event.sampleOffset = offset;
        event.noteOn.channel = channel;
        event.noteOn.pitch = pitch;
        event.noteOn.velocity = velocity;
        mEvents.push_back(event);
    }

    Steinberg::int32 mFailing = -1;
};

class Controller : public IProcessDataController, public IMappingQueries
{
public:
    IMappingQueries& MappingQueries() override { return *this; }
    /** The slot's instrument; the query after `mQueriesBeforeHook` more runs `mOnQuery` once
        (a host thread's work landing in the middle of a block). */
    std::int32_t GetSlotInstrumentId(std::uint32_t slot) const override
    {
        if (mOnQuery && mQueriesBeforeHook-- == 0)
        {
            const std::function<void()> hook = std::move(mOnQuery);
            mOnQuery = nullptr;
            hook();
        }
        return mInstruments[slot];
    }
    float GetParamNormalized(std::uint32_t paramId) const override
    {
        if (const auto found = mNormalized.find(paramId); found != mNormalized.end())
            return found->second;
        return paramId == mMidiChannelId ? mMidiChannel : 0.0f;
    }

    /** The engine's values as the drain hands them over: (parameter id, value). */
    bool SetParamData(std::int32_t origin, std::uint32_t paramId, ParamValue&& value) override
    {
        if (origin == 3 && value.IsFloat())
            mEngineValues.emplace_back(paramId, value.GetFloat());
        return true;
    }

    /** The mappings' values to apply again in a slot, handed over once when the room given
        holds them, else kept for the next call (as the mapping manager does). */
    bool CollectReappliedMappedValues(std::uint32_t slot, std::size_t room,
                                      std::vector<std::pair<std::uint32_t, float>>& out) override
    {
        std::vector<std::pair<std::uint32_t, float>>& due = mReapplied[slot];
        if (due.size() > room || due.size() > out.capacity() - out.size())
            return !due.empty();
        out.insert(out.end(), due.begin(), due.end());
        due.clear();
        return false;
    }

    /** A macro's destinations: (id, value) pairs for each id moved. */
    void CollectMappedValues(std::uint32_t, std::uint32_t paramId, float,
                             std::vector<std::pair<std::uint32_t, float>>& out) override
    {
        const auto found = mMapped.find(paramId);
        if (found != mMapped.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
    }

    std::int32_t mInstruments[4] = {static_cast<std::int32_t>(kInstrument), 0, 0, 0};
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, float>>> mMapped;
    std::array<std::vector<std::pair<std::uint32_t, float>>, 3> mReapplied;
    std::map<std::uint32_t, float> mNormalized;
    std::uint32_t mMidiChannelId = 0x80000000u | 42u;
    float mMidiChannel = 0.0f;
    std::vector<std::pair<std::uint32_t, float>> mEngineValues;
    mutable std::function<void()> mOnQuery;
    mutable int mQueriesBeforeHook = 0;
};

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureDescriptors();
        mFactory.mParameterCount = kParameters;
        mHandler = std::make_unique<PlugInHandler>("Fake", static_cast<std::int32_t>(kInstrument), &mFactory, nullptr);
        mFactory.mLast->mParameters[7].mValueCount = 6;
        ASSERT_TRUE(mHandler->Initialize(false));
        const float rate = 44100.0f;
        ASSERT_TRUE(mHandler->SetUpProcessing(&rate));
        mMidi.StopSendThread(); // the tests read the queued entries themselves
        mManager.SetUp(&mController, &mPlugIns, &mMidi);

        for (int channel = 0; channel < 2; ++channel)
        {
            mInput[channel].assign(4096, 0.0f);
            mOutput[channel].assign(4096, 0.0f);
            mInputPointers[channel] = mInput[channel].data();
            mOutputPointers[channel] = mOutput[channel].data();
        }
        mInputBus.numChannels = 2;
        mInputBus.channelBuffers32 = mInputPointers;
        mOutputBus.numChannels = 2;
        mOutputBus.channelBuffers32 = mOutputPointers;
        mHost.numSamples = 64;
        mHost.numInputs = 1;
        mHost.inputs = &mInputBus;
        mHost.numOutputs = 1;
        mHost.outputs = &mOutputBus;
        mHost.inputEvents = &mInputEvents;
        mHost.outputEvents = &mOutputEvents;
    }

    bool SetUpBlock(std::uint32_t slot = 0)
    {
        const bool result = mManager.SetUpQuilvaneProcessData(mHost, mRecord, slot, *mHandler, false);
        mManager.SetUpMidi(mHost, mRecord, slot, *mHandler, mSwapState);
        return result;
    }

    /** What one tick of the drain hands the controller: (parameter id, value). */
    std::vector<std::pair<std::uint32_t, float>> Drained()
    {
        mController.mEngineValues.clear();
        mManager.timerCallback();
        return mController.mEngineValues;
    }

    /** The record's MIDI input as (status, pitch, velocity) triples. */
    std::vector<std::array<int, 3>> MidiIn() const
    {
        std::vector<std::array<int, 3>> packets;
        for (std::uint32_t index = 0; index < mRecord.midiIn.count; ++index)
        {
            const MidiRecord& packet = mRecord.midiIn.records[index];
            packets.push_back({packet.bytes[0], packet.bytes[1], packet.bytes[2]});
        }
        return packets;
    }

    /** The parameter input of one block of a slot without host changes, as (engine id, value). */
    std::vector<std::pair<std::int32_t, float>> BlockWithoutHostChanges(std::uint32_t slot = 0)
    {
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(nullptr, mRecord, slot, *mHandler);
        std::vector<std::pair<std::int32_t, float>> entries;
        for (std::uint32_t index = 0; index < mRecord.parametersIn.count; ++index)
            entries.emplace_back(mRecord.parametersIn.records[index].id, mRecord.parametersIn.records[index].value);
        return entries;
    }

    testsupport::FakeFactory mFactory{9};
    std::unique_ptr<PlugInHandler> mHandler;
    Controller mController;
    PlugInsManager mPlugIns;
    OutputMidiManager mMidi;
    ProcessDataManager mManager;
    ProcessDataWithBuffers mRecord;
    std::atomic<std::int32_t> mSwapState{0};

    std::vector<float> mInput[2];
    std::vector<float> mOutput[2];
    float* mInputPointers[2];
    float* mOutputPointers[2];
    Steinberg::Vst::AudioBusBuffers mInputBus;
    Steinberg::Vst::AudioBusBuffers mOutputBus;
    EventList mInputEvents;
    EventList mOutputEvents;
    Steinberg::Vst::ProcessData mHost;
};

// ---------------------------------------------------------------------------
// Audio

TEST_F(ManagerTest, StereoBusesAndFeedbackReachTheRecord)
{
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(64u, mRecord.frameCount);
    EXPECT_EQ(2u, mRecord.inputCount);
    EXPECT_EQ(mInputPointers, mRecord.inputs);
    EXPECT_EQ(2u, mRecord.outputCount);
    EXPECT_EQ(mOutputPointers, mRecord.outputs);
    EXPECT_EQ(0u, mRecord.extraEventCount);
    EXPECT_EQ(mHandler->GetFeedbackCount(), mRecord.auxiliaryCount);
    EXPECT_EQ(mHandler->GetFeedbackBuffers(), mRecord.auxiliaryBuffers);

    // A second bus is the auxiliary input.
    Steinberg::Vst::AudioBusBuffers buses[2] = {mInputBus, mInputBus};
    mHost.numInputs = 2;
    mHost.inputs = buses;
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(2u, mRecord.extraEventCount);
    EXPECT_EQ(static_cast<const void*>(mInputPointers), mRecord.extraEvents);
}

TEST_F(ManagerTest, UnsupportedLayoutsAreCountedAndNeverLeaveStalePointers)
{
    testsupport::LogLinesCapture log({"process"});
    ASSERT_TRUE(SetUpBlock());
    ASSERT_EQ(mOutputPointers, mRecord.outputs);

    float* six[6] = {};
    Steinberg::Vst::AudioBusBuffers wide;
    wide.numChannels = 6;
    wide.channelBuffers32 = six;
    mHost.outputs = &wide;
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(0u, mRecord.outputCount);
    EXPECT_EQ(nullptr, mRecord.outputs);

    mHost.numOutputs = 0;
    mHost.outputs = nullptr;
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(mHandler->GetFeedbackBuffers(), mRecord.auxiliaryBuffers);
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("nb of channels not supported").empty());
        mManager.ReportDiagnostics();
        EXPECT_EQ(1u, log.LinesWith("nb of channels not supported: 6").size());
        EXPECT_EQ(1u, log.LinesWith("no output bus ...").size());
    }
}

// ---------------------------------------------------------------------------
// MIDI

TEST_F(ManagerTest, HostEventsBecomeMidiPackets)
{
    mInputEvents.AddNoteOn(2, 60, 0.5f, 10);
    Event off{};
    off.type = Event::kNoteOffEvent;
    off.sampleOffset = 20;
    off.noteOff.channel = 2;
    off.noteOff.pitch = 60;
    off.noteOff.velocity = 1.0f;
    mInputEvents.mEvents.push_back(off);
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure.channel = 1;
    pressure.polyPressure.pitch = 61;
    pressure.polyPressure.pressure = 0.25f;
    mInputEvents.mEvents.push_back(pressure);
    const Steinberg::uint8 controlChange[3] = {0xB0, 7, 100};
    Event data{};
    data.type = Event::kDataEvent;
    data.data.size = 3;
    data.data.bytes = controlChange;
    mInputEvents.mEvents.push_back(data);
    Event chord{};
    chord.type = Event::kChordEvent;
    mInputEvents.mEvents.push_back(chord);

    ASSERT_TRUE(SetUpBlock());
    const auto packets = MidiIn();
    ASSERT_EQ(3u, packets.size());
    EXPECT_EQ((std::array<int, 3>{0x92, 60, 63}), packets[0]);
    EXPECT_EQ(10, mRecord.midiIn.records[0].sampleOffset);
    EXPECT_EQ(3, mRecord.midiIn.records[0].length);
    EXPECT_EQ((std::array<int, 3>{0x82, 60, 127}), packets[1]);
    EXPECT_EQ((std::array<int, 3>{0xA1, 61, 31}), packets[2]);
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kControlChangeIgnored));
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kUnhandledEventType));
}

TEST_F(ManagerTest, TooManyEventsAreCutAtTheListsCapacity)
{
    for (int index = 0; index < 1100; ++index)
        mInputEvents.AddNoteOn(0, static_cast<std::int16_t>(index % 128), 0.5f, 0);
    mInputEvents.mFailing = 3;
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(1023u, mRecord.midiIn.count);
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kMidiInputOverflow));
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kEventReadError));
}

TEST_F(ManagerTest, ANoteOnWithoutVelocityIsForwardedAndReleasesTheNote)
{
    mInputEvents.AddNoteOn(0, 64, 0.8f, 0);
    ASSERT_TRUE(SetUpBlock());
    EXPECT_TRUE(mManager.GetHeldNotes(0).test(64));
    EXPECT_EQ(1, mManager.GetHeldNoteCount(0));
    mInputEvents.mEvents.clear();
    mInputEvents.AddNoteOn(0, 64, 0.0f, 0);
    ASSERT_TRUE(SetUpBlock());
    ASSERT_EQ(1u, mRecord.midiIn.count);
    EXPECT_EQ((std::array<int, 3>{0x90, 64, 0}), MidiIn()[0]);
    EXPECT_FALSE(mManager.GetHeldNotes(0).test(64));
    EXPECT_EQ(0, mManager.GetHeldNoteCount(0));
}

TEST_F(ManagerTest, TheMidiChannelParameterSelectsOneChannel)
{
    mManager.SetMidiChannelParam(mController.mMidiChannelId, true);
    mController.mMidiChannel = 0.25f; // selection 4: channel index 3
    for (std::int16_t channel = 0; channel < 16; ++channel)
        mInputEvents.AddNoteOn(channel, 60, 0.5f, 0);
    ASSERT_TRUE(SetUpBlock());
    ASSERT_EQ(1u, mRecord.midiIn.count);
    EXPECT_EQ(0x93, MidiIn()[0][0]);

    mController.mMidiChannel = 0.0f;
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(16u, mRecord.midiIn.count);
}

TEST_F(ManagerTest, ANoteOnDuringASwapIsDeferredWithEverythingAfterIt)
{
    mInputEvents.AddNoteOn(0, 60, 0.5f, 5);
    Event off{};
    off.type = Event::kNoteOffEvent;
    off.noteOff.pitch = 50;
    mInputEvents.mEvents.push_back(off);
    mInputEvents.AddNoteOn(0, 62, 0.5f, 9);
    mSwapState = ProcessDataManager::kSwapStarting;
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(ProcessDataManager::kSwapDeferring, mSwapState.load());
    EXPECT_EQ(0u, mRecord.midiIn.count);

    // While deferring nothing is replayed.
    mInputEvents.mEvents.clear();
    ASSERT_TRUE(SetUpBlock());
    EXPECT_EQ(0u, mRecord.midiIn.count);

    // After the swap the deferred packets come first, in order, at offset 0.
    mSwapState = ProcessDataManager::kSwapNone;
    mInputEvents.AddNoteOn(0, 70, 0.5f, 3);
    ASSERT_TRUE(SetUpBlock());
    const auto packets = MidiIn();
    ASSERT_EQ(4u, packets.size());
    EXPECT_EQ(60, packets[0][1]);
    EXPECT_EQ(50, packets[1][1]);
    EXPECT_EQ(62, packets[2][1]);
    EXPECT_EQ(70, packets[3][1]);
    EXPECT_EQ(0, mRecord.midiIn.records[0].sampleOffset);
    EXPECT_EQ(3, mRecord.midiIn.records[3].sampleOffset);
}

TEST_F(ManagerTest, OnlyNoteOffsPassWhileASwapEnds)
{
    mSwapState = ProcessDataManager::kSwapNoteOffsOnly;
    mInputEvents.AddNoteOn(0, 60, 0.5f, 0);
    mInputEvents.AddNoteOn(0, 61, 0.0f, 0);
    ASSERT_TRUE(SetUpBlock());
    ASSERT_EQ(1u, mRecord.midiIn.count);
    EXPECT_EQ(61, MidiIn()[0][1]);
}

TEST_F(ManagerTest, AnEmptySlotGetsMidiOnlyWithAnEngineCache)
{
    mInputEvents.AddNoteOn(0, 60, 0.5f, 0);
    ASSERT_TRUE(SetUpBlock(1));
    EXPECT_EQ(0u, mRecord.midiIn.count);
    mPlugIns.SetEngineCacheMode(1);
    ASSERT_TRUE(SetUpBlock(1));
    EXPECT_EQ(1u, mRecord.midiIn.count);
    mPlugIns.SetEngineCacheMode(0);
    mController.mInstruments[1] = static_cast<std::int32_t>(kInstrument);
    ASSERT_TRUE(SetUpBlock(1));
    EXPECT_EQ(1u, mRecord.midiIn.count);
}

TEST_F(ManagerTest, UserInterfaceMidiGoesBeforeTheHostsEvents)
{
    mManager.GetSlotQueues(0).mUiMidiQueue.Push(MakeMidiRecord(0x90, 72, 90, 0));
    mInputEvents.AddNoteOn(0, 60, 0.5f, 0);
    ASSERT_TRUE(SetUpBlock());
    const auto packets = MidiIn();
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(72, packets[0][1]);
    EXPECT_EQ(60, packets[1][1]);
}

TEST_F(ManagerTest, ASlotWithoutQueuesIsRefused)
{
    EXPECT_FALSE(mManager.SetUpQuilvaneProcessData(mHost, mRecord, 4, *mHandler, false));
    EXPECT_FALSE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 4, *mHandler, true));
    PlugInHandler unknown("Unknown", 7, &mFactory, nullptr);
    EXPECT_FALSE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, unknown, true));
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kTearDownWrongInstrument));
}

// ---------------------------------------------------------------------------
// After the block

TEST_F(ManagerTest, DataOutputGoesToTheMessageQueueThroughThePool)
{
    ASSERT_TRUE(SetUpBlock());
    std::vector<DataPacket> packets(600);
    char bytes[16] = "engine data";
    for (DataPacket& packet : packets)
        packet = {3, 0, 12, bytes};
    packets[1].id = 99; // bound to no parameter
    mRecord.dataOut.records = packets.data();
    mRecord.dataOut.count = 600;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(0u, mRecord.dataOut.count);
    SlotQueues& queues = mManager.GetSlotQueues(0);
    EXPECT_EQ(511u, queues.mMessageOutputQueue.Size());
    EngineDataMessage message{};
    ASSERT_TRUE(queues.mMessageOutputQueue.Pop(message));
    EXPECT_EQ(3, message.mParamId);
    EXPECT_EQ(1, message.mFromPool);
    EXPECT_EQ(12u, message.mSize);
    EXPECT_STREQ("engine data", static_cast<const char*>(message.mBytes));
    EXPECT_EQ(queues.mMessagePool.Buffer(), message.mBytes);
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kDataOutputOverflow));
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kEngineParamNotFound));
}

TEST_F(ManagerTest, ParameterOutputIsScaledAndAFullQueueStopsItUntilDrained)
{
    testsupport::LogLinesCapture log({"parameters"});
    ASSERT_TRUE(SetUpBlock());
    ParameterChange* changes = mRecord.ParameterOutputStorage();
    changes[0] = {2, 5, 0.3f};
    changes[1] = {7, 0, 0.4f}; // processor value 2 of 6: the list's item 1
    changes[2] = {6, 0, 0.9f}; // also for the MIDI output manager
    mRecord.parametersOut.count = 3;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    SlotQueues& queues = mManager.GetSlotQueues(0);
    ParameterOutputEntry entry{};
    ASSERT_TRUE(queues.mParameterOutputQueue.Pop(entry));
    EXPECT_EQ(2, entry.mParamId);
    EXPECT_EQ(5, entry.mSampleOffset);
    EXPECT_FLOAT_EQ(0.3f, entry.mValue);
    ASSERT_TRUE(queues.mParameterOutputQueue.Pop(entry));
    EXPECT_EQ(7, entry.mParamId);
    EXPECT_FLOAT_EQ(0.5f, entry.mValue);
    ASSERT_TRUE(queues.mParameterOutputQueue.Pop(entry));
    EXPECT_EQ(1u, mMidi.mParameterQueue.Size());

    // Fill the queue to one below full, then overflow it.
    for (std::size_t index = 0; index + 1 < 4096; ++index)
        queues.mParameterOutputQueue.Push({0, 0, 0.0f});
    mRecord.parametersOut.count = 3;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(1, mManager.OutputOverflowFlag(0).load());
    ParameterOutputEntry drained{};
    while (queues.mParameterOutputQueue.Pop(drained))
    {
    }
    mRecord.parametersOut.count = 3;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_TRUE(queues.mParameterOutputQueue.IsEmpty()) << "nothing until the message thread clears the flag";
    mManager.OutputOverflowFlag(0).store(0);
    mRecord.parametersOut.count = 3;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(3u, queues.mParameterOutputQueue.Size());
    if (log.Active())
    {
        mManager.ReportDiagnostics();
        EXPECT_EQ(1u, log.LinesWith("No more space available in the parameter output queue").size());
    }
}

TEST_F(ManagerTest, MidiGoesToTheHostByModeAndRouting)
{
    ASSERT_TRUE(SetUpBlock());
    MidiRecord* out = mRecord.MidiOutputStorage();
    out[0] = MakeMidiRecord(0x91, 60, 127, 4);
    out[1] = MakeMidiRecord(0x81, 60, 0, 8);
    out[2] = MakeMidiRecord(0xB1, 74, 20, 9);
    out[3] = MakeMidiRecord(0xE1, 1, 64, 10);
    out[4] = MakeMidiRecord(0xC1, 5, 0, 11);
    out[5] = MakeMidiRecord(0xA1, 60, 30, 12);
    out[6] = MakeMidiRecord(0xD1, 50, 0, 13);
    mRecord.midiOut.count = 7;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    const auto& events = mOutputEvents.mEvents;
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ(Event::kNoteOnEvent, events[0].type);
    EXPECT_EQ(1, events[0].noteOn.channel);
    EXPECT_FLOAT_EQ(1.0f, events[0].noteOn.velocity);
    EXPECT_EQ(4, events[0].sampleOffset);
    EXPECT_EQ(Event::kNoteOffEvent, events[1].type);
    EXPECT_EQ(Event::kLegacyMIDICCOutEvent, events[2].type);
    EXPECT_EQ(74, events[2].midiCCOut.controlNumber);
    EXPECT_EQ(20, events[2].midiCCOut.value);
    EXPECT_EQ(129, events[3].midiCCOut.controlNumber);
    EXPECT_EQ(64, events[3].midiCCOut.value2);
    EXPECT_EQ(131, events[4].midiCCOut.controlNumber);
    EXPECT_EQ(60, events[4].midiCCOut.value);
    EXPECT_EQ(128, events[5].midiCCOut.controlNumber);

    // Routing 0 echoes the input; mode 1 sends slot 0 only; a channel override.
    mOutputEvents.mEvents.clear();
    ProcessDataManager::MidiOutputSettings& settings = mManager.GetMidiOutputSettings();
    settings.mRouting[0] = 0;
    settings.mCommonChannelOn = true;
    settings.mCommonChannel = 9;
    mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x90, 40, 64, 0);
    mRecord.midiIn.count = 1;
    mRecord.midiOut.count = 7;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    ASSERT_EQ(1u, mOutputEvents.mEvents.size());
    EXPECT_EQ(40, mOutputEvents.mEvents[0].noteOn.pitch);
    EXPECT_EQ(9, mOutputEvents.mEvents[0].noteOn.channel);

    mOutputEvents.mEvents.clear();
    settings.mMode = 1;
    mController.mInstruments[1] = static_cast<std::int32_t>(kInstrument);
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 1, *mHandler, true));
    EXPECT_TRUE(mOutputEvents.mEvents.empty());
}

TEST_F(ManagerTest, NotesAreShownThroughTheNoteParameters)
{
    const std::uint32_t base = 1000;
    mManager.SetSlotNoteParamBase(0, base, true);
    ASSERT_TRUE(SetUpBlock());
    mRecord.MidiOutputStorage()[0] = MakeMidiRecord(0x90, 60, 127, 0);
    mRecord.midiOut.count = 1;
    mRecord.MidiInputStorage()[0] = MakeMidiRecord(0x80, 62, 0, 0);
    mRecord.midiIn.count = 1;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, false));
    SlotQueues& queues = mManager.GetSlotQueues(0);
    ParameterOutputEntry entry{};
    ASSERT_TRUE(queues.mParameterOutputQueue.Pop(entry));
    EXPECT_EQ(static_cast<std::int32_t>(base + 60), entry.mParamId);
    EXPECT_FLOAT_EQ(1.0f, entry.mValue);
    ASSERT_TRUE(queues.mParameterOutputQueue.Pop(entry));
    EXPECT_EQ(static_cast<std::int32_t>(base + 62), entry.mParamId);
    EXPECT_FLOAT_EQ(0.0f, entry.mValue);
    EXPECT_TRUE(queues.mParameterOutputQueue.IsEmpty());
}

// Blocks with and without MIDI in turn: each block's note parameters and records are
// those of its own lists, whatever the block before left (a block without MIDI skips
// the display's work only while nothing is left to clear).
TEST_F(ManagerTest, TheNoteDisplayFollowsEachBlocksOwnMidiWhateverTheBlockBefore)
{
    const std::uint32_t base = 1000;
    mManager.SetSlotNoteParamBase(0, base, true);
    struct Row
    {
        const char* mCause;
        std::vector<MidiRecord> mIn;
        std::vector<MidiRecord> mOut;
        std::vector<std::pair<std::int32_t, float>> mPushed; // also what the records hold
    };
    const std::vector<Row> rows = {
        {"nothing at first", {}, {}, {}},
        {"a key pressed", {MakeMidiRecord(0x90, 60, 127, 3)}, {}, {{base + 60, 1.0f}}},
        {"nothing after a key", {}, {}, {}},
        {"nothing again", {}, {}, {}},
        {"a controller alone", {MakeMidiRecord(0xB0, 1, 64, 0)}, {}, {}},
        {"the engine's note out", {}, {MakeMidiRecord(0x90, 67, 127, 0)}, {{base + 67, 1.0f}}},
        {"nothing after a note out", {}, {}, {}},
        {"a release in, a key out",
         {MakeMidiRecord(0x80, 60, 0, 0)},
         {MakeMidiRecord(0x90, 72, 127, 0)},
         {{base + 60, 0.0f}, {base + 72, 1.0f}}},
        {"nothing at the end", {}, {}, {}},
    };
    SlotQueues& queues = mManager.GetSlotQueues(0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        ASSERT_TRUE(SetUpBlock());
        std::copy(row.mIn.begin(), row.mIn.end(), mRecord.MidiInputStorage());
        mRecord.midiIn.count = static_cast<std::uint32_t>(row.mIn.size());
        std::copy(row.mOut.begin(), row.mOut.end(), mRecord.MidiOutputStorage());
        mRecord.midiOut.records = mRecord.MidiOutputStorage();
        mRecord.midiOut.count = static_cast<std::uint32_t>(row.mOut.size());
        ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, false));

        std::vector<std::pair<std::int32_t, float>> pushed;
        ParameterOutputEntry entry{};
        while (queues.mParameterOutputQueue.Pop(entry))
            pushed.emplace_back(entry.mParamId, entry.mValue);
        EXPECT_EQ(row.mPushed, pushed);
        std::vector<std::pair<std::int32_t, float>> held;
        for (const ProcessDataManager::NoteRecord& note : mManager.GetNoteRecords(0))
            if (note.mParamId != ProcessDataManager::NoteRecord::kUnused)
                held.emplace_back(note.mParamId, note.mValue);
        EXPECT_EQ(row.mPushed, held);
    }
}

// A state holds no keys: the keys the engine reported before a restored state
// played still arrive, a release among them, or its key would stay shown.
TEST_F(ManagerTest, KeysReportedBeforeARestoredStatePlayedStillReachTheController)
{
    using Values = std::vector<std::pair<std::uint32_t, float>>;
    const std::uint32_t base = 0x80000000u | 500u;
    const std::uint32_t p2 = ParamIdInSlot(2, 0);
    mManager.SetSlotNoteParamBase(0, base, true);
    // One block: the engine reports P2 while the host's note message is in the record.
    const auto block = [&](std::uint8_t status, std::uint8_t pitch, std::uint8_t velocity, float reported) {
        ASSERT_TRUE(SetUpBlock());
        mManager.SetUpParams(nullptr, mRecord, 0, *mHandler);
        mRecord.MidiInputStorage()[0] = MakeMidiRecord(status, pitch, velocity, 0);
        mRecord.midiIn.count = 1;
        mRecord.ParameterOutputStorage()[0] = {2, 0, reported};
        mRecord.parametersOut.count = 1;
        ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    };

    block(0x90, 60, 127, 0.25f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.25f}, {base + 60, 1.0f}}));
    block(0x80, 60, 0, 0.5f);
    std::vector<ParameterInputEntry> values(1, {static_cast<std::int32_t>(kInstrument), 2, 0.75f});
    mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
    EXPECT_EQ(Drained(), (Values{{base + 60, 0.0f}}));
    block(0x90, 61, 127, 0.625f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.625f}, {base + 61, 1.0f}}));
}

TEST_F(ManagerTest, FeedbackAndDataInputLeaveThroughTheirQueues)
{
    ASSERT_TRUE(SetUpBlock());
    SlotQueues& queues = mManager.GetSlotQueues(0);
    ProcessDataManager::ResizeOutputQueues(queues.mFeedbackQueues, mHandler->GetFeedbackCount());
    SampleFifo& ring = *queues.mFeedbackQueues[0].mRing;
    // A ring exists while a reader is attached, as the editor's is.
    std::optional<SampleFifo::Attachment> reader(std::in_place, ring);
    ring.SetSampleRate(495.0f); // 100 places
    ASSERT_EQ(100u, ring.GetCapacity());
    for (std::uint32_t frame = 0; frame < 64; ++frame)
        mRecord.auxiliaryBuffers[0][frame] = static_cast<float>(frame);
    char bytes[] = "x";
    mRecord.DataInputStorage()[0] = {1, 0, 1, bytes};
    mRecord.dataIn.count = 1;
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(64u, ring.GetReadable());
    EXPECT_EQ(0u, mRecord.dataIn.count);
    DataPacket released{};
    ASSERT_TRUE(queues.mReleaseQueue.Pop(released));
    EXPECT_EQ(bytes, released.data);

    // The ring takes what fits (one place stays free) and wraps.
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(99u, ring.GetReadable());
    std::vector<float> read(100, -1.0f);
    ASSERT_EQ(50u, ring.Read(read.data(), 50));
    EXPECT_EQ(49.0f, read[49]);
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    ASSERT_EQ(99u, ring.Read(read.data(), 100));
    std::vector<float> expected;
    for (int frame = 50; frame < 64; ++frame)
        expected.push_back(static_cast<float>(frame));
    for (int frame = 0; frame < 35; ++frame)
        expected.push_back(static_cast<float>(frame));
    for (int frame = 0; frame < 50; ++frame)
        expected.push_back(static_cast<float>(frame));
    read.resize(99);
    EXPECT_EQ(expected, read);

    reader.reset();
    ProcessDataManager::ResizeOutputQueues(queues.mFeedbackQueues, 0);
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(1u, mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kTooManyFeedbackStreams));
}

TEST_F(ManagerTest, TheStreamsAfterTheAuxiliaryOutputsCarryTheRenderedOutputs)
{
    ASSERT_TRUE(SetUpBlock());
    SlotQueues& queues = mManager.GetSlotQueues(0);
    const std::uint32_t feedback = mHandler->GetFeedbackCount();
    ProcessDataManager::ResizeOutputQueues(queues.mFeedbackQueues, feedback + 2);
    std::vector<std::optional<SampleFifo::Attachment>> readers(feedback + 2);
    for (std::uint32_t stream = 0; stream < feedback + 2; ++stream)
    {
        SampleFifo& ring = *queues.mFeedbackQueues[stream].mRing;
        readers[stream].emplace(ring);
        ring.SetSampleRate(4800.0f);
    }
    for (std::uint32_t frame = 0; frame < 64; ++frame)
    {
        mOutput[0][frame] = 0.5f + static_cast<float>(frame);
        mOutput[1][frame] = -static_cast<float>(frame);
        for (std::uint32_t stream = 0; stream < feedback; ++stream)
            mRecord.auxiliaryBuffers[stream][frame] = 1000.0f * static_cast<float>(stream + 1);
    }
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    std::vector<float> read(64);
    for (std::uint32_t stream = 0; stream < feedback; ++stream)
    {
        ASSERT_EQ(64u, queues.mFeedbackQueues[stream].mRing->Read(read.data(), 64)) << stream;
        EXPECT_EQ(std::vector<float>(64, 1000.0f * static_cast<float>(stream + 1)), read) << stream;
    }
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        ASSERT_EQ(64u, queues.mFeedbackQueues[feedback + channel].mRing->Read(read.data(), 64)) << channel;
        EXPECT_EQ(std::vector<float>(mOutput[channel].begin(), mOutput[channel].begin() + 64), read) << channel;
    }
    // Without a ring for the right channel, the left one is still fed.
    readers.back().reset();
    readers.pop_back();
    ProcessDataManager::ResizeOutputQueues(queues.mFeedbackQueues, feedback + 1);
    ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    EXPECT_EQ(64u, queues.mFeedbackQueues[feedback].mRing->GetReadable());
    readers.clear();
    ProcessDataManager::ResizeOutputQueues(queues.mFeedbackQueues, 0);
}

TEST_F(ManagerTest, SetUpAndTearDownAllocateNothing)
{
    mManager.SetSlotNoteParamBase(0, 1000, true);
    for (int index = 0; index < 40; ++index)
        mInputEvents.AddNoteOn(static_cast<std::int16_t>(index % 16), static_cast<std::int16_t>(index), 0.5f, index);
    DataPacket packet{3, 0, 12, const_cast<char*>("engine data")};
    long allocations = 0;
    {
        allocationcounting::AllocationWatch watch;
        for (int block = 0; block < 50; ++block)
        {
            ASSERT_TRUE(SetUpBlock());
            mRecord.dataOut.records = &packet;
            mRecord.dataOut.count = 1;
            mRecord.ParameterOutputStorage()[0] = {7, 0, 0.4f};
            mRecord.parametersOut.count = 1;
            ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
            mOutputEvents.mEvents.clear();
            SlotQueues& queues = mManager.GetSlotQueues(0);
            ParameterOutputEntry entry{};
            while (queues.mParameterOutputQueue.Pop(entry))
            {
            }
            EngineDataMessage message{};
            while (queues.mMessageOutputQueue.Pop(message))
                queues.mMessagePool.ReleasePosition().store(
                    static_cast<std::size_t>(static_cast<std::uint8_t*>(message.mBytes) -
                                             queues.mMessagePool.Buffer()) +
                    message.mSize);
        }
        allocations = watch.Count();
    }
    EXPECT_EQ(0, allocations);
}

TEST_F(ManagerTest, ARestoredStatesSnapshotPlaysInQueueOrderAndALaterOneReplacesIt)
{
    SlotQueues& queues = mManager.GetSlotQueues(0);
    const auto queue = [&](std::int32_t index, float value) {
        ASSERT_TRUE(queues.mParamInputQueue.Push({static_cast<std::int32_t>(kInstrument), index, value}));
    };
    const auto snapshot = [&](std::int32_t index, float value, std::size_t count = 1) {
        std::vector<ParameterInputEntry> values(count, {static_cast<std::int32_t>(kInstrument), index, value});
        mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
    };
    const auto block = [&] { return BlockWithoutHostChanges(); };
    using Entries = std::vector<std::pair<std::int32_t, float>>;

    // Between what was queued before and after it.
    queue(1, 0.125f);
    snapshot(1, 0.5f);
    queue(1, 0.875f);
    EXPECT_EQ(block(), (Entries{{1, 0.125f}, {1, 0.5f}, {1, 0.875f}}));
    EXPECT_TRUE(block().empty());

    // A later state replaces one that has not started; what was queued between them still plays before it.
    snapshot(2, 0.25f);
    queue(2, 0.375f);
    snapshot(2, 0.75f);
    EXPECT_EQ(block(), (Entries{{2, 0.375f}, {2, 0.75f}}));

    // More values than a block holds: the rest, and then what was queued after, play in the next block.
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    snapshot(3, 0.5f, room + 10);
    queue(4, 0.25f);
    Entries first = block();
    EXPECT_EQ(first.size(), room);
    EXPECT_EQ(first.back(), (std::pair<std::int32_t, float>{3, 0.5f}));
    Entries second = block();
    ASSERT_EQ(second.size(), 11u);
    EXPECT_EQ(second.back(), (std::pair<std::int32_t, float>{4, 0.25f}));

    // Played snapshots go back to the message thread and are freed there.
    mManager.timerCallback();
    EXPECT_TRUE(queues.mPlayedSnapshots.IsEmpty());
    EXPECT_EQ(queues.mPendingSnapshot.load(), nullptr);
}

// The notes of a block that plays a restored state. When the block's first frame starts a
// slice (the first block after an activation or a reset), every slice of it takes the state's
// values before its notes, which keep their frames. When its first frames finish a slice begun
// in an earlier block, which took its values there, the notes on those frames move to the
// frame where the block's first slice starts and the later ones keep theirs; in a block that
// ends before that frame the MIDI waits for the next block.
TEST_F(ManagerTest, NotesBesideARestoredStateKeepTheirFramesWhenTheBlockStartsASlice)
{
    const auto restore = [&](float value) {
        std::vector<ParameterInputEntry> values(3, {static_cast<std::int32_t>(kInstrument), 1, value});
        mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
    };
    const auto notes = [&] {
        mInputEvents.mEvents.clear();
        for (const std::int32_t offset : {0, 1, 40})
            mInputEvents.AddNoteOn(0, static_cast<std::int16_t>(60 + offset % 12), 0.5f, offset);
    };
    const auto offsets = [&] {
        std::vector<std::int32_t> found;
        for (std::uint32_t index = 0; index < mRecord.midiIn.count; ++index)
            found.push_back(mRecord.midiIn.records[index].sampleOffset);
        return found;
    };
    // A block as the mixer sets up slot 0's main processor: values, then MIDI.
    const auto setUp = [&] {
        const bool result = mManager.SetUpQuilvaneProcessData(mHost, mRecord, 0, *mHandler, true);
        mManager.SetUpMidi(mHost, mRecord, 0, *mHandler, mSwapState);
        return result;
    };
    const auto valueOf = [&](std::int32_t id) -> std::optional<float> {
        for (std::uint32_t index = 0; index < mRecord.parametersIn.count; ++index)
            if (mRecord.parametersIn.records[index].id == id)
                return mRecord.parametersIn.records[index].value;
        return std::nullopt;
    };

    // The first block after a reset.
    mHandler->Reset();
    ASSERT_EQ(0u, mHandler->GetRebufferizer().GetPendingFrames());
    restore(0.25f);
    notes();
    ASSERT_TRUE(setUp());
    EXPECT_EQ(valueOf(1), std::optional<float>(0.25f));
    EXPECT_EQ(offsets(), (std::vector<std::int32_t>{0, 1, 40}));
    ASSERT_EQ(1, mHandler->Process(mRecord));

    // A block that starts 64 frames on (20 into a slice of 44): its first 24 frames finish
    // that slice, the next starts at frame 24.
    ASSERT_EQ(20u, mHandler->GetRebufferizer().GetPendingFrames());
    restore(0.75f);
    notes();
    ASSERT_TRUE(setUp());
    EXPECT_EQ(valueOf(1), std::optional<float>(0.75f));
    EXPECT_EQ(offsets(), (std::vector<std::int32_t>{24, 24, 40}));
    ASSERT_EQ(1, mHandler->Process(mRecord));

    // A block of 3 frames that starts 40 into a slice: no slice starts in it.
    ASSERT_EQ(40u, mHandler->GetRebufferizer().GetPendingFrames());
    mHost.numSamples = 3;
    restore(0.5f);
    mInputEvents.mEvents.clear();
    mInputEvents.AddNoteOn(0, 60, 0.5f, 0);
    mInputEvents.AddNoteOn(0, 62, 0.5f, 2);
    ASSERT_TRUE(setUp());
    EXPECT_EQ(valueOf(1), std::optional<float>(0.5f));
    EXPECT_TRUE(offsets().empty());
    ASSERT_EQ(1, mHandler->Process(mRecord));
    mHost.numSamples = 64;
    mInputEvents.mEvents.clear();
    ASSERT_TRUE(setUp());
    EXPECT_EQ(offsets(), (std::vector<std::int32_t>{0, 0})) << "at the next block's first frame";

    // A state of the product's size (some 19,000 values) plays in one block: its notes need not
    // wait for a second one.
    mHandler->Reset();
    std::vector<ParameterInputEntry> whole(19000, {static_cast<std::int32_t>(kInstrument), 2, 0.5f});
    mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(whole));
    notes();
    ASSERT_TRUE(setUp());
    EXPECT_EQ(mRecord.parametersIn.count, 19000u);
    EXPECT_EQ(offsets(), (std::vector<std::int32_t>{0, 1, 40}));
}

// A restored state's snapshot waits until the drain's next tick frees it: it keeps its
// values, in order, in a block of 8 bytes a value, however much room the caller's
// record had for values the state might have held.
TEST_F(ManagerTest, APendingSnapshotKeepsItsValuesInNoMoreRoomThanTheyNeed)
{
    SlotQueues& queues = mManager.GetSlotQueues(0);
    // Values of the instrument's continuous parameters 1 to 4, over and over.
    const auto idOf = [](std::size_t index) { return static_cast<std::int32_t>(1 + index % 4); };
    const auto valueOf = [](std::size_t index) { return 0.001f * static_cast<float>(index); };
    constexpr std::size_t kCount = 300;
    std::vector<ParameterInputEntry> values;
    values.reserve(20000);
    for (std::size_t index = 0; index < kCount; ++index)
        values.push_back({static_cast<std::int32_t>(kInstrument), idOf(index), valueOf(index)});
    mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));

    const ParameterSnapshot* pending = queues.mPendingSnapshot.load();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->mInstrumentId, static_cast<std::int32_t>(kInstrument));
    ASSERT_EQ(pending->mValues->size(), kCount);
    EXPECT_EQ(pending->mValues->capacity() * sizeof((*pending->mValues)[0]), kCount * 8u);
    const auto played = BlockWithoutHostChanges();
    ASSERT_EQ(played.size(), kCount);
    for (std::size_t index = 0; index < kCount; ++index)
        ASSERT_EQ(played[index], (std::pair<std::int32_t, float>{idOf(index), valueOf(index)})) << index;
}

// A slot's value table starts in fresh zero pages and its set-up writes only the values
// that are not zero, bit for bit: a page of zeros takes no memory of the process's own. It
// still maps every page, so no processing thread's first read of an entry faults.
TEST_F(ManagerTest, ASlotsValueTableWritesOnlyThePagesOfValuesThatAreNotZero)
{
    constexpr std::uint32_t kManyParameters = 4096;
    constexpr std::uint32_t kManyInstrument = kInstrument + 40;
    static const bool registered = [] {
        InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
        registry.EnsureDescriptorSet(kManyInstrument);
        ParameterDescriptors& set = registry.GetSlotDescriptors(kManyInstrument);
        for (std::uint32_t index = 0; index < kManyParameters; ++index)
        {
            ParameterDescriptor descriptor;
            descriptor.mName = "M" + std::to_string(index);
            set.AddDescriptor(ParameterDescriptors::TargetList::kVst, descriptor, index);
        }
        return true;
    }();
    ASSERT_TRUE(registered);
    const std::uint32_t entriesPerPage = static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE)) / sizeof(float);
    if (kManyParameters % entriesPerPage != 0 || kManyParameters / entriesPerPage < 4)
        GTEST_SKIP() << "the table spans fewer than four whole pages of this machine";
    const std::uint32_t pages = kManyParameters / entriesPerPage;
    const std::uint32_t set = 5;                               // on the first page
    const std::uint32_t negativeZero = 2 * entriesPerPage + 3; // on the third page
    mController.mInstruments[1] = static_cast<std::int32_t>(kManyInstrument);
    mController.mNormalized[MakeVstParamId(1, set)] = 0.5f;
    mController.mNormalized[MakeVstParamId(1, negativeZero)] = -0.0f;
    mManager.InitSlotValues(1);

    const auto [block, bytes] = mManager.SlotValueTableOf(MakeVstParamId(1, 0));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(bytes, kManyParameters * sizeof(float));
    EXPECT_EQ(residentpages::OwnPages(block, bytes), 2u);
    EXPECT_EQ(residentpages::ResidentPages(block, bytes), pages);
    for (std::uint32_t index = 0; index < kManyParameters; ++index)
    {
        const float value = mManager.GetSlotValue(MakeVstParamId(1, index));
        const float expected = index == set ? 0.5f : index == negativeZero ? -0.0f : 0.0f;
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof(float)), 0) << index;
    }

    // A processing thread's store of the zero already there writes no page; another value does.
    mManager.StoreSlotValue(MakeVstParamId(1, 3 * entriesPerPage + 1), 0.0f);
    EXPECT_EQ(residentpages::OwnPages(block, bytes), 2u);
    mManager.StoreSlotValue(MakeVstParamId(1, 3 * entriesPerPage + 1), 0.75f);
    EXPECT_EQ(residentpages::OwnPages(block, bytes), 3u);
    EXPECT_EQ(mManager.GetSlotValue(MakeVstParamId(1, 3 * entriesPerPage + 1)), 0.75f);

    // A set-up again fills the same table whole, zeros included.
    mController.mNormalized[MakeVstParamId(1, set)] = 0.0f;
    mManager.InitSlotValues(1);
    EXPECT_EQ(mManager.SlotValueTableOf(MakeVstParamId(1, 0)).first, block);
    EXPECT_EQ(mManager.GetSlotValue(MakeVstParamId(1, set)), 0.0f);
}

// Every instance of a process restores the same defaults when it starts: their snapshots
// hold one block of values between them. A snapshot whose values differ in any bit, any
// id or their number holds its own, and each plays the values it was given.
TEST_F(ManagerTest, SnapshotsOfTheSameValuesHoldOneBlockAndOthersTheirOwn)
{
    using Entries = std::vector<std::pair<std::int32_t, float>>;
    constexpr std::size_t kCount = 40;
    const auto same = [] {
        std::vector<ParameterInputEntry> values;
        for (std::size_t index = 0; index < kCount; ++index)
            values.push_back({static_cast<std::int32_t>(kInstrument), static_cast<std::int32_t>(1 + index % 4),
                              0.01f * static_cast<float>(index)});
        return values;
    };
    const auto entriesOf = [](const std::vector<ParameterInputEntry>& values) {
        Entries entries;
        for (const ParameterInputEntry& entry : values)
            entries.emplace_back(entry.mParamId, entry.mValue);
        return entries;
    };
    const auto blockOf = [](const ParameterSnapshot* snapshot) {
        Entries entries;
        for (const ParameterSnapshot::Value& value : *snapshot->mValues)
            entries.emplace_back(value.mParamId, value.mValue);
        return entries;
    };
    const auto bitsOf = [](const Entries& entries) {
        std::vector<std::pair<std::int32_t, std::uint32_t>> bits;
        for (const auto& [id, value] : entries)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, &value, sizeof(word));
            bits.emplace_back(id, word);
        }
        return bits;
    };
    struct Case
    {
        const char* mWhat;
        std::function<void(std::vector<ParameterInputEntry>&)> mChange;
        bool mShared;
    };
    const std::vector<Case> cases{
        {"the same values", [](std::vector<ParameterInputEntry>&) {}, true},
        {"a zero's sign", [](std::vector<ParameterInputEntry>& values) { values[0].mValue = -0.0f; }, false},
        {"the last value", [](std::vector<ParameterInputEntry>& values) { values.back().mValue = 0.5f; }, false},
        {"an id", [](std::vector<ParameterInputEntry>& values) { values[7].mParamId = 2; }, false},
        {"one value fewer", [](std::vector<ParameterInputEntry>& values) { values.pop_back(); }, false},
        {"one value more", [](std::vector<ParameterInputEntry>& values) { values.push_back(values.back()); }, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        ProcessDataManager first;
        ProcessDataManager second;
        ProcessDataManager third;
        std::vector<ParameterInputEntry> changed = same();
        test.mChange(changed);
        const Entries expected = entriesOf(changed);
        first.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), same());
        second.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), same());
        third.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(changed));
        const ParameterSnapshot* firstSnapshot = first.GetSlotQueues(0).mPendingSnapshot.load();
        const ParameterSnapshot* secondSnapshot = second.GetSlotQueues(0).mPendingSnapshot.load();
        const ParameterSnapshot* thirdSnapshot = third.GetSlotQueues(0).mPendingSnapshot.load();
        ASSERT_TRUE(firstSnapshot != nullptr && secondSnapshot != nullptr && thirdSnapshot != nullptr);
        EXPECT_EQ(firstSnapshot->mValues, secondSnapshot->mValues);
        EXPECT_EQ(thirdSnapshot->mValues == firstSnapshot->mValues, test.mShared);
        EXPECT_EQ(bitsOf(blockOf(thirdSnapshot)), bitsOf(expected));
        EXPECT_EQ(bitsOf(blockOf(firstSnapshot)), bitsOf(entriesOf(same())));
    }

    // The block outlives the snapshot that made it, for the others that hold it.
    {
        ProcessDataManager other;
        other.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), same());
        mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), same());
        EXPECT_EQ(other.GetSlotQueues(0).mPendingSnapshot.load()->mValues,
                  mManager.GetSlotQueues(0).mPendingSnapshot.load()->mValues);
    }
    EXPECT_EQ(BlockWithoutHostChanges(), entriesOf(same()));
}

// The instance that made a shared block may go while another still plays it: the playing
// side then holds the block's last reference, plays its rest without allocating, and the
// block is freed by the message thread's tick, never on the processing thread.
TEST_F(ManagerTest, AStatePlayingTheLastReferenceOfASharedBlockIsFreedOnTheMessageThread)
{
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const std::vector<ParameterInputEntry> values(room + 10, {static_cast<std::int32_t>(kInstrument), 3, 0.5f});
    std::weak_ptr<const ParameterSnapshot::Values> observed;
    {
        auto other = std::make_unique<ProcessDataManager>();
        other->PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), values);
        mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), values);
        ASSERT_EQ(other->GetSlotQueues(0).mPendingSnapshot.load()->mValues,
                  mManager.GetSlotQueues(0).mPendingSnapshot.load()->mValues);
        observed = mManager.GetSlotQueues(0).mPendingSnapshot.load()->mValues;
        ASSERT_EQ(BlockWithoutHostChanges().size(), room);
        EXPECT_NE(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
        other.reset();
    }
    EXPECT_EQ(observed.use_count(), 1);
    long allocations = 0;
    {
        mRecord.parametersIn.count = 0;
        allocationcounting::AllocationWatch watch;
        mManager.SetUpParams(nullptr, mRecord, 0, *mHandler);
        allocations = watch.Count();
    }
    EXPECT_EQ(allocations, 0);
    ASSERT_EQ(mRecord.parametersIn.count, 10u);
    for (std::uint32_t index = 0; index < mRecord.parametersIn.count; ++index)
    {
        EXPECT_EQ(mRecord.parametersIn.records[index].id, 3);
        EXPECT_EQ(mRecord.parametersIn.records[index].value, 0.5f);
    }
    EXPECT_FALSE(observed.expired()) << "freed on the processing thread";
    EXPECT_TRUE(BlockWithoutHostChanges().empty());
    EXPECT_FALSE(observed.expired()) << "freed on the processing thread";
    mManager.timerCallback();
    EXPECT_TRUE(observed.expired());
}

// A restored state holds more values than one block's list: its rest plays in the next
// blocks. The host's automation of the block that plays its first values is newer than the
// state: it reaches the engine whole, and no value of the state's rest takes its place,
// whether the host's points lie at the block's start or inside it.
TEST_F(ManagerTest, HostAutomationBesideALargeRestoredStateReachesTheEngineAndStays)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    constexpr float kRestored = 0.25f;
    // The host's points of each parameter: its last point's value is the one that stays.
    const std::vector<std::vector<std::int32_t>> cases = {{0}, {37}, {0, 20, 63}};
    for (const std::vector<std::int32_t>& offsets : cases)
    {
        SCOPED_TRACE(offsets.back());
        // The state: P1 over and over, then P2 to P6, beyond the first block's room.
        std::vector<ParameterInputEntry> values(room + 5, {static_cast<std::int32_t>(kInstrument), 1, kRestored});
        for (std::int32_t index = 2; index <= 6; ++index)
            values.push_back({static_cast<std::int32_t>(kInstrument), index, kRestored});
        mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
        ASSERT_TRUE(mManager.GetSlotQueues(0).mParamInputQueue.Size() > 0);

        // The host moves P1 to P5 in the block that starts the state, P6 not at all.
        testsupport::HostParamChanges changes;
        std::map<std::int32_t, float> expected{{6, kRestored}};
        for (std::uint32_t index = 1; index <= 5; ++index)
        {
            std::vector<std::pair<Steinberg::int32, double>> points;
            float value = 0.0f;
            for (const std::int32_t offset : offsets)
            {
                value = 0.05f * static_cast<float>(index) + 0.002f * static_cast<float>(offset);
                points.emplace_back(offset, value);
            }
            changes.mQueues.emplace_back(ParamIdInSlot(index, 0), std::move(points));
            expected[static_cast<std::int32_t>(index)] = value;
        }
        std::map<std::int32_t, float> engine;
        const auto take = [&] {
            for (std::uint32_t index = 0; index < mRecord.parametersIn.count; ++index)
                engine[mRecord.parametersIn.records[index].id] = mRecord.parametersIn.records[index].value;
        };
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(&changes, mRecord, 0, *mHandler);
        take();
        for (int block = 0; block < 3; ++block)
        {
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(nullptr, mRecord, 0, *mHandler);
            take();
        }
        EXPECT_EQ(engine, expected);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
        mManager.timerCallback();
    }
}

/** Blocks of a state played over several: the engine ids' last values, as the engine takes them.
    An id of mDrives sets the ids it names to each value it takes, after it (as the processor's
    own connections forward a value to module parameters). */
class EngineValues
{
public:
    void Take(const ProcessDataWithBuffers& record)
    {
        for (std::uint32_t index = 0; index < record.parametersIn.count; ++index)
        {
            const ParameterChange& entry = record.parametersIn.records[index];
            mValues[entry.id] = entry.value;
            if (const auto driven = mDrives.find(entry.id); driven != mDrives.end())
                for (const std::int32_t id : driven->second)
                    mValues[id] = entry.value;
        }
    }
    std::map<std::int32_t, float> mValues;
    std::map<std::int32_t, std::vector<std::int32_t>> mDrives;
};

// A restored state that waits to play, behind an earlier state still playing or behind its
// own marker (the value queue was full), is older than the host's automation of the blocks
// it waits through: when it plays, the host's values stay.
TEST_F(ManagerTest, HostAutomationWhileARestoredStateWaitsStaysWhenTheStatePlays)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    const auto publish = [&](std::size_t p1Values, float p2) {
        std::vector<ParameterInputEntry> values(p1Values, {kInstrumentId, 1, 0.25f});
        values.push_back({kInstrumentId, 2, p2});
        mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));
    };
    enum class Waits
    {
        kBehindAnUnfinishedState,
        kBehindAFullValueQueue
    };
    for (const Waits waits : {Waits::kBehindAnUnfinishedState, Waits::kBehindAFullValueQueue})
    {
        SCOPED_TRACE(static_cast<int>(waits));
        EngineValues engine;
        const auto block = [&](Steinberg::Vst::IParameterChanges* changes) {
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(changes, mRecord, 0, *mHandler);
            engine.Take(mRecord);
        };
        if (waits == Waits::kBehindAnUnfinishedState)
        {
            // A state of three blocks' values, its first block played.
            publish(2 * room + 5, 0.25f);
            block(nullptr);
        }
        else
            while (mManager.GetSlotQueues(0).PushParamInput({kInstrumentId, 3, 0.5f}))
            {
            }
        // The waiting state, then the host's newer value.
        publish(1, 0.125f);
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(ParamIdInSlot(2, 0), std::vector<std::pair<Steinberg::int32, double>>{{0, 0.875}});
        block(&changes);
        for (int rest = 0; rest < 4; ++rest)
        {
            mManager.timerCallback();
            block(nullptr);
        }
        ASSERT_EQ(engine.mValues.count(2), 1u);
        EXPECT_EQ(engine.mValues[2], 0.875f);
        EXPECT_EQ(engine.mValues[1], 0.25f);
        EXPECT_EQ(mManager.GetSlotQueues(0).mParamInputQueue.Size(), 0u);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
        mManager.timerCallback();
    }
}

// The engine may tie values together: one that drives others sets them each time it takes a
// value (as the processor's velocity amount drives each layer's own). A state played over several
// blocks holds the driven values as well; the host's value of the driving one, given while the
// state plays or waits, still drives them once the state's rest has played, as it does when the
// state fits in one block before it.
TEST_F(ManagerTest, AHostValueThatDrivesOthersStillDrivesThemAfterTheRestOfAState)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    struct Case
    {
        const char* name;
        std::size_t fillers;   // P6 values before the state's P1, P3, P4 and P5
        int hostBlocks;        // blocks from the state's first with the host's points on P1 and P2
        bool waitsForTheQueue; // the state's marker waits for room in a full value queue
        bool replaySplit;      // the second block has room for the first id taken again alone
    };
    const Case cases[] = {
        {"two blocks, the points in the first", room, 1, false, false},
        {"three blocks, the points in the first two", 2 * room, 2, false, false},
        {"waiting, then one block", 16, 1, true, false},
        // The first block plays room - 4 values beside the host's two points; the second plays
        // room - 1 (the state's P1 left out) and has room for one id taken again.
        {"two blocks and the ids taken again over two", (room - 4) + (room - 1) - 3, 1, false, true},
    };
    for (std::size_t caseIndex = 0; caseIndex < std::size(cases); ++caseIndex)
    {
        const Case& test = cases[caseIndex];
        SCOPED_TRACE(test.name);
        // Values of this case alone: none an earlier case left behind can pass for them.
        const float p1 = 0.75f + 0.015625f * static_cast<float>(caseIndex);
        const float p2 = 0.625f + 0.015625f * static_cast<float>(caseIndex);
        if (test.waitsForTheQueue)
            while (mManager.GetSlotQueues(0).PushParamInput({kInstrumentId, 6, 0.5f}))
            {
            }
        std::vector<ParameterInputEntry> values(test.fillers, {kInstrumentId, 6, 0.25f});
        for (const std::int32_t index : {1, 3, 4, 5})
            values.push_back({kInstrumentId, index, 0.25f});
        const std::size_t stateSize = values.size();
        mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));

        EngineValues engine;
        engine.mDrives[1] = {3, 4};
        engine.mDrives[2] = {5};
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(ParamIdInSlot(1, 0), std::vector<std::pair<Steinberg::int32, double>>{{0, p1}});
        changes.mQueues.emplace_back(ParamIdInSlot(2, 0), std::vector<std::pair<Steinberg::int32, double>>{{0, p2}});
        for (int block = 0; block < 6; ++block)
        {
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(block < test.hostBlocks ? &changes : nullptr, mRecord, 0, *mHandler);
            engine.Take(mRecord);
            if (test.replaySplit && block == 1)
            {
                const SlotQueues& queues = mManager.GetSlotQueues(0);
                ASSERT_NE(queues.mPlayingSnapshot, nullptr);
                ASSERT_EQ(queues.mSnapshotCursor, stateSize);
                EXPECT_EQ(engine.mValues[3], p1);
                EXPECT_EQ(engine.mValues[5], 0.25f);
            }
            mManager.timerCallback();
        }
        EXPECT_EQ(engine.mValues,
                  (std::map<std::int32_t, float>{{1, p1}, {2, p2}, {3, p1}, {4, p1}, {5, p2}, {6, 0.25f}}));
        EXPECT_EQ(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
        mManager.timerCallback();
    }
}

// A value the host gives a driven id and one it gives the id driving it, in turn while a state
// plays, end as the host left them: the later one wins, as when the state plays whole first; an id
// given a value again after another counts from its last value.
TEST_F(ManagerTest, DriverAndDrivenSetInTurnWhileAStatePlaysEndAsTheHostLeftThem)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    struct Case
    {
        const char* name;
        // The ids the host moves in the state's first three blocks (0: none) and their values.
        std::array<std::pair<std::int32_t, float>, 3> points;
    };
    const Case cases[] = {
        // P1 drives P3 and P4.
        {"driven first (P3), driver after (P1)", {{{3, 0.5f}, {1, 0.75f}, {0, 0.0f}}}},
        {"driver first (P1), driven after (P3)", {{{1, 0.625f}, {3, 0.375f}, {0, 0.0f}}}},
        {"driver twice", {{{1, 0.4375f}, {1, 0.6875f}, {0, 0.0f}}}},
        {"driven first (P4), driver after (P1)", {{{4, 0.3125f}, {1, 0.5625f}, {0, 0.0f}}}},
        {"driver, driven, driver again", {{{1, 0.625f}, {3, 0.375f}, {1, 0.8125f}}}},
        {"driven, driver, driven again", {{{3, 0.5f}, {1, 0.75f}, {3, 0.1875f}}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<ParameterInputEntry> values(3 * room, {kInstrumentId, 6, 0.25f});
        for (const std::int32_t index : {1, 3, 4, 5})
            values.push_back({kInstrumentId, index, 0.25f});
        mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));
        EngineValues engine;
        engine.mDrives[1] = {3, 4};
        std::map<std::int32_t, float> expected{{6, 0.25f}, {1, 0.25f}, {3, 0.25f}, {4, 0.25f}, {5, 0.25f}};
        for (const auto& [id, value] : test.points)
        {
            if (id == 0)
                continue;
            expected[id] = value;
            if (id == 1)
                expected[3] = expected[4] = value;
        }
        for (int block = 0; block < 7; ++block)
        {
            testsupport::HostParamChanges changes;
            if (block < 3 && test.points[block].first != 0)
                changes.mQueues.emplace_back(
                    ParamIdInSlot(static_cast<std::uint32_t>(test.points[block].first), 0),
                    std::vector<std::pair<Steinberg::int32, double>>{{0, test.points[block].second}});
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(block < 3 ? &changes : nullptr, mRecord, 0, *mHandler);
            engine.Take(mRecord);
            if (block == 2)
            {
                ASSERT_NE(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
            }
            mManager.timerCallback();
        }
        EXPECT_EQ(engine.mValues, expected);
        EXPECT_EQ(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
        mManager.timerCallback();
    }
}

// A resend that runs out of room goes on in the next block, put in order again with what the host
// gave meanwhile: a driving value of that block still drives the id left over.
TEST_F(ManagerTest, AResendThatRunsOverEndsWithTheHostsValuesOfTheBlockBetween)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    // Block 0 plays room - 4 values beside two points; block 1 plays room - 3 (P3 and P5 left
    // out) beside one point and has room for one id sent again.
    std::vector<ParameterInputEntry> values(2 * room - 9, {kInstrumentId, 6, 0.25f});
    for (const std::int32_t index : {1, 3, 4, 5})
        values.push_back({kInstrumentId, index, 0.25f});
    const std::size_t stateSize = values.size();
    mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));
    EngineValues engine;
    engine.mDrives[1] = {3, 4};
    for (int block = 0; block < 6; ++block)
    {
        testsupport::HostParamChanges changes;
        if (block == 0)
        {
            changes.mQueues.emplace_back(ParamIdInSlot(5, 0),
                                         std::vector<std::pair<Steinberg::int32, double>>{{0, 0.125}});
            changes.mQueues.emplace_back(ParamIdInSlot(3, 0),
                                         std::vector<std::pair<Steinberg::int32, double>>{{0, 0.5}});
        }
        if (block == 1)
            changes.mQueues.emplace_back(ParamIdInSlot(1, 0),
                                         std::vector<std::pair<Steinberg::int32, double>>{{0, 0.75}});
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(block < 2 ? &changes : nullptr, mRecord, 0, *mHandler);
        engine.Take(mRecord);
        if (block == 1)
        {
            const SlotQueues& queues = mManager.GetSlotQueues(0);
            ASSERT_NE(queues.mPlayingSnapshot, nullptr);
            ASSERT_EQ(queues.mSnapshotCursor, stateSize);
            EXPECT_EQ(engine.mValues[5], 0.125f);
            EXPECT_EQ(engine.mValues[3], 0.75f);
        }
        // The resend ends in block 2 and leaves no id listed: a later walk goes over none of them.
        if (block == 2)
        {
            EXPECT_EQ(mManager.GetSlotQueues(0).mKeptHead, SlotQueues::kNoKeptId);
        }
        mManager.timerCallback();
    }
    EXPECT_EQ(engine.mValues,
              (std::map<std::int32_t, float>{{1, 0.75f}, {3, 0.75f}, {4, 0.75f}, {5, 0.125f}, {6, 0.25f}}));
    EXPECT_EQ(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
    EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
}

// A later state handed over while an earlier one's resend is deferred (its last values played, the
// ids the host gave it not all sent again): the host's values given before the later state are older
// than its values, and none of them is sent after those; the ones given since are newer and are sent
// again after the later state's last value, even where the earlier state sent them too.
TEST_F(ManagerTest, AStateHandedOverWhileAResendRunsOverEndsWithTheValuesGivenAfterIt)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    struct Case
    {
        const char* name;
        int handedOverBefore; // the block the later state is handed over before
        std::map<std::int32_t, float> expected;
    };
    // The host gives P5 and P3 in the first state's first block, P1 in its second, whose resend
    // runs out of room (P5 sent again, P3 and P1 left), and P2 in the third. P1 drives P3 and
    // P4, P2 drives P5; the later state holds P1 to P5 at 0.375.
    const Case cases[] = {
        {"before the block that runs over: P1 given after it",
         1,
         {{1, 0.75f}, {2, 0.625f}, {3, 0.75f}, {4, 0.75f}, {5, 0.625f}, {6, 0.25f}}},
        {"after the block that runs over: P1 given before it",
         2,
         {{1, 0.375f}, {2, 0.625f}, {3, 0.375f}, {4, 0.375f}, {5, 0.625f}, {6, 0.25f}}},
    };
    const std::pair<std::int32_t, double> hostPoints[3][2] = {{{5, 0.125}, {3, 0.5}}, {{1, 0.75}}, {{2, 0.625}}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Its first block plays room - 4 values beside two points, its second room - 3 (P3 and P5
        // left out) beside one point with room for one id sent again.
        std::vector<ParameterInputEntry> values(2 * room - 9, {kInstrumentId, 6, 0.25f});
        for (const std::int32_t index : {1, 3, 4, 5})
            values.push_back({kInstrumentId, index, 0.25f});
        const std::size_t stateSize = values.size();
        mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));
        EngineValues engine;
        engine.mDrives[1] = {3, 4};
        engine.mDrives[2] = {5};
        for (int block = 0; block < 6; ++block)
        {
            if (block == test.handedOverBefore)
            {
                std::vector<ParameterInputEntry> later;
                for (const std::int32_t index : {1, 2, 3, 4, 5})
                    later.push_back({kInstrumentId, index, 0.375f});
                mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(later));
            }
            testsupport::HostParamChanges changes;
            if (block < 3)
                for (const auto& [index, value] : hostPoints[block])
                    if (index != 0)
                        changes.mQueues.emplace_back(ParamIdInSlot(static_cast<std::uint32_t>(index), 0),
                                                     std::vector<std::pair<Steinberg::int32, double>>{{0, value}});
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(block < 3 ? &changes : nullptr, mRecord, 0, *mHandler);
            engine.Take(mRecord);
            if (block == 1)
            {
                const SlotQueues& queues = mManager.GetSlotQueues(0);
                ASSERT_NE(queues.mPlayingSnapshot, nullptr);
                ASSERT_EQ(queues.mSnapshotCursor, stateSize);
                EXPECT_EQ(engine.mValues[5], 0.125f);
                EXPECT_EQ(engine.mValues[3], 0.75f);
            }
            mManager.timerCallback();
        }
        EXPECT_EQ(engine.mValues, test.expected);
        EXPECT_EQ(mManager.GetSlotQueues(0).mPendingSnapshot.load(), nullptr);
        EXPECT_EQ(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
        mManager.timerCallback();
    }
}

// The marks of what the host changed while a state waited belong to that state alone: a state
// handed over later, inside a block (a host thread restoring while the slot processes) or
// after the earlier state has played out, is newer than them and plays its values whole.
TEST_F(ManagerTest, AStateHandedOverAfterTheHostsChangesTakesNoneOfTheirMarks)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    const auto publish = [&](std::size_t p1Values, float p2) {
        std::vector<ParameterInputEntry> values(p1Values, {kInstrumentId, 1, 0.25f});
        values.push_back({kInstrumentId, 2, p2});
        mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));
    };
    enum class HandedOver
    {
        kInsideTheBlockTheEarlierEnds,
        kAfterTheEarlierPlayedOut
    };
    for (const HandedOver handedOver :
         {HandedOver::kInsideTheBlockTheEarlierEnds, HandedOver::kAfterTheEarlierPlayedOut})
    {
        SCOPED_TRACE(static_cast<int>(handedOver));
        EngineValues engine;
        const auto block = [&](Steinberg::Vst::IParameterChanges* changes) {
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(changes, mRecord, 0, *mHandler);
            engine.Take(mRecord);
        };
        // A state of three blocks' values; the host moves P2 in its second block.
        publish(2 * room + 5, 0.25f);
        block(nullptr);
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(ParamIdInSlot(2, 0), std::vector<std::pair<Steinberg::int32, double>>{{0, 0.875}});
        block(&changes);
        ASSERT_EQ(engine.mValues[2], 0.875f);
        if (handedOver == HandedOver::kInsideTheBlockTheEarlierEnds)
        {
            // The later state arrives while the block that ends the first plays its values
            // (after the block's first query), and plays in that same block.
            mController.mQueriesBeforeHook = 1;
            mController.mOnQuery = [&] { publish(1, 0.125f); };
            block(nullptr);
            EXPECT_FALSE(mController.mOnQuery);
        }
        else
        {
            block(nullptr);
            mManager.timerCallback();
            publish(1, 0.125f);
        }
        for (int rest = 0; rest < 3; ++rest)
        {
            mManager.timerCallback();
            block(nullptr);
        }
        EXPECT_EQ(engine.mValues[2], 0.125f);
        EXPECT_EQ(mManager.GetSlotQueues(0).mPendingSnapshot.load(), nullptr);
        EXPECT_EQ(mManager.GetSlotQueues(0).mPlayingSnapshot, nullptr);
        mManager.timerCallback();
    }
}

// A restored state, then blocks whose host points come with it, as a host's render does, again
// and again: the state takes no more blocks than it needs beside the points, so its last value
// has played by the second block and the host's value stays after it.
TEST_F(ManagerTest, AStateBesideTheHostsFirstPointsPlaysInTheFewestBlocks)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<ParameterInputEntry> values(2 * room - 16, {kInstrumentId, 1, 0.25f});
        values.push_back({kInstrumentId, 3, 0.25f});
        values.push_back({kInstrumentId, 2, 0.25f});
        mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));

        EngineValues engine;
        testsupport::HostParamChanges changes;
        changes.mQueues.emplace_back(ParamIdInSlot(2, 0), std::vector<std::pair<Steinberg::int32, double>>{{0, 0.75}});
        for (int block = 0; block < 2; ++block)
        {
            mRecord.parametersIn.count = 0;
            mManager.SetUpParams(&changes, mRecord, 0, *mHandler);
            engine.Take(mRecord);
        }
        EXPECT_EQ(engine.mValues, (std::map<std::int32_t, float>{{1, 0.25f}, {2, 0.75f}, {3, 0.25f}}));
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(nullptr, mRecord, 0, *mHandler);
        engine.Take(mRecord);
        EXPECT_EQ(engine.mValues[2], 0.75f);
        EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
        mManager.timerCallback();
    }
}

// A macro moved in the block that starts a state too large for one block reaches each of its
// destinations, and the state's rest leaves them at the macro's values.
TEST_F(ManagerTest, AMacroMovedBesideALargeRestoredStateReachesEveryDestinationAndStays)
{
    mPlugIns.GetMainSlots().resize(1);
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    const auto kInstrumentId = static_cast<std::int32_t>(kInstrument);
    mController.mMapped[ParamIdInSlot(5, 0)] = {
        {ParamIdInSlot(2, 0), 0.875f}, {ParamIdInSlot(3, 0), 0.875f}, {ParamIdInSlot(4, 0), 0.875f}};
    std::vector<ParameterInputEntry> values(room + 5, {kInstrumentId, 1, 0.25f});
    for (std::int32_t index = 2; index <= 4; ++index)
        values.push_back({kInstrumentId, index, 0.25f});
    mManager.PublishParameterSnapshot(0, kInstrumentId, std::move(values));

    EngineValues engine;
    testsupport::HostParamChanges changes;
    changes.mQueues.emplace_back(ParamIdInSlot(5, 0), std::vector<std::pair<Steinberg::int32, double>>{{0, 0.5}});
    Steinberg::Vst::IParameterChanges* blockChanges = &changes;
    for (int block = 0; block < 4; ++block)
    {
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(blockChanges, mRecord, 0, *mHandler);
        engine.Take(mRecord);
        blockChanges = nullptr;
    }
    EXPECT_EQ(engine.mValues,
              (std::map<std::int32_t, float>{{1, 0.25f}, {2, 0.875f}, {3, 0.875f}, {4, 0.875f}, {5, 0.5f}}));
    EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kMappableOverflow), 0u);
    EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kParameterInputOverflow), 0u);
    mManager.timerCallback();
}

TEST_F(ManagerTest, ValuesTheMappingsApplyAgainReachTheEngineAtTheNextBlockWithoutAHostChange)
{
    const auto block = [&] { return BlockWithoutHostChanges(); };
    using Entries = std::vector<std::pair<std::int32_t, float>>;
    EXPECT_TRUE(block().empty());
    // A macro's row bent: its destinations' new values, once.
    mController.mReapplied[0] = {{2, 0.25f}, {5, 0.75f}};
    EXPECT_EQ(block(), (Entries{{2, 0.25f}, {5, 0.75f}}));
    EXPECT_TRUE(block().empty());

    // A part's destinations reach the part's engine in that part's pass (its own parameter ids).
    mController.mInstruments[2] = static_cast<std::int32_t>(kInstrument);
    mController.mReapplied[2] = {{ParamIdInSlot(3, 2), 0.5f}};
    EXPECT_TRUE(block().empty());
    EXPECT_EQ(BlockWithoutHostChanges(2), (Entries{{3, 0.5f}}));
    EXPECT_TRUE(BlockWithoutHostChanges(2).empty());

    // A block whose list a restored state fills leaves no room: the values wait for the next
    // block, after the rest of the state.
    const std::size_t room = ProcessDataCapacity::kParameterInput - 1;
    std::vector<ParameterInputEntry> values(room + 10, {static_cast<std::int32_t>(kInstrument), 4, 0.5f});
    mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
    mController.mReapplied[0] = {{2, 0.125f}, {5, 0.375f}};
    const Entries full = block();
    EXPECT_EQ(full.size(), room);
    EXPECT_EQ(std::count(full.begin(), full.end(), std::pair<std::int32_t, float>{2, 0.125f}), 0);
    EXPECT_EQ(mManager.GetDiagnostics().Pending(ProcessingDiagnostics::kMappableOverflow), 1u);
    const Entries next = block();
    ASSERT_EQ(next.size(), 12u);
    EXPECT_EQ(next[10], (std::pair<std::int32_t, float>{2, 0.125f}));
    EXPECT_EQ(next[11], (std::pair<std::int32_t, float>{5, 0.375f}));
    EXPECT_TRUE(block().empty());
}

TEST_F(ManagerTest, EngineValuesFromBeforeARestoredStatePlayedNeverReachTheController)
{
    using Values = std::vector<std::pair<std::uint32_t, float>>;
    const std::uint32_t p2 = ParamIdInSlot(2, 0);
    const auto restore = [&](float value, std::size_t count = 1) {
        std::vector<ParameterInputEntry> values(count, {static_cast<std::int32_t>(kInstrument), 2, value});
        mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
    };
    // One block: its parameter input (snapshots play there), then the engine reports P2.
    const auto block = [&](float reported) {
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(nullptr, mRecord, 0, *mHandler);
        mRecord.ParameterOutputStorage()[0] = {2, 0, reported};
        mRecord.parametersOut.count = 1;
        ASSERT_TRUE(mManager.TearDownQuilvaneProcessData(mRecord, mHost, 0, *mHandler, true));
    };

    // No restore: what the engine reports reaches the controller.
    block(0.25f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.25f}}));

    // The engine reported before it played the restored state: that value is dropped,
    // whether the drain comes before or after the block that plays the state.
    block(0.125f);
    restore(0.75f);
    EXPECT_TRUE(Drained().empty());
    block(0.625f);
    block(0.5f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.625f}, {p2, 0.5f}}));

    // A state larger than one block's input: the block that played only a part reports stale values.
    restore(0.875f, ProcessDataCapacity::kParameterInput + 10);
    block(0.375f);
    block(0.875f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.875f}}));

    // Two states in a row: what the engine reported between them is older than the later one;
    // a state replaced before it played is waited for no longer.
    restore(0.25f);
    block(0.1f);
    restore(0.5f);
    block(0.2f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.2f}}));
    restore(0.25f);
    restore(0.5f);
    block(0.3f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.3f}}));

    // The mark waits for room in a full output queue, and goes before the next value.
    SlotQueues& queues = mManager.GetSlotQueues(0);
    block(0.3f);
    for (std::size_t index = queues.mParameterOutputQueue.Size(); index < 4096; ++index)
        ASSERT_TRUE(queues.mParameterOutputQueue.Push({static_cast<std::int32_t>(p2), 0, 0.0f}));
    restore(0.9f);
    block(0.4f); // neither the mark nor the value has room
    const auto drainedAll = [&] {
        Values all;
        while (!queues.mParameterOutputQueue.IsEmpty())
        {
            const Values tick = Drained();
            all.insert(all.end(), tick.begin(), tick.end());
        }
        return all;
    };
    EXPECT_TRUE(drainedAll().empty());
    block(0.45f);
    EXPECT_EQ(drainedAll(), (Values{{p2, 0.45f}}));

    // A flush drops the state before it plays: the engine's values flow again afterwards.
    restore(0.6f);
    mManager.FlushSlot(0, false);
    block(0.7f);
    EXPECT_EQ(Drained(), (Values{{p2, 0.7f}}));
}

TEST_F(ManagerTest, StatesRestoredOnAHostThreadPlayWhileTheTimerAndTheProcessingRun)
{
    // A host thread restores states and queues values, the message thread's timer tends
    // the snapshots, the processing plays them: the last state restored is what plays last.
    constexpr int kStates = 200;
    std::atomic<bool> hostDone{false};
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        while (!stop.load())
            mManager.timerCallback();
    });
    std::thread host([&] {
        for (int state = 1; state <= kStates; ++state)
        {
            const float value = static_cast<float>(state) / kStates;
            std::vector<ParameterInputEntry> values(3, {static_cast<std::int32_t>(kInstrument), 1, value});
            mManager.PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), std::move(values));
            mManager.GetSlotQueues(0).PushParamInput({static_cast<std::int32_t>(kInstrument), 2, value});
        }
        hostDone.store(true);
    });
    float lastPlayed = -1.0f;
    const auto block = [&] {
        mRecord.parametersIn.count = 0;
        mManager.SetUpParams(nullptr, mRecord, 0, *mHandler);
        for (std::uint32_t index = 0; index < mRecord.parametersIn.count; ++index)
            if (mRecord.parametersIn.records[index].id == 1)
                lastPlayed = mRecord.parametersIn.records[index].value;
    };
    while (!hostDone.load())
        block();
    host.join();
    // What the host restored last plays once its marker is through.
    for (int tries = 0; tries < 1000 && lastPlayed != 1.0f; ++tries)
    {
        block();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    timer.join();
    EXPECT_EQ(lastPlayed, 1.0f);
}

// The queues of the four slot indices are made whole with every manager, most of them for
// slots that never play: a fresh manager's queues of slots 1 to 3 hold a page of their own
// each at most (not a page per ring index set to zero), slot 0's keep the pages of what every
// block reads, and queues whose pages went back carry values as before.
TEST(ProcessDataManagerQueues, AFreshManagersQueuesOfOtherSlotsHoldNoPagesOfZeros)
{
    EnsureDescriptors();
    ProcessDataManager manager;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto* const first = reinterpret_cast<const unsigned char*>(&manager.GetSlotQueues(0));
    const auto* const second = reinterpret_cast<const unsigned char*>(&manager.GetSlotQueues(1));
    const std::size_t slotBytes = sizeof(SlotQueues);
    // The whole pages of slots 1 to 3 (the page slot 0 shares with slot 1 stays slot 0's): a
    // page a slot where its set-up wrote something else than zeros; they held some forty
    // pages of zeros each manager.
    const std::size_t shared = page - reinterpret_cast<std::uintptr_t>(second) % page;
    EXPECT_LE(residentpages::OwnPages(second + shared, 3 * slotBytes - shared), 3u);
    // Slot 0 keeps the pages of what every block reads (the rings' indices and the slot's small
    // state, at the front): its processing never writes one first.
    const SlotQueues& queues0 = manager.GetSlotQueues(0);
    const auto* const everyBlockEnd = reinterpret_cast<const unsigned char*>(&queues0.mKeptListed) + 128;
    const auto everyBlockBytes = static_cast<std::size_t>(everyBlockEnd - first);
    const std::size_t spanned = (reinterpret_cast<std::uintptr_t>(everyBlockEnd) - 1) / page -
                                reinterpret_cast<std::uintptr_t>(first) / page + 1;
    EXPECT_EQ(residentpages::OwnPages(first, everyBlockBytes), spanned);
    for (std::uint32_t slot = 0; slot < ProcessDataManager::kSlotIndexCount; ++slot)
    {
        SlotQueues& slotQueues = manager.GetSlotQueues(slot);
        EXPECT_EQ(slotQueues.mParamInputQueue.Size(), 0u) << slot;
        EXPECT_TRUE(slotQueues.PushParamInput({1, static_cast<std::int32_t>(slot), 0.25f})) << slot;
        EXPECT_EQ(slotQueues.mParamInputQueue.Size(), 1u) << slot;
    }
}

TEST(FillTransportFromHost, TakesTempoPositionAndModeFromTheHost)
{
    using Context = Steinberg::Vst::ProcessContext;
    Context context{};
    context.sampleRate = 48000.0;
    context.tempo = 90.0;
    context.projectTimeMusic = 12.5;
    context.projectTimeSamples = 96000;
    context.state = Context::kPlaying | Context::kTempoValid | Context::kProjectTimeMusicValid;
    Steinberg::Vst::ProcessData host;
    host.processContext = &context;
    host.processMode = Steinberg::Vst::kOffline;
    ProcessDataWithBuffers record;
    FillTransportFromHost(record, host, 9);
    EXPECT_EQ(48000.0f, record.sampleRate);
    EXPECT_EQ(90.0f, record.tempo);
    EXPECT_EQ(1, record.playing);
    EXPECT_EQ(1, record.offline);
    EXPECT_EQ(12.5f, record.songPosition);
    EXPECT_EQ(90.0f, record.header.tempo);

    // Playing without musical time: the position comes from the samples.
    context.state = Context::kPlaying | Context::kTempoValid;
    FillTransportFromHost(record, host, 9);
    EXPECT_FLOAT_EQ(3.0f, record.songPosition);

    // No tempo from the host: 120.
    context.state = 0;
    host.processMode = Steinberg::Vst::kRealtime;
    FillTransportFromHost(record, host, 9);
    EXPECT_EQ(120.0f, record.tempo);
    EXPECT_EQ(0, record.playing);
    EXPECT_EQ(0, record.offline);
}
} // namespace
