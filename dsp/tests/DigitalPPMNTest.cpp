// The stereo peak meter of the processor's output: instant rise, a fall of
// 20 dB in 1.7 s whatever the rate and block size, channels apart.

#include "meters/DigitalPPMN.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Quilvane::dsp::DigitalPPMN;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;

namespace
{
/** Runs `frames` frames of the two channels through the meter in blocks. */
void Feed(DigitalPPMN<2>& meter, std::vector<float>& left, std::vector<float>& right, std::uint32_t block)
{
    for (std::size_t start = 0; start < left.size(); start += block)
    {
        float* inputs[2] = {left.data() + start, right.data() + start};
        ProcessContext context;
        context.inputs = inputs;
        context.inputCount = 2;
        context.frameCount = static_cast<std::uint32_t>(std::min<std::size_t>(block, left.size() - start));
        ASSERT_TRUE(RunModule(meter, context));
    }
}
} // namespace

TEST(DigitalPPMN, AFullScaleSampleFallsTwentyDecibelsInOnePointSevenSeconds)
{
    for (const float rate : {44100.0f, 96000.0f})
    {
        for (const std::uint32_t block : {4u, 48u, 512u})
        {
            DigitalPPMN<2> meter("DigitalPPM");
            meter.Prepare(block, rate);
            std::vector<float> first(1, 1.0f), firstRight(1, -0.5f);
            Feed(meter, first, firstRight, 1);
            EXPECT_FLOAT_EQ(meter.GetParameter(0), 1.0f);
            EXPECT_FLOAT_EQ(meter.GetParameter(1), 0.5f);
            std::vector<float> silence(static_cast<std::size_t>(std::lround(1.7 * rate)), 0.0f);
            std::vector<float> silenceRight = silence;
            Feed(meter, silence, silenceRight, block);
            EXPECT_NEAR(meter.GetParameter(0), 0.1f, 1e-3f) << rate << " " << block;
            EXPECT_NEAR(meter.GetParameter(1), 0.05f, 1e-3f) << rate << " " << block;
        }
    }
}

TEST(DigitalPPMN, ReadingsStopAtFullScaleWhileTheLevelKeepsItsValue)
{
    DigitalPPMN<2> meter("DigitalPPM");
    meter.Prepare(4, 48000.0f);
    std::vector<float> left = {2.0f, 0.0f, 0.0f, 0.0f}, right = {0.0f, 0.0f, 0.0f, 0.0f};
    Feed(meter, left, right, 4);
    EXPECT_EQ(meter.GetParameter(0), 1.0f);
    EXPECT_GT(meter.GetLevel(0), 1.99f);
    EXPECT_EQ(meter.GetParameter(1), 0.0f);
    meter.Reset(false);
    EXPECT_EQ(meter.GetLevel(0), 0.0f);
}
