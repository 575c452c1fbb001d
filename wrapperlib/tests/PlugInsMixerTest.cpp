// The plug-ins mixer over real handlers of in-process processors: the other
// slots summed into slot 0's inputs on the audio thread and on the worker,
// one-slot products, refused and blocked blocks, the outgoing processor of a
// swapping slot, the published load, output-value polling and the transport's
// takeover reset.

#include "Processing/IPerformanceManager.h"
#include "Processing/PlugInsManager.h"
#include "Processing/PlugInsMixer.h"
#include "Processing/ProcessDataManager.h"

#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"

#include "FakeProcessor.h"
#include "HostFakes.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include "../../basictools/tests/ResidentPages.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Quilvane::WrapperLib;

namespace
{
// The descriptor sets are process-wide and the product's index (101) is filled by the
// contents of whichever test built a controller first in the process: the fake
// instrument has an index of its own, which no other test file uses.
constexpr std::uint32_t kMixerInstrument = 917;

/** A sample's bits: 0 for +0 only. */
std::uint32_t MixerSampleBits(float sample)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

/** Writes its constant plus the sum of its inputs (channel c gets inputs c,
    c + 2, ...) into both outputs. */
class ConstantProcessor : public testsupport::FakeProcessor
{
public:
    ConstantProcessor(float constant, std::int32_t inputs) : mConstant(constant) { mInfo.inputCount = inputs; }
    bool Process(Quilvane::Processor::QuilvaneProcessData* data) override
    {
        const auto entered = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - entered < mSpin)
        {
        }
        for (std::uint32_t input = 0; input < data->inputCount && input < 4; ++input)
            for (std::uint32_t frame = 0; frame < data->frameCount; ++frame)
                mInputBits[input] |= MixerSampleBits(data->inputs[input][frame]);
        for (std::uint32_t channel = 0; channel < data->outputCount; ++channel)
        {
            for (std::uint32_t frame = 0; frame < data->frameCount; ++frame)
            {
                float sum = mConstant;
                for (std::uint32_t input = channel; input < data->inputCount; input += 2)
                    sum += data->inputs[input][frame];
                data->outputs[channel][frame] = sum;
            }
        }
        mSpent += std::chrono::steady_clock::now() - entered;
        return true;
    }
    float mConstant;
    /** How long each render call lasts at least, and how long the calls lasted in all. */
    std::chrono::nanoseconds mSpin{0};
    std::chrono::steady_clock::duration mSpent{0};
    /** The bits of every frame each input held, or-ed together: 0 while every
        frame read was +0. */
    std::uint32_t mInputBits[4] = {};
};

class ConstantFactory : public testsupport::FakeFactory
{
public:
    ConstantFactory(float constant, std::int32_t inputs) : mConstant(constant), mInputs(inputs) {}
    Quilvane::Processor::IProcessor* CreateProcessor() override
    {
        auto* processor = new ConstantProcessor(mConstant, mInputs);
        processor->AddParameters(8);
        mLastConstant = processor;
        return processor;
    }
    float mConstant;
    std::int32_t mInputs;
    ConstantProcessor* mLastConstant = nullptr;
};

class MixerController : public IProcessDataController, public IMidiAssignmentQueries
{
public:
    IMidiAssignmentQueries& MidiAssignmentQueries() override { return *this; }
    std::int32_t GetSlotInstrumentId(std::uint32_t) const override { return kMixerInstrument; }
    float GetParamNormalized(std::uint32_t) const override { return 0.0f; }
    void ResetMidiTakeoverMemory() override { ++mTakeoverResets; }
    int mTakeoverResets = 0;
};

using MixerModifier = testsupport::NullParametersModifier;

class Statistics : public IPerformanceManager
{
public:
    void RecordValue(const std::string&, const std::string&, float) override {}
    bool IsRecordingStatistics() override { return mRecording; }
    bool mRecording = true;
    bool PushAudioStatistics(const AudioStatistics& statistics) override
    {
        mLast = statistics;
        ++mPushed;
        return true;
    }
    AudioStatistics mLast;
    int mPushed = 0;
};

class MixerTest : public ::testing::Test
{
protected:
    /** The manager starts its drain timer with no toolkit running, which makes the toolkit's
        timer thread, never started without a message loop: it is taken back once the manager
        is gone, or no timer of this process would fire in a later run of the toolkit. */
    struct TimerThreadTakenBack
    {
        ~TimerThreadTakenBack()
        {
            if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
                juce::DeletedAtShutdown::deleteAll();
        }
    } mTimerThreadTakenBack; // first: it goes after the manager

    void Build(std::uint32_t slots)
    {
        InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(kMixerInstrument);
        ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
        descriptors.TruncateTo(0);
        for (std::uint32_t slot = 0; slot < slots; ++slot)
            descriptors.Add("lib" + std::to_string(slot) + ".so", "P" + std::to_string(slot), slot == 0);
        ASSERT_TRUE(mPlugIns.Init(&mModifier, nullptr));
        const float constants[] = {0.0f, 0.25f, 0.5f};
        for (std::uint32_t slot = 0; slot < slots; ++slot)
        {
            mFactories[slot] = new ConstantFactory(constants[slot], slot == 0 ? 4 : 0);
            mPlugIns.AdoptPlugInFactories(static_cast<std::int32_t>(slot), {nullptr, mFactories[slot]});
            ASSERT_TRUE(mPlugIns.PutProcessorInstanceInSlot(mPlugIns.GetMainSlots()[slot],
                                                            static_cast<std::int32_t>(slot), kMixerInstrument));
        }
        mProcessData.SetUp(&mController, &mPlugIns, nullptr);
        mMixer = std::make_unique<PlugInsMixer>(mPlugIns, mProcessData);
        mMixer->SetSampleRate(std::nullopt, 44100.0f);

        for (int channel = 0; channel < 2; ++channel)
        {
            mOutput[channel].assign(PlugInsMixer::kMaxFrames, -1.0f);
            mPointers[channel] = mOutput[channel].data();
        }
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mHost.numOutputs = 1;
        mHost.outputs = &mBus;
        mHost.numSamples = 256;
    }

    void TearDown() override
    {
        if (mMixer)
            mMixer->SetActive(false);
        mMixer.reset();
    }

    /** Runs blocks; true when every frame of the last one holds `value` on both channels. */
    bool Renders(float value, int blocks = 3)
    {
        for (int block = 0; block < blocks; ++block)
            mMixer->Process(mHost, mSwap);
        for (int channel = 0; channel < 2; ++channel)
            for (Steinberg::int32 frame = 0; frame < mHost.numSamples; ++frame)
                if (std::fabs(mOutput[channel][static_cast<std::size_t>(frame)] - value) > 1e-6f)
                    return false;
        return true;
    }

    MixerModifier mModifier;
    MixerController mController;
    PlugInsManager mPlugIns;
    ProcessDataManager mProcessData;
    std::unique_ptr<PlugInsMixer> mMixer;
    ConstantFactory* mFactories[3] = {};
    SlotSwapState mSwap;
    std::vector<float> mOutput[2];
    float* mPointers[2] = {};
    Steinberg::Vst::AudioBusBuffers mBus{};
    Steinberg::Vst::ProcessData mHost{};
};

TEST_F(MixerTest, TheOtherSlotsFeedSlotZeroOnEitherThread)
{
    Build(3);
    mMixer->SetActive(true);
    EXPECT_TRUE(mMixer->IsWorkerRunning());
    EXPECT_TRUE(Renders(0.75f)) << "slot 1 (0.25) and slot 2 (0.5) through slot 0";

    mSwap.mParallelRendering = true;
    EXPECT_TRUE(Renders(0.75f));
    mHost.numSamples = 4096;
    EXPECT_TRUE(Renders(0.75f, 2));
    EXPECT_TRUE(mSwap.mReady[0] && mSwap.mReady[1] && mSwap.mReady[2]);

    mMixer->SetActive(false);
    EXPECT_FALSE(mMixer->IsWorkerRunning());
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        EXPECT_EQ(0, mPlugIns.ProcessingLock(slot).load());
        EXPECT_EQ(0, mPlugIns.SwapLock(slot).load());
    }
}

TEST_F(MixerTest, OneSlotRunsWithoutWorkerOrMixing)
{
    Build(1);
    mMixer->SetActive(true);
    EXPECT_FALSE(mMixer->IsWorkerRunning());
    EXPECT_TRUE(Renders(0.0f));
}

// Every block a host may send plays, on one thread or two, whether or not it is longer
// than the processors' slices or than blocks used to be.
TEST_F(MixerTest, BlocksOfAnyLengthUpToTheLongestPlayEveryFrame)
{
    Build(3);
    mMixer->SetActive(true);
    for (const bool parallel : {false, true})
        for (const std::uint32_t frames :
             {1u, 17u, 4095u, 4096u, 4097u, 5000u, 8192u, 16384u, PlugInsMixer::kMaxFrames})
        {
            SCOPED_TRACE(std::to_string(frames) + (parallel ? " on two threads" : " on one thread"));
            mSwap.mParallelRendering = parallel;
            mHost.numSamples = static_cast<Steinberg::int32>(frames);
            // A block of one frame hands out the frame of the slice before; three slices at least.
            EXPECT_TRUE(Renders(0.75f, frames < 64 ? 400 : 3)) << "slot 1 (0.25) and slot 2 (0.5) through slot 0";
        }
    EXPECT_EQ(0u, mProcessData.GetDiagnostics().Pending(ProcessingDiagnostics::kBlockTooLarge));
}

TEST_F(MixerTest, OversizedBlocksAreRefusedAndBlockedSlotsSkipped)
{
    Build(3);
    mMixer->SetActive(true);
    mHost.numSamples = static_cast<Steinberg::int32>(PlugInsMixer::kMaxFrames + 1);
    EXPECT_FALSE(mMixer->Process(mHost, mSwap));
    EXPECT_EQ(-1.0f, mOutput[0][0]);
    EXPECT_EQ(1u, mProcessData.GetDiagnostics().Pending(ProcessingDiagnostics::kBlockTooLarge));
    mHost.numSamples = static_cast<Steinberg::int32>(PlugInsMixer::kMaxFrames);
    EXPECT_TRUE(mMixer->Process(mHost, mSwap));

    // A message-thread operation holds slot 0: the block does nothing.
    mHost.numSamples = 256;
    mOutput[0].assign(8192, -1.0f);
    mPlugIns.LockSlotProcessing(0);
    EXPECT_FALSE(mMixer->Process(mHost, mSwap));
    EXPECT_EQ(-1.0f, mOutput[0][0]);
    EXPECT_FALSE(mSwap.mReady[0]);
    mPlugIns.UnlockSlotProcessing(0);
    EXPECT_TRUE(Renders(0.75f));
}

TEST_F(MixerTest, APreparingSlotZeroPlaysItsOutgoingProcessorOnly)
{
    Build(1);
    mMixer->SetActive(true);
    mSwap.mSlotState[0] = SlotSwapState::kPreparing;

    // Without an outgoing processor nothing plays and the fade starts.
    mSwap.mFadeStartRequest = 1;
    EXPECT_FALSE(mMixer->Process(mHost, mSwap));
    EXPECT_EQ(0, mSwap.mFadeStartRequest);
    EXPECT_EQ(1, mSwap.mFadeState[0]);
    EXPECT_EQ(1.0f, mSwap.mFadeGain[0]);

    mSwap.mFadeState[0] = 0;
    auto* outgoing = new ConstantFactory(0.9f, 0);
    mPlugIns.AdoptPlugInFactories(5, {nullptr, outgoing});
    ASSERT_TRUE(mPlugIns.CreateProcessorInstance(mPlugIns.GetOutgoingSlots()[0], 5, kMixerInstrument, false));
    EXPECT_TRUE(Renders(0.9f));
    EXPECT_EQ(0, mSwap.mFadeState[0]);
}

TEST_F(MixerTest, LoadIsPublishedEveryHalfSecondOfAudio)
{
    Build(1);
    mMixer->SetSampleRate(std::nullopt, 48000.0f);
    // The load's parameter is an internal one: its id has bit 31 set.
    const auto cpu = static_cast<std::int32_t>(0x80000000u | 77u);
    mMixer->SetCpuLoadParamId(cpu);
    Statistics statistics;
    mMixer->SetPerformanceManager(&statistics);
    mMixer->SetActive(true);
    mHost.numSamples = 512;
    SlotQueues& queues = mProcessData.GetSlotQueues(0);
    auto published = [&queues] {
        ParameterOutputEntry entry{};
        bool found = false;
        while (queues.mParameterOutputQueue.Pop(entry))
            found = found || entry.mParamId == cpu;
        return found;
    };
    for (int block = 1; block <= 46; ++block)
        mMixer->Process(mHost, mSwap);
    EXPECT_FALSE(published());
    mMixer->Process(mHost, mSwap);
    EXPECT_TRUE(published()) << "the 47th block of 512 frames at 48 kHz";
    EXPECT_GE(mMixer->GetPublishedLoad(), 0.0f);
    EXPECT_EQ(47, statistics.mPushed);
    EXPECT_EQ(512, statistics.mLast.mFrameCount);
    EXPECT_EQ(48000.0f, statistics.mLast.mSampleRate);
}

TEST_F(MixerTest, TheLanesRenderCostsReachTheStatisticsOnlyWhileTheyRecord)
{
    // A block that records statistics times its lanes and hands their costs on; one that
    // records none pushes nothing, and a recording that starts again times its first block.
    Build(1);
    mMixer->SetSampleRate(std::nullopt, 48000.0f);
    Statistics statistics;
    mMixer->SetPerformanceManager(&statistics);
    mMixer->SetActive(true);
    mHost.numSamples = 512;
    for (const bool recording : {true, false, true})
    {
        statistics.mRecording = recording;
        const int pushedBefore = statistics.mPushed;
        statistics.mLast = AudioStatistics{};
        mMixer->Process(mHost, mSwap);
        EXPECT_EQ(recording ? pushedBefore + 1 : pushedBefore, statistics.mPushed) << recording;
        if (recording)
        {
            EXPECT_GT(statistics.mLast.mLaneCosts[0], 0.0f) << "slot 0's lane was timed";
            EXPECT_GT(statistics.mLast.mProcessingMilliseconds, 0.0f);
        }
    }
}

TEST_F(MixerTest, TheBlocksLoadAndCostsAreTheTimesTheBlocksTook)
{
    // Each block's time, its lane's cost and the smoothed load come from the time-stamp
    // counter: each lies between what the steady clock measured inside the processor's
    // render calls and what it measured around the whole block (within the counter's
    // calibration against that clock), however many frames a block holds.
    Build(1);
    mMixer->SetSampleRate(std::nullopt, 48000.0f);
    Statistics statistics;
    mMixer->SetPerformanceManager(&statistics);
    mMixer->SetActive(true);
    ConstantProcessor& processor = *mFactories[0]->mLastConstant;
    processor.mSpin = std::chrono::microseconds(150);
    constexpr double kCalibration = 0.05;
    double lowest = 0.0;
    double highest = 0.0;
    for (const Steinberg::int32 frames : {1, 7, 64, 512, 4096, 37, 512})
    {
        SCOPED_TRACE(frames);
        mHost.numSamples = frames;
        processor.mSpent = {};
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(mMixer->Process(mHost, mSwap));
        const auto after = std::chrono::steady_clock::now();
        const double inside = std::chrono::duration<double, std::milli>(processor.mSpent).count();
        const double around = std::chrono::duration<double, std::milli>(after - before).count();
        if (frames >= 64)
        {
            EXPECT_GT(inside, 0.14) << "the processor rendered at least once";
        }
        const double block = statistics.mLast.mProcessingMilliseconds;
        EXPECT_GE(block, inside * (1.0 - kCalibration));
        EXPECT_LE(block, around * (1.0 + kCalibration));
        // Microseconds a frame, of whole nanoseconds.
        const double lane = static_cast<double>(statistics.mLast.mLaneCosts[0]) * frames * 1e-3;
        EXPECT_GE(lane, inside * (1.0 - kCalibration) - 1e-6 * frames);
        EXPECT_LE(lane, block * (1.0 + kCalibration));
        const double seconds = frames / 48000.0;
        lowest = 0.1 * inside * 1e-3 / seconds + 0.9 * lowest;
        highest = 0.1 * around * 1e-3 / seconds + 0.9 * highest;
        EXPECT_GE(mMixer->GetSmoothedLoad(), lowest * (1.0 - kCalibration));
        EXPECT_LE(mMixer->GetSmoothedLoad(), highest * (1.0 + kCalibration));
    }
}

TEST_F(MixerTest, OutputValuesArePolledAboutEveryThirtyMilliseconds)
{
    Build(1);
    EXPECT_EQ(1323, mMixer->GetPollingPeriod());
    mMixer->SetActive(true);
    OutputValueItem item;
    item.mEngineId = 1;
    mPlugIns.GetBackOutputValues()[0].mAlwaysPolled.push_back(item);
    mFactories[0]->mLastConstant->mValues[1] = 0.42f;
    mHost.numSamples = 512;

    struct Case
    {
        Steinberg::int32 mMode;
        std::int32_t mHostKind;
        bool mPolled;
    };
    const Case cases[] = {{Steinberg::Vst::kRealtime, 0, true},
                          {Steinberg::Vst::kOffline, 0, false},
                          {Steinberg::Vst::kOffline, 4, true}};
    for (const Case& test : cases)
    {
        mHost.processMode = test.mMode;
        mSwap.mHostKind = test.mHostKind;
        mPlugIns.OutputValuesReady().store(false);
        mMixer->SetSampleRate(std::nullopt, 44100.0f);
        mMixer->Process(mHost, mSwap);
        mMixer->Process(mHost, mSwap);
        EXPECT_FALSE(mPlugIns.OutputValuesReady().load()) << "1024 frames are not yet 30 ms";
        mMixer->Process(mHost, mSwap);
        EXPECT_EQ(test.mPolled, mPlugIns.OutputValuesReady().load()) << test.mMode << " " << test.mHostKind;
    }
    float polled = 0.0f;
    mPlugIns.ReadOutputValues([&polled](const std::vector<SlotOutputValues>& front) {
        polled = front[0].mAlwaysPolled[0].mValue.GetFloat();
    });
    EXPECT_FLOAT_EQ(0.42f, polled);
}

TEST_F(MixerTest, TheTakeoverMemoryIsResetWhenTheTransportStarts)
{
    Build(1);
    mMixer->SetActive(true);
    Steinberg::Vst::ProcessContext context{};
    mHost.processContext = &context;
    const bool playing[] = {false, true, true, false, true};
    for (const bool play : playing)
    {
        context.state = play ? Steinberg::Vst::ProcessContext::kPlaying : 0;
        mMixer->Process(mHost, mSwap);
    }
    EXPECT_EQ(2, mController.mTakeoverResets);
}
} // namespace

// Silence is reported only where slot 0's processor alone wrote the host's one output
// bus, with no fade on it: an outgoing processor sounding, a fade, a second bus or a bus
// the processor does not write each keep the report off, and it comes back after them.
TEST_F(MixerTest, SilenceIsReportedOnlyWhereSlotZeroAloneWroteTheOneOutputBus)
{
    Build(1);
    mMixer->SetActive(true);
    auto* outgoing = new ConstantFactory(0.9f, 0);
    mPlugIns.AdoptPlugInFactories(5, {nullptr, outgoing});
    ASSERT_TRUE(mPlugIns.CreateProcessorInstance(mPlugIns.GetOutgoingSlots()[0], 5, kMixerInstrument, false));
    std::vector<float> third(8192, -1.0f);
    std::vector<float> second[2] = {std::vector<float>(8192, -1.0f), std::vector<float>(8192, -1.0f)};
    float* secondPointers[2] = {second[0].data(), second[1].data()};
    float* threePointers[3] = {mPointers[0], mPointers[1], third.data()};
    Steinberg::Vst::AudioBusBuffers buses[2] = {mBus, mBus};
    buses[1].channelBuffers32 = secondPointers;

    enum class Change
    {
        kNone,
        kOutgoingSounding,
        kFade,
        kTwoBuses,
        kMono,
        kThreeChannels,
    };
    struct Row
    {
        const char* mCause;
        Change mChange;
        float mHeard;
        bool mSilenceReported;
    };
    const Row rows[] = {
        {"slot 0 alone, silent", Change::kNone, 0.0f, true},
        {"the outgoing processor sounding in a swap", Change::kOutgoingSounding, 0.9f, false},
        {"silent after the swap", Change::kNone, 0.0f, true},
        {"a fade on slot 0", Change::kFade, 0.0f, false},
        {"silent after the fade", Change::kNone, 0.0f, true},
        {"two output buses", Change::kTwoBuses, 0.0f, false},
        {"one bus again", Change::kNone, 0.0f, true},
        {"a mono bus", Change::kMono, 0.0f, true},
        {"a bus of three channels, not written", Change::kThreeChannels, -1.0f, false},
        {"silent at the end", Change::kNone, 0.0f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        mSwap = SlotSwapState{};
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mHost.numOutputs = 1;
        mHost.outputs = &mBus;
        switch (row.mChange)
        {
        case Change::kOutgoingSounding:
            mSwap.mSlotState[0] = SlotSwapState::kSwapping;
            mSwap.mSwapMode = 1;
            break;
        case Change::kFade:
            mSwap.mFadeState[0] = 1;
            mSwap.mFadeGain[0] = 1.0f;
            break;
        case Change::kTwoBuses:
            mHost.numOutputs = 2;
            mHost.outputs = buses;
            break;
        case Change::kMono:
            mBus.numChannels = 1;
            break;
        case Change::kThreeChannels:
            mBus.numChannels = 3;
            mBus.channelBuffers32 = threePointers;
            break;
        case Change::kNone:
            break;
        }
        for (std::vector<float>& channel : mOutput)
            std::fill(channel.begin(), channel.end(), -1.0f);
        ASSERT_TRUE(mMixer->Process(mHost, mSwap));
        for (Steinberg::int32 channel = 0; channel < std::min(2, mBus.numChannels); ++channel)
            EXPECT_EQ(row.mHeard, mOutput[channel][100]) << "channel " << channel;
        EXPECT_EQ(row.mSilenceReported, mMixer->HandedOutSilence());
    }
}

// The mix buffers and the silence are sized for the longest block: only the
// frames blocks really write may come into memory, and the silence is never
// written: read (in a swap of slot 0) before anything wrote it, it is +0.
TEST_F(MixerTest, TheMixBuffersHoldMemoryOnlyForTheFramesBlocksWrote)
{
    constexpr std::size_t kBufferBytes = PlugInsMixer::kMaxFrames * sizeof(float);
    const auto resident = [](const float* buffer) { return residentpages::ResidentPages(buffer, kBufferBytes); };
    Build(3);
    for (std::uint32_t pair = 0; pair < 3; ++pair)
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            EXPECT_EQ(0u, resident(mMixer->MixBuffer(pair, channel))) << "pair " << pair << " before any block";
    mMixer->SetActive(true);
    // Blocks of 256 frames: the two pairs in use hold the page their frames lie on,
    // the third none.
    EXPECT_TRUE(Renders(0.75f));
    for (std::uint32_t pair = 0; pair < 3; ++pair)
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            EXPECT_EQ(pair < 2 ? 1u : 0u, resident(mMixer->MixBuffer(pair, channel)))
                << "pair " << pair << " channel " << channel;
    EXPECT_EQ(0.25f, mMixer->MixBuffer(0, 1)[255]);
    EXPECT_EQ(0.5f, mMixer->MixBuffer(1, 0)[255]);
    // Counted before any swap reads it: a page only read counts too (as the
    // shared zero page, which costs no memory).
    EXPECT_EQ(0u, resident(mMixer->Silence())) << "without a swap nothing reads or writes the silence";

    // Slot 0 swapping: its new processor hears slot 1 and silence for slot 2, the
    // outgoing one silence for slot 1 and slot 2; both read +0 from the silence.
    auto* outgoing = new ConstantFactory(0.9f, 4);
    mPlugIns.AdoptPlugInFactories(5, {nullptr, outgoing});
    ASSERT_TRUE(mPlugIns.CreateProcessorInstance(mPlugIns.GetOutgoingSlots()[0], 5, kMixerInstrument, false));
    ConstantProcessor& incoming = *mFactories[0]->mLastConstant;
    ConstantProcessor& leaving = *outgoing->mLastConstant;
    mSwap.mSlotState[0] = SlotSwapState::kSwapping;
    mSwap.mSwapMode = 1;
    // (The processors run in slices: the first swapped block's first slice
    // still holds frames of the block before.)
    ASSERT_TRUE(mMixer->Process(mHost, mSwap));
    for (ConstantProcessor* processor : {&incoming, &leaving})
        std::fill(std::begin(processor->mInputBits), std::end(processor->mInputBits), 0u);
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(mMixer->Process(mHost, mSwap));
    EXPECT_EQ(MixerSampleBits(0.25f), incoming.mInputBits[0]) << "slot 1 on the new processor's inputs";
    EXPECT_EQ(0u, incoming.mInputBits[2]) << "the silence on the new processor's third input";
    EXPECT_EQ(0u, leaving.mInputBits[0]) << "the silence on the outgoing processor's first input";
    EXPECT_EQ(MixerSampleBits(0.5f), leaving.mInputBits[2]) << "slot 2 on the outgoing processor's inputs";
    const float* silence = mMixer->Silence();
    EXPECT_TRUE(std::all_of(silence, silence + PlugInsMixer::kMaxFrames, [](float sample) {
        return MixerSampleBits(sample) == 0u;
    })) << "the silence is read, never written";
    mSwap = SlotSwapState{};

    // The longest block uses them whole.
    mHost.numSamples = static_cast<Steinberg::int32>(PlugInsMixer::kMaxFrames);
    EXPECT_TRUE(Renders(0.75f, 2));
    EXPECT_EQ(kBufferBytes / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), resident(mMixer->MixBuffer(0, 0)));
}
