// The plug-in through both command-line hosts at every block size a host may set, from one
// frame to the longest block, in real time and offline: each render plays the same notes at
// the same samples as the render in blocks of 512 frames, and none is silent. A note in the
// first block after an activation, and after a later deactivation and activation, is first
// heard at its frame plus the latency the plug-in reports, whatever frame of the engine's
// slice it falls on, and nothing played before the deactivation sounds on after it.

#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HostTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using namespace orvellatests;

/** A note's time in seconds as the hosts read it back to the frame: "%.17g" of frame / rate. */
std::string BlockTimeOf(std::int64_t frame, double rate)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(frame) / rate);
    return text;
}

/** The first frame from `from` on that is not +0 or -0 (the render's length when there is none). */
std::size_t FirstSoundOf(const testsupport::HostWav& wav, std::size_t from = 0)
{
    for (std::size_t frame = from; frame < wav.left.size(); ++frame)
        if (wav.left[frame] != 0.0f || wav.right[frame] != 0.0f)
            return frame;
    return wav.left.size();
}

double LevelOf(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

/** The frame a note at `frame` is first heard at, the latency `latency` later: the engine
    starts the note on its own frame, and its envelope's first sample is 0. */
std::size_t HeardAtFrame(std::int64_t frame, std::int64_t latency)
{
    return static_cast<std::size_t>(frame + latency + 1);
}

struct BlockHost
{
    const char* mName;
    const std::string& mTool;
    const std::string& mPlugin;
};

const BlockHost kBlockHosts[] = {{"VST3", kVst3Host, kBundle}, {"VST2", kVst2Host, kModule}};

/** The block sizes a host may set, from one frame to the longest block; offline (as a
    bounce) or in real time, each mode for blocks shorter and longer than 4096 frames. */
struct BlockSetting
{
    int mFrames;
    bool mOffline;
};
constexpr BlockSetting kHostBlockSizes[] = {{512, false}, {1, false},    {17, true},   {4096, false},
                                            {4097, true}, {8192, false}, {65536, true}};

// Two notes in 1.6 s: the first in the first block at every size, the second in a later
// block where the blocks are shorter than the second.
TEST(OrvellaHostBlocks, EveryBlockSizePlaysTheNotesOnTheSamplesOfThe512FrameRender)
{
    constexpr double kSeconds = 1.6;
    for (const BlockHost& host : kBlockHosts)
        for (const double rate : {44100.0, 48000.0, 96000.0})
        {
            SCOPED_TRACE(std::string(host.mName) + " at " + std::to_string(static_cast<int>(rate)) + " Hz");
            const std::string folder = testsupport::FreshScratchFolder(std::string("host-blocks-") + host.mName + "-" +
                                                                       std::to_string(static_cast<int>(rate)));
            const std::int64_t first = std::llround(0.05 * rate);
            const std::int64_t second = std::llround(1.2 * rate);
            std::string arguments = "render " + ShellQuote(host.mPlugin);
            for (const BlockSetting& block : kHostBlockSizes)
                arguments += std::string(&block == kHostBlockSizes ? "" : " --then") + " --rate " +
                             std::to_string(static_cast<int>(rate)) + " --block " + std::to_string(block.mFrames) +
                             (block.mOffline ? " --offline" : "") + " --seconds " + std::to_string(kSeconds) +
                             " --note " + BlockTimeOf(first, rate) + ":60:100:0.3 --note " + BlockTimeOf(second, rate) +
                             ":67:100:0.25 --out " + ShellQuote(folder + "/" + std::to_string(block.mFrames) + ".wav");
            const ToolRun run = RunTool(host.mTool, arguments, "host-blocks-home");
            ASSERT_EQ(run.mStatus, 0) << run.mOut.substr(0, 4000);
            const std::vector<testsupport::HostFields> renders = testsupport::HostRecords(run.mOut, "render");
            ASSERT_EQ(renders.size(), std::size(kHostBlockSizes)) << run.mOut.substr(0, 4000);

            const testsupport::HostWav reference = testsupport::ReadHostWav(folder + "/512.wav");
            ASSERT_EQ(reference.left.size(), static_cast<std::size_t>(std::llround(kSeconds * rate)));
            const std::int64_t latency = std::stoll(renders[0].at("latency"));
            ASSERT_GT(latency, 0);
            // The reference itself: each note first heard its latency after its frame.
            const std::size_t quiet = static_cast<std::size_t>(std::llround(1.1 * rate));
            EXPECT_EQ(FirstSoundOf(reference), HeardAtFrame(first, latency));
            EXPECT_EQ(FirstSoundOf(reference, quiet), HeardAtFrame(second, latency));
            const double level = LevelOf(reference.left);
            ASSERT_GT(level, 0.01) << "the reference is silent";

            for (std::size_t index = 1; index < std::size(kHostBlockSizes); ++index)
            {
                SCOPED_TRACE("blocks of " + std::to_string(kHostBlockSizes[index].mFrames) +
                             (kHostBlockSizes[index].mOffline ? " offline" : " in real time"));
                EXPECT_EQ(std::stoll(renders[index].at("latency")), latency);
                const testsupport::HostWav wav =
                    testsupport::ReadHostWav(folder + "/" + std::to_string(kHostBlockSizes[index].mFrames) + ".wav");
                ASSERT_EQ(wav.left.size(), reference.left.size());
                EXPECT_EQ(FirstSoundOf(wav), FirstSoundOf(reference));
                EXPECT_EQ(FirstSoundOf(wav, quiet), FirstSoundOf(reference, quiet));
                // The same sound, within the engine's smoothing: what differs lies 40 dB below it.
                std::vector<float> difference(wav.left.size());
                for (std::size_t frame = 0; frame < wav.left.size(); ++frame)
                    difference[frame] = wav.left[frame] - reference.left[frame];
                EXPECT_GT(LevelOf(wav.left), 0.9 * level) << "silent or quieter";
                EXPECT_LT(LevelOf(difference), 0.01 * level);
            }
        }
}

// One note at a frame of the first block after the host activates the plug-in, and the
// same note at the same frame of the first block after the host deactivates and activates
// it again (as at a restart of its audio device, or before an export), at 48 kHz. The
// frames lie on the engine's slices (48 frames here) and at several places inside them. A
// note still held when the host deactivates ends there: the first block after the
// activation is silent up to its own note.
TEST(OrvellaHostBlocks, ANoteInTheFirstBlockAfterEachActivationIsHeardItsLatencyAfterItsFrame)
{
    constexpr double kActivationRate = 48000.0;
    constexpr std::int64_t kReactivation = 49152; // 1.024 s, a block start at every size here
    // Held from 0.9 s over the deactivation.
    constexpr std::int64_t kHeldNote = 43200;
    const std::string folder = testsupport::FreshScratchFolder("host-blocks-activation");
    struct Case
    {
        int mBlock;
        std::int64_t mFrame;
    };
    std::vector<Case> cases;
    for (const int block : {64, 512, 4096})
        for (const std::int64_t frame : {0, 1, 10, 17, 29, 47, 960, 1001})
            cases.push_back({block, frame});
    std::string arguments = "render " + ShellQuote(kBundle);
    for (const Case& test : cases)
        arguments +=
            std::string(&test == &cases.front() ? "" : " --then") + " --rate 48000 --block " +
            std::to_string(test.mBlock) + " --seconds 1.2 --note " + BlockTimeOf(test.mFrame, kActivationRate) +
            ":60:100:0.05 --note " + BlockTimeOf(kHeldNote, kActivationRate) + ":64:100:0.3 --reactivate " +
            BlockTimeOf(kReactivation, kActivationRate) + " --note " +
            BlockTimeOf(kReactivation + test.mFrame, kActivationRate) + ":60:100:0.05 --out " +
            ShellQuote(folder + "/" + std::to_string(test.mBlock) + "-" + std::to_string(test.mFrame) + ".wav");
    const ToolRun run = RunTool(kVst3Host, arguments, "host-blocks-home");
    ASSERT_EQ(run.mStatus, 0) << run.mOut.substr(0, 4000);
    const std::vector<testsupport::HostFields> renders = testsupport::HostRecords(run.mOut, "render");
    ASSERT_EQ(renders.size(), cases.size()) << run.mOut.substr(0, 4000);
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        const Case& test = cases[index];
        SCOPED_TRACE("blocks of " + std::to_string(test.mBlock) + ", the note at frame " + std::to_string(test.mFrame));
        const std::int64_t latency = std::stoll(renders[index].at("latency"));
        ASSERT_GT(latency, 0);
        const testsupport::HostWav wav = testsupport::ReadHostWav(folder + "/" + std::to_string(test.mBlock) + "-" +
                                                                  std::to_string(test.mFrame) + ".wav");
        ASSERT_EQ(wav.left.size(), static_cast<std::size_t>(1.2 * kActivationRate));
        EXPECT_EQ(FirstSoundOf(wav), HeardAtFrame(test.mFrame, latency)) << "after the first activation";
        const std::vector<float> beforeDeactivation(wav.left.begin() + (kReactivation - 480),
                                                    wav.left.begin() + kReactivation);
        ASSERT_GT(LevelOf(beforeDeactivation), 1e-3) << "the held note sounds up to the deactivation";
        EXPECT_EQ(FirstSoundOf(wav, static_cast<std::size_t>(kReactivation)),
                  HeardAtFrame(kReactivation + test.mFrame, latency))
            << "after the second activation: silent up to its own note";
    }
}
} // namespace
