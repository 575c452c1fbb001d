// The noise generator: the spectral slope of each colour, the level limits,
// the morph's fixed points, seeding, and the coefficients per sample rate.

#include "ModuleHarness.h"

#include "primitives/NoiseGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Quilvane::dsp;
using harness::Value;
using NoiseGen = NoiseGenerator;

using harness::kRate;

/** Renders `frames` frames of one noise type (and colour). */
std::vector<float> RenderNoise(NoiseGen& noise, float type, std::uint32_t frames, float colour = 0.0f,
                               float rate = kRate, std::vector<float> offset = {})
{
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = rate;
    if (!offset.empty())
        setup.inputs = {{std::move(offset)}};
    return harness::Render(noise, {Value(NoiseGen::kNoiseType, type), Value(NoiseGen::kNoiseColor, colour)}, setup)[0];
}

/** The slope in dB per octave of the power density, fitted over `octaves`
    octave bands from `lowHz`. */
double OctaveSlopeDb(const std::vector<float>& x, double rate, double lowHz, int octaves)
{
    const harness::Spectrum spectrum = harness::AveragedSpectrum(x, rate, 4096);
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int o = 0; o < octaves; ++o)
    {
        const double low = lowHz * std::exp2(o);
        const double density = spectrum.Band(low, 2.0 * low) / low;
        const double px = o;
        const double py = harness::PowerDb(density);
        sx += px;
        sy += py;
        sxx += px * px;
        sxy += px * py;
    }
    const double n = octaves;
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

/** The share of samples pinned at the clamp. */
double ClippedShare(const std::vector<float>& x)
{
    std::size_t pinned = 0;
    for (float v : x)
        pinned += std::fabs(v) >= 1.0f;
    return double(pinned) / double(x.size());
}

TEST(NoiseGenerator, EachColourHasTheSlopeOfItsName)
{
    struct Case
    {
        const char* name;
        float type;
        double slope;
        double lowHz;
        int octaves;
    };
    const Case cases[] = {
        {"white", NoiseGen::White, 0.0, 200.0, 6},
        {"pink", NoiseGen::Pink, -3.0, 100.0, 6},
        {"brown", NoiseGen::Brown, -6.0, 200.0, 6},
        {"violet", NoiseGen::Violet, 6.0, 200.0, 5},
        {"pink integrated", NoiseGen::PinkIntegrated, -9.0, 100.0, 6},
    };
    for (const Case& c : cases)
    {
        NoiseGen noise(12345);
        const auto out = RenderNoise(noise, c.type, 48000 * 8);
        EXPECT_NEAR(OctaveSlopeDb(out, kRate, c.lowHz, c.octaves), c.slope, 0.6) << c.name;
        EXPECT_LE(harness::Peak(out), 1.0) << c.name;
        EXPECT_GT(harness::Rms(out), 0.01) << c.name;
        EXPECT_LT(ClippedShare(out), 0.01) << c.name;
    }
}

TEST(NoiseGenerator, WhiteIsTheXorshiftSequenceAndTheSameSeedRepeatsIt)
{
    NoiseGen noise(1u);
    const auto out = RenderNoise(noise, NoiseGen::White, 64);
    std::uint32_t s = 1u;
    for (float v : out)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        ASSERT_EQ(v, float(s) * 4.656613e-10f - 1.0f);
    }
    for (float type : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
    {
        NoiseGen a(987654321u);
        NoiseGen b(987654321u);
        NoiseGen c(123456789u);
        const auto x = RenderNoise(a, type, 4096, 0.6f);
        EXPECT_EQ(x, RenderNoise(b, type, 4096, 0.6f)) << type;
        EXPECT_NE(x, RenderNoise(c, type, 4096, 0.6f)) << type;
    }
    EXPECT_NE(NoiseGen(0).RandomState(), 0u);
}

TEST(NoiseGenerator, MorphPassesThroughBrownPinkWhiteAndViolet)
{
    struct Case
    {
        float colour;
        float type;
    };
    for (const Case& c : {Case{0.0f, NoiseGen::Brown}, Case{0.25f, NoiseGen::Pink}, Case{0.5f, NoiseGen::White},
                          Case{1.0f, NoiseGen::Violet}})
    {
        NoiseGen morph(777u);
        NoiseGen plain(777u);
        EXPECT_EQ(RenderNoise(morph, NoiseGen::Morph, 2048, c.colour), RenderNoise(plain, c.type, 2048)) << c.colour;
    }
    // Between the fixed points the level moves smoothly, within the clamp.
    for (float colour : {0.1f, 0.4f, 0.75f})
    {
        NoiseGen morph(777u);
        const auto out = RenderNoise(morph, NoiseGen::Morph, 48000, colour);
        EXPECT_LE(harness::Peak(out), 1.0) << colour;
        EXPECT_GT(harness::Rms(out), 0.01) << colour;
    }
}

TEST(NoiseGenerator, MorphInputOffsetsTheColourOncePerBlock)
{
    // Colour 0.2 plus a first input sample of 1 runs as colour 1: violet.
    std::vector<float> offset(1024, -5.0f);
    for (std::size_t n = 0; n < offset.size(); n += 64)
        offset[n] = 1.0f;
    NoiseGen morph(4242u);
    NoiseGen violet(4242u);
    EXPECT_EQ(RenderNoise(morph, NoiseGen::Morph, 1024, 0.2f, kRate, offset),
              RenderNoise(violet, NoiseGen::Violet, 1024));
}

TEST(NoiseGenerator, ChangingTheTypeRestartsTheFiltersButNotTheRandomSequence)
{
    auto render = [](float firstType) {
        NoiseGen noise(31337u);
        harness::RenderSpec setup;
        setup.frames = 256;
        setup.blockSize = 128;
        setup.beforeBlock = [](Module& module, std::uint32_t frame) {
            if (frame == 128)
                static_cast<UnitModule&>(module).SetParameterValue(NoiseGen::kNoiseType, NoiseGen::Pink);
        };
        return harness::Render(noise, {Value(NoiseGen::kNoiseType, firstType)}, setup)[0];
    };
    const auto fromBrown = render(NoiseGen::Brown);
    const auto fromWhite = render(NoiseGen::White);
    EXPECT_NE(fromBrown[100], fromWhite[100]);
    EXPECT_EQ(std::vector<float>(fromBrown.begin() + 128, fromBrown.end()),
              std::vector<float>(fromWhite.begin() + 128, fromWhite.end()));

    NoiseGen noise(5u);
    RenderNoise(noise, NoiseGen::Brown, 256);
    const std::uint32_t state = noise.RandomState();
    noise.Reset(true);
    EXPECT_EQ(noise.RandomState(), state);
}

TEST(NoiseGenerator, BrownNeverDriftsAway)
{
    NoiseGen noise(99u);
    const auto out = RenderNoise(noise, NoiseGen::Brown, 48000 * 20);
    const std::size_t second = 48000;
    EXPECT_NEAR(harness::Mean(out, out.size() - 4 * second), 0.0, 0.05);
    const double early = harness::Rms(out, 0, 4 * second);
    const double late = harness::Rms(out, out.size() - 4 * second);
    EXPECT_LT(late, 1.5 * early);
    EXPECT_GT(late, early / 1.5);
    EXPECT_LT(ClippedShare(out), 0.01);
}

TEST(NoiseGenerator, CoefficientsFollowTheSampleRate)
{
    NoiseGen noise(1u);
    noise.Prepare(64, 44100.0f);
    const NoiseGen::Coefficients& c = noise.GetCoefficients();
    ASSERT_EQ(c.pinkFilterCount, 7u);
    for (std::uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(c.pinkCoefficient[i] * 44100.0f / 6.2831855f, 1.7f * std::pow(4.0f, float(i)), 1e-3f) << i;
        EXPECT_NEAR(20.0f * std::log10(c.pinkGain[i]), -6.0f * float(i), 1e-3f) << i;
    }
    EXPECT_NEAR(c.boostDb, 0.0f, 1e-6f);
    EXPECT_NEAR(c.integrationGain, 0.029853825f, 1e-8f);
    EXPECT_NEAR(c.secondIntegrationGain, 0.2238721f, 1e-7f);
    EXPECT_NEAR(c.violetGain, 0.4216965f, 1e-7f);

    noise.Prepare(64, 88200.0f);
    EXPECT_NEAR(noise.GetCoefficients().boostDb, 3.5f, 1e-5f);
    EXPECT_NEAR(noise.GetCoefficients().integrationGain, 0.029853825f / std::sqrt(2.0f), 1e-7f);
    noise.Prepare(64, 48000.0f);
    EXPECT_EQ(noise.GetCoefficients().pinkFilterCount, 7u);
    noise.Prepare(64, 176400.0f);
    EXPECT_EQ(noise.GetCoefficients().pinkFilterCount, 8u);
}

TEST(NoiseGenerator, VioletStaysStableAtRatesBelowTwiceItsLowPass)
{
    // At 22.05 kHz a 20 kHz low-pass would sit above Nyquist and ring up.
    for (float rate : {22050.0f, 32000.0f, 40000.0f})
    {
        NoiseGen noise(8u);
        const auto out = RenderNoise(noise, NoiseGen::Violet, std::uint32_t(rate) * 2, 0.0f, rate);
        EXPECT_TRUE(harness::AllFinite(out)) << rate;
        EXPECT_LT(ClippedShare(out), 0.01) << rate;
        EXPECT_GT(harness::Rms(out), 0.01) << rate;
    }
}

TEST(NoiseGenerator, TypeOutsideTheSixLeavesWhiteAndEveryTypeRespectsTheClamp)
{
    for (float type : {-3.0f, 6.0f, 1e30f, NAN})
    {
        NoiseGen noise(64u);
        NoiseGen white(64u);
        EXPECT_EQ(RenderNoise(noise, type, 512), RenderNoise(white, NoiseGen::White, 512)) << type;
    }
}

TEST(NoiseGenerator, NoiseWavFileReadsBackWithSox)
{
    SKIP_WITHOUT_TOOL("sox");
    NoiseGen noise(2024u);
    const auto out = RenderNoise(noise, NoiseGen::Pink, 48000);
    const std::string path = harness::ScratchFolder() + "/pink.wav";
    ASSERT_TRUE(harness::WriteWav(path, {out}, kRate));
    const std::string stat = harness::CommandOutput("sox '" + path + "' -n stat");
    const std::size_t at = stat.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    EXPECT_NEAR(std::stod(stat.substr(at + 18)), harness::Rms(out), 1e-3);
}
} // namespace
