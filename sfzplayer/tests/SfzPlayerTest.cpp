// The SFZ playback engine, driven through its flat interface over instruments
// written by the tests and samples generated with sox.

#include <sfzplayer/SfzPlayer.h>

#include "ExternalTool.h"
#include "PlayerFixture.h"
#include "PlayerTestSupport.h"
#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"
#include "../../basictools/core/Sanitizers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Quilvane::SfzPlayer;

namespace
{
using namespace playertest;

class SfzPlayerTest : public PlayerFixture
{
};

TEST_F(SfzPlayerTest, NotesPlayAtTheirPitchAndLevel)
{
    MakeSine(File("a440.wav"), 440.0, 2.0);
    ASSERT_TRUE(LoadText("<region> sample=a440.wav pitch_keycenter=69 lokey=30 hikey=90 amp_veltrack=0\n"
                         "<region> sample=a440.wav pitch_keycenter=69 lokey=100 hikey=110 tune=100 amp_veltrack=0\n"
                         "<region> sample=a440.wav key=20 transpose=12 amp_veltrack=0 volume=-6\n"));
    struct Case
    {
        int note;
        double hz;
        double rms;
    };
    const Case cases[] = {
        {69, 440.0, 0.3536},          {81, 880.0, 0.3536},
        {57, 220.0, 0.3536},          {100, 440.0 * std::exp2((100 - 69 + 1) / 12.0), 0.3536},
        {20, 880.0, 0.3536 * 0.5012},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("note " + std::to_string(c.note));
        StartVoice(player, 3, c.note, 100);
        const std::vector<float> out = Render(3, 12000);
        EXPECT_NEAR(ZeroCrossingHz(out, kRate), c.hz, c.hz * 0.005);
        EXPECT_NEAR(Rms(out.data() + 2000, 9600), c.rms, c.rms * 0.03);
        KillVoice(player, 3);
        EXPECT_TRUE(IsVoiceFinished(player, 3));
    }
}

TEST_F(SfzPlayerTest, PitchOffsetAndStereoPan)
{
    MakeSine(File("s.wav"), 440.0, 1.0, 2);
    ASSERT_TRUE(LoadText("<region> sample=s.wav pitch_keycenter=69 pan=-100 amp_veltrack=0\n"));
    InstrumentInfo info;
    ASSERT_TRUE(GetInstrumentInfo(player, &info));
    EXPECT_EQ(info.channelCount, 2u);
    StartVoice(player, 0, 69, 127);
    SetVoicePitch(player, 0, 1200.0f);
    std::vector<float> right;
    const std::vector<float> left = Render(0, 12000, &right);
    EXPECT_NEAR(ZeroCrossingHz(left, kRate), 880.0, 4.0);
    EXPECT_NEAR(Rms(left.data() + 1000, 9000), 0.3536, 0.01);
    EXPECT_LT(Rms(right.data(), right.size()), 1e-6);
}

TEST_F(SfzPlayerTest, VelocityControllersAndRoundRobinSelectRegions)
{
    MakeSine(File("low.wav"), 220.0, 1.0);
    MakeSine(File("high.wav"), 440.0, 1.0);
    MakeSine(File("rr1.wav"), 330.0, 1.0);
    MakeSine(File("rr2.wav"), 550.0, 1.0);
    ASSERT_TRUE(LoadText("<global> amp_veltrack=0 pitch_keytrack=0\n"
                         "<group> lokey=0 hikey=59\n"
                         "<region> sample=low.wav hivel=63\n"
                         "<region> sample=high.wav lovel=64\n"
                         "<group> lokey=60 hikey=69 locc20=64\n"
                         "<region> sample=low.wav\n"
                         "<group> lokey=70 hikey=127\n"
                         "<region> sample=rr1.wav seq_length=2 seq_position=1\n"
                         "<region> sample=rr2.wav seq_length=2 seq_position=2\n"));
    auto heard = [&](int note, int velocity) {
        StartVoice(player, 1, note, velocity);
        const double hz = ZeroCrossingHz(Render(1, 6000), kRate);
        KillVoice(player, 1);
        return hz;
    };
    EXPECT_NEAR(heard(50, 40), 220.0, 2.0);
    EXPECT_NEAR(heard(50, 100), 440.0, 3.0);
    // Controller 20 below 64/127: the region stays quiet.
    SetController(player, 1, 20, 0.2f);
    EXPECT_EQ(heard(65, 100), 0.0);
    SetController(player, -1, 20, 0.8f);
    EXPECT_NEAR(heard(65, 100), 220.0, 2.0);
    // Round robin alternates the two regions.
    EXPECT_NEAR(heard(80, 100), 330.0, 3.0);
    EXPECT_NEAR(heard(80, 100), 550.0, 4.0);
    EXPECT_NEAR(heard(80, 100), 330.0, 3.0);
}

TEST_F(SfzPlayerTest, EnvelopeAttackReleaseAndEnd)
{
    MakeSine(File("a.wav"), 440.0, 2.0);
    ASSERT_TRUE(LoadText("<region> sample=a.wav pitch_keycenter=69 amp_veltrack=0 "
                         "ampeg_attack=0.1 ampeg_release=0.05\n"));
    StartVoice(player, 2, 69, 100);
    const std::vector<float> out = Render(2, 9600); // 0.2 s
    // The first 10 ms are far below the level after the attack.
    EXPECT_LT(Rms(out.data(), 480), 0.05);
    EXPECT_NEAR(Rms(out.data() + 4800, 4800), 0.3536, 0.01);
    StopVoice(player, 2);
    bool sounding = true;
    const std::vector<float> tail = Render(2, 2304, nullptr, &sounding); // 48 ms: still in release
    EXPECT_TRUE(sounding);
    EXPECT_GT(Rms(tail.data(), 480), Rms(tail.data() + 1824, 480));
    const std::vector<float> after = Render(2, 1024, nullptr, &sounding);
    EXPECT_FALSE(sounding);
    EXPECT_TRUE(IsVoiceFinished(player, 2));
    EXPECT_LT(Rms(after.data() + 512, 512), 1e-7);
}

TEST_F(SfzPlayerTest, LoopsKeepShortSamplesSounding)
{
    MakeSine(File("short.wav"), 441.0, 0.1); // 4410 frames, 441 Hz: whole cycles
    ASSERT_TRUE(LoadText("<region> sample=short.wav key=69 amp_veltrack=0 loop_mode=loop_continuous\n"
                         "<region> sample=short.wav key=70 pitch_keycenter=70 amp_veltrack=0\n"
                         "<region> sample=short.wav key=71 pitch_keycenter=71 amp_veltrack=0 loop_mode=one_shot\n"));
    StartVoice(player, 0, 69, 100);
    const std::vector<float> looped = Render(0, 48000);
    EXPECT_NEAR(Rms(looped.data() + 40000, 4000), 0.3536, 0.01);
    EXPECT_NEAR(ZeroCrossingHz(looped, kRate), 441.0, 1.0);

    StartVoice(player, 1, 70, 100);
    bool sounding = true;
    const std::vector<float> once = Render(1, 9600, nullptr, &sounding);
    EXPECT_FALSE(sounding);
    EXPECT_LT(Rms(once.data() + 5000, 4000), 1e-7);

    // A one-shot plays to its end whatever the note-off.
    StartVoice(player, 2, 71, 100);
    StopVoice(player, 2);
    const std::vector<float> shot = Render(2, 4096);
    EXPECT_NEAR(Rms(shot.data() + 1000, 3000), 0.3536, 0.01);
}

TEST_F(SfzPlayerTest, AVoiceReportsTheZoneItPlaysUntilItEnds)
{
    MakeSine(File("short.wav"), 441.0, 0.1); // 4410 frames at 44.1 kHz
    ASSERT_TRUE(LoadText("<region> sample=short.wav lokey=60 hikey=64 pitch_keycenter=62 offset=100 amp_veltrack=0"
                         " loop_mode=loop_continuous loop_start=1000 loop_end=3999\n"
                         "<region> sample=short.wav key=70 amp_veltrack=0\n"));
    StartVoice(player, 0, 63, 100);
    ZoneInfo zone;
    ASSERT_TRUE(GetVoiceZone(player, 0, &zone));
    ASSERT_NE(zone.samplePath, nullptr);
    EXPECT_EQ(fs::path(zone.samplePath).filename(), "short.wav");
    EXPECT_TRUE(fs::path(zone.samplePath).is_absolute()) << zone.samplePath;
    EXPECT_EQ(zone.sampleFrames, 4410);
    EXPECT_EQ(zone.sampleRate, 44100.0);
    EXPECT_EQ(zone.offset, 100);
    EXPECT_EQ(zone.end, 4409);
    EXPECT_EQ(zone.loopStart, 1000);
    EXPECT_EQ(zone.loopEnd, 3999);
    EXPECT_EQ(zone.loopMode, 2);
    EXPECT_EQ(zone.keyCenter, 62);
    EXPECT_EQ(zone.loKey, 60);
    EXPECT_EQ(zone.hiKey, 64);

    // "key" sets the range and the root; without a loop the whole sample plays.
    StartVoice(player, 1, 70, 100);
    ASSERT_TRUE(GetVoiceZone(player, 1, &zone));
    EXPECT_EQ(zone.keyCenter, 70);
    EXPECT_EQ(zone.loKey, 70);
    EXPECT_EQ(zone.hiKey, 70);
    EXPECT_EQ(zone.loopMode, 0);
    EXPECT_EQ(zone.offset, 0);
    EXPECT_EQ(zone.end, 4409);

    // A key without a region plays nothing; a voice that ended plays nothing.
    StartVoice(player, 2, 50, 100);
    EXPECT_FALSE(GetVoiceZone(player, 2, &zone));
    EXPECT_EQ(zone.samplePath, nullptr);
    bool sounding = true;
    Render(1, 9600, nullptr, &sounding);
    ASSERT_FALSE(sounding);
    EXPECT_FALSE(GetVoiceZone(player, 1, &zone));
    EXPECT_FALSE(GetVoiceZone(player, 99, &zone));
    EXPECT_FALSE(GetVoiceZone(nullptr, 0, &zone));
    EXPECT_FALSE(GetVoiceZone(player, 0, nullptr));
}

TEST_F(SfzPlayerTest, ControllersLengthenTheEnvelope)
{
    MakeSine(File("a.wav"), 440.0, 2.0);
    ASSERT_TRUE(LoadText("<region> sample=a.wav pitch_keycenter=69 amp_veltrack=0 ampeg_release=0.01 "
                         "ampeg_release_oncc266=0.2 ampeg_attack_oncc263=0.1\n"));
    struct Case
    {
        float controller;
        size_t silentAfter; // frames after the note-off until silence, at most
        size_t soundingAt;  // frames after the note-off with sound, at least
    };
    const Case cases[] = {{0.0f, 1024, 0}, {1.0f, 11008, 9000}};
    for (const Case& c : cases)
    {
        SetController(player, 5, 266, c.controller);
        SetController(player, 5, 263, c.controller);
        StartVoice(player, 5, 69, 100);
        const std::vector<float> start = Render(5, 4608);
        // A 0.1 s attack at full controller: the first 10 ms stay quiet.
        if (c.controller > 0.0f)
            EXPECT_LT(Rms(start.data(), 480), 0.05);
        else
            EXPECT_NEAR(Rms(start.data(), 480), 0.3536, 0.02);
        StopVoice(player, 5);
        const std::vector<float> tail = Render(5, 12288);
        size_t last = 0;
        for (size_t i = 0; i < tail.size(); ++i)
            if (tail[i] != 0.0f)
                last = i;
        EXPECT_LE(last, c.silentAfter) << c.controller;
        EXPECT_GE(last, c.soundingAt) << c.controller;
        KillVoice(player, 5);
    }
}

TEST_F(SfzPlayerTest, SustainPedalHoldsReleasedNotes)
{
    MakeSine(File("a.wav"), 440.0, 2.0);
    ASSERT_TRUE(LoadText("<region> sample=a.wav pitch_keycenter=69 amp_veltrack=0 ampeg_release=0.01\n"));
    SetController(player, -1, kSustainController, 1.0f);
    StartVoice(player, 4, 69, 100);
    Render(4, 2048);
    StopVoice(player, 4);
    const std::vector<float> held = Render(4, 4096);
    EXPECT_NEAR(Rms(held.data(), held.size()), 0.3536, 0.01);
    SetController(player, -1, kSustainController, 0.0f);
    bool sounding = true;
    Render(4, 2048, nullptr, &sounding);
    EXPECT_FALSE(sounding);
}

TEST(SfzPlayerMemory, ControllersTakeMemoryOnlyOnceSet)
{
#if defined(ORVELLA_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer's allocator brings into memory what it hands out";
#endif
    // 64 players of 16 voices hold 2048 controllers per voice, 8 MiB in
    // all; none set, they must not be in memory.
    const long before = playertest::ResidentKiB();
    ASSERT_GT(before, 0);
    std::vector<Player*> players;
    for (int i = 0; i < 64; ++i)
        players.push_back(Create(16, 4096, 32, nullptr, nullptr));
    const long made = playertest::ResidentKiB();
    EXPECT_LT(made - before, 3 * 1024) << "KiB resident for players whose controllers were never set";
    // One controller set on one voice of each brings in a page per player.
    for (Player* player : players)
        SetController(player, 3, kSustainController, 1.0f);
    EXPECT_LT(playertest::ResidentKiB() - before, 4 * 1024);
    for (Player* player : players)
        Destroy(player);
}

TEST(SfzPlayerMemory, LayersTakeMemoryOnlyForVoicesThatPlay)
{
#if defined(ORVELLA_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer's allocator brings into memory what it hands out";
#endif
    // 64 players of 16 voices, eight layers each: some 1.5 MiB of layers, none of
    // them in memory before a note plays. What the players hold besides (and, under
    // the address checker, its own records) stays below half of that. One player made
    // and freed first brings in what the first player of a process sets up once, so
    // the reading holds when this test runs alone.
    Destroy(Create(16, 4096, 32, nullptr, nullptr));
    const long before = playertest::ResidentKiB();
    ASSERT_GT(before, 0);
    std::vector<Player*> players;
    for (int i = 0; i < 64; ++i)
        players.push_back(Create(16, 4096, 32, nullptr, nullptr));
    EXPECT_LT(playertest::ResidentKiB() - before, 768) << "KiB resident for players that never played";
    for (Player* player : players)
        Destroy(player);
}

// A note on a voice id that never played sounds, sample for sample, as the same note
// on a voice id whose layers other notes (other regions, pans, envelopes, loops) left
// behind: a note's start sets everything its layers are rendered from.
TEST_F(SfzPlayerTest, AFirstNoteSoundsAsTheSameNoteAfterOthers)
{
    MakeSine(File("a.wav"), 440.0, 1.0, 2);
    MakeSine(File("short.wav"), 441.0, 0.1);
    ASSERT_TRUE(LoadText("<region> sample=a.wav key=60 pitch_keycenter=62 tune=30 pan=-40 volume=-3 "
                         "ampeg_delay=0.002 ampeg_attack=0.01 ampeg_decay=0.02 ampeg_sustain=60 ampeg_release=0.01\n"
                         "<region> sample=short.wav key=60 offset=100 pan=25 amp_veltrack=50\n"
                         "<region> sample=short.wav key=72 loop_mode=loop_continuous pan=90 transpose=-12 "
                         "ampeg_attack=0.05 ampeg_hold=0.01 ampeg_sustain=20\n"
                         "<region> sample=a.wav key=72 offset=4000 pitch_keycenter=50 volume=4 pan=-100\n"));
    const auto play = [&](int voice, int note, int velocity, bool release) {
        StartVoice(player, voice, note, velocity);
        std::vector<float> right;
        std::vector<float> out = Render(voice, 4096, &right);
        if (release)
        {
            StopVoice(player, voice);
            std::vector<float> tailRight;
            const std::vector<float> tail = Render(voice, 1024, &tailRight);
            out.insert(out.end(), tail.begin(), tail.end());
            right.insert(right.end(), tailRight.begin(), tailRight.end());
        }
        out.insert(out.end(), right.begin(), right.end());
        return out;
    };
    for (const int voice : {0, 7, 15})
    {
        SCOPED_TRACE(voice);
        const std::vector<float> first = play(voice, 60, 90, true);
        ASSERT_GT(Rms(first.data(), first.size()), 0.05);
        // Others: two layers of another note, one looping, cut; then released.
        play(voice, 72, 127, false);
        KillVoice(player, voice);
        play(voice, 72, 30, true);
        const std::vector<float> again = play(voice, 60, 90, true);
        ASSERT_EQ(first.size(), again.size());
        EXPECT_EQ(0, std::memcmp(first.data(), again.data(), first.size() * sizeof(float)));
    }
}

TEST_F(SfzPlayerTest, InstrumentInfoAndControllerLabels)
{
    MakeSine(File("a.wav"), 440.0, 0.2);
    ASSERT_TRUE(LoadText("<control> label_cc264=eAmpDecay label_cc7=Volume\n"
                         "<region> sample=a.wav lokey=60 hikey=62\n<region> sample=a.wav key=90\n"));
    InstrumentInfo info;
    ASSERT_TRUE(GetInstrumentInfo(player, &info));
    EXPECT_EQ(info.version, 4);
    EXPECT_EQ(info.channelCount, 1u);
    ASSERT_NE(info.keyMap, nullptr);
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ(info.keyMap[key], (key >= 60 && key <= 62) || key == 90 ? 1 : 0) << key;
    ASSERT_NE(GetControllerLabel(player, 264), nullptr);
    EXPECT_STREQ(GetControllerLabel(player, 264), "eAmpDecay");
    EXPECT_STREQ(GetControllerLabel(player, 7), "Volume");
    EXPECT_EQ(GetControllerLabel(player, 265), nullptr);
    EXPECT_EQ(GetControllerLabel(player, 5000), nullptr);

    Player* empty = Create(16, 4096, 32);
    EXPECT_FALSE(GetInstrumentInfo(empty, &info));
    EXPECT_EQ(info.version, 4);
    EXPECT_EQ(info.keyMap, nullptr);
    EXPECT_FALSE(Load(empty, ""));
    EXPECT_TRUE(IsVoiceFinished(empty, 0));
    StartVoice(empty, 0, 60, 100);
    float l[8], r[8];
    EXPECT_FALSE(RenderVoice(empty, 0, l, r, 8));
    Destroy(empty);
}

TEST_F(SfzPlayerTest, ABrokenLineIsLoggedAndLosesOnlyItself)
{
    MakeSine(File("a.wav"), 440.0, 0.5);
    // A stray first line (as free instruments write a bank name), a broken header.
    ASSERT_TRUE(LoadText("A0 bankname: Rhodes\n<region> sample=a.wav key=69 pitch_keycenter=69 amp_veltrack=0\n"
                         "<region sample=a.wav\n<region> sample=a.wav key=81 pitch_keycenter=69 amp_veltrack=0\n",
                         "stray.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, File("stray.sfz") + ":1: ")) << "no error at line 1";
    EXPECT_TRUE(messages.Contains(kLogError, File("stray.sfz") + ":3: ")) << "no error at line 3";
    for (const auto& [note, hz] : {std::pair<int, double>{69, 440.0}, {81, 880.0}})
    {
        StartVoice(player, 0, note, 100);
        const std::vector<float> out = Render(0, 9600);
        EXPECT_NEAR(ZeroCrossingHz(out, kRate), hz, hz * 0.005) << note;
        EXPECT_NEAR(Rms(out.data() + 1000, 8000), 0.3536, 0.01) << note;
        KillVoice(player, 0);
    }

    // Nothing but broken lines: nothing to play, refused with file and line.
    EXPECT_FALSE(LoadText("<region sample=a.wav\nnothing here\n", "broken.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, File("broken.sfz") + ":1: ")) << "no error at line 1";
    EXPECT_TRUE(messages.Contains(kLogError, File("broken.sfz") + ":1: the instrument has no playable region"));
}

TEST_F(SfzPlayerTest, EachControlHeaderStartsFromNoDefaultPath)
{
    fs::create_directories(File("one"));
    fs::create_directories(File("two"));
    MakeSine(File("one/s1.wav"), 220.0, 0.5);
    MakeSine(File("two/s2.wav"), 330.0, 0.5);
    ASSERT_TRUE(LoadText("<global> amp_veltrack=0 pitch_keytrack=0\n"
                         "<region> sample=one/s1.wav key=60\n"
                         "<control> default_path=two\\\n<region> sample=s2.wav key=61\n"
                         "<control> default_path=one/s\n<region> sample=1.wav key=62\n"
                         "<control> // a new control header: no default path\n"
                         "<region> sample=two/s2.wav key=63\n"));
    EXPECT_FALSE(messages.Contains(kLogError, "missing"));
    for (const auto& [note, hz] : {std::pair<int, double>{60, 220.0}, {61, 330.0}, {62, 220.0}, {63, 330.0}})
    {
        StartVoice(player, 0, note, 100);
        EXPECT_NEAR(ZeroCrossingHz(Render(0, 9600), kRate), hz, hz * 0.005) << note;
        KillVoice(player, 0);
    }
}

// A region with no opcode but its sample, at velocity 127, plays the sample at
// its own level: a mono sample in both channels, a stereo one channel for
// channel. Pan moves a mono sample by lowering the far side only.
TEST_F(SfzPlayerTest, APlainRegionAtFullVelocityPlaysAtTheSamplesOwnLevel)
{
    MakeSine(File("mono.wav"), 440.0, 0.5, 1);
    MakeSine(File("stereo.wav"), 440.0, 0.5, 2);
    ASSERT_TRUE(LoadText("<region> sample=mono.wav key=69 pitch_keycenter=69\n"
                         "<region> sample=stereo.wav key=70 pitch_keycenter=70\n"
                         "<region> sample=mono.wav key=71 pitch_keycenter=71 pan=50\n"
                         "<region> sample=mono.wav key=72 pitch_keycenter=72 volume=-6\n"));
    struct Case
    {
        int note, velocity;
        double left, right; // RMS; the sine's own is 0.3536
    };
    const double own = 0.5 / std::sqrt(2.0);
    const double velocity100 = (100.0 * 100.0) / (127.0 * 127.0);
    const double minus6 = std::pow(10.0, -6.0 / 20.0);
    const Case cases[] = {{69, 127, own, own},
                          {70, 127, own, own},
                          {71, 127, own * 0.5, own},
                          {72, 127, own * minus6, own * minus6},
                          {69, 100, own * velocity100, own * velocity100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("note " + std::to_string(c.note) + " velocity " + std::to_string(c.velocity));
        StartVoice(player, 0, c.note, c.velocity);
        std::vector<float> right;
        const std::vector<float> left = Render(0, 9600, &right);
        EXPECT_NEAR(Rms(left.data() + 1000, 8000), c.left, c.left * 0.01);
        EXPECT_NEAR(Rms(right.data() + 1000, 8000), c.right, c.right * 0.01);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        EXPECT_LT(peak, 0.5f * 1.01f);
        KillVoice(player, 0);
    }
}

TEST_F(SfzPlayerTest, GeneratorsSoundAtTheirPitch)
{
    struct Case
    {
        const char* generator;
        double rms; // of a wave at peak 1, band-limited
    };
    const Case cases[] = {{"*sine", 0.7071}, {"*saw", 0.0}, {"*square", 0.0}, {"*triangle", 0.0}, {"*tri", 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.generator);
        // The default key centre is 60; a key centre of its own moves the wave with it.
        ASSERT_TRUE(LoadText(std::string("<control> default_path=nowhere/\n<region> amp_veltrack=0 lokey=0 hikey=80 "
                                         "sample=") +
                             c.generator + "\n<region> amp_veltrack=0 lokey=81 hikey=127 pitch_keycenter=84 sample=" +
                             c.generator + "\n"));
        for (const auto& [note, hz] : {std::pair<int, double>{69, 440.0}, {57, 220.0}, {81, 880.0}})
        {
            StartVoice(player, 0, note, 100);
            const std::vector<float> out = Render(0, 24000);
            EXPECT_NEAR(ZeroCrossingHz(out, kRate), hz, hz * 0.003) << note;
            float peak = 0.0f;
            for (const float x : out)
                peak = std::max(peak, std::abs(x));
            EXPECT_GT(peak, 0.97f) << note;
            EXPECT_LE(peak, 1.0001f) << note;
            if (c.rms > 0.0)
            {
                EXPECT_NEAR(Rms(out.data() + 2000, 20000), c.rms, 0.01) << note;
            }
            KillVoice(player, 0);
        }
    }

    // Noise sounds alike on every key; silence holds its voice without a sound.
    ASSERT_TRUE(LoadText("<region> amp_veltrack=0 lokey=0 hikey=100 sample=*noise\n"
                         "<region> amp_veltrack=0 lokey=101 hikey=127 sample=*silence\n"));
    for (const int note : {20, 60, 100})
    {
        StartVoice(player, 0, note, 127);
        const std::vector<float> out = Render(0, 24000);
        EXPECT_NEAR(Rms(out.data(), out.size()), 1.0 / std::sqrt(3.0), 0.03) << note;
        EXPECT_GT(ZeroCrossingHz(out, kRate), 5000.0) << note;
        KillVoice(player, 0);
    }
    StartVoice(player, 0, 110, 127);
    bool sounding = false;
    const std::vector<float> quiet = Render(0, 4800, nullptr, &sounding);
    EXPECT_TRUE(sounding);
    EXPECT_FALSE(IsVoiceFinished(player, 0));
    EXPECT_EQ(Rms(quiet.data(), quiet.size()), 0.0);

    EXPECT_FALSE(LoadText("<region> sample=*organ\n", "organ.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, File("organ.sfz") + ":1: sample \"*organ\" is no generator"));
}

// High notes of a generator hold only harmonics below half the output rate:
// all their power lies in them, none folds back in between.
TEST_F(SfzPlayerTest, GeneratorsStayBandLimitedUpTheKeyboard)
{
    for (const char* generator : {"*saw", "*square", "*triangle"})
    {
        SCOPED_TRACE(generator);
        ASSERT_TRUE(LoadText(std::string("<region> amp_veltrack=0 sample=") + generator + "\n"));
        for (const int note : {60, 84, 96, 103, 110})
        {
            StartVoice(player, 0, note, 100);
            const std::vector<float> out = Render(0, 14400);
            KillVoice(player, 0);
            const double hz = 440.0 * std::exp2((note - 69) / 12.0);
            double harmonics = 0.0;
            for (int k = 1; k * hz < kRate / 2; ++k)
            {
                const double a = Amplitude(out, k * hz, 2400, 9600, hz);
                harmonics += a * a / 2.0;
            }
            const double total = Rms(out.data() + 2400, 9600);
            EXPECT_GT(harmonics / (total * total), 0.995) << note;
            EXPECT_GT(total, 0.3) << note;
        }
    }
}

TEST_F(SfzPlayerTest, OpcodesThePlayerDoesNotPlayAreReportedOncePerInstrument)
{
    MakeSine(File("a.wav"), 440.0, 0.5);
    const std::string text = "<control> label_cc1=Mod set_cc1=64 default_path=./ note_offset=12\n"
                             "<global> amp_velcurve_1=0.2 amp_velcurve_127=1 cutoff=500\n"
                             "<region> sample=a.wav key=60 volume=-3 xfin_lovel=1 xfin_hivel=20 eq1_gain=3\n"
                             "<region> sample=a.wav key=61 amp_velcurve_64=0.5 eq2_gain=3 cutoff=900\n";
    ASSERT_TRUE(LoadText(text, "opcodes.sfz"));
    struct Case
    {
        const char* opcode;
        int reports;
    };
    const Case cases[] = {{"amp_velcurve_N", 1}, {"cutoff", 1}, {"eqN_gain", 1},     {"note_offset", 1},
                          {"label_cc", 0},       {"set_cc", 0}, {"default_path", 0}, {"volume", 0},
                          {"xfin_", 0},          {"sample", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(messages.Count(kLogWarning, std::string("opcode ") + c.opcode), c.reports) << c.opcode;
    EXPECT_TRUE(messages.Contains(kLogWarning, File("opcodes.sfz") + ":2: opcode amp_velcurve_N is not played"));
    // Each load of an instrument reports them again.
    ASSERT_TRUE(LoadText(text, "opcodes.sfz"));
    EXPECT_EQ(messages.Count(kLogWarning, "opcode cutoff"), 2);
}

TEST_F(SfzPlayerTest, MissingSampleIsLoggedWithFileAndLine)
{
    EXPECT_FALSE(LoadText("// a comment\n<region>\nsample=nothere.wav key=60\n", "missing.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, File("missing.sfz") + ":3: sample \"nothere.wav\""));
    StartVoice(player, 0, 60, 100);
    EXPECT_TRUE(IsVoiceFinished(player, 0));
}

// A sample that is no sound file, or no regular file at all, is logged with its line and loses only
// its own region, streamed or held whole; the load never waits on a FIFO or device in its place.
TEST_F(SfzPlayerTest, ASampleThatIsNoSoundFileLosesOnlyItsRegion)
{
    MakeSine(File("good.wav"), 441.0, 0.5);
    const std::string text = "<region> sample=good.wav key=60 amp_veltrack=0\n<region> sample=bad.wav key=62\n";
    struct Case
    {
        std::string what;
        std::function<void()> place;
        const char* error;
    };
    const std::string bad = File("bad.wav");
    std::vector<Case> cases;
    for (testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
        cases.push_back({testsupport::NameOf(entry), [bad, entry] { testsupport::PlaceSpecialEntry(bad, entry); },
                         "is missing or outside the sample folders"});
    const auto bytes = [bad](const std::string& content) {
        return [bad, content] {
            fs::remove_all(bad);
            std::ofstream(bad, std::ios::binary) << content;
        };
    };
    cases.push_back({"an empty file", bytes(""), "cannot be decoded"});
    cases.push_back({"text", bytes("not a sound file at all\n"), "cannot be decoded"});
    cases.push_back({"a header cut short", bytes(std::string("RIFF\x24\0\0\0WAVEfmt ", 16)), "cannot be decoded"});
    for (bool streaming : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what + (streaming ? ", streamed" : ", held whole"));
            c.place();
            messages.lines.clear();
            SetStreaming(streaming);
            bool loaded = false;
            EXPECT_TRUE(
                testsupport::EndsWithin(std::chrono::seconds(5), [&] { loaded = LoadText(text, "two.sfz"); }, {bad}));
            SetStreaming(false);
            ASSERT_TRUE(loaded);
            EXPECT_TRUE(messages.Contains(kLogError, File("two.sfz") + ":2: sample \"bad.wav\" " + c.error));
            EXPECT_EQ(messages.Count(kLogError, ""), 1);
            StartVoice(player, 1, 62, 100);
            EXPECT_TRUE(IsVoiceFinished(player, 1));
            StartVoice(player, 0, 60, 100);
            const std::vector<float> tone = Render(0, 8192);
            EXPECT_NEAR(ZeroCrossingHz(tone, kRate), 441.0, 441.0 * 0.005);
            EXPECT_NEAR(Rms(tone.data() + 1024, 7168), 0.3536, 0.3536 * 0.03);
            KillVoice(player, 0);
        }
}

// At its own pitch and rate, without envelope or gain, a region plays its file's frames: a mono file in
// both channels, the first two channels of any other, held whole and from a streamed sample's head.
TEST_F(SfzPlayerTest, ARegionAtItsOwnPitchPlaysTheFilesFrames)
{
    constexpr size_t kFrames = 8000;
    for (int channels : {1, 2, 3, 4})
    {
        const std::string name = "frames" + std::to_string(channels) + ".wav";
        std::string synth;
        for (int c = 0; c < channels; ++c)
            synth += " sine " + std::to_string(300 + 200 * c);
        const std::string make = "sox -n -r 48000 -b 24 -c " + std::to_string(channels) + " " +
                                 testsupport::ShellQuote(File(name)) + " synth 0.5" + synth + " vol 0.7";
        ASSERT_EQ(testsupport::RunCommand(make), 0) << make;
        // sox's floats of the same 24-bit frames: each an exact scaling of its integer.
        const std::string raw = File(name + ".f32");
        const std::string dump =
            "sox " + testsupport::ShellQuote(File(name)) + " -t f32 " + testsupport::ShellQuote(raw);
        ASSERT_EQ(testsupport::RunCommand(dump), 0) << dump;
        std::ifstream in(raw, std::ios::binary);
        std::vector<float> frames(kFrames * static_cast<size_t>(channels));
        in.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size() * sizeof(float)));
        ASSERT_TRUE(in) << raw;
        for (bool streaming : {false, true})
        {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + (streaming ? "streamed" : "held whole"));
            SetStreaming(streaming);
            const bool loaded =
                LoadText("<region> sample=" + name + " key=60 pitch_keycenter=60 amp_veltrack=0\n", "frames.sfz");
            SetStreaming(false);
            ASSERT_TRUE(loaded);
            StartVoice(player, 0, 60, 127);
            std::vector<float> right;
            const std::vector<float> left = Render(0, kFrames, &right);
            size_t wrong = 0;
            for (size_t i = 0; i < kFrames; ++i)
            {
                const float l = frames[i * static_cast<size_t>(channels)];
                const float r = channels == 1 ? l : frames[i * static_cast<size_t>(channels) + 1];
                wrong += std::abs(left[i] - l) > 1e-6f || std::abs(right[i] - r) > 1e-6f ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0u);
            KillVoice(player, 0);
        }
    }
}

// A headerless sample that libsndfile knows only by its name's extension (OKI ADPCM at 8 kHz, ".vox")
// plays at its pitch, streamed or held whole.
TEST_F(SfzPlayerTest, AHeaderlessSampleKnownByItsNamePlays)
{
    const std::string command =
        "sox -n -r 8000 -c 1 " + testsupport::ShellQuote(File("tone.vox")) + " synth 1.5 sine 440 vol 0.5";
    ASSERT_EQ(testsupport::RunCommand(command), 0) << command;
    for (bool streaming : {false, true})
    {
        SCOPED_TRACE(streaming ? "streamed" : "held whole");
        messages.lines.clear();
        SetStreaming(streaming);
        const bool loaded = LoadText("<region> sample=tone.vox key=69 amp_veltrack=0\n", "vox.sfz");
        SetStreaming(false);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(messages.Count(kLogError, ""), 0);
        StartVoice(player, 0, 69, 100);
        const std::vector<float> tone = Render(0, 24000);
        EXPECT_NEAR(ZeroCrossingHz(tone, kRate), 440.0, 440.0 * 0.01);
        EXPECT_GT(Rms(tone.data() + 2000, 20000), 0.2);
        KillVoice(player, 0);
    }
}

/** A 16-bit mono WAV header at 44.1 kHz declaring `dataBytes` of audio, the
    file then stretched to hold them as a hole (sparse: nothing on disk). */
void WriteSparseWav(const std::string& path, uint32_t dataBytes)
{
    std::string header;
    const auto u32 = [&header](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    };
    const auto u16 = [&header](uint32_t v) {
        header.push_back(static_cast<char>(v & 0xFFu));
        header.push_back(static_cast<char>((v >> 8) & 0xFFu));
    };
    header += "RIFF";
    u32(36 + dataBytes);
    header += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    header += "data";
    u32(dataBytes);
    std::ofstream(path, std::ios::binary) << header;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(header.size() + dataBytes)), 0);
}

TEST_F(SfzPlayerTest, SamplesBeyondTheirBoundAreRefusedBeforeDecoding)
{
    // 64 MiB declared, 44 bytes on disk: 128 MiB decoded, far beyond 128
    // times what the file holds.
    WriteSparseWav(File("sparse.wav"), 64u << 20);
    EXPECT_FALSE(LoadText("<region> sample=sparse.wav\n", "sparse.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, File("sparse.sfz") +
                                                 ":1: sample \"sparse.wav\" is refused: it would take " +
                                                 std::to_string(uint64_t{128} << 20) + " bytes decoded"));

    // One second of sine: 88 KB on disk, 176 KB decoded; the setting refuses
    // it below that, and lets it load again when cleared.
    MakeSine(File("second.wav"), 440.0, 1.0);
    SetMaxSampleBytes(100000);
    EXPECT_FALSE(LoadText("<region> sample=second.wav\n", "second.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, "sample \"second.wav\" is refused: it would take 176400 bytes decoded, "
                                             "more than the 100000 allowed"));
    SetMaxSampleBytes(0);
    EXPECT_TRUE(LoadText("<region> sample=second.wav\n", "second.sfz"));

    // A float sample holding a NaN is refused as well.
    MakeSine(File("nan.wav"), 440.0, 0.1);
    const std::string command = "sox " + testsupport::ShellQuote(File("nan.wav")) + " -e floating-point -b 32 " +
                                testsupport::ShellQuote(File("float.wav"));
    ASSERT_EQ(testsupport::RunCommand(command), 0);
    {
        std::fstream patch(File("float.wav"), std::ios::in | std::ios::out | std::ios::binary);
        patch.seekp(-4, std::ios::end);
        const uint32_t nan = 0x7FC00000u;
        patch.write(reinterpret_cast<const char*>(&nan), 4);
    }
    EXPECT_FALSE(LoadText("<region> sample=float.wav\n", "float.sfz"));
    EXPECT_TRUE(
        messages.Contains(kLogError, "sample \"float.wav\" is refused: the file holds samples that are not finite"));
}

TEST_F(SfzPlayerTest, FilesOutsideTheSampleFoldersAreRefused)
{
    const std::string outside = testsupport::FreshScratchFolder(
        std::string("outside_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    MakeSine(outside + "/secret.wav", 440.0, 0.2);
    WriteText(outside + "/other.sfz", "<region> sample=secret.wav\n");
    fs::create_symlink(outside + "/secret.wav", File("link.wav"));
    fs::create_directories(File("inner"));
    MakeSine(File("inner/ok.wav"), 440.0, 0.2);

    struct Case
    {
        const char* text;
        bool loads;
    };
    const std::string up = "../outside_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const Case cases[] = {
        {"<region> sample=inner/ok.wav", true},  {"<region> sample=inner/../inner/ok.wav", true},
        {"<region> sample=inner\\ok.wav", true}, {"<control> default_path=inner/\n<region> sample=ok.wav", true},
        {"<region> sample=link.wav", false},     {nullptr, false}, // the "../" case, built below
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text != nullptr ? c.text : "<region> sample=" + up + "/secret.wav";
        SCOPED_TRACE(text);
        EXPECT_EQ(LoadText(text + "\n"), c.loads);
    }
    // An instrument file outside, directly or through an include.
    EXPECT_FALSE(Load(player, (outside + "/other.sfz").c_str()));
    WriteText(File("includer.sfz"), "#include \"" + up + "/other.sfz\"\n");
    EXPECT_FALSE(Load(player, File("includer.sfz").c_str()));
    EXPECT_TRUE(messages.Contains(kLogError, "outside the sample folders"));
}

// Loading instruments over and over on a loader thread while voices play
// must neither interrupt the voices nor race (run under ThreadSanitizer too).
TEST_F(SfzPlayerTest, LoadingWhileVoicesPlayLeavesNoGap)
{
    MakeSine(File("a.wav"), 441.0, 0.1);
    MakeSine(File("b.wav"), 882.0, 0.1);
    WriteText(File("a.sfz"), "<region> sample=a.wav pitch_keycenter=69 amp_veltrack=0 loop_mode=loop_continuous\n");
    WriteText(File("b.sfz"), "<region> sample=b.wav pitch_keycenter=69 amp_veltrack=0 loop_mode=loop_continuous\n");
    ASSERT_TRUE(Load(player, File("a.sfz").c_str()));
    StartVoice(player, 0, 69, 100);

    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread loader([&] {
        for (int i = 0; !stop.load() && i < 40; ++i)
        {
            Load(player, File(i % 2 == 0 ? "b.sfz" : "a.sfz").c_str());
            loads.fetch_add(1);
        }
    });
    float left[kBlock], right[kBlock];
    double quietest = 1.0;
    int blocks = 0;
    int restarts = 0;
    while (loads.load() < 40 && blocks < 200000)
    {
        ASSERT_TRUE(RenderVoice(player, 0, left, right, kBlock));
        quietest = std::min(quietest, Rms(left, kBlock));
        ++blocks;
        // Voices started meanwhile pick up whichever instrument is current.
        if (blocks % 50 == 0)
        {
            StartVoice(player, 1, 69, 100);
            RenderVoice(player, 1, left, right, kBlock);
            restarts += IsVoiceFinished(player, 1) ? 0 : 1;
            KillVoice(player, 1);
        }
    }
    stop.store(true);
    loader.join();
    EXPECT_GT(quietest, 0.3);
    EXPECT_EQ(restarts, blocks / 50);
    // The voice still plays the instrument it started on: 441 Hz.
    const std::vector<float> out = Render(0, 9600);
    EXPECT_NEAR(ZeroCrossingHz(out, kRate), 441.0, 2.0);
}
} // namespace
