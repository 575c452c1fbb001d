// Parameter smoothers: step responses against their formulas, and the block
// forms against the step-by-step forms.

#include "framework/Smoothers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Quilvane::dsp::SmootherInterpLPF;
using Quilvane::dsp::SmootherLPF;
using Quilvane::dsp::SmootherSRL;

namespace
{
SmootherSRL MakeSRL(float rate, float current, float target)
{
    SmootherSRL smoother(0.1f);
    smoother.mRate = rate;
    smoother.mCurrent = current;
    smoother.mTarget = target;
    return smoother;
}

SmootherInterpLPF MakeInterp(double sampleRate, double time, std::uint32_t length)
{
    SmootherInterpLPF smoother;
    smoother.mTime = time;
    smoother.mSampleRate = sampleRate;
    smoother.UpdateCoefficients();
    smoother.SetInterpolationLength(length);
    smoother.Reset(0.0f);
    return smoother;
}

template <class Smoother>
std::vector<float> Steps(Smoother smoother, std::size_t n)
{
    std::vector<float> values;
    for (std::size_t i = 0; i < n; ++i)
        values.push_back(smoother.Next());
    return values;
}

TEST(SmoothersTest, DefaultsAsBuilt)
{
    const SmootherSRL srl(0.05f);
    EXPECT_EQ(srl.mTarget, 0.0f);
    EXPECT_EQ(srl.mCurrent, 0.0f);
    EXPECT_EQ(srl.mTime, 0.05f);
    EXPECT_EQ(srl.mStepCount, 1u);
    EXPECT_EQ(srl.mSampleRate, 0.0f);
    EXPECT_EQ(srl.mDistance, 1.0f);
    EXPECT_EQ(srl.mRate, 0.0f);

    const SmootherLPF lpf;
    EXPECT_EQ(lpf.mTime, static_cast<double>(0.01f));
    EXPECT_EQ(lpf.mStepCount, 1u);
    EXPECT_EQ(lpf.mSampleRate, 0.0);
    EXPECT_EQ(lpf.mCoefficient, 0.0);
    EXPECT_EQ(lpf.mSnapThreshold, 1e-12);
    EXPECT_EQ(SmootherLPF(static_cast<double>(0.005f)).mTime, static_cast<double>(0.005f));

    const SmootherInterpLPF interp;
    EXPECT_EQ(interp.mInterpLength, 1u);
    EXPECT_EQ(interp.mInterpReciprocal, 1.0);
    EXPECT_EQ(interp.mIntermediateTarget, 0.0);
}

TEST(SmoothersTest, SlewRateStepsMoveByTheRateAndLandOnTheTarget)
{
    struct Case
    {
        float mRate, mCurrent, mTarget;
        std::vector<float> mExpected;
    };
    const Case cases[] = {
        {0.1f, 0.0f, 0.25f, {0.1f, 0.2f, 0.25f, 0.25f}},
        {0.1f, 1.0f, 0.75f, {0.9f, 0.8f, 0.75f, 0.75f}},
        {0.5f, 0.0f, -1.0f, {-0.5f, -1.0f, -1.0f}},
        {0.25f, 0.0f, 0.25f, {0.25f, 0.25f}}, // a distance of exactly one step
        {0.25f, 0.5f, 0.5f, {0.5f}},
    };
    for (const Case& c : cases)
    {
        const auto values = Steps(MakeSRL(c.mRate, c.mCurrent, c.mTarget), c.mExpected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.mExpected[i]) << "rate " << c.mRate << " from " << c.mCurrent << " step " << i;
        // Landing is exact, not merely close.
        EXPECT_EQ(values.back(), c.mTarget);
    }
}

TEST(SmoothersTest, SlewRateBlockMatchesSteps)
{
    struct Case
    {
        float mRate, mCurrent, mTarget;
        std::uint32_t mN;
    };
    const Case cases[] = {
        {0.1f, 0.0f, 0.25f, 8},   {0.1f, 1.0f, 0.75f, 8}, {0.01f, 0.0f, 1.0f, 16}, // target not reached
        {0.01f, 1.0f, -1.0f, 12}, {0.3f, -0.2f, 0.7f, 6}, {0.05f, 0.3f, 0.7f, 8},
        {0.2f, 0.4f, 0.4f, 4},    {0.0f, 0.0f, 1.0f, 4}, // no rate: stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.mRate << " from " << c.mCurrent << " to " << c.mTarget);
        const auto steps = Steps(MakeSRL(c.mRate, c.mCurrent, c.mTarget), c.mN);
        SmootherSRL block = MakeSRL(c.mRate, c.mCurrent, c.mTarget);
        std::vector<float> out(c.mN);
        block.Process(out.data(), c.mN);
        for (std::uint32_t i = 0; i < c.mN; ++i)
            EXPECT_NEAR(out[i], steps[i], 1e-6f) << i;
        EXPECT_EQ(block.mCurrent, out.back());
        if (steps.back() == c.mTarget)
        {
            EXPECT_EQ(out.back(), c.mTarget);
        }
    }

    // The documented block: 0.1, 0.2 and then the target six times.
    SmootherSRL smoother = MakeSRL(0.1f, 0.0f, 0.25f);
    alignas(16) float out[8];
    smoother.Process(out, 8);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(out[i], 0.25f);
    EXPECT_EQ(smoother.mCurrent, 0.25f);
}

TEST(SmoothersTest, SlewRateBlockEndsExactlyOnATargetRateTimesNAway)
{
    for (const float rate : {0.1f, 0.05f, 0.013f, 1e-4f})
        for (const float start : {0.0f, 0.3f, -0.7f, 1.0f})
            for (const std::uint32_t n : {4u, 8u, 32u, 64u})
                for (const float sign : {1.0f, -1.0f})
                {
                    const float target = start + sign * rate * static_cast<float>(n);
                    SmootherSRL smoother = MakeSRL(rate, start, target);
                    std::vector<float> out(n);
                    smoother.Process(out.data(), n);
                    EXPECT_EQ(out.back(), target) << rate << " " << start << " " << n << " " << sign;
                    for (const float value : out)
                        EXPECT_TRUE(sign > 0 ? value <= target : value >= target) << value;
                }
}

TEST(SmoothersTest, SlewRateCoefficientFromDistanceTimeAndSampleRate)
{
    struct Case
    {
        float mDistance, mTime, mSampleRate;
        std::uint32_t mStepCount;
    };
    const Case cases[] = {{1.0f, 0.1f, 48000.0f, 1},
                          {1.0f, 0.05f, 44100.0f, 1},
                          {0.37f, 0.04f, 96000.0f, 1},
                          {2.0f, 0.025f, 48000.0f, 4}};
    for (const Case& c : cases)
    {
        SmootherSRL smoother(c.mTime);
        smoother.mDistance = c.mDistance;
        smoother.mSampleRate = c.mSampleRate;
        smoother.mStepCount = c.mStepCount;
        smoother.UpdateCoefficients();
        const double expected = static_cast<double>(c.mDistance) * c.mStepCount /
                                (static_cast<double>(c.mTime) * static_cast<double>(c.mSampleRate));
        EXPECT_EQ(smoother.mRate, static_cast<float>(expected));
    }

    // Not prepared (sample rate 0): no division by zero, the value jumps.
    SmootherSRL unprepared(0.1f);
    unprepared.UpdateCoefficients();
    EXPECT_TRUE(std::isinf(unprepared.mRate));
    unprepared.SetTarget(0.6f);
    EXPECT_EQ(unprepared.Next(), 0.6f);
}

TEST(SmoothersTest, LowPassCoefficientsAtFortyEightKilohertz)
{
    SmootherLPF smoother;
    smoother.mSampleRate = 48000.0;
    smoother.UpdateCoefficients();
    const double d = std::exp(-5.0 / (static_cast<double>(0.01f) * 48000.0));
    EXPECT_NEAR(1.0 - smoother.mCoefficient, std::exp(-1.0 / 96.0), 1e-8);
    EXPECT_NEAR(smoother.mCoefficient, 0.010363, 1e-6);
    EXPECT_DOUBLE_EQ(smoother.mCoefficient, 1.0 - d);
    EXPECT_DOUBLE_EQ(smoother.mReciprocal, 1.0 / (1.0 - d));
    EXPECT_DOUBLE_EQ(smoother.mDecay4, d * d * d * d);

    // After the smoothing time about 0.67 % (e⁻⁵) of a jump remains.
    smoother.SetTarget(1.0f);
    for (int i = 0; i < 480; ++i)
        smoother.Next();
    EXPECT_NEAR(1.0 - smoother.mCurrent, std::exp(-5.0), 1e-6);
}

TEST(SmoothersTest, LowPassStepsFollowTheExponential)
{
    struct Case
    {
        double mSampleRate, mTime;
        std::uint32_t mStepCount;
        float mStart, mTarget;
        int mSteps;
    };
    const Case cases[] = {
        {48000.0, 0.01, 1, 0.0f, 1.0f, 100},
        {44100.0, 0.005, 1, 1.0f, -0.5f, 300},
        {96000.0, 0.05, 4, 0.25f, 0.75f, 50},
        {48000.0, 0.001, 1, 2.0f, 0.0f, 40},
    };
    for (const Case& c : cases)
    {
        SmootherLPF smoother(c.mTime);
        smoother.mSampleRate = c.mSampleRate;
        smoother.mStepCount = c.mStepCount;
        smoother.UpdateCoefficients();
        smoother.Reset(c.mStart);
        smoother.SetTarget(c.mTarget);
        const double d = std::exp(-5.0 * c.mStepCount / (c.mTime * c.mSampleRate));
        for (int k = 1; k <= c.mSteps; ++k)
        {
            const float value = smoother.Next();
            const double expected = c.mTarget + (static_cast<double>(c.mStart) - c.mTarget) * std::pow(d, k);
            ASSERT_NEAR(value, expected, 1e-6) << "step " << k << " of case from " << c.mStart;
        }
    }
}

TEST(SmoothersTest, LowPassSnapsOntoTheTargetAndKeepsItsThresholdForAnUnchangedTarget)
{
    SmootherLPF smoother;
    smoother.mSampleRate = 48000.0;
    smoother.UpdateCoefficients();

    struct Case
    {
        float mTarget;
        double mThreshold;
    };
    for (const Case c : {Case{2.0f, 2e-12}, Case{-3.0f, 3e-12}, Case{0.0f, 1e-20}, Case{1e-10f, 1e-20}})
    {
        smoother.SetTarget(c.mTarget);
        EXPECT_DOUBLE_EQ(smoother.mSnapThreshold, c.mThreshold) << c.mTarget;
        // The same target again changes nothing, not even the threshold.
        smoother.mSnapThreshold = 0.5;
        smoother.SetTarget(c.mTarget);
        EXPECT_EQ(smoother.mSnapThreshold, 0.5);
    }

    // A step below the threshold lands exactly on the target.
    smoother.mSnapThreshold = 1e-12;
    smoother.mTarget = 1.0;
    smoother.mCurrent = 1.0 - 1e-11;
    smoother.Next();
    EXPECT_EQ(smoother.mCurrent, 1.0);
    // A larger one does not.
    smoother.mCurrent = 0.5;
    smoother.Next();
    EXPECT_LT(smoother.mCurrent, 1.0);
}

TEST(SmoothersTest, InterpolatingRampOverOneBlockEndsExactlyOnTheTarget)
{
    SmootherInterpLPF smoother = MakeInterp(48000.0, 0.01, 64);
    smoother.SetTarget(1.0f);
    EXPECT_EQ(smoother.mRampCounter, 0u);
    EXPECT_EQ(smoother.mRampIncrement, 1.0 / 64.0);

    alignas(16) float out[64];
    smoother.Process(out, 64);
    EXPECT_EQ(smoother.mIntermediateTarget, 1.0);
    EXPECT_EQ(smoother.mRampCounter, 63u);
    for (int i = 1; i < 64; ++i)
        EXPECT_GT(out[i], out[i - 1]);
    for (const float value : out)
        EXPECT_LE(value, 1.0f);
    // The state keeps the last value in double; the output is its float.
    EXPECT_EQ(static_cast<float>(smoother.mCurrent), out[63]);
}

TEST(SmoothersTest, InterpolatingRampContinuesAcrossTwoHalfBlocks)
{
    SmootherInterpLPF smoother = MakeInterp(48000.0, 0.01, 64);
    smoother.SetTarget(1.0f);
    alignas(16) float out[64];
    smoother.Process(out, 32);
    EXPECT_EQ(smoother.mIntermediateTarget, 0.5);
    EXPECT_EQ(smoother.mRampCounter, 32u);
    smoother.Process(out + 32, 32);
    EXPECT_EQ(smoother.mIntermediateTarget, 1.0);
    EXPECT_EQ(smoother.mRampCounter, 63u);
    for (const float value : out)
        EXPECT_LE(value, 1.0f);

    // Same values as one block of 64.
    SmootherInterpLPF whole = MakeInterp(48000.0, 0.01, 64);
    whole.SetTarget(1.0f);
    alignas(16) float once[64];
    whole.Process(once, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[i], once[i], 1e-7) << i;
}

// The closed-form block equals what the same number of single steps gives.
TEST(SmoothersTest, InterpolatingBlockMatchesSteps)
{
    struct Case
    {
        double mSampleRate, mTime;
        std::uint32_t mLength;
        float mStart, mTarget;
        std::vector<std::uint32_t> mBlocks;
    };
    const Case cases[] = {
        {48000.0, 0.01, 64, 0.0f, 1.0f, {64, 64, 64}},    {48000.0, 0.01, 64, 0.0f, 1.0f, {32, 32, 128}},
        {44100.0, 0.005, 16, 1.0f, -2.0f, {12, 8, 40}},   // ramp ends inside a block
        {96000.0, 0.002, 10, 0.2f, 0.9f, {16, 3, 5, 64}}, // lengths not multiples of 4
        {48000.0, 0.0002, 32, -1.0f, 1.0f, {64, 64}},     // fast: snaps onto the target
        {48000.0, 0.05, 1, 0.5f, 0.25f, {8, 8}},          // no ramp (L = 1)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "L " << c.mLength << " time " << c.mTime);
        SmootherInterpLPF stepped = MakeInterp(c.mSampleRate, c.mTime, c.mLength);
        stepped.Reset(c.mStart);
        stepped.SetTarget(c.mTarget);
        SmootherInterpLPF block = stepped;
        const double tolerance = 1e-6 * std::fabs(c.mTarget - c.mStart);
        for (const std::uint32_t n : c.mBlocks)
        {
            std::vector<float> out(n);
            block.Process(out.data(), n);
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_NEAR(out[i], stepped.Next(), tolerance) << "sample " << i << " of a block of " << n;
            EXPECT_EQ(block.mRampCounter, stepped.mRampCounter);
            EXPECT_NEAR(block.mIntermediateTarget, stepped.mIntermediateTarget, 1e-12);
            EXPECT_NEAR(block.mCurrent, stepped.mCurrent, tolerance);
        }
    }
}

TEST(SmoothersTest, InterpolatingResetStopsTheRamp)
{
    SmootherInterpLPF smoother = MakeInterp(48000.0, 0.01, 64);
    smoother.SetTarget(1.0f);
    alignas(16) float out[64];
    smoother.Process(out, 16);
    smoother.Reset(0.3f);
    EXPECT_EQ(smoother.mRampCounter, 63u);
    EXPECT_EQ(smoother.mRampIncrement, 0.0);
    smoother.Process(out, 64);
    for (const float value : out)
        EXPECT_EQ(value, 0.3f);
    EXPECT_EQ(smoother.Next(), 0.3f);
}

TEST(SmoothersTest, InterpolatingSetCurrentAndTarget)
{
    SmootherInterpLPF smoother = MakeInterp(48000.0, 0.01, 8);
    smoother.SetCurrentAndTarget(0.25f, 0.75f);
    EXPECT_EQ(smoother.mCurrent, 0.25);
    EXPECT_EQ(smoother.mIntermediateTarget, 0.25);
    EXPECT_EQ(smoother.mTarget, 0.75);
    EXPECT_EQ(smoother.mRampCounter, 0u);
    EXPECT_EQ(smoother.mRampIncrement, 0.5 / 8.0);
    EXPECT_DOUBLE_EQ(smoother.mSnapThreshold, 0.75e-12);

    smoother.SetCurrentAndTarget(0.4f, 0.4f);
    EXPECT_EQ(smoother.mCurrent, static_cast<double>(0.4f));
    EXPECT_EQ(smoother.mTarget, static_cast<double>(0.4f));
    EXPECT_EQ(smoother.mRampCounter, 7u);
    EXPECT_EQ(smoother.mRampIncrement, 0.0);
    alignas(16) float out[8];
    smoother.Process(out, 8);
    for (const float value : out)
        EXPECT_EQ(value, 0.4f);
}

// A new target equal to where the ramp stands now must not let the ramp go
// on to the old target.
TEST(SmoothersTest, InterpolatingTargetAtTheRampsPositionStopsThere)
{
    SmootherInterpLPF smoother = MakeInterp(48000.0, 0.001, 64);
    smoother.SetTarget(1.0f);
    alignas(16) float out[32];
    smoother.Process(out, 32);
    ASSERT_EQ(smoother.mIntermediateTarget, 0.5);
    smoother.SetTarget(0.5f);
    EXPECT_EQ(smoother.mTarget, 0.5);
    for (int block = 0; block < 8; ++block)
        smoother.Process(out, 32);
    EXPECT_NEAR(out[31], 0.5f, 1e-6);
}

TEST(SmoothersTest, InterpolatingBlockBeforePreparationStepsOneByOne)
{
    SmootherInterpLPF smoother; // no coefficients yet
    smoother.SetInterpolationLength(4);
    smoother.SetTarget(1.0f);
    SmootherInterpLPF stepped = smoother;
    alignas(16) float out[8];
    smoother.Process(out, 8);
    for (const float value : out)
    {
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_EQ(value, stepped.Next());
    }
}
} // namespace
