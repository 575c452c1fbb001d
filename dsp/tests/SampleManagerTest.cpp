// The sample slots of the synth parts: files decoded on the resource worker
// and installed on the audio side, shared between slots with the same path,
// and every kind of unusable file refused without harm.

#include "processor/VornakSampleManager.h"
#include "samples/SmartSampleData.h"
#include "framework/BackgroundTask.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "ModuleHarness.h"
#include "SampleFilesSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Quilvane::dsp::SmartSampleData;
using Quilvane::Processor::VornakSampleManager;
using namespace samplefiles;

namespace
{
bool Request(VornakSampleManager& manager, std::uint32_t slot, const std::string& path)
{
    return manager.SetRequestedPath(slot, path.data(), static_cast<std::uint32_t>(path.size()));
}

/** Requests a path for a slot and waits until every load has ended. */
void Load(VornakSampleManager& manager, std::uint32_t slot, const std::string& path)
{
    ASSERT_TRUE(Request(manager, slot, path));
    ASSERT_TRUE(SettleLoads(manager)) << path;
}

class SampleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_TOOL("sox"); }

    VornakSampleManager mManager;
};
} // namespace

TEST(SmartSampleData, NormalisesToFullScaleByTheLouderChannel)
{
    const Quilvane::SF_INSTRUMENT instrument{};
    struct Case
    {
        std::vector<float> left;
        std::vector<float> right; // empty: mono
        float gain;
    };
    const Case cases[] = {
        {{0.25f, -0.5f, 0.1f, 0.0f}, {}, 2.0f},                      // a peak of 0.5 doubles
        {{-0.8f, 0.3f, 0.0f, 0.1f}, {}, 1.25f},                      // the magnitude counts
        {{0.001f, -0.0005f, 0.0f, 0.0f}, {}, 1.0f},                  // -60 dBFS or less stays
        {{0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f},                        // silence stays
        {{0.1f, 0.2f, 0.1f, 0.0f}, {0.4f, -0.1f, 0.0f, 0.0f}, 2.5f}, // one gain for both channels
    };
    for (const Case& c : cases)
    {
        SmartSampleData sample = c.right.empty() ? SmartSampleData(c.left, instrument, 48000.0f)
                                                 : SmartSampleData(c.left.size(), c.left.data(), c.right.size(),
                                                                   c.right.data(), instrument, 48000.0f);
        if (!c.right.empty())
            sample.Analyse();
        EXPECT_FLOAT_EQ(sample.normGain, c.gain);
        EXPECT_NEAR(sample.normGainDb, 20.0f * std::log10(c.gain), 1e-4f);
        EXPECT_EQ(sample.channels, c.right.empty() ? 1 : 2);
        EXPECT_EQ(sample.frames, c.left.size());
        for (std::size_t i = 0; i < c.left.size(); ++i)
            EXPECT_FLOAT_EQ(sample.left[i], c.left[i] * c.gain);
        for (std::size_t i = 0; i < c.right.size(); ++i)
            EXPECT_FLOAT_EQ(sample.right[i], c.right[i] * c.gain);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sample.left.data()) % 16, 0u);
    }
    const SmartSampleData empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.sampleRate, 44100.0f);
    EXPECT_EQ(empty.normGain, 1.0f);
}

TEST_F(SampleManagerTest, LoadsFilesWithTheFramesChannelsAndRateSoxiReports)
{
    const std::string mono = MakeSine("mono.wav", 44100, 1, "0.25");
    const std::string stereo = MakeSine("stereo.wav", 48000, 2, "0.3");
    const std::string highRate = MakeSine("high.aiff", 96000, 2, "1000s");
    ASSERT_FALSE(mono.empty() || stereo.empty() || highRate.empty());
    const std::string files[] = {mono, stereo, highRate};
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        Load(mManager, slot, files[slot]);
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        const auto& sample = mManager.GetSample(slot);
        ASSERT_NE(sample, nullptr) << files[slot];
        EXPECT_EQ(std::to_string(sample->frames), Soxi("s", files[slot]));
        EXPECT_EQ(std::to_string(sample->channels), Soxi("c", files[slot]));
        EXPECT_EQ(std::to_string(static_cast<int>(sample->sampleRate)), Soxi("r", files[slot]));
        EXPECT_EQ(sample->left.size(), sample->frames);
        EXPECT_EQ(sample->right.size(), sample->channels == 2 ? sample->frames : 0u);
        // sox wrote a sine of about half scale; it is normalised to full scale.
        EXPECT_NEAR(sample->normGain, 2.0f, 0.05f);
        // The louder channel reaches full scale (sox dithers each channel on
        // its own, so the other one may stay a hair below).
        float peak = 0.0f;
        for (const auto* channel : {&sample->left, &sample->right})
            for (const float s : *channel)
                peak = std::max(peak, std::fabs(s));
        EXPECT_NEAR(peak, 1.0f, 1e-5f);
        EXPECT_FALSE(mManager.IsLoading(slot));
    }
}

TEST_F(SampleManagerTest, TheSamePathInTwoSlotsIsDecodedOnceAndShared)
{
    const std::string path = MakeSine("shared.wav", 48000, 1, "0.1");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Request(mManager, 3, path));
    ASSERT_TRUE(Request(mManager, 7, path));
    ASSERT_TRUE(SettleLoads(mManager));
    ASSERT_NE(mManager.GetSample(3), nullptr);
    EXPECT_EQ(mManager.GetSample(3), mManager.GetSample(7));

    // A third slot asking later takes the installed sample at once.
    ASSERT_TRUE(Request(mManager, 9, path));
    EXPECT_FALSE(mManager.HasWork());
    EXPECT_EQ(mManager.GetSample(9), mManager.GetSample(3));
}

TEST_F(SampleManagerTest, ChangingTheOwnersPathMakesTheLowestWaitingSlotLoadTheOldPath)
{
    const std::string first = MakeSine("first.wav", 48000, 1, "0.1");
    const std::string second = MakeSine("second.wav", 48000, 2, "0.1");
    ASSERT_FALSE(first.empty() || second.empty());
    ASSERT_TRUE(Request(mManager, 2, first));
    ASSERT_TRUE(Request(mManager, 5, first));
    ASSERT_TRUE(Request(mManager, 8, first));
    // Before anything was sent, slot 2 moves on to another file.
    ASSERT_TRUE(Request(mManager, 2, second));
    ASSERT_TRUE(SettleLoads(mManager));
    ASSERT_NE(mManager.GetSample(2), nullptr);
    ASSERT_NE(mManager.GetSample(5), nullptr);
    EXPECT_EQ(mManager.GetSample(2)->channels, 2);
    EXPECT_EQ(mManager.GetSample(5)->channels, 1);
    EXPECT_EQ(mManager.GetSample(8), mManager.GetSample(5));
}

TEST_F(SampleManagerTest, AnEmptyPathEmptiesTheSlot)
{
    const std::string path = MakeSine("gone.wav", 48000, 1, "0.1");
    ASSERT_FALSE(path.empty());
    Load(mManager, 4, path);
    ASSERT_FALSE(mManager.GetSample(4)->IsEmpty());
    Load(mManager, 4, "");
    ASSERT_NE(mManager.GetSample(4), nullptr);
    EXPECT_TRUE(mManager.GetSample(4)->IsEmpty());
}

TEST_F(SampleManagerTest, UnusableFilesLeaveTheSlotAsItWasAndEndTheirLoad)
{
    const std::string good = MakeSine("good.wav", 48000, 1, "0.1");
    const std::string tooShort = MakeSine("short.wav", 48000, 1, "24s"); // 0.5 ms
    const std::string quad = MakeSine("quad.wav", 8000, 4, "0.1");
    ASSERT_FALSE(good.empty() || tooShort.empty() || quad.empty());
    const std::string fifo = ScratchPath("pipe.wav");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = ScratchPath("folder.wav");
    std::filesystem::create_directories(folder);
    const std::string header = ScratchPath("header.wav");
    testsupport::WriteFileBytes(header, testsupport::ReadFileBytes(good).substr(0, 30));
    const std::string text = ScratchPath("text.wav");
    testsupport::WriteFileBytes(text, "this is not a sound file at all, only some text.\n");

    Load(mManager, 0, good);
    const auto before = mManager.GetSample(0);
    ASSERT_NE(before, nullptr);
    for (const std::string& path :
         {tooShort, quad, fifo, folder, std::string("/dev/zero"), header, text, ScratchPath("missing.wav")})
    {
        Load(mManager, 0, path);
        EXPECT_EQ(mManager.GetSample(0), before) << path;
        EXPECT_FALSE(mManager.IsLoading(0)) << path;
    }
    // The worker survived all of them.
    Load(mManager, 1, good);
    EXPECT_NE(mManager.GetSample(1), nullptr);
}

TEST_F(SampleManagerTest, FilesThatAreNotRegularAreRefusedWithALoggedError)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    const std::string fifo = ScratchPath("refused.fifo.wav");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = ScratchPath("refused-folder.vexx");
    std::filesystem::create_directories(folder);
    Load(mManager, 0, fifo);
    Load(mManager, 1, folder);
    EXPECT_EQ(capture.LinesWith(fifo + "\": not a regular file").size(), 1u);
    EXPECT_EQ(capture.LinesWith(folder + "\": not a regular file").size(), 1u);
    // The memory path empties its slot, the plain path keeps it empty.
    EXPECT_EQ(mManager.GetSample(0), nullptr);
    ASSERT_NE(mManager.GetSample(1), nullptr);
    EXPECT_TRUE(mManager.GetSample(1)->IsEmpty());
}

TEST_F(SampleManagerTest, FilesOutsideTheSampleFoldersAreNotRead)
{
    namespace fs = std::filesystem;
    const std::string inside = MakeSine("inside.wav", 48000, 1, "0.1");
    ASSERT_FALSE(inside.empty());
    const std::string elsewhere = testsupport::FreshScratchFolder("samples-elsewhere");
    const std::string outside = elsewhere + "/outside.wav";
    const std::string outsideMemory = elsewhere + "/outside.vexx";
    fs::copy_file(inside, outside);
    fs::copy_file(inside, outsideMemory);
    const std::string link = ScratchPath("link-out.wav");
    fs::remove(link);
    fs::create_symlink(outside, link);
    const std::string climb = ScratchPath(fs::relative(outside, fs::path(inside).parent_path()).string());

    testsupport::LogLinesCapture capture({"audio_engine"});
    Load(mManager, 0, inside);
    const auto before = mManager.GetSample(0);
    ASSERT_NE(before, nullptr);
    for (const std::string& path : {outside, link, climb})
    {
        Load(mManager, 0, path);
        EXPECT_EQ(mManager.GetSample(0), before) << path;
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith(path + "\": the file is missing or outside the sample folders").size(), 1u)
                << path;
        }
    }
    Load(mManager, 6, outsideMemory);
    ASSERT_NE(mManager.GetSample(6), nullptr);
    EXPECT_TRUE(mManager.GetSample(6)->IsEmpty());

    // A folder the user added to the sample browser is a sample folder.
    testsupport::WriteFileBytes(ScratchPath("folder_explorer_path.xml"),
                                "<?xml version=\"1.0\"?>\n<rootnode><folderpath path=\"" + elsewhere +
                                    "\"/></rootnode>\n");
    Load(mManager, 0, outside);
    ASSERT_NE(mManager.GetSample(0), before);
    EXPECT_EQ(std::to_string(mManager.GetSample(0)->frames), Soxi("s", outside));
    fs::remove(ScratchPath("folder_explorer_path.xml"));
}

TEST_F(SampleManagerTest, FilesHoldingSamplesThatAreNotFiniteAreRefusedWithALoggedError)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    const std::string good = MakeSine("finite.wav", 48000, 1, "0.1");
    ASSERT_FALSE(good.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> tone(480, 0.25f);
    const auto with = [&](float value, std::size_t at) {
        std::vector<float> channel = tone;
        channel[at] = value;
        return channel;
    };
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> channels;
    };
    const Case cases[] = {
        {"nan-mono.wav", {with(nan, 0)}},
        {"inf-mono.wav", {with(inf, 479)}},
        {"minus-inf-stereo-right.wav", {tone, with(-inf, 200)}},
        {"nan-memory.vexx", {with(nan, 240)}},
    };
    for (const Case& c : cases)
    {
        const std::string path = ScratchPath(c.name);
        ASSERT_TRUE(harness::WriteWav(path, c.channels, 48000.0f));
        const bool memory = path.find(".vexx") != std::string::npos;
        Load(mManager, 2, good);
        const auto before = mManager.GetSample(2);
        ASSERT_NE(before, nullptr);
        Load(mManager, 2, path);
        EXPECT_EQ(capture.LinesWith(path + "\": the file holds samples that are not finite").size(), 1u) << path;
        EXPECT_FALSE(mManager.IsLoading(2)) << path;
        // A plain file leaves the slot as it was; a memory file empties it.
        if (memory)
            EXPECT_TRUE(mManager.GetSample(2)->IsEmpty()) << path;
        else
            EXPECT_EQ(mManager.GetSample(2), before) << path;
    }
}

TEST_F(SampleManagerTest, TheSixtySecondsCountAtTheEngineRateAndDeclaredRatesAreBounded)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    // 61 s at 96 kHz: the slot keeps 60 s at the engine's rate, whatever rate
    // the file declares.
    const std::string fast = MakeSine("fast.wav", 96000, 1, "61");
    ASSERT_FALSE(fast.empty());
    Load(mManager, 4, fast);
    ASSERT_NE(mManager.GetSample(4), nullptr);
    EXPECT_EQ(mManager.GetSample(4)->frames, 60u * 48000u);
    mManager.SetEngineRate(44100.0f);
    const std::string copy = ScratchPath("fast-copy.wav");
    std::filesystem::copy_file(fast, copy, std::filesystem::copy_options::overwrite_existing);
    Load(mManager, 4, copy);
    EXPECT_EQ(mManager.GetSample(4)->frames, 60u * 44100u);

    // A header that declares a rate beyond any player's: refused with a
    // logged error, the slot left as it was.
    const auto before = mManager.GetSample(4);
    for (const std::uint32_t rate : {768001u, 2147483647u})
    {
        const std::string path = ScratchPath("rate-" + std::to_string(rate) + ".wav");
        ASSERT_TRUE(harness::WriteWav(path, {std::vector<float>(4800, 0.25f)}, 48000.0f));
        std::string bytes = testsupport::ReadFileBytes(path);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(24 + i)] = static_cast<char>((rate >> (8 * i)) & 0xFFu);
        testsupport::WriteFileBytes(path, bytes);
        Load(mManager, 4, path);
        EXPECT_EQ(mManager.GetSample(4), before) << rate;
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith(path + "\": the file declares a sample rate of " + std::to_string(rate)).size(),
                      1u);
        }
    }
}

TEST_F(SampleManagerTest, StereoSamplesAreCutAtSixtySeconds)
{
    // 61 s at 1 kHz, played by an engine at the file's rate.
    mManager.SetEngineRate(1000.0f);
    const std::string path = MakeSine("long.wav", 1000, 2, "61");
    ASSERT_FALSE(path.empty());
    const std::string memory = ScratchPath("long.vexx");
    std::filesystem::copy_file(path, memory, std::filesystem::copy_options::overwrite_existing);
    Load(mManager, 0, path);
    Load(mManager, 1, memory);
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        ASSERT_NE(mManager.GetSample(slot), nullptr);
        EXPECT_EQ(mManager.GetSample(slot)->frames, 60000u);
        EXPECT_EQ(mManager.GetSample(slot)->channels, 2);
    }
}

TEST_F(SampleManagerTest, MemoryFilesDecodeOrEmptyTheirSlot)
{
    const std::string wav = MakeSine("memory.wav", 22050, 1, "0.2");
    ASSERT_FALSE(wav.empty());
    const std::string vexx = ScratchPath("memory.vexx");
    std::filesystem::copy_file(wav, vexx, std::filesystem::copy_options::overwrite_existing);
    Load(mManager, 6, vexx);
    ASSERT_NE(mManager.GetSample(6), nullptr);
    EXPECT_EQ(std::to_string(mManager.GetSample(6)->frames), Soxi("s", wav));
    EXPECT_EQ(mManager.GetSample(6)->sampleRate, 22050.0f);

    // A missing or undecodable memory file empties the slot.
    const std::string broken = ScratchPath("broken.vexx");
    testsupport::WriteFileBytes(broken, testsupport::ReadFileBytes(wav).substr(0, 30));
    for (const std::string& path : {ScratchPath("missing.vexx"), broken})
    {
        Load(mManager, 6, wav);
        ASSERT_FALSE(mManager.GetSample(6)->IsEmpty());
        Load(mManager, 6, path);
        ASSERT_NE(mManager.GetSample(6), nullptr) << path;
        EXPECT_TRUE(mManager.GetSample(6)->IsEmpty()) << path;
        EXPECT_FALSE(mManager.IsLoading(6));
    }
}

TEST_F(SampleManagerTest, PathsOutOfRangeAreRefused)
{
    const std::string longPath(257, 'a');
    EXPECT_FALSE(Request(mManager, 0, longPath));
    EXPECT_FALSE(Request(mManager, 12, "x.wav"));
    EXPECT_FALSE(mManager.HasWork());
}

TEST(SampleManagerLifetime, DestroyingWithLoadsQueuedEndsTheWorker)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string path = MakeSine("queued.wav", 48000, 2, "2");
    ASSERT_FALSE(path.empty());
    for (int round = 0; round < 3; ++round)
    {
        VornakSampleManager manager;
        for (std::uint32_t slot = 0; slot < VornakSampleManager::kSlotCount; ++slot)
        {
            ASSERT_TRUE(Request(manager, slot, slot % 2 ? path : ScratchPath("missing.wav")));
        }
        AudioSidePass(manager);
        // Destroyed with loads queued, running and handed over but not
        // installed: the destructor must neither hang nor leak.
    }
}

TEST_F(SampleManagerTest, AReplacedSampleIsFreedOnTheWorkerWhichRestsBetweenLoads)
{
    const std::string first = MakeSine("rest-first.wav", 48000, 1, "0.1");
    const std::string second = MakeSine("rest-second.wav", 48000, 1, "0.2");
    ASSERT_FALSE(first.empty() || second.empty());
    Load(mManager, 0, first);
    const std::weak_ptr<const SmartSampleData> replaced = mManager.GetSample(0);
    ASSERT_FALSE(replaced.expired());
    Load(mManager, 0, second);
    // Once the audio side has let go of it, the worker frees it.
    EXPECT_TRUE(RunUntil([&] { AudioSidePass(mManager); }, [&] { return replaced.expired(); }));

    // Between loads the worker takes no round: audio-side passes, as blocks run them, wake no
    // thread (a 10 ms poll would wake one ten times here).
    ASSERT_EQ(Quilvane::dsp::BackgroundTask::RunningCount(), 1);
    std::uint64_t switches = 0;
    ASSERT_TRUE(threads::SettledSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName,
                                                Quilvane::dsp::BackgroundTask::kThreadCount, switches));
    for (int block = 0; block < 10; ++block)
    {
        AudioSidePass(mManager);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(threads::ContextSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName), switches);

    // The next request still loads.
    Load(mManager, 1, first);
    ASSERT_NE(mManager.GetSample(1), nullptr);
    EXPECT_EQ(std::to_string(mManager.GetSample(1)->frames), Soxi("s", first));
}
