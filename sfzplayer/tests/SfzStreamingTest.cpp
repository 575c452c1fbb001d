// Samples streamed from disk: voices played from heads and rings against the
// same notes played from whole samples, a reader slowed or stalled by the
// streamer's test hooks, files that vanish while they play, heads shared
// between players, and a player nobody destroyed when the process exits.

#include <sfzplayer/SfzPlayer.h>

#include "ExternalTool.h"
#include "ScratchFolder.h"
#include "PlayerTestSupport.h"
#include "../../basictools/core/Sanitizers.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Quilvane::SfzPlayer;

// The sanitizer allocator's count of the bytes it has handed out (present in
// the sanitizer builds only).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace
{
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr int kVoices = 32;
#if defined(ORVELLA_THREAD_SANITIZER)
// Under ThreadSanitizer the streaming thread's copying takes ten times as
// long and the reader cannot keep ahead of 32 voices: there the tests look for
// races, and for each frame as from the whole sample or silent.
constexpr bool kKeepsAhead = false;
#else
constexpr bool kKeepsAhead = true;
#endif
#if defined(ORVELLA_ADDRESS_SANITIZER)
// Under AddressSanitizer each first read of 32 voices started at once takes
// several times as long; on a busy machine the last of them comes after the
// default head has played. A head as long as a ring covers that latency (the
// voices still cross the ring's laps).
constexpr uint32_t kHeadOf32Voices = 32768;
#else
constexpr uint32_t kHeadOf32Voices = 0; // the default head
#endif

/** Every frame as in `expected`, or silent where the stream had not caught up; the silent samples. */
size_t SilencedWhereNotExpected(const std::vector<float>& got, const std::vector<float>& expected, size_t& other)
{
    size_t silenced = 0;
    other = 0;
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i)
        if (got[i] != expected[i])
            ++(got[i] == 0.0f ? silenced : other);
    return silenced;
}

struct Messages
{
    std::mutex mutex;
    std::vector<std::string> errors;
    int Count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int count = 0;
        for (const std::string& text : errors)
            count += text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
};

void Collect(int level, const char* text, void* context)
{
    auto* messages = static_cast<Messages*>(context);
    std::lock_guard<std::mutex> lock(messages->mutex);
    if (level == kLogError)
        messages->errors.emplace_back(text);
}

/** Per voice, the rendered left channel followed by the right one. */
using Renders = std::vector<std::vector<float>>;

class SfzStreamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sox");
        folder = testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetSampleFolders({folder});
        SetStreaming(true);
    }
    void TearDown() override
    {
        ResetSampleFolders();
        SetStreaming(false);
        SetStreamStalledForTests(false);
        SetStreamReadDelayForTests(0);
        SetPreloadFrames(0);
        SetWholeLoopSeconds(0);
        for (Player* player : players)
            Destroy(player);
    }

    Player* Loaded(uint32_t preload, int polyphony = kVoices, const std::string& library = "Library.sfz")
    {
        SetPreloadFrames(preload);
        Player* player = Create(static_cast<uint32_t>(polyphony), 4096, 32, &Collect, &messages);
        players.push_back(player);
        SetDSPSettings(player, kBlock, 0, kRate);
        EXPECT_TRUE(Load(player, (folder + "/" + library).c_str()));
        SetPreloadFrames(0);
        return player;
    }

    /** Starts `voices` voices, voice v on key 36 + v a little sharper than the last. */
    static void StartAll(Player* player, int voices)
    {
        for (int v = 0; v < voices; ++v)
        {
            StartVoice(player, v, 36 + v, 100);
            SetVoicePitch(player, v, 9.0f * static_cast<float>(v));
        }
    }

    /** Renders `blocks` blocks of every voice; `paced` keeps to the block's real duration. */
    static void RenderBlocks(Player* player, int voices, int blocks, bool paced, Renders& out)
    {
        out.resize(static_cast<size_t>(voices));
        float left[kBlock], right[kBlock];
        const auto period = std::chrono::microseconds(static_cast<int64_t>(kBlock * 1e6 / kRate));
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            for (int v = 0; v < voices; ++v)
            {
                RenderVoice(player, v, left, right, kBlock);
                out[static_cast<size_t>(v)].insert(out[static_cast<size_t>(v)].end(), left, left + kBlock);
                out[static_cast<size_t>(v)].insert(out[static_cast<size_t>(v)].end(), right, right + kBlock);
            }
            if (paced)
            {
                next += period;
                std::this_thread::sleep_until(next);
            }
        }
    }

    /** Where the reader keeps ahead, every voice as from whole samples with no
        underrun counted; anyway every sample as from them or silent. */
    static void ExpectAsWhole(const Player* streamed, const Renders& got, const Renders& expected)
    {
        if (kKeepsAhead)
        {
            EXPECT_EQ(UnderrunCount(streamed), 0u);
            for (size_t v = 0; v < got.size(); ++v)
                EXPECT_EQ(got[v], expected[v]) << "voice " << v;
        }
        for (size_t v = 0; v < got.size(); ++v)
        {
            size_t other = 0;
            SilencedWhereNotExpected(got[v], expected[v], other);
            EXPECT_EQ(other, 0u) << "voice " << v << ": samples neither as from the whole sample nor silent";
        }
    }

    /** Releases the voices of both players, renders `blocks` more blocks
        (the streamed ones in real time), compares (ExpectAsWhole) and sees
        every streamed voice ended. */
    static void ReleaseAndCompare(Player* whole, Player* streamed, int blocks, Renders& expected, Renders& got)
    {
        const int voices = static_cast<int>(got.size());
        for (int v = 0; v < voices; ++v)
            StopVoice(streamed, v), StopVoice(whole, v);
        RenderBlocks(whole, voices, blocks, false, expected);
        RenderBlocks(streamed, voices, blocks, true, got);
        ExpectAsWhole(streamed, got, expected);
        for (int v = 0; v < voices; ++v)
            EXPECT_TRUE(IsVoiceFinished(streamed, v)) << "voice " << v;
    }

    std::string folder;
    Messages messages;
    std::vector<Player*> players;
};

// 32 voices over a slowed reader come out sample for sample as from whole
// samples: through the head, across the ring's laps, in the attack (stepped
// envelope) and in the sustain.
TEST_F(SfzStreamingTest, SlowedReaderPlaysAsWholeSamples)
{
    ASSERT_TRUE(playertest::WriteLibrary(folder, kVoices, 2.0, "ampeg_attack=0.3 ampeg_release=0.05"));
    Player* whole = Loaded(kPreloadWhole);
    Player* streamed = Loaded(kHeadOf32Voices);
    Renders expected, got;
    const int blocks = static_cast<int>(1.6 * kRate / kBlock);
    StartAll(whole, kVoices);
    RenderBlocks(whole, kVoices, blocks, false, expected);

    SetStreamReadDelayForTests(2000);
    StartAll(streamed, kVoices);
    RenderBlocks(streamed, kVoices, blocks, true, got);
    ReleaseAndCompare(whole, streamed, 20, expected, got);
}

// Rendered offline much faster than the slowed reader reads, streamed voices
// wait for their frames: sample for sample as from whole samples, no underrun.
TEST_F(SfzStreamingTest, OfflineRenderWaitsForTheReader)
{
    constexpr int kOfflineVoices = 8;
    ASSERT_TRUE(playertest::WriteLibrary(folder, kOfflineVoices, 2.0, "ampeg_release=0.05"));
    Player* whole = Loaded(kPreloadWhole);
    Player* streamed = Loaded(0);
    SetOfflineRendering(streamed, true);
    SetStreamReadDelayForTests(3000);
    const int blocks = static_cast<int>(1.8 * kRate / kBlock);
    Renders expected, got;
    StartAll(whole, kOfflineVoices);
    StartAll(streamed, kOfflineVoices);
    RenderBlocks(whole, kOfflineVoices, blocks, false, expected);
    RenderBlocks(streamed, kOfflineVoices, blocks, false, got);
    EXPECT_EQ(UnderrunCount(streamed), 0u);
    for (int v = 0; v < kOfflineVoices; ++v)
        EXPECT_EQ(got[static_cast<size_t>(v)], expected[static_cast<size_t>(v)]) << "voice " << v;
}

/** Rewrites "Library.sfz" over the library's 16 files: each key 36..51 plays
    four velocity-crossfaded layers of four different files, all four sounding
    at velocity 100. */
constexpr int kCrossfadedLayers = 4;

/** Library.sfz: sixteen keys of four crossfaded layers; LayerN.sfz: layer N of it alone. */
void WriteCrossfadedLibrary(const std::string& folder)
{
    std::ofstream sfz(folder + "/Library.sfz");
    const char* const fades[] = {"xfout_lovel=20 xfout_hivel=127", "xfin_lovel=20 xfin_hivel=127",
                                 "xfout_lovel=60 xfout_hivel=127", "xfin_lovel=60 xfin_hivel=127"};
    std::ofstream alone[kCrossfadedLayers];
    for (int layer = 0; layer < kCrossfadedLayers; ++layer)
        alone[layer].open(folder + "/Layer" + std::to_string(layer) + ".sfz");
    for (int key = 0; key < 16; ++key)
        for (int layer = 0; layer < kCrossfadedLayers; ++layer)
        {
            std::ostringstream region;
            region << "<region> sample=n" << (key + 5 * layer) % 16 << ".wav key=" << 36 + key
                   << " amp_veltrack=0 ampeg_release=0.05 " << fades[layer] << "\n";
            sfz << region.str();
            alone[layer] << region.str();
        }
}

/** The samples of `got` that are no sum of some of the layers' renders (each layer as from
    its whole sample or, where its stream had not caught up, silent). */
size_t NotASumOfLayers(const std::vector<float>& got, const std::vector<std::vector<float>>& layers)
{
    size_t other = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        bool found = false;
        for (unsigned subset = 0; subset < (1u << layers.size()) && !found; ++subset)
        {
            double sum = 0.0;
            for (size_t l = 0; l < layers.size(); ++l)
                if ((subset & (1u << l)) != 0 && i < layers[l].size())
                    sum += layers[l][i];
            found = std::fabs(sum - got[i]) <= 1e-5;
        }
        other += found ? 0 : 1;
    }
    return other;
}

// Sixteen notes of four crossfaded layers each: every layer streams, offline
// (waiting for a slowed reader) and in real time, as from whole samples.
TEST_F(SfzStreamingTest, EveryLayerOfSixteenNotesStreams)
{
    constexpr int kNotes = 16;
    ASSERT_TRUE(playertest::WriteLibrary(folder, kNotes, 2.0));
    WriteCrossfadedLibrary(folder);
    Player* whole = Loaded(kPreloadWhole, kNotes);
    Player* offline = Loaded(0, kNotes);
    Player* realTime = Loaded(kHeadOf32Voices, kNotes);
    SetOfflineRendering(offline, true);
    const int blocks = static_cast<int>(1.6 * kRate / kBlock);
    Renders expected, got;
    StartAll(whole, kNotes);
    RenderBlocks(whole, kNotes, blocks, false, expected);
    for (const auto& voice : expected)
        ASSERT_GT(voice.size(), 0u);

    SetStreamReadDelayForTests(1000);
    StartAll(offline, kNotes);
    RenderBlocks(offline, kNotes, blocks, false, got);
    EXPECT_EQ(UnderrunCount(offline), 0u);
    for (int v = 0; v < kNotes; ++v)
        EXPECT_EQ(got[static_cast<size_t>(v)], expected[static_cast<size_t>(v)]) << "voice " << v;

    SetStreamReadDelayForTests(0);
    got.clear();
    StartAll(realTime, kNotes);
    RenderBlocks(realTime, kNotes, blocks, true, got);
    if (kKeepsAhead)
    {
        ExpectAsWhole(realTime, got, expected);
        return;
    }
    // A reader that cannot keep ahead leaves a layer silent where its stream had not caught
    // up, beside the others playing: each frame is then a sum of some of the layers.
    std::vector<Renders> layers(kCrossfadedLayers);
    for (int layer = 0; layer < kCrossfadedLayers; ++layer)
    {
        Player* alone = Loaded(kPreloadWhole, kNotes, "Layer" + std::to_string(layer) + ".sfz");
        StartAll(alone, kNotes);
        RenderBlocks(alone, kNotes, blocks, false, layers[static_cast<size_t>(layer)]);
    }
    for (int v = 0; v < kNotes; ++v)
    {
        std::vector<std::vector<float>> voiceLayers;
        for (const Renders& layer : layers)
            voiceLayers.push_back(layer[static_cast<size_t>(v)]);
        EXPECT_EQ(NotASumOfLayers(got[static_cast<size_t>(v)], voiceLayers), 0u)
            << "voice " << v << ": samples that no layers as from their whole samples make";
    }
}

// Loops longer than the bound stream, the ring wrapping at the loop's
// points: past the head, from inside the head, a sustain loop let go (its
// tail read after the lap it was in), and one whose streamed stretch would be
// shorter than a ring (held in the head) all play as from whole samples,
// stereo and mono.
TEST_F(SfzStreamingTest, LongLoopsStreamAsHeldWhole)
{
    struct Loop
    {
        const char* opcodes;
    };
    const Loop loops[] = {
        {"loop_mode=loop_continuous loop_start=20000 loop_end=60000"},
        {"loop_mode=loop_continuous loop_start=100 loop_end=50000"},
        {"loop_mode=loop_sustain loop_start=30000 loop_end=65000 ampeg_release=0.2"},
        {"loop_mode=loop_continuous loop_start=100 loop_end=30000"},
    };
    constexpr int kLoopVoices = 8;
    ASSERT_TRUE(playertest::WriteLibrary(folder, kLoopVoices, 1.5));
    // The second round of the loops plays mono samples (one channel streamed).
    for (int v = static_cast<int>(std::size(loops)); v < kLoopVoices; ++v)
    {
        const std::string name = folder + "/n" + std::to_string(v);
        ASSERT_EQ(testsupport::RunCommand("sox " + testsupport::ShellQuote(name + ".wav") + " " +
                                          testsupport::ShellQuote(name + "m.wav") + " remix 1 && mv " +
                                          testsupport::ShellQuote(name + "m.wav") + " " +
                                          testsupport::ShellQuote(name + ".wav")),
                  0);
    }
    {
        std::ofstream sfz(folder + "/Library.sfz");
        for (int v = 0; v < kLoopVoices; ++v)
            sfz << "<region> sample=n" << v << ".wav key=" << 36 + v << " amp_veltrack=0 "
                << loops[static_cast<size_t>(v) % std::size(loops)].opcodes << "\n";
    }
    // Loops of 0.6 s and more stream.
    SetWholeLoopSeconds(0.5);
    Player* whole = Loaded(kPreloadWhole, kLoopVoices);
    Player* streamed = Loaded(0, kLoopVoices);
    SetStreamReadDelayForTests(2000);
    Renders expected, got;
    const int blocks = static_cast<int>(2.6 * kRate / kBlock);
    StartAll(whole, kLoopVoices);
    StartAll(streamed, kLoopVoices);
    RenderBlocks(whole, kLoopVoices, blocks, false, expected);
    RenderBlocks(streamed, kLoopVoices, blocks, true, got);
    // Past the samples' length: every voice loops.
    for (int v = 0; v < kLoopVoices; ++v)
        EXPECT_FALSE(IsVoiceFinished(whole, v) || IsVoiceFinished(streamed, v)) << "voice " << v;
    ReleaseAndCompare(whole, streamed, 60, expected, got);
}

// With the reader stalled for longer than a ring lasts, each frame comes out
// as from the whole sample or as silence, never as other data; the underrun
// count rises; once the reader goes on, the voices sound again.
TEST_F(SfzStreamingTest, StalledReaderGivesSilenceAndCountsUnderruns)
{
    constexpr int kStalledVoices = 4;
    ASSERT_TRUE(playertest::WriteLibrary(folder, kStalledVoices, 3.0));
    Player* whole = Loaded(kPreloadWhole);
    Player* streamed = Loaded(0);
    const int stalledBlocks = static_cast<int>(1.0 * kRate / kBlock); // past the head and a 0.68 s ring
    const int laterBlocks = static_cast<int>(0.5 * kRate / kBlock);
    Renders expected, got;
    StartAll(whole, kStalledVoices);
    RenderBlocks(whole, kStalledVoices, stalledBlocks + laterBlocks, false, expected);

    SetStreamStalledForTests(true);
    StartAll(streamed, kStalledVoices);
    RenderBlocks(streamed, kStalledVoices, stalledBlocks, false, got);
    const uint64_t underruns = UnderrunCount(streamed);
    EXPECT_GT(underruns, 0u);
    SetStreamStalledForTests(false);
    RenderBlocks(streamed, kStalledVoices, laterBlocks, true, got);

    for (int v = 0; v < kStalledVoices; ++v)
    {
        SCOPED_TRACE("voice " + std::to_string(v));
        const std::vector<float>& want = expected[static_cast<size_t>(v)];
        const std::vector<float>& have = got[static_cast<size_t>(v)];
        ASSERT_EQ(have.size(), want.size());
        const size_t stallEnd = 2 * kBlock * static_cast<size_t>(stalledBlocks);
        size_t other = 0, matchingLate = 0;
        const size_t silenced = SilencedWhereNotExpected(have, want, other);
        for (size_t i = stallEnd; i < have.size(); ++i)
            matchingLate += have[i] == want[i] && want[i] != 0.0f ? 1 : 0;
        EXPECT_EQ(other, 0u) << "samples neither as from the whole sample nor silent";
        EXPECT_GT(silenced, static_cast<size_t>(kRate * 0.2)) << "the stall leaves no silence";
        EXPECT_GT(matchingLate, static_cast<size_t>(kRate * 0.2)) << "the voice does not sound again";
        // The head plays before the stall shows.
        EXPECT_TRUE(std::equal(have.begin(), have.begin() + 2 * kBlock, want.begin()));
    }
}

// A file that vanishes or changes while its voices stream stops them, with
// one error naming it; the other voices go on.
TEST_F(SfzStreamingTest, VanishedOrChangedFileStopsItsVoicesWithOneError)
{
    ASSERT_TRUE(playertest::WriteLibrary(folder, 3, 3.0));
    Player* streamed = Loaded(0);
    StartVoice(streamed, 0, 36, 100);
    StartVoice(streamed, 1, 37, 100);
    StartVoice(streamed, 2, 38, 100);
    StartVoice(streamed, 3, 36, 100); // a second voice on the first file
    Renders out;
    RenderBlocks(streamed, 4, 10, true, out);
    fs::remove(folder + "/n0.wav");
    {
        // Rewritten in place: same size, new contents.
        std::string bytes = testsupport::ReadFileBytes(folder + "/n1.wav");
        for (size_t i = 1000; i < bytes.size(); i += 7)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x55);
        testsupport::WriteFileBytes(folder + "/n1.wav", bytes);
    }
    for (int b = 0;
         b < 400 && !(IsVoiceFinished(streamed, 0) && IsVoiceFinished(streamed, 1) && IsVoiceFinished(streamed, 3));
         ++b)
        RenderBlocks(streamed, 4, 1, true, out);
    EXPECT_TRUE(IsVoiceFinished(streamed, 0));
    EXPECT_TRUE(IsVoiceFinished(streamed, 3));
    EXPECT_TRUE(IsVoiceFinished(streamed, 1));
    EXPECT_FALSE(IsVoiceFinished(streamed, 2));
    EXPECT_EQ(messages.Count("/n0.wav"), 1);
    EXPECT_EQ(messages.Count("/n1.wav"), 1);
    EXPECT_EQ(messages.Count("/n2.wav"), 0);
    EXPECT_EQ(UnderrunCount(streamed), 0u);
}

size_t OpenFileCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Voices streaming more files than may stay open: the least recently used
// are closed, and every voice still plays as from its whole sample.
TEST_F(SfzStreamingTest, OpenFilesStayBounded)
{
    constexpr int kFiles = 40;
    ASSERT_TRUE(playertest::WriteLibrary(folder, kFiles, 1.5));
    Player* whole = Loaded(kPreloadWhole, kFiles);
    Player* streamed = Loaded(0, kFiles);

    const size_t before = OpenFileCount();
    StartAll(whole, kFiles);
    StartAll(streamed, kFiles);
    Renders expected, got;
    size_t most = before;
    const int blocks = static_cast<int>(1.2 * kRate / kBlock);
    for (int b = 0; b < blocks; b += 8)
    {
        RenderBlocks(whole, kFiles, 8, false, expected);
        RenderBlocks(streamed, kFiles, 8, true, got);
        most = std::max(most, OpenFileCount());
    }
    EXPECT_LE(most, before + 32);
    EXPECT_GT(most, before + 8) << "the streamer should hold files open";
    for (int v = 0; v < kFiles; ++v)
    {
        size_t other = 0;
        SilencedWhereNotExpected(got[static_cast<size_t>(v)], expected[static_cast<size_t>(v)], other);
        EXPECT_EQ(other, 0u) << "voice " << v;
        if (kKeepsAhead)
        {
            EXPECT_EQ(got[static_cast<size_t>(v)], expected[static_cast<size_t>(v)]) << "voice " << v;
        }
    }
}

/** What the program's heap holds now, in KiB: the sanitizer allocator's own
    count where it stands in for malloc, else the C library's (its arenas and
    its mapped chunks). Unlike the resident size, it does not move with memory
    that earlier tests freed and that is used again or given back meanwhile. */
long AllocatedKiB()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// A second player loading the same library shares its heads: it costs less
// than a tenth of what the first did.
TEST_F(SfzStreamingTest, PlayersLoadingOneLibraryShareItsHeads)
{
#if defined(ORVELLA_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer's allocator brings into memory what it hands out";
#endif
    // Long heads, so that what a load allocates besides them stays small
    // beside them.
    constexpr uint32_t kHead = 65536;
    ASSERT_TRUE(playertest::WriteLibrary(folder, 40, 1.5));
    const long before = AllocatedKiB();
    Loaded(kHead);
    const long first = AllocatedKiB() - before;
    Loaded(kHead);
    const long second = AllocatedKiB() - before - first;
    // 40 stereo heads of 65536 frames: 20 MiB.
    EXPECT_GT(first, 20 * 1024);
    EXPECT_LT(second, first / 10) << "KiB: first player " << first << ", second " << second;
}
} // namespace

namespace
{
/** Whether the streaming thread runs (its start and end call the thread hook). */
std::atomic<bool> gStreamerRunning{false};

void NoteStreamerThread(int event, void*)
{
    gStreamerRunning = event == 0;
}

/** A static object made after the streamer but before its thread started: when the exit
    destroys it, the thread has ended. */
struct LooksAtTheStreamerAtExit
{
    ~LooksAtTheStreamerAtExit()
    {
        if (gStreamerRunning)
            std::_Exit(3);
    }
};
} // namespace

// A streaming player nobody destroys (an instance its host never closed) plays when the process
// exits: the streaming thread ends before the static objects made until it started go.
TEST_F(SfzStreamingTest, APlayerNobodyDestroyedStreamsNoMoreWhileTheStaticsGoAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(playertest::WriteLibrary(folder, kVoices, 2.0, "ampeg_release=0.05"));
    EXPECT_EXIT(
        {
            SetThreadHook(&NoteStreamerThread, nullptr);
            SetPreloadFrames(kHeadOf32Voices);
            Player* player = Create(kVoices, 4096, 32, &Collect, &messages); // never destroyed
            SetDSPSettings(player, kBlock, 0, kRate);
            static LooksAtTheStreamerAtExit looker;
            if (!Load(player, (folder + "/Library.sfz").c_str()))
                std::_Exit(4);
            StartAll(player, kVoices);
            Renders got;
            RenderBlocks(player, kVoices, 40, false, got);
            if (!gStreamerRunning)
                std::_Exit(5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
