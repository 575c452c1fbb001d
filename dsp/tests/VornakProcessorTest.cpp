// The top-level processor through the processor interface: preparation at
// several rates, reset, the control pass (gains, polyphony, bypass and solo,
// routing), notes reaching the voices, data parameters and sample loads with
// the busy state, the end of a preset load, panic and the editor feedback.

#include "framework/BackgroundTask.h"
#include "primitives/GainRamp.h"

#include "SampleFilesSupport.h"
#include "../../basictools/tests/ResidentPages.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "VornakHost.h"

#include <sfzplayer/SfzPlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

using namespace vornaktest;
using namespace Quilvane::Processor;

namespace
{
using harness::kRate;

/** The id of a route's amount. */
std::uint32_t RouteAmountId(std::uint32_t source, std::uint32_t destination)
{
    return 1242 + destination * 30 + source;
}

/** The frequency the first multi-sample part's player of a voice plays. */
float PlayerFrequency(Vornak& engine, int voice)
{
    return engine.GetMultiSample1()
        .GetEngine()
        .GetPlayers()
        .Clone(static_cast<std::uint32_t>(voice))
        .GetParameterValue(7);
}

/** The first frame that is not +0 or -0 (the length when there is none). */
std::size_t FirstSoundingFrame(const std::vector<float>& samples)
{
    for (std::size_t frame = 0; frame < samples.size(); ++frame)
        if (samples[frame] != 0.0f)
            return frame;
    return samples.size();
}

/** The slice of one note's start, once a patch's gains have settled, and of its end. */
constexpr int kOneNoteSlice = 500;
constexpr int kOneNoteReleaseSlice = 540;

/** The left output of 620 slices with note 57 played in slice kOneNoteSlice on its frame
    `frame`, and let go in slice kOneNoteReleaseSlice on that frame. */
std::vector<float> RenderOneNote(VornakHost& host, std::int32_t frame)
{
    std::vector<float> left;
    for (int slice = 0; slice < 620; ++slice)
    {
        if (slice == kOneNoteSlice)
            host.Midi(0x90, 57, 100, frame);
        if (slice == kOneNoteReleaseSlice)
            host.Midi(0x80, 57, 0, frame);
        host.Slice();
        left.insert(left.end(), host.Output(0).begin(), host.Output(0).end());
    }
    return left;
}

/** Each note that `render(frame)` renders with RenderOneNote on a frame inside the slice is
    the one on the slice's first frame, heard that many frames later: it first sounds there,
    and the whole of it, its release too, is the same. */
template <class TRender>
void ExpectEachNoteLaterByItsFrame(float rate, TRender&& render)
{
    const std::int32_t slice = static_cast<std::int32_t>(VornakHost(rate).Frames());
    const std::vector<float> reference = render(0);
    const std::size_t start = static_cast<std::size_t>(kOneNoteSlice * slice);
    const std::size_t onset = FirstSoundingFrame(reference);
    ASSERT_GE(onset, start);
    ASSERT_LT(onset, start + static_cast<std::size_t>(slice)) << "the note is heard in its own slice";
    float peak = 0.0f;
    for (const float sample : reference)
        peak = std::max(peak, std::fabs(sample));
    ASSERT_GT(peak, 0.01f);
    for (const std::int32_t frame : {1, 10, slice / 2 - 3, slice - 1})
    {
        SCOPED_TRACE("the note on frame " + std::to_string(frame));
        const std::vector<float> heard = render(frame);
        EXPECT_EQ(FirstSoundingFrame(heard), onset + static_cast<std::size_t>(frame));
        float apart = 0.0f;
        for (std::size_t t = 0; t + static_cast<std::size_t>(frame) < heard.size(); ++t)
            apart = std::max(apart, std::fabs(heard[t + static_cast<std::size_t>(frame)] - reference[t]));
        EXPECT_LT(apart, 1e-4f * peak) << "the same note, later";
    }
}
} // namespace

TEST(VornakPreparation, WorkBuffersHoldTheBlockRoundedUpToFourFrames)
{
    auto engine = std::make_unique<Vornak>();
    struct Case
    {
        std::uint32_t frames;
        std::ptrdiff_t perChannel;
    };
    for (const Case& c : {Case{1, 4}, Case{5, 8}, Case{44, 44}, Case{383, 384}, Case{0, 0}})
    {
        engine->Prepare(c.frames, kRate);
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            if (c.perChannel == 0)
            {
                EXPECT_EQ(engine->GetLayerOutput(layer, 0), nullptr);
                continue;
            }
            EXPECT_EQ(engine->GetLayerOutput(layer, 1) - engine->GetLayerOutput(layer, 0), c.perChannel);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(engine->GetLayerOutput(layer, 0)) % 16, 0u);
        }
        if (c.perChannel != 0)
        {
            EXPECT_EQ(engine->GetMasterBuffer(1) - engine->GetMasterBuffer(0), c.perChannel);
        }
        const std::vector<float*>& masterInputs = engine->GetMasterEffectsInputs();
        ASSERT_EQ(masterInputs.size(), 46u);
        EXPECT_EQ(masterInputs[0], engine->GetLayerOutput(0, 0));
        EXPECT_EQ(masterInputs[1], engine->GetLayerOutput(0, 1));
        EXPECT_EQ(masterInputs[2], engine->GetLayerOutput(1, 0));
        EXPECT_EQ(masterInputs[3], engine->GetLayerOutput(1, 1));
        EXPECT_EQ(engine->GetPartModulationInputs(0).size(), 208u);
        EXPECT_EQ(engine->GetPartModulationInputs(3).size(), 1856u);
    }
    engine->Terminate();
}

TEST(VornakPreparation, EachRateSetsTheGainsTheLimiterAndTheSliceSize)
{
    VornakHost host;
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f})
    {
        host.Prepare(rate);
        Vornak& engine = host.Engine();
        EXPECT_EQ(engine.GetSampleRate(), rate);
        EXPECT_EQ(engine.GetMaxFrames(), host.Frames());
        EXPECT_EQ(host.Frames() % 4, 0u);
        EXPECT_EQ(engine.GetFrameworkGain().mSampleRate, rate);
        EXPECT_EQ(engine.GetProductGain().mSampleRate, rate);
        // A one-pole that leaves e^-5 of a jump after its time.
        const double d = 1.0 - engine.GetProductGain().mCoefficient;
        EXPECT_NEAR(std::pow(d, 0.01 * rate), std::exp(-5.0), 1e-6);
        EXPECT_FLOAT_EQ(engine.GetCpuLimiter().GetScale(), rate / (static_cast<float>(host.Frames()) * 1e9f));
        // Both gains start settled at 0 dB.
        EXPECT_EQ(engine.GetFrameworkGain().mCurrent, 1.0);
        EXPECT_EQ(engine.GetFrameworkGain().mTarget, 1.0);
        host.Slice();
        for (const float sample : host.Output(0))
            ASSERT_EQ(sample, 0.0f);
    }
}

TEST(VornakReset, AVolumeChangeRampsAndAResetJumps)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    engine.SetParameterValue(kSynthMasterVolumeId, -6.0f);
    host.Slice();
    const auto& gain = engine.GetFrameworkGain();
    const double target = DecibelsToGain(-6.0f);
    EXPECT_NEAR(gain.mTarget, target, 1e-7);
    // After one block the ramp has covered all but d^frames of the way.
    const double d = 1.0 - gain.mCoefficient;
    EXPECT_NEAR(gain.mCurrent, target + (1.0 - target) * std::pow(d, host.Frames()), 1e-9);
    EXPECT_GT(gain.mCurrent, target + 0.01);

    engine.Reset(false);
    EXPECT_EQ(gain.mCurrent, gain.mTarget);
    host.Slice();
    EXPECT_EQ(gain.mCurrent, gain.mTarget);
}

TEST(VornakReset, MasterVolumeAtItsMinimumIsSilence)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    host.Set(kMasterVolumeId, 0.0f);
    host.Slice();
    EXPECT_EQ(engine.GetProductGain().mTarget, 0.0);
    engine.Reset(false);
    EXPECT_EQ(engine.GetProductGain().mCurrent, 0.0);
    host.Set(kMasterVolumeId, 1.0f);
    host.Slice();
    EXPECT_NEAR(engine.GetProductGain().mTarget, DecibelsToGain(12.0f), 1e-5);
    EXPECT_LT(engine.GetProductGain().mCurrent, engine.GetProductGain().mTarget);
}

TEST(VornakControlPass, PolyphonySetsTheVoiceCountAndTheArpeggiatorsMode)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    const std::uint32_t arpVoiceMode = ModuleParameterId(kArpSeqModule, 16);
    struct Case
    {
        float polyphony;
        std::uint32_t voices;
        float arpMode;
    };
    for (const Case& c : {Case{9, 12, 2}, Case{10, 16, 2}, Case{4, 4, 2}, Case{0, 4, 0}, Case{1, 4, 1}})
    {
        engine.SetParameterValue(kPolyphonyId, c.polyphony);
        host.Slice();
        EXPECT_EQ(engine.GetPolyphony(), c.voices) << c.polyphony;
        EXPECT_EQ(engine.GetParameterValue(arpVoiceMode), c.arpMode) << c.polyphony;
    }
}

TEST(VornakControlPass, SolosOverrideTheBypassSwitches)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    const std::array<std::uint32_t, 4> bypassIds = {
        ModuleParameterId(kMultiSample1Module, 53), ModuleParameterId(kMultiSample2Module, 53),
        ModuleParameterId(kSynth1Module, 340), ModuleParameterId(kSynth2Module, 340)};
    struct Case
    {
        std::array<float, 4> bypass;
        std::array<float, 4> solo;
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {{1, 0, 1, 0}, {0, 0, 0, 0}, {1, 0, 1, 0}}, // each part its own bypass
        {{1, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}}, // two solos: exactly those sound
        {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}}, // solos cleared: bypasses again
    };
    for (const Case& c : cases)
    {
        for (std::uint32_t part = 0; part < 4; ++part)
        {
            host.Set(kBypassFirstId + part, c.bypass[part]);
            host.Set(kSoloFirstId + part, c.solo[part]);
        }
        host.Slice();
        for (std::uint32_t part = 0; part < 4; ++part)
            EXPECT_EQ(engine.GetParameterValue(bypassIds[part]), c.expected[part]) << part;
    }
}

TEST(VornakRouting, LayerPartRoutingIsCheckedAndMovesTheLayerSources)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    EXPECT_EQ(engine.GetLayerPartRouting(), (Vornak::LayerPartRouting{0, 1, 2, 3}));
    for (const std::string& refused : {std::string("\x00\x01\x02", 3), std::string("\x00\x01\x02\x03\x00", 5),
                                       std::string("\x00\x01\x02\x00", 4), std::string("\x00\x01\x02\x04", 4)})
    {
        EXPECT_FALSE(host.SetData(kLayerPartsRoutingId, refused).first) << refused.size();
        EXPECT_EQ(engine.GetLayerPartRouting(), (Vornak::LayerPartRouting{0, 1, 2, 3}));
    }
    // Layer A's source (28) reaches slots A1/A2, layer B's (29) B1/B2.
    auto& matrix = engine.GetModulations().GetMatrix();
    EXPECT_TRUE(matrix.IsRouteEnabled(28, 99));
    EXPECT_FALSE(matrix.IsRouteEnabled(29, 99));
    EXPECT_TRUE(matrix.IsRouteEnabled(29, 87));

    ASSERT_TRUE(host.SetData(kLayerPartsRoutingId, std::string("\x02\x03\x00\x01", 4)).first);
    EXPECT_EQ(engine.GetLayerPartRouting(), (Vornak::LayerPartRouting{2, 3, 0, 1}));
    for (const std::uint32_t destination : {87u, 88u, 89u, 91u, 30u, 93u, 94u, 95u, 97u, 38u})
    {
        EXPECT_TRUE(matrix.IsRouteEnabled(28, destination)) << destination;
        EXPECT_FALSE(matrix.IsRouteEnabled(29, destination)) << destination;
    }
    for (const std::uint32_t destination : {99u, 100u, 101u, 103u, 14u, 105u, 106u, 107u, 109u, 22u})
    {
        EXPECT_TRUE(matrix.IsRouteEnabled(29, destination)) << destination;
        EXPECT_FALSE(matrix.IsRouteEnabled(28, destination)) << destination;
    }
}

TEST(VornakRouting, VibratoAndTremoloSwitchesFollowTheSlotsParts)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    auto& matrix = engine.GetModulations().GetMatrix();
    // Slot B1 plays Synth1: vibrato reaches destination 30, tremolo 36.
    host.Set(kVibratoOnFirstId + 2, 0.0f);
    host.Set(kTremoloOnFirstId + 2, 0.0f);
    host.Slice();
    EXPECT_FALSE(matrix.IsRouteEnabled(25, 30));
    EXPECT_FALSE(matrix.IsRouteEnabled(26, 36));
    host.Set(kVibratoOnFirstId + 2, 1.0f);
    host.Set(kTremoloOnFirstId + 2, 1.0f);
    host.Slice();
    EXPECT_TRUE(matrix.IsRouteEnabled(25, 30));
    EXPECT_TRUE(matrix.IsRouteEnabled(26, 36));
    EXPECT_FALSE(matrix.IsRouteEnabled(25, 14));
}

TEST(VornakNotes, NotesStartVoicesAtTheirFrequency)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    host.Midi(0x90, 69, 100);
    host.Midi(0x91, 60, 90);
    host.Slice();
    const int a4 = VoiceOf(engine, 69);
    const int c4 = VoiceOf(engine, 60);
    ASSERT_GE(a4, 0);
    ASSERT_GE(c4, 0);
    EXPECT_NE(a4, c4);
    EXPECT_FLOAT_EQ(engine.GetVoiceFrequency(static_cast<std::uint32_t>(a4)), 440.0f);
    EXPECT_FLOAT_EQ(PlayerFrequency(engine, a4), 440.0f);
    EXPECT_NEAR(PlayerFrequency(engine, c4), 261.6256f, 1e-3f);
    EXPECT_EQ(engine.GetVoice(static_cast<std::uint32_t>(c4)).note.channel, 1);

    // A note-on of velocity 0 ends the note like a note-off: the voice is
    // released (and freed once its sound has ended in both layers).
    host.Midi(0x90, 69, 0);
    host.Slice();
    host.Slice();
    EXPECT_TRUE(VoiceOf(engine, 69) == -1 || engine.GetVoice(static_cast<std::uint32_t>(a4)).released != 0);
    EXPECT_GE(VoiceOf(engine, 60), 0);
    EXPECT_EQ(engine.GetHeldKeyCount(69), 0);
    EXPECT_EQ(engine.GetHeldKeyCount(60), 1);
}

// A note-on on a frame inside the slice starts its voice on that frame, at every rate: what
// is heard is the note played on the slice's first frame, that many frames later, its
// release too (a note-off moves the voice's release to the start of its slice).
TEST(VornakNotes, ANoteOnStartsOnItsOwnFrameOfTheSlice)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        SCOPED_TRACE("at " + std::to_string(static_cast<int>(rate)) + " Hz");
        ExpectEachNoteLaterByItsFrame(rate, [rate](std::int32_t frame) {
            VornakHost host(rate);
            host.LoadPreset();
            host.Apply(kFallingSawPatch);
            return RenderOneNote(host, frame);
        });
    }
}

TEST(VornakNotes, PitchBendGlidesTheVoicesIntoTheBentPitch)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    engine.SetParameterValue(kPitchBendRangeId, 2.0f);
    host.Midi(0x90, 69, 100);
    host.Slice();
    const int voice = VoiceOf(engine, 69);
    ASSERT_GE(voice, 0);
    host.Set(kPitchBendId, 1.0f);
    host.Slice();
    // Halfway through the 40 ms ramp the pitch is between.
    const float early = engine.GetVoiceFrequency(static_cast<std::uint32_t>(voice));
    EXPECT_GT(early, 440.0f);
    EXPECT_LT(early, 493.8833f);
    const int blocks = static_cast<int>(0.05f * kRate / static_cast<float>(host.Frames())) + 1;
    for (int i = 0; i < blocks; ++i)
        host.Slice();
    EXPECT_NEAR(engine.GetVoiceFrequency(static_cast<std::uint32_t>(voice)), 440.0f * std::exp2(2.0f / 12.0f), 1e-2f);
    EXPECT_NEAR(PlayerFrequency(engine, voice), 493.8833f, 1e-2f);
}

TEST(VornakPanic, APanicBlockIsSilentAndStartsNothing)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    host.Set(kGuiVisibleId, 1.0f);
    host.LoadPreset();
    host.Slice();
    const std::int32_t counter = engine.GetFeedbackBlockCounter();
    host.Set(kPanicId, 1.0f);
    host.Midi(0x90, 64, 100);
    for (int i = 0; i < 40; ++i)
    {
        // The reset of the panic re-applies every parameter, so the control
        // pass sends the playable notes again; the block itself feeds back
        // nothing.
        const SliceResult result = host.Slice();
        for (const DataPacket& packet : result.packets)
            EXPECT_TRUE(packet.id == 20150 || packet.id == 20151) << packet.id;
        for (const float sample : host.Output(0))
            ASSERT_EQ(sample, 0.0f);
    }
    EXPECT_EQ(engine.ActiveCount(), 0u);
    EXPECT_EQ(engine.GetFeedbackBlockCounter(), counter);
}

TEST(VornakPanic, AllNotesOffReleasesEveryHeldNote)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    host.Slice();
    for (std::uint8_t key = 40; key < 56; ++key)
        host.Midi(0x90, key, 100);
    host.Slice();
    host.Slice();
    ASSERT_EQ(engine.GetHeldNoteCount(), 16u);
    ASSERT_EQ(engine.ActiveCount(), 16u);
    // The plug-in sends the message as 1 then 0 within one slice.
    host.Set(kCtrlAllNotesOffId, 1.0f);
    host.Set(kCtrlAllNotesOffId, 0.0f);
    host.Slice();
    EXPECT_EQ(engine.GetHeldNoteCount(), 0u);
    for (std::uint8_t key = 40; key < 56; ++key)
        EXPECT_EQ(engine.GetHeldKeyCount(key), 0u) << int(key);
    for (const std::uint8_t voice : engine.GetActiveList())
        EXPECT_EQ(engine.GetVoice(voice).released, 1u) << int(voice);
    // Later notes play as before.
    host.Midi(0x90, 60, 100);
    host.Slice();
    host.Slice();
    EXPECT_EQ(engine.GetHeldNoteCount(), 1u);
}

TEST(VornakPresetLoading, TheEndOfALoadReleasesSustainAndModWheel)
{
    VornakHost host;
    host.Set(kCtrlSustainOnOffId, 1.0f);
    host.Set(kCtrlModWheelId, 0.7f);
    host.Slice();
    host.Set(kPresetLoadingId, 1.0f);
    const SliceResult loading = host.Slice();
    EXPECT_TRUE(loading.changes.empty());
    host.Set(kPresetLoadingId, 0.0f);
    const SliceResult loaded = host.Slice();
    ASSERT_EQ(ChangesWithId(loaded, kCtrlSustainOnOffId).size(), 1u);
    ASSERT_EQ(ChangesWithId(loaded, kCtrlModWheelId).size(), 1u);
    EXPECT_EQ(ChangesWithId(loaded, kCtrlSustainOnOffId)[0].value, 0.0f);
    EXPECT_EQ(ChangesWithId(loaded, kCtrlModWheelId)[0].value, 0.0f);
    float sustain = -1.0f;
    EXPECT_FALSE(host.Interface().GetParameterValue(kCtrlSustainOnOffId, &sustain) && sustain != 0.0f);
}

TEST(VornakDataParameters, PathsAreCheckedBySizeAndId)
{
    VornakHost host;
    const std::string tooLong(257, 'p');
    const std::string path = "/nowhere/file.wav";
    struct Case
    {
        std::uint32_t id;
        std::string bytes;
        bool accepted;
        std::uint32_t sizeAfter;
    };
    const Case cases[] = {
        {kSynth1SampleFilePathFirstId, tooLong, false, 256},
        {kSynth2SampleFilePathFirstId + 5, tooLong, false, 256},
        {kSynth1WavetableFilePathId, tooLong, false, 256},
        {kImpulseResponseFilePathId, tooLong, false, 256},
        {kMultiSample1Mic1FilePathId, tooLong, false, 257},
        {kMultiSample2Mic2FilePathId, path, true, 17},
        {kImpulseResponseFilePathId, path, true, 17},
        {kFeedbackBigChunkId, path, true, 17},
        {kAssignedDestinationsId, path, true, 17},
        {kMpeEnabledId, path, false, 17},
        {5, path, false, 17},
    };
    for (const Case& c : cases)
    {
        const auto [accepted, size] = host.SetData(c.id, c.bytes);
        EXPECT_EQ(accepted, c.accepted) << c.id;
        EXPECT_EQ(size, c.sizeAfter) << c.id;
    }
    std::uint32_t size = 4;
    EXPECT_FALSE(host.Interface().SetDataParameter(kSynth1SampleFilePathFirstId, nullptr, &size));
}

TEST(VornakDataParameters, ASampleLoadKeepsTheProcessorBusyUntilItIsInstalled)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string path = samplefiles::MakeSine("slot.wav", 44100, 2, "0.5");
    ASSERT_FALSE(path.empty());
    VornakHost host;
    Vornak& engine = host.Engine();
    EXPECT_FALSE(host.Interface().IsBusy());
    ASSERT_TRUE(host.SetData(kSynth2SampleFilePathFirstId + 1, path).first);
    EXPECT_TRUE(host.Interface().IsBusy());
    const auto& sample = engine.GetSampleManager().GetSample(7);
    bool busyUntilInstalled = true;
    ASSERT_TRUE(host.SliceUntil([&] {
        if (sample == nullptr)
            busyUntilInstalled = busyUntilInstalled && host.Interface().IsBusy();
        return sample != nullptr;
    }));
    EXPECT_TRUE(busyUntilInstalled);
    EXPECT_FALSE(host.Interface().IsBusy());
    EXPECT_EQ(std::to_string(sample->frames), samplefiles::Soxi("s", path));
    EXPECT_EQ(std::to_string(sample->channels), samplefiles::Soxi("c", path));
    EXPECT_EQ(std::to_string(static_cast<int>(sample->sampleRate)), samplefiles::Soxi("r", path));

    // The same path again changes nothing and loads nothing, also padded with
    // zero bytes to the parameter's size as a stored state holds it.
    ASSERT_TRUE(host.SetData(kSynth2SampleFilePathFirstId + 1, path).first);
    EXPECT_FALSE(host.Interface().IsBusy());
    std::string padded = path;
    padded.resize(256, '\0');
    ASSERT_TRUE(host.SetData(kSynth2SampleFilePathFirstId + 1, padded).first);
    EXPECT_FALSE(host.Interface().IsBusy());
    EXPECT_NE(sample, nullptr);
    // A path of zero bytes only is no path: nothing is loaded for it.
    ASSERT_TRUE(host.SetData(kSynth1SampleFilePathFirstId + 3, std::string(256, '\0')).first);
    EXPECT_FALSE(host.Interface().IsBusy());
}

TEST(VornakDataParameters, AnEmptiedSlotLetsGoOfItsSampleInEveryVoiceBeforeItIsFreed)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string path = samplefiles::MakeSine("emptied.wav", 48000, 1, "0.1");
    ASSERT_FALSE(path.empty());
    VornakHost host;
    Vornak& engine = host.Engine();
    const auto voicesHoldSlot0 = [&] {
        std::uint32_t holding = 0;
        for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
        {
            const auto& loaded = engine.GetSynth1().GetEngine().GetVoice(voice).SampleGranular().Engine().LoadedSlots();
            holding += std::find(loaded.begin(), loaded.end(), 0u) != loaded.end() ? 1 : 0;
        }
        return holding;
    };
    ASSERT_TRUE(host.SetData(kSynth1SampleFilePathFirstId, path).first);
    ASSERT_TRUE(host.SliceUntil([&] { return !host.Interface().IsBusy(); }));
    ASSERT_EQ(voicesHoldSlot0(), Vornak::kVoiceCount);
    const std::weak_ptr<const Quilvane::dsp::SmartSampleData> loaded = engine.GetSampleManager().GetSample(0);
    ASSERT_FALSE(loaded.expired());

    // A state with the slot empty: once the worker has freed the sample, no
    // voice may still read it.
    ASSERT_TRUE(host.SetData(kSynth1SampleFilePathFirstId, std::string(256, '\0')).first);
    bool heldAfterFree = false;
    ASSERT_TRUE(host.SliceUntil([&] {
        heldAfterFree = heldAfterFree || (loaded.expired() && voicesHoldSlot0() != 0);
        return loaded.expired() && !host.Interface().IsBusy();
    }));
    EXPECT_FALSE(heldAfterFree);
    EXPECT_EQ(voicesHoldSlot0(), 0u);
}

TEST(VornakDataParameters, UnloadableSampleFilesEndTheBusyStateWithoutASample)
{
    VornakHost host;
    Vornak& engine = host.Engine();
    const std::string fifo = samplefiles::ScratchPath("busy.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = samplefiles::ScratchPath("busy-folder");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(host.SetData(kSynth1SampleFilePathFirstId, fifo).first);
    ASSERT_TRUE(host.SetData(kSynth1SampleFilePathFirstId + 1, folder).first);
    ASSERT_TRUE(host.SetData(kSynth1SampleFilePathFirstId + 2, "/dev/null").first);
    EXPECT_TRUE(host.SliceUntil([&] { return !host.Interface().IsBusy(); }));
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(engine.GetSampleManager().GetSample(slot), nullptr) << slot;
}

TEST(VornakDataParameters, AWavetablePathIsBusyUntilItsAnswerIsInstalled)
{
    VornakHost host;
    ASSERT_TRUE(host.SetData(kSynth1WavetableFilePathId, "/tables/one.wav").first);
    EXPECT_TRUE(host.Interface().IsBusy());
    // One block sends the request to the loader's worker; a later block
    // takes its answer (here a failed load: there is no such file).
    host.Slice();
    EXPECT_TRUE(host.Interface().IsBusy());
    EXPECT_TRUE(host.SliceUntil([&] { return !host.Interface().IsBusy(); }));
    EXPECT_EQ(std::string(host.Engine().GetWavetablePath(0).data(), host.Engine().GetWavetablePath(0).size()),
              "/tables/one.wav");
    // The same path again is no new request.
    ASSERT_TRUE(host.SetData(kSynth1WavetableFilePathId, "/tables/one.wav").first);
    EXPECT_FALSE(host.Interface().IsBusy());
}

TEST(VornakFeedback, NothingIsFedBackWhileTheEditorIsClosed)
{
    VornakHost host;
    host.LoadPreset();
    for (int i = 0; i < 64; ++i)
    {
        const SliceResult result = host.Slice();
        EXPECT_TRUE(result.packets.empty()) << i;
        for (const float sample : host.Auxiliary(0))
            ASSERT_EQ(sample, 0.0f);
    }
    EXPECT_EQ(host.Engine().GetFeedbackBlockCounter(), 0);
}

TEST(VornakFeedback, TheRecordsStayOutOfMemoryUntilTheEditorOpens)
{
    // The snapshots, destination values, assignments, playheads and spectra
    // (18 KB) are a block of zero pages of their own: no block without an
    // editor writes them, and nothing else does.
    VornakHost host;
    const EditorFeedbackBuffers& records = host.Engine().GetFeedbackRecords();
    const auto ownPages = [&records] { return residentpages::OwnPages(&records, sizeof(records)); };
    EXPECT_EQ(ownPages(), 0u) << "after construction";
    host.LoadPreset();
    for (int i = 0; i < 64; ++i)
        host.Slice();
    EXPECT_EQ(ownPages(), 0u) << "after 64 blocks with the editor closed";

    // An open editor's report pass writes them: the count sees them then.
    host.Set(kGuiVisibleId, 1.0f);
    for (int i = 0; i < 32; ++i)
        host.Slice();
    EXPECT_GE(ownPages(), 3u) << "after a report pass";
}

TEST(VornakFeedback, ASnapshotAndAReportPassEveryThirtyTwoGatedBlocks)
{
    VornakHost host;
    host.LoadPreset();
    host.Slice();
    // A route from source 3 to destination 171 makes source 3 assigned.
    host.Set(RouteAmountId(3, 171), 0.9f);
    host.Set(kGuiVisibleId, 1.0f);
    const SliceResult opened = host.Slice();
    // Opening the editor sends both parts' playable notes.
    for (const std::int32_t id : {20150, 20151})
    {
        ASSERT_EQ(PacketsWithId(opened, id).size(), 1u) << id;
        EXPECT_EQ(PacketsWithId(opened, id)[0].size, 128);
    }
    const std::vector<std::pair<std::int32_t, std::int64_t>> reportPass = {{20138, 1576}, {20139, 136}, {20174, 25},
                                                                           {20175, 172},  {20134, 164}, {20135, 164},
                                                                           {20136, 6144}, {20137, 6144}};
    for (int round = 0; round < 3; ++round)
    {
        // The opening block was gated block 1 of the first round.
        for (int block = round == 0 ? 1 : 0; block < 31; ++block)
        {
            const SliceResult quiet = host.Slice();
            EXPECT_TRUE(quiet.packets.empty()) << round << " " << block;
            EXPECT_TRUE(quiet.changes.empty()) << round << " " << block;
        }
        const SliceResult report = host.Slice();
        std::size_t expected = 0;
        for (const auto& [id, size] : reportPass)
        {
            if ((id == 20174 || id == 20175) && round > 0)
            {
                // Sent only when the assignment changed.
                EXPECT_TRUE(PacketsWithId(report, id).empty());
                continue;
            }
            const auto packets = PacketsWithId(report, id);
            ASSERT_EQ(packets.size(), 1u) << id;
            EXPECT_EQ(packets[0].size, size) << id;
            ++expected;
        }
        EXPECT_EQ(report.packets.size(), expected);
        // Two values for each of the ten displayed-voice rows and of the five
        // controller curves.
        EXPECT_EQ(report.changes.size(), 30u);
        for (const std::int32_t id :
             {924, 925, 961, 962, 998, 999,  1035, 1036, 1072, 1073, 1109, 1110, 206,  207,  557,
              558, 73,  74,  98,  99,  1116, 1117, 1142, 1143, 1168, 1169, 1194, 1195, 1220, 1221})
            EXPECT_EQ(ChangesWithId(report, id).size(), 1u) << id;
        if (round == 0)
        {
            const auto* assigned = static_cast<const std::uint8_t*>(PacketsWithId(report, 20174)[0].data);
            for (std::uint32_t source = 0; source < 25; ++source)
                EXPECT_EQ(assigned[source], source == 3 ? 0xFF : 0) << source;
            // Only the route to 171 carries the live marker: the vibrato and
            // tremolo routes stay switched off by the parts' switches.
            const auto* destinations = static_cast<const std::uint8_t*>(PacketsWithId(report, 20175)[0].data);
            for (std::uint32_t d = 0; d < 172; ++d)
                EXPECT_EQ(destinations[d], d == 171 ? 1 : 0) << d;
        }
        // The three snapshot records take turns.
        EXPECT_EQ(host.Engine().GetFeedbackBufferIndex(), (round + 1) % 3);
        const auto* snapshot = static_cast<const std::uint8_t*>(PacketsWithId(report, 20138)[0].data);
        EXPECT_EQ(snapshot, reinterpret_cast<const std::uint8_t*>(&host.Engine().GetModulationSnapshot(round % 3)));
        // Sources at rest read 127, destinations at 0 read 0.
        EXPECT_EQ(snapshot[0], 127);
        EXPECT_EQ(snapshot[199], 127);
        EXPECT_EQ(snapshot[200], 0);
    }
}

namespace
{
/** The next report pass (snapshot and routing flags) within 40 blocks. */
const SliceResult& NextFeedbackReport(VornakHost& host)
{
    for (int block = 0; block < 40; ++block)
    {
        const SliceResult& result = host.Slice();
        if (!PacketsWithId(result, 20138).empty())
            return result;
    }
    ADD_FAILURE() << "no report pass within 40 blocks";
    return host.Slice();
}
} // namespace

TEST(VornakFeedback, TheNextPointsOfTheFunctionsAndCurvesAreSentAsFractionsOfTheirTable)
{
    VornakHost host;
    host.LoadPreset();
    host.Set(kGuiVisibleId, 1.0f);
    host.Midi(0x90, 69, 100);
    NextFeedbackReport(host);
    const SliceResult& report = NextFeedbackReport(host);
    Modulations& modulations = host.Engine().GetModulations();
    // The index each table itself holds: a function's in the clone the
    // editor shows (the newest voice's, or the one clone of a shared source).
    constexpr std::uint32_t kCurveNextPoint = 4;
    constexpr std::uint32_t kFunctionNextPoint = 18;
    const auto functionIndex = [&](auto& function, std::uint32_t source) {
        const std::uint32_t voice =
            modulations.GetMatrix().IsSourceGlobal(source) ? 0u : modulations.GetLastStartedVoice();
        return function.Clone(voice).GetParameterValue(kFunctionNextPoint);
    };
    struct Case
    {
        std::int32_t id;
        std::uint32_t points;
        float index;
    };
    const Case cases[] = {
        {206, 64, functionIndex(modulations.Child<Modulations::kFunction1>(), 9)},
        {557, 64, functionIndex(modulations.Child<Modulations::kFunction2>(), 10)},
        {1116, 4, modulations.Child<Modulations::kVeloCurve>().GetParameterValue(kCurveNextPoint)},
        {1142, 4, modulations.Child<Modulations::kAtCurve>().GetParameterValue(kCurveNextPoint)},
        {1168, 4, modulations.Child<Modulations::kMwCurve>().GetParameterValue(kCurveNextPoint)},
        {1194, 4, modulations.Child<Modulations::kKbdCurve>().GetParameterValue(kCurveNextPoint)},
        {1220, 4, modulations.Child<Modulations::kMpeCurve>().GetParameterValue(kCurveNextPoint)},
    };
    // Each next point k of a table of N points is sent as k / (N - 1).
    for (const Case& c : cases)
    {
        const auto changes = ChangesWithId(report, c.id);
        ASSERT_EQ(changes.size(), 1u) << c.id;
        EXPECT_GE(changes[0].value, 0.0f) << c.id;
        EXPECT_LE(changes[0].value, 1.0f) << c.id;
        EXPECT_NEAR(changes[0].value * static_cast<float>(c.points - 1), c.index, 1e-3f) << c.id;
    }
    // The held note's function has left its first point, and the played
    // velocity and key fell past the curves' first point.
    EXPECT_GE(cases[0].index, 1.0f);
    EXPECT_GE(cases[2].index, 1.0f);
    EXPECT_GE(cases[5].index, 1.0f);
}

TEST(VornakFeedback, AnLfoRoutedToADestinationMovesItsSnapshotAndMarksBothAssigned)
{
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kDestination = 1; // the "Time" macro, at 0
    constexpr std::uint32_t kModulationsOwn = 16722;
    VornakHost host;
    // LFO1 free-running, shared, fast enough to swing within one snapshot.
    host.Set(kModulationsOwn + 17, 1.0f); // "LFO1_TrigMode" 2
    host.Set(50 + 2, 0.75f);              // "LFO1_RateUnSynced"
    host.LoadPreset();
    host.Set(kGuiVisibleId, 1.0f);
    host.Set(RouteAmountId(kLfo1, kDestination), 1.0f);

    {
        // The first pass after the route was made sends both flags.
        const SliceResult& first = NextFeedbackReport(host);
        ASSERT_EQ(PacketsWithId(first, 20174).size(), 1u);
        ASSERT_EQ(PacketsWithId(first, 20175).size(), 1u);
        EXPECT_EQ(static_cast<const std::uint8_t*>(PacketsWithId(first, 20174)[0].data)[kLfo1], 0xFF);
        EXPECT_EQ(static_cast<const std::uint8_t*>(PacketsWithId(first, 20175)[0].data)[kDestination], 1);
    }
    // A full snapshot taken while the route is in place; the flags are not
    // sent again while nothing changes.
    const SliceResult& routed = NextFeedbackReport(host);
    EXPECT_TRUE(PacketsWithId(routed, 20174).empty());
    EXPECT_TRUE(PacketsWithId(routed, 20175).empty());
    const auto* snapshot = static_cast<const std::uint8_t*>(PacketsWithId(routed, 20138)[0].data);
    std::uint8_t low = 255;
    std::uint8_t high = 0;
    for (std::uint32_t t = 0; t < 8; ++t)
    {
        low = std::min(low, snapshot[kLfo1 * 8 + t]);
        high = std::max(high, snapshot[kLfo1 * 8 + t]);
    }
    // A full-swing sine sampled eight times over several cycles.
    EXPECT_GT(high - low, 128) << int(low) << " " << int(high);
    // The destination shows the macro plus the LFO's modulation: the
    // positive half of the swing.
    std::uint8_t destinationHigh = 0;
    for (std::uint32_t t = 0; t < 8; ++t)
        destinationHigh = std::max(destinationHigh, snapshot[200 + kDestination * 8 + t]);
    EXPECT_GT(destinationHigh, 128);

    // Removing the route clears both flags, sent once on the change.
    host.Set(RouteAmountId(kLfo1, kDestination), 0.5f);
    const SliceResult& unrouted = NextFeedbackReport(host);
    ASSERT_EQ(PacketsWithId(unrouted, 20174).size(), 1u);
    ASSERT_EQ(PacketsWithId(unrouted, 20175).size(), 1u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(PacketsWithId(unrouted, 20174)[0].data)[kLfo1], 0);
    EXPECT_EQ(static_cast<const std::uint8_t*>(PacketsWithId(unrouted, 20175)[0].data)[kDestination], 0);
}

TEST(VornakFeedback, EachDestinationShowsThePositionOfTheParameterItDrives)
{
    // Destination, the module-tree id of the parameter behind it, and a
    // position to give that parameter.
    struct Case
    {
        std::uint32_t destination;
        std::uint32_t id;
        float position;
    };
    const Case cases[] = {
        {0, 16722 + 2, 0.4f},      // macro "Colour"
        {2, 16722 + 1, 0.8f},      // macro "Morph"
        {8, 16783 + 1, 0.3f},      // glide "Time"
        {9, 0 + 15, 0.2f},         // vibrato amplitude
        {10, 0 + 2, 0.6f},         // vibrato rate
        {29, 18809 + 319, 0.55f},  // synth part 1 "Coarse"
        {70, 50 + 15, 0.5f},       // LFO1 amplitude
        {71, 50 + 6, 0.25f},       // LFO1 start phase
        {73, 75 + 15, 0.35f},      // LFO2 amplitude
        {139, 16789 + 948, 0.7f},  // layer A volume
        {156, 17745 + 948, 0.45f}, // layer B volume
        {171, 19689 + Quilvane::engine::ArpSeq::Position(Quilvane::engine::ArpSeq::kPitchScaleTranspose), 0.9f},
    };
    VornakHost host;
    host.LoadPreset();
    host.Set(kGuiVisibleId, 1.0f);
    for (const Case& c : cases)
        host.Set(c.id, c.position);
    const std::uint8_t* snapshot = nullptr;
    for (int block = 0; block < 40 && snapshot == nullptr; ++block)
    {
        const auto packets = PacketsWithId(host.Slice(), 20138);
        if (!packets.empty())
            snapshot = static_cast<const std::uint8_t*>(packets[0].data);
    }
    ASSERT_NE(snapshot, nullptr);
    Vornak& engine = host.Engine();
    for (const Case& c : cases)
    {
        // The position as the parameter holds it (stepped ones snap).
        const float position = engine.GetParameter(c.id);
        EXPECT_NE(position, 0.0f) << c.destination;
        for (std::uint32_t t = 0; t < 8; ++t)
            EXPECT_EQ(snapshot[200 + c.destination * 8 + t], static_cast<std::uint8_t>(position * 255.0f))
                << c.destination << " sample " << t;
    }
}

TEST(VornakLifetime, ProcessorsShareTheThreadsOfTheProcessAndTheLastOneEndsThem)
{
    const std::size_t before = threads::SettledCount();
    // Three render workers and the background threads (the runners and the relay of signals).
    constexpr std::size_t kShared = 3 + Quilvane::dsp::BackgroundTask::kThreadCount;
    const auto sharedThreadsRun = [] {
        return samplefiles::RunUntil([] {},
                                     [] {
                                         return threads::CountNamed("Processing Thre") == 3 &&
                                                threads::CountNamed("Resource worker") ==
                                                    std::size_t(Quilvane::dsp::BackgroundTask::kThreadCount);
                                     });
    };
    for (int round = 0; round < 3; ++round)
    {
        // The first processor starts the three render workers and the
        // background threads of the loaders, resource managers and the
        // modulation scheduler; further ones start none.
        auto first = std::make_unique<VornakHost>();
        EXPECT_EQ(threads::SettledCount(), before + kShared);
        EXPECT_TRUE(sharedThreadsRun());
        auto second = std::make_unique<VornakHost>();
        auto third = std::make_unique<VornakHost>();
        EXPECT_EQ(threads::SettledCount(), before + kShared);
        for (VornakHost* host : {first.get(), second.get(), third.get()})
        {
            host->Set(kMulticoreId, 1.0f);
            host->Midi(0x90, 60, 100);
            host->Midi(0x90, 64, 100);
            host->Slice();
            host->Slice();
            EXPECT_TRUE(host->Engine().IsParallelBlock());
        }
        // Whichever goes first, the threads stay for the others.
        (round == 1 ? third : first)->Destroy();
        second->Destroy();
        EXPECT_EQ(threads::SettledCount(), before + kShared);
        EXPECT_TRUE(sharedThreadsRun());
        (round == 1 ? first : third)->Destroy();
        EXPECT_EQ(threads::SettledCount(), before);
    }
    // Destroyed right after construction, before any block.
    auto raw = std::unique_ptr<DsplibProcessor<Vornak>>(DsplibProcessor<Vornak>::Create());
    raw.reset();
    EXPECT_EQ(threads::SettledCount(), before);
}

namespace
{
/** The name the streaming thread carries (as the system shortens it). */
constexpr const char* kStreamingThread = "Zovoriz Ozezura";

/** The first layer plays the first sample part, its envelopes held. */
void PlayTheFirstSamplePartHeld(VornakHost& host)
{
    const Setting settings[] = {{"LayerA_Volume", 0.0f},
                                {"LayerA_Part1Volume", 1.0f, true},
                                {"LayerA_Filter_Cutoff", 1.0f, true},
                                {"LayerA_Filter_Volume", 0.0f},
                                {"MultiSample1_Volume", 0.0f},
                                {"MultiSample1_VCAEnv_ADSR_Sustain", 1.0f, true},
                                {"MultiSample1_Engine_SFZVoicePlayer_AmpSustain", 1.0f, true},
                                {"MasterVolume", 0.3f, true}};
    host.Apply(settings);
    host.LoadPreset();
}

/** Blocks in which streamed voices of the first sample part ran dry while
    one note of `instrument` played for 2.5 s (host mode `offline`, rendered
    as fast as it goes), the streaming thread's reads slowed by `delay` or,
    in real time, stalled; `streaming`: whether the streaming thread ran. */
std::uint64_t UnderrunsOfANote(const std::string& instrument, bool offline, std::chrono::microseconds delay,
                               bool& streaming)
{
    VornakHost host;
    host.Data().offline = offline ? 1 : 0;
    PlayTheFirstSamplePartHeld(host);
    EXPECT_TRUE(host.SetData(host.Id("MultiSample1_Mic1_FilePath"), instrument).first);
    const SFZPlayerPool& pool = host.Engine().GetMultiSample1().GetEngine().mFullPool;
    EXPECT_TRUE(host.SliceUntil([&] { return pool.State(0) == LoadState::Loaded; }));
    Quilvane::SfzPlayer::SetStreamReadDelayForTests(static_cast<std::uint32_t>(delay.count()));
    Quilvane::SfzPlayer::SetStreamStalledForTests(!offline);
    host.Midi(0x90, 60, 100);
    float loudest = 0.0f;
    for (std::uint32_t at = 0; at < static_cast<std::uint32_t>(2.5 * kRate); at += host.Frames())
    {
        host.Slice();
        for (const float value : host.Output(0))
            loudest = std::max(loudest, std::fabs(value));
    }
    EXPECT_GT(loudest, 0.01f);
    streaming = threads::CountNamed(kStreamingThread) == 1;
    const std::uint64_t underruns = Quilvane::SfzPlayer::UnderrunCount(pool.mPlayers[0]);
    Quilvane::SfzPlayer::SetStreamStalledForTests(false);
    Quilvane::SfzPlayer::SetStreamReadDelayForTests(0);
    return underruns;
}
} // namespace

// A sample part's note on a frame inside the slice starts on that frame too, at every rate.
TEST(VornakNotes, ASamplePartsNoteOnStartsOnItsOwnFrameOfTheSlice)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string sample = samplefiles::MakeSine("on-its-frame.wav", 48000, 1, "1");
    ASSERT_FALSE(sample.empty());
    const std::string folder = sample.substr(0, sample.rfind('/'));
    const samplefiles::ScopedSampleFolders confined({folder});
    const std::string instrument = folder + "/OnItsFrame.sfz";
    std::ofstream(instrument) << "<region> sample=on-its-frame.wav lokey=0 hikey=127 pitch_keycenter=57 "
                                 "amp_veltrack=0\n";
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        SCOPED_TRACE("at " + std::to_string(static_cast<int>(rate)) + " Hz");
        ExpectEachNoteLaterByItsFrame(rate, [rate, &instrument](std::int32_t frame) {
            VornakHost host(rate);
            PlayTheFirstSamplePartHeld(host);
            EXPECT_TRUE(host.SetData(host.Id("MultiSample1_Mic1_FilePath"), instrument).first);
            const SFZPlayerPool& pool = host.Engine().GetMultiSample1().GetEngine().mFullPool;
            EXPECT_TRUE(host.SliceUntil([&] { return pool.State(0) == LoadState::Loaded; }));
            return RenderOneNote(host, frame);
        });
    }
}

// The product streams its sample parts' instruments: with the reader slowed
// far below the render's pace, an offline render waits for the streams and
// never runs dry; in real time's mode, with the reader stalled, the voices
// never wait and run dry. The streaming thread runs while a streamed
// instrument is loaded and ends with the last processor.
TEST(VornakSampleStreaming, AnOfflineRenderWaitsForTheStreamsAndOneInRealTimeDoesNot)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string sample = samplefiles::MakeSine("streamed.wav", 48000, 2, "3");
    ASSERT_FALSE(sample.empty());
    const std::string folder = sample.substr(0, sample.rfind('/'));
    const samplefiles::ScopedSampleFolders confined({folder});
    const std::string instrument = folder + "/Streamed.sfz";
    std::ofstream(instrument) << "<region> sample=streamed.wav lokey=0 hikey=127 pitch_keycenter=57 amp_veltrack=0\n";

    bool offlineStreamed = false, realTimeStreamed = false;
    EXPECT_EQ(UnderrunsOfANote(instrument, true, std::chrono::milliseconds(200), offlineStreamed), 0u);
    EXPECT_GT(UnderrunsOfANote(instrument, false, std::chrono::milliseconds(0), realTimeStreamed), 0u);
    EXPECT_TRUE(offlineStreamed);
    EXPECT_TRUE(realTimeStreamed);
    EXPECT_EQ(threads::CountNamedWhenAt(kStreamingThread, 0), 0u);
}

// An export started right after a restore: the instrument and the slot
// sample the state names are loaded by the first offline block, before its
// note, so the note sounds from that block on.
TEST(VornakOfflineLoads, TheFirstOfflineBlockWaitsForTheFilesTheStateNames)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string sample = samplefiles::MakeSine("offline-load.wav", 48000, 1, "1");
    ASSERT_FALSE(sample.empty());
    const std::string folder = sample.substr(0, sample.rfind('/'));
    const samplefiles::ScopedSampleFolders confined({folder});
    const std::string instrument = folder + "/OfflineLoad.sfz";
    std::ofstream(instrument) << "<region> sample=offline-load.wav lokey=0 hikey=127 pitch_keycenter=57\n";

    VornakHost host;
    host.Data().offline = 1;
    PlayTheFirstSamplePartHeld(host);
    ASSERT_TRUE(host.SetData(host.Id("MultiSample1_Mic1_FilePath"), instrument).first);
    ASSERT_TRUE(host.SetData(host.Id("Synth1_Engine_SampleFilePath1"), sample).first);
    host.Midi(0x90, 57, 100);
    host.Slice();
    const SFZPlayerPool& pool = host.Engine().GetMultiSample1().GetEngine().mFullPool;
    EXPECT_EQ(pool.State(0), LoadState::Loaded);
    EXPECT_FALSE(host.Interface().IsBusy()) << "the block went on before the loads ended";
    float loudest = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        for (const float value : host.Output(0))
            loudest = std::max(loudest, std::fabs(value));
        host.Slice();
    }
    EXPECT_GT(loudest, 0.01f) << "the first note did not sound";
}

// A multi-sample part's status parameters follow each load of its first
// mic: loading while the loader works, then done, with the instrument's
// channel count; the blocks after, which bring nothing new, keep them, and
// store them again over a value the host wrote.
TEST(VornakSampleStatus, TheLoadingAndStereoFlagsFollowEachLoad)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string stereoSample = samplefiles::MakeSine("status-stereo.wav", 48000, 2, "0.2");
    const std::string monoSample = samplefiles::MakeSine("status-mono.wav", 48000, 1, "0.2");
    ASSERT_FALSE(stereoSample.empty());
    ASSERT_FALSE(monoSample.empty());
    const std::string folder = stereoSample.substr(0, stereoSample.rfind('/'));
    const samplefiles::ScopedSampleFolders confined({folder});
    const std::string stereo = folder + "/StatusStereo.sfz";
    const std::string mono = folder + "/StatusMono.sfz";
    std::ofstream(stereo) << "<region> sample=status-stereo.wav lokey=0 hikey=127\n";
    std::ofstream(mono) << "<region> sample=status-mono.wav lokey=0 hikey=127\n";

    VornakHost host;
    Vornak& engine = host.Engine();
    const SFZPlayerPool& pool = engine.GetMultiSample1().GetEngine().mFullPool;
    const std::uint32_t path = host.Id("MultiSample1_Mic1_FilePath");
    const auto loading = [&] { return engine.GetParameterValue(kIsLoadingFirstId); };
    const auto micStereo = [&] { return engine.GetParameterValue(kMicIsStereoFirstId); };
    for (int block = 0; block < 20; ++block)
        host.Slice();
    EXPECT_EQ(loading(), 0.0f);
    EXPECT_EQ(micStereo(), 0.0f);
    for (const auto& [file, channels] : {std::pair{&stereo, 2}, std::pair{&mono, 1}, std::pair{&stereo, 2}})
    {
        const float expected = channels == 2 ? 1.0f : 0.0f;
        ASSERT_TRUE(host.SetData(path, *file).first);
        ASSERT_TRUE(host.SliceUntil([&] {
            return pool.State(0) == LoadState::Loaded && loading() == 0.0f && micStereo() == expected;
        })) << *file
            << " state " << static_cast<int>(pool.State(0)) << " loading " << loading();
        for (int block = 0; block < 50; ++block)
        {
            // A host that writes the flags gets them back from the next block.
            if (block == 20)
            {
                host.Set(kIsLoadingFirstId, 1.0f);
                host.Set(kMicIsStereoFirstId, 1.0f - expected);
            }
            host.Slice();
            ASSERT_EQ(loading(), 0.0f) << *file << " block " << block;
            ASSERT_EQ(micStereo(), expected) << *file << " block " << block;
            ASSERT_EQ(engine.GetParameterValue(kMicIsStereoFirstId + 1), 0.0f) << "the second mic has nothing";
        }
    }
}

TEST(VornakMulticore, TheSameNotesRenderTheSameWithAndWithoutTheRenderWorkers)
{
    struct Render
    {
        std::vector<float> left;
        std::vector<float> right;
        std::size_t parallelBlocks = 0;
        std::size_t mostWorkers = 0;
    };
    const auto render = [](bool multicore) {
        VornakHost host;
        host.Set(kMulticoreId, multicore ? 1.0f : 0.0f);
        host.Set(kGuiVisibleId, 1.0f);
        host.LoadPreset();
        host.Apply(kFallingSawPatch);
        Render result;
        std::size_t activeBefore = 0;
        for (int block = 0; block < 400; ++block)
        {
            // Each note on a frame of its own in the slice.
            if (block % 20 == 0 && block < 340)
                host.Midi(0x90, static_cast<std::uint8_t>(40 + block / 20), 100,
                          static_cast<std::int32_t>((7u * static_cast<std::uint32_t>(block)) % host.Frames()));
            if (block % 20 == 10 && block >= 200)
                host.Midi(0x80, static_cast<std::uint8_t>(40 + (block - 200) / 20), 0);
            host.Slice();
            Vornak& engine = host.Engine();
            // The workers are woken for the voices that sound when the block
            // starts.
            EXPECT_EQ(engine.IsParallelBlock(), multicore && activeBefore >= 2);
            if (engine.IsParallelBlock())
            {
                ++result.parallelBlocks;
                EXPECT_EQ(engine.GetEngagedWorkerCount(), std::min<std::size_t>(activeBefore - 1, 3));
                result.mostWorkers = std::max(result.mostWorkers, engine.GetEngagedWorkerCount());
            }
            activeBefore = engine.ActiveCount();
            result.left.insert(result.left.end(), host.Output(0).begin(), host.Output(0).end());
            result.right.insert(result.right.end(), host.Output(1).begin(), host.Output(1).end());
        }
        return result;
    };
    const Render serial = render(false);
    const Render parallel = render(true);
    EXPECT_EQ(serial.parallelBlocks, 0u);
    EXPECT_GT(parallel.parallelBlocks, 100u);
    EXPECT_EQ(parallel.mostWorkers, 3u);
    ASSERT_EQ(serial.left.size(), parallel.left.size());
    float loudest = 0.0f;
    for (const float sample : serial.left)
        loudest = std::max(loudest, std::fabs(sample));
    EXPECT_GT(loudest, 0.1f) << "the notes are heard";
    EXPECT_EQ(std::memcmp(serial.left.data(), parallel.left.data(), serial.left.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(serial.right.data(), parallel.right.data(), serial.right.size() * sizeof(float)), 0);
}

TEST(VornakMulticore, OneVoiceNeverWakesAWorker)
{
    VornakHost host;
    host.Set(kMulticoreId, 1.0f);
    host.Midi(0x90, 60, 100);
    for (int block = 0; block < 10; ++block)
    {
        host.Slice();
        EXPECT_FALSE(host.Engine().IsParallelBlock());
    }
    host.Midi(0x90, 62, 100);
    host.Slice();
    host.Slice();
    EXPECT_TRUE(host.Engine().IsParallelBlock());
    EXPECT_EQ(host.Engine().GetEngagedWorkerCount(), 1u);
}

namespace
{
/** What a processor of its own renders of a run of chords (40 blocks of
    one chord of `voices` notes from `root`, released after 30, ten times),
    blocks rendered in parallel counted. */
struct ChordRun
{
    std::vector<float> left;
    std::vector<float> right;
    std::size_t parallelBlocks = 0;
};

void PlayChords(VornakHost& host, std::uint8_t root, int voices, ChordRun& run)
{
    for (int block = 0; block < 400; ++block)
    {
        const int step = block % 40;
        const auto key = [&](int n) { return static_cast<std::uint8_t>(root + 3 * n + block / 40); };
        for (int n = 0; n < voices; ++n)
        {
            if (step == 0)
                host.Midi(0x90, key(n), 100);
            else if (step == 30)
                host.Midi(0x80, key(n), 0);
        }
        host.Slice();
        run.parallelBlocks += host.Engine().IsParallelBlock() ? 1 : 0;
        run.left.insert(run.left.end(), host.Output(0).begin(), host.Output(0).end());
        run.right.insert(run.right.end(), host.Output(1).begin(), host.Output(1).end());
    }
}

/** Makes layer B's first synthesizer part heard: its first virtual-analog
    oscillator at full level through an envelope that holds. */
void MakeAudible(VornakHost& host)
{
    static constexpr std::pair<const char*, float> kPlainValues[] = {
        {"MasterVolume", 0.0f},       {"Synth_Master_Volume", 0.0f}, {"LayerB_Volume", 0.0f},
        {"LayerB_Part1Volume", 1.0f}, {"Synth1_Volume", 0.0f},       {"Synth1_Engine_VA3Osc_Osc1Volume", 0.0f},
        {"LayerB_FilterOn1", 0.0f},   {"LayerB_FilterOn2", 0.0f},
    };
    std::map<std::string, std::uint32_t> ids;
    for (std::uint32_t id = 0; id < host.Interface().GetParameterCount(); ++id)
    {
        ParameterInfoRecord info{};
        if (host.Interface().GetParameterInfo(id, &info))
            ids.emplace(info.name, id);
    }
    for (const auto& [name, plain] : kPlainValues)
    {
        ASSERT_EQ(ids.count(name), 1u) << name;
        host.Engine().SetParameterValue(ids[name], plain);
        host.Set(ids[name], host.Engine().GetParameter(ids[name]));
    }
    host.Set(ids.at("Synth1_VCAEnv_ADSR_Sustain"), 1.0f);
    host.Slice();
}

ChordRun RenderChords(std::uint8_t root, int voices)
{
    VornakHost host;
    host.Set(kMulticoreId, 1.0f);
    host.LoadPreset();
    MakeAudible(host);
    ChordRun run;
    PlayChords(host, root, voices, run);
    return run;
}

void ExpectSameRun(const ChordRun& alone, const ChordRun& together, const char* what)
{
    EXPECT_GT(together.parallelBlocks, 300u) << what;
    ASSERT_EQ(alone.left.size(), together.left.size()) << what;
    EXPECT_EQ(std::memcmp(alone.left.data(), together.left.data(), alone.left.size() * sizeof(float)), 0) << what;
    EXPECT_EQ(std::memcmp(alone.right.data(), together.right.data(), alone.right.size() * sizeof(float)), 0) << what;
    float peak = 0.0f;
    for (const float sample : together.left)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 1e-3f) << what << ": the chords sound";
}
} // namespace

TEST(VornakMulticore, ProcessorsRenderingAtOnceOnTheSharedWorkersEachRenderWhatTheyRenderAlone)
{
    // Different chords on each: the workers' jobs of one processor must never
    // land in the other's output.
    const ChordRun aloneA = RenderChords(40, 6);
    const ChordRun aloneB = RenderChords(52, 9);
    ChordRun togetherA;
    ChordRun togetherB;
    std::thread a([&] { togetherA = RenderChords(40, 6); });
    std::thread b([&] { togetherB = RenderChords(52, 9); });
    a.join();
    b.join();
    ExpectSameRun(aloneA, togetherA, "first");
    ExpectSameRun(aloneB, togetherB, "second");
}

TEST(VornakMulticore, ProcessorsComingAndGoingLeaveAPlayingOneUntouched)
{
    const ChordRun alone = RenderChords(45, 8);
    std::atomic<bool> playing{true};
    ChordRun played;
    std::thread player([&] {
        played = RenderChords(45, 8);
        playing.store(false);
    });
    // Meanwhile processors are made, render parallel blocks and are
    // destroyed, the last of them taking the shared threads down only once
    // the player is done too.
    int cycles = 0;
    while (playing.load() || cycles < 3)
    {
        VornakHost other;
        other.Set(kMulticoreId, 1.0f);
        for (int n = 0; n < 4; ++n)
            other.Midi(0x90, static_cast<std::uint8_t>(60 + 2 * n), 100);
        for (int block = 0; block < 8; ++block)
            other.Slice();
        EXPECT_TRUE(other.Engine().IsParallelBlock());
        ++cycles;
    }
    player.join();
    EXPECT_GE(cycles, 3);
    ExpectSameRun(alone, played, "playing");
}

TEST(VornakRest, AnEngineAtRestGivesPositiveZeroWhateverItsVolumeAndSoundsAgainOnANote)
{
    // At rest the master bus repeats its silence and the outputs are only
    // cleared: +0 in every bit (never -0), through a volume that ramps,
    // settles at its minimum or comes back, and a note sounds after it.
    // Whatever the host's buffers held before a block, -0 or a value.
    struct Case
    {
        const char* name;
        float volume; // the product volume's position set at rest, < 0: untouched
    };
    const Case cases[] = {{"untouched", -1.0f}, {"lowered", 0.5f}, {"at its minimum", 0.0f}, {"at its maximum", 1.0f}};
    for (const Case& c : cases)
    {
        VornakHost host;
        host.LoadPreset();
        MakeAudible(host);
        const auto resting = [&](std::uint32_t slices) {
            const std::vector<float> zeros(host.Output(0).size(), 0.0f);
            for (std::uint32_t k = 0; k < slices; ++k)
            {
                for (std::uint32_t channel = 0; channel < 2; ++channel)
                    std::fill_n(host.Data().outputs[channel], zeros.size(), k % 2 == 0 ? -0.0f : 0.25f);
                host.Slice();
                for (std::size_t channel = 0; channel < 2; ++channel)
                    ASSERT_EQ(0, std::memcmp(host.Output(channel).data(), zeros.data(), zeros.size() * sizeof(float)))
                        << c.name << " slice " << k;
            }
        };
        resting(400);
        if (c.volume >= 0.0f)
            host.Set(kMasterVolumeId, c.volume);
        resting(400);
        host.Set(kMasterVolumeId, 0.75f);
        resting(200);
        host.Midi(0x90, 60, 100);
        float peak = 0.0f;
        for (int k = 0; k < 200; ++k)
        {
            host.Slice();
            for (std::size_t channel = 0; channel < 2; ++channel)
                for (const float sample : host.Output(channel))
                    peak = std::max(peak, std::fabs(sample));
        }
        EXPECT_GT(peak, 0.01f) << c.name;
    }
}

// The render report holds for what each slice hands back: a slice reported to hold +0 in
// its feedback streams or its outputs holds +0 there in every bit (the host's buffers
// filled with other values before each slice, or given at +0 and not cleared), through rest, a volume change, an editor
// shown while resting and while a harmonic note sounds (its feedback streams written), notes, a
// panic and a note ending into silence; at rest both are reported, with the editor shown
// too, and after the note the silent outputs' feedback.
TEST(VornakRest, TheRenderReportHoldsForWhatEachSliceHandsBack)
{
    VornakHost host;
    host.LoadPreset();
    MakeAudible(host);
    const std::vector<float> zeros(host.Frames(), 0.0f);
    const auto allZero = [&](const std::vector<float>& buffer) {
        return std::memcmp(buffer.data(), zeros.data(), zeros.size() * sizeof(float)) == 0;
    };
    std::uint32_t reports[4] = {};
    std::uint32_t loudOutputs = 0;
    std::uint32_t loudFeedback = 0;
    // Answers the last slice's report.
    const auto slices = [&](std::uint32_t count, const char* step) -> std::uint32_t {
        std::uint32_t report = 0;
        for (std::uint32_t k = 0; k < count && !::testing::Test::HasFailure(); ++k)
        {
            // Every third slice the host gives its buffers at +0 and says so.
            const bool given = k % 3 == 2;
            for (std::uint32_t channel = 0; channel < 2; ++channel)
                std::fill_n(host.Data().outputs[channel], zeros.size(), given ? 0.0f : k % 3 == 0 ? -0.0f : 0.25f);
            for (std::uint32_t stream = 0; stream < host.Data().auxiliaryCount; ++stream)
                std::fill_n(host.Data().auxiliaryBuffers[stream], zeros.size(),
                            given        ? 0.0f
                            : k % 3 == 0 ? 0.5f
                                         : -0.0f);
            const std::uint32_t givenBits = kRenderGivenFeedbackZero | kRenderGivenOutputsZero;
            host.Data().renderReport = given ? ~0u : ~givenBits;
            host.Slice();
            report = host.Data().renderReport;
            EXPECT_EQ(0u, report & ~(kRenderReportFeedbackZero | kRenderReportOutputsZero)) << step << " slice " << k;
            ++reports[report & 3u];
            bool outputsZero = true;
            for (std::size_t channel = 0; channel < 2; ++channel)
                outputsZero = outputsZero && allZero(host.Output(channel));
            bool feedbackZero = true;
            for (std::size_t stream = 0; stream < kProcessorAuxiliaryCount; ++stream)
                feedbackZero = feedbackZero && allZero(host.Auxiliary(stream));
            loudOutputs += outputsZero ? 0 : 1;
            loudFeedback += feedbackZero ? 0 : 1;
            EXPECT_TRUE(outputsZero || (report & kRenderReportOutputsZero) == 0) << step << " slice " << k;
            EXPECT_TRUE(feedbackZero || (report & kRenderReportFeedbackZero) == 0) << step << " slice " << k;
        }
        return report;
    };
    const std::uint32_t both = kRenderReportFeedbackZero | kRenderReportOutputsZero;
    EXPECT_EQ(both, slices(400, "rest"));
    host.Set(kMasterVolumeId, 0.5f);
    slices(50, "a volume change at rest");
    EXPECT_EQ(both, slices(400, "rest at the new volume"));
    // The framework's gain below 1 multiplies the outputs' +0 into +0.
    for (const float position : {0.5f, 0.0f})
    {
        host.Set(kSynthMasterVolumeId, position);
        slices(200, "a framework gain change at rest");
        EXPECT_EQ(both, slices(400, "rest at another framework gain")) << position;
    }
    host.Set(kSynthMasterVolumeId, 1.0f);
    slices(200, "the framework gain back at 1");
    host.Set(kGuiVisibleId, 1.0f);
    // Its streams carry no displayed voice.
    EXPECT_NE(0u, slices(200, "the editor shown at rest") & kRenderReportFeedbackZero);
    // The first synth part's harmonic engine writes its display signals while its note sounds.
    host.SetPlain(host.Id("Synth1_Engine_ModuleType_Internal"), 3.0f);
    host.Midi(0x90, 64, 100);
    slices(200, "a note with the editor shown");
    host.Midi(0x80, 64, 0);
    slices(200, "its end with the editor shown");
    host.Set(kGuiVisibleId, 0.0f);
    slices(200, "the editor hidden");
    host.Midi(0x90, 60, 100);
    slices(200, "a note");
    host.Set(kPanicId, 1.0f);
    slices(5, "a panic");
    host.Set(kPanicId, 0.0f);
    host.Midi(0x90, 62, 100);
    slices(200, "a note after the panic");
    host.Midi(0x80, 62, 0);
    slices(1000, "the note ends");
    EXPECT_GT(loudOutputs, 100u);
    EXPECT_GT(loudFeedback, 100u);
    EXPECT_GT(reports[both], 1000u);
}

TEST(VornakRest, AfterANoteTheEngineRestsWholeBlocksWithinTwentyFiveSecondsAndANewNoteSoundsAsOnAFreshOne)
{
    // A note of half a second, then silence: the layers' meters fall to their
    // rest level and the engine repeats whole blocks from then on. A second
    // note then sounds, and the layers meter it, to the bit as on an instance
    // that never played and ran as many slices. Denormals are not flushed
    // here, where meters left to fall on never rest.
    VornakHost played;
    VornakHost fresh;
    for (VornakHost* host : {&played, &fresh})
    {
        host->LoadPreset();
        MakeAudible(*host);
    }
    const auto slicesOf = [&](float seconds) {
        return static_cast<std::uint32_t>(seconds * 48000.0f) / static_cast<std::uint32_t>(played.Output(0).size());
    };
    played.Midi(0x90, 60, 100);
    for (std::uint32_t k = 0; k < slicesOf(0.5f); ++k)
    {
        played.Slice();
        fresh.Slice();
    }
    played.Midi(0x80, 60, 0);
    std::uint32_t restedAt = 0;
    const std::uint32_t bound = slicesOf(25.0f);
    const std::uint32_t stay = slicesOf(5.0f);
    for (std::uint32_t k = 0; k < bound && (restedAt == 0 || k < restedAt + stay); ++k)
    {
        const std::uint64_t before = played.Engine().GetRestingBlockCount();
        played.Slice();
        fresh.Slice();
        const bool rested = played.Engine().GetRestingBlockCount() == before + 1;
        if (restedAt == 0 && rested)
            restedAt = k + 1;
        else if (restedAt != 0)
        {
            ASSERT_TRUE(rested) << "slice " << k << " after resting from " << restedAt;
        }
    }
    ASSERT_GT(restedAt, 0u) << "no whole-block rest within 25 s of the note's end";
    EXPECT_GT(fresh.Engine().GetRestingBlockCount(), restedAt + stay) << "the fresh one rests throughout";
    for (VornakHost* host : {&played, &fresh})
        host->Midi(0x90, 64, 100);
    float peak = 0.0f;
    for (std::uint32_t k = 0; k < slicesOf(1.0f); ++k)
    {
        played.Slice();
        fresh.Slice();
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            ASSERT_EQ(0, std::memcmp(played.Output(channel).data(), fresh.Output(channel).data(),
                                     played.Output(channel).size() * sizeof(float)))
                << "slice " << k << ", channel " << channel;
            for (const float sample : played.Output(channel))
                peak = std::max(peak, std::fabs(sample));
        }
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            const auto meters = [&](VornakHost& host) {
                Layer& target = layer == 0 ? host.Engine().GetLayerA() : host.Engine().GetLayerB();
                return std::array<float, 2>{target.Child<4>().GetLevel(0), target.Child<5>().GetLevel(0)};
            };
            const std::array<float, 2> playedMeters = meters(played);
            const std::array<float, 2> freshMeters = meters(fresh);
            ASSERT_EQ(0, std::memcmp(playedMeters.data(), freshMeters.data(), sizeof(playedMeters)))
                << "slice " << k << ", layer " << layer;
        }
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_GT(played.Engine().GetLayerB().Child<4>().GetLevel(0), 0.01f) << "the layer meters the note";
}

namespace
{
/** Two instances side by side, one of them showing an editor (its feedback
    reads every source, so every clock runs each slice in full), the other
    not, driven alike slice by slice. */
class SideBySide
{
public:
    SideBySide()
    {
        for (VornakHost* host : {&mResting, &mShown})
            host->LoadPreset();
        mShown.Set(kGuiVisibleId, 1.0f);
    }

    template <class TAction>
    void Both(TAction&& action)
    {
        action(mResting);
        action(mShown);
    }

    /** `count` slices; after each the outputs, every destination's value and
        every clock's state agree to the bit (the sources' own buffers are
        not compared: nothing reads a resting clock's). Answers the slices
        whose walk the resting instance repeated whole. */
    std::uint64_t Slices(std::uint32_t count, const char* step)
    {
        const std::uint64_t walksBefore = RestingWalks();
        for (std::uint32_t i = 0; i < count && !::testing::Test::HasFailure(); ++i)
        {
            Both([&](VornakHost& host) {
                host.Slice();
                if (mPlaying)
                    host.Data().songPosition += mBeatsPerSlice;
            });
            Compare(step, i);
        }
        return RestingWalks() - walksBefore;
    }

    /** Whether each slice's comparison reads the clocks' own state (the
        last thing it compares); left unread, nothing but the engine asks
        a resting clock for it. */
    void ReadClocks(bool read) { mReadClocks = read; }

    /** Shows the editor of the instance at rest too (its clocks then run
        every slice, its published phases checked as the shown one's). */
    void ShowResting(bool shown)
    {
        mRestingShown = shown;
        mResting.Set(kGuiVisibleId, shown ? 1.0f : 0.0f);
    }

    /** The resting instance's clocks (or only its function envelopes) in
        the middle of a batch: more than its first block taken, and not all
        of it. */
    std::uint32_t PartlyTakenBatches(bool functionsOnly = false)
    {
        std::uint32_t count = 0;
        const auto partly = [&](Quilvane::dsp::IGenerator& clock) {
            const auto batch = clock.BatchUnderWay();
            count += batch.first > 1 && batch.first < batch.second ? 1 : 0;
        };
        if (functionsOnly)
            ForEachFunction(mResting, partly);
        else
            ForEachClock(mResting, partly);
        return count;
    }

    /** Slices whose walk an instance repeated whole. */
    std::uint64_t RestingWalks() { return mResting.Engine().GetModulations().GetRestingWalkCount(); }
    std::uint64_t ShownRestingWalks() { return mShown.Engine().GetModulations().GetRestingWalkCount(); }
    /** Slices an instance repeated as a whole block at rest. */
    std::uint64_t RestingBlocksWhole() { return mResting.Engine().GetRestingBlockCount(); }
    std::uint64_t ShownRestingBlocksWhole() { return mShown.Engine().GetRestingBlockCount(); }
    /** The id of the parameter named `name`. */
    std::uint32_t Id(const std::string& name) { return mResting.Id(name); }
    /** Every slice from now on has `frames` frames. */
    void SetFrames(std::uint32_t frames)
    {
        Both([&](VornakHost& host) { host.Data().frameCount = frames; });
    }

    void SetTransport(bool playing, float position)
    {
        mPlaying = playing;
        Both([&](VornakHost& host) {
            host.Data().playing = playing ? 1 : 0;
            host.Data().songPosition = position;
        });
    }

    void SetTempo(float tempo)
    {
        mBeatsPerSlice = tempo / 60.0f * static_cast<float>(mResting.Frames()) / 48000.0f;
        Both([&](VornakHost& host) { host.Data().tempo = tempo; });
    }

    /** Blocks the resting instance's clocks ran by their resting form, and
        the shown one's. */
    /** The steps the first random sequence took. */
    std::uint32_t RandomSteps() const { return mShownSteps.counts[0]; }

    std::pair<std::uint64_t, std::uint64_t> RestingBlocks() { return {CountResting(mResting), CountResting(mShown)}; }

private:
    template <class TVisit>
    static void ForEachClock(VornakHost& host, TVisit&& visit)
    {
        Modulations& modulations = host.Engine().GetModulations();
        const auto clones = [&](auto& cloner) {
            for (auto& clone : cloner.Clones())
                visit(static_cast<Quilvane::dsp::IGenerator&>(clone));
        };
        clones(modulations.Child<Modulations::kVibrato>());
        clones(modulations.Child<Modulations::kTremolo>());
        clones(modulations.Child<Modulations::kLfo1>());
        clones(modulations.Child<Modulations::kLfo2>());
        visit(modulations.Child<Modulations::kRandom1Turing>().Source());
        visit(modulations.Child<Modulations::kRandom2Turing>().Source());
        clones(modulations.Child<Modulations::kFunction1>());
        clones(modulations.Child<Modulations::kFunction2>());
    }

    template <class TVisit>
    static void ForEachFunction(VornakHost& host, TVisit&& visit)
    {
        Modulations& modulations = host.Engine().GetModulations();
        for (auto* cloner :
             {&modulations.Child<Modulations::kFunction1>(), &modulations.Child<Modulations::kFunction2>()})
            for (auto& clone : cloner->Clones())
                visit(clone);
    }

    /** What a function envelope's later blocks and the editor read besides
        its clock; with `counts`, its held blocks repeated too (a count a
        batch of resting blocks stores when read, as the clock's state). */
    static std::vector<double> FunctionState(VornakHost& host, bool counts)
    {
        using Envelope = Quilvane::dsp::MultiPointEnvelope<64u>;
        std::vector<double> state;
        ForEachFunction(host, [&](Envelope& function) {
            const std::uint32_t published[] = {Envelope::kOutputValue, Envelope::kGateOut, Envelope::kFeedbackNextPoint,
                                               Envelope::kFeedbackPositionInSegment};
            for (const std::uint32_t param : published)
                state.push_back(function.GetParameterValue(param));
            state.push_back(function.GetPosition());
            state.push_back(function.IsFinished() ? 1.0 : 0.0);
            state.push_back(function.IsReleased() ? 1.0 : 0.0);
            state.push_back(function.GetReleaseLevel());
            if (counts)
                state.push_back(static_cast<double>(function.GetRepeatedBlocks()));
        });
        return state;
    }

public:
    /** Blocks the resting instance's function envelopes ran by their
        resting form. */
    std::uint64_t RestingFunctionBlocks()
    {
        std::uint64_t count = 0;
        ForEachFunction(mResting, [&](auto& function) { count += function.GetRestingBlockCount(); });
        return count;
    }

private:
    static std::uint64_t CountResting(VornakHost& host)
    {
        std::uint64_t count = 0;
        ForEachClock(host, [&](Quilvane::dsp::IGenerator& clock) { count += clock.GetRestingBlockCount(); });
        return count;
    }

    static std::vector<double> ClockState(VornakHost& host)
    {
        std::vector<double> state;
        ForEachClock(host, [&](Quilvane::dsp::IGenerator& clock) {
            state.push_back(clock.GetBeatClock());
            if (clock.PhaseBuffer() == nullptr)
                return;
            state.push_back(clock.PhaseBuffer()[0]);
            state.push_back(clock.CycleStartBuffer()[0]);
            state.push_back(clock.CycleIndexBuffer()[0]);
        });
        return state;
    }

    /** The steps each random sequence has taken so far (their registers
        start from the clock, so the instances' registers differ; when they
        step does not). */
    struct Steps
    {
        std::array<std::uint32_t, 2> registers{};
        std::array<std::uint32_t, 2> counts{};

        void Update(VornakHost& host)
        {
            Modulations& modulations = host.Engine().GetModulations();
            const std::array<std::uint32_t, 2> now = {
                modulations.Child<Modulations::kRandom1Turing>().Source().GetRegister(),
                modulations.Child<Modulations::kRandom2Turing>().Source().GetRegister()};
            for (std::size_t k = 0; k < 2; ++k)
            {
                if (now[k] != registers[k])
                    ++counts[k];
                registers[k] = now[k];
            }
        }
    };

    static std::vector<float> Destinations(VornakHost& host)
    {
        Quilvane::dsp::PolyModulations& matrix = host.Engine().GetModulations().GetMatrix();
        std::vector<float> values;
        for (std::uint32_t d = 0; d < Quilvane::dsp::PolyModulations::kDestinations; ++d)
            values.push_back(matrix.GetDestinationBuffer(d)[0]);
        return values;
    }

    static bool SameBits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

    void Compare(const char* step, std::uint32_t slice)
    {
        for (std::size_t channel = 0; channel < 2; ++channel)
            ASSERT_TRUE(SameBits(mResting.Output(channel).data(), mShown.Output(channel).data(),
                                 sizeof(float) * mResting.Frames()))
                << step << ", slice " << slice << ", channel " << channel;
        const std::vector<float> resting = Destinations(mResting);
        const std::vector<float> shown = Destinations(mShown);
        for (std::size_t d = 0; d < resting.size(); ++d)
            ASSERT_TRUE(SameBits(&resting[d], &shown[d], sizeof(float)))
                << step << ", slice " << slice << ", destination " << d << ": " << resting[d] << " / " << shown[d];
        // The editor's LFO markers read the phase each LFO publishes: shown,
        // it moves on with the clock in every slice.
        for (VornakHost* host : {&mShown, &mResting})
        {
            if (host == &mResting && !mRestingShown)
                continue;
            Modulations& shownModulations = host->Engine().GetModulations();
            for (LfoCloner* cloner :
                 {&shownModulations.Child<Modulations::kVibrato>(), &shownModulations.Child<Modulations::kTremolo>(),
                  &shownModulations.Child<Modulations::kLfo1>(), &shownModulations.Child<Modulations::kLfo2>()})
                for (Quilvane::dsp::LFO& lfo : cloner->Clones())
                    ASSERT_EQ(lfo.GetParameterValue(Quilvane::dsp::LFO::kCurrentPhaseFeedback), lfo.PhaseBuffer()[0])
                        << step << ", slice " << slice;
        }
        mRestingSteps.Update(mResting);
        mShownSteps.Update(mShown);
        ASSERT_EQ(mRestingSteps.counts, mShownSteps.counts) << step << ", slice " << slice;
        const std::vector<double> restingFunctions = FunctionState(mResting, mReadClocks);
        const std::vector<double> shownFunctions = FunctionState(mShown, mReadClocks);
        for (std::size_t k = 0; k < restingFunctions.size(); ++k)
            ASSERT_TRUE(SameBits(&restingFunctions[k], &shownFunctions[k], sizeof(double)))
                << step << ", slice " << slice << ", function value " << k << ": " << restingFunctions[k] << " / "
                << shownFunctions[k];
        // What the note modules and the glide keep for later notes.
        const float restingTranspose = mResting.Engine().GetArpSeq().GetTranspose();
        const float shownTranspose = mShown.Engine().GetArpSeq().GetTranspose();
        ASSERT_TRUE(SameBits(&restingTranspose, &shownTranspose, sizeof(float))) << step << ", slice " << slice;
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            const auto meters = [&](VornakHost& host) {
                Layer& target = layer == 0 ? host.Engine().GetLayerA() : host.Engine().GetLayerB();
                return std::array<float, 2>{target.Child<4>().GetParameter(0), target.Child<5>().GetParameter(0)};
            };
            const std::array<float, 2> restingMeters = meters(mResting);
            const std::array<float, 2> shownMeters = meters(mShown);
            ASSERT_TRUE(SameBits(restingMeters.data(), shownMeters.data(), sizeof(restingMeters)))
                << step << ", slice " << slice << ", layer meters " << layer;
        }
        for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
        {
            const auto& restingGlide = mResting.Engine().GetGlider().GetSmoother(voice);
            const auto& shownGlide = mShown.Engine().GetGlider().GetSmoother(voice);
            ASSERT_TRUE(SameBits(&restingGlide.mCurrent, &shownGlide.mCurrent, sizeof(restingGlide.mCurrent)))
                << step << ", slice " << slice << ", glide of voice " << voice;
        }
        // What the note side keeps between blocks: the block counter (the
        // voices' start stamps), the shared expression smoothers and the
        // voices' pitch offsets they hand on, the held notes.
        const auto noteSide = [](VornakHost& host) {
            Vornak& engine = host.Engine();
            std::vector<float> values = {engine.GetPitchBendSmoother().mCurrent,
                                         engine.GetChannelPressureSmoother().mCurrent};
            for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
                values.push_back(engine.GetPitchOffset(voice));
            return values;
        };
        const std::vector<float> restingNotes = noteSide(mResting);
        const std::vector<float> shownNotes = noteSide(mShown);
        ASSERT_TRUE(SameBits(restingNotes.data(), shownNotes.data(), sizeof(float) * restingNotes.size()))
            << step << ", slice " << slice << ", the note side's expression";
        ASSERT_EQ(mResting.Engine().GetBlockCounter(), mShown.Engine().GetBlockCounter())
            << step << ", slice " << slice;
        ASSERT_EQ(mResting.Engine().GetHeldNoteCount(), mShown.Engine().GetHeldNoteCount())
            << step << ", slice " << slice;
        if (!mReadClocks)
            return;
        const std::vector<double> restingClocks = ClockState(mResting);
        const std::vector<double> shownClocks = ClockState(mShown);
        ASSERT_EQ(restingClocks.size(), shownClocks.size());
        for (std::size_t k = 0; k < restingClocks.size(); ++k)
            ASSERT_TRUE(SameBits(&restingClocks[k], &shownClocks[k], sizeof(double)))
                << step << ", slice " << slice << ", clock value " << k << ": " << restingClocks[k] << " / "
                << shownClocks[k];
    }

    VornakHost mResting;
    VornakHost mShown;
    Steps mRestingSteps;
    Steps mShownSteps;
    bool mPlaying = false;
    bool mRestingShown = false;
    bool mReadClocks = true;
    float mBeatsPerSlice = 0.002f;
};
} // namespace

TEST(VornakRest, ClocksThatRestedGiveWhatRunningEverySliceGives)
{
    constexpr std::uint32_t kModulationsOwn = 16722;
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kLfo2 = 6;
    constexpr std::uint32_t kFunction1 = 9;
    constexpr std::uint32_t kFunction1Scale = 84;
    SideBySide pair;
    pair.SetTempo(120.0f);
    pair.Both([&](VornakHost& host) {
        // LFO1 free-running, LFO2 and the first random source following the
        // transport, all shared; the random source fast enough to step during
        // every rest.
        host.Set(kModulationsOwn + 17, 0.5f); // "LFO1_TrigMode" 1
        host.Set(kModulationsOwn + 18, 1.0f); // "LFO2_TrigMode" 2
        host.Set(kModulationsOwn + 23, 1.0f); // "Random1_TrigMode" 2
        host.Set(50 + 2, 0.75f);              // "LFO1_RateUnSynced"
        // LFO1 a sine without smoothing or fade: resting, it generates nothing.
        host.Set(kModulationsOwn + 13, 0.0f); // "LFO1_Shape"
        host.Set(50 + 16, 0.0f);              // "LFO1_LFO_Smooth"
        host.Set(50 + 17, 0.0f);              // "LFO1_LFO_SmoothRateLinked"
        host.Set(50 + 18, 0.0f);              // "LFO1_LFO_Fade"
        host.Set(75 + 2, 0.6f);               // "LFO2_RateUnSynced"
        host.Set(host.Id("Random1_RateUnSynced"), 0.8f);
        host.Set(host.Id("Random1_Amp"), 1.0f);
        // Vibrato on every part, at full depth: heard while notes sound.
        for (std::uint32_t part = 0; part < 4; ++part)
            host.Set(kVibratoOnFirstId + part, 1.0f);
        host.Set(15, 1.0f); // "Vibrato_LFO_Amp"
        // A long register that flips: each step of the sequence shows. All 32
        // bits loop: the registers start from the clock, and a step leaves one
        // unchanged only while its loop holds bits all alike and none flips —
        // with a 16-bit loop one run in a hundred met that in one instance alone
        // and counted a step fewer; with 32 bits, one in billions.
        host.Set(host.Id("Random1_Turing_Flip"), 0.5f);
        host.Set(host.Id("Random1_Turing_Bits"), 1.0f);
    });
    const auto note = [&](std::uint8_t key, std::uint32_t held, std::uint32_t after, const char* step) {
        pair.Both([&](VornakHost& host) { host.Midi(0x90, key, 100); });
        pair.Slices(held, step);
        pair.Both([&](VornakHost& host) { host.Midi(0x80, key, 0); });
        pair.Slices(after, step);
    };

    // After each cause that wakes the walk the instance at rest first runs
    // its walk in full, then repeats it whole while nothing reaches it:
    // every slice still to the bit as running every source each slice.
    EXPECT_GT(pair.Slices(600, "first rest"), 500u);
    note(60, 150, 1500, "a note after rest");
    pair.Both([&](VornakHost& host) { host.Set(50 + 2, 0.5f); });
    EXPECT_GT(pair.Slices(400, "LFO1's rate moved during rest"), 300u);
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Random1_RateUnSynced"), 0.7f); });
    pair.Slices(400, "the random source's rate moved during rest");
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Random1_Turing_PhaseInit"), 0.25f); });
    pair.Slices(400, "the random source's start phase moved during rest");
    // Routed, LFO1 is read at once; unrouted, it rests again.
    // LFO2 keeps its smoothing linked to the cycle: at a share of 0 it
    // rests like LFO1; smoothing, it runs its point, and shows it once read.
    pair.Slices(300, "LFO2 without smoothing");
    pair.Both([&](VornakHost& host) { host.Set(75 + 16, 0.3f); }); // "LFO2_LFO_Smooth"
    pair.Slices(300, "LFO2 smoothing during rest");
    pair.Both([&](VornakHost& host) {
        host.Set(RouteAmountId(kLfo1, 1), 1.0f);
        host.Set(RouteAmountId(kLfo2, 2), 1.0f);
    });
    pair.Slices(300, "LFO1 and LFO2 routed during rest");
    pair.Both([&](VornakHost& host) {
        host.Set(RouteAmountId(kLfo1, 1), 0.5f);
        host.Set(RouteAmountId(kLfo2, 2), 0.5f);
        host.Set(75 + 16, 0.0f);
    });
    EXPECT_GT(pair.Slices(400, "the routes removed"), 300u);
    // The first function envelope routed, then its scale modulated by LFO1:
    // read, or reading a new scale each slice, it runs its point.
    pair.Both([&](VornakHost& host) { host.Set(RouteAmountId(kFunction1, 1), 1.0f); });
    pair.Slices(300, "function 1 routed during rest");
    pair.Both([&](VornakHost& host) {
        host.Set(RouteAmountId(kFunction1, 1), 0.5f);
        host.Set(RouteAmountId(kLfo1, kFunction1Scale), 1.0f);
    });
    pair.Slices(300, "function 1's scale moved by LFO1 during rest");
    note(62, 30, 400, "a note with function 1's scale moving");
    pair.Both([&](VornakHost& host) { host.Set(RouteAmountId(kLfo1, kFunction1Scale), 0.5f); });
    pair.Slices(300, "function 1's scale left alone");
    // Slow, the first function envelope is still on its way through its
    // points long after the note: it moves while nothing sounds.
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Function1_MultiPointEnvelope_RateUnSynced"), 0.05f); });
    note(65, 20, 1500, "a slow function envelope running on through rest");
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Function2_MultiPointEnvelope_Scale"), 0.3f); });
    pair.Slices(300, "function 2's scale set during rest");
    // LFO2 synced while the transport plays, jumps back and stops.
    pair.Both([&](VornakHost& host) { host.Set(75 + 1, 1.0f); }); // "LFO2_MidiSync"
    pair.SetTransport(true, 3.0f);
    EXPECT_GT(pair.Slices(600, "transport playing"), 0u);
    pair.SetTransport(true, 1.0f);
    pair.Slices(200, "transport jumped back");
    pair.SetTransport(false, 1.5f);
    EXPECT_GT(pair.Slices(300, "transport stopped"), 200u);
    pair.Both([&](VornakHost& host) { host.Set(75 + 1, 0.0f); });
    pair.SetTransport(true, 8.0f);
    pair.Slices(500, "free LFO2 while the transport plays");
    pair.SetTransport(false, 9.0f);
    pair.SetTempo(90.0f);
    EXPECT_GT(pair.Slices(300, "tempo moved during rest"), 200u);
    pair.SetTempo(100.0f);
    EXPECT_GT(pair.Slices(300, "tempo moved alone at rest"), 200u);
    note(67, 40, 1200, "a note after the tempo change");
    // A state restored: a preset load with new values.
    pair.Both([&](VornakHost& host) {
        host.Set(kPresetLoadingId, 1.0f);
        host.Set(50 + 2, 0.3f);
        host.Set(kModulationsOwn + 18, 0.0f); // "LFO2_TrigMode" 0
        host.Set(kPresetLoadingId, 0.0f);
    });
    EXPECT_GT(pair.Slices(400, "a state restored"), 300u);
    // The mod wheel at rest: its source's destinations follow it.
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 1, 100); });
    EXPECT_GT(pair.Slices(300, "the mod wheel moved at rest"), 200u);
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 1, 0); });
    pair.Slices(100, "the mod wheel back");
    // The editor opened on the instance at rest: its sources are read.
    pair.ShowResting(true);
    EXPECT_EQ(pair.Slices(200, "the editor opened at rest"), 0u);
    pair.ShowResting(false);
    EXPECT_GT(pair.Slices(200, "the editor closed again"), 100u);
    // The sustain pedal holds a released note past its key.
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 64, 127); });
    pair.Slices(50, "pedal down at rest");
    note(64, 60, 600, "a note held by the pedal");
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 64, 0); });
    pair.Slices(1500, "pedal up");
    note(48, 100, 800, "a last note");

    // Whole blocks at rest: after each cause that reaches the processor
    // the next slice runs in full; then, with nothing more reaching it, the
    // slices repeat whole again where the cause leaves the engine at rest
    // (at least `repeats` of the slices after it, or none at all for 0),
    // every slice to the bit as the shown instance running each in full.
    // A stopped transport moved reaches only the clocks: that slice the
    // block still rests whole, its walk in full, and the walk repeats
    // after it, before beat 0 too.
    struct Wake
    {
        const char* step;
        std::function<void(SideBySide&)> cause;
        std::uint32_t slices;
        std::uint64_t repeats;
        bool reachesTheBlock = true;
    };
    constexpr std::uint64_t kAnyCount = ~std::uint64_t(0);
    const auto both = [](auto&& action) { return [action](SideBySide& p) { p.Both(action); }; };
    const std::uint32_t glideOn = pair.Id("Glider_On");
    const std::uint32_t glideTime = pair.Id("Glider_Time");
    const std::vector<Wake> wakes = {
        {"a parameter written", both([](VornakHost& host) { host.Set(50 + 2, 0.45f); }), 400, 300},
        {"the parts moved to other layer slots",
         both([](VornakHost& host) { host.SetData(kLayerPartsRoutingId, std::string("\x02\x03\x00\x01", 4)); }), 400,
         300},
        {"the parts moved back",
         both([](VornakHost& host) { host.SetData(kLayerPartsRoutingId, std::string("\x00\x01\x02\x03", 4)); }), 400,
         300},
        {"slices of 32 frames", [](SideBySide& p) { p.SetFrames(32); }, 300, 200},
        {"slices of 48 frames again", [](SideBySide& p) { p.SetFrames(48); }, 300, 200},
        {"the tempo moved", [](SideBySide& p) { p.SetTempo(110.0f); }, 300, 200},
        {"the transport started", [](SideBySide& p) { p.SetTransport(true, 2.0f); }, 300, 200},
        {"the transport stopped", [](SideBySide& p) { p.SetTransport(false, 3.0f); }, 300, 200},
        // A host's ruler clicked while stopped, and its count-in before beat 0.
        {"the stopped transport moved back", [](SideBySide& p) { p.SetTransport(false, 1.0f); }, 300, 200, false},
        {"the stopped transport moved on", [](SideBySide& p) { p.SetTransport(false, 5.0f); }, 300, 200, false},
        {"the stopped transport moved before beat 0", [](SideBySide& p) { p.SetTransport(false, -2.0f); }, 300, 200,
         false},
        {"the stopped transport moved to beat 0", [](SideBySide& p) { p.SetTransport(false, 0.0f); }, 300, 200, false},
        {"the editor shown", [](SideBySide& p) { p.ShowResting(true); }, 200, 0},
        {"the editor hidden", [](SideBySide& p) { p.ShowResting(false); }, 300, 200},
        {"a note played", both([](VornakHost& host) { host.Midi(0x90, 60, 100); }), 100, 0},
        {"its key let go", both([](VornakHost& host) { host.Midi(0x80, 60, 0); }), 1500, 500},
        {"a controller moved", both([](VornakHost& host) { host.Midi(0xB0, 1, 30); }), 300, 200},
        // The shared expression smoothers ramp on through resting blocks.
        {"the pitch wheel moved", both([](VornakHost& host) { host.Set(kPitchBendId, 0.9f); }), 300, 200},
        {"the pitch wheel back", both([](VornakHost& host) { host.Set(kPitchBendId, 0.0f); }), 300, 200},
        {"channel pressure", both([](VornakHost& host) { host.Set(kAfterTouchId, 0.7f); }), 300, 200},
        {"channel pressure let go", both([](VornakHost& host) { host.Set(kAfterTouchId, 0.0f); }), 300, 200},
        {"a note played while the wheel moves", both([](VornakHost& host) {
             host.Set(kPitchBendId, -0.6f);
             host.Midi(0x90, 62, 100);
         }),
         100, 0},
        {"its key let go with the wheel back", both([](VornakHost& host) {
             host.Midi(0x80, 62, 0);
             host.Set(kPitchBendId, 0.0f);
         }),
         1500, 500},
        {"all notes off", both([](VornakHost& host) {
             host.Set(kAllNotesOffId, 1.0f);
             host.Set(kAllNotesOffId, 0.0f);
         }),
         300, 200},
        {"the arpeggiator's transpose modulated",
         both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 171), 1.0f); }), 300, 0},
        {"its modulation removed", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 171), 0.5f); }), 300, 200},
        // The layers' and the bus's inputs, which the quiet block's test reads.
        {"layer A's tuning modulated", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 56), 1.0f); }), 300,
         0},
        {"the tuning's modulation removed", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 56), 0.5f); }),
         300, 200},
        {"a master effect's input modulated", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 165), 1.0f); }),
         300, 0},
        {"the master effect's modulation removed",
         both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 165), 0.5f); }), 300, 200},
        // A slow glide from a held key to the next moves on after both ended.
        {"a glide set and a key held", both([&](VornakHost& host) {
             host.Set(glideOn, 1.0f);
             host.Set(glideTime, 1.0f);
             host.Midi(0x90, 48, 100);
         }),
         20, 0},
        {"a note gliding from it", both([](VornakHost& host) { host.Midi(0x90, 84, 100); }), 5, 0},
        {"both keys let go while it glides", both([](VornakHost& host) {
             host.Midi(0x80, 48, 0);
             host.Midi(0x80, 84, 0);
         }),
         1500, kAnyCount},
    };
    for (const Wake& wake : wakes)
    {
        wake.cause(pair);
        const std::uint64_t before = pair.RestingBlocksWhole();
        const std::uint64_t firstWalk = pair.Slices(1, wake.step);
        EXPECT_EQ(pair.RestingBlocksWhole(), before + (wake.reachesTheBlock ? 0 : 1)) << wake.step;
        const std::uint64_t walks = pair.Slices(wake.slices - 1, wake.step);
        const std::uint64_t repeated = pair.RestingBlocksWhole() - before;
        if (!wake.reachesTheBlock)
        {
            EXPECT_EQ(firstWalk, 0u) << wake.step << ": the walk woken";
            EXPECT_GT(walks, wake.repeats) << wake.step << ": the walk repeated";
        }
        if (wake.repeats == kAnyCount)
            continue;
        if (wake.repeats == 0)
            EXPECT_EQ(repeated, 0u) << wake.step;
        else
            EXPECT_GT(repeated, wake.repeats) << wake.step;
    }
    EXPECT_EQ(pair.ShownRestingBlocksWhole(), 0u);

    // Clocks nobody asks for their state between blocks, then each reader
    // of it: what the engine's passes or the reader find is, to the bit,
    // what a clock moved on every slice holds.
    struct Reader
    {
        const char* step;
        std::function<void(SideBySide&)> read;
        /** The slices before it repeat their walk (not with the editor
            shown or a key held). */
        bool restsBefore = true;
        /** They rest stopped, so their clocks take batches (not while the
            transport plays). */
        bool batchesBefore = true;
    };
    const std::vector<Reader> readers = {
        {"the clocks read", [](SideBySide&) {}},
        {"a parameter written", both([](VornakHost& host) { host.Set(50 + 2, 0.55f); })},
        {"the editor shown", [](SideBySide& p) { p.ShowResting(true); }},
        {"the editor hidden", [](SideBySide& p) { p.ShowResting(false); }, false},
        {"a note played", both([](VornakHost& host) { host.Midi(0x90, 60, 100); })},
        {"its key let go", both([](VornakHost& host) { host.Midi(0x80, 60, 0); }), false},
        {"the editor shown and hidden before the next slice",
         [](SideBySide& p) {
             p.ShowResting(true);
             p.ShowResting(false);
         }},
        {"a key struck and let go before the next slice", both([](VornakHost& host) {
             host.Midi(0x90, 60, 100);
             host.Midi(0x80, 60, 0);
         })},
        {"the tempo moved", [](SideBySide& p) { p.SetTempo(125.0f); }},
        {"the transport started", [](SideBySide& p) { p.SetTransport(true, 5.0f); }},
        {"the transport stopped", [](SideBySide& p) { p.SetTransport(false, 6.0f); }, true, false},
        {"the engine reset", both([](VornakHost& host) { host.Engine().Reset(false); })},
        {"the engine prepared again", both([](VornakHost& host) { host.Prepare(48000.0f); })},
        {"slices of 24 frames", [](SideBySide& p) { p.SetFrames(24); }},
        {"slices of 48 frames", [](SideBySide& p) { p.SetFrames(48); }},
    };
    for (const Reader& reader : readers)
    {
        pair.ReadClocks(false);
        // Long enough to end batches of blocks and stop inside one.
        const std::uint64_t repeated = pair.Slices(1000 + 37, reader.step);
        // The reader finds a batch it must store part of.
        if (reader.restsBefore && reader.batchesBefore)
        {
            EXPECT_GT(pair.PartlyTakenBatches(), 0u) << reader.step;
            EXPECT_GT(pair.PartlyTakenBatches(true), 0u) << reader.step << ": a function envelope's";
        }
        reader.read(pair);
        pair.ReadClocks(true);
        pair.Slices(300, reader.step);
        if (reader.restsBefore)
        {
            EXPECT_GT(repeated, 900u) << reader.step;
        }
    }

    const auto [resting, shown] = pair.RestingBlocks();
    EXPECT_GT(resting, 10000u);
    EXPECT_GT(pair.RestingWalks(), 5000u);
    EXPECT_EQ(pair.ShownRestingWalks(), 0u);
    EXPECT_GT(pair.RestingFunctionBlocks(), 10000u);
    EXPECT_GT(pair.RandomSteps(), 100u);
    EXPECT_EQ(shown, 0u);
}

TEST(VornakRest, TheLimiterSwitchedOnTimesTheVoicesStageFromItsFirstBlock)
{
    // Off, the limiter times nothing; switched on, at rest or with a note
    // sounding, the voices' stage of every block from the first is timed
    // (a stage never started would end at 0 ns), and switched off again,
    // nothing more.
    using Quilvane::engine::CpuUsageLimiter;
    for (const bool sounding : {false, true})
    {
        VornakHost host;
        const CpuUsageLimiter& limiter = host.Engine().GetCpuLimiter();
        const CpuUsageLimiter::History& voices = limiter.GetHistory(CpuUsageLimiter::kVoicesHistory);
        const CpuUsageLimiter::History& blocks = limiter.GetHistory(CpuUsageLimiter::kFullHistory);
        for (int slice = 0; slice < 300; ++slice)
            host.Slice();
        if (sounding)
        {
            host.Midi(0x90, 60, 100);
            host.Slice();
        }
        ASSERT_EQ(voices.count, 0) << sounding;
        ASSERT_EQ(blocks.count, 0) << sounding;
        EXPECT_GT(host.Engine().GetRestingBlockCount(), 0u) << sounding;
        host.Set(kPolyMaxAllowedCpuId, 0.9f);
        for (int slice = 1; slice <= 10; ++slice)
        {
            host.Slice();
            ASSERT_TRUE(limiter.IsEnabled()) << sounding;
            ASSERT_EQ(voices.count, std::min(slice, CpuUsageLimiter::kHistoryLength)) << sounding;
            ASSERT_EQ(blocks.count, voices.count) << sounding;
            EXPECT_GT(voices.Last(), 0) << sounding << ", block " << slice;
            // The whole block holds the voices' stage.
            EXPECT_GT(blocks.Last(), voices.Last()) << sounding << ", block " << slice;
        }
        const std::uint64_t restingBefore = host.Engine().GetRestingBlockCount();
        for (int slice = 0; slice < 300; ++slice)
            host.Slice();
        if (!sounding)
        {
            // The timed blocks rest whole too.
            EXPECT_GT(host.Engine().GetRestingBlockCount() - restingBefore, 200u);
            EXPECT_GT(voices.Last(), 0);
        }
        host.Set(kPolyMaxAllowedCpuId, 0.0f);
        const std::int64_t last = voices.Last();
        const std::int64_t lastBlock = blocks.Last();
        for (int slice = 0; slice < 20; ++slice)
            host.Slice();
        EXPECT_FALSE(limiter.IsEnabled()) << sounding;
        EXPECT_EQ(voices.Last(), last) << sounding;
        EXPECT_EQ(blocks.Last(), lastBlock) << sounding;
    }
}

TEST(VornakRest, AStoppedTransportMovedWhileTheClocksRestMovesThemAsRunningEverySlice)
{
    // The walk's repeats hold the clocks' batches to the song position their
    // rest was recorded at: a stopped transport moved back or on wakes the
    // walk, and the clocks then count from the new position, every slice to
    // the bit as clocks run every slice, and rest again after.
    SideBySide pair;
    pair.SetTempo(120.0f);
    pair.SetTransport(false, 4.0f);
    EXPECT_GT(pair.Slices(600, "stopped at beat 4"), 500u);
    const std::pair<const char*, float> moves[] = {
        {"moved back to beat 1", 1.0f}, {"moved on to beat 6", 6.0f}, {"moved back to 0", 0.0f}};
    for (const auto& [step, position] : moves)
    {
        pair.SetTransport(false, position);
        EXPECT_GT(pair.Slices(600, step), 500u) << step;
    }
}

TEST(VornakRest, AnEnvelopeSetThatCameToRestAfterTheWalkWasRecordedLeavesItsRepeats)
{
    // An envelope set that ran its block in full while the walk was first
    // recorded at rest (its clone had not yet repeated a resting block) and
    // rests in the repeats after: the walk is recorded anew without it, so
    // its repeats run no node. A routed LFO still runs in every repeat.
    constexpr std::uint32_t kModulationsOwn = 16722;
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kLayerATuning = 56;
    VornakHost host;
    host.LoadPreset();
    Modulations& modulations = host.Engine().GetModulations();
    struct Step
    {
        const char* name;
        std::function<void(VornakHost&)> cause;
        std::uint32_t running;
    };
    const Step steps[] = {
        {"the preset loaded", [](VornakHost&) {}, 0},
        {"a note played and let go",
         [](VornakHost& h) {
             h.Midi(0x90, 60, 100);
             for (int k = 0; k < 50; ++k)
                 h.Slice();
             h.Midi(0x80, 60, 0);
         },
         0},
        {"LFO1 on layer A's tuning",
         [](VornakHost& h) {
             h.Set(kModulationsOwn + 17, 1.0f); // "LFO1_TrigMode" 2
             h.Set(RouteAmountId(kLfo1, kLayerATuning), 1.0f);
         },
         1},
        {"the route removed", [](VornakHost& h) { h.Set(RouteAmountId(kLfo1, kLayerATuning), 0.5f); }, 0},
    };
    for (const Step& step : steps)
    {
        step.cause(host);
        // Long enough for a released note's envelopes to end.
        for (int k = 0; k < 3000; ++k)
            host.Slice();
        const std::uint64_t before = modulations.GetRestingWalkCount();
        for (int k = 0; k < 100; ++k)
            host.Slice();
        EXPECT_EQ(modulations.GetRestingWalkCount() - before, 100u) << step.name;
        EXPECT_EQ(modulations.GetRestingWalkRunningNodes(), step.running) << step.name;
    }
}

TEST(VornakRest, ATuningWrittenStraightToAPartBetweenQuietBlocksIsHandedBackByTheNext)
{
    // Between two whole blocks at rest the layers' tuning reaches a part
    // again only where a write through that part's engine moved its record;
    // each part's own count tells it.
    VornakHost host;
    host.LoadPreset();
    Vornak& engine = host.Engine();
    struct Part
    {
        const char* name;
        std::function<float()> get;
        std::function<void(float)> set;
    };
    const auto part = [](const char* name, auto& container) {
        using Engine = std::remove_reference_t<decltype(container)>;
        return Part{name, [&container] { return container.GetParameterValue(Engine::kLayerTuningPosition); },
                    [&container](float value) { container.SetParameterValue(Engine::kLayerTuningPosition, value); }};
    };
    const Part parts[] = {
        part("synth 1", engine.GetSynth1().GetEngine()),
        part("synth 2", engine.GetSynth2().GetEngine()),
        part("multi-sample 1", engine.GetMultiSample1().GetEngine()),
        part("multi-sample 2", engine.GetMultiSample2().GetEngine()),
    };
    for (int k = 0; k < 300; ++k)
        host.Slice();
    for (const Part& each : parts)
    {
        const float held = each.get();
        const std::uint64_t before = engine.GetRestingBlockCount();
        for (int k = 0; k < 3; ++k)
            host.Slice();
        ASSERT_EQ(engine.GetRestingBlockCount() - before, 3u) << each.name;
        each.set(held + 7.0f);
        ASSERT_EQ(each.get(), held + 7.0f) << each.name;
        host.Slice();
        EXPECT_EQ(engine.GetRestingBlockCount() - before, 4u) << each.name;
        EXPECT_EQ(each.get(), held) << each.name;
    }
}

TEST(VornakRest, ARepeatedWalkTellsWhetherItsRunningNodesComputedADestination)
{
    // A routed LFO runs its block in every repeat of the resting walk and
    // its destinations follow it; unrouted, it rests.
    constexpr std::uint32_t kModulationsOwn = 16722;
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kLayerATuning = 56; // layer A's input 19
    constexpr std::uint32_t kBusFirst = 165;    // the master effects' entry 4
    VornakHost host;
    host.LoadPreset();
    host.Set(kModulationsOwn + 17, 1.0f); // "LFO1_TrigMode" 2
    host.Set(50 + 2, 0.75f);              // "LFO1_RateUnSynced"
    Modulations& modulations = host.Engine().GetModulations();
    const auto only = [](std::uint32_t destination) {
        Quilvane::dsp::ModDestinationSet set;
        set.Set(destination);
        return set;
    };
    const Quilvane::dsp::ModDestinationSet none;
    struct Step
    {
        const char* name;
        float tuningRoute;
        float busRoute;
        bool tuningLeft;
        bool busLeft;
    };
    const Step steps[] = {
        {"nothing routed", 0.5f, 0.5f, true, true},
        {"LFO1 on layer A's tuning", 1.0f, 0.5f, false, true},
        {"LFO1 on the bus's first input too", 1.0f, 1.0f, false, false},
        {"LFO1 on the bus's first input alone", 0.5f, 1.0f, true, false},
        {"both routes removed", 0.5f, 0.5f, true, true},
    };
    for (const Step& step : steps)
    {
        host.Set(RouteAmountId(kLfo1, kLayerATuning), step.tuningRoute);
        host.Set(RouteAmountId(kLfo1, kBusFirst), step.busRoute);
        // A write reaches the walk: it runs in full, and repeated nothing.
        host.Slice();
        EXPECT_FALSE(modulations.RepeatedWalkLeft(none)) << step.name;
        const std::uint64_t before = modulations.GetRestingWalkCount();
        for (int k = 0; k < 300; ++k)
            host.Slice();
        EXPECT_GT(modulations.GetRestingWalkCount() - before, 250u) << step.name;
        EXPECT_TRUE(modulations.RepeatedWalkLeft(none)) << step.name;
        EXPECT_EQ(modulations.RepeatedWalkLeft(only(kLayerATuning)), step.tuningLeft) << step.name;
        EXPECT_EQ(modulations.RepeatedWalkLeft(only(kBusFirst)), step.busLeft) << step.name;
        EXPECT_TRUE(modulations.RepeatedWalkLeft(only(57))) << step.name;
    }
}

TEST(VornakTransport, ANonFiniteSongPositionLeavesTheClocksAtTheLastPosition)
{
    // A host's position of -inf, +inf or NaN does not reach the clocks: they
    // run as their twin's, whose host kept giving the last finite position.
    VornakHost fed;
    VornakHost kept;
    for (VornakHost* host : {&fed, &kept})
    {
        host->Data().tempo = 120.0f;
        host->Data().playing = 0;
        host->Data().songPosition = -2.5f;
        host->Slice();
    }
    const auto beatClock = [](VornakHost& host) {
        return static_cast<Quilvane::dsp::IGenerator&>(
                   host.Engine().GetModulations().Child<Modulations::kLfo1>().Clones()[0])
            .GetBeatClock();
    };
    for (const bool playing : {false, true})
        for (const float position : {-INFINITY, INFINITY, NAN})
        {
            fed.Data().playing = kept.Data().playing = playing ? 1 : 0;
            fed.Data().songPosition = position;
            for (int slice = 0; slice < 3; ++slice)
            {
                fed.Slice();
                kept.Slice();
                ASSERT_TRUE(std::isfinite(beatClock(fed))) << position << (playing ? " playing" : " stopped");
                ASSERT_EQ(beatClock(fed), beatClock(kept)) << position << (playing ? " playing" : " stopped");
            }
        }
}
