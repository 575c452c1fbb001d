// The envelope follower: RMS and peak detection, attack and release, the
// gate, control-rate delivery and the auxiliary feedback outputs.

#include "primitives/EnvelopeFollower.h"

#include "FilterTestSupport.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

using namespace Quilvane::dsp;
using harness::Position;
using harness::Value;

namespace
{
using filtertest::kRate;
using filtertest::Settings;

std::vector<float> FollowerSine(double hz, std::size_t n, float amplitude)
{
    return filtertest::Sine(hz, n, amplitude);
}
} // namespace

TEST(EnvFollower, SettlesOnTheLevelOfSteadySignals)
{
    struct Case
    {
        const char* what;
        std::vector<float> input;
        float windowMs;
        float expected;
    };
    const Case cases[] = {
        {"constant 1, RMS", std::vector<float>(1, 1.0f), 10.0f, 1.4142135f},
        {"sine of peak 1, RMS", FollowerSine(1000.0, 48000, 1.0f), 10.0f, 1.0f},
        {"constant 0.5, peak", std::vector<float>(1, 0.5f), 0.02f, 0.5f * 1.4142135f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EnvFollower follower("EnvFollower", 0);
        const harness::Rendered out = harness::Render(
            follower, {Value(EnvFollower::kRMSWindowDurationMs, c.windowMs), Value(EnvFollower::kRelease, 0.05f)},
            Settings({c.input}, 24000));
        EXPECT_NEAR(out[0][23999], c.expected, 2e-3f * c.expected);
        EXPECT_EQ(follower.Window().rmsActive, c.windowMs > 1.0f);
    }
}

TEST(EnvFollower, AttackAndReleaseTimes)
{
    // Peak mode, step up for 0.2 s then silence: the envelope reaches
    // 1 - e^-5 of the step after the attack time and falls to e^-5 of it
    // after the release time.
    std::vector<float> step(48000, 0.0f);
    std::fill(step.begin(), step.begin() + 9600, 1.0f);
    EnvFollower follower("EnvFollower", 0);
    const harness::Rendered out =
        harness::Render(follower,
                        {Value(EnvFollower::kRMSWindowDurationMs, 0.0f), Value(EnvFollower::kFixedLinearGain, 1.0f),
                         Value(EnvFollower::kAttack, 0.01f), Value(EnvFollower::kRelease, 0.1f)},
                        Settings({step}, 48000));
    const double e5 = std::exp(-5.0);
    EXPECT_NEAR(out[0][479], 1.0 - e5, 1e-3);
    EXPECT_NEAR(out[0][9599 + 4800], e5, 1e-3);
    // Silence ends in exact zeros.
    EXPECT_EQ(out[0][47999], 0.0f);
}

TEST(EnvFollower, ThresholdGatesOnlyWhenActiveAndAboveTheFloor)
{
    struct Case
    {
        float threshold, active, level;
        bool gated;
    };
    const Case cases[] = {
        {-20.0f, 1.0f, 0.05f, true},
        {-20.0f, 1.0f, 0.5f, false},
        {-20.0f, 0.0f, 0.05f, false},
        {-120.0f, 1.0f, 0.001f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.threshold) + " active " + std::to_string(c.active));
        EnvFollower follower("EnvFollower", 0);
        const harness::Rendered out = harness::Render(follower,
                                                      {Value(EnvFollower::kThreshold, c.threshold),
                                                       Value(EnvFollower::kThresholdActive, c.active),
                                                       Value(EnvFollower::kFixedLinearGain, 1.0f)},
                                                      Settings({std::vector<float>(1, c.level)}, 9600));
        if (c.gated)
        {
            EXPECT_EQ(harness::Peak(out[0]), 0.0);
        }
        else
        {
            EXPECT_NEAR(out[0][9599], c.level, 1e-3f * c.level + 1e-7f);
        }
    }
}

TEST(EnvFollower, ControlRateClipAndFeedbackOutputs)
{
    EnvFollower follower("EnvFollower", 1);
    follower.Prepare(64, kRate);
    for (const harness::Param& p :
         {Value(EnvFollower::kConfCntrlRateOutput, 1.0f), Value(EnvFollower::kConfClipOutput, 1.0f),
          Value(EnvFollower::kEnableFeedbacks, 1.0f), Value(EnvFollower::kGain, 6.0f),
          Value(EnvFollower::kRMSWindowDurationMs, 0.0f), Value(EnvFollower::kAttack, 0.001f)})
        harness::Apply(follower, p);

    harness::Buffer in(64), out(64), aux0(64), aux1(64), aux2(64);
    std::fill(in.Data(), in.Data() + 64, 2.0f);
    float* inputs[1] = {in.Data()};
    float* outputs[1] = {out.Data()};
    float* aux[3] = {aux0.Data(), aux1.Data(), aux2.Data()};
    ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 1;
    context.outputs = outputs;
    context.outputCount = 1;
    context.auxiliaryOutputs = aux;
    context.auxiliaryCount = 3;
    context.frameCount = 64;
    for (int block = 0; block < 20; ++block)
        ASSERT_TRUE(RunModule(follower, context));
    // One clipped value per block, in the first sample only.
    EXPECT_FLOAT_EQ(out.Data()[0], 1.0f);
    EXPECT_EQ(out.Data()[1], 0.0f);
    // Aux 1: the gained detection signal (2 × 2^(6 × 0.1660964) ≈ 3.99); aux 2: the control value.
    EXPECT_NEAR(aux1.Data()[10], 2.0f * std::exp2(6.0f * 0.1660964f), 1e-4f);
    EXPECT_FLOAT_EQ(aux2.Data()[63], 1.0f);
    EXPECT_EQ(aux0.Data()[5], 0.0f);

    // The block's owner hears of the feedback written, through a child context too; with
    // the feedback off, nothing is written and nothing told.
    std::atomic<bool> written{false};
    context.auxiliaryWritten = &written;
    ASSERT_TRUE(RunModule(follower, context.WithChannels(inputs, 1, outputs, 1)));
    EXPECT_TRUE(written.load());
    harness::Apply(follower, Value(EnvFollower::kEnableFeedbacks, 0.0f));
    written.store(false);
    std::fill(aux1.Data(), aux1.Data() + 64, 0.0f);
    ASSERT_TRUE(RunModule(follower, context));
    EXPECT_FALSE(written.load());
    EXPECT_EQ(aux1.Data()[10], 0.0f);
}

TEST(EnvFollower, StereoDetectionAveragesTheChannels)
{
    EnvFollower follower("EnvFollower", 0);
    const harness::Rendered out =
        harness::Render(follower,
                        {Value(EnvFollower::kStereoInput, 1.0f), Value(EnvFollower::kRMSWindowDurationMs, 0.0f),
                         Value(EnvFollower::kFixedLinearGain, 1.0f)},
                        Settings({std::vector<float>(1, 0.2f), std::vector<float>(1, -0.6f)}, 4800));
    EXPECT_NEAR(out[0][4799], 0.4f, 1e-4f);
}

TEST(EnvFollower, SourceOneListensToTheSideChain)
{
    const std::vector<float> side(64, 0.25f);
    for (const float source : {0.0f, 1.0f, 0.99f})
    {
        EnvFollower follower("EnvFollower", 0);
        follower.SetSideChain(side.data(), nullptr);
        const harness::Rendered out =
            harness::Render(follower,
                            {Value(EnvFollower::kSource, source), Value(EnvFollower::kRMSWindowDurationMs, 0.0f),
                             Value(EnvFollower::kFixedLinearGain, 1.0f)},
                            Settings({std::vector<float>(1, 0.75f)}, 4800));
        // Only exactly 1 selects the side chain.
        EXPECT_NEAR(out[0][4799], source == 1.0f ? 0.25f : 0.75f, 1e-4f) << source;
    }
}

TEST(EnvFollower, TheRmsRingStaysUnwrittenUntilUsedAndAResetEmptiesItAfterUse)
{
    EnvFollower follower("EnvFollower", 0);
    follower.Prepare(64, kRate);
    const auto& ring = follower.Window().ring;
    ASSERT_GT(ring.size() * sizeof(double), 4 * 4096u);
    EXPECT_LE(residentpages::ResidentPages(ring.data(), ring.size() * sizeof(double)), 1u);

    harness::Render(follower, {Value(EnvFollower::kRMSWindowDurationMs, 10.0f)},
                    Settings({std::vector<float>(1, 1.0f)}, 4800));
    ASSERT_TRUE(follower.Window().rmsActive);
    const auto& used = follower.Window().ring;
    ASSERT_NE(std::count(used.begin(), used.end(), 0.0), static_cast<std::ptrdiff_t>(used.size()));
    follower.Reset(true);
    EXPECT_EQ(std::count(used.begin(), used.end(), 0.0), static_cast<std::ptrdiff_t>(used.size()));
    EXPECT_EQ(follower.Window().sum, 0.0);
}
