// The sample part's engine: SFZ master (slots, full and light pools, loader
// thread), voice players and the multi-sample engine, over instruments
// written by the tests and samples generated with sox.

#include "samplepart/MultiSampleEngine.h"
#include "WaitUntil.h"
#include "samplepart/MultiSampleEngines.h"

#include "ModuleHarness.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <sfzplayer/SfzPlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::Processor;
using Quilvane::dsp::ProcessContext;

namespace
{
using harness::kRate;
constexpr std::uint32_t kPartBlock = 256;

double NoteHz(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

void WriteSine(const std::string& path, double hz, double seconds)
{
    const std::string command = "sox -n -r 44100 -b 16 -c 1 " + testsupport::ShellQuote(path) + " synth " +
                                std::to_string(seconds) + " sine " + std::to_string(hz) + " vol 0.5";
    ASSERT_EQ(testsupport::RunCommand(command), 0) << command;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

/** Polls until `done` holds, for at most a minute (a loaded machine under a
    sanitizer loads slowly); whether it held. */
template <class Done>
bool PollUntil(Done&& done)
{
    return waittest::WaitUntil(done, 60.0, 2);
}

/** One engine with its channel tables, driven block by block as the processor does. */
struct EngineRig
{
    EngineRig() : engine(std::make_unique<MultiSampleEngine>(""))
    {
        engine->Prepare(kPartBlock, kRate);
        // What the layer does every block: its tuning (0 here) reaches the players.
        engine->SetParameterValue(MultiSampleEngine::kLayerTuning, 0.0f);
        // And what a preset does: "CoarseInternal" in the middle of -24..24, no transposition.
        engine->SetParameter(MultiSampleEngine::kCoarseInternal, 0.5f);
        outputs.assign(MultiSampleEngine::kOutputCount, std::vector<float>(kPartBlock, 0.0f));
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
        inputPointers.assign(MultiSampleEngine::kInputCount, nullptr);
        context.inputs = inputPointers.data();
        context.inputCount = MultiSampleEngine::kInputCount;
        context.outputs = outputPointers.data();
        context.outputCount = MultiSampleEngine::kOutputCount;
        context.frameCount = kPartBlock;
    }

    void SetPath(const std::string& path, std::uint32_t slot = 0)
    {
        engine->SetInstrumentPath(static_cast<std::uint32_t>(path.size()), path.c_str(), slot);
    }

    /** Hands the paths to the loader and waits until no slot is loading. */
    bool WaitForLoads()
    {
        return PollUntil([this] {
            // A path the loader was busy with when it changed is handed on here.
            engine->StartPendingLoads();
            bool settled = true;
            for (SFZPlayerPool* pool : {&engine->mFullPool, &engine->mLightPool})
                for (std::uint32_t slot = 0; slot < 2; ++slot)
                    settled = settled && !pool->LoaderHolds(slot) && pool->State(slot) != LoadState::PathChanged;
            return settled;
        });
    }

    void Start(std::uint32_t voice, int note, int velocity = 100, double hz = -1.0)
    {
        engine->StartVoice(voice, note, velocity, 0);
        engine->GetPlayer(voice).SetParameterValue(SFZVoicePlayer::kFreq,
                                                   static_cast<float>(hz > 0.0 ? hz : NoteHz(note)));
        std::uint32_t known = 0;
        for (; known < voiceCount && voices[known] != voice; ++known)
        {
        }
        if (known == voiceCount)
            voices[voiceCount++] = voice;
    }

    /** One block: pending commands, the engine's passes, the listed voices. */
    void Block()
    {
        engine->StartPendingLoads();
        engine->ControlPass(context);
        engine->AudioPass(context);
        engine->resetPending = false;
        engine->ClearChanged(false);
        engine->ProcessVoices(context, voiceCount, voices);
    }

    /** Renders `frames` frames; the left channel of a voice. */
    std::vector<float> Render(std::uint32_t voice, size_t frames)
    {
        std::vector<float> left;
        for (size_t at = 0; at < frames; at += kPartBlock)
        {
            Block();
            left.insert(left.end(), outputs[2 * voice].begin(), outputs[2 * voice].end());
        }
        return left;
    }

    std::unique_ptr<MultiSampleEngine> engine;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;
    std::vector<float*> inputPointers;
    ProcessContext context;
    std::uint32_t voices[16] = {};
    std::uint32_t voiceCount = 0;
};

class SamplePartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sox");
        folder = testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Quilvane::SfzPlayer::SetSampleFolders({folder});
        WriteSine(File("a440.wav"), 440.0, 2.0);
        WriteText(File("Piano.sfz"), "<region> sample=a440.wav pitch_keycenter=69 amp_veltrack=0 "
                                     "ampeg_release=0.05 loop_mode=loop_continuous\n");
    }

    // The next test of the program finds the user's sample folders again.
    void TearDown() override { Quilvane::SfzPlayer::ResetSampleFolders(); }

    std::string File(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

TEST(SamplePartMath, CrossfadeCutoffAndLightPaths)
{
    struct Fade
    {
        float mix, layers, on, first, second;
    };
    const Fade fades[] = {
        {0.0f, 1.0f, 1.0f, 1.0004f, 0.0f},
        {0.5f, 2.0f, 1.0f, 0.59585f, 0.59585f},
        {0.3f, 2.0f, 0.0f, 1.0f, 1.0f},
        {1.0f, 2.0f, 1.0f, 0.0f, 1.0004f},
    };
    for (const Fade& f : fades)
    {
        const auto gains = SFZVoicePlayer::CrossfadeGains(f.mix, f.layers, f.on);
        EXPECT_NEAR(gains[0], f.first, 1e-4) << f.mix << " " << f.layers << " " << f.on;
        EXPECT_NEAR(gains[1], f.second, 1e-4) << f.mix << " " << f.layers << " " << f.on;
    }

    const std::pair<float, float> cutoffs[] = {{20.0f, 0.0f}, {5.0f, 0.0f}, {20000.0f, 0.99657f}, {1000.0f, 0.56438f}};
    for (const auto& [hz, value] : cutoffs)
        EXPECT_NEAR(SFZVoicePlayer::CutoffControllerValue(hz), value, 2e-4) << hz;

    const std::pair<const char*, const char*> paths[] = {
        {"dir/Piano.sfz", "dir/Piano Light.sfz"},
        {"Piano.sfz", "Piano Light.sfz"},
        {"C:/Samples/Piano.sfz", "C:/Samples/Piano Light.sfz"},
        {"/a/b.c/Strings.v2.sfz", "/a/b.c/Strings.v2 Light.sfz"},
    };
    for (const auto& [path, light] : paths)
        EXPECT_EQ(SFZMaster::LightVariantPath(path), light);
}

TEST(SamplePartMath, PitchOffsetOfTheVoicePlayer)
{
    // No instrument is needed to compute the offset the players would get.
    MultiSampleEngine engine("");
    engine.Prepare(kPartBlock, kRate);
    ProcessContext context;
    context.frameCount = kPartBlock;
    struct Case
    {
        float note, freq, coarse, layerTuning, fine, cents;
    };
    const Case cases[] = {
        {69, 440.0f, 0, 0, 0, 0.0f},       {60, 523.25f, 0, 0, 0, 1200.0f},
        {60, 261.63f, 20, 10, 0, 2400.0f}, // coarse + layer tuning clamped to 24
        {60, 261.63f, 0, 0, 0.5f, 50.0f},  {127, static_cast<float>(NoteHz(120)), 12, 0, 0, 500.0f},
    };
    SFZVoicePlayer& player = engine.GetPlayer(0);
    for (const Case& c : cases)
    {
        player.SetParameterValue(SFZVoicePlayer::kMidiNote, c.note);
        player.SetParameterValue(SFZVoicePlayer::kFreq, c.freq);
        player.SetParameterValue(SFZVoicePlayer::kCoarse, c.coarse);
        player.SetParameterValue(SFZVoicePlayer::kLayerTuning, c.layerTuning);
        player.SetParameterValue(SFZVoicePlayer::kFine, c.fine);
        EXPECT_NEAR(player.ComputePitchCents(context), c.cents, 2.0f) << c.note << " " << c.freq;
    }
}

TEST(SamplePartMath, TuningModeShiftsNotesAndCoarse)
{
    MultiSampleEngine engine("");
    engine.Prepare(kPartBlock, kRate);
    engine.SetParameterValue(MultiSampleEngine::kTuningMode, 1.0f);
    engine.SetParameterValue(MultiSampleEngine::kKeyboardOffset, 9.0f);
    EXPECT_EQ(engine.GetKeyboardOffset(), 12.0f);
    const std::pair<int, float> notes[] = {{60, 72.0f}, {120, 127.0f}, {0, 12.0f}};
    for (const auto& [note, expected] : notes)
    {
        engine.StartVoice(3, note, 100, 0);
        EXPECT_EQ(engine.GetPlayer(3).Value(SFZVoicePlayer::kMidiNote), expected);
        EXPECT_EQ(engine.GetPlayer(3).Value(SFZVoicePlayer::kCoarse), 12.0f);
    }
    // A legato start changes nothing on the player.
    engine.StartVoice(3, 40, 100, 1);
    EXPECT_EQ(engine.GetPlayer(3).Value(SFZVoicePlayer::kMidiNote), 12.0f);

    // Mode 0: "CoarseInternal" drives every player's "Coarse" (0.75 -> +12).
    engine.SetParameterValue(MultiSampleEngine::kTuningMode, 0.0f);
    engine.SetParameter(MultiSampleEngine::kCoarseInternal, 0.75f);
    EXPECT_EQ(engine.GetKeyboardOffset(), 0.0f);
    ProcessContext context;
    engine.ControlPass(context);
    for (std::uint32_t voice = 0; voice < 16; ++voice)
        EXPECT_NEAR(engine.GetPlayer(voice).Value(SFZVoicePlayer::kCoarse), 12.0f, 1e-4);
    // "LayerTuning" reaches the players.
    engine.SetParameterValue(MultiSampleEngine::kLayerTuning, -7.0f);
    EXPECT_NEAR(engine.GetPlayer(5).Value(SFZVoicePlayer::kLayerTuning), -7.0f, 1e-4);
}

TEST_F(SamplePartTest, NotesPlayAtPitchAndLevelThenReleaseAndEnd)
{
    EngineRig rig;
    rig.SetPath(File("Piano.sfz"));
    ASSERT_TRUE(rig.WaitForLoads());
    ASSERT_EQ(rig.engine->mFullPool.State(0), LoadState::Loaded);
    EXPECT_EQ(rig.engine->mLightPool.State(0), LoadState::Empty);
    EXPECT_FALSE(rig.engine->IsBusy());

    struct Case
    {
        int note;
        double freq; // what the processor sends as the voice's frequency
        double heard;
    };
    const Case cases[] = {
        {69, 440.0, 440.0},
        {60, NoteHz(60), NoteHz(60)},
        {60, NoteHz(62), NoteHz(62)}, // a glide or bend moves the pitch
        {81, 880.0, 880.0},
    };
    double reference = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        rig.Start(1, c.note, 100, c.freq);
        const std::vector<float> out = rig.Render(1, 9600);
        EXPECT_NEAR(harness::ZeroCrossingFrequency(out, kRate), c.heard, c.heard * 0.004);
        const double level = harness::Rms(out, 2400, 7200);
        if (reference == 0.0)
            reference = level;
        EXPECT_NEAR(level, reference, reference * 0.05);
        rig.engine->FreeVoice(1);
    }
    EXPECT_GT(reference, 0.2);

    // Layer volume -6 dB halves the level.
    rig.engine->GetPlayers().SetParameterValue(SFZVoicePlayer::kLayer1Volume, -6.0206f);
    rig.Start(2, 69);
    const std::vector<float> quieter = rig.Render(2, 9600);
    EXPECT_NEAR(harness::Rms(quieter, 2400, 7200), reference * 0.5, reference * 0.03);

    // Release: the voice fades within its 50 ms and ends.
    rig.engine->StopVoice(2);
    const std::vector<float> tail = rig.Render(2, 4096);
    EXPECT_LT(harness::Rms(tail, 3072, 1024), reference * 1e-3);
    Quilvane::SfzPlayer::Player* player = rig.engine->mFullPool.mPlayers[0];
    EXPECT_TRUE(Quilvane::SfzPlayer::IsVoiceFinished(player, 2));
    rig.engine->FreeVoice(2);
    EXPECT_EQ(rig.engine->FindVoice(2), nullptr);
}

TEST_F(SamplePartTest, EachStartedNoteKeepsTheZoneItPlaysForTheEditor)
{
    WriteText(File("Zones.sfz"), "<region> sample=a440.wav lokey=60 hikey=71 pitch_keycenter=69 offset=441 "
                                 "loop_mode=loop_continuous loop_start=4410 loop_end=44099\n"
                                 "<region> sample=a440.wav key=40\n");
    EngineRig rig;
    EXPECT_EQ(rig.engine->LastPlayedZone().samplePath[0], '\0') << "no zone before a note";
    rig.SetPath(File("Zones.sfz"));
    ASSERT_TRUE(rig.WaitForLoads());
    const std::uint32_t before = rig.engine->StartedNotes();
    rig.Start(1, 64);
    rig.Render(1, 512);
    EXPECT_EQ(rig.engine->StartedNotes(), before + 1);
    const PlayedZoneRecord& zone = rig.engine->LastPlayedZone();
    EXPECT_EQ(std::string(zone.samplePath.data()), std::filesystem::canonical(File("a440.wav")).string());
    EXPECT_EQ(zone.sampleFrames, 88200);
    EXPECT_EQ(zone.sampleRate, 44100.0);
    EXPECT_EQ(zone.offset, 441);
    EXPECT_EQ(zone.end, 88199);
    EXPECT_EQ(zone.loopStart, 4410);
    EXPECT_EQ(zone.loopEnd, 44099);
    EXPECT_EQ(zone.loopMode, 2);
    EXPECT_EQ(zone.keyCenter, 69);
    EXPECT_EQ(zone.loKey, 60);
    EXPECT_EQ(zone.hiKey, 71);
    // Another zone replaces it; a key without a zone leaves the last one.
    rig.Start(2, 40);
    EXPECT_EQ(zone.keyCenter, 40);
    EXPECT_EQ(zone.loopMode, 0);
    rig.Start(3, 100);
    EXPECT_EQ(rig.engine->StartedNotes(), before + 3);
    EXPECT_EQ(zone.keyCenter, 40);
}

TEST_F(SamplePartTest, ThePartSaysItPlaysNoVoiceOnlyWhileEveryVoiceHasEnded)
{
    // With the processor's test saying no voice finished, a voice has ended
    // in the part only where the part plays it no more: the part may say it
    // plays no voice only while that holds for every voice, and must say so
    // before the first note and once the last is freed.
    EngineRig rig;
    rig.SetPath(File("Piano.sfz"));
    ASSERT_TRUE(rig.WaitForLoads());
    ASSERT_EQ(rig.engine->mFullPool.State(0), LoadState::Loaded);
    const VoiceFinishedTest notFinished{};
    const auto endedEverywhere = [&] {
        for (std::uint32_t voice = 0; voice < 16; ++voice)
            if (!rig.engine->HasPartVoiceEnded(voice, notFinished))
                return false;
        return true;
    };
    const auto check = [&](bool none, const char* when) {
        EXPECT_EQ(rig.engine->PlaysNoPartVoice(), none) << when;
        EXPECT_EQ(endedEverywhere(), none) << when;
    };
    check(true, "before any note");
    rig.Start(3, 69);
    rig.Render(3, 960);
    check(false, "one voice");
    rig.Start(11, 60);
    rig.Render(11, 960);
    check(false, "two voices");
    rig.engine->FreeVoice(3);
    rig.Render(11, 960);
    check(false, "one voice freed, one playing");
    rig.engine->StopVoice(11);
    rig.Render(11, 4096);
    ASSERT_TRUE(Quilvane::SfzPlayer::IsVoiceFinished(rig.engine->mFullPool.mPlayers[0], 11));
    // A released voice that has finished sounding has ended in the part
    // (whether the part already says so is its own matter).
    EXPECT_TRUE(endedEverywhere());
    rig.engine->FreeVoice(11);
    check(true, "the last voice freed");
}

TEST_F(SamplePartTest, TuningModeOnePlaysTheShiftedSamples)
{
    EngineRig rig;
    rig.SetPath(File("Piano.sfz"));
    ASSERT_TRUE(rig.WaitForLoads());
    rig.engine->SetParameterValue(MultiSampleEngine::kTuningMode, 1.0f);
    rig.engine->SetParameterValue(MultiSampleEngine::kKeyboardOffset, 9.0f);
    // Note 60 sounds as note 72 from the samples of note 72.
    rig.Start(0, 60, 100, NoteHz(60));
    const std::vector<float> out = rig.Render(0, 9600);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out, kRate), NoteHz(72), NoteHz(72) * 0.004);

    // sox hears the same pitch in the rendered file.
    const std::string wav = File("note72.wav");
    ASSERT_TRUE(harness::WriteWav(wav, {out}, kRate));
    const std::string stat = harness::CommandOutput("sox " + testsupport::ShellQuote(wav) + " -n stat 2>&1");
    const std::size_t at = stat.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat;
    EXPECT_NEAR(std::stod(stat.substr(at + 18)), NoteHz(72), 6.0) << stat;
}

TEST_F(SamplePartTest, LightVariantPlaysWhileTheFullInstrumentIsMissing)
{
    WriteSine(File("a880.wav"), 880.0, 2.0);
    // The full instrument is broken; only its light variant loads.
    WriteText(File("Keys.sfz"), "<region sample=a440.wav\n");
    WriteText(File("Keys Light.sfz"), "<region> sample=a880.wav pitch_keycenter=69 amp_veltrack=0\n");
    EngineRig rig;
    rig.SetPath(File("Keys.sfz"));
    ASSERT_TRUE(rig.WaitForLoads());
    EXPECT_EQ(rig.engine->mFullPool.State(0), LoadState::Empty);
    EXPECT_EQ(rig.engine->mLightPool.State(0), LoadState::Loaded);
    EXPECT_FALSE(rig.engine->IsBusy());

    rig.Start(4, 69);
    ASSERT_NE(rig.engine->FindVoice(4), nullptr);
    EXPECT_EQ(rig.engine->FindVoice(4)->pool, &rig.engine->mLightPool);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(rig.Render(4, 9600), kRate), 880.0, 4.0);

    // The same path again changes nothing; a new one stops the part's voices.
    rig.SetPath(File("Keys.sfz"));
    EXPECT_EQ(rig.engine->mLightPool.State(0), LoadState::Loaded);
    rig.SetPath(File("Piano.sfz"));
    EXPECT_EQ(rig.engine->mFullPool.State(0), LoadState::PathChanged);
    // The voice stops at once; at most a voice filter's ringing decays on
    // (none from the tone filter at its centre, which stands aside).
    const std::vector<float> stopped = rig.Render(4, 8 * kPartBlock);
    EXPECT_TRUE(Quilvane::SfzPlayer::IsVoiceFinished(rig.engine->mLightPool.mPlayers[0], 4));
    EXPECT_LE(harness::Rms(stopped, 7 * kPartBlock, kPartBlock), 0.05 * harness::Rms(stopped, 0, kPartBlock));
    ASSERT_TRUE(rig.WaitForLoads());
    rig.Block();
    EXPECT_TRUE(Quilvane::SfzPlayer::IsVoiceFinished(rig.engine->mLightPool.mPlayers[0], 4));
    // Later voices start on the full pool.
    rig.engine->FreeVoice(4);
    rig.Start(5, 69);
    ASSERT_NE(rig.engine->FindVoice(5), nullptr);
    EXPECT_EQ(rig.engine->FindVoice(5)->pool, &rig.engine->mFullPool);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(rig.Render(5, 9600), kRate), 440.0, 2.0);
}

TEST_F(SamplePartTest, ControllerLabelsSetTheFlags)
{
    WriteText(File("Labels.sfz"), "<control> label_cc264=eAmpDecay label_cc257=SampleStartPosition "
                                  "label_cc265=AmpSustainX\n<region> sample=a440.wav\n");
    WriteText(File("Wrong.sfz"), "<control> label_cc264=AmpDecay\n<region> sample=a440.wav\n");
    struct Case
    {
        const char* file;
        std::vector<std::size_t> set;
    };
    const Case cases[] = {{"Labels.sfz", {0, 7}}, {"Wrong.sfz", {}}};
    for (const Case& c : cases)
    {
        EngineRig rig;
        rig.SetPath(File(c.file));
        ASSERT_TRUE(rig.WaitForLoads());
        for (std::size_t e = 0; e < kControllerNameCount; ++e)
        {
            const bool expected = std::find(c.set.begin(), c.set.end(), e) != c.set.end();
            EXPECT_EQ(rig.engine->mFullPool.mControllerFlags[e].load() != 0, expected) << c.file << " " << e;
        }
        const Quilvane::SfzPlayer::InstrumentInfo* info = rig.engine->LoadedInstrumentInfo(0);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->channelCount, 1u);
        ASSERT_NE(info->keyMap, nullptr);
        EXPECT_EQ(info->keyMap[64], 1);
        EXPECT_EQ(rig.engine->LoadedInstrumentInfo(1), nullptr);
        EXPECT_FALSE(rig.engine->IsPartStereo());
    }
}

TEST_F(SamplePartTest, BrokenInstrumentsAreLoggedAndStaySilent)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    // Nothing in it can play: every region's line is broken.
    WriteText(File("Broken.sfz"), "<region sample=a440.wav\n<group>\n<region sample=a440.wav\n");
    WriteText(File("Missing.sfz"), "<region>\n  sample=gone.wav\n");
    struct Case
    {
        const char* file;
        std::string where;
    };
    const Case cases[] = {{"Broken.sfz", File("Broken.sfz") + ":3"}, {"Missing.sfz", File("Missing.sfz") + ":2"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        capture.Clear();
        EngineRig rig;
        rig.SetPath(File(c.file));
        ASSERT_TRUE(rig.WaitForLoads());
        EXPECT_EQ(rig.engine->mFullPool.State(0), LoadState::Empty);
        EXPECT_FALSE(capture.LinesWith(c.where).empty()) << "no logged error at " << c.where;
        rig.Start(0, 60);
        EXPECT_EQ(rig.engine->FindVoice(0), nullptr);
        const std::vector<float> out = rig.Render(0, 2048);
        EXPECT_EQ(harness::Rms(out, 0, out.size()), 0.0);
    }

    // A broken line loses only itself: the instrument loads and plays.
    WriteText(File("Stray.sfz"), "A0 bankname: stray\n<region> sample=a440.wav\n");
    capture.Clear();
    EngineRig rig;
    rig.SetPath(File("Stray.sfz"));
    ASSERT_TRUE(rig.WaitForLoads());
    EXPECT_EQ(rig.engine->mFullPool.State(0), LoadState::Loaded);
    EXPECT_FALSE(capture.LinesWith(File("Stray.sfz") + ":1").empty()) << "no logged error at line 1";
    rig.Start(0, 60);
    const std::vector<float> out = rig.Render(0, 2048);
    EXPECT_GT(harness::Rms(out, 0, out.size()), 0.01);
}

// The layer hands its tuning over in every pass: each new value reaches every
// voice, and a value written into the engine by another way is replaced on
// the next hand-over even when the layer's own value did not move.
TEST_F(SamplePartTest, LayerTuningReachesEveryVoice)
{
    MultiSampleEngines part("MultiSample1");
    part.Prepare(kPartBlock, kRate);
    const auto expectVoices = [&](float semitones) {
        for (std::uint32_t v = 0; v < 16; ++v)
            EXPECT_FLOAT_EQ(part.GetEngine().GetPlayer(v).GetParameterValue(SFZVoicePlayer::kLayerTuning), semitones)
                << "voice " << v;
    };
    struct Step
    {
        float layer;
        bool overwrite;
    };
    const Step steps[] = {{0.0f, false}, {0.0f, false},  {3.0f, false}, {3.0f, false},
                          {3.0f, true},  {-7.5f, false}, {-7.5f, true}, {0.0f, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.layer);
        if (step.overwrite)
        {
            part.GetEngine().SetParameterValue(MultiSampleEngine::kLayerTuningPosition, 12.0f);
            expectVoices(12.0f);
        }
        part.SetLayerTuning(step.layer);
        expectVoices(step.layer);
    }
}

// Offline (the host's export), an instrument whose samples stream plays
// sample for sample as with them held whole, however slowly the streaming
// thread reads: its voices wait for their frames.
TEST_F(SamplePartTest, AnOfflineRenderOfAStreamedInstrumentEqualsItHeldWhole)
{
    WriteSine(File("long.wav"), 440.0, 3.0);
    WriteText(File("Long.sfz"), "<region> sample=long.wav pitch_keycenter=69 amp_veltrack=0\n");
    const auto render = [&](bool streaming) {
        Quilvane::SfzPlayer::SetStreaming(streaming);
        EngineRig rig;
        rig.context.offline = 1;
        rig.SetPath(File("Long.sfz"));
        EXPECT_TRUE(rig.WaitForLoads());
        Quilvane::SfzPlayer::SetStreaming(false);
        rig.Start(0, 69);
        return rig.Render(0, static_cast<size_t>(2.5 * kRate));
    };
    const std::vector<float> whole = render(false);
    Quilvane::SfzPlayer::SetStreamReadDelayForTests(100000);
    const std::vector<float> streamed = render(true);
    Quilvane::SfzPlayer::SetStreamReadDelayForTests(0);
    EXPECT_GT(harness::Rms(whole), 0.1);
    EXPECT_EQ(streamed, whole);
}

// A new instrument chosen while the loader still loads the one before is
// loaded once the loader is done with it (the older one never stays), and
// no voice call reaches the player while the loader has it.
TEST_F(SamplePartTest, AnInstrumentChosenDuringALoadIsLoadedAfterIt)
{
    // A long sample keeps the loader at work long enough to be seen at it.
    WriteSine(File("long.wav"), 440.0, 60.0);
    WriteText(File("Long.sfz"), "<region> sample=long.wav pitch_keycenter=69 amp_veltrack=0\n");
    // Note 69 sounds an octave lower from this one.
    WriteText(File("Lower.sfz"), "<region> sample=a440.wav pitch_keycenter=81 amp_veltrack=0 "
                                 "loop_mode=loop_continuous\n");
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
    {
        EngineRig rig;
        rig.SetPath(File("Long.sfz"));
        rig.engine->StartPendingLoads();
        SFZPlayerPool& pool = rig.engine->mFullPool;
        ASSERT_TRUE(PollUntil([&] { return pool.State(0) != LoadState::Requested; }));
        if (pool.State(0) != LoadState::Loading)
            continue;
        caught = true;
        rig.SetPath(File("Lower.sfz"));
        // The loader still works on the older path or has just handed the
        // slot back for the newer one: either way the part is busy.
        EXPECT_TRUE(rig.engine->IsBusy()) << static_cast<int>(pool.State(0));
        // A note while no instrument is loaded starts no voice.
        rig.Start(0, 69);
        EXPECT_EQ(rig.engine->FindVoice(0), nullptr);
        // The loader hands the slot back for the newer path; until a block
        // passes that path on, the part is still busy.
        ASSERT_TRUE(PollUntil([&] { return pool.State(0) == LoadState::PathChanged; }));
        EXPECT_TRUE(rig.engine->IsBusy());
        rig.Block();
        ASSERT_TRUE(rig.WaitForLoads());
        ASSERT_EQ(pool.State(0), LoadState::Loaded);
        rig.engine->FreeVoice(0);
        rig.Start(1, 69);
        EXPECT_NEAR(harness::ZeroCrossingFrequency(rig.Render(1, 9600), kRate), 220.0, 1.0);
    }
    EXPECT_TRUE(caught) << "the loader was never seen loading";
}

// A path set while no block has handed it to the loader yet keeps the part
// busy until its instrument is loaded, as does the loader at work.
TEST_F(SamplePartTest, APathSetKeepsThePartBusyUntilItsInstrumentIsLoaded)
{
    WriteText(File("Other.sfz"), "<region> sample=a440.wav pitch_keycenter=81 amp_veltrack=0\n");
    EngineRig rig;
    EXPECT_FALSE(rig.engine->IsBusy());
    const char* const paths[] = {"Piano.sfz", "Other.sfz", "Piano.sfz"};
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        rig.SetPath(File(path));
        ASSERT_EQ(rig.engine->mFullPool.State(0), LoadState::PathChanged);
        EXPECT_TRUE(rig.engine->IsBusy());
        ASSERT_TRUE(rig.WaitForLoads());
        ASSERT_EQ(rig.engine->mFullPool.State(0), LoadState::Loaded);
        EXPECT_FALSE(rig.engine->IsBusy());
    }
}

// The whole sample part: amplifiers and the part bypass, which fades out and
// back in over 10 ms.
TEST_F(SamplePartTest, PartBypassFadesOverTenMilliseconds)
{
    MultiSampleEngines part("MultiSample1");
    part.Prepare(kPartBlock, kRate);
    part.SetLayerTuning(0.0f);
    part.SetParameter(MultiSampleEngine::kCoarseInternal, 0.5f);
    part.GetAmplifiers().SetParameterValue(Quilvane::Processor::VCA::kVolume, 0.0f);
    const std::string path = File("Piano.sfz");
    part.GetEngine().SetInstrumentPath(static_cast<std::uint32_t>(path.size()), path.c_str(), 0);
    part.GetEngine().StartPendingLoads();
    PollUntil([&] { return part.GetEngine().mFullPool.State(0) == LoadState::Loaded; });
    ASSERT_EQ(part.GetEngine().mFullPool.State(0), LoadState::Loaded);

    std::vector<float> ones(kPartBlock + 4, 1.0f);
    std::vector<float*> inputs(MultiSampleEngines::kInputCount, nullptr);
    for (std::uint32_t v = 0; v < 16; ++v)
        inputs[MultiSampleEngine::kInputCount + 4 * v + 2] = ones.data() + 4;
    std::vector<std::vector<float>> outputs(32, std::vector<float>(kPartBlock));
    std::vector<float*> outputPointers;
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
    ProcessContext context;
    context.inputs = inputs.data();
    context.inputCount = MultiSampleEngines::kInputCount;
    context.outputs = outputPointers.data();
    context.outputCount = 32;
    context.frameCount = kPartBlock;
    const std::uint32_t voice = 6;
    const VoiceIndexList list{&voice, 1};

    part.StartVoice(voice, 69, 127, false);
    part.GetEngine().GetPlayer(voice).SetParameterValue(SFZVoicePlayer::kFreq, 440.0f);
    auto render = [&](std::uint32_t blocks) {
        std::vector<float> out;
        for (std::uint32_t b = 0; b < blocks; ++b)
        {
            part.ProcessVoices(context, list);
            out.insert(out.end(), outputs[2 * voice].begin(), outputs[2 * voice].end());
        }
        return out;
    };
    const std::vector<float> playing = render(20);
    const double level = harness::Rms(playing, 2560, 2560);
    EXPECT_GT(level, 0.1);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(playing, kRate), 440.0, 2.0);
    EXPECT_FALSE(part.HasVoiceEnded(voice));

    part.SetParameter(53, 1.0f); // "BypassInternal"
    const std::vector<float> fading = render(8);
    std::size_t lastSound = 0;
    for (std::size_t i = 0; i < fading.size(); ++i)
        if (fading[i] != 0.0f)
            lastSound = i;
    EXPECT_NEAR(static_cast<double>(lastSound), 480.0, 6.0); // 10 ms at 48 kHz
    EXPECT_NEAR(harness::Rms(fading, 216, 48), level * 0.5, level * 0.12);
    EXPECT_TRUE(part.IsFullyBypassed());

    part.SetParameter(53, 0.0f);
    const std::vector<float> back = render(8);
    EXPECT_LT(harness::Rms(back, 0, 48), level * 0.2);
    EXPECT_NEAR(harness::Rms(back, 600, 1200), level, level * 0.05);
    EXPECT_FALSE(part.IsFullyBypassed());

    // Release and end through the part.
    part.ReleaseVoice(voice);
    render(20);
    EXPECT_TRUE(part.HasVoiceEnded(voice));
    part.EndVoice(voice);
    EXPECT_EQ(part.GetEngine().FindVoice(voice), nullptr);
}

// One part reloads its instrument over and over while the other part plays:
// the playing voice never drops out (run under ThreadSanitizer too).
TEST_F(SamplePartTest, NoVoiceIsSaidStereoWhileThePartIsSaidMono)
{
    // A mono and a stereo instrument (a 440 Hz left, a 660 Hz right), each
    // in either slot and both heard, then the stereo one replaced by the
    // mono one and the notes played again. After
    // every block, for every voice: one whose two channels differ is said
    // stereo, and one said stereo has its part said stereo (the layer
    // leaves a part said mono unasked and mixes its voices as mono).
    const std::string stereo = File("stereo.wav");
    const std::string command =
        "sox -n -r 44100 -b 16 -c 2 " + testsupport::ShellQuote(stereo) + " synth 2 sine 440 sine 660 vol 0.5";
    ASSERT_EQ(testsupport::RunCommand(command), 0) << command;
    WriteText(File("Stereo.sfz"), "<region> sample=stereo.wav pitch_keycenter=69 amp_veltrack=0 "
                                  "ampeg_release=0.05 loop_mode=loop_continuous\n");
    for (const std::uint32_t stereoSlot : {0u, 1u})
    {
        EngineRig rig;
        // Both instruments in every voice, at full level.
        rig.engine->GetPlayers().SetParameterValue(SFZVoicePlayer::kNbActiveLayers, 2.0f);
        rig.engine->GetPlayers().SetParameterValue(SFZVoicePlayer::kLayerMixOn, 0.0f);
        rig.SetPath(File("Piano.sfz"), 1 - stereoSlot);
        rig.SetPath(File("Stereo.sfz"), stereoSlot);
        ASSERT_TRUE(rig.WaitForLoads());
        rig.Start(0, 69);
        rig.Start(1, 76);
        std::uint32_t saidStereo = 0;
        std::uint32_t sideBlocks = 0;
        for (std::uint32_t block = 0; block < 60; ++block)
        {
            if (block == 30)
            {
                // The mono instrument in the stereo one's place.
                rig.SetPath(File("Piano.sfz"), stereoSlot);
                ASSERT_TRUE(rig.WaitForLoads());
                EXPECT_FALSE(rig.engine->IsPartStereo()) << stereoSlot;
                for (const std::uint32_t v : {0u, 1u})
                {
                    rig.engine->FreeVoice(v);
                    rig.Start(v, v == 0 ? 69 : 76);
                }
            }
            rig.Block();
            const bool part = rig.engine->IsPartStereo();
            for (std::uint32_t v = 0; v < 16; ++v)
            {
                const bool voice = rig.engine->IsPartVoiceStereo(v);
                saidStereo += voice ? 1 : 0;
                EXPECT_TRUE(part || !voice)
                    << "slot " << stereoSlot << ": voice " << v << " said stereo, its part mono, block " << block;
                if (v > 1)
                    continue;
                const std::vector<float>& left = rig.outputs[2 * v];
                const std::vector<float>& right = rig.outputs[2 * v + 1];
                const bool side = left != right;
                sideBlocks += side ? 1 : 0;
                EXPECT_TRUE(voice || !side)
                    << "slot " << stereoSlot << ": voice " << v << " has a side, said mono, block " << block;
            }
        }
        EXPECT_GT(saidStereo, 0u) << stereoSlot;
        EXPECT_GT(sideBlocks, 0u) << stereoSlot << ": the stereo instrument sounds";
        EXPECT_GT(harness::Rms(rig.outputs[0], 0, kPartBlock), 0.05) << stereoSlot << ": still playing";
    }
}

TEST_F(SamplePartTest, LoadingInOnePartLeavesNoGapInTheOther)
{
    WriteText(File("Other.sfz"), "<region> sample=a440.wav pitch_keycenter=81 amp_veltrack=0\n");
    EngineRig playing;
    EngineRig loading;
    playing.SetPath(File("Piano.sfz"));
    loading.SetPath(File("Other.sfz"));
    ASSERT_TRUE(playing.WaitForLoads());
    ASSERT_TRUE(loading.WaitForLoads());
    playing.Start(0, 69);
    loading.Start(1, 69);

    double quietest = 1.0;
    int reloads = 0;
    for (int block = 0; block < 400; ++block)
    {
        if (block % 20 == 0)
        {
            loading.SetPath(File(block % 40 == 0 ? "Piano.sfz" : "Other.sfz"));
            ++reloads;
        }
        if (block % 7 == 0)
        {
            loading.engine->FreeVoice(1);
            loading.Start(1, 69);
        }
        playing.Block();
        loading.Block();
        quietest = std::min(quietest, harness::Rms(playing.outputs[0], 0, kPartBlock));
        // Give the loader thread time to work while the blocks go on.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_GT(reloads, 10);
    EXPECT_GT(quietest, 0.1);
    EXPECT_TRUE(loading.WaitForLoads());
}
} // namespace
