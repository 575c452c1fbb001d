// The host's bypass fade on the outputs of a block: a straight 10 ms line to
// silence and back, exact silence in between, nothing for another parameter.

#include "Params/ParamValue.h"
#include "Processing/HostBypass.h"

#include <gtest/gtest.h>

#include <cmath>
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
