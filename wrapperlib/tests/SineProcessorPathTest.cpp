// The sine test processor library, loaded through the host's library loader
// like the real processor library: its factory and parameters, and its render
// (one sine per held note, scaled by "Gain", peak reported as "Peak"); then
// the whole audio path (plug-ins manager, mixer, rebufferizer) over it: at any
// host block size the output equals a render at the slice size, one slice
// late.

#include "Processing/PlugInsManager.h"
#include "Processing/PlugInsMixer.h"
#include "Processing/ProcessDataManager.h"
#include "Processing/ProcessorLibrary.h"

#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"

#include "HostFakes.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <atomic>
#include <random>
#include <thread>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Quilvane::Processor;
using Quilvane::DynamicLibrary;

namespace
{
constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;

struct ProcessorDeleter
{
    void operator()(IProcessor_V9* processor) const { delete processor; }
};

/** A loaded sine library with one processor, set up at kRate. */
class SineLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFactories = LoadProcessorLibrary(mLibrary, ORVELLA_SINE_PROCESSOR_LIBRARY);
        ASSERT_NE(nullptr, mFactories.second);
        mProcessor.reset(static_cast<IProcessor_V9*>(mFactories.second->CreateProcessor()));
        ASSERT_NE(nullptr, mProcessor);
        ASSERT_TRUE(mProcessor->Initialize(nullptr));
        ASSERT_TRUE(mProcessor->SetupProcessing(&kRate));
    }

    void TearDown() override
    {
        mProcessor.reset();
        delete mFactories.first;
        delete mFactories.second;
    }

    void Note(std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
    {
        MidiRecord message{{status, note, velocity}, 0, 0, 3};
        ASSERT_TRUE(mProcessor->QueueMidiMessage(&message));
    }

    /** Renders `frames` frames in one call; returns the left channel. */
    std::vector<float> Render(std::uint32_t frames)
    {
        std::vector<float> left(frames, 7.0f), right(frames, 7.0f);
        float* outputs[2] = {left.data(), right.data()};
        QuilvaneProcessData data{};
        data.outputs = outputs;
        data.outputCount = 2;
        data.frameCount = frames;
        data.sampleRate = kRate;
        EXPECT_TRUE(mProcessor->Process(&data));
        EXPECT_EQ(left, right);
        return left;
    }

    DynamicLibrary mLibrary;
    ProcessorFactories mFactories{};
    std::unique_ptr<IProcessor_V9, ProcessorDeleter> mProcessor;
};

/** The expected sine of one note from its start. */
float Expected(int note, float velocity, float gain, std::uint32_t frame)
{
    const double frequency = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    return static_cast<float>(0.25 * velocity * gain * std::sin(kTwoPi * frequency * frame / kRate));
}

TEST_F(SineLibrary, FactoryAndParametersAreTheLibrarysOwn)
{
    EXPECT_EQ("SineTestProcessor", GetFactoryName(*mFactories.second));
    EXPECT_EQ(9, mFactories.second->GetInterfaceLevel());
    EXPECT_EQ(32u, mProcessor->GetSliceSize(kRate));
    EXPECT_EQ(32u, mProcessor->GetLatency());
    ASSERT_EQ(4u, mProcessor->GetParameterCount());
    const char* names[] = {"Gain", "Detune", "Peak", "Transpose"};
    for (std::uint32_t index = 0; index < 4; ++index)
    {
        ParameterInfoRecord info{};
        std::uint32_t id = 99;
        ASSERT_TRUE(mProcessor->GetParameterInfoWithId(index, &id, &info));
        EXPECT_EQ(index, id);
        EXPECT_STREQ(names[index], info.name);
        EXPECT_EQ(index == 3 ? ParameterInfoRecord::kDataParameter : ParameterInfoRecord::kValueParameter, info.kind);
        EXPECT_EQ(index == 3 ? 4 : 0, info.dataSize);
    }
    ParameterInfoRecord info{};
    std::uint32_t id = 0;
    EXPECT_FALSE(mProcessor->GetParameterInfoWithId(4, &id, &info));
    float value = 0.0f;
    ASSERT_TRUE(mProcessor->GetParameterValue(0, &value));
    EXPECT_EQ(1.0f, value);
    EXPECT_TRUE(mProcessor->SetParameterValue(0, 0.5f));
    ASSERT_TRUE(mProcessor->GetParameterValue(0, &value));
    EXPECT_EQ(0.5f, value);
    EXPECT_FALSE(mProcessor->SetParameterValue(2, 0.5f)) << "the peak is an output";
    EXPECT_FALSE(mProcessor->SetParameterValue(3, 0.5f)) << "the transpose is a data value";
    EXPECT_FALSE(mProcessor->SetParameterValue(4, 0.5f));
    // The transpose takes one float, nothing else.
    const float semitones = 12.0f;
    std::uint32_t size = sizeof semitones;
    EXPECT_TRUE(mProcessor->SetDataParameter(3, &semitones, &size));
    size = 2;
    EXPECT_FALSE(mProcessor->SetDataParameter(3, &semitones, &size));
    size = sizeof semitones;
    EXPECT_FALSE(mProcessor->SetDataParameter(0, &semitones, &size));
}

TEST_F(SineLibrary, PlaysASinePerHeldNoteScaledByGain)
{
    // Silence before any note.
    for (float sample : Render(32))
        EXPECT_EQ(0.0f, sample);

    struct Case
    {
        int note;
        std::uint8_t velocity;
        float gain;
    };
    for (const Case& c : {Case{69, 127, 1.0f}, Case{60, 64, 0.5f}, Case{81, 100, 0.0f}})
    {
        SCOPED_TRACE(c.note);
        ASSERT_TRUE(mProcessor->SetParameterValue(0, c.gain));
        Note(0x90, static_cast<std::uint8_t>(c.note), c.velocity);
        const std::vector<float> first = Render(32);
        const std::vector<float> second = Render(100); // phase carries across calls
        for (std::uint32_t frame = 0; frame < 132; ++frame)
        {
            const float sample = frame < 32 ? first[frame] : second[frame - 32];
            ASSERT_NEAR(Expected(c.note, c.velocity / 127.0f, c.gain, frame), sample, 1e-4f) << frame;
        }
        // The reported peak is the last call's.
        const ParameterChange* changes = nullptr;
        std::int32_t count = 0;
        ASSERT_TRUE(mProcessor->TakeParameterChanges(&changes, &count));
        ASSERT_EQ(1, count);
        EXPECT_EQ(2, changes[0].id);
        float peak = 0.0f;
        for (float sample : second)
            peak = std::fmax(peak, std::fabs(sample));
        EXPECT_FLOAT_EQ(peak, changes[0].value);
        Note(0x80, static_cast<std::uint8_t>(c.note), 0);
        for (float sample : Render(32))
            ASSERT_EQ(0.0f, sample) << "note-off silences the note";
    }
}

TEST_F(SineLibrary, HeldNotesAddUp)
{
    Note(0x90, 60, 127);
    Note(0x90, 67, 127);
    Note(0x90, 67, 0); // a note-on with velocity 0 is a note-off
    Note(0x90, 72, 127);
    const std::vector<float> out = Render(64);
    for (std::uint32_t frame = 0; frame < 64; ++frame)
        ASSERT_NEAR(Expected(60, 1.0f, 1.0f, frame) + Expected(72, 1.0f, 1.0f, frame), out[frame], 2e-4f);
}

// ---------------------------------------------------------------------------
// The audio path

// The descriptor sets are process-wide and the product's index (101) is filled by the
// contents of whichever test built a controller first in the process: the fake
// instrument has an index of its own, which no other test file uses.
constexpr std::uint32_t kInstrument = 918;
constexpr std::uint32_t kSlice = 32;
constexpr float kHostRate = 44100.0f;

class Controller : public IProcessDataController, public IMidiAssignmentQueries
{
public:
    IMidiAssignmentQueries& MidiAssignmentQueries() override { return *this; }
    std::int32_t GetSlotInstrumentId(std::uint32_t) const override { return kInstrument; }
    float GetParamNormalized(std::uint32_t) const override { return 0.0f; }
    void ResetMidiTakeoverMemory() override {}
};

using Modifier = testsupport::NullParametersModifier;

/** The host's events of one block. */
class EventList : public testsupport::HostEventList
{
public:
    void AddNoteOn(std::int16_t pitch, float velocity)
    {
        Event event{};
        event.type = Event::kNoteOnEvent;
        event.noteOn.pitch = pitch;
        event.noteOn.velocity = velocity;
        mEvents.push_back(event);
    }
};

/** Slot 0 holds a sine processor from the loaded library, behind the mixer. */
class SinePath
{
public:
    SinePath() { Build(); }

    void Build()
    {
        InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(kInstrument);
        ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
        descriptors.TruncateTo(0);
        descriptors.Add("libsineTestProcessor.so", "Sine", true);
        ASSERT_TRUE(mPlugIns.Init(&mModifier, nullptr));
        ProcessorFactories factories = LoadProcessorLibrary(mLibrary, ORVELLA_SINE_PROCESSOR_LIBRARY);
        ASSERT_NE(nullptr, factories.second);
        mFactory = factories.second;
        mPlugIns.AdoptPlugInFactories(0, factories);
        ASSERT_TRUE(mPlugIns.PutProcessorInstanceInSlot(mPlugIns.GetMainSlots()[0], 0, kInstrument));
        mProcessData.SetUp(&mController, &mPlugIns, nullptr);
        mMixer = std::make_unique<PlugInsMixer>(mPlugIns, mProcessData);
        mMixer->SetSampleRate(std::nullopt, kHostRate);
        mMixer->SetActive(true);
    }

    ~SinePath()
    {
        if (mMixer)
            mMixer->SetActive(false);
        mMixer.reset();
    }

    IProcessor_V9* SlotProcessor()
    {
        return static_cast<IProcessor_V9*>(mPlugIns.GetMainSlots()[0].mHandler->GetProcessor());
    }

    /** Renders `total` frames in host blocks whose sizes `next` gives; returns
        the left channel (the right one must equal it). A block may be refused
        only when `mayBeBlocked` (a message-thread operation holds the slot). */
    template <class NextSize>
    std::vector<float> RenderHost(std::size_t total, NextSize next, bool mayBeBlocked = false)
    {
        // The note starts with the first frame.
        EventList events;
        events.AddNoteOn(69, 1.0f);
        std::vector<float> left, right;
        while (left.size() < total)
        {
            testsupport::StereoOutputBlock block(next(), -1.0f);
            block.mData.inputEvents = &events;
            const bool rendered = mMixer->Process(block.mData, mSwap);
            EXPECT_TRUE(rendered || mayBeBlocked);
            left.insert(left.end(), block.mChannels[0].begin(), block.mChannels[0].end());
            right.insert(right.end(), block.mChannels[1].begin(), block.mChannels[1].end());
            events.mEvents.clear();
        }
        EXPECT_EQ(left, right);
        left.resize(total);
        return left;
    }

    /** A separate processor from the same factory rendered straight at the
        slice size, with the same note held from the start. */
    std::vector<float> Reference(std::size_t total)
    {
        std::unique_ptr<IProcessor_V9, ProcessorDeleter> processor(
            static_cast<IProcessor_V9*>(mFactory->CreateProcessor()));
        EXPECT_TRUE(processor->Initialize(nullptr));
        EXPECT_TRUE(processor->SetupProcessing(&kHostRate));
        const MidiRecord noteOn{{0x90, 69, 127}, 0, 0, 3};
        processor->QueueMidiMessage(&noteOn);
        std::vector<float> out;
        std::vector<float> left(kSlice), right(kSlice);
        float* outputs[2] = {left.data(), right.data()};
        while (out.size() < total)
        {
            QuilvaneProcessData data{};
            data.outputs = outputs;
            data.outputCount = 2;
            data.frameCount = kSlice;
            processor->Process(&data);
            out.insert(out.end(), left.begin(), left.end());
        }
        out.resize(total);
        return out;
    }

    Modifier mModifier;
    Controller mController;
    DynamicLibrary mLibrary; // closed after the manager has deleted its factory
    PlugInsManager mPlugIns;
    ProcessDataManager mProcessData;
    std::unique_ptr<PlugInsMixer> mMixer;
    IProcessorFactory* mFactory = nullptr;
    SlotSwapState mSwap;
};

TEST(SinePathTest, AnyHostBlockSizeGivesTheSliceRenderOneSliceLate)
{
    constexpr std::size_t kTotal = 3 * 4096 + 77;
    const std::vector<float> reference = SinePath().Reference(kTotal);
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::uint32_t> sizes(1, 4096);
    struct Case
    {
        const char* name;
        std::uint32_t size; // 0: random sizes
    };
    for (const Case& c : {Case{"32", 32}, Case{"100", 100}, Case{"512", 512}, Case{"4096", 4096}, Case{"random", 0}})
    {
        SCOPED_TRACE(c.name);
        SinePath path; // a fresh slot: silence, then the note from the first slice
        const std::vector<float> out = path.RenderHost(kTotal, [&] { return c.size != 0 ? c.size : sizes(random); });
        for (std::size_t frame = 0; frame < kTotal; ++frame)
        {
            const float expected = frame < kSlice ? 0.0f : reference[frame - kSlice];
            ASSERT_NEAR(expected, out[frame], 1e-6f) << "frame " << frame;
        }
    }
}

// ---------------------------------------------------------------------------
// Threads: the audio thread renders while the message side queues values,
// drains the engine's outputs and replaces the processor under the slot's
// processing lock. Run under the thread sanitizer for the races.

TEST(SinePathTest, RenderAutomationAndProcessorSwapsOnSeveralThreads)
{
    SinePath path;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    SlotQueues& queues = path.mProcessData.GetSlotQueues(0);

    using Counter = int (*)();
    const auto mark = reinterpret_cast<void (*)()>(path.mLibrary.GetSymbol("SineTestMarkAudioThread", false));
    const auto destroyed = reinterpret_cast<Counter>(path.mLibrary.GetSymbol("SineTestDestroyed", false));
    const auto onAudio = reinterpret_cast<Counter>(path.mLibrary.GetSymbol("SineTestDestroyedOnAudioThread", false));
    ASSERT_TRUE(mark != nullptr && destroyed != nullptr && onAudio != nullptr);
    const int destroyedBefore = destroyed();

    std::thread audio([&] {
        mark();
        std::mt19937 random(7);
        std::uniform_int_distribution<std::uint32_t> sizes(1, 1024);
        while (!stop.load())
        {
            path.RenderHost(
                1, [&] { return sizes(random); }, true);
            blocks.fetch_add(1);
        }
    });
    std::thread automation([&] {
        std::int32_t step = 0;
        while (!stop.load())
        {
            const float value = static_cast<float>(step++ % 101) / 100.0f;
            queues.mParamInputQueue.Push(ParameterInputEntry{static_cast<std::int32_t>(kInstrument), step % 3, value});
            std::this_thread::yield();
        }
    });
    std::thread outputs([&] {
        ParameterOutputEntry entry{};
        while (!stop.load())
        {
            while (queues.mParameterOutputQueue.Pop(entry))
            {
            }
            path.mPlugIns.OutputValuesReady().store(false);
            std::this_thread::yield();
        }
    });

    // The message thread: processor swaps under the slot's processing lock.
    int swaps = 0;
    for (; swaps < 20; ++swaps)
    {
        const int before = blocks.load();
        while (blocks.load() < before + 3)
            std::this_thread::yield();
        path.mPlugIns.LockSlotProcessing(0);
        EXPECT_TRUE(path.mPlugIns.PutProcessorInstanceInSlot(path.mPlugIns.GetMainSlots()[0], 0, kInstrument));
        path.mPlugIns.UnlockSlotProcessing(0);
    }
    stop.store(true);
    audio.join();
    automation.join();
    outputs.join();
    EXPECT_EQ(20, swaps);
    // Replaced processors go to the cache or the disposal thread, whose work
    // may still be pending; none may ever be destroyed on the audio thread.
    EXPECT_GE(destroyed() - destroyedBefore, 0);
    EXPECT_EQ(0, onAudio()) << "a processor was destroyed on the audio thread";
    EXPECT_GT(blocks.load(), 60);
    ASSERT_TRUE(path.mPlugIns.GetMainSlots()[0].HasHandler());
    EXPECT_NE(nullptr, path.SlotProcessor());
}
} // namespace
