// The controller's audio side as a host drives it: set-up, activation and the
// process call rendering the sine test processor, installed beside the
// bundle's module as the real processor library is. Pitch and level of the
// rendered notes at several rates and block patterns, host automation within
// one block, engine values back in the host's parameters, in-place buffers,
// the sample-rate range, bus arrangements, note activity and the soft clip;
// and the audio thread's rule: no allocation, lock wait or file call in a block.

#include "ControllerTestSupport.h"
#include "SlotRecordsTestAccess.h"
#include "ParamTestSupport.h"
#include "Params/ParamListenerRegistry.h"
#include "RealTimeCallCounter.h"

#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInsManager.h"
#include "VST3/BaseController.h"
#include "Processing/ProcessDataManager.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/ResourceFiles.h"
#include "VST3/StateStream.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"

#include "Resources.h"
#include "stlutils.h"

#include "public.sdk/source/common/memorystream.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/ControllerHardwareOutputs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
/** Host parameter ids of the fixture's "vst" section, in its order. */
constexpr Vst::ParamID kGainId = 0;
constexpr Vst::ParamID kPeakId = 2;

using controllertest::CountEntries;
using controllertest::WaitFor;

using controllertest::FakeHost;

using controllertest::Events;
using controllertest::SineLibrary;

/** One automated parameter's points in a block. */
class PointQueue final : public Vst::IParamValueQueue
{
public:
    PointQueue(Vst::ParamID id, std::vector<std::pair<int32, double>> points) : mId(id), mPoints(std::move(points)) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        sampleOffset = mPoints.at(static_cast<std::size_t>(index)).first;
        value = mPoints.at(static_cast<std::size_t>(index)).second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID mId;
    std::vector<std::pair<int32, double>> mPoints;
};

class Changes final : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mQueues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return &mQueues.at(static_cast<std::size_t>(index));
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }
    std::vector<PointQueue> mQueues;
};

struct ControllerDeleter
{
    void operator()(BaseController* controller) const { controller->release(); }
};
using ControllerPtr = std::unique_ptr<BaseController, ControllerDeleter>;

/** A stereo block the host hands to `process`. */
struct Block
{
    explicit Block(int32 frames, float fill = -7.0f) : mLeft(frames, fill), mRight(frames, fill)
    {
        mPointers[0] = mLeft.data();
        mPointers[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mData.numSamples = frames;
        mData.symbolicSampleSize = Vst::kSample32;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
    }
    /** The host's one input bus, of two channels, reading `channels`. */
    Vst::AudioBusBuffers& TakeInputs(float** channels)
    {
        mInput.numChannels = 2;
        mInput.channelBuffers32 = channels;
        mData.numInputs = 1;
        mData.inputs = &mInput;
        return mInput;
    }
    std::vector<float> mLeft, mRight;
    float* mPointers[2];
    Vst::AudioBusBuffers mBus{};
    Vst::AudioBusBuffers mInput{};
    Vst::ProcessData mData{};
};

/** Frequency from the upward zero crossings between the first and the last. */
double MeasureFrequency(const std::vector<float>& samples, double rate)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const double fraction = samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
            crossings.push_back(static_cast<double>(i - 1) + fraction);
        }
    if (crossings.size() < 3)
        return 0.0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

float Peak(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

/** What a rendered note sounds like: its steady level and pitch. */
struct Heard
{
    float mPeak;
    double mFrequency;
};

/** The user's data and a bundle whose processor library lies beside its module. */
class ControllerProcess : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        sLibrary = controllertest::InstallSineProduct(
            "controller-process", "<param name=\"MidiEvent\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
                                  "<param name=\"Transpose\" datasize=\"4\"/>\n");
    }

protected:
    void SetUp() override
    {
        if (sLibrary.empty())
            GTEST_SKIP() << "the sine test processor library is not built";
    }

    /** A controller initialised in a host, set up and active. */
    ControllerPtr Start(double rate, int32 maxBlock, BaseController* made = nullptr)
    {
        ControllerPtr controller(made != nullptr ? made : new BaseController());
        EXPECT_EQ(controller->initialize(&mHost), kResultOk);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, rate};
        EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
        EXPECT_EQ(controller->setActive(true), kResultOk);
        return controller;
    }

    static void Stop(ControllerPtr& controller)
    {
        controller->setActive(false);
        EXPECT_EQ(controller->terminate(), kResultOk);
        controller.reset();
    }

    /** Renders `total` frames in blocks from `nextSize`; notes start with the first block. */
    template <class NextSize>
    std::vector<float> Render(BaseController& controller, std::size_t total, NextSize nextSize,
                              const std::function<void(std::size_t, Vst::ProcessData&)>& perBlock = {})
    {
        std::vector<float> left;
        std::size_t blockIndex = 0;
        while (left.size() < total)
        {
            Block block(nextSize());
            Events events;
            if (blockIndex == 0)
                events.Note(true, 69, 1.0f);
            block.mData.inputEvents = &events;
            if (perBlock)
                perBlock(blockIndex, block.mData);
            EXPECT_EQ(controller.process(block.mData), kResultOk);
            EXPECT_EQ(block.mLeft, block.mRight);
            left.insert(left.end(), block.mLeft.begin(), block.mLeft.end());
            ++blockIndex;
        }
        left.resize(total);
        return left;
    }

    /** A note held over 40 blocks of `block` frames, heard over the last 20. */
    Heard Listen(BaseController& controller, double rate, std::size_t block)
    {
        const std::vector<float> left = Render(controller, block * 40, [block] { return static_cast<int32>(block); });
        const std::vector<float> steady(left.begin() + static_cast<std::ptrdiff_t>(block * 20), left.end());
        return Heard{Peak(steady), MeasureFrequency(steady, rate)};
    }

    FakeHost mHost{"Process Host"};
    static std::string sLibrary;
};
std::string ControllerProcess::sLibrary;
} // namespace

TEST_F(ControllerProcess, RendersTheSineAtEachRateWithFixedAndVaryingBlocks)
{
    struct Case
    {
        double mRate;
        bool mVarying;
    };
    for (const Case& test : {Case{44100.0, false}, Case{44100.0, true}, Case{48000.0, false}, Case{48000.0, true},
                             Case{96000.0, false}, Case{96000.0, true}})
    {
        SCOPED_TRACE(testing::Message() << test.mRate << (test.mVarying ? " varying" : " fixed"));
        ControllerPtr controller = Start(test.mRate, 512);
        std::mt19937 random(7);
        std::uniform_int_distribution<int32> sizes(1, 512);
        const std::size_t total = static_cast<std::size_t>(test.mRate / 2);
        const std::vector<float> left =
            Render(*controller, total, [&] { return test.mVarying ? sizes(random) : int32{512}; });
        for (const float sample : left)
            ASSERT_TRUE(std::isfinite(sample));
        // A4 at full velocity and gain: 440 Hz at a quarter of full scale.
        const std::vector<float> steady(left.begin() + static_cast<std::ptrdiff_t>(total / 4), left.end());
        EXPECT_NEAR(MeasureFrequency(steady, test.mRate), 440.0, 0.5);
        EXPECT_NEAR(Peak(steady), 0.25f, 0.01f);
        Stop(controller);
    }
}

// The maker's wrappers run initialize again; without terminate the call is refused, and the
// processing that runs keeps its mailbox and the MIDI output every block reads.
TEST_F(ControllerProcess, ASecondInitializeWithoutTerminateLeavesTheLiveProcessingAlone)
{
    FakeHost wrapper("VST2 Wrapper");
    ControllerPtr controller(new BaseController());
    ASSERT_EQ(controller->initialize(&wrapper), kResultOk);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    constexpr std::size_t kTotal = 512 * 40;
    const auto render = [&] { return Render(*controller, kTotal, [] { return int32{512}; }); };
    const std::vector<float> before = render();
    const BaseControllerMessageListener* listener = controller->Lifecycle().MessageListener();
    const OutputMidiManager* midiOutput = controller->HardwareOutputs().GetOutputMidiManager();
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(midiOutput, nullptr);

    EXPECT_EQ(controller->initialize(&wrapper), kResultFalse);
    EXPECT_EQ(controller->Lifecycle().MessageListener(), listener);
    EXPECT_EQ(controller->HardwareOutputs().GetOutputMidiManager(), midiOutput);
    // The blocks after it play the sine as the blocks before it did.
    const std::vector<float> after = render();
    for (const std::vector<float>* left : {&before, &after})
    {
        const std::vector<float> steady(left->begin() + static_cast<std::ptrdiff_t>(kTotal / 4), left->end());
        EXPECT_NEAR(MeasureFrequency(steady, 48000.0), 440.0, 0.5);
        EXPECT_NEAR(Peak(steady), 0.25f, 0.01f);
    }
    Stop(controller);
}

/** Renders 40 blocks of 256 frames with the gain automated to half at block 20. */
std::vector<float>
RenderWithGainChange(BaseController& controller,
                     std::function<std::vector<float>(BaseController&, std::size_t, std::function<int32()>,
                                                      const std::function<void(std::size_t, Vst::ProcessData&)>&)>
                         render)
{
    Changes halfGain;
    halfGain.mQueues.emplace_back(kGainId, std::vector<std::pair<int32, double>>{{0, 0.5}});
    return render(
        controller, 256 * 40, [] { return int32{256}; },
        [&](std::size_t index, Vst::ProcessData& data) {
            if (index == 20)
                data.inputParameterChanges = &halfGain;
        });
}

TEST_F(ControllerProcess, HostAutomationReachesTheEngineWithinOneBlock)
{
    ControllerPtr controller = Start(48000.0, 256);
    const std::vector<float> left = RenderWithGainChange(
        *controller, [this](auto&&... args) { return Render(std::forward<decltype(args)>(args)...); });
    constexpr std::size_t kBlock = 256;
    EXPECT_NEAR(Peak(left, kBlock * 10, kBlock * 20), 0.25f, 0.01f);
    // The block after the one that carried the change plays at the new gain,
    // and so does every later one.
    EXPECT_NEAR(Peak(left, kBlock * 21, kBlock * 40), 0.125f, 0.01f);
    for (std::size_t block = 21; block < 40; ++block)
        EXPECT_GT(Peak(left, kBlock * block, kBlock * (block + 1)), 0.12f) << block;
    Stop(controller);
}

// After the slice that applied a host change, the rest of that block once came
// out silent: a parameter's first remembered value passed for a known 0.
TEST_F(ControllerProcess, TheBlockCarryingAChangePlaysWhole)
{
    ControllerPtr controller = Start(48000.0, 256);
    const std::vector<float> left = RenderWithGainChange(
        *controller, [this](auto&&... args) { return Render(std::forward<decltype(args)>(args)...); });
    constexpr std::size_t kBlock = 256;
    for (std::size_t offset = 64; offset < kBlock; offset += 32)
        EXPECT_GT(Peak(left, kBlock * 20 + offset, kBlock * 20 + offset + 32), 0.1f) << offset;
    Stop(controller);
}

namespace
{
constexpr Vst::ParamID kDetuneId = 1;

/** One automation point of a block; an offset of -1 is the block's last frame. */
struct Point
{
    Vst::ParamID mId;
    int32 mOffset;
    double mValue;
};

/** A host block carrying changes, within a stream of blocks. */
struct ChangeCase
{
    const char* mName;
    int32 mSize;
    std::vector<Point> mPoints;
};

/** The sine's amplitude at a gain: a quarter of full scale at full gain. */
float AmplitudeOf(double gain)
{
    return static_cast<float>(0.25 * gain);
}
} // namespace

// Each case plays a block carrying host changes inside a running note. Output
// is measured per slice of the sine processor (32 frames, slices lie on
// multiples of 32 of the stream, with or without the one-slice delay): in and
// around the block every slice plays between the lowest and the highest gain
// involved, and from the slice after the block on at the last gain. A slice
// that drops out, or a change that is lost or comes back, fails the bounds.
TEST_F(ControllerProcess, EverySliceAroundAHostChangePlaysAtTheGainsInvolved)
{
    constexpr std::size_t kSlice = 32;
    // Peak of a 32-frame window of a sine of 440 to 470 Hz at 48 kHz: at
    // least 0.77 of its amplitude.
    constexpr float kWindowFloor = 0.75f;
    struct Run
    {
        const char* mName;
        int32 mMaxBlock;
        std::vector<int32> mFiller; // sizes of the blocks between cases, cycled
        std::vector<ChangeCase> mCases;
    };
    const std::vector<Run> runs = {
        {"fixed 256-frame blocks, no delay",
         256,
         {256},
         {{"change at frame 0", 256, {{kGainId, 0, 0.4}}},
          {"change mid-block", 256, {{kGainId, 100, 1.0}}},
          {"change at the last frame", 256, {{kGainId, -1, 0.4}}},
          {"two points of one parameter", 256, {{kGainId, 32, 0.7}, {kGainId, 200, 1.0}}},
          {"two parameters changing", 256, {{kGainId, 0, 0.4}, {kDetuneId, 128, 0.75}}},
          {"change at frame 0 back up", 256, {{kGainId, 0, 1.0}}}}},
        {"varying blocks, one slice late",
         512,
         {77, 200, 13, 300},
         {{"change at frame 0 of a long block", 300, {{kGainId, 0, 0.4}}},
          {"change mid-block", 100, {{kGainId, 50, 1.0}}},
          {"change at the last frame of a short block", 37, {{kGainId, -1, 0.4}}},
          {"change in a block shorter than a slice", 5, {{kGainId, 2, 1.0}}},
          {"two points of one parameter in a full block", 512, {{kGainId, 10, 0.7}, {kGainId, 400, 0.4}}},
          {"two parameters in an odd block", 129, {{kGainId, 64, 1.0}, {kDetuneId, 0, 0.25}}}}},
    };

    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.mName);
        // The stream: filler to settle, then each case followed by filler.
        std::vector<int32> sizes;
        std::map<std::size_t, Changes> changes;
        struct Span
        {
            std::size_t mStart, mEnd, mAfterEnd;
            float mLow, mHigh, mAfter;
        };
        std::vector<Span> spans;
        std::size_t filler = 0;
        std::size_t frames = 0;
        auto addFiller = [&](std::size_t atLeast) {
            for (const std::size_t until = frames + atLeast; frames < until; ++filler)
            {
                sizes.push_back(run.mFiller[filler % run.mFiller.size()]);
                frames += static_cast<std::size_t>(sizes.back());
            }
        };
        addFiller(2048);
        double gain = 1.0;
        for (const ChangeCase& test : run.mCases)
        {
            Changes& block = changes[sizes.size()];
            float low = AmplitudeOf(gain);
            float high = low;
            for (const Point& point : test.mPoints)
            {
                const int32 offset = point.mOffset < 0 ? test.mSize - 1 : point.mOffset;
                auto queue = std::find_if(block.mQueues.begin(), block.mQueues.end(),
                                          [&](PointQueue& q) { return q.getParameterId() == point.mId; });
                std::vector<std::pair<int32, double>> points{{offset, point.mValue}};
                if (queue != block.mQueues.end())
                {
                    for (int32 index = 0; index < queue->getPointCount(); ++index)
                    {
                        int32 at = 0;
                        Vst::ParamValue value = 0.0;
                        queue->getPoint(index, at, value);
                        points.insert(points.end() - 1, {at, value});
                    }
                    *queue = PointQueue(point.mId, points);
                }
                else
                    block.mQueues.emplace_back(point.mId, points);
                if (point.mId == kGainId)
                {
                    gain = point.mValue;
                    low = std::min(low, AmplitudeOf(gain));
                    high = std::max(high, AmplitudeOf(gain));
                }
            }
            const std::size_t start = frames;
            sizes.push_back(test.mSize);
            frames += static_cast<std::size_t>(test.mSize);
            const std::size_t end = frames;
            addFiller(1024);
            spans.push_back(Span{start, end, frames, low, high, AmplitudeOf(gain)});
        }

        ControllerPtr controller = Start(48000.0, run.mMaxBlock);
        std::size_t next = 0;
        const std::vector<float> left = Render(
            *controller, frames, [&] { return sizes.at(next++); },
            [&](std::size_t index, Vst::ProcessData& data) {
                const auto found = changes.find(index);
                if (found != changes.end())
                    data.inputParameterChanges = &found->second;
            });
        Stop(controller);

        for (std::size_t index = 0; index < spans.size(); ++index)
        {
            const Span& span = spans[index];
            SCOPED_TRACE(run.mCases[index].mName);
            // From the slice before the block to two slices past it: the gains involved.
            const std::size_t first = (span.mStart / kSlice) * kSlice - kSlice;
            const std::size_t settled = (span.mEnd / kSlice + 2) * kSlice;
            for (std::size_t at = first; at < settled; at += kSlice)
            {
                const float peak = Peak(left, at, at + kSlice);
                EXPECT_GE(peak, kWindowFloor * span.mLow - 0.005f) << "slice at " << at - span.mStart;
                EXPECT_LE(peak, span.mHigh + 0.005f) << "slice at " << at - span.mStart;
            }
            // Afterwards, up to the next case: the last gain, steadily.
            for (std::size_t at = settled; at + kSlice <= span.mAfterEnd; at += kSlice)
            {
                const float peak = Peak(left, at, at + kSlice);
                EXPECT_GE(peak, kWindowFloor * span.mAfter - 0.005f) << "slice at " << at - span.mStart;
                EXPECT_LE(peak, span.mAfter + 0.005f) << "slice at " << at - span.mStart;
            }
        }
    }
}

// A MIDI controller assigned to the gain reaches the engine through its host
// helper parameter, scaled into the assignment's range; learning assignments
// ignores it; with the hook takeover it waits until the knob passes the
// gain's value. Blocks are 256 frames; the output runs one slice (32 frames)
// behind them, so levels are measured per block, one slice late.
TEST_F(ControllerProcess, AnAssignedControllerDrivesTheEngineThroughItsTakeover)
{
    ControllerPtr controller = Start(48000.0, 256);
    constexpr std::int32_t kController = 7;
    constexpr std::int32_t kChannel = 3;
    ASSERT_TRUE(controller->MidiControl().GetConfig(0).Assign(kGainId, kController, kChannel));
    ASSERT_TRUE(controller->MidiControl().GetConfig(0).Update(kController, kChannel, [](MidiAssignmentCell& cell) {
        cell.mMinimum = 13;
        cell.mMaximum = 77;
    }));
    const float minimum = 13.0f / 127.0f;
    const float range = 64.0f / 127.0f;
    const Vst::ParamID helper =
        controller->MidiControl().GetFirstMidiHelperId() + static_cast<Vst::ParamID>(kChannel * 130 + kController);

    std::map<std::size_t, Changes> changes;
    auto at = [&](std::size_t block, Vst::ParamID id, double value) {
        changes[block].mQueues.emplace_back(id, std::vector<std::pair<int32, double>>{{0, value}});
    };
    at(4, helper, 0.5);   // no takeover: the gain jumps into the range
    at(8, helper, 1.0);   // while learning: ignored
    at(12, kGainId, 1.0); // the host moves the gain itself ...
    at(14, helper, 0.2);  // ... so the hooked knob (from 0.5 to 0.2) stays off
    at(16, kGainId, 0.5);
    at(18, helper, 0.7); // below 0.5 still
    at(20, helper, 0.9); // passes 0.5: the knob takes the gain over
    std::size_t block = 0;
    const std::vector<float> left = Render(
        *controller, 256 * 24, [] { return int32{256}; },
        [&](std::size_t index, Vst::ProcessData& data) {
            block = index;
            // Learning is switched from the editor, on the message thread.
            if (index == 8)
                CallOnMessageThread([&] { controller->MidiControl().SetMidiLearn(true); });
            if (index == 10)
                CallOnMessageThread([&] { controller->MidiControl().SetMidiLearn(false); });
            if (index == 12)
                controller->MidiControl().GetConfig(0).Update(kController, kChannel,
                                                              [](MidiAssignmentCell& cell) { cell.mTakeoverMode = 1; });
            const auto found = changes.find(index);
            if (found != changes.end())
                data.inputParameterChanges = &found->second;
        });
    ASSERT_EQ(23u, block);

    struct Expected
    {
        std::size_t mFirst, mEnd;
        float mAmplitude;
    };
    const Expected expected[] = {
        {1, 4, 0.25f},    {4, 12, 0.25f * (minimum + 0.5f * range)},  {12, 16, 0.25f},
        {16, 20, 0.125f}, {20, 24, 0.25f * (minimum + 0.9f * range)},
    };
    constexpr std::size_t kDelay = 32;
    for (const Expected& span : expected)
        for (std::size_t index = span.mFirst; index < span.mEnd; ++index)
            EXPECT_NEAR(span.mAmplitude,
                        Peak(left, index * 256 + kDelay, std::min(left.size(), (index + 1) * 256 + kDelay)), 0.004f)
                << "block " << index;
    Stop(controller);
}

TEST_F(ControllerProcess, EngineValuesComeBackToTheHostParameters)
{
    ControllerPtr controller = Start(48000.0, 256);
    EXPECT_EQ(controller->getParamNormalized(kPeakId), 0.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool arrived = false;
    std::size_t blocks = 0;
    while (!arrived && std::chrono::steady_clock::now() < deadline)
    {
        Render(
            *controller, 256, [] { return int32{256}; },
            [&](std::size_t, Vst::ProcessData& data) {
                // A note held from the first block only.
                if (blocks++ > 0)
                    data.inputEvents = nullptr;
            });
        arrived = std::fabs(controller->getParamNormalized(kPeakId) - 0.25) < 0.02;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(arrived) << controller->getParamNormalized(kPeakId);
    Stop(controller);
}

TEST_F(ControllerProcess, InPlaceInputsAreProtectedAndTheHostTableRestored)
{
    ControllerPtr controller = Start(48000.0, 128);
    Block block(128, 0.0f);
    float* hostTable[2] = {block.mLeft.data(), block.mRight.data()};
    Vst::AudioBusBuffers& input = block.TakeInputs(hostTable);
    EXPECT_EQ(controller->process(block.mData), kResultOk);
    EXPECT_EQ(input.channelBuffers32, hostTable);
    EXPECT_EQ(hostTable[0], block.mLeft.data());
    EXPECT_EQ(controller->SlotEngines().GetProcessing().mInputScratchTable[0], nullptr);

    // Three input channels: no protection, still no crash and the table stays.
    float third[128] = {};
    float* wide[3] = {block.mLeft.data(), block.mRight.data(), third};
    input.numChannels = 3;
    input.channelBuffers32 = wide;
    EXPECT_EQ(controller->process(block.mData), kResultOk);
    EXPECT_EQ(input.channelBuffers32, wide);
    Stop(controller);
}

TEST_F(ControllerProcess, RatesOutsideTheRangeAreSilentAndALaterValidSetUpPlays)
{
    ControllerPtr controller = Start(48000.0, 256);
    // The sine processor accepts 22050 to 192000 Hz.
    EXPECT_FLOAT_EQ(controller->SampleRates().Minimum(), 22050.0f);
    EXPECT_FLOAT_EQ(controller->SampleRates().Maximum(), 192000.0f);
    controller->setActive(false);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 384000.0};
    EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
    EXPECT_FALSE(controller->SampleRates().IsSupported());
    controller->setActive(true);
    std::vector<float> left = Render(*controller, 256 * 20, [] { return int32{256}; });
    EXPECT_EQ(Peak(left), 0.0f);
    // The notice names the range; its one button closes it.
    const UnsupportedRateNotice& notice = controller->SampleRates().Notice();
    EXPECT_TRUE(WaitFor([&] { return notice.mVisible; }));
    EXPECT_EQ(notice.mTitle, "Unsupported Sample Rate");
    EXPECT_EQ(notice.mText,
              "This sample rate is not supported. Please select a sample rate between 22050 Hz and 192000 Hz.");
    ASSERT_TRUE(notice.mOk);
    EXPECT_TRUE(notice.mOk());

    controller->setActive(false);
    setup.sampleRate = 96000.0;
    EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
    EXPECT_TRUE(controller->SampleRates().IsSupported());
    EXPECT_FALSE(notice.mVisible);
    controller->setActive(true);
    left = Render(*controller, 96000 / 4, [] { return int32{256}; });
    EXPECT_NEAR(MeasureFrequency(std::vector<float>(left.begin() + 4800, left.end()), 96000.0), 440.0, 0.5);

    // A 64-bit set-up is refused.
    controller->setActive(false);
    Vst::ProcessSetup doubles{Vst::kRealtime, Vst::kSample64, 256, 48000.0};
    EXPECT_EQ(controller->setupProcessing(doubles), kResultFalse);
    EXPECT_EQ(controller->canProcessSampleSize(Vst::kSample64), kResultFalse);
    EXPECT_EQ(controller->canProcessSampleSize(Vst::kSample32), kResultTrue);
    Stop(controller);
}

// A host may set any block size up to 65536 frames, in real time or offline: every size
// plays the note. A longer maximum is refused by the set-up, which then changes nothing:
// the last set-up plays on.
TEST_F(ControllerProcess, BlocksUpToTheLongestPlayAndALongerMaximumIsRefused)
{
    for (const int32 block : {4097, 8192, 65536})
        for (const int32 mode : {Vst::kRealtime, Vst::kOffline})
        {
            SCOPED_TRACE(testing::Message() << block << (mode == Vst::kOffline ? " offline" : " in real time"));
            ControllerPtr controller(new BaseController());
            ASSERT_EQ(controller->initialize(&mHost), kResultOk);
            Vst::ProcessSetup setup{mode, Vst::kSample32, block, 48000.0};
            ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
            ASSERT_EQ(controller->setActive(true), kResultOk);
            const std::vector<float> left = Render(
                *controller, static_cast<std::size_t>(std::max(block * 3, 48000)), [block] { return block; },
                [mode](std::size_t, Vst::ProcessData& data) { data.processMode = mode; });
            const std::vector<float> steady(left.begin() + 24000, left.end());
            EXPECT_NEAR(MeasureFrequency(steady, 48000.0), 440.0, 0.5);
            EXPECT_NEAR(Peak(steady), 0.25f, 0.01f);
            Stop(controller);
        }

    ControllerPtr controller = Start(48000.0, 512);
    {
        // A host that sends a longer block than any set-up allows hears that it was not played.
        Block block(65537);
        EXPECT_EQ(controller->process(block.mData), kResultFalse);
        EXPECT_EQ(Peak(block.mLeft), 0.0f);
    }
    controller->setActive(false);
    Vst::ProcessSetup longer{Vst::kOffline, Vst::kSample32, 65537, 96000.0};
    EXPECT_EQ(controller->setupProcessing(longer), kResultFalse);
    controller->setActive(true);
    const std::vector<float> left = Render(*controller, 48000, [] { return int32{512}; });
    EXPECT_NEAR(MeasureFrequency(std::vector<float>(left.begin() + 24000, left.end()), 48000.0), 440.0, 0.5)
        << "still at the rate of the last set-up";
    Stop(controller);
}

// A note in the first block after an activation starts its latency after its frame (the
// sine starts at 0, on the engine's slice of 32 frames): after the first activation, after a
// later deactivation and activation with a new set-up, and after one without, as hosts do
// between songs. Whatever the blocks before left in the slices does not move it.
TEST_F(ControllerProcess, ANoteInTheFirstBlockAfterEachActivationStartsItsLatencyAfterItsFrame)
{
    constexpr int32 kBlock = 500; // not a whole number of slices: a slice is open at each block's end
    const auto firstSound = [&](BaseController& controller, int32 frame) {
        Block block(kBlock, 0.0f);
        Events events;
        events.Note(true, 69, 1.0f, frame);
        block.mData.inputEvents = &events;
        EXPECT_EQ(controller.process(block.mData), kResultOk);
        std::size_t first = 0;
        while (first < block.mLeft.size() && block.mLeft[first] == 0.0f)
            ++first;
        // Released, and left to end, without a note.
        for (int index = 0; index < 50; ++index)
        {
            Block after(kBlock, 0.0f);
            Events off;
            if (index == 0)
                off.Note(false, 69, 0.0f, 0);
            after.mData.inputEvents = &off;
            EXPECT_EQ(controller.process(after.mData), kResultOk);
        }
        return first;
    };
    ControllerPtr controller = Start(48000.0, kBlock);
    const auto latency = static_cast<std::size_t>(controller->getLatencySamples());
    ASSERT_EQ(latency, 32u);
    EXPECT_EQ(firstSound(*controller, 64), 64 + latency + 1) << "after the first activation";

    controller->setActive(false);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, 48000.0};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    controller->setActive(true);
    EXPECT_EQ(firstSound(*controller, 64), 64 + latency + 1) << "after a new set-up and activation";

    controller->setActive(false);
    controller->setActive(true);
    EXPECT_EQ(firstSound(*controller, 64), 64 + latency + 1) << "after an activation without a set-up";
    Stop(controller);
}

TEST_F(ControllerProcess, BusArrangementsMustBeStereoWhereGiven)
{
    ControllerPtr controller = Start(48000.0, 256);
    struct Case
    {
        std::vector<Vst::SpeakerArrangement> mInputs, mOutputs;
        tresult mExpected;
    };
    const Case cases[] = {
        {{Vst::SpeakerArr::kStereo}, {Vst::SpeakerArr::kStereo}, kResultOk},
        {{}, {Vst::SpeakerArr::kStereo}, kResultOk},
        {{}, {}, kResultOk},
        {{Vst::SpeakerArr::kMono}, {Vst::SpeakerArr::kStereo}, kResultFalse},
        {{}, {Vst::SpeakerArr::k51}, kResultFalse},
        {{}, {Vst::SpeakerArr::kEmpty}, kResultFalse},
    };
    for (const Case& test : cases)
    {
        std::vector<Vst::SpeakerArrangement> inputs = test.mInputs, outputs = test.mOutputs;
        EXPECT_EQ(controller->setBusArrangements(inputs.data(), static_cast<int32>(inputs.size()), outputs.data(),
                                                 static_cast<int32>(outputs.size())),
                  test.mExpected)
            << inputs.size() << " " << outputs.size();
    }
    // The processor has a main input: the bus was added beside "Stereo Out" and "Midi In".
    EXPECT_EQ(controller->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(controller->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(controller->getBusCount(Vst::kEvent, Vst::kInput), 1);
    Vst::BusInfo input{};
    ASSERT_EQ(controller->getBusInfo(Vst::kAudio, Vst::kInput, 0, input), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(input.name)), u"Stereo In");
    EXPECT_EQ(input.busType, Vst::kMain);
    EXPECT_EQ(input.channelCount, 2);
    // Its record carries no sidechain or MIDI output.
    EXPECT_EQ(controller->getBusCount(Vst::kEvent, Vst::kOutput), 0);
    Stop(controller);
}

TEST_F(ControllerProcess, TheFirstNoteEventOfABlockPulsesNoteActivity)
{
    ControllerPtr controller = Start(48000.0, 256);
    std::uint32_t midiEvent = 0;
    ASSERT_TRUE(controller->SlotEngines().GetInternalParamId(68, 0, midiEvent));
    const auto value = [&] {
        const std::optional<float> current = GetParamFloatInContext(midiEvent, controller->SlotEngines().Context(0));
        return current.value_or(-1.0f);
    };
    EXPECT_EQ(value(), 0.0f);
    // A parameter flush (no frames) still reports the notes of its events.
    Block flush(0);
    Events events;
    events.Note(true, 60, 1.0f);
    events.Note(false, 60, 0.0f);
    flush.mData.inputEvents = &events;
    EXPECT_EQ(controller->process(flush.mData), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return value() == 1.0f; }));
    Stop(controller);
}

// At rest the process-data drain sleeps with its timer stopped; what a block leaves for the
// message thread (here the note activity, which posts nothing) wakes it at the block's end.
TEST_F(ControllerProcess, ABlockLeavingSomethingWakesTheSleepingDrain)
{
    ControllerPtr controller = Start(48000.0, 256);
    std::uint32_t midiEvent = 0;
    ASSERT_TRUE(controller->SlotEngines().GetInternalParamId(68, 0, midiEvent));
    const auto value = [&] {
        return GetParamFloatInContext(midiEvent, controller->SlotEngines().Context(0)).value_or(-1.0f);
    };
    ProcessDataManager& drain = *controller->ProcessorHosting().GetProcessDataManager();
    ASSERT_TRUE(WaitFor([&] { return !drain.IsTicking(); })) << "the drain never fell asleep";
    EXPECT_TRUE(drain.IsTimerRunning());
    EXPECT_EQ(value(), 0.0f);
    Block block(256);
    Events events;
    events.Note(true, 60, 1.0f);
    block.mData.inputEvents = &events;
    ASSERT_EQ(controller->process(block.mData), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return value() == 1.0f; })) << "the note activity waited for a drain that slept";
    Stop(controller);
}

// Whole host process calls as a session plays them: held chords with notes
// coming and going, automation of two parameters in every block and a MIDI
// controller (through its host helper parameter) assigned to the gain. After a
// warm-up, no block allocates, waits for a lock or calls a file function on
// the audio thread, while the message thread takes the note activity.
TEST_F(ControllerProcess, TheProcessCallNeitherAllocatesNorLocksNorTouchesFiles)
{
    ControllerPtr controller = Start(48000.0, 256);
    constexpr std::int32_t kController = 7;
    constexpr std::int32_t kChannel = 3;
    ASSERT_TRUE(controller->MidiControl().GetConfig(0).Assign(kGainId, kController, kChannel));
    const Vst::ParamID helper =
        controller->MidiControl().GetFirstMidiHelperId() + static_cast<Vst::ParamID>(kChannel * 130 + kController);

    // Everything the host hands over is built before the first block.
    constexpr std::size_t kWarmUp = 64;
    constexpr std::size_t kBlocks = kWarmUp + 256;
    std::vector<Changes> changes(kBlocks);
    std::vector<Events> events(kBlocks);
    events[0].Note(true, 57, 0.8f);
    events[0].Note(true, 64, 0.8f);
    for (std::size_t index = 0; index < kBlocks; ++index)
    {
        const double phase = static_cast<double>(index % 32) / 32.0;
        changes[index].mQueues.emplace_back(
            kGainId, std::vector<std::pair<int32, double>>{{0, 0.5 + 0.4 * phase}, {128, 0.9 - 0.4 * phase}});
        changes[index].mQueues.emplace_back(kDetuneId, std::vector<std::pair<int32, double>>{{64, 0.4 + 0.2 * phase}});
        if (index % 2 == 1)
            changes[index].mQueues.emplace_back(helper, std::vector<std::pair<int32, double>>{{32, phase}});
        if (index % 8 == 2)
            events[index].Note(true, 69, 0.6f, 17);
        if (index % 8 == 6)
            events[index].Note(false, 69, 0.0f, 100);
    }
    Block block(256);
    std::uint32_t midiEvent = 0;
    ASSERT_TRUE(controller->SlotEngines().GetInternalParamId(68, 0, midiEvent));
    const auto play = [&](std::size_t index) {
        block.mData.numSamples = 256;
        block.mData.inputParameterChanges = &changes[index];
        block.mData.inputEvents = &events[index];
        return controller->process(block.mData);
    };
    for (std::size_t index = 0; index < kWarmUp; ++index)
        ASSERT_EQ(play(index), kResultOk);
    // The note activity of the warm-up reaches the message thread without a message.
    ASSERT_TRUE(WaitFor([&] {
        return GetParamFloatInContext(midiEvent, controller->SlotEngines().Context(0)).value_or(0.0f) == 1.0f;
    }));

    long allocations = 0;
    long locks = 0;
    long fileCalls = 0;
    const char* firstCall = nullptr;
    std::size_t failed = 0;
    {
        testsupport::RealTimeWatch watch;
        for (std::size_t index = kWarmUp; index < kBlocks; ++index)
            failed += play(index) == kResultOk ? 0 : 1;
        allocations = watch.Allocations();
        locks = watch.Locks();
        fileCalls = watch.FileCalls();
        firstCall = testsupport::RealTimeWatch::FirstCall();
    }
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0) << "first: " << firstCall;
    EXPECT_EQ(fileCalls, 0) << "first: " << firstCall;
    // The chord still sounds: the blocks were really rendered.
    EXPECT_GT(Peak(block.mLeft), 0.05f);
    Stop(controller);
}

TEST_F(ControllerProcess, TerminateLeavesNoThreadOfOursAndCyclesLeakNoHandle)
{
    const auto cycle = [this] {
        ControllerPtr controller = Start(48000.0, 256);
        Render(*controller, 2048, [] { return int32{256}; });
        Stop(controller);
    };
    // Threads of the toolkit and the engine disposal end shortly after the
    // last controller goes (earlier tests' ones too): the counts are awaited.
    cycle();
    const std::size_t threadCount = threads::SettledCount();
    const std::size_t files = CountEntries("/proc/self/fd");
    for (int i = 0; i < 6; ++i)
        cycle();
    EXPECT_TRUE(WaitFor([&] { return threads::Count() <= threadCount; }))
        << threads::Count() << " threads, " << threadCount << " before";
    EXPECT_EQ(CountEntries("/proc/self/fd"), files);
}

TEST(SoftClip, MatchesTheCurveAndTheCeiling)
{
    struct Case
    {
        float mIn, mOut;
    };
    const Case cases[] = {{0.0f, 0.0f},         {2.0f, 2.0f},       {-2.0f, -2.0f},          {2.5118864f, 2.5118864f},
                          {3.0f, 2.95946f},     {-3.0f, -2.95946f}, {4.0f, 3.62318f},        {6.0f, 3.9810717f},
                          {-6.0f, -3.9810717f}, {1e9f, 3.9810717f}, {5.4502573f, 3.9810717f}};
    for (const Case& test : cases)
        EXPECT_NEAR(SoftClipSample(test.mIn), test.mOut, 1e-4f) << test.mIn;
    // The curve is continuous at both ends and never exceeds the ceiling.
    EXPECT_NEAR(SoftClipSample(std::nextafter(kSoftClipKnee, 10.0f)), kSoftClipKnee, 1e-4f);
    EXPECT_NEAR(SoftClipSample(std::nextafter(kSoftClipEnd, 0.0f)), kSoftClipCeiling, 1e-4f);
    for (float x = 0.0f; x < 8.0f; x += 0.01f)
        EXPECT_LE(SoftClipSample(x), kSoftClipCeiling);

    // The block form gives the sample form's results at every length and position.
    for (int length : {0, 1, 3, 4, 5, 8, 12, 13, 16, 31})
    {
        std::vector<float> block(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i)
            block[static_cast<std::size_t>(i)] = (i % 3 == 0 ? 4.0f : 0.5f) * (i % 2 ? -1.0f : 1.0f);
        std::vector<float> expected = block;
        for (float& sample : expected)
            sample = SoftClipSample(sample);
        SoftClipBlock(block.data(), length);
        EXPECT_EQ(block, expected) << length;
    }
    // One loud, infinite or NaN sample at each place of a quiet block: only
    // that sample changes, to the sample form's result (bit for bit).
    const float loud[] = {3.0f, -4.0f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (const float odd : loud)
        for (int place = 0; place < 21; ++place)
        {
            std::vector<float> block(21, 0.25f);
            block[static_cast<std::size_t>(place)] = odd;
            std::vector<float> expected = block;
            expected[static_cast<std::size_t>(place)] = SoftClipSample(odd);
            SoftClipBlock(block.data(), 21);
            EXPECT_EQ(0, std::memcmp(block.data(), expected.data(), block.size() * sizeof(float)))
                << odd << " at " << place;
        }
}

// Blocks the engine leaves silent come out +0 whatever the host's buffers held, and the
// clip acts again from the first block that sounds: a loud chord after silence, in blocks
// of each size.
TEST_F(ControllerProcess, SilentBlocksAreZeroAndTheFirstBlockThatSoundsIsClipped)
{
    enum class Heard
    {
        kSilence,
        kLoud, // past the clip's knee, never past its ceiling
        kAny   // a released chord's last slice may still be handed out
    };
    struct Row
    {
        const char* mCause;
        int32 mFrames;
        int mChord; // 1: struck, -1: let go
        Heard mHeard;
    };
    const std::vector<Row> rows = {
        {"silence at the start", 256, 0, Heard::kSilence},    {"silence", 256, 0, Heard::kSilence},
        {"a loud chord struck", 256, 1, Heard::kLoud},        {"the chord held", 256, 0, Heard::kAny},
        {"the chord let go", 256, -1, Heard::kAny},           {"the block after", 256, 0, Heard::kAny},
        {"silence after the chord", 256, 0, Heard::kSilence}, {"shorter blocks", 100, 0, Heard::kSilence},
        {"a chord in a short block", 100, 1, Heard::kLoud},   {"let go in a short block", 100, -1, Heard::kAny},
        {"the short block after", 100, 0, Heard::kAny},       {"silence in short blocks", 100, 0, Heard::kSilence},
        {"a longer block", 1024, 0, Heard::kSilence},         {"a chord in a longer block", 1024, 1, Heard::kLoud},
        {"let go in a longer block", 1024, -1, Heard::kAny},  {"silence in longer blocks", 1024, 0, Heard::kSilence},
    };
    ControllerPtr controller = Start(48000.0, 1024);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        Block block(row.mFrames, 6.0f);
        Events events;
        for (std::int16_t pitch = 60; row.mChord != 0 && pitch < 84; ++pitch)
            events.Note(row.mChord > 0, pitch, 1.0f);
        block.mData.inputEvents = &events;
        ASSERT_EQ(controller->process(block.mData), kResultOk);
        for (const std::vector<float>* channel : {&block.mLeft, &block.mRight})
        {
            float peak = 0.0f;
            for (const float sample : *channel)
            {
                ASSERT_TRUE(std::fabs(sample) <= kSoftClipCeiling) << sample;
                peak = std::max(peak, std::fabs(sample));
            }
            for (const float sample : *channel)
            {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &sample, sizeof(bits));
                if (row.mHeard == Heard::kSilence)
                {
                    ASSERT_EQ(0u, bits) << sample;
                }
            }
            if (row.mHeard == Heard::kLoud)
            {
                EXPECT_GT(peak, kSoftClipKnee);
            }
        }
    }
    Stop(controller);
}

namespace
{
/** A controller in a host that passes its audio through where nothing is rendered. */
class PassThroughController : public BaseController
{
public:
    bool IsAudioPassThrough() const override { return true; }
};
} // namespace

// At a rate the processor does not take, the host's inputs are passed through, and
// loud inputs are clipped like anything rendered, though the processor left silence.
TEST_F(ControllerProcess, InputsPassedThroughWhereNothingPlaysAreClipped)
{
    ControllerPtr controller = Start(384000.0, 256, new PassThroughController());
    ASSERT_FALSE(controller->SampleRates().IsSupported());
    struct Row
    {
        const char* mCause;
        float mInput;
        float mLeast; // the output's least and greatest sample
        float mMost;
    };
    const Row rows[] = {
        {"silent inputs", 0.0f, 0.0f, 0.0f},
        {"loud inputs", 6.0f, kSoftClipKnee, kSoftClipCeiling},
        {"quiet inputs", 1.0f, 1.0f, 1.0f},
        {"loud inputs again", 6.0f, kSoftClipKnee, kSoftClipCeiling},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        Block block(256);
        std::vector<float> inputs[2] = {std::vector<float>(256, row.mInput), std::vector<float>(256, row.mInput)};
        float* inputPointers[2] = {inputs[0].data(), inputs[1].data()};
        block.TakeInputs(inputPointers);
        ASSERT_EQ(controller->process(block.mData), kResultOk);
        for (const std::vector<float>* channel : {&block.mLeft, &block.mRight})
        {
            const auto [least, most] = std::minmax_element(channel->begin(), channel->end());
            EXPECT_GE(*least, row.mLeast);
            EXPECT_LE(*most, row.mMost);
        }
    }
    Stop(controller);
}

namespace
{
/** A controller whose hardware controller name a test chooses. */
class NamedController : public BaseController
{
public:
    NamedController()
    {
        Hardware().SetControllerNameSource([this] { return mName; });
    }
    std::string mName;
};

/** A listener that only records what it hears. */
class Recorder : public IParamListener
{
public:
    void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override { ++mHeard; }
    int mHeard = 0;
};
} // namespace

TEST_F(ControllerProcess, ReservedIdsAnswerByTableIndexAndSlot)
{
    ControllerPtr controller = Start(48000.0, 256);
    // "MidiEvent" (general 68) is declared by the contents; slot 1 holds no instrument.
    ASSERT_TRUE(controller->SlotEngines().GetGeneralParamId(68, 0).has_value());
    std::uint32_t sameId = 0;
    ASSERT_TRUE(controller->SlotEngines().GetInternalParamId(68, 0, sameId));
    EXPECT_EQ(*controller->SlotEngines().GetGeneralParamId(68, 0), sameId);
    EXPECT_FALSE(controller->SlotEngines().GetGeneralParamId(69, 0).has_value());
    EXPECT_FALSE(controller->SlotEngines().GetGeneralParamId(68, 3).has_value());
    EXPECT_FALSE(controller->SlotEngines().GetGeneralParamId(-1, 0).has_value());
    EXPECT_FALSE(controller->SlotEngines().GetGeneralParamId(68, 1).has_value());
    EXPECT_EQ(controller->ReservedParams().FindGeneralInterface(68, 1), nullptr);
    EXPECT_NE(controller->ReservedParams().FindGeneralInterface(68, 0), nullptr);

    // Every reserved internal and vst index: present ones give their
    // parameter, absent ones the out-of-range error naming the parameter.
    std::size_t present = 0;
    std::size_t absent = 0;
    for (std::size_t index = 0; index < kReservedTableC.size(); ++index)
    {
        const auto i = static_cast<std::int32_t>(index);
        if (controller->SlotEngines().GetReservedInternalParamId(i, 0).has_value())
        {
            ++present;
            EXPECT_NE(controller->ReservedParams().GetReservedInternalInterface(i, 0), nullptr) << index;
            continue;
        }
        ++absent;
        try
        {
            controller->ReservedParams().GetReservedInternalInterface(i, 0);
            ADD_FAILURE() << index;
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_EQ(std::string(error.what()), std::string("ParamInterface for reserved internal ") +
                                                     kReservedTableC[index].mName + " not found");
        }
    }
    for (std::size_t index = 0; index < kReservedTableB.size(); ++index)
    {
        const auto i = static_cast<std::int32_t>(index);
        if (controller->SlotEngines().GetReservedVstParamId(i, 0).has_value())
            EXPECT_NE(controller->ReservedParams().GetReservedVstInterface(i, 0), nullptr) << index;
        else
            EXPECT_THROW(controller->ReservedParams().GetReservedVstInterface(i, 0), std::out_of_range) << index;
    }
    EXPECT_GT(present + absent, 0u);
    EXPECT_FALSE(controller->SlotEngines().GetReservedInternalParamId(25, 0).has_value());

    // A listener registered through the general table hears changes until forgotten.
    Recorder recorder;
    const auto [found, parameter] = controller->ReservedParams().GetGeneralInterfaceFor(68, 0, &recorder);
    ASSERT_TRUE(found);
    ASSERT_NE(parameter, nullptr);
    // Changes from this (non-message) thread are posted to the message thread.
    const auto value = [parameter = parameter] { return parameter->GetValue().GetFloat(); };
    EXPECT_TRUE(controller->SetParamData(2, sameId, ParamValue(0.25f)));
    EXPECT_TRUE(WaitFor([&] { return value() == 0.25f; }));
    EXPECT_GE(recorder.mHeard, 1);
    EXPECT_TRUE(controller->ReservedParams().ForgetGeneralListener(68, 0, &recorder));
    EXPECT_TRUE(recorder.mRegistrations.empty());
    const int heard = recorder.mHeard;
    EXPECT_TRUE(controller->SetParamData(2, sameId, ParamValue(0.5f)));
    EXPECT_TRUE(WaitFor([&] { return value() == 0.5f; }));
    EXPECT_EQ(recorder.mHeard, heard);
    EXPECT_FALSE(controller->ReservedParams().ForgetGeneralListener(68, 1, &recorder));
    EXPECT_EQ(controller->ReservedParams().GetGeneralInterfaceFor(68, 2, &recorder).first, false);
    Stop(controller);
}

TEST_F(ControllerProcess, HardwareValuesAreShapedIntoStepsAndToggles)
{
    struct Deleter
    {
        void operator()(NamedController* controller) const { controller->release(); }
    };
    FakeHost bitwig("Bitwig Studio");
    std::unique_ptr<NamedController, Deleter> controller(new NamedController());
    ASSERT_EQ(controller->initialize(&bitwig), kResultOk);
    std::uint32_t id = 0;
    ASSERT_TRUE(controller->SlotEngines().GetInternalParamId(68, 0, id));
    const auto value = [&] { return GetParamFloatInContext(id, controller->SlotEngines().Context(0)).value_or(-1.0f); };

    // Absolute knobs: the direction of the move, or of the end the knob sits at.
    controller->mName = "Generic 9 Knobs";
    const std::uint32_t knob = 0x7000;
    struct Step
    {
        float mIn;
        std::int32_t mOut;
    };
    for (const Step& step :
         {Step{0.3f, 0}, Step{0.4f, 1}, Step{0.2f, -1}, Step{1.0f, 1}, Step{1.0f, 1}, Step{0.0f, -1}, Step{0.0f, -1}})
        EXPECT_EQ(controller->Hardware().DecodeRelativeEncoder(knob, step.mIn), step.mOut) << step.mIn;

    // Changes from this (non-message) thread are posted: each is awaited.
    const auto set = [&](float v) {
        ASSERT_TRUE(controller->SetParamData(2, id, ParamValue(v)));
        ASSERT_TRUE(WaitFor([&] { return value() == v; })) << v;
    };
    const auto near = [&](float v) { return WaitFor([&] { return std::fabs(value() - v) < 1e-6f; }); };

    // Relative encoders: the centre is no move; a tick writes the centre back.
    controller->mName = "Other Encoder Box";
    set(0.9f);
    EXPECT_EQ(controller->Hardware().DecodeRelativeEncoder(id, 64.0f / 127.0f), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FLOAT_EQ(value(), 0.9f);
    EXPECT_EQ(controller->Hardware().DecodeRelativeEncoder(id, 66.0f / 127.0f), 1);
    EXPECT_TRUE(near(0.503937f)) << value();
    EXPECT_EQ(controller->Hardware().DecodeRelativeEncoder(id, 60.0f / 127.0f), -1);
    // Five ticks make a step on the "Pocora mkII"; a turn back starts over.
    controller->mName = "Pocora mkII";
    std::vector<std::int32_t> steps;
    for (int tick = 0; tick < 5; ++tick)
        steps.push_back(controller->Hardware().DecodeRelativeEncoder(id, 66.0f / 127.0f));
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
    EXPECT_EQ(controller->Hardware().ShapeEncoderSteps(3), 0);
    EXPECT_EQ(controller->Hardware().ShapeEncoderSteps(-3), 0);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(controller->Hardware().ShapeEncoderSteps(-1), 0);
    EXPECT_EQ(controller->Hardware().ShapeEncoderSteps(-1), -1);

    // Relative steps move by at least 1/127 and stop at the ends.
    set(0.5f);
    controller->Hardware().ApplyRelativeSteps(id, {1, 0.0f});
    EXPECT_TRUE(near(0.5f + 1.0f / 127.0f)) << value();
    set(0.995f);
    controller->Hardware().ApplyRelativeSteps(id, {2, 0.5f});
    EXPECT_TRUE(near(1.0f)) << value();
    controller->Hardware().ApplyRelativeSteps(0xFFFFFFFFu, {2, 0.5f});

    // "Velkira" in Bitwig Studio flips a stored state; elsewhere values pass.
    controller->mName = "Velkira";
    std::vector<float> toggles;
    for (int press = 0; press < 3; ++press)
        toggles.push_back(controller->Hardware().ApplyMomentaryToggle(0x7100, 0.7f));
    EXPECT_EQ(toggles, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    controller->mName = "Other Encoder Box";
    EXPECT_FLOAT_EQ(controller->Hardware().ApplyMomentaryToggle(0x7100, 0.7f), 0.7f);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

namespace
{
/** Puts a fresh instance of slot 0's processor into slot 0's incoming handle; its handler. */
PlugInHandler* PrepareIncomingEngine(BaseController& controller)
{
    PlugInsManager& manager = *controller.ProcessorHosting().GetPlugInsManager();
    SlotEntry& incoming = manager.GetIncomingSlots().at(0);
    EXPECT_TRUE(manager.PutProcessorInstanceInSlot(incoming, manager.GetMainSlots().at(0).mProcessorId,
                                                   BaseController::kProductIndex));
    EXPECT_TRUE(manager.SetUpPluginSlot(incoming));
    Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller.SlotEngines(), 0).mSwapNeeded = true;
    return incoming.mHandler.get();
}
} // namespace

TEST_F(ControllerProcess, FadesLastFiveMillisecondsFastAndTwoSecondsSlow)
{
    ControllerPtr controller = Start(44100.0, 441);
    SlotSwapState& swap = controller->SlotEngines().GetProcessing().mSwap;
    EXPECT_NEAR(swap.mFadeStepA * 441.0f, 2.0f, 1e-5f);
    EXPECT_NEAR(swap.mFadeStepB * 441.0f, 0.005f, 1e-7f);

    // A requested fade starts fast and is over within the first 441-sample block.
    SlotRecord& slot = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);
    slot.mFadeRequest = 1;
    Block block(441);
    ASSERT_EQ(controller->process(block.mData), kResultOk);
    EXPECT_EQ(slot.mFadeRequest.load(), 3);
    EXPECT_EQ(swap.mFadeGain[0], 0.0f);

    // A slow fade loses 0.005 per block of 441 and lasts 200 blocks (2 s); the fast one 5 ms.
    struct Fade
    {
        std::int32_t mState;
        std::int32_t mFrames;
        int mBlocks;
    };
    for (const Fade& fade : {Fade{2, 441, 200}, Fade{1, 441, 1}, Fade{1, 32, 7}, Fade{2, 4410, 20}})
    {
        swap.mFadeState[0] = fade.mState;
        swap.mFadeGain[0] = 1.0f;
        slot.mFadeRequest = 2;
        int blocks = 0;
        while (slot.mFadeRequest.load() != 3 && blocks < 1000)
        {
            controller->SlotEngines().RunFadeStep(fade.mFrames);
            if (blocks == 0 && fade.mState == 2)
            {
                EXPECT_NEAR(swap.mFadeGain[0], 1.0f - 0.5f * static_cast<float>(fade.mFrames) / 44100.0f, 1e-6f);
            }
            ++blocks;
        }
        EXPECT_NEAR(blocks, fade.mBlocks, 1) << fade.mState << " " << fade.mFrames;
    }
    Stop(controller);
}

TEST_F(ControllerProcess, EngineSwapsAreImmediateBeforeProcessingAndWaitForTheAudioThreadAfter)
{
    ControllerPtr controller = Start(48000.0, 256);
    PlugInsManager& manager = *controller->ProcessorHosting().GetPlugInsManager();
    SlotRecord& slot = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);

    // Before the first process call the message thread exchanges the handles itself.
    PlugInHandler* old = manager.GetMainSlots().at(0).mHandler.get();
    PlugInHandler* prepared = PrepareIncomingEngine(*controller);
    ASSERT_NE(prepared, nullptr);
    // Swaps are asked for on the message thread, whose timer also reads the slots.
    CallOnMessageThread([&] { controller->RequestEngineSwap(0, 7, false); });
    EXPECT_EQ(manager.GetMainSlots().at(0).mHandler.get(), prepared);
    EXPECT_EQ(manager.GetOutgoingSlots().at(0).mHandler.get(), old);
    EXPECT_EQ(manager.GetIncomingSlots().at(0).mHandler.get(), nullptr);
    EXPECT_TRUE(manager.IsSuspendRequested(0)); // silent until the message thread releases it
    EXPECT_EQ(slot.mCurrentId, 7);
    controller->LockSlotProcessing(true, 0);
    controller->LockSlotProcessing(false, 0);
    EXPECT_FALSE(manager.IsSuspendRequested(0));
    controller->DiscardIncomingEngines();

    // After it, a request waits about 500 ms for the audio thread, then stays pending.
    Block first(256);
    ASSERT_EQ(controller->process(first.mData), kResultOk);
    prepared = PrepareIncomingEngine(*controller);
    manager.SetEngineCacheMode(1);
    {
        testsupport::LogLinesCapture capture({"internal"});
        const auto start = std::chrono::steady_clock::now();
        CallOnMessageThread([&] { controller->RequestEngineSwap(0, 9, false); });
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(waited, 0.5);
        EXPECT_LT(waited, 2.0);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("Timeout before end of engine swap").size(), 1u);
        }
    }
    EXPECT_EQ(slot.mSwapState.load(), 1);

    // The next block performs it: the new engine is active, the old one fades out.
    Block next(256);
    ASSERT_EQ(controller->process(next.mData), kResultOk);
    EXPECT_EQ(manager.GetMainSlots().at(0).mHandler.get(), prepared);
    EXPECT_TRUE(controller->SlotEngines().GetProcessing().mSwappedThisBlock[0]);
    EXPECT_EQ(slot.mCurrentId, 9);
    EXPECT_EQ(slot.mPreviousId, 7);
    EXPECT_NE(slot.mSwapState.load(), 1);
    Stop(controller);
}

TEST_F(ControllerProcess, AnAudioHoldPastTheWaitLimitLeavesSlotAndEngineUntouched)
{
    ControllerPtr controller = Start(48000.0, 256);
    PlugInsManager& manager = *controller->ProcessorHosting().GetPlugInsManager();
    testsupport::LogLinesCapture capture({"internal"});

    // Processing lock: the wait fails and no later unlock releases the audio thread's hold.
    ASSERT_TRUE(manager.TryAcquireProcessing(0));
    bool locked = true;
    CallOnMessageThread([&] { locked = controller->LockSlotProcessing(true, 0); });
    EXPECT_FALSE(locked);
    CallOnMessageThread([&] { controller->LockSlotProcessing(false, 0); });
    EXPECT_EQ(manager.ProcessingLock(0).load(), PlugInsManager::kLockAudio);
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("processing lock of slot 0").size(), 1u);
    }
    manager.ReleaseProcessing(0);
    CallOnMessageThread([&] { locked = controller->LockSlotProcessing(true, 0); });
    EXPECT_TRUE(locked);
    EXPECT_EQ(manager.ProcessingLock(0).load(), PlugInsManager::kLockMessage);
    CallOnMessageThread([&] { controller->LockSlotProcessing(false, 0); });
    EXPECT_EQ(manager.ProcessingLock(0).load(), PlugInsManager::kLockFree);

    // A finished swap whose swap word the audio thread keeps: the outgoing engine stays
    // and the swap stays pending until a later attempt gets the word.
    PlugInHandler* old = manager.GetMainSlots().at(0).mHandler.get();
    ASSERT_NE(PrepareIncomingEngine(*controller), nullptr);
    CallOnMessageThread([&] { controller->RequestEngineSwap(0, 7, false); });
    ASSERT_EQ(manager.GetOutgoingSlots().at(0).mHandler.get(), old);
    SlotRecord& slot = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);
    slot.mSwapState.store(3);
    ASSERT_TRUE(manager.TryAcquireSwap(0));
    bool pending = false;
    CallOnMessageThread([&] { pending = controller->SlotEngines().CompleteSlotSwaps(); });
    EXPECT_TRUE(pending);
    EXPECT_EQ(slot.mSwapState.load(), 3);
    EXPECT_EQ(manager.GetOutgoingSlots().at(0).mHandler.get(), old);
    EXPECT_EQ(manager.SwapLock(0).load(), PlugInsManager::kLockAudio);
    manager.ReleaseSwap(0);
    CallOnMessageThread([&] { pending = controller->SlotEngines().CompleteSlotSwaps(); });
    EXPECT_FALSE(pending);
    EXPECT_EQ(slot.mSwapState.load(), 0);
    EXPECT_FALSE(manager.GetOutgoingSlots().at(0).HasHandler());
    Stop(controller);
}

TEST_F(ControllerProcess, AFadeRequestRampsTheSlotDownInFiveMilliseconds)
{
    ControllerPtr controller = Start(48000.0, 480);
    controller->ProcessorHosting().GetPlugInsManager()->SetEngineCacheMode(
        0); // no swap handling: the slot itself fades
    SlotRecord& slot = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);
    constexpr std::size_t kBlock = 480;
    constexpr std::size_t kFadeBlock = 20;
    const std::vector<float> left = Render(
        *controller, kBlock * (kFadeBlock + 3), [] { return int32{kBlock}; },
        [&](std::size_t index, Vst::ProcessData&) {
            if (index == kFadeBlock)
                slot.mFadeRequest = 1;
        });
    const float level = Peak(left, kBlock * 10, kBlock * kFadeBlock);
    ASSERT_GT(level, 0.1f);
    // A linear ramp from full level to silence over 240 samples (5 ms at 48 kHz), then silence.
    constexpr std::size_t kFade = 240;
    const std::size_t start = kBlock * kFadeBlock;
    for (std::size_t window = 0; window < kFade; window += 40)
    {
        const float ceiling = level * (1.0f - static_cast<float>(window) / kFade) + 0.01f;
        EXPECT_LE(Peak(left, start + window, start + window + 40), ceiling) << window;
    }
    // The ramp is not a cut: its first quarter still carries most of the level.
    EXPECT_GT(Peak(left, start, start + kFade / 4), 0.6f * level);
    EXPECT_GT(Peak(left, start + kFade / 4, start + kFade / 2), 0.3f * level);
    EXPECT_LT(Peak(left, start + kFade - 20, start + kFade), 0.12f * level);
    EXPECT_EQ(Peak(left, start + kFade + 1, left.size()), 0.0f);
    EXPECT_EQ(slot.mFadeRequest.load(), 3);
    Stop(controller);
}

// A host's automation once reached the engine twice: through the process call
// and through the queue the controller filled when the value arrived.
TEST_F(ControllerProcess, HostAutomationReachesTheEngineOnlyThroughTheProcessCall)
{
    ControllerPtr controller = Start(48000.0, 256);
    auto& queue = controller->ProcessorHosting().GetProcessDataManager()->GetSlotQueues(0).mParamInputQueue;
    struct : IParamListener
    {
        void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override { mHeard = true; }
        std::atomic<bool> mHeard{false};
    } recorder;
    controller->HostParams().GetListenerRegistry().AddListener(kGainId, &recorder);
    const std::size_t queued = queue.Size();
    ASSERT_EQ(controller->setParamNormalized(kGainId, 0.5), kResultOk);
    ASSERT_TRUE(WaitFor([&] { return recorder.mHeard.load(); }));
    EXPECT_EQ(queue.Size(), queued);
    controller->HostParams().GetListenerRegistry().RemoveListener(kGainId, &recorder);

    // Until the host hands the value to the process call the engine keeps its gain.
    Changes halfGain;
    halfGain.mQueues.emplace_back(kGainId, std::vector<std::pair<int32, double>>{{0, 0.5}});
    constexpr std::size_t kBlock = 256;
    const std::vector<float> left = Render(
        *controller, kBlock * 24, [] { return int32{kBlock}; },
        [&](std::size_t index, Vst::ProcessData& data) {
            if (index == 12)
                data.inputParameterChanges = &halfGain;
        });
    EXPECT_NEAR(Peak(left, kBlock * 4, kBlock * 12), 0.25f, 0.01f);
    EXPECT_NEAR(Peak(left, kBlock * 13, kBlock * 24), 0.125f, 0.01f);
    Stop(controller);
}

namespace
{
/** A product whose after-swap hook fails on the audio thread. */
struct FailingSwapController : BaseController
{
    void AfterEngineSwap(std::int32_t) override { throw std::runtime_error("hook failed"); }
};
} // namespace

TEST_F(ControllerProcess, AFailedBlockIsReportedAndClippedButNeitherSilencedNorCountedAsNotes)
{
    ControllerPtr controller(new FailingSwapController());
    ASSERT_EQ(controller->initialize(&mHost), kResultOk);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    std::uint32_t midiEvent = 0;
    ASSERT_TRUE(controller->SlotEngines().GetInternalParamId(68, 0, midiEvent));
    Block first(256);
    ASSERT_EQ(controller->process(first.mData), kResultOk);

    // A swap request that the audio thread performs at the next block, calling the hook.
    controller->ProcessorHosting().GetPlugInsManager()->SetEngineCacheMode(1);
    SlotRecord& slot = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);
    slot.mRequestedId = 3;
    slot.mSwapState.store(1);
    Block failing(256, 6.0f);
    std::fill(failing.mRight.begin(), failing.mRight.end(), -3.0f);
    Events events;
    events.Note(true, 60, 1.0f);
    failing.mData.inputEvents = &events;
    {
        testsupport::LogLinesCapture capture({"internal"});
        EXPECT_EQ(controller->process(failing.mData), kResultFalse);
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("Error in BaseController process : hook failed").size(), 1u);
            EXPECT_EQ(capture.LinesWith("assert fail  => false").size(), 1u);
        }
    }
    // The outputs keep what they held (no silencing), soft-clipped.
    for (std::size_t i = 0; i < failing.mLeft.size(); ++i)
    {
        ASSERT_FLOAT_EQ(failing.mLeft[i], 3.9810717f) << i;
        ASSERT_NEAR(failing.mRight[i], -2.95946f, 1e-4f) << i;
    }
    // The block's note is not reported.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(GetParamFloatInContext(midiEvent, controller->SlotEngines().Context(0)), 0.0f);
    EXPECT_EQ(controller->SlotEngines().GetProcessing().mFailedBlocks.load(), 1u);
    Stop(controller);
}

namespace
{
/** A controller whose state-restore mark a test sets. */
struct RestoringController : BaseController
{
    void SetRestoringState(bool restoring) { mApplyingPresetData = restoring; }
};
} // namespace

TEST_F(ControllerProcess, RestoringBlocksAreSilentAndFlushesWithoutAudioStillReachTheEngine)
{
    auto* restoring = new RestoringController();
    ControllerPtr controller(restoring);
    ASSERT_EQ(controller->initialize(&mHost), kResultOk);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    constexpr std::size_t kBlock = 256;
    const auto blocks = [] { return int32{kBlock}; };
    // The later renders keep the first note playing: no new note-on.
    const auto noNewNote = [](std::size_t, Vst::ProcessData& data) { data.inputEvents = nullptr; };
    std::vector<float> left = Render(*controller, kBlock * 20, blocks);
    EXPECT_NEAR(Peak(left, kBlock * 10, kBlock * 20), 0.25f, 0.01f);

    // While a state is being restored nothing is rendered: exact silence.
    restoring->SetRestoringState(true);
    left = Render(*controller, kBlock * 5, blocks, noNewNote);
    EXPECT_EQ(Peak(left), 0.0f);
    restoring->SetRestoringState(false);

    // A block without frames, or without an output bus, still hands its changes to the engine.
    struct Flush
    {
        const char* mName;
        int32 mFrames;
        int32 mOutputs;
        double mGain;
    };
    for (const Flush& flush : {Flush{"no frames", 0, 1, 0.5}, Flush{"no output bus", 256, 0, 0.25}})
    {
        SCOPED_TRACE(flush.mName);
        Changes gain;
        gain.mQueues.emplace_back(kGainId, std::vector<std::pair<int32, double>>{{0, flush.mGain}});
        Block block(flush.mFrames);
        block.mData.numOutputs = flush.mOutputs;
        block.mData.inputParameterChanges = &gain;
        EXPECT_EQ(controller->process(block.mData), kResultOk);
        left = Render(*controller, kBlock * 20, blocks, noNewNote);
        EXPECT_NEAR(Peak(left, kBlock * 10, kBlock * 20), AmplitudeOf(flush.mGain), 0.01f);
    }
    Stop(controller);
}

namespace
{
/** A handler without processor that records the fade completions it is told of. */
struct FadeWatcher : PlugInHandler
{
    explicit FadeWatcher(std::vector<std::int32_t>& calls)
        : PlugInHandler("watcher", 0, nullptr, nullptr), mCalls(calls)
    {
    }
    void OnFadeCompleted(std::int32_t active) override { mCalls.push_back(active); }
    std::vector<std::int32_t>& mCalls;
};
} // namespace

TEST_F(ControllerProcess, TheEndOfSlotZerosSwapFadeIsToldToBothEngines)
{
    ControllerPtr controller = Start(44100.0, 441);
    PlugInsManager& manager = *controller->ProcessorHosting().GetPlugInsManager();
    SlotSwapState& swap = controller->SlotEngines().GetProcessing().mSwap;
    SlotRecord& slot = Quilvane::WrapperLib::SlotRecordsTestAccess::Record(controller->SlotEngines(), 0);
    std::vector<std::int32_t> activeCalls, outgoingCalls;
    std::unique_ptr<PlugInHandler> active = std::make_unique<FadeWatcher>(activeCalls);
    std::unique_ptr<PlugInHandler> outgoing = std::make_unique<FadeWatcher>(outgoingCalls);
    std::swap(manager.GetMainSlots().at(0).mHandler, active);
    std::swap(manager.GetOutgoingSlots().at(0).mHandler, outgoing);

    // Slot 0 fades out fast after a swap; the block of 441 samples ends the fade.
    swap.mSwapMode = 1;
    swap.mFadeState[0] = 1;
    swap.mFadeGain[0] = 1.0f;
    slot.mFadeRequest = 2;
    slot.mSwapState = 2;
    controller->SlotEngines().RunFadeStep(441);
    EXPECT_EQ(activeCalls, std::vector<std::int32_t>{1});
    EXPECT_EQ(outgoingCalls, std::vector<std::int32_t>{0});
    EXPECT_TRUE(controller->SlotEngines().GetProcessing().mFadeFinished);
    EXPECT_EQ(slot.mSwapState.load(), 3);
    // Without swap handling a finished fade tells nobody.
    swap.mSwapMode = 0;
    swap.mFadeState[0] = 1;
    swap.mFadeGain[0] = 1.0f;
    slot.mFadeRequest = 2;
    controller->SlotEngines().RunFadeStep(441);
    EXPECT_EQ(activeCalls.size(), 1u);

    std::swap(manager.GetMainSlots().at(0).mHandler, active);
    std::swap(manager.GetOutgoingSlots().at(0).mHandler, outgoing);
    Stop(controller);
}

namespace
{

std::string SavedState(BaseController& controller)
{
    auto stream = owned(new MemoryStream());
    EXPECT_EQ(controller.getState(stream), kResultOk);
    return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
}

tresult RestoreState(BaseController& controller, const std::string& bytes)
{
    auto stream = owned(new MemoryStream());
    int32 written = 0;
    stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return controller.setState(stream);
}
} // namespace

TEST_F(ControllerProcess, TheEnginePlaysTheLastRestoredStateWhateverCameBefore)
{
    constexpr double kRate = 48000.0;
    constexpr std::size_t kBlock = 256;
    const auto listen = [&](BaseController& controller) { return Listen(controller, kRate, kBlock); };

    // Two states: the defaults, and the gain at half with the pitch a semitone up.
    ControllerPtr source = Start(kRate, kBlock);
    const std::string defaults = SavedState(*source);
    source->setParamNormalized(kGainId, 0.5);
    source->setParamNormalized(kDetuneId, 1.0);
    ASSERT_TRUE(
        WaitFor([&] { return source->GetParamFloat(kGainId) == 0.5f && source->GetParamFloat(kDetuneId) == 1.0f; }));
    const std::string other = SavedState(*source);
    Stop(source);
    ASSERT_NE(defaults, other);
    const std::map<char, const std::string*> chunks{{'D', &defaults}, {'B', &other}};
    const std::map<char, Heard> expected{{'D', {0.25f, 440.0}},
                                         {'B', {AmplitudeOf(0.5), 440.0 * std::pow(2.0, 1.0 / 12.0)}}};

    // Each state restored once into a fresh instance is the reference.
    std::map<char, Heard> reference;
    std::map<char, std::pair<double, double>> referenceValues;
    for (const char state : {'D', 'B'})
    {
        SCOPED_TRACE(state);
        ControllerPtr fresh = Start(kRate, kBlock);
        ASSERT_EQ(RestoreState(*fresh, *chunks.at(state)), kResultOk);
        reference[state] = listen(*fresh);
        EXPECT_NEAR(reference[state].mPeak, expected.at(state).mPeak, 0.01f);
        EXPECT_NEAR(reference[state].mFrequency, expected.at(state).mFrequency, 0.5);
        referenceValues[state] = {fresh->getParamNormalized(kGainId), fresh->getParamNormalized(kDetuneId)};
        Stop(fresh);
    }

    // Each sequence restored into one instance, with and without playing between the
    // restores, sounds as its last state restored once. The long ones hold more values
    // than the engine's value queue before anything plays.
    std::string longRun;
    for (int i = 0; i < 4000; ++i)
        longRun += "DB";
    for (const std::string& sequence : {std::string("DBD"), std::string("BDB"), std::string("DB"), std::string("BD"),
                                        std::string("DD"), std::string("BB"), longRun, longRun + "D"})
        for (const bool playBetween : {false, true})
        {
            if (playBetween && sequence.size() > 4)
                continue;
            SCOPED_TRACE(sequence.substr(0, 10) + (playBetween ? " playing between" : " restored in a row"));
            const char last = sequence.back();
            ControllerPtr controller = Start(kRate, kBlock);
            listen(*controller);
            for (const char state : sequence)
            {
                ASSERT_EQ(RestoreState(*controller, *chunks.at(state)), kResultOk);
                if (playBetween)
                    listen(*controller);
            }
            const Heard heard = listen(*controller);
            EXPECT_NEAR(heard.mPeak, reference.at(last).mPeak, 0.01f);
            EXPECT_NEAR(heard.mFrequency, reference.at(last).mFrequency, 0.5);
            // What the host reads back is the same state.
            EXPECT_EQ(
                std::make_pair(controller->getParamNormalized(kGainId), controller->getParamNormalized(kDetuneId)),
                referenceValues.at(last));
            Stop(controller);
        }
}

TEST_F(ControllerProcess, ADataValueOfARestoredStateReachesTheEngine)
{
    // The engine's "Transpose" is a data value (a float of semitones): it goes to the engine
    // on its own, beside the snapshot of the floats. Each state restored is heard at its
    // pitch, in a fresh instance (before its first block or after playing) and after another
    // state restored before it.
    constexpr double kRate = 48000.0;
    constexpr std::size_t kBlock = 256;
    const auto pitch = [&](BaseController& controller) { return Listen(controller, kRate, kBlock).mFrequency; };
    ControllerPtr source = Start(kRate, kBlock);
    Quilvane::JuceQuilvaneLib::PresetData record;
    StateStream::ReadFromArchiveText(record, SavedState(*source));
    Stop(source);
    ASSERT_EQ(record.textValues.count("Transpose"), 1u);
    const auto transposed = [&](float semitones) {
        Quilvane::JuceQuilvaneLib::PresetData copy = record;
        copy.textValues["Transpose"] = std::string(reinterpret_cast<const char*>(&semitones), sizeof semitones);
        return StateStream::ToArchiveText(std::move(copy));
    };
    const std::string none = transposed(0.0f);
    struct Row
    {
        float mSemitones;
        bool mPlayedBefore;
    };
    for (const Row& row : {Row{12.0f, true}, Row{-12.0f, true}, Row{7.0f, true}, Row{12.0f, false}})
    {
        const float semitones = row.mSemitones;
        SCOPED_TRACE(std::to_string(semitones) + (row.mPlayedBefore ? " after playing" : " before the first block"));
        const double expected = 440.0 * std::pow(2.0, static_cast<double>(semitones) / 12.0);
        ControllerPtr controller = Start(kRate, kBlock);
        if (row.mPlayedBefore)
        {
            EXPECT_NEAR(pitch(*controller), 440.0, 0.5);
        }
        ASSERT_EQ(RestoreState(*controller, transposed(semitones)), kResultOk);
        EXPECT_NEAR(pitch(*controller), expected, 0.5);
        ASSERT_EQ(RestoreState(*controller, none), kResultOk);
        EXPECT_NEAR(pitch(*controller), 440.0, 0.5);
        ASSERT_EQ(RestoreState(*controller, transposed(semitones)), kResultOk);
        EXPECT_NEAR(pitch(*controller), expected, 0.5);
        Stop(controller);
    }
}

namespace
{
/** A host's audio thread: renders blocks of the held note 69 on request, and waits between
    the requests, so that the test reads what the blocks left at a point between them. */
class AudioThread
{
public:
    AudioThread(BaseController& controller, int32 block) : mController(controller), mBlock(block)
    {
        mThread = std::thread([this] { Run(); });
    }
    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    /** Asks for `count` more blocks and returns at once. */
    void Start(std::size_t count)
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mWanted += count;
        }
        mWake.notify_all();
    }
    /** Waits until every block asked for is rendered; the left channel of the last `count`. */
    std::vector<float> Finish(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [this] { return mDone == mWanted; });
        const std::size_t frames = std::min(mLeft.size(), count * static_cast<std::size_t>(mBlock));
        return std::vector<float>(mLeft.end() - static_cast<std::ptrdiff_t>(frames), mLeft.end());
    }
    bool AllBlocksRendered() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mFailures == 0;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (true)
        {
            mWake.wait(lock, [this] { return mStopping || mDone < mWanted; });
            if (mStopping)
                return;
            const bool first = mDone == 0;
            lock.unlock();
            Block block(mBlock);
            controllertest::Events events;
            if (first)
                events.Note(true, 69, 1.0f);
            block.mData.inputEvents = &events;
            const bool rendered = mController.process(block.mData) == kResultOk;
            lock.lock();
            mFailures += rendered ? 0 : 1;
            mLeft.insert(mLeft.end(), block.mLeft.begin(), block.mLeft.end());
            if (++mDone == mWanted)
                mWake.notify_all();
        }
    }

    BaseController& mController;
    const int32 mBlock;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::size_t mWanted = 0;
    std::size_t mDone = 0;
    std::size_t mFailures = 0;
    bool mStopping = false;
    std::vector<float> mLeft;
    std::thread mThread;
};
} // namespace

TEST_F(ControllerProcess, APresetSentWhileTheHostProcessesReachesTheEngineBetweenBlocks)
{
    // While the host processes, the audio thread may render at any moment: the values a preset
    // sends from the message thread wait in the slot's queues and the engine takes them at the
    // start of a block. The engine's "Transpose" is a data value, heard as the note's pitch.
    constexpr double kRate = 48000.0;
    constexpr int32 kBlock = 256;
    ControllerPtr controller = Start(kRate, kBlock);
    ASSERT_NE(controller->GetPresetManager(), nullptr);
    Quilvane::JuceQuilvaneLib::PresetData record;
    StateStream::ReadFromArchiveText(record, SavedState(*controller));
    ASSERT_EQ(record.textValues.count("Transpose"), 1u);
    const auto transposed = [&](float semitones) {
        Quilvane::JuceQuilvaneLib::PresetData copy = record;
        copy.textValues["Transpose"] = std::string(reinterpret_cast<const char*>(&semitones), sizeof semitones);
        copy.id.instrumentIndex = controller->GetPresetInstrumentIndex();
        return copy;
    };
    const auto apply = [&](float semitones) {
        bool applied = false;
        CallOnMessageThread([&] { applied = controller->GetPresetManager()->ApplyPresetData(transposed(semitones)); });
        return applied;
    };
    const auto pitchOf = [&](const std::vector<float>& left) { return MeasureFrequency(left, kRate); };
    const auto semitonesUp = [](double semitones) { return 440.0 * std::pow(2.0, semitones / 12.0); };

    // Before processing starts the engine is written at once: nothing waits in the queue.
    SlotQueues& queues = controller->ProcessorHosting().GetProcessDataManager()->GetSlotQueues(0);
    EXPECT_FALSE(controller->IsProcessing());
    ASSERT_TRUE(apply(0.0f));
    EXPECT_TRUE(queues.mMessageInputQueue.IsEmpty());

    ASSERT_EQ(controller->setProcessing(true), kResultOk);
    EXPECT_TRUE(controller->IsProcessing());
    {
        AudioThread audio(*controller, kBlock);
        audio.Start(40);
        EXPECT_NEAR(pitchOf(audio.Finish(20)), 440.0, 0.5);

        // Between two blocks: the preset's data value waits in the queue for the next block.
        ASSERT_TRUE(apply(12.0f));
        EXPECT_FALSE(queues.mMessageInputQueue.IsEmpty()) << "the value went to the engine at once";
        audio.Start(1);
        audio.Finish(1);
        EXPECT_TRUE(queues.mMessageInputQueue.IsEmpty()) << "the next block took the value";
        audio.Start(40);
        EXPECT_NEAR(pitchOf(audio.Finish(20)), semitonesUp(12.0), 0.5);

        // Presets sent while blocks render: each reaches the engine between two of them, the last
        // one is heard.
        audio.Start(400);
        for (const float semitones : {0.0f, 12.0f, -12.0f, 5.0f, 0.0f, 7.0f})
        {
            ASSERT_TRUE(apply(semitones));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        audio.Finish(0);
        audio.Start(40);
        EXPECT_NEAR(pitchOf(audio.Finish(20)), semitonesUp(7.0), 0.5);
        EXPECT_TRUE(audio.AllBlocksRendered());
    }

    // Processing off: the engine is written at once again.
    ASSERT_EQ(controller->setProcessing(false), kResultOk);
    EXPECT_FALSE(controller->IsProcessing());
    ASSERT_TRUE(apply(0.0f));
    EXPECT_TRUE(queues.mMessageInputQueue.IsEmpty());
    Stop(controller);
}
