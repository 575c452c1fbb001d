// The convolution reverb with its engine: the wet signal against a direct
// convolution (workers and inline), resampling and decimation of the impulse,
// engine swaps while playing (crossfade and fade-out/fade-in, no allocation
// on the audio thread; offline, from the block after the path), refused and failed builds that keep the old response
// and stay retryable, a full hand-over queue, parameter rebuilds and the
// workers' shutdown.

#include "master/ConvoReverbWrapper.h"
#include "WaitUntil.h"
#include "master/ConvolutionReverb.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "ConvolutionReference.h"
#include "ModuleHarness.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "../../basictools/tests/LogLinesCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::dsp;
namespace fs = std::filesystem;

namespace
{
using Signal = std::vector<float>;

/** The content folder the module may read from, and one outside it. HOME and
    XDG_DATA_HOME point into the scratch folder, so the user's own folders
    are never looked at. */
struct Folders
{
    std::string content;
    std::string outside;
};

const Folders& TestFolders()
{
    static const Folders folders = [] {
        const std::string root = harness::ScratchFolder() + "/convolution-reverb-" + std::to_string(::getpid());
        ::setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        Folders f{root + "/xdg/Quilvane/Impulses", root + "/outside"};
        fs::create_directories(f.content);
        fs::create_directories(f.outside);
        fs::create_directories(root + "/home");
        return f;
    }();
    return folders;
}

std::string ContentFile(const std::string& name)
{
    return TestFolders().content + "/" + name;
}

/** A one-sample impulse of `gain` at `at`, zeros elsewhere. */
std::string WriteDelta(const std::string& path, float gain, std::size_t length = 64, std::size_t at = 0)
{
    const float rate = 48000.0f;
    Signal delta(length, 0.0f);
    delta[at] = gain;
    EXPECT_TRUE(harness::WriteWav(path, {delta}, rate)) << path;
    return path;
}

/** Runs sox; false when it is missing or fails. */
bool Sox(const std::string& arguments)
{
    return harness::ToolToCheckWith("sox") && std::system(("sox -q " + arguments + " 2>/dev/null").c_str()) == 0;
}

using convtest::Convolve;
using convtest::RelativeError;

Signal Noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    Signal x(n);
    for (float& v : x)
        v = d(random);
    return x;
}

Signal Sine(std::size_t n, double frequency, double rate, float amplitude = 0.5f)
{
    Signal x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return x;
}

bool WaitFor(const std::function<bool()>& done, double seconds = 30.0)
{
    return waittest::WaitUntil(done, seconds);
}

/** Hands a path to the module as the data-parameter handler does. */
void SendPath(ConvolutionReverb& reverb, const std::string& path, float rate)
{
    reverb.SetImpulsePath(path.data(), path.size(), false, true, rate);
}

/** Drives the module block by block as its owner does and keeps both outputs;
    counts what the audio thread allocates in the module's passes. */
class Driver
{
public:
    /** `inputs` channels (1 or 2), two outputs; offline renders compute every
        partition inline. */
    Driver(ConvolutionReverb& reverb, std::uint32_t block, std::uint32_t inputs, bool offline)
        : mReverb(reverb), mBlock(block), mInputs(inputs), mOffline(offline), mIn(2, Signal(block, 0.0f)),
          mOut(2, Signal(block, 0.0f))
    {
        // Room for every render here, so that growing never allocates while
        // a test makes large allocations fail.
        for (Signal& channel : out)
            channel.reserve(1u << 19);
    }

    /** Renders `frames` (a multiple of the block) from source(index, channel). */
    void Run(std::size_t frames, const std::function<float(std::size_t, std::uint32_t)>& source,
             bool waitForWorkers = false)
    {
        for (std::size_t done = 0; done < frames; done += mBlock)
            Block(source, waitForWorkers);
    }

    /** Renders blocks (pausing a little between them, as real time would)
        until the module has finished a build after `buildsBefore`. */
    bool RunUntilBuilt(std::uint64_t buildsBefore, const std::function<float(std::size_t, std::uint32_t)>& source)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (mReverb.GetBuildCount() <= buildsBefore)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Block(source, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The hand-over is queued before the build counts as done: the next
        // block installs it.
        Block(source, false);
        return true;
    }

    void Block(const std::function<float(std::size_t, std::uint32_t)>& source, bool waitForWorkers)
    {
        for (std::uint32_t c = 0; c < mInputs; ++c)
            for (std::uint32_t j = 0; j < mBlock; ++j)
                mIn[c][j] = source(position + j, c);
        if (waitForWorkers)
            WaitFor([&] { return mReverb.GetPendingJobCount() == 0; });
        float* inputs[2] = {mIn[0].data(), mInputs > 1 ? mIn[1].data() : nullptr};
        float* outputs[2] = {mOut[0].data(), mOut[1].data()};
        ProcessContext context;
        context.inputs = inputs;
        context.inputCount = mInputs;
        context.outputs = outputs;
        context.outputCount = 2;
        context.frameCount = mBlock;
        context.offline = mOffline ? 1 : 0;
        allocations += CountAllocations([&] { RunModule(mReverb, context); });
        for (std::uint32_t c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), mOut[c].begin(), mOut[c].end());
        position += mBlock;
    }

    std::vector<Signal> out{Signal(), Signal()};
    std::size_t position = 0;
    int allocations = 0;

private:
    ConvolutionReverb& mReverb;
    std::uint32_t mBlock;
    std::uint32_t mInputs;
    bool mOffline;
    std::vector<Signal> mIn;
    std::vector<Signal> mOut;
};

float Dc(std::size_t, std::uint32_t)
{
    return 0.5f;
}

/** A fully wet reverb prepared with an impulse. */
void PrepareWith(ConvolutionReverb& reverb, const std::string& path, float rate, std::uint32_t block)
{
    reverb.SetParameter(ConvolutionReverb::kWet, 1.0f);
    reverb.SetImpulsePath(path.data(), path.size(), false, true, 0.0f);
    reverb.Prepare(block, rate);
}

/** A fully wet reverb at 48 kHz, blocks of 256, playing DC (0.5) through a
    response, with a given fade time and fade behaviour. */
struct PlayingDc
{
    PlayingDc(const std::string& path, float fadeSeconds, float fadeBehaviour = 0.0f, bool offline = true)
        : driver(reverb, 256, 2, offline)
    {
        reverb.SetParameterValue(ConvolutionReverb::kEngineCrossfadeDuration, fadeSeconds);
        reverb.SetParameterValue(ConvolutionReverb::kImpulseFadeBehaviour, fadeBehaviour);
        PrepareWith(reverb, path, 48000.0f, 256);
        driver.Run(512, Dc);
    }

    /** Sends a path and plays on until its build has finished. */
    bool Send(const std::string& path)
    {
        const std::uint64_t builds = reverb.GetBuildCount();
        SendPath(reverb, path, 48000.0f);
        return driver.RunUntilBuilt(builds, Dc);
    }

    /** Plays on `blocks` blocks; answers where they start in the outputs. */
    std::size_t Play(std::size_t blocks)
    {
        const std::size_t from = driver.out[0].size();
        driver.Run(256 * blocks, Dc);
        return from;
    }

    ConvolutionReverb reverb{""};
    Driver driver;
};

/** The largest change from one sample to the next. */
double LargestStep(const Signal& x, std::size_t from = 1)
{
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < x.size(); ++i)
        step = std::max(step, double(std::fabs(x[i] - x[i - 1])));
    return step;
}
} // namespace

// ---------------------------------------------------------------------------

TEST(ConvolutionReverbEngine, TheWetSignalIsTheDirectConvolutionWithNoLatency)
{
    // A 0.3 s stereo noise response: head, 1024- and 4096-sample partitions.
    const std::string path = ContentFile("noise.wav");
    SKIP_WITHOUT_TOOL("sox");
    ASSERT_TRUE(Sox("-n -r 48000 -c 2 -b 32 -e floating-point '" + path +
                    "' synth 0.3 whitenoise pinknoise vol 0.5 fade q 0 0.3 0.3"));
    EXPECT_EQ("14400", harness::CommandOutput("soxi -s '" + path + "'").substr(0, 5));
    ConvolutionReverb::Channel left, right;
    float fileRate = 0.0f;
    ASSERT_TRUE(ConvolutionReverb::ReadImpulseFile(path, left, right, fileRate));
    ASSERT_NE(left, right) << "the two channels carry different responses";

    const std::size_t frames = 16384;
    const Signal x[2] = {Noise(frames, 7), Noise(frames, 8)};
    const Signal leftWant = Convolve(x[0], left, frames);
    const Signal rightWant[2] = {Convolve(x[0], right, frames), Convolve(x[1], right, frames)};
    struct Case
    {
        bool offline;
        std::uint32_t inputs;
    };
    for (const Case& c : {Case{false, 2}, Case{true, 2}, Case{false, 1}, Case{true, 1}})
    {
        SCOPED_TRACE(::testing::Message() << (c.offline ? "inline" : "workers") << ", inputs " << c.inputs);
        ConvolutionReverb reverb("");
        PrepareWith(reverb, path, 48000.0f, 256);
        ASSERT_NE(nullptr, reverb.GetCurrentEngine());
        EXPECT_EQ(path, reverb.GetCurrentPath());
        EXPECT_EQ(1u, reverb.GetCurrentEngine()->engine.GetWorkerCount());

        Driver driver(reverb, 256, c.inputs, c.offline);
        driver.Run(
            frames, [&](std::size_t i, std::uint32_t ch) { return x[ch][i]; }, !c.offline);
        EXPECT_LT(RelativeError(driver.out[0], leftWant), 1e-4);
        EXPECT_LT(RelativeError(driver.out[1], rightWant[c.inputs - 1]), 1e-4);
        EXPECT_EQ(0, driver.allocations);
    }
}

TEST(ConvolutionReverbEngine, AResponseAtAnotherRateIsResampledToTheScaledLengthAndLevel)
{
    // 4800 samples of a 1 kHz sine at 48 kHz, played at 44.1 kHz: ratio
    // 0.91875, so 4410 samples, 1 kHz still, the gain raised by 1 / 0.91875.
    const std::string path = ContentFile("sine48k.wav");
    SKIP_WITHOUT_TOOL("sox");
    ASSERT_TRUE(Sox("-n -r 48000 -c 1 -b 32 -e floating-point '" + path + "' synth 0.1 sine 1000 vol 0.5"));
    ConvolutionReverb reverb("");
    PrepareWith(reverb, path, 44100.0f, 512);
    ASSERT_NE(nullptr, reverb.GetCurrentEngine());

    Driver driver(reverb, 512, 1, true);
    driver.Run(8192, [](std::size_t i, std::uint32_t) { return i == 0 ? 1.0f : 0.0f; });
    const Signal& response = driver.out[0];
    EXPECT_GT(harness::Peak(response, 4390, 20), 0.1) << "the response reaches sample 4409";
    EXPECT_LT(harness::Peak(response, 4410), 1e-4) << "and ends there";
    EXPECT_NEAR(1000.0,
                harness::ZeroCrossingFrequency(Signal(response.begin() + 100, response.begin() + 4300), 44100.0), 5.0);
    EXPECT_NEAR(0.5 / 0.91875, harness::Peak(response, 100, 4200), 0.02);
    EXPECT_EQ(response, driver.out[1]) << "a mono response serves both channels";
}

TEST(ConvolutionReverbEngine, AboveFortyEightKilohertzTheEngineRunsDecimated)
{
    // A delta at 48 kHz: decimated by f the engine runs at 48 kHz on the
    // response as it is; undecimated it is resampled up. Either way a 1 kHz
    // tone passes at its level and pitch. (The delta sits a little into the
    // response, so that resampling keeps its whole band-limited shape.)
    const std::string path = WriteDelta(ContentFile("delta48k.wav"), 1.0f, 1024, 100);
    struct Case
    {
        float rate;
        std::uint32_t block;
        std::uint32_t factor;
    };
    for (const Case& c : {Case{96000.0f, 512, 2}, Case{96000.0f, 500, 0}, Case{192000.0f, 512, 4}})
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, block " << c.block);
        ConvolutionReverb reverb("");
        PrepareWith(reverb, path, c.rate, c.block);
        ASSERT_NE(nullptr, reverb.GetCurrentEngine());
        EXPECT_EQ(c.factor, reverb.GetCurrentEngine()->decimation);
        EXPECT_EQ(c.factor, reverb.mDecimation.load());
        const std::uint32_t divisor = c.factor != 0 ? c.factor : 1;
        // Head only: the whole response, at the engine's rate.
        EXPECT_EQ(std::uint64_t(1024 * c.rate / 48000.0f / float(divisor)),
                  reverb.GetCurrentEngine()->engine.GetTapCount());

        const std::size_t frames = static_cast<std::size_t>(c.rate / 10) / c.block * c.block;
        const Signal tone = Sine(frames, 1000.0, c.rate);
        Driver driver(reverb, c.block, 1, true);
        driver.Run(frames, [&](std::size_t i, std::uint32_t) { return tone[i]; });
        const Signal tail(driver.out[0].begin() + frames / 2, driver.out[0].end());
        EXPECT_NEAR(1000.0, harness::ZeroCrossingFrequency(tail, c.rate), 5.0);
        // Within the 1 dB ripple of the reduced-rate filters.
        EXPECT_NEAR(1.0, harness::Rms(tail) / harness::Rms(tone, frames / 2), 0.13);
        // The image of the tone around the engine's rate stays far down.
        const double image = harness::DftMagnitude(tail, 48000.0 - 1000.0, c.rate);
        EXPECT_LT(harness::PowerDb(image * image / std::pow(harness::DftMagnitude(tail, 1000.0, c.rate), 2)), -60.0);
    }
}

TEST(ConvolutionReverbEngine, ANewResponseWhilePlayingFadesInWithoutAllocatingOnTheAudioThread)
{
    // DC through +1 then -1: the output moves from 0.5 to -0.5 at the rate
    // the 50 ms fade allows (crossfade), or down to 0 and back up (fade-out,
    // fade-in), never in a step.
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    const std::string minus = WriteDelta(ContentFile("minus.wav"), -1.0f);
    const double fadeSamples = 0.05 * 48000.0;
    struct Case
    {
        float behaviour;
        double largestStep;
        double fadeLength;
    };
    for (const Case& c : {Case{0.0f, 1.0 / fadeSamples, fadeSamples}, Case{1.0f, 0.5 / fadeSamples, 2 * fadeSamples}})
    {
        SCOPED_TRACE(::testing::Message() << "fade behaviour " << c.behaviour);
        PlayingDc playing(plus, 0.05f, c.behaviour, false);
        EXPECT_NEAR(0.5, playing.driver.out[0].back(), 1e-6);
        ASSERT_TRUE(playing.Send(minus));
        EXPECT_EQ(minus, playing.reverb.GetCurrentPath());
        playing.Play(40);

        for (const Signal& channel : playing.driver.out)
        {
            EXPECT_NEAR(-0.5, channel.back(), 1e-6);
            EXPECT_LT(LargestStep(channel, 64), c.largestStep * 1.01 + 1e-6);
            const auto fading =
                std::count_if(channel.begin() + 64, channel.end(), [](float v) { return std::fabs(v) < 0.49f; });
            EXPECT_GT(double(fading), 0.9 * c.fadeLength);
            EXPECT_LT(double(fading), 1.1 * c.fadeLength);
        }
        EXPECT_EQ(0, playing.driver.allocations) << "built on the worker, installed without allocating";
    }
}

TEST(ConvolutionReverbEngine, OfflineAResponseSentIsPlayedFromTheNextBlockHoweverFastTheBlocksCome)
{
    // DC through +1, then -0.25 sent between two blocks played back to back
    // with no pause: offline the next block already crosses over to it (a
    // fade of one sample), as an export right after a restore needs.
    const std::string plus = WriteDelta(ContentFile("offline-plus.wav"), 1.0f);
    const std::string quarter = WriteDelta(ContentFile("offline-quarter.wav"), -0.25f);
    PlayingDc playing(plus, 0.0f, 0.0f, true);
    EXPECT_NEAR(0.5, playing.driver.out[0].back(), 1e-6);
    SendPath(playing.reverb, quarter, 48000.0f);
    const std::size_t from = playing.Play(1);
    EXPECT_EQ(quarter, playing.reverb.GetCurrentPath());
    for (const Signal& channel : playing.driver.out)
    {
        EXPECT_NEAR(-0.125, channel[from + 128], 1e-6);
        EXPECT_NEAR(-0.125, channel.back(), 1e-6);
    }
}

TEST(ConvolutionReverbEngine, AResponseArrivingDuringACrossfadeWaitsAndThenCrossfadesIn)
{
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    const std::string half = WriteDelta(ContentFile("half.wav"), 0.5f);
    const std::string minus = WriteDelta(ContentFile("minus.wav"), -1.0f);
    PlayingDc playing(plus, 0.05f);
    ConvolutionReverb& reverb = playing.reverb;

    // Both are built before the audio thread sees either: the first starts a
    // crossfade, the second waits as pending, then crossfades in after it.
    const std::uint64_t builds = reverb.GetBuildCount();
    SendPath(reverb, half, 48000.0f);
    playing.Play(1);
    SendPath(reverb, minus, 48000.0f);
    playing.Play(1);
    ASSERT_TRUE(WaitFor([&] { return reverb.GetBuildCount() >= builds + 2; }));
    playing.Play(40);

    const Signal& out = playing.driver.out[0];
    EXPECT_NEAR(-0.5, out.back(), 1e-6);
    EXPECT_LT(LargestStep(out, 64), 1.0 / 2400.0 + 1e-6);
    // 0.5 -> 0.25 and 0.25 -> -0.5, one crossfade after the other.
    const auto fading = std::count_if(out.begin() + 64, out.end(), [](float v) { return std::fabs(v) < 0.49f; });
    EXPECT_GT(double(fading), 0.9 * 4800.0);
    EXPECT_LT(double(fading), 1.1 * 4800.0);
}

TEST(ConvolutionReverbEngine, ARefusedOrFailedBuildKeepsTheResponseAndTheSamePathCanBeRetried)
{
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    const std::string outside = WriteDelta(TestFolders().outside + "/elsewhere.wav", -1.0f);
    const std::string link = ContentFile("link-to-elsewhere.wav");
    fs::remove(link);
    fs::create_symlink(outside, link);
    const std::string notSound = ContentFile("notes.wav");
    std::ofstream(notSound) << "not a sound file\n";
    const std::string late = ContentFile("arrives-later.wav");
    fs::remove(late);

    PlayingDc playing(plus, 0.01f);
    const std::vector<Signal>& out = playing.driver.out;

    const std::string refused[] = {
        late,                                                      // missing
        outside,                                                   // outside the folders
        link,                                                      // a link leading outside
        TestFolders().content + "/../../../outside/elsewhere.wav", // climbing out
        TestFolders().content,                                     // a folder
        notSound,                                                  // unreadable
    };
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(playing.Send(path));
        const std::size_t from = playing.Play(4);
        EXPECT_EQ(plus, playing.reverb.GetCurrentPath());
        EXPECT_NEAR(0.5, harness::Mean(out[0], from), 1e-6) << "the old response plays on";
        EXPECT_LT(harness::Peak(out[1], from) - 0.5, 1e-6);
    }

    // The missing file appears: the same path now builds.
    WriteDelta(late, -1.0f);
    ASSERT_TRUE(playing.Send(late));
    playing.Play(10);
    EXPECT_EQ(late, playing.reverb.GetCurrentPath());
    EXPECT_NEAR(-0.5, out[0].back(), 1e-6);

    // Sent once more with nothing changed, it builds nothing new.
    const ConvolutionReverb::Convolver* installed = playing.reverb.GetCurrentEngine();
    ASSERT_TRUE(playing.Send(late));
    playing.Play(4);
    EXPECT_EQ(installed, playing.reverb.GetCurrentEngine());
}

TEST(ConvolutionReverbEngine, AFloatResponseHoldingNaNOrInfinityIsRefusedWithAnErrorNamingTheFile)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    PlayingDc playing(plus, 0.01f);
    const std::vector<Signal>& out = playing.driver.out;
    const struct
    {
        const char* name;
        float bad;
        std::size_t channels;
    } cases[] = {
        {"nan-mono.wav", std::numeric_limits<float>::quiet_NaN(), 1},
        {"inf-stereo.wav", std::numeric_limits<float>::infinity(), 2},
        {"minus-inf-stereo.wav", -std::numeric_limits<float>::infinity(), 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A usable response but for one sample, in the last channel.
        std::vector<Signal> channels(c.channels, Signal(64, 0.0f));
        channels[0][0] = -1.0f;
        channels.back()[17] = c.bad;
        const std::string path = ContentFile(c.name);
        ASSERT_TRUE(harness::WriteWav(path, channels, 48000.0f));
        ASSERT_TRUE(playing.Send(path));
        const std::size_t from = playing.Play(4);
        EXPECT_EQ(plus, playing.reverb.GetCurrentPath());
        EXPECT_NEAR(0.5, harness::Mean(out[0], from), 1e-6) << "the old response plays on";
        EXPECT_TRUE(harness::AllFinite(out[0]) && harness::AllFinite(out[1]));
        const std::vector<std::string> lines = capture.LinesWith(path);
        EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                      return line.find("error") != std::string::npos && line.find("not finite") != std::string::npos;
                  }));
    }
}

TEST(ConvolutionReverbEngine, MemoryRunningOutWhileBuildingKeepsTheResponse)
{
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    const std::string longer = ContentFile("long-minus.wav");
    WriteDelta(longer, -1.0f, 20000);
    PlayingDc playing(plus, 0.01f);

    allocationcounting::gFailAllocationsFrom = 64 * 1024;
    const bool built = playing.Send(longer);
    allocationcounting::gFailAllocationsFrom = 0;
    ASSERT_TRUE(built);
    const std::size_t from = playing.Play(4);
    EXPECT_EQ(plus, playing.reverb.GetCurrentPath());
    EXPECT_NEAR(0.5, harness::Mean(playing.driver.out[0], from), 1e-6);

    ASSERT_TRUE(playing.Send(longer));
    playing.Play(10);
    EXPECT_EQ(longer, playing.reverb.GetCurrentPath());
    EXPECT_NEAR(-0.5, playing.driver.out[0].back(), 1e-6);
}

TEST(ConvolutionReverbEngine, AResponseDroppedByAFullHandOverQueueIsLoggedOnceAndStaysRetryable)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i)
        paths.push_back(WriteDelta(ContentFile("queued-" + std::to_string(i) + ".wav"), 1.0f - 0.1f * float(i)));
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    ConvolutionReverb reverb("");
    PrepareWith(reverb, plus, 48000.0f, 256);

    // Control passes without audio passes: the hand-overs pile up in the
    // audio queue, which takes ten.
    Signal in(256, 0.5f), out0(256), out1(256);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 2;
    context.outputs = outputs;
    context.outputCount = 2;
    context.frameCount = 256;
    for (const std::string& path : paths)
    {
        const std::uint64_t builds = reverb.GetBuildCount();
        SendPath(reverb, path, 48000.0f);
        reverb.ControlPass(context);
        ASSERT_TRUE(WaitFor([&] { return reverb.GetBuildCount() > builds; }));
    }
    EXPECT_EQ(paths[9], reverb.GetCurrentPath()) << "the eleventh is not reported as loaded";
    EXPECT_EQ(1u, capture.LinesWith("dropped").size());

    // The audio thread takes the ten; the eleventh path, sent again, builds.
    RunModule(reverb, context);
    const std::uint64_t builds = reverb.GetBuildCount();
    SendPath(reverb, paths[10], 48000.0f);
    RunModule(reverb, context);
    ASSERT_TRUE(WaitFor([&] { return reverb.GetBuildCount() > builds; }));
    EXPECT_EQ(paths[10], reverb.GetCurrentPath());
    EXPECT_EQ(1u, capture.LinesWith("dropped").size());
}

TEST(ConvolutionReverbEngine, ImpulseParameterChangesRebuildAtOnceOrOncePerPollingPeriod)
{
    const std::string plus = WriteDelta(ContentFile("plus.wav"), 1.0f);
    {
        // Behaviour 0: -6 dB of "IRGain" rebuilds at once and halves the output.
        PlayingDc playing(plus, 0.01f);
        const std::uint64_t builds = playing.reverb.GetBuildCount();
        playing.reverb.SetParameterValue(ConvolutionReverb::kIRGain, -6.0f);
        ASSERT_TRUE(playing.driver.RunUntilBuilt(builds, Dc));
        playing.Play(10);
        EXPECT_NEAR(0.5 * std::pow(10.0, -6.0 / 20.0), playing.driver.out[0].back(), 1e-4);
    }
    {
        // Behaviour 1, 100 ms polling: a sweep over 0.5 s rebuilds about
        // once per period, not once per change.
        ConvolutionReverb reverb("");
        reverb.SetParameterValue(ConvolutionReverb::kImpulseUpdateBehaviour, 1.0f);
        reverb.SetParameterValue(ConvolutionReverb::kImpulseUpdatePollingTime, 100.0f);
        PrepareWith(reverb, plus, 48000.0f, 256);
        EXPECT_EQ(4800u, reverb.GetPollingInterval());
        const std::uint64_t builds = reverb.GetBuildCount();
        Driver driver(reverb, 256, 2, true);
        for (int k = 0; k < 94; ++k)
        {
            reverb.SetParameterValue(ConvolutionReverb::kIRGain, -0.1f * float(k + 1));
            driver.Block(Dc, false);
        }
        ASSERT_TRUE(WaitFor([&] { return reverb.GetBuildCount() >= builds + 4; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::uint64_t rebuilt = reverb.GetBuildCount() - builds;
        EXPECT_GE(rebuilt, 4u);
        EXPECT_LE(rebuilt, 5u);
    }
}

TEST(ConvolutionReverbEngine, InsideTheMasterReverbWrapperThePreparedResponseIsBuiltOnceAndPlays)
{
    // The wrapper's prepare hands the stored path back at the new rate; the
    // child's own prepare has built it already, so the first blocks must not
    // restart the reverberation with a second build. (The wrapper's stretch
    // of 0.5 resamples the response: its delta sits away from the edge.)
    const std::string plus = WriteDelta(ContentFile("plus-inside.wav"), 1.0f, 1024, 100);
    Quilvane::engine::ConvoReverbWrapper<false> wrapper;
    ConvolutionReverb& reverb = wrapper.GetConvolution();
    reverb.SetImpulsePath(plus.data(), plus.size(), false, true, 0.0f);
    harness::RenderSpec settings;
    settings.frames = 256 * 10;
    settings.blockSize = 256;
    settings.inputs = {{Signal(1, 0.5f), false}, {Signal(1, 0.5f), false}};
    const auto out = harness::Render(
        wrapper, {harness::Value(decltype(wrapper)::kFirstOwn + decltype(wrapper)::kDryWetInternal, 1.0f)}, settings);
    EXPECT_EQ(0u, reverb.GetQueuedBuildCount());
    EXPECT_EQ(1u, reverb.GetBuildCount());
    EXPECT_EQ(plus, reverb.GetCurrentPath());
    EXPECT_NEAR(0.5, out[0].back(), 1e-3);
    EXPECT_NEAR(0.5, out[1].back(), 1e-3);
}

TEST(ConvolutionReverbEngine, StoppingTheWorkersEndsEveryThreadOfTheModule)
{
    const std::string path = ContentFile("noise-for-threads.wav");
    SKIP_WITHOUT_TOOL("sox");
    ASSERT_TRUE(Sox("-n -r 48000 -c 2 -b 32 -e floating-point '" + path + "' synth 0.1 whitenoise vol 0.5"));
    const std::size_t resourceWorkers = threads::CountNamed("Resource worker");
    const std::size_t engineWorkers = threads::CountNamed("ConvoEngine");
    ConvolutionReverb reverb("");
    PrepareWith(reverb, path, 48000.0f, 256);
    // The resource manager's task starts the shared background threads when
    // no other task runs; the engine has a worker of its own.
    const std::size_t sharedWorkers =
        resourceWorkers == 0 ? std::size_t(Quilvane::dsp::BackgroundTask::kThreadCount) : resourceWorkers;
    ASSERT_TRUE(WaitFor([&] {
        return threads::CountNamed("Resource worker") == sharedWorkers &&
               threads::CountNamed("ConvoEngine") == engineWorkers + 1;
    }));
    reverb.Terminate();
    EXPECT_EQ(resourceWorkers, threads::CountNamedWhenAt("Resource worker", resourceWorkers));
    EXPECT_EQ(engineWorkers, threads::CountNamedWhenAt("ConvoEngine", engineWorkers));
}

TEST(ConvolutionReverbEngine, AReplacedEngineIsFreedOnTheWorkerWhichRestsBetweenBuilds)
{
    const std::string plus = WriteDelta(ContentFile("rest-plus.wav"), 1.0f);
    const std::string minus = WriteDelta(ContentFile("rest-minus.wav"), -1.0f);
    PlayingDc playing(plus, 0.01f);
    const std::vector<Signal>& out = playing.driver.out;
    ASSERT_TRUE(playing.Send(minus));
    playing.Play(10);
    EXPECT_NEAR(-0.5, out[0].back(), 1e-6);
    // Faded out, the first engine is freed on the worker.
    EXPECT_TRUE(WaitFor([&] {
        playing.Play(1);
        return playing.reverb.HeldEngineCount() == 1;
    }));

    // Between builds the worker takes no round: blocks wake no thread (a 10 ms poll would wake
    // one ten times here).
    ASSERT_EQ(Quilvane::dsp::BackgroundTask::RunningCount(), 1);
    std::uint64_t switches = 0;
    ASSERT_TRUE(threads::SettledSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName,
                                                Quilvane::dsp::BackgroundTask::kThreadCount, switches));
    for (int block = 0; block < 10; ++block)
    {
        playing.Play(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(threads::ContextSwitchesOfNamed(Quilvane::dsp::BackgroundTask::kThreadName), switches);

    // The next build still comes, and the engine it replaces goes.
    ASSERT_TRUE(playing.Send(plus));
    playing.Play(10);
    EXPECT_NEAR(0.5, out[0].back(), 1e-6);
    EXPECT_TRUE(WaitFor([&] {
        playing.Play(1);
        return playing.reverb.HeldEngineCount() == 1;
    }));
}
