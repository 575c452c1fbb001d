// The master gains' per-frame ramp: the closed form agrees with stepping the
// one-pole smoother frame by frame, lands exactly on its target and leaves a
// settled gain flat.

#include "primitives/GainRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using Quilvane::dsp::SmootherLPF;
using namespace Quilvane::Processor;

namespace
{
SmootherLPF PreparedGain(double time, float rate, float from, float to)
{
    SmootherLPF gain(time);
    gain.mSampleRate = rate;
    gain.UpdateCoefficients();
    gain.Reset(from);
    gain.SetTarget(to);
    return gain;
}
} // namespace

TEST(GainRamp, DecibelsBecomeFactors)
{
    EXPECT_NEAR(DecibelsToGain(0.0f), 1.0f, 1e-7f);
    EXPECT_NEAR(DecibelsToGain(-6.0206f), 0.5f, 1e-5f);
    EXPECT_NEAR(DecibelsToGain(20.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(DecibelsToGain(-60.0f), 0.001f, 1e-7f);
}

TEST(GainRamp, FollowsTheOnePoleFrameByFrame)
{
    struct Case
    {
        double time;
        float rate;
        float from;
        float to;
        std::uint32_t frames;
    };
    for (const Case& c : {Case{0.005, 48000.0f, 1.0f, 0.5f, 48}, Case{0.01, 44100.0f, 0.0f, 2.0f, 64},
                          Case{0.01, 96000.0f, 3.98f, 0.0f, 100}, Case{0.005, 384000.0f, 0.25f, 0.251f, 4}})
    {
        SmootherLPF closed = PreparedGain(c.time, c.rate, c.from, c.to);
        SmootherLPF stepped = closed;
        std::vector<float> gains(c.frames, -1.0f);
        FillGainRamp(closed, gains.data(), c.frames);
        for (std::uint32_t i = 0; i < c.frames; ++i)
        {
            const float expected = stepped.Next();
            EXPECT_NEAR(gains[i], expected, 1e-6f * std::max(1.0f, std::fabs(expected))) << i;
        }
        EXPECT_NEAR(closed.mCurrent, stepped.mCurrent, 1e-9);
        // Moving monotonically towards the target, never past it.
        for (std::uint32_t i = 1; i < c.frames; ++i)
            EXPECT_LE(std::fabs(gains[i] - c.to), std::fabs(gains[i - 1] - c.to) + 1e-7f);
    }
}

TEST(GainRamp, ArrivesExactlyAndThenStaysFlat)
{
    SmootherLPF gain = PreparedGain(0.005, 48000.0f, 1.0f, 0.5f);
    std::vector<float> gains(48);
    for (int block = 0; block < 400 && !IsSettled(gain); ++block)
        FillGainRamp(gain, gains.data(), 48);
    ASSERT_TRUE(IsSettled(gain));
    EXPECT_EQ(gain.mCurrent, 0.5);
    FillGainRamp(gain, gains.data(), 48);
    for (const float g : gains)
        EXPECT_EQ(g, 0.5f);
}

TEST(GainRamp, EveryFrameOfAnOddBlockGetsAGain)
{
    SmootherLPF gain = PreparedGain(0.01, 48000.0f, 0.0f, 1.0f);
    SmootherLPF stepped = gain;
    std::vector<float> gains(7, -1.0f);
    FillGainRamp(gain, gains.data(), 7);
    for (const float g : gains)
        EXPECT_NEAR(g, stepped.Next(), 1e-6f);
    EXPECT_NEAR(gain.mCurrent, stepped.mCurrent, 1e-9);
}

TEST(GainRamp, MultipliesSampleBySample)
{
    std::vector<float> samples = {1.0f, -2.0f, 0.5f, 4.0f};
    const std::vector<float> gains = {0.5f, 0.25f, 2.0f, 0.0f};
    MultiplyByGains(samples.data(), gains.data(), 4);
    EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.5f, 1.0f, 0.0f}));
}

// A settled gain is said to keep +0 exactly when +0 multiplied by the gains the ramp
// writes for it holds +0 in every bit: finite and not negative, as a float.
TEST(GainRamp, ASettledGainKeepsZeroWhenFiniteAndNotNegative)
{
    struct Case
    {
        const char* what;
        double target;
        bool keeps;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"1", 1.0, true},
        {"0.5", 0.5, true},
        {"2", 2.0, true},
        {"-60 dB", 0.001, true},
        {"a denormal", 1e-40, true},
        {"+0", 0.0, true},
        {"the largest float", std::numeric_limits<float>::max(), true},
        {"-0", -0.0, false},
        {"-0.5", -0.5, false},
        {"infinite", inf, false},
        {"finite but past float", 1e39, false},
    };
    for (const Case& c : cases)
    {
        SmootherLPF gain = PreparedGain(0.01, 48000.0f, 1.0f, 1.0f);
        gain.mTarget = c.target;
        gain.mCurrent = c.target;
        EXPECT_EQ(c.keeps, SettledGainKeepsZero(gain)) << c.what;
        std::vector<float> gains(8);
        std::vector<float> samples(8, 0.0f);
        FillGainRamp(gain, gains.data(), 8);
        MultiplyByGains(samples.data(), gains.data(), 8);
        std::vector<std::uint32_t> bits(8, 1u);
        std::memcpy(bits.data(), samples.data(), sizeof(float) * 8);
        EXPECT_EQ(c.keeps, bits == std::vector<std::uint32_t>(8, 0u)) << c.what;
    }
    // Not settled: a ramp and a target that is not a number.
    EXPECT_FALSE(SettledGainKeepsZero(PreparedGain(0.01, 48000.0f, 1.0f, 0.5f))) << "a ramp";
    SmootherLPF nan = PreparedGain(0.01, 48000.0f, 1.0f, 1.0f);
    nan.mTarget = nan.mCurrent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(SettledGainKeepsZero(nan)) << "NaN";
}
