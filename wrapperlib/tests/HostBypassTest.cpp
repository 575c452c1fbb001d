// The host's bypass fade on the outputs of a block: a straight 10 ms line to
// silence and back, exact silence in between, nothing for another parameter.

#include "Params/ParamValue.h"
#include "Processing/HostBypass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace Quilvane::WrapperLib;
namespace Vst = Steinberg::Vst;

constexpr std::uint32_t kSwitch = 7;
constexpr double kRate = 48000.0;
constexpr int kFadeFrames = 480; // 10 ms

/** Stereo blocks of a constant 1.0 through the fade; the left channel of every block, joined. */
std::vector<float> RunBlocks(HostBypass& bypass, int blocks, int frames = 64)
{
    std::vector<float> joined;
    for (int block = 0; block < blocks; ++block)
    {
        std::vector<float> left(static_cast<std::size_t>(frames), 1.0f);
        std::vector<float> right(static_cast<std::size_t>(frames), 1.0f);
        float* channels[2] = {left.data(), right.data()};
        Vst::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        Vst::ProcessData data{};
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &bus;
        bypass.Apply(data);
        EXPECT_EQ(left, right) << "both channels fade alike";
        joined.insert(joined.end(), left.begin(), left.end());
    }
    return joined;
}

class HostBypassFade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBypass.SetSampleRate(kRate);
        mBypass.Bind(kSwitch, false);
    }
    HostBypass mBypass;
};
} // namespace

TEST_F(HostBypassFade, FadesOutInTenMillisecondsThenStaysSilentAndFadesBackIn)
{
    EXPECT_EQ(RunBlocks(mBypass, 2), std::vector<float>(128, 1.0f)) << "off: untouched";

    mBypass.ParamChanged(kSwitch, ParamValue(1.0f), 0);
    const std::vector<float> out = RunBlocks(mBypass, 12);
    for (int i = 0; i < kFadeFrames - 1; ++i)
        EXPECT_NEAR(out[static_cast<std::size_t>(i)],
                    1.0f - static_cast<float>(i + 1) / static_cast<float>(kFadeFrames), 1e-4f)
            << i;
    for (std::size_t i = kFadeFrames; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(mBypass.GetGain(), 0.0f);

    mBypass.ParamChanged(kSwitch, ParamValue(0.0f), 0);
    const std::vector<float> back = RunBlocks(mBypass, 12);
    for (int i = 0; i < kFadeFrames - 1; ++i)
        EXPECT_NEAR(back[static_cast<std::size_t>(i)], static_cast<float>(i + 1) / static_cast<float>(kFadeFrames),
                    1e-4f)
            << i;
    for (std::size_t i = kFadeFrames; i < back.size(); ++i)
        ASSERT_EQ(back[i], 1.0f) << i;
}

TEST_F(HostBypassFade, ASwitchBackMidwayTurnsTheFadeAroundWithoutAJump)
{
    mBypass.ParamChanged(kSwitch, ParamValue(1.0f), 0);
    const std::vector<float> out = RunBlocks(mBypass, 2); // 128 frames down
    mBypass.ParamChanged(kSwitch, ParamValue(0.0f), 0);
    const std::vector<float> back = RunBlocks(mBypass, 1);
    EXPECT_NEAR(back.front(), out.back() + 1.0f / kFadeFrames, 1e-4f);
}

TEST_F(HostBypassFade, AnotherParameterOrNoSwitchLeavesTheOutputsAlone)
{
    mBypass.ParamChanged(kSwitch + 1, ParamValue(1.0f), 0);
    EXPECT_FALSE(mBypass.IsOn());
    EXPECT_EQ(RunBlocks(mBypass, 1), std::vector<float>(64, 1.0f));

    HostBypass unbound;
    unbound.Bind(HostBypass::kNoParameter, true);
    EXPECT_FALSE(unbound.IsOn());
    EXPECT_EQ(RunBlocks(unbound, 1), std::vector<float>(64, 1.0f));
}

TEST_F(HostBypassFade, BoundWhileOnStartsSilentWithoutAFade)
{
    mBypass.Bind(kSwitch, true);
    EXPECT_EQ(RunBlocks(mBypass, 1), std::vector<float>(64, 0.0f));
}

// Each block reports what the bypass wrote: nothing while playing, the fade's gains while
// it moves (the block where it reaches silence holds -0 where a sample was negative),
// and +0 in every sample of every bus once bypassed, which lets the wrapper's clip be
// skipped; the fade back is reported as written until it is over.
TEST_F(HostBypassFade, ReportsWhatItWroteAndOnlyBlocksOfPositiveZeroAsSilenced)
{
    using Written = HostBypass::Written;
    struct Row
    {
        const char* mCause;
        int mSwitch; // -1: left as it is
        int mBlocks;
        Written mWritten;
    };
    // Blocks of 64 frames; a fade takes 480 frames, 7.5 blocks.
    const Row rows[] = {
        {"playing", -1, 2, Written::kNothing},   {"switched on", 1, 8, Written::kFaded},
        {"bypassed", -1, 3, Written::kSilenced}, {"switched on again", 1, 1, Written::kSilenced},
        {"switched off", 0, 8, Written::kFaded}, {"playing again", -1, 2, Written::kNothing},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        if (row.mSwitch >= 0)
            mBypass.ParamChanged(kSwitch, ParamValue(static_cast<float>(row.mSwitch)), 0);
        for (int block = 0; block < row.mBlocks; ++block)
        {
            SCOPED_TRACE(block);
            // A stereo bus and a mono one of samples of both signs.
            std::vector<float> samples[3];
            for (std::vector<float>& channel : samples)
                for (int i = 0; i < 64; ++i)
                    channel.push_back(i % 2 == 0 ? 0.75f : -0.75f);
            const std::vector<float> input = samples[0];
            float* stereo[2] = {samples[0].data(), samples[1].data()};
            float* mono[1] = {samples[2].data()};
            Vst::AudioBusBuffers buses[2]{};
            buses[0].numChannels = 2;
            buses[0].channelBuffers32 = stereo;
            buses[1].numChannels = 1;
            buses[1].channelBuffers32 = mono;
            Vst::ProcessData data{};
            data.numSamples = 64;
            data.numOutputs = 2;
            data.outputs = buses;
            const Written written = mBypass.Apply(data);
            EXPECT_EQ(static_cast<int>(written), static_cast<int>(row.mWritten));
            for (const std::vector<float>& channel : samples)
            {
                EXPECT_EQ(0, std::memcmp(channel.data(), samples[0].data(), 64 * sizeof(float))) << "buses alike";
                if (written == Written::kNothing)
                {
                    EXPECT_EQ(channel, input);
                }
                for (const float sample : channel)
                {
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, &sample, sizeof(bits));
                    if (written == Written::kSilenced)
                    {
                        ASSERT_EQ(bits, 0u) << sample;
                    }
                }
            }
        }
    }
}
