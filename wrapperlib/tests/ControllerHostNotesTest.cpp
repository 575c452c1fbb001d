// The keys that sound, as the controller shows them: the notes of the host's
// blocks set the note parameters ("KeyboardNote1" + note) to their velocity
// while they sound and back to 0 at their release, through the engine's value
// queue and its drain on the message thread, and an NKS host's keyboard is
// told each key's state. A key the editor presses plays in the engine. The
// controller renders the sine test processor, installed beside the bundle's
// module as the real processor library is.

#include "ControllerModelSupport.h"

#include "Params/IParamListener.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/NKSHostNotifier.h"
#include "VST3/SlotData.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace
{
/** A stereo block of the host's, with its events. */
struct HostNotesBlock
{
    explicit HostNotesBlock(Steinberg::int32 frames) : mLeft(static_cast<std::size_t>(frames)), mRight(mLeft)
    {
        mPointers[0] = mLeft.data();
        mPointers[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mData.numSamples = frames;
        mData.symbolicSampleSize = Steinberg::Vst::kSample32;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputEvents = &mEvents;
    }
    std::vector<float> mLeft, mRight;
    float* mPointers[2];
    Steinberg::Vst::AudioBusBuffers mBus{};
    Steinberg::Vst::ProcessData mData{};
    controllertest::Events mEvents;
};

/** What each note parameter was told, (source, value) in order; message thread only. */
class NoteValuesHeard : public Quilvane::WrapperLib::IParamListener
{
public:
    explicit NoteValuesHeard(std::uint32_t first) : mFirst(first) {}
    void ParamChanged(std::uint32_t id, const Quilvane::WrapperLib::ParamValue& value, std::int32_t source) override
    {
        mHeard[static_cast<int>(id - mFirst)].emplace_back(source, value.IsFloat() ? value.GetFloat() : -2.0f);
    }
    std::vector<std::pair<std::int32_t, float>> Of(int note) const
    {
        const auto found = mHeard.find(note);
        return found != mHeard.end() ? found->second : std::vector<std::pair<std::int32_t, float>>{};
    }

private:
    std::uint32_t mFirst;
    std::map<int, std::vector<std::pair<std::int32_t, float>>> mHeard;
};

using HeardValues = std::vector<std::pair<std::int32_t, float>>;
constexpr std::int32_t kFromEngine = 3;

class ControllerHostNotes : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        sLibrary = controllertest::InstallSineProduct("controller-host-notes", controllertest::KeyboardNotes());
    }

protected:
    void SetUp() override
    {
        if (sLibrary.empty())
            GTEST_SKIP() << "the sine test processor library is not built";
        mController = std::make_unique<controllertest::ModelController>();
        ASSERT_EQ(mController->Edit().initialize(&mHost), Steinberg::kResultOk);
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 48000.0};
        ASSERT_EQ(mController->Processor().setupProcessing(setup), Steinberg::kResultOk);
        ASSERT_EQ(mController->Component().setActive(true), Steinberg::kResultOk);
        const std::optional<std::uint32_t> first = mController->Face().ReservedIds().GetGeneralParamId(0, 0);
        ASSERT_TRUE(first.has_value());
        mFirstNote = *first;
        mHeard = std::make_unique<NoteValuesHeard>(mFirstNote);
        Quilvane::WrapperLib::CallOnMessageThread([this] {
            for (std::uint32_t note = 0; note < 128; ++note)
                mController->Face().HostParams().GetListenerRegistry().AddListener(mFirstNote + note, mHeard.get());
            mController->Face().GetNKSHostNotifier().mVst3HostLink = &mKeys;
        });
    }

    void TearDown() override
    {
        if (!mController)
            return;
        Quilvane::WrapperLib::CallOnMessageThread([this] {
            mController->Face().GetNKSHostNotifier().mVst3HostLink = nullptr;
            for (std::uint32_t note = 0; note < 128; ++note)
                mController->Face().HostParams().GetListenerRegistry().RemoveListener(mFirstNote + note, mHeard.get());
        });
        mController->Component().setActive(false);
        EXPECT_EQ(mController->Edit().terminate(), Steinberg::kResultOk);
        mController.reset();
    }

    /** One host block of 256 frames with the events `fill` adds; its left channel. */
    std::vector<float> Process(const std::function<void(controllertest::Events&)>& fill = {})
    {
        HostNotesBlock block(256);
        if (fill)
            fill(block.mEvents);
        EXPECT_EQ(mController->Processor().process(block.mData), Steinberg::kResultOk);
        return block.mLeft;
    }

    /** The note parameter's value, or -1 without one. */
    float Value(int note) const
    {
        return Quilvane::WrapperLib::GetParamFloatInContext(mFirstNote + static_cast<std::uint32_t>(note),
                                                            mController->SlotEngines().Context(0))
            .value_or(-1.0f);
    }
    HeardValues Heard(int note) const { return mHeard->Of(note); }

    std::unique_ptr<controllertest::ModelController> mController;
    controllertest::FakeHost mHost{"Notes Host"};
    std::uint32_t mFirstNote = 0;
    std::unique_ptr<NoteValuesHeard> mHeard;
    controllertest::NKSKeysHeard mKeys{19};
    static inline std::string sLibrary;
};

float HostNotesPeak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}
} // namespace

TEST_F(ControllerHostNotes, AHeldNoteStaysShownOverItsBlocksUntilItsRelease)
{
    using controllertest::WaitFor;
    // Two notes start in one block.
    Process([](controllertest::Events& events) {
        events.Note(true, 60, 1.0f);
        events.Note(true, 64, 0.5f, 17);
    });
    ASSERT_TRUE(WaitFor([&] { return !Heard(60).empty() && !Heard(64).empty(); }));
    EXPECT_EQ(Heard(60), (HeardValues{{kFromEngine, 1.0f}}));
    // The velocity as the engine took it: 0.5 × 127, truncated.
    EXPECT_EQ(Heard(64), (HeardValues{{kFromEngine, 63.0f / 127.0f}}));

    // Blocks without events, then one more note: everything those blocks
    // produced has reached the controller once that note has, and the held
    // keys were neither released nor set again on the way.
    for (int block = 0; block < 12; ++block)
        Process();
    Process([](controllertest::Events& events) { events.Note(true, 67, 0.25f); });
    ASSERT_TRUE(WaitFor([&] { return !Heard(67).empty(); }));
    EXPECT_EQ(Heard(60), (HeardValues{{kFromEngine, 1.0f}}));
    EXPECT_EQ(Heard(64), (HeardValues{{kFromEngine, 63.0f / 127.0f}}));
    EXPECT_EQ(Heard(67), (HeardValues{{kFromEngine, 31.0f / 127.0f}}));
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        EXPECT_EQ(Value(60), 1.0f);
        EXPECT_EQ(Value(64), 63.0f / 127.0f);
    });

    // A note-off and a note-on at velocity 0 release their keys; a note that
    // starts and ends within one block leaves its key released.
    Process([](controllertest::Events& events) {
        events.Note(false, 60, 0.4f);
        events.Note(true, 64, 0.0f, 3);
        events.Note(true, 72, 0.75f, 10);
        events.Note(false, 72, 0.0f, 20);
    });
    ASSERT_TRUE(WaitFor([&] { return Heard(60).size() == 2 && Heard(64).size() == 2 && !Heard(72).empty(); }));
    EXPECT_EQ(Heard(60), (HeardValues{{kFromEngine, 1.0f}, {kFromEngine, 0.0f}}));
    EXPECT_EQ(Heard(64), (HeardValues{{kFromEngine, 63.0f / 127.0f}, {kFromEngine, 0.0f}}));
    EXPECT_EQ(Heard(72), (HeardValues{{kFromEngine, 0.0f}}));
    // The key still held is untouched; no other key was told anything.
    EXPECT_EQ(Heard(67), (HeardValues{{kFromEngine, 31.0f / 127.0f}}));
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        EXPECT_EQ(Value(60), 0.0f);
        EXPECT_EQ(Value(64), 0.0f);
        EXPECT_EQ(Value(67), 31.0f / 127.0f);
        EXPECT_EQ(Value(72), 0.0f);
        for (int note = 0; note < 128; ++note)
            EXPECT_TRUE(note == 60 || note == 64 || note == 67 || note == 72 || Heard(note).empty()) << note;

        // An NKS host's keyboard follows the same keys.
        EXPECT_EQ(mKeys.mOfKey[60], (std::vector<int>{1, 0}));
        EXPECT_EQ(mKeys.mOfKey[64], (std::vector<int>{1, 0}));
        EXPECT_EQ(mKeys.mOfKey[67], (std::vector<int>{1}));
        EXPECT_EQ(mKeys.mOfKey[72], (std::vector<int>{0}));
    });
}

TEST_F(ControllerHostNotes, AKeyTheEditorPressesPlaysInTheEngineUntilItsRelease)
{
    using controllertest::WaitFor;
    EXPECT_EQ(HostNotesPeak(Process()), 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mController->Face().HostParams().SetNoteParameter(69, true, false); });
    // The key's note reaches the engine with the next block: A4 at the
    // on-screen keyboard's velocity (100) sounds in it.
    const std::vector<float> pressed = Process();
    EXPECT_NEAR(HostNotesPeak(pressed), 0.25f * 100.0f / 127.0f, 0.01f);
    std::vector<float> steady;
    for (int block = 0; block < 8; ++block)
    {
        const std::vector<float> more = Process();
        steady.insert(steady.end(), more.begin(), more.end());
    }
    int crossings = 0;
    for (std::size_t i = 1; i < steady.size(); ++i)
        crossings += steady[i - 1] < 0.0f && steady[i] >= 0.0f ? 1 : 0;
    // 2048 frames at 48 kHz hold 18.8 periods of 440 Hz.
    EXPECT_NEAR(crossings, 19, 1);
    // The key stays pressed while it sounds (the engine's note comes back as its value).
    ASSERT_TRUE(WaitFor([&] { return !Heard(69).empty() && Heard(69).back().first == kFromEngine; }));
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_GT(Value(69), 0.75f); });

    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mController->Face().HostParams().SetNoteParameter(69, false, false); });
    // The output lags the engine by one slice (32 frames): the note stops
    // after the block's first slice, and the next block is silent.
    const std::vector<float> released = Process();
    EXPECT_EQ(HostNotesPeak(std::vector<float>(released.begin() + 32, released.end())), 0.0f);
    EXPECT_EQ(HostNotesPeak(Process()), 0.0f);
    ASSERT_TRUE(WaitFor([&] { return Value(69) == 0.0f && Heard(69).back().first == kFromEngine; }));
}
