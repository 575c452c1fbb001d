// The stereo building blocks of the effects: the three-band Linkwitz-Riley
// splitter (its bands must sum flat) and the mid/side width control.

#include "primitives/MultibandSplitter.h"
#include "primitives/StereoEnhancer.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Quilvane::dsp;
using harness::Value;

namespace
{
using filtertest::kRate;
using filtertest::Settings;

std::vector<float> BandNoise(std::size_t n, unsigned seed = 3)
{
    return filtertest::WhiteNoise(n, 0.5f, seed);
}

/** Magnitudes (dB) of an impulse response's transform at the given
    frequencies (a direct sum, exact at any frequency). */
std::vector<double> MagnitudeDb(const std::vector<float>& response, const std::vector<double>& hz)
{
    std::vector<double> result;
    for (double f : hz)
    {
        std::complex<double> sum = 0.0;
        const double w = -2.0 * 3.14159265358979323846 * f / kRate;
        for (std::size_t i = 0; i < response.size(); ++i)
            sum += double(response[i]) * std::polar(1.0, w * double(i));
        result.push_back(20.0 * std::log10(std::abs(sum)));
    }
    return result;
}

std::vector<float> Sum(const std::vector<const std::vector<float>*>& parts)
{
    std::vector<float> total(parts[0]->size(), 0.0f);
    for (const auto* part : parts)
        for (std::size_t i = 0; i < total.size(); ++i)
            total[i] += (*part)[i];
    return total;
}

const std::vector<double> kProbe = {20, 50, 100, 200, 300, 500, 700, 1000, 1500, 2000, 3000, 5000, 8000, 12000, 18000};
} // namespace

TEST(MultibandSplitter, BothSplitsOffPassTheInputOnTheMidBand)
{
    MultibandSplitter splitter("MultibandSplitter");
    const std::vector<float> left = BandNoise(1024, 1), right = BandNoise(1024, 2);
    const harness::Rendered out = harness::Render(splitter, {}, Settings({left, right}, 1024));
    EXPECT_EQ(out[2], left);
    EXPECT_EQ(out[3], right);
    for (int c : {0, 1, 4, 5})
        EXPECT_EQ(harness::Peak(out[c]), 0.0) << c;
}

TEST(MultibandSplitter, BandsSumFlat)
{
    struct Case
    {
        float lowOn, highOn, low, high;
        double tolerance;
    };
    // Only one split: low-pass² + high-pass² is an all-pass, exactly flat.
    // Both splits, decades apart: flat within a small ripple.
    const Case cases[] = {{1, 0, 1000, 300, 0.01}, {0, 1, 30, 2000, 0.01}, {1, 1, 150, 6000, 0.2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.low) + " / " + std::to_string(c.high));
        MultibandSplitter splitter("MultibandSplitter");
        std::vector<float> impulse(1 << 14, 0.0f);
        impulse[0] = 1.0f;
        const harness::Rendered out = harness::Render(
            splitter,
            {Value(MultibandSplitter::kLowOnOff, c.lowOn), Value(MultibandSplitter::kHighOnOff, c.highOn),
             Value(MultibandSplitter::kLowMidCrossover, c.low), Value(MultibandSplitter::kMidHighCrossover, c.high)},
            Settings({impulse, impulse}, 1 << 14));
        const std::vector<float> sum = Sum({&out[0], &out[2], &out[4]});
        for (double db : MagnitudeDb(sum, kProbe))
            EXPECT_NEAR(db, 0.0, c.tolerance);
        // Each Linkwitz-Riley band is 6 dB down at its crossover.
        if (c.lowOn > 0.5f)
        {
            EXPECT_NEAR(MagnitudeDb(out[0], {c.low})[0], -6.02, 0.05);
        }
        if (c.highOn > 0.5f)
        {
            EXPECT_NEAR(MagnitudeDb(out[4], {c.high})[0], -6.02, 0.05);
        }
    }
}

TEST(MultibandSplitter, HighBandComesFromTheInputAndMonoLeavesRightAlone)
{
    const std::vector<float> noise = BandNoise(4096);
    std::vector<float> highs[2];
    for (int lowOn = 0; lowOn < 2; ++lowOn)
    {
        MultibandSplitter splitter("MultibandSplitter");
        const harness::Rendered out = harness::Render(
            splitter,
            {Value(MultibandSplitter::kLowOnOff, float(lowOn)), Value(MultibandSplitter::kHighOnOff, 1.0f),
             Value(MultibandSplitter::kLowMidCrossover, 500.0f), Value(MultibandSplitter::kMidHighCrossover, 4000.0f),
             Value(MultibandSplitter::kStereo, 0.0f)},
            Settings({noise, noise}, 4096));
        highs[lowOn] = out[4];
        for (int c : {1, 3, 5})
            EXPECT_EQ(harness::Peak(out[c]), 0.0) << c;
        EXPECT_GT(harness::Rms(out[2]), 0.01);
    }
    EXPECT_EQ(highs[0], highs[1]);
}

TEST(MultibandSplitter, CrossoverCoefficientsAreTheBilinearButterworthPair)
{
    MultibandSplitter::Biquad lp, hp;
    MultibandSplitter::Crossover(1000.0f, kRate, lp, hp);
    // DC gain 1 for the low-pass, Nyquist gain 1 for the high-pass.
    EXPECT_NEAR((lp.b0 + lp.b1 + lp.b2) / (1.0f + lp.a1 + lp.a2), 1.0f, 1e-5f);
    EXPECT_NEAR((hp.b0 - hp.b1 + hp.b2) / (1.0f - hp.a1 + hp.a2), 1.0f, 1e-5f);
    EXPECT_NEAR(hp.b0 + hp.b1 + hp.b2, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(lp.a1, hp.a1);
    EXPECT_FLOAT_EQ(lp.a2, hp.a2);
}

// ------------------------------------------------------------ stereo enhancer

TEST(StereoEnhancer, WidthSettingsTable)
{
    struct Case
    {
        float width, comp;
        double leftFromL, leftFromR; // output left = a L + b R
    };
    const double c1 = 1.0 / std::sqrt(1.5);
    const Case cases[] = {
        {0.5f, 1.0f, 1.0, 0.0},
        {0.5f, 0.0f, 1.0, 0.0},
        {0.0f, 1.0f, 0.5 * std::sqrt(2.0), 0.5 * std::sqrt(2.0)},
        {0.0f, 0.0f, 0.5, 0.5},
        {1.0f, 1.0f, 1.5 * c1, -0.5 * c1},
        {1.0f, 0.0f, 1.5, -0.5},
    };
    const std::vector<float> left = BandNoise(512, 5), right = BandNoise(512, 6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("width " + std::to_string(c.width) + " comp " + std::to_string(c.comp));
        StereoEnhancer enhancer("StereoEnhancer");
        const harness::Rendered out = harness::Render(
            enhancer, {Value(StereoEnhancer::kMidSideMix, c.width), Value(StereoEnhancer::kConfGainComp, c.comp)},
            Settings({left, right}, 512));
        for (std::size_t i = 0; i < 512; ++i)
        {
            ASSERT_NEAR(out[0][i], c.leftFromL * left[i] + c.leftFromR * right[i], 2e-6) << i;
            ASSERT_NEAR(out[1][i], c.leftFromR * left[i] + c.leftFromL * right[i], 2e-6) << i;
        }
    }
}

TEST(StereoEnhancer, WidthGlidesAfterAChangeButJumpsAfterReset)
{
    StereoEnhancer enhancer("StereoEnhancer");
    const std::vector<float> left(1, 1.0f), right(1, -1.0f);
    harness::RenderSpec settings = Settings({left, right}, 4800);
    settings.beforeBlock = [](Quilvane::dsp::Module& m, std::uint32_t start) {
        if (start == 640)
            static_cast<Quilvane::dsp::UnitModule&>(m).SetParameterValue(StereoEnhancer::kMidSideMix, 0.0f);
    };
    const harness::Rendered out = harness::Render(enhancer, {Value(StereoEnhancer::kConfGainComp, 0.0f)}, settings);
    // Pure side signal: out = ±2w. Width 0.5 → 1; then towards 0 within ~10 ms.
    EXPECT_NEAR(out[0][600], 1.0f, 1e-6f);
    EXPECT_GT(out[0][640 + 48], 0.3f);
    EXPECT_LT(out[0][640 + 480], 0.02f);
    EXPECT_NEAR(out[0][640 + 2000], 0.0f, 1e-6f);

    enhancer.SetParameterValue(StereoEnhancer::kMidSideMix, 1.0f);
    enhancer.Reset(true);
    harness::RenderSpec after = Settings({left, right}, 64);
    after.prepare = false;
    const harness::Rendered jumped = harness::Render(enhancer, {}, after);
    EXPECT_NEAR(jumped[0][0], 2.0f, 1e-6f);
}

TEST(StereoEnhancer, ModulationAddsToThePositionAndClamps)
{
    StereoEnhancer enhancer("StereoEnhancer");
    harness::RenderSpec settings = Settings({std::vector<float>(1, 1.0f), std::vector<float>(1, -1.0f), {0.8f}}, 64);
    settings.inputs[2].live = true;
    const harness::Rendered out = harness::Render(
        enhancer, {Value(StereoEnhancer::kMidSideMix, 0.5f), Value(StereoEnhancer::kConfGainComp, 0.0f)}, settings);
    EXPECT_NEAR(out[0][10], 2.0f, 1e-6f); // 0.5 + 0.8 clamped to 1
    EXPECT_NEAR(enhancer.CurrentWidth(), 1.0f, 1e-6f);
}
