// A VST2 host's call of processReplacing may be longer than the block size it set: the
// entry runs it in blocks of that size, and each block carries the host's events, and the
// parameter changes of its MIDI controllers, that fall in it, at their frames in it. An event
// past the call's end lands on its last frame.

#include "Vst2TestHost.h"
#include "vst2platform/Vst2Wrapper.h"
#include "vst3platform/SingleComponentEffect.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
namespace Vst2 = Quilvane::Vst2;

/** An instrument that records each block's length, its note-ons as (pitch, frame) and the
    points of parameter kMapped as (frame, value). */
class BlockProbe : public SingleComponentEffect
{
public:
    static constexpr ParamID kMapped = 7;
    struct Block
    {
        int32 mFrames;
        std::vector<std::pair<int16, int32>> mNotes;
    };
    using Points = std::vector<std::pair<int32, double>>;

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        addEventInput(STR16("Midi In"), 16);
        return result;
    }
    tresult PLUGIN_API process(ProcessData& data) override
    {
        Block block{data.numSamples, {}};
        Points points;
        for (int32 index = 0; data.inputEvents != nullptr && index < data.inputEvents->getEventCount(); ++index)
        {
            Event event{};
            if (data.inputEvents->getEvent(index, event) == kResultOk && event.type == Event::kNoteOnEvent)
                block.mNotes.emplace_back(event.noteOn.pitch, event.sampleOffset);
        }
        IParameterChanges* changes = data.inputParameterChanges;
        for (int32 index = 0; changes != nullptr && index < changes->getParameterCount(); ++index)
        {
            IParamValueQueue* queue = changes->getParameterData(index);
            for (int32 point = 0;
                 queue != nullptr && queue->getParameterId() == kMapped && point < queue->getPointCount(); ++point)
            {
                int32 frame = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(point, frame, value) == kResultOk)
                    points.emplace_back(frame, value);
            }
        }
        mBlocks.push_back(block);
        mPoints.push_back(points);
        return kResultOk;
    }

    std::vector<Block> mBlocks;
    std::vector<Points> mPoints;
};

/** The probe, with MIDI controller 1 of the first channel assigned to parameter kMapped. */
class MappedBlockProbe : public BlockProbe, public IMidiMapping
{
public:
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, CtrlNumber number, ParamID& id) override
    {
        if (bus != 0 || channel != 0 || number != 1)
            return kResultFalse;
        id = kMapped;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
        {
            addRef();
            *obj = static_cast<IMidiMapping*>(this);
            return kResultOk;
        }
        return BlockProbe::queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return BlockProbe::addRef(); }
    uint32 PLUGIN_API release() override { return BlockProbe::release(); }
};

class LongCallWrapper : public Vst2::Vst2Wrapper
{
public:
    LongCallWrapper(FUnknown* plugin, Vst2::HostCallback host, const Vst2::PluginInfo& info)
        : Vst2Wrapper(plugin, host, info)
    {
    }
};

using Notes = std::vector<std::pair<int16, int32>>;

/** Runs `probe` through the VST2 entry in blocks of 64 frames at 48 kHz: two calls of
    `callFrames` frames, the first with one three-byte MIDI event per frame of `frames` (its
    bytes `status`, `first(index)` and `second(index)`), then closes the effect. */
template <class First, class Second>
void RunTwoCalls(BlockProbe* probe, const std::vector<std::int32_t>& frames, std::int32_t callFrames,
                 std::uint8_t status, First first, Second second)
{
    probe->addRef(); // kept past the effect's close
    Vst2::AEffect* effect = Vst2::Vst2Wrapper::Create<LongCallWrapper>(static_cast<IAudioProcessor*>(probe),
                                                                       &vst2test::AnswerOnlyTheVersion, {});
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, Vst2::kEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, Vst2::kEffSetBlockSize, 0, 64, nullptr, 0.0f);
    effect->dispatcher(effect, Vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);

    std::vector<Vst2::VstMidiEvent> midi(frames.size());
    std::vector<char> storage(sizeof(Vst2::VstEvents) + sizeof(Vst2::VstEvent*) * (midi.size() + 2));
    auto* events = reinterpret_cast<Vst2::VstEvents*>(storage.data());
    events->numEvents = 0;
    for (std::size_t index = 0; index < midi.size(); ++index)
    {
        Vst2::VstMidiEvent& event = midi[index];
        event = {};
        event.type = Vst2::kMidiEventType;
        event.byteSize = sizeof(Vst2::VstMidiEvent);
        event.deltaFrames = frames[index];
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(first(index));
        event.midiData[2] = static_cast<char>(second(index));
        Vst2::EventPointers(*events)[events->numEvents++] = reinterpret_cast<Vst2::VstEvent*>(&event);
    }
    effect->dispatcher(effect, Vst2::kEffProcessEvents, 0, 0, events, 0.0f);
    std::vector<float> left(static_cast<std::size_t>(callFrames));
    std::vector<float> right(left.size());
    float* outputs[] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, callFrames);
    // The next call starts without them.
    effect->processReplacing(effect, nullptr, outputs, callFrames);
    effect->dispatcher(effect, Vst2::kEffMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, Vst2::kEffClose, 0, 0, nullptr, 0.0f);
}
} // namespace

TEST(Vst2LongCall, EachBlockOfALongCallCarriesTheEventsThatFallInIt)
{
    struct Case
    {
        const char* mName;
        std::int32_t mCallFrames;
        /** Note-on frames in the call; the note's pitch is its index. */
        std::vector<std::int32_t> mFrames;
        std::vector<BlockProbe::Block> mBlocks;
    };
    // Blocks of 64 frames.
    const Case cases[] = {
        {"a call of one block", 64, {0, 17, 63}, {{64, Notes{{0, 0}, {1, 17}, {2, 63}}}}},
        {"a shorter call, one event past its end", 40, {5, 45}, {{40, Notes{{0, 5}, {1, 39}}}}},
        {"a call of two blocks and a remainder",
         150,
         {0, 63, 64, 100, 149, 170},
         {{64, Notes{{0, 0}, {1, 63}}}, {64, Notes{{2, 0}, {3, 36}}}, {22, Notes{{4, 21}, {5, 21}}}}},
        {"events in the later blocks only", 128, {70, 127}, {{64, Notes{}}, {64, Notes{{0, 6}, {1, 63}}}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        auto* probe = new BlockProbe();
        RunTwoCalls(
            probe, test.mFrames, test.mCallFrames, 0x90, [](std::size_t index) { return index; },
            [](std::size_t) { return 100; });
        const std::vector<BlockProbe::Block>& blocks = probe->mBlocks;
        ASSERT_EQ(blocks.size(), 2 * test.mBlocks.size());
        for (std::size_t index = 0; index < blocks.size(); ++index)
        {
            SCOPED_TRACE(index);
            const bool first = index < test.mBlocks.size();
            const BlockProbe::Block& expected = test.mBlocks[index % test.mBlocks.size()];
            EXPECT_EQ(blocks[index].mFrames, expected.mFrames);
            EXPECT_EQ(blocks[index].mNotes, first ? expected.mNotes : Notes{});
        }
        probe->release();
    }
}

TEST(Vst2LongCall, EachBlockOfALongCallCarriesTheControllerValuesThatFallInIt)
{
    // Blocks of 64 frames, a call of two blocks and a remainder; controller 1's value is the
    // event's index / 127. Two values on one frame: the later one holds.
    const std::vector<std::int32_t> frames = {0, 63, 64, 100, 149, 170};
    const auto value = [](int index) { return static_cast<double>(index) / 127.0; };
    using Points = BlockProbe::Points;
    const std::vector<Points> expected = {
        {{0, value(0)}, {63, value(1)}}, {{0, value(2)}, {36, value(3)}}, {{21, value(5)}}};
    const std::vector<int32> lengths = {64, 64, 22};
    auto* probe = new MappedBlockProbe();
    RunTwoCalls(
        probe, frames, 150, 0xB0, [](std::size_t) { return 1; }, [](std::size_t index) { return index; });
    const std::vector<BlockProbe::Block>& blocks = probe->mBlocks;
    ASSERT_EQ(blocks.size(), 2 * expected.size());
    ASSERT_EQ(probe->mPoints.size(), blocks.size());
    for (std::size_t index = 0; index < blocks.size(); ++index)
    {
        SCOPED_TRACE(index);
        const bool first = index < expected.size();
        EXPECT_EQ(blocks[index].mFrames, lengths[index % lengths.size()]);
        EXPECT_EQ(probe->mPoints[index], first ? expected[index] : Points{});
    }
    probe->release();
}
