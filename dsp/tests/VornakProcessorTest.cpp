// The top-level processor through the processor interface: preparation at
// several rates, reset, the control pass (gains, polyphony, bypass and solo,
// routing), notes reaching the voices, data parameters and sample loads with
// the busy state, the end of a preset load, panic and the editor feedback.

#include "DenormalFlush.h"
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
    const std::int32_t counter = engine.GetEditorFeedback().GetFeedbackBlockCounter();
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
    EXPECT_EQ(engine.GetEditorFeedback().GetFeedbackBlockCounter(), counter);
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
    EXPECT_EQ(std::string(host.Engine().GetWavetables().GetWavetablePath(0).data(),
                          host.Engine().GetWavetables().GetWavetablePath(0).size()),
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
    EXPECT_EQ(host.Engine().GetEditorFeedback().GetFeedbackBlockCounter(), 0);
}

TEST(VornakFeedback, TheRecordsStayOutOfMemoryUntilTheEditorOpens)
{
    // The snapshots, destination values, assignments, playheads and spectra
    // (18 KB) are a block of zero pages of their own: no block without an
    // editor writes them, and nothing else does.
    VornakHost host;
    const EditorFeedbackBuffers& records = host.Engine().GetEditorFeedback().GetFeedbackRecords();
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
        EXPECT_EQ(host.Engine().GetEditorFeedback().GetFeedbackBufferIndex(), (round + 1) % 3);
        const auto* snapshot = static_cast<const std::uint8_t*>(PacketsWithId(report, 20138)[0].data);
        EXPECT_EQ(snapshot, reinterpret_cast<const std::uint8_t*>(
                                &host.Engine().GetEditorFeedback().GetModulationSnapshot(round % 3)));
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

TEST(VornakNotes, TheSameNotesRenderTheSameWhetherTheHostOrTheProcessorFlushesDenormals)
{
    // A host that runs its calls in the environment of a denormal scope says so, and the
    // processor sets none of its own; one that does not gets the processor's, and its
    // own environment back after each call.
    const auto render = [](bool hostSetsEnvironment) {
        VornakHost host;
        host.LoadPreset();
        host.Apply(kFallingSawPatch);
        std::vector<float> left;
        std::vector<float> right;
        for (int block = 0; block < 240; ++block)
        {
            if (block % 30 == 0 && block < 180)
                host.Midi(0x90, static_cast<std::uint8_t>(36 + block / 10), 100,
                          static_cast<std::int32_t>((5u * static_cast<std::uint32_t>(block)) % host.Frames()));
            if (block % 30 == 20)
                host.Midi(0x80, static_cast<std::uint8_t>(36 + (block - 20) / 10), 0);
            if (hostSetsEnvironment)
            {
                const Quilvane::ScopedDenormalFlush flush;
                host.Data().renderReport = kRenderGivenFlushing;
                host.Slice();
            }
            else
            {
                host.Data().renderReport = 0;
                host.Slice();
                EXPECT_FALSE(Quilvane::ScopedDenormalFlush::IsFlushing()) << "block " << block;
            }
            left.insert(left.end(), host.Output(0).begin(), host.Output(0).end());
            right.insert(right.end(), host.Output(1).begin(), host.Output(1).end());
        }
        return std::make_pair(left, right);
    };
    ASSERT_FALSE(Quilvane::ScopedDenormalFlush::IsFlushing());
    const auto own = render(false);
    const auto given = render(true);
    float loudest = 0.0f;
    for (const float sample : own.first)
        loudest = std::max(loudest, std::fabs(sample));
    EXPECT_GT(loudest, 0.1f) << "the notes are heard";
    ASSERT_EQ(own.first.size(), given.first.size());
    EXPECT_EQ(std::memcmp(own.first.data(), given.first.data(), own.first.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(own.second.data(), given.second.data(), own.second.size() * sizeof(float)), 0);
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
