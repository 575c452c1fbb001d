// The wavetable loader: the built-in table, reading frames from sound files,
// the hand-over protocol with its owner (load off the owner's thread, swap
// without blocking, free on the worker), and what happens with bad paths.

#include "../../basictools/tests/AllocationCounting.h"
#include "WaitUntil.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "ModuleHarness.h"
#include "SampleFilesSupport.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "VornakHost.h"

#include "BandLimitFingerprint.h"
#include "synth/BuiltInWavetableRecords.h"
#include "synth/WavetableLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Allocation failures on demand come from the shared allocation functions.
using allocationcounting::gFailAllocationsFrom;

namespace
{
using Quilvane::ChromalyShared::WavetableLoader;
using Quilvane::dsp::MipMapFrame;

constexpr std::uint32_t kN = Quilvane::dsp::kWavetableFrameSize;
constexpr double kPi = 3.14159265358979323846;

/** How far a level band-limited with another CPU's FFT code may lie from the
    built-in records (made with the build machine's): about -100 dB of a full
    scale level. FFTW's plain code against this machine's AVX and SSE2 code
    differs by at most 6e-7. */
constexpr float kOtherMachineTolerance = 1e-5f;

/** True when the run-time levels must hold the records' bits here: this
    machine band-limits the built-in frames with what the build machine used
    (the same FFT code and twiddles, the same frames), or it picks its FFT and
    maths code as the build machine did, so it must (a fingerprint that then
    differs is a failure: the generator and the engine set up their
    transforms differently). Otherwise the test says so, and the levels only
    need to agree within kOtherMachineTolerance. */
bool BandLimitsAsTheBuildMachine()
{
    namespace Records = Quilvane::ChromalyShared::BuiltInWavetableRecords;
    const std::vector<float>& frames = WavetableLoader::BuiltInTable();
    if (Quilvane::dsp::BandLimitFingerprint(frames.data(), frames.size()) == Records::kMadeWith)
        return true;
    const std::string machine = Quilvane::dsp::BandLimitMachine();
    if (machine == Records::kMadeOn)
    {
        ADD_FAILURE() << "This machine (" << machine
                      << ") picks its FFT code as the build machine did, yet band-limits with another fingerprint "
                         "than the records':\n"
                      << Quilvane::dsp::BandLimitDependencies(frames.data(), frames.size());
        return true;
    }
    std::printf("This machine (%s) runs other FFT or maths code than the build machine (%s): the built-in levels "
                "are compared within %g, not bit for bit.\n",
                machine.c_str(), Records::kMadeOn, double(kOtherMachineTolerance));
    return false;
}

/** Whether `count` floats of a level agree with the expected ones: their bits
    (`exact`), or within kOtherMachineTolerance; where they do not, the first
    such float. */
::testing::AssertionResult LevelAgrees(const float* got, const float* expected, std::uint32_t count, bool exact)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (exact ? std::memcmp(&got[i], &expected[i], sizeof(float)) != 0
                  : !(std::fabs(got[i] - expected[i]) <= kOtherMachineTolerance))
            return ::testing::AssertionFailure() << "float " << i << ": " << got[i] << " against " << expected[i];
    return ::testing::AssertionSuccess();
}

/** A file in the user's samples folder: wavetables are read from the sample folders only. */
std::string Scratch(const std::string& name)
{
    return samplefiles::ScratchPath(name);
}

/** A signal whose sample i is (i mod 2048) / 2048 + frame index, so that
    each frame's content shows where it came from. */
std::vector<float> NumberedFrames(std::size_t samples, float scale = 1.0f)
{
    std::vector<float> x(samples);
    for (std::size_t i = 0; i < samples; ++i)
        x[i] = scale * (float(i % kN) / float(kN) + float(i / kN));
    return x;
}

/** Writes a float WAV file of the given channels. */
std::string WriteTable(const std::string& name, const std::vector<std::vector<float>>& channels)
{
    const std::string path = Scratch(name);
    EXPECT_TRUE(harness::WriteWav(path, channels, 48000.0f));
    return path;
}

/** The processor's side of the hand-over, as its command step does it. */
struct Owner
{
    explicit Owner(WavetableLoader& l) : loader(l) {}

    /** Asks for a path; only while the loader is idle. */
    bool Request(const std::string& path)
    {
        if (loader.mLoadRequest.load() != 0)
            return false;
        loader.mPath.assign(path.begin(), path.end());
        loader.mLoadRequest.exchange(1);
        loader.Notify();
        pending = true;
        return true;
    }

    /** One command step: takes a finished table by exchanging vectors. */
    void Step()
    {
        if (!pending || loader.mLoadRequest.load() != 0)
            return;
        pending = false;
        if (loader.mLoadSucceeded.load() == 0)
        {
            ++failures;
            return;
        }
        std::swap(loader.mMipMaps, active);
        loader.mDiscardRequested.exchange(loader.mMipMaps.empty() ? 0 : 1);
        loader.Notify();
        ++installs;
    }

    /** Steps until the pending load has been answered (or 10 s passed). */
    bool Finish()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pending && std::chrono::steady_clock::now() < end)
        {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !pending;
    }

    WavetableLoader& loader;
    std::vector<MipMapFrame> active;
    bool pending = false;
    int installs = 0;
    int failures = 0;
};

bool WaitFor(const std::function<bool()>& condition)
{
    return waittest::WaitUntil(condition, 10.0);
}

TEST(WavetableLoader, EmptyPathGivesTheFourBuiltInFrames)
{
    WavetableLoader loader;
    ASSERT_TRUE(loader.Load());
    ASSERT_EQ(4u, loader.mMipMaps.size());
    const float* sine = loader.mMipMaps[0].Level(0);
    const float* triangle = loader.mMipMaps[1].Level(0);
    const float* ramp = loader.mMipMaps[2].Level(0);
    const float* square = loader.mMipMaps[3].Level(0);
    for (std::uint32_t i = 0; i < kN; i += 17)
    {
        ASSERT_NEAR(std::sin(2.0 * kPi * i / kN), sine[i], 1e-6) << i;
        ASSERT_NEAR(1.0 - (2.0 * (i / 2) + 1.0) / 1024.0, ramp[i], 1e-6) << i;
    }
    const std::pair<std::uint32_t, float> triangleValues[] = {{0, 0.0f}, {512, 1.0f}, {1024, 0.0f}, {1536, -1.0f}};
    for (const auto& [i, v] : triangleValues)
        EXPECT_NEAR(v, triangle[i], 0.004f) << i;
    // From +0.999 down to -0.999 (exactly ±(1 - 1/1024)).
    EXPECT_FLOAT_EQ(1.0f - 1.0f / 1024.0f, ramp[0]);
    EXPECT_FLOAT_EQ(-1.0f + 1.0f / 1024.0f, ramp[2047]);
    EXPECT_EQ(1.0f, square[0]);
    EXPECT_EQ(1.0f, square[1023]);
    EXPECT_EQ(0.0f, square[1024]);
    EXPECT_EQ(-1.0f, square[1025]);
    // The band-limited levels are filled too: level 8 of the square is a
    // smooth wave of about the square's fundamental amplitude (4 / pi).
    float peak = 0.0f;
    for (std::uint32_t i = 0; i < kN; ++i)
        peak = std::max(peak, std::fabs(loader.mMipMaps[3].Level(8)[i]));
    EXPECT_GT(peak, 1.0f);
    EXPECT_LT(peak, 1.35f);
}

TEST(WavetableLoader, EveryLoaderGetsItsOwnCopyOfTheBandLimitedBuiltInTable)
{
    // What each loader must hold: the built-in frames band-limited directly.
    // The loaders' records were made at build time, the expected levels here:
    // equal bit for bit where this machine runs the build machine's FFT code,
    // within a tolerance elsewhere (FFTW picks its code by the CPU it runs on,
    // and other code may round the last bits differently).
    const bool exact = BandLimitsAsTheBuildMachine();
    const std::vector<float>& frames = WavetableLoader::BuiltInTable();
    std::vector<MipMapFrame> expected(WavetableLoader::kBuiltInFrameCount);
    Quilvane::dsp::BandLimitFFTs ffts;
    Quilvane::dsp::PrepareBandLimitFFTs(ffts);
    for (std::uint32_t f = 0; f < expected.size(); ++f)
        Quilvane::dsp::BandLimitFrame(expected[f], frames.data() + std::size_t(f) * kN, ffts);

    WavetableLoader first;
    WavetableLoader second;
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    for (WavetableLoader* loader : {&first, &second})
    {
        ASSERT_EQ(expected.size(), loader->mMipMaps.size());
        for (std::uint32_t f = 0; f < expected.size(); ++f)
        {
            // Only band-limiting needs a work buffer: records that take their
            // levels from the shared computation hold none.
            ASSERT_EQ(nullptr, loader->mMipMaps[f].mScratch);
            ASSERT_TRUE(LevelAgrees(loader->mMipMaps[f].mLevels.data(), expected[f].mLevels.data(),
                                    static_cast<std::uint32_t>(expected[f].mLevels.size()), exact))
                << "frame " << f;
        }
    }
    // The records are each loader's own: writing one changes no other
    // loader's table, nor what a later load hands out (the records' value,
    // which is the expected one wherever the comparison above is exact).
    ASSERT_NE(first.mMipMaps.data(), second.mMipMaps.data());
    const float recorded = first.mMipMaps[2].Level(5)[100];
    ASSERT_NE(7.0f, recorded);
    first.mMipMaps[2].Level(5)[100] = 7.0f;
    EXPECT_EQ(recorded, second.mMipMaps[2].Level(5)[100]);
    WavetableLoader third;
    ASSERT_TRUE(third.Load());
    EXPECT_EQ(recorded, third.mMipMaps[2].Level(5)[100]);
    // Loading the built-in table again restores what was written over.
    ASSERT_TRUE(first.Load());
    EXPECT_EQ(recorded, first.mMipMaps[2].Level(5)[100]);
}

TEST(WavetableLoader, TheBuiltInRecordsHoldTheBitsTheLoadersBandLimitingMakesOfTheBuiltInFrames)
{
    // The records are built into the engine at build time; they must be, bit
    // for bit, what the loader's own band-limiting (its four chunks on its
    // threads, as for a file's frames) makes of the built-in frames here,
    // wherever this machine runs the build machine's FFT code. FFTW picks its
    // code by the CPU it runs on (AVX, SSE2 or plain); on a CPU that runs
    // other code the last bits may differ with nothing wrong, and a table
    // from a file (band-limited here) must still sound as the built-in one:
    // the levels then agree within kOtherMachineTolerance.
    const bool exact = BandLimitsAsTheBuildMachine();
    WavetableLoader computing;
    computing.ComputeMipMaps(WavetableLoader::BuiltInTable().data(), WavetableLoader::kBuiltInFrameCount);
    const std::vector<MipMapFrame>& shared = WavetableLoader::SharedBuiltInRecords();
    ASSERT_EQ(std::size_t(WavetableLoader::kBuiltInFrameCount), shared.size());
    ASSERT_EQ(shared.size(), computing.mMipMaps.size());
    for (std::uint32_t f = 0; f < shared.size(); ++f)
        for (std::uint32_t level = 0; level < Quilvane::dsp::kWavetableLevelCount; ++level)
            EXPECT_TRUE(LevelAgrees(computing.mMipMaps[f].Level(level), shared[f].Level(level), kN, exact))
                << "frame " << f << " level " << level;
}

TEST(WavetableLoader, FilesGiveTheirWholeFramesOfTheFirstChannel)
{
    struct Case
    {
        const char* name;
        std::size_t samples;
        std::uint32_t channels;
        std::uint32_t expectedFrames;
    };
    const Case cases[] = {
        {"mono-3-frames-and-a-bit.wav", 3 * kN + 100, 1, 3},
        {"mono-300-frames.wav", 300 * std::size_t(kN), 1, 256},
        {"mono-5-frames.wav", 5 * kN, 1, 5},
        {"stereo-2-frames.wav", 2 * kN, 2, 2},
        {"three-channels-7-frames.wav", 7 * kN, 3, 7},
        {"mono-1-frame.wav", kN, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> channels = {NumberedFrames(c.samples, 0.001f)};
        for (std::uint32_t k = 1; k < c.channels; ++k)
            channels.push_back(std::vector<float>(c.samples, -0.5f));
        const std::string path = WriteTable(c.name, channels);

        WavetableLoader loader;
        loader.mPath.assign(path.begin(), path.end());
        std::vector<float> samples;
        std::uint32_t frames = 0;
        ASSERT_TRUE(loader.ReadWavetableFile(samples, frames));
        EXPECT_EQ(c.expectedFrames, frames);
        ASSERT_EQ(std::size_t(frames) * kN, samples.size());

        ASSERT_TRUE(loader.Load());
        ASSERT_EQ(c.expectedFrames, loader.mMipMaps.size());
        // Every frame went through its own chunk (with 4 frames one each, with
        // 5 frames two, two and one): each record holds its own frame.
        for (std::uint32_t f = 0; f < frames; ++f)
        {
            const float* level0 = loader.mMipMaps[f].Level(0);
            ASSERT_NEAR(0.001f * (static_cast<float>(f) + 0.5f), level0[kN / 2], 1e-6f) << "frame " << f;
            ASSERT_NEAR(0.001f * (static_cast<float>(f) + 0.5f), loader.mMipMaps[f].Level(8)[kN / 2], 0.001f)
                << "frame " << f;
        }
    }
}

TEST(WavetableLoader, PathsThatAreNotRegularSoundFilesInsideTheSampleFoldersAreRefused)
{
    namespace fs = std::filesystem;
    const std::string folder = Scratch("a-folder.wav");
    ::mkdir(folder.c_str(), 0700);
    const std::string fifo = Scratch("a-fifo.wav");
    ::unlink(fifo.c_str());
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string text = Scratch("not-sound.wav");
    {
        std::FILE* f = std::fopen(text.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs("this is not a sound file\n", f);
        std::fclose(f);
    }
    const std::string shortFile = WriteTable("only-1000-samples.wav", {std::vector<float>(1000, 0.25f)});
    // A good table outside the sample folders, named directly, through a link and by a climb.
    const std::string inside = WriteTable("inside-table.wav", {NumberedFrames(2 * kN)});
    const std::string outside = testsupport::FreshScratchFolder("tables-elsewhere") + "/outside-table.wav";
    fs::copy_file(inside, outside);
    const std::string link = Scratch("table-link.wav");
    fs::remove(link);
    fs::create_symlink(outside, link);
    const std::string climb = Scratch(fs::relative(outside, fs::path(inside).parent_path()).string());

    for (const std::string& path : {folder, fifo, text, shortFile, Scratch("missing.wav"), outside, link, climb})
    {
        SCOPED_TRACE(path);
        WavetableLoader loader;
        loader.mPath.assign(path.begin(), path.end());
        std::vector<float> samples;
        std::uint32_t frames = 0;
        // A FIFO would block a reader forever: it must be refused, not opened.
        EXPECT_FALSE(loader.ReadWavetableFile(samples, frames));
        EXPECT_FALSE(loader.Load());
    }
    ::unlink(fifo.c_str());
}

TEST(WavetableLoader, LoadsOnItsWorkerAndTheOwnerSwapsWithoutBlocking)
{
    const std::string path = WriteTable("sixty-four-frames.wav", {NumberedFrames(64 * std::size_t(kN), 0.01f)});
    WavetableLoader loader;
    ASSERT_TRUE(WaitFor([] { return threads::CountNamed("Resource worker") >= 1; }));

    Owner owner(loader);
    ASSERT_TRUE(owner.Request(path));
    // The request returns at once; the owner's steps never wait for the load.
    const auto before = std::chrono::steady_clock::now();
    owner.Step();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    EXPECT_TRUE(owner.pending) << "the step returned before the sixty-four frames were computed";
    EXPECT_FALSE(owner.Request(path)) << "a second request must wait for the first";

    ASSERT_TRUE(owner.Finish());
    EXPECT_EQ(1, owner.installs);
    ASSERT_EQ(64u, owner.active.size());
    EXPECT_NEAR(0.01f * 10.5f, owner.active[10].Level(0)[kN / 2], 1e-5f);

    // The next load: the owner gives the old table back and the worker frees it.
    ASSERT_TRUE(owner.Request(""));
    ASSERT_TRUE(owner.Finish());
    ASSERT_EQ(4u, owner.active.size());
    ASSERT_TRUE(WaitFor([&] { return loader.mDiscardRequested.load() == 0; }));
    EXPECT_TRUE(loader.mMipMaps.empty());
    EXPECT_EQ(0u, loader.mMipMaps.capacity());
}

TEST(WavetableLoader, BadFilesKeepThePreviousTableAndLaterLoadsStillRun)
{
    const std::string good = WriteTable("good-two-frames.wav", {NumberedFrames(2 * std::size_t(kN), 0.1f)});
    const std::string bad = Scratch("bad-table.wav");
    {
        std::FILE* f = std::fopen(bad.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs("RIFF but nothing after it", f);
        std::fclose(f);
    }
    const std::string fifo = Scratch("loader-fifo.wav");
    ::unlink(fifo.c_str());
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

    WavetableLoader loader;
    Owner owner(loader);
    ASSERT_TRUE(owner.Request(good));
    ASSERT_TRUE(owner.Finish());
    ASSERT_EQ(2u, owner.active.size());
    const MipMapFrame* installed = owner.active.data();

    for (const std::string& path : {bad, fifo, Scratch("a-folder-for-the-loader"), good + ".missing"})
    {
        SCOPED_TRACE(path);
        ::mkdir(Scratch("a-folder-for-the-loader").c_str(), 0700);
        ASSERT_TRUE(owner.Request(path));
        ASSERT_TRUE(owner.Finish()) << "the worker must answer, not hang";
        EXPECT_EQ(installed, owner.active.data()) << "the previous table stays in place";
        EXPECT_NEAR(0.1f * 1.5f, owner.active[1].Level(0)[kN / 2], 1e-5f);
    }
    EXPECT_EQ(4, owner.failures);

    ASSERT_TRUE(owner.Request(""));
    ASSERT_TRUE(owner.Finish());
    EXPECT_EQ(4u, owner.active.size());
    ASSERT_TRUE(owner.Request(good));
    ASSERT_TRUE(owner.Finish());
    EXPECT_EQ(2u, owner.active.size());
    EXPECT_EQ(3, owner.installs);
    ::unlink(fifo.c_str());
}

TEST(WavetableLoader, TablesHoldingSamplesThatAreNotFiniteAreRefusedWithALoggedError)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    const std::string good = WriteTable("finite-table.wav", {NumberedFrames(2 * std::size_t(kN), 0.1f)});
    WavetableLoader loader;
    Owner owner(loader);
    ASSERT_TRUE(owner.Request(good));
    ASSERT_TRUE(owner.Finish());
    const MipMapFrame* installed = owner.active.data();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    int refused = 0;
    for (const float value : values)
    {
        std::vector<float> table = NumberedFrames(2 * std::size_t(kN), 0.1f);
        table[kN + 7] = value;
        const std::string path = WriteTable("not-finite-" + std::to_string(refused) + ".wav", {table});
        SCOPED_TRACE(path);
        ASSERT_TRUE(owner.Request(path));
        ASSERT_TRUE(owner.Finish());
        EXPECT_EQ(++refused, owner.failures);
        EXPECT_EQ(installed, owner.active.data()) << "the previous table stays in place";
        EXPECT_EQ(capture.LinesWith(path + "\": the file holds samples that are not finite").size(), 1u);
    }
}

TEST(WavetableLoader, ALoadWhileADiscardIsPendingReusesTheRecords)
{
    WavetableLoader loader;
    ASSERT_TRUE(loader.Load());
    ASSERT_EQ(4u, loader.mMipMaps.size());
    const MipMapFrame* records = loader.mMipMaps.data();
    // Both flags at once, as after an exchange that gave back a table and
    // asked for the next: the load clears the discard and reuses the records.
    loader.mPath.clear();
    loader.mDiscardRequested.exchange(1);
    loader.mLoadRequest.exchange(1);
    loader.Notify();
    ASSERT_TRUE(WaitFor([&] { return loader.mLoadRequest.load() == 0; }));
    EXPECT_EQ(0u, loader.mDiscardRequested.load());
    EXPECT_EQ(1u, loader.mLoadSucceeded.load());
    ASSERT_EQ(4u, loader.mMipMaps.size());
    EXPECT_EQ(records, loader.mMipMaps.data());
}

TEST(WavetableLoader, DestroyingDuringALoadWaitsForIt)
{
    const std::string path = WriteTable("big-table.wav", {NumberedFrames(256 * std::size_t(kN), 0.001f)});
    for (int round = 0; round < 2; ++round)
    {
        auto loader = std::make_unique<WavetableLoader>();
        Owner owner(*loader);
        ASSERT_TRUE(owner.Request(path));
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 25 * round));
        loader.reset();
    }
    EXPECT_TRUE(WaitFor([] { return threads::CountNamed("Resource worker") == 0; }));
}
TEST(WavetableLoader, TheProcessorStartsWithTheBuiltInTableAndSwapsInLoadedOnes)
{
    using namespace Quilvane::Processor;
    const std::string good = WriteTable("processor-three-frames.wav", {NumberedFrames(3 * std::size_t(kN), 0.1f)});
    vornaktest::VornakHost host;
    Vornak& engine = host.Engine();
    ASSERT_EQ(4u, engine.GetWavetables().GetWavetable(0).size());
    ASSERT_EQ(4u, engine.GetWavetables().GetWavetable(1).size());

    ASSERT_TRUE(host.SetData(kSynth1WavetableFilePathId, good).first);
    EXPECT_TRUE(host.SliceUntil([&] { return !host.Interface().IsBusy(); }));
    ASSERT_EQ(3u, engine.GetWavetables().GetWavetable(0).size());
    EXPECT_NEAR(0.1f * 2.5f, engine.GetWavetables().GetWavetable(0)[2].Level(0)[kN / 2], 1e-5f);
    EXPECT_EQ(4u, engine.GetWavetables().GetWavetable(1).size());

    // A bad path is answered, and the part keeps playing its table.
    ASSERT_TRUE(host.SetData(kSynth1WavetableFilePathId, harness::ScratchFolder()).first);
    EXPECT_TRUE(host.SliceUntil([&] { return !host.Interface().IsBusy(); }));
    EXPECT_EQ(3u, engine.GetWavetables().GetWavetable(0).size());

    // An empty path asks for the built-in table again.
    ASSERT_TRUE(host.SetData(kSynth1WavetableFilePathId, "").first);
    EXPECT_TRUE(host.SliceUntil([&] { return !host.Interface().IsBusy(); }));
    EXPECT_EQ(4u, engine.GetWavetables().GetWavetable(0).size());
}
TEST(WavetableLoader, ProcessorsInOneProcessShareTheBuiltInTableUntilTheyLoadOne)
{
    using namespace Quilvane::Processor;
    const std::vector<MipMapFrame>& shared = WavetableLoader::SharedBuiltInRecords();
    ASSERT_EQ(std::size_t(WavetableLoader::kBuiltInFrameCount), shared.size());
    vornaktest::VornakHost first;
    vornaktest::VornakHost second;
    for (Vornak* engine : {&first.Engine(), &second.Engine()})
        for (std::uint32_t part = 0; part < 2; ++part)
            EXPECT_EQ(shared.data(), engine->GetWavetables().GetWavetable(part).data()) << "part " << part;

    // A loaded table is the part's own; the shared one stays as it was.
    const std::string good = WriteTable("processor-shared-two-frames.wav", {NumberedFrames(2 * std::size_t(kN), 0.1f)});
    const float before = shared[1].Level(3)[100];
    ASSERT_TRUE(first.SetData(kSynth2WavetableFilePathId, good).first);
    EXPECT_TRUE(first.SliceUntil([&] { return !first.Interface().IsBusy(); }));
    ASSERT_EQ(2u, first.Engine().GetWavetables().GetWavetable(1).size());
    EXPECT_NE(shared.data(), first.Engine().GetWavetables().GetWavetable(1).data());
    EXPECT_EQ(shared.data(), first.Engine().GetWavetables().GetWavetable(0).data());
    EXPECT_EQ(shared.data(), second.Engine().GetWavetables().GetWavetable(1).data());
    EXPECT_EQ(before, shared[1].Level(3)[100]);
}
TEST(WavetableLoader, AnExceptionDuringALoadIsCaughtOnTheWorkerAndLaterLoadsRun)
{
    const std::string path = WriteTable("sixteen-frames.wav", {NumberedFrames(16 * std::size_t(kN), 0.01f)});
    WavetableLoader loader;
    Owner owner(loader);
    ASSERT_TRUE(owner.Request(""));
    ASSERT_TRUE(owner.Finish());
    ASSERT_EQ(4u, owner.active.size());

    // Sixteen frame records take more than a megabyte: that allocation fails.
    gFailAllocationsFrom.store(std::size_t(1) << 20);
    ASSERT_TRUE(owner.Request(path));
    const bool answered = owner.Finish();
    gFailAllocationsFrom.store(0);
    ASSERT_TRUE(answered) << "the worker must answer a failed load";
    EXPECT_EQ(1, owner.failures);
    EXPECT_EQ(4u, owner.active.size()) << "the previous table stays in place";

    ASSERT_TRUE(owner.Request(path));
    ASSERT_TRUE(owner.Finish());
    ASSERT_EQ(16u, owner.active.size());
    EXPECT_NEAR(0.01f * 7.5f, owner.active[7].Level(0)[kN / 2], 1e-5f);
    EXPECT_TRUE(threads::CountNamed("Resource worker") >= 1);
}
} // namespace

TEST(WavetableLoader, BetweenLoadsItsTaskRestsAndTheNextRequestStillLoads)
{
    const std::string path = WriteTable("rest-two-frames.wav", {NumberedFrames(2 * std::size_t(kN), 0.2f)});
    WavetableLoader loader;
    Owner owner(loader);
    ASSERT_TRUE(owner.Request(""));
    ASSERT_TRUE(owner.Finish());
    ASSERT_EQ(Quilvane::dsp::BackgroundTask::RunningCount(), 1);
    // Idle: the shared threads sleep (a 10 ms poll would wake one of them ten times).
    const auto switches = [] { return threads::ContextSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName); };
    std::uint64_t before = 0;
    ASSERT_TRUE(threads::SettledSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName,
                                                Quilvane::dsp::BackgroundTask::kThreadCount, before));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(switches(), before);

    // The next request wakes it: the two frames arrive.
    ASSERT_TRUE(owner.Request(path));
    ASSERT_TRUE(owner.Finish());
    ASSERT_EQ(2u, owner.active.size());
    EXPECT_NEAR(0.2f * 1.5f, owner.active[1].Level(0)[kN / 2], 1e-5f);
}
