// The distortion modules of the layer's distortion slot and the oversampler
// around their shapers: static curves, gains and mixes as heard, indicators,
// feedback paths, anti-aliasing measured in the spectrum, and round trips
// through the oversampler.

#include "EffectTestSupport.h"
#include "ModuleHarness.h"

#include "distortion/BitCrusher.h"
#include "distortion/MultiDist.h"
#include "distortion/Oversampler.h"
#include "distortion/TubeScreamer808.h"
#include "distortion/Waveshaper.h"
#include "distortion/Wavefolder.h"
#include "framework/IOSubset.h"
#include "tables/MultiDistCompensation.h"
#include "tables/OversamplerTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane::dsp;
using effecttest::kRate;
using effecttest::Noise;
using effecttest::RenderStereo;
using effecttest::Sine;
using harness::Position;
using harness::Value;

using effecttest::Constant;

float DbGain(float dB)
{
    return std::pow(10.0f, dB / 20.0f);
}

/** Numerical mean of f over [a, b] (midpoint rule). */
template <class F>
double MeanOver(F f, double a, double b)
{
    const int steps = 20000;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
        sum += f(a + (b - a) * (i + 0.5) / steps);
    return sum / steps;
}

// --- Waveshaper -------------------------------------------------------------

struct ShaperSettle
{
    float driveDb, outDb, wet, x;
};

TEST(Waveshaper, ConstantInputSettlesOnTheStaticCurveMixedWithTheDryInput)
{
    const ShaperSettle cases[] = {
        {0.0f, 0.0f, 1.0f, 0.5f},    {0.0f, 0.0f, 1.0f, -0.25f}, {6.0f, 0.0f, 1.0f, 0.8f},
        {12.0f, -6.0f, 1.0f, -0.7f}, {0.0f, -3.0f, 0.5f, 0.4f},  {20.0f, 0.0f, 0.25f, 0.3f},
    };
    for (const ShaperSettle& c : cases)
    {
        Waveshaper shaper;
        const auto out = RenderStereo(shaper,
                                      {Value(Waveshaper::kDrive, c.driveDb), Value(Waveshaper::kOutGain, c.outDb),
                                       Value(Waveshaper::kWet, c.wet), Value(Waveshaper::kStereo, 1.0f)},
                                      Constant(4800, c.x), Constant(4800, -c.x));
        const float driven = DbGain(c.driveDb) * c.x;
        const float expected = Waveshaper::Curve(driven) * c.wet * DbGain(c.outDb) + (1.0f - c.wet) * c.x;
        EXPECT_NEAR(out[0].back(), expected, 2e-4f) << c.driveDb << " " << c.x;
        EXPECT_NEAR(out[1].back(), -expected, 2e-4f) << c.driveDb << " " << c.x;
    }
}

TEST(Waveshaper, DryMixIsTheInputAndMonoLeavesTheSecondOutputUntouched)
{
    const std::vector<float> left = Noise(2048, 7);
    const std::vector<float> right = Noise(2048, 9);
    Waveshaper dry;
    const auto a = RenderStereo(
        dry, {Value(Waveshaper::kDrive, 30.0f), Value(Waveshaper::kWet, 0.0f), Value(Waveshaper::kStereo, 1.0f)}, left,
        right);
    EXPECT_EQ(effecttest::MaxDifference(a[0], left), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(a[1], right), 0.0);

    Waveshaper mono;
    const auto b = RenderStereo(mono, {Value(Waveshaper::kWet, 1.0f), Value(Waveshaper::kStereo, 0.0f)}, left, right);
    EXPECT_EQ(mono.GetChannelCount(), 1u);
    EXPECT_GT(harness::Rms(b[0]), 0.05);
    EXPECT_EQ(harness::Peak(b[1]), 0.0);
}

TEST(Waveshaper, AntiderivativeShaperAveragesTheCurveBetweenSuccessiveValues)
{
    const float pairs[][2] = {{0.2f, 0.1f},     {0.9f, -0.9f},    {1.5f, 0.5f}, {-3.0f, 2.0f},
                              {0.3f, 0.30005f}, {2.0f, 2.00001f}, {0.0f, 0.0f}};
    for (const auto& p : pairs)
    {
        const double expected =
            p[0] == p[1] || std::fabs(p[0] - p[1]) <= 1e-4f
                ? Waveshaper::Curve(0.5f * (p[0] + p[1]))
                : MeanOver([](double x) { return double(Waveshaper::Curve(float(x))); }, p[1], p[0]);
        EXPECT_NEAR(Waveshaper::Shape(p[0], p[1]), expected, 2e-4) << p[0] << " " << p[1];
    }
}

TEST(Waveshaper, AutoCompensationFollowsTheDrive)
{
    EXPECT_NEAR(Waveshaper::CompensationGain(1.0f), 0.7129f, 1e-4f);
    Waveshaper shaper;
    const auto out = RenderStereo(
        shaper,
        {Value(Waveshaper::kWet, 1.0f), Position(Waveshaper::kAutoComp, 1.0f), Value(Waveshaper::kStereo, 0.0f)},
        Constant(4800, 0.5f), {});
    EXPECT_NEAR(out[0].back(), Waveshaper::Curve(0.5f) * 0.7129f, 2e-4f);
    // More drive, more cut: 24 dB of drive is compensated by well over 10 dB.
    EXPECT_LT(Waveshaper::CompensationGain(DbGain(24.0f)), DbGain(-10.0f));
}

TEST(Waveshaper, OverloadFollowsTheDrivenLevelAtBlockEnds)
{
    Waveshaper loud;
    RenderStereo(loud, {Value(Waveshaper::kDrive, 12.0f), Value(Waveshaper::kWet, 1.0f)}, Sine(4800, 200.0, 0.5f), {});
    EXPECT_EQ(loud.GetParameterValue(Waveshaper::kOverload), 1.0f);
    Waveshaper quiet;
    RenderStereo(quiet, {Value(Waveshaper::kWet, 1.0f)}, Sine(4800, 200.0, 0.1f), {});
    EXPECT_EQ(quiet.GetParameterValue(Waveshaper::kOverload), 0.0f);
}

TEST(Waveshaper, OversampledAntiderivativeShaperKeepsAliasesLow)
{
    // A 7 kHz tone driven hard: harmonics at 21, 35, 49 ... kHz fold back to
    // 27 (-> 21 mirror), 13, 1 kHz... Compare the power away from the tone's
    // own harmonics with the power of the naive curve.
    const double hz = 7000.0;
    const std::vector<float> tone = Sine(16384, hz, 0.5f);
    Waveshaper shaper;
    const auto out = RenderStereo(shaper, {Value(Waveshaper::kDrive, 24.0f), Value(Waveshaper::kWet, 1.0f)}, tone, {});
    std::vector<float> naive(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        naive[i] = Waveshaper::Curve(DbGain(24.0f) * tone[i]);

    auto aliasShare = [&](const std::vector<float>& x) {
        const harness::Spectrum s = harness::PowerSpectrum(x, kRate, 8192, 8192);
        double alias = 0.0, total = 0.0;
        for (std::size_t k = 1; k < s.power.size(); ++k)
        {
            const double f = static_cast<double>(k) * s.binHz;
            total += s.power[k];
            const double nearest = std::round(f / hz) * hz;
            if (f < 18000.0 && std::fabs(f - nearest) > 200.0)
                alias += s.power[k];
        }
        return alias / total;
    };
    EXPECT_LT(harness::PowerDb(aliasShare(out[0])), harness::PowerDb(aliasShare(naive)) - 15.0);
}

// --- Wavefolder -------------------------------------------------------------

TEST(Wavefolder, FoldsMapAsTheCurvesSay)
{
    const float cases[][3] = {// x, triangle, sine
                              {0.0f, 0.0f, 0.0f},       {0.5f, 0.5f, 0.7071068f},     {1.0f, 1.0f, 1.0f},
                              {1.5f, 0.5f, 0.7071068f}, {3.0f, -1.0f, -1.0f},         {-2.5f, 0.5f, 0.7071068f},
                              {5.0f, 1.0f, 1.0f},       {-1.25f, -0.75f, -0.9238795f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Wavefolder::TriangleFold(c[0]), c[1], 1e-6f) << c[0];
        EXPECT_NEAR(Wavefolder::SineFold(c[0]), c[2], 1e-5f) << c[0];
    }
}

TEST(Wavefolder, AntiAliasedTriangleIsTheMeanOfTheFoldOverTheStep)
{
    const float pairs[][2] = {{0.3f, 0.1f},      {2.7f, -1.9f},     {-6.2f, 3.3f},   {40.1f, 39.0f},
                              {997.5f, 990.25f}, {1200.0f, 995.0f}, {0.5f, 0.50005f}};
    for (const auto& p : pairs)
    {
        const double v = std::clamp(p[0], -998.0f, 998.0f);
        const double q = std::clamp(p[1], -998.0f, 998.0f);
        const double expected =
            std::fabs(v - q) <= 1e-4
                ? Wavefolder::TriangleFold(float(0.5 * (v + q)))
                : MeanOver([](double x) { return double(Wavefolder::TriangleFold(float(x))); }, q, v);
        EXPECT_NEAR(Wavefolder::TriangleFoldAA(p[0], p[1]), expected, 1e-3) << p[0] << " " << p[1];
    }
}

TEST(Wavefolder, SmallSignalsPassWithTheDriveAsOverallGain)
{
    struct Case
    {
        float type, driveDb, x;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.1f}, {1.0f, 6.0f, 0.2f}, {0.0f, 0.0f, 0.3f}, {0.0f, 9.0f, -0.1f}};
    for (const Case& c : cases)
    {
        Wavefolder folder;
        const auto out = RenderStereo(folder,
                                      {Value(Wavefolder::kType, c.type), Value(Wavefolder::kDrive, c.driveDb),
                                       Value(Wavefolder::kWet, 1.0f), Value(Wavefolder::kStereo, 1.0f),
                                       Value(Wavefolder::kUpsmp, 0.0f)},
                                      Constant(4800, c.x), Constant(4800, c.x));
        const float d = DbGain(c.driveDb);
        const float u = d * std::pow(d, 0.25f) * c.x;
        const float folded = c.type >= 0.5f ? Wavefolder::TriangleFold(u) : Wavefolder::SineFold(u);
        const float expected = folded / std::pow(d, 0.25f);
        EXPECT_NEAR(out[0].back(), expected, 1e-4f) << c.type << " " << c.driveDb;
        EXPECT_NEAR(out[1].back(), expected, 1e-4f);
        if (c.type >= 0.5f)
        {
            EXPECT_NEAR(out[0].back(), d * c.x, 1e-4f);
        }
    }
}

TEST(Wavefolder, OversampledFoldSettlesOnTheSameValueForConstantInput)
{
    Wavefolder folder;
    const auto out = RenderStereo(folder,
                                  {Value(Wavefolder::kType, 1.0f), Value(Wavefolder::kDrive, 6.0f),
                                   Value(Wavefolder::kWet, 1.0f), Value(Wavefolder::kStereo, 0.0f)},
                                  Constant(4800, 0.2f), {});
    EXPECT_NEAR(out[0].back(), DbGain(6.0f) * 0.2f, 1e-3f);
    EXPECT_EQ(harness::Peak(out[1]), 0.0);
}

TEST(Wavefolder, CompensationTablesAreReadInsideTheirRange)
{
    EXPECT_NEAR(Wavefolder::CompensationDb(false, 24.0f), -6.56175423f, 1e-5f);
    EXPECT_NEAR(Wavefolder::CompensationDb(true, 0.0f), -3.29832196f, 1e-5f);
    EXPECT_NEAR(Wavefolder::CompensationDb(false, 1.5f), (-2.90760589f) * 0.5f, 1e-5f);
    // Beyond the table the ends hold (the owner's range reaches 108 dB).
    EXPECT_NEAR(Wavefolder::CompensationDb(false, 108.0f), 1.35192394f, 1e-5f);
    EXPECT_NEAR(Wavefolder::CompensationDb(true, 63.5f), -0.408865005f, 1e-5f);
    EXPECT_NEAR(Wavefolder::CompensationDb(true, -90.0f), 53.7539902f, 1e-5f);
    EXPECT_TRUE(std::isfinite(Wavefolder::CompensationDb(true, NAN)));

    Wavefolder folder;
    const auto out =
        RenderStereo(folder,
                     {Value(Wavefolder::kType, 1.0f), Value(Wavefolder::kDrive, 24.0f), Value(Wavefolder::kWet, 1.0f),
                      Position(Wavefolder::kAutoComp, 1.0f), Value(Wavefolder::kUpsmp, 0.0f),
                      Value(Wavefolder::kStereo, 0.0f), Value(Wavefolder::kConfGainStagingIn, 90.0f)},
                     Constant(4800, 0.001f), {});
    EXPECT_TRUE(harness::AllFinite(out[0]));
}

TEST(Wavefolder, OverloadHoldsForAboutFiftyMilliseconds)
{
    Wavefolder folder;
    std::vector<float> in(9600, 0.0f);
    std::fill(in.begin(), in.begin() + 64, 0.9f);
    std::vector<float> overload;
    harness::RenderSpec settings;
    settings.frames = 9600;
    settings.inputs = {{in, false}};
    settings.beforeBlock = [&](Module& m, std::uint32_t) {
        overload.push_back(static_cast<UnitModule&>(m).GetParameterValue(Wavefolder::kOverload));
    };
    effecttest::RenderWith(folder, {Value(Wavefolder::kDrive, 12.0f), Value(Wavefolder::kWet, 1.0f)}, settings);
    overload.push_back(folder.GetParameterValue(Wavefolder::kOverload));
    // overload[k] is the value after block k - 1.
    EXPECT_EQ(overload[1], 1.0f);
    std::size_t last = 0;
    for (std::size_t k = 0; k < overload.size(); ++k)
        if (overload[k] == 1.0f)
            last = k;
    const double heldMs = double(last) * 64.0 / 48.0;
    EXPECT_GT(heldMs, 45.0);
    EXPECT_LT(heldMs, 60.0);
    EXPECT_EQ(folder.GetHoldLength(), 2400u / 64u);
}

TEST(Wavefolder, FeedbackSendsCarryTheFoldAndMissingReturnsAreSilence)
{
    const std::vector<float> in = Sine(2048, 300.0, 0.4f);
    auto render = [&](bool feedback, bool returns) {
        Wavefolder folder;
        harness::RenderSpec settings;
        settings.frames = 2048;
        settings.inputs = {{in, false}, {in, false}};
        if (returns)
            settings.inputs.insert(settings.inputs.end(),
                                   {{{}, false}, {{}, false}, {Constant(1, 0.0f), false}, {Constant(1, 0.0f), false}});
        return effecttest::RenderWith(folder,
                                      {Value(Wavefolder::kType, 1.0f), Value(Wavefolder::kDrive, 12.0f),
                                       Value(Wavefolder::kWet, 1.0f), Value(Wavefolder::kStereo, 1.0f),
                                       Position(Wavefolder::kConfFeedbackOn, feedback ? 1.0f : 0.0f)},
                                      settings);
    };
    const auto off = render(false, false);
    const auto missing = render(true, false);
    const auto silent = render(true, true);
    EXPECT_EQ(effecttest::MaxDifference(off[0], missing[0]), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(off[0], silent[0]), 0.0);
    EXPECT_EQ(harness::Peak(off[2]), 0.0);
    // The send is the fold before the output stage: with unit wet and 0 dB
    // out the output is the send scaled by d^-0.25.
    const float scale = 1.0f / std::pow(DbGain(12.0f), 0.25f);
    for (std::size_t i = 1000; i < 1010; ++i)
        EXPECT_NEAR(missing[0][i], missing[2][i] * scale, 1e-5f);
}

TEST(Wavefolder, DryMixIsTheInput)
{
    const std::vector<float> left = Noise(1024, 3);
    Wavefolder folder;
    const auto out = RenderStereo(
        folder, {Value(Wavefolder::kDrive, 40.0f), Value(Wavefolder::kWet, 0.0f), Value(Wavefolder::kStereo, 1.0f)},
        left, left);
    EXPECT_EQ(effecttest::MaxDifference(out[0], left), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(out[1], left), 0.0);
}

// --- Tube overdrive ---------------------------------------------------------

TEST(TubeScreamer808, DryMixIsTheInputAndMonoLeavesTheSecondOutputUntouched)
{
    const std::vector<float> left = Noise(2048, 5);
    TubeScreamer808 dry;
    const auto a =
        RenderStereo(dry, {Value(TubeScreamer808::kDryWet, 0.0f), Value(TubeScreamer808::kDrive, 1.0f)}, left, left);
    EXPECT_EQ(effecttest::MaxDifference(a[0], left), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(a[1], left), 0.0);

    TubeScreamer808 mono;
    const auto b = RenderStereo(mono,
                                {Value(TubeScreamer808::kDryWet, 1.0f), Value(TubeScreamer808::kLevel, 1.0f),
                                 Position(TubeScreamer808::kStereo, 0.4f)},
                                left, left);
    EXPECT_EQ(mono.GetChannelCount(), 1u);
    EXPECT_GT(harness::Rms(b[0]), 0.01);
    EXPECT_EQ(harness::Peak(b[1]), 0.0);
}

TEST(TubeScreamer808, ToneFilterGoesFromDarkToBright)
{
    TubeScreamer808 ts;
    ts.Prepare(64, 48000.0f);
    auto responseDb = [&](float D, double hz) {
        const auto t = ts.ToneFor(D);
        const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / 48000.0);
        const std::complex<double> h =
            (double(t.b0) + double(t.b1) * z + double(t.b2) * z * z) / (1.0 + double(t.a1) * z + double(t.a2) * z * z);
        return 20.0 * std::log10(std::abs(h));
    };
    EXPECT_NEAR(responseDb(0.0f, 1000.0), -9.6, 0.5);
    EXPECT_NEAR(responseDb(1.0f, 1000.0), 0.5, 0.5);
    EXPECT_GT(responseDb(1.0f, 5000.0), responseDb(0.0f, 5000.0) + 10.0);
}

TEST(TubeScreamer808, InputGainMovesTheClippingButNotTheSmallSignalLevel)
{
    auto level = [](float inDb, float amplitude) {
        TubeScreamer808 ts;
        const auto out = RenderStereo(ts,
                                      {Value(TubeScreamer808::kDryWet, 1.0f), Value(TubeScreamer808::kDrive, 0.5f),
                                       Value(TubeScreamer808::kTone, 0.5f), Value(TubeScreamer808::kLevel, 1.0f),
                                       Value(TubeScreamer808::kInGainCompensated, inDb)},
                                      Sine(19200, 500.0, amplitude), {});
        return harness::DftMagnitude(out[0], 500.0, kRate, 9600, 9600);
    };
    // Gain of the fundamental through the model in dB.
    auto gainDb = [&](float inDb, float amplitude) { return 20.0 * std::log10(level(inDb, amplitude) / amplitude); };
    // Quiet enough to stay below the diodes' knee at either input gain: the
    // input gain is removed again, so the level does not move.
    EXPECT_NEAR(gainDb(0.0f, 1e-3f), gainDb(-10.0f, 1e-3f), 0.3);
    // Louder: 30 dB more input gain pushes the diodes into clipping, and the
    // fundamental's gain drops by far more than 10 dB.
    EXPECT_LT(gainDb(20.0f, 0.01f), gainDb(-10.0f, 0.01f) - 10.0);
}

TEST(TubeScreamer808, MoreDriveRaisesTheResistanceAndTheClippingLed)
{
    TubeScreamer808 ts;
    const auto out = RenderStereo(ts,
                                  {Value(TubeScreamer808::kDryWet, 1.0f), Value(TubeScreamer808::kDrive, 1.0f),
                                   Value(TubeScreamer808::kLevel, 1.0f)},
                                  Sine(9600, 200.0, 0.8f), {});
    EXPECT_NEAR(ts.GetDriveResistance(), 551000.0f, 1.0f);
    EXPECT_EQ(ts.GetParameterValue(TubeScreamer808::kClippingLED), 1.0f);
    EXPECT_TRUE(harness::AllFinite(out[0]));
    EXPECT_LT(harness::Peak(out[0]), 2.0);

    TubeScreamer808 quiet;
    RenderStereo(quiet, {Value(TubeScreamer808::kDryWet, 1.0f), Value(TubeScreamer808::kDrive, 1.0f)},
                 Constant(4800, 0.0f), {});
    EXPECT_EQ(quiet.GetParameterValue(TubeScreamer808::kClippingLED), 0.0f);
}

TEST(TubeScreamer808, WrightOmegaSolvesItsEquation)
{
    for (float w : {-5.0f, -1.0f, 0.0f, 1.0f, 5.0f, 15.0f, 30.0f, 200.0f})
    {
        const float W = TubeScreamer808::WrightOmega(w);
        // The exact value by Newton steps on W + ln W = w.
        double exact = std::max(1e-3, double(w) > 1.0 ? double(w) - std::log(double(w)) : std::exp(double(w)));
        for (int i = 0; i < 60; ++i)
            exact -= (exact + std::log(exact) - w) / (1.0 + 1.0 / exact);
        EXPECT_NEAR(W, exact, 0.01 + 0.015 * exact) << w;
    }
    EXPECT_EQ(TubeScreamer808::WrightOmega(-8.0f), 0.0f);
}

// --- Oversampler --------------------------------------------------------------

/** Up then down through one oversampler, in blocks of 64. */
std::vector<float> RoundTrip(Oversampler& os, const std::vector<float>& x)
{
    std::vector<float> high(64 * os.GetFactor());
    std::vector<float> y(x.size());
    for (std::size_t start = 0; start + 64 <= x.size(); start += 64)
    {
        os.Upsample(x.data() + start, high.data(), 64);
        os.Downsample(high.data(), y.data() + start, 64);
    }
    return y;
}

/** The integer delay (0..maxDelay) at which y best matches x. */
std::size_t BestDelay(const std::vector<float>& x, const std::vector<float>& y, std::size_t maxDelay, std::size_t from)
{
    std::size_t best = 0;
    double bestError = 1e300;
    for (std::size_t d = 0; d <= maxDelay; ++d)
    {
        double e = 0.0;
        for (std::size_t i = from; i < y.size(); ++i)
            e += (y[i] - x[i - d]) * (y[i] - x[i - d]);
        if (e < bestError)
        {
            bestError = e;
            best = d;
        }
    }
    return best;
}

/** |H| in dB of a cascade of sections with its gain at f cycles per sample. */
double CascadeDb(const tables::OversamplerIirEntry& e, double f)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f);
    std::complex<double> h = e.gain;
    for (std::uint32_t k = 0; k < e.sectionCount; ++k)
    {
        const auto& s = e.sections[k];
        h *= (1.0 + double(s.b1) * z1 + z1 * z1) / (1.0 + double(s.a1) * z1 + double(s.a2) * z1 * z1);
    }
    return 20.0 * std::log10(std::abs(h));
}

TEST(Oversampler, TwiceIirRoundTripKeepsAKilohertzToneWithItsLatency)
{
    Oversampler os(2, Oversampler::kIIR);
    EXPECT_EQ(os.GetLatency(), 4);
    const std::vector<float> x = Sine(9600, 1000.0, 0.5f);
    const std::vector<float> y = RoundTrip(os, x);
    const double levelDb = 20.0 * std::log10(harness::DftMagnitude(y, 1000.0, kRate, 4800, 4800) /
                                             harness::DftMagnitude(x, 1000.0, kRate, 4800, 4800));
    EXPECT_NEAR(levelDb, 0.0, 0.05);
    EXPECT_EQ(BestDelay(x, y, 12, 4800), 4u);
}

TEST(Oversampler, ConstantInputSettlesToItselfInBothDirectionsAtEveryFactor)
{
    for (std::uint32_t factor : {2u, 4u, 6u, 8u, 16u, 32u})
    {
        Oversampler os(factor, Oversampler::kIIR);
        EXPECT_EQ(os.GetSectionCount(), 8u);
        EXPECT_EQ(os.GetLatency(), factor == 2 ? 4 : 5);
        const std::vector<float> ones(4096, 0.25f);
        std::vector<float> high(ones.size() * factor);
        os.Upsample(ones.data(), high.data(), 4096);
        for (std::uint32_t j = 0; j < factor; ++j)
            EXPECT_NEAR(high[high.size() - 1 - j], 0.25f, 1e-4f) << factor;
        std::vector<float> down(4096);
        const std::vector<float> highOnes(ones.size() * factor, 0.25f);
        os.Downsample(highOnes.data(), down.data(), 4096);
        EXPECT_NEAR(down.back(), 0.25f, 1e-4f) << factor;
    }
}

TEST(Oversampler, RecursiveTablesMeetTheirDesign)
{
    const float factor2[8][3] = {{1.973124f, 0.34268466f, 0.034826297f},  {1.7759712f, 0.30661562f, 0.07150598f},
                                 {1.4588346f, 0.24039252f, 0.14177981f},  {1.1168094f, 0.15409894f, 0.2408242f},
                                 {0.8154649f, 0.05949486f, 0.36413756f},  {0.58459824f, -0.032006964f, 0.509602f},
                                 {0.43196863f, -0.11019264f, 0.6793095f}, {0.35665116f, -0.16560659f, 0.8815815f}};
    const auto& two = tables::kOversamplerIirFilters[0];
    ASSERT_EQ(two.factor, 2u);
    EXPECT_FLOAT_EQ(two.gain, 0.0030733873f);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR(two.sections[k].b1, factor2[k][0], 2e-7f);
        EXPECT_NEAR(two.sections[k].a1, factor2[k][1], 2e-7f);
        EXPECT_NEAR(two.sections[k].a2, factor2[k][2], 2e-7f);
    }
    const float gains[] = {0.0030733873f,  0.000114154296f, 3.9815746e-05f,
                           2.3654547e-05f, 1.11843365e-05f, 8.651072e-06f};
    for (std::uint32_t t = 0; t < tables::kOversamplerTableFactors; ++t)
    {
        const auto& e = tables::kOversamplerIirFilters[t];
        EXPECT_NEAR(e.gain / gains[t], 1.0f, 1e-5f) << e.factor;
        EXPECT_NEAR(CascadeDb(e, 0.0), 0.0, 1e-3) << e.factor;
        const double nyquist = 0.5 / e.factor;
        // Monotonic pass band, about -3 dB near 0.85..0.94 of the base Nyquist.
        EXPECT_NEAR(CascadeDb(e, 0.5 * nyquist), 0.0, 0.1) << e.factor;
        double worst = -1e9;
        for (int k = 0; k <= 400; ++k)
            worst = std::max(worst, CascadeDb(e, nyquist * (10.0 / 9.0) + (0.5 - nyquist * 10.0 / 9.0) * k / 400.0));
        EXPECT_LT(worst, -99.0) << e.factor;
    }
    for (std::uint32_t t = 0; t < tables::kOversamplerReducedRateFactors; ++t)
        EXPECT_NEAR(CascadeDb(tables::kOversamplerReducedRateFilters[t], 0.0), 0.0, 0.01);
}

TEST(Oversampler, FirKernelsMeetTheirDesign)
{
    for (const auto& e : tables::kOversamplerFirKernels)
    {
        ASSERT_EQ(e.taps, 48 * e.factor + 1);
        double dc = 0.0;
        for (std::uint32_t k = 0; k < e.taps; ++k)
        {
            dc += e.kernel[k];
            EXPECT_EQ(e.kernel[k], e.kernel[e.taps - 1 - k]);
        }
        EXPECT_NEAR(dc, 0.99967, 1e-5) << e.factor;
        // The amplitude of the symmetric kernel at a fraction of the
        // base-rate Nyquist frequency, with cos(k w) by its recurrence.
        const std::uint32_t mid = (e.taps - 1) / 2;
        auto db = [&](double fraction) {
            const double w = M_PI * fraction / e.factor;
            const double twoCos = 2.0 * std::cos(w);
            double previous = 1.0;
            double current = std::cos(w);
            double h = e.kernel[mid];
            for (std::uint32_t k = 1; k <= mid; ++k)
            {
                h += 2.0 * e.kernel[mid + k] * current;
                const double next = twoCos * current - previous;
                previous = current;
                current = next;
            }
            return 20.0 * std::log10(std::fabs(h));
        };
        // Flat pass band: from its DC gain up to 0.04 % above, to 0.85 of
        // the base-rate Nyquist frequency.
        for (int k = 0; k <= 50; ++k)
        {
            const double gain = std::pow(10.0, db(0.85 * k / 50.0) / 20.0);
            EXPECT_GT(gain, 0.99966) << e.factor << " at " << k;
            EXPECT_LT(gain, 1.00045) << e.factor << " at " << k;
        }
        EXPECT_NEAR(db(0.9), -0.7, 0.1) << e.factor;
        EXPECT_NEAR(db(0.95), -6.6, 0.2) << e.factor;
        EXPECT_LE(db(1.0), -25.0) << e.factor;
        EXPECT_GT(db(1.0), -26.5) << e.factor;
        // At least 81 dB down from 1.05 of the base-rate Nyquist frequency up
        // to the high-rate one, on a grid fine enough (about sixteen points
        // between neighbouring ripple peaks) to find the equiripple peaks.
        const std::uint32_t points = 4 * e.taps;
        double worst = -1e9;
        for (std::uint32_t k = 0; k <= points; ++k)
            worst = std::max(worst, db(1.05 + (e.factor - 1.05) * k / points));
        EXPECT_LT(worst, -81.0) << e.factor;
    }
    // The equiripple kernel's outer taps: the factor-2 kernel begins about
    // 1.1e-4, 4e-5, -1.9e-4, -2.1e-4, 1.6e-4.
    const float outer[] = {0.00010720708f, 4.013885e-05f, -0.00018940006f, -0.00020526854f, 0.00016036385f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(tables::kOversamplerFirKernels[0].kernel[i], outer[i], 3e-5f) << i;
    EXPECT_NEAR(tables::kOversamplerFirKernels[0].kernel[48], 0.4736638f, 1e-4f);
    EXPECT_NEAR(tables::kOversamplerFirKernels[0].kernel[49], 0.3168146f, 1e-4f);
    EXPECT_NEAR(tables::kOversamplerFirKernels[1].kernel[96], 0.23683305f, 1e-4f);
}

TEST(Oversampler, FirRoundTripDelaysByItsLatencyAtUnityGain)
{
    for (std::uint32_t factor : {2u, 4u})
    {
        Oversampler os(factor, Oversampler::kFIR, 64);
        EXPECT_EQ(os.GetLatency(), 48);
        // 1100 Hz: a whole period is not 48 samples, so the delay is unambiguous.
        const std::vector<float> x = Sine(9600, 1100.0, 0.5f);
        const std::vector<float> y = RoundTrip(os, x);
        EXPECT_EQ(BestDelay(x, y, 60, 4800), 48u);
        // Up and back down filters twice: the kernel's gain at 1100 Hz
        // squared (the gain lies in the pass band's ripple above 0.99967).
        const tables::OversamplerFirEntry& e = tables::kOversamplerFirKernels[factor == 2 ? 0 : 1];
        const std::uint32_t mid = (e.taps - 1) / 2;
        double gain = e.kernel[mid];
        for (std::uint32_t k = 1; k <= mid; ++k)
            gain += 2.0 * e.kernel[mid + k] * std::cos(2.0 * M_PI * 1100.0 / (kRate * static_cast<float>(factor)) * k);
        EXPECT_GT(gain, 0.99966);
        EXPECT_LT(gain, 1.00045);
        for (std::size_t i = 4800; i < 4810; ++i)
            EXPECT_NEAR(y[i], gain * gain * x[i - 48], 2e-5f);
    }
}

TEST(Oversampler, FactorsWithoutATableAndTheClamp)
{
    EXPECT_EQ(Oversampler(64, Oversampler::kIIR).GetFactor(), 32u);
    EXPECT_EQ(Oversampler(0, Oversampler::kIIR).GetFactor(), 1u);

    const std::vector<float> x = Noise(256, 11);
    // IIR without a table: the signal passes (held at the high rate), and
    // the trip back gives it unchanged.
    Oversampler iir3(3, Oversampler::kIIR);
    std::vector<float> high(256 * 3);
    iir3.Upsample(x.data(), high.data(), 256);
    EXPECT_EQ(high[3 * 100 + 2], x[100]);
    EXPECT_EQ(effecttest::MaxDifference(RoundTrip(iir3, x), x), 0.0);
    // FIR without a table: plain zero-stuffing with gain 3.
    Oversampler fir3(3, Oversampler::kFIR, 256);
    fir3.Upsample(x.data(), high.data(), 256);
    EXPECT_FLOAT_EQ(high[300], 3.0f * x[100]);
    EXPECT_EQ(high[301], 0.0f);
    // FIR factor 1: identity.
    Oversampler fir1(1, Oversampler::kFIR, 64);
    EXPECT_EQ(effecttest::MaxDifference(RoundTrip(fir1, x), x), 0.0);
}

TEST(Oversampler, InPlaceDecimationLongBlocksAndResetBehave)
{
    const std::vector<float> x = Noise(512, 21);
    for (std::int32_t kind : {Oversampler::kIIR, Oversampler::kFIR})
    {
        Oversampler a(4, kind, 16);
        Oversampler b(4, kind, 16);
        std::vector<float> separate(128);
        std::vector<float> inPlace(x);
        a.Downsample(x.data(), separate.data(), 128);
        b.Downsample(inPlace.data(), inPlace.data(), 128);
        for (std::size_t i = 0; i < 128; ++i)
            ASSERT_EQ(separate[i], inPlace[i]) << kind;

        // A block longer than the prepared maximum equals the same input in
        // pieces.
        Oversampler whole(4, kind, 16);
        Oversampler pieces(4, kind, 16);
        std::vector<float> up1(512 * 4), up2(512 * 4);
        whole.Upsample(x.data(), up1.data(), 512);
        for (std::size_t s = 0; s < 512; s += 16)
            pieces.Upsample(x.data() + s, up2.data() + 4 * s, 16);
        EXPECT_EQ(effecttest::MaxDifference(up1, up2), 0.0) << kind;

        // After Reset only what follows counts.
        whole.Reset();
        Oversampler fresh(4, kind, 16);
        std::vector<float> r1(64 * 4), r2(64 * 4), d1(64), d2(64);
        whole.Upsample(x.data(), r1.data(), 64);
        fresh.Upsample(x.data(), r2.data(), 64);
        EXPECT_EQ(effecttest::MaxDifference(r1, r2), 0.0) << kind;
        whole.Downsample(r1.data(), d1.data(), 64);
        fresh.Downsample(r2.data(), d2.data(), 64);
        EXPECT_EQ(effecttest::MaxDifference(d1, d2), 0.0) << kind;
    }
}

// --- Multi distortion ---------------------------------------------------------

TEST(MultiDist, CurvesMapTheirTellingPoints)
{
    struct Point
    {
        std::uint32_t code;
        float x, y;
    };
    const Point points[] = {
        {2, 0.3f, 0.6f},           {2, -0.4f, -0.8f},     {2, 0.7f, 1.0f},          {2, -3.0f, -1.0f},
        {1, 0.2f, 0.4f},           {1, 0.5f, 0.9166667f}, {1, -0.9f, -1.0f},        {8, 0.5f, 0.5f},
        {8, 0.97059f, 1.0f},       {8, 2.0f, 1.0f},       {8, 0.01f, 0.0f},         {8, -0.5f, -0.5f},
        {13, 0.9f, -1.0f},         {13, -0.9f, 1.0f},     {13, 0.125f, 0.5f},       {13, 0.5f, 0.0f},
        {14, 0.8f, -1.0f},         {14, -1.5f, 1.0f},     {14, 0.125f, 0.7071068f}, {14, 0.375f, 0.7071068f},
        {14, -0.625f, 0.7071068f}, {15, 0.25f, -1.0f},    {15, 0.5f, 0.0f},         {15, 100.25f, -1.0f},
        {15, 37.375f, -0.5f},      {3, 1.5f, 1.0f},       {4, 2.0f, 0.9052924f},    {4, -2.0f, -0.5821325f},
        {4, -0.25f, -1.0f},        {5, 0.2f, 0.2666667f}, {5, -0.1f, -0.4f},        {5, -1.0f, -1.0f},
        {7, 0.125f, 0.5f},         {7, 0.25f, 1.0f},      {7, -0.25f, -1.0f},       {7, 5.0f, 0.0f},
        {6, 0.1125f, 0.1875f},     {6, 0.5625f, 0.9375f}, {9, 0.25f, 0.0f},         {9, 0.125f, 0.25f},
        {11, 0.15f, 0.25f},        {11, 0.3f, 0.475f},    {12, 0.2f, 0.35f},        {12, 0.3f, 0.45f},
        {10, 0.6f, 1.0f},          {0, 0.0f, 0.0f},       {16, 0.5f, 0.0f},
    };
    for (const Point& p : points)
        EXPECT_NEAR(multidist::Curve(p.code, p.x), p.y, 2e-5f) << p.code << " at " << p.x;
    // 4, 5 and 7 are not odd.
    for (std::uint32_t code : {4u, 5u, 7u})
        EXPECT_GT(std::fabs(multidist::Curve(code, 0.3f) + multidist::Curve(code, -0.3f)), 0.05f) << code;
    EXPECT_NEAR(MultiDist::CurveSegment(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f), 0.5f, 1e-6f);
    EXPECT_EQ(MultiDist::CurveSegment(0.0f, 0.2f, 1.0f, 1.0f, 0.5f, 1000.0f), 0.2f);
    EXPECT_EQ(MultiDist::CurveSegment(0.0f, 0.2f, 1.0f, 1.0f, 0.5f, -1000.0f), 1.0f);
    EXPECT_EQ(MultiDist::CurveSegment(0.3f, 0.2f, 0.3f, 1.0f, 0.5f, -2.0f), 0.6f);
    // Positive curvature is the mirror: steep at the far end.
    EXPECT_LT(MultiDist::CurveSegment(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 3.0f), 0.5f);
    EXPECT_GT(MultiDist::CurveSegment(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, -3.0f), 0.5f);
}

TEST(MultiDist, ContinuousCurvesHaveNoJumps)
{
    for (std::uint32_t code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 14u})
    {
        float worst = 0.0f;
        float at = 0.0f;
        for (int i = -40000; i < 40000; ++i)
        {
            const float x = static_cast<float>(i) * 5e-5f;
            const float jump = std::fabs(multidist::Curve(code, x + 5e-5f) - multidist::Curve(code, x));
            if (jump > worst)
            {
                worst = jump;
                at = x;
            }
        }
        EXPECT_LT(worst, 0.01f) << code << " at " << at;
    }
}

TEST(MultiDist, AntiderivativesIntegrateTheirCurves)
{
    const float intervals[][2] = {{0.0f, 0.3f},  {-0.7f, 0.45f},   {-1.6f, -0.05f}, {0.2f, 1.9f},
                                  {-3.1f, 5.7f}, {0.01f, 0.0302f}, {-0.96f, -0.93f}};
    for (std::uint32_t code = 0; code < 16; ++code)
    {
        EXPECT_EQ(MultiDist::Antiderivative(0.0f, code), 0.0) << code;
        for (const auto& iv : intervals)
        {
            const double exact =
                MeanOver([&](double x) { return double(multidist::Curve(code, float(x))); }, iv[0], iv[1]) *
                (iv[1] - iv[0]);
            const double viaF = MultiDist::Antiderivative(iv[1], code) - MultiDist::Antiderivative(iv[0], code);
            EXPECT_NEAR(viaF, exact, 2e-4 * (1.0 + std::fabs(iv[1] - iv[0])))
                << code << " [" << iv[0] << ", " << iv[1] << "]";
        }
    }
}

TEST(MultiDist, CompensationPassesThroughItsCalibrationPoints)
{
    const float telling[16][5] = {
        {48.14f, 18.93f, -5.53f, -15.14f, -17.12f},  {52.43f, 23.97f, -5.50f, -14.91f, -15.84f},
        {52.43f, 23.97f, -5.63f, -14.94f, -15.84f},  {46.56f, 16.93f, -7.80f, -15.01f, -15.89f},
        {45.03f, 15.15f, -9.06f, -13.15f, -13.43f},  {50.01f, 21.00f, -5.48f, -14.88f, -15.84f},
        {44.19f, 17.05f, -4.25f, -14.83f, -15.82f},  {38.01f, 8.91f, -10.65f, -13.05f, -13.38f},
        {14.61f, 14.11f, -0.70f, -14.49f, -15.75f},  {40.45f, 12.22f, -5.63f, -14.97f, -15.85f},
        {39.79f, 11.22f, -9.54f, -15.16f, -15.89f},  {44.01f, 15.18f, -4.56f, -14.85f, -15.83f},
        {52.43f, 23.97f, -4.97f, -14.92f, -15.84f},  {47.66f, 17.95f, -8.72f, -14.86f, -15.84f},
        {44.01f, 14.04f, -10.68f, -15.16f, -15.90f}, {47.66f, 17.95f, -10.18f, -13.31f, -13.65f}};
    const float drives[5] = {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f};
    for (std::uint32_t code = 0; code < 16; ++code)
    {
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(MultiDist::AutoCompDb(code, drives[k]), telling[code][k], 0.005f) << code << " " << drives[k];
        // Beyond the table the ends hold.
        EXPECT_NEAR(MultiDist::AutoCompDb(code, 100.0f), telling[code][4], 0.005f);
        EXPECT_NEAR(MultiDist::AutoCompDb(code, -100.0f), telling[code][0], 0.005f);
        EXPECT_EQ(tables::kMultiDistCompensation[code][41], tables::kMultiDistCompensation[code][40]);
        // More drive never asks for more gain, give or take the calibration's
        // ripple, except on the folding curves, whose level rises again.
        const bool folds = code == 7 || code >= 13;
        for (int i = 0; i + 1 < 41 && !folds; ++i)
            EXPECT_LT(tables::kMultiDistCompensation[code][i + 1], tables::kMultiDistCompensation[code][i] + 1.0f)
                << code << " " << i;
    }
    EXPECT_EQ(MultiDist::AutoCompDb(16, 0.0f), 0.0f);
}

TEST(MultiDist, HardClipDoublesSmallInputsAndCompensationScales)
{
    const float inputs[] = {0.1f, -0.2f, 0.45f, 0.6f, -0.9f};
    for (bool comp : {false, true})
        for (float x : inputs)
        {
            MultiDist dist;
            const auto out = RenderStereo(dist,
                                          {Value(MultiDist::kDistType, 2.0f), Value(MultiDist::kConfUpsamp, 0.0f),
                                           Position(MultiDist::kAutoComp, comp ? 1.0f : 0.0f)},
                                          Constant(1024, x), Constant(1024, -x));
            const float shaped = std::fabs(x) < 0.5f ? 2.0f * x : (x > 0.0f ? 1.0f : -1.0f);
            const float expected = shaped * (comp ? DbGain(-5.63f) : 1.0f);
            EXPECT_NEAR(out[0].back(), expected, 1e-4f) << x << " " << comp;
            EXPECT_NEAR(out[1].back(), -expected, 1e-4f) << x << " " << comp;
        }
}

/** Share of the power (dB) that lies away from a tone's harmonics below 18 kHz. */
double AliasShareDb(const std::vector<float>& x, double hz)
{
    const harness::Spectrum s = harness::PowerSpectrum(x, kRate, 8192, x.size() - 8192);
    double alias = 0.0, total = 0.0;
    for (std::size_t k = 1; k < s.power.size(); ++k)
    {
        const double f = static_cast<double>(k) * s.binHz;
        total += s.power[k];
        if (f < 18000.0 && std::fabs(f - std::round(f / hz) * hz) > 150.0)
            alias += s.power[k];
    }
    return harness::PowerDb(alias / total);
}

TEST(MultiDist, AntiAliasingAndOversamplingCutTheAliases)
{
    const double hz = 3100.0;
    const std::vector<float> tone = Sine(16384, hz, 0.5f);
    auto render = [&](std::uint32_t code, bool antiAlias, bool upsample) {
        MultiDist dist;
        return RenderStereo(dist,
                            {Value(MultiDist::kDistType, float(code)), Value(MultiDist::kDrive, 18.0f),
                             Value(MultiDist::kConfAntiAl, antiAlias ? 1.0f : 0.0f),
                             Value(MultiDist::kConfUpsamp, upsample ? 1.0f : 0.0f), Position(MultiDist::kStereo, 0.0f)},
                            tone, {})[0];
    };
    for (std::uint32_t code : {2u, 13u, 15u})
    {
        const double plain = AliasShareDb(render(code, false, false), hz);
        const double antiAliased = AliasShareDb(render(code, true, false), hz);
        const double both = AliasShareDb(render(code, true, true), hz);
        EXPECT_LT(antiAliased, plain - 6.0) << code;
        EXPECT_LT(both, plain - 15.0) << code;
    }
}

TEST(MultiDist, RenderedFileReadsBackWithTheLevelSoxMeasures)
{
    SKIP_WITHOUT_TOOL("sox");
    MultiDist dist;
    const auto out = RenderStereo(
        dist,
        {Value(MultiDist::kDistType, 13.0f), Value(MultiDist::kDrive, 12.0f), Value(MultiDist::kConfAntiAl, 1.0f)},
        Sine(48000, 220.0, 0.5f), Sine(48000, 330.0, 0.5f));
    const std::string path = harness::ScratchFolder() + "/multidist_fold.wav";
    ASSERT_TRUE(harness::WriteWav(path, {out[0], out[1]}, kRate));
    const std::string info = harness::CommandOutput("sox --i -r '" + path + "'");
    EXPECT_EQ(std::stoi(info), 48000);
    EXPECT_EQ(std::stoi(harness::CommandOutput("sox --i -c '" + path + "'")), 2);
    // sox's RMS of the left channel against ours.
    const std::string stat = harness::CommandOutput("sox '" + path + "' -n remix 1 stat 2>&1");
    const auto at = stat.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    const double soxRms = std::stod(stat.substr(at + 18));
    EXPECT_NEAR(soxRms, harness::Rms(out[0]), 1e-4);
    EXPECT_GT(soxRms, 0.1);
    EXPECT_LE(harness::Peak(out[0]), 1.01);
}

TEST(MultiDist, CurveChangeWithAntiAliasingReseedsTheAntiderivative)
{
    // A slow ramp: the anti-aliased output tracks the curve; right after
    // switching from code 2 to code 3 it must track the new curve at once.
    std::vector<float> ramp(2048);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.05f + 0.3f * float(i) / 2048.0f;
    MultiDist dist;
    harness::RenderSpec settings;
    settings.frames = 2048;
    settings.inputs = {{ramp, false}};
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        if (start == 1024)
            static_cast<UnitModule&>(m).SetParameterValue(MultiDist::kDistType, 3.0f);
    };
    const auto out = effecttest::RenderWith(dist,
                                            {Value(MultiDist::kDistType, 2.0f), Value(MultiDist::kConfAntiAl, 1.0f),
                                             Value(MultiDist::kConfUpsamp, 0.0f), Position(MultiDist::kAutoComp, 0.0f),
                                             Position(MultiDist::kStereo, 0.0f)},
                                            settings);
    EXPECT_EQ(dist.GetCurrentCode(), 3u);
    for (std::size_t i : {1000u, 1024u, 1025u, 1100u})
    {
        const std::uint32_t code = i < 1024 ? 2 : 3;
        EXPECT_NEAR(out[0][i], multidist::Curve(code, ramp[i]), 2e-3f) << i;
    }
    EXPECT_TRUE(harness::AllFinite(out[0]));

    // Switching anti-aliasing on mid-ramp: the first anti-aliased samples
    // track the curve too (the partner is the last input, not the last output).
    MultiDist later;
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        if (start == 1024)
            static_cast<UnitModule&>(m).SetParameterValue(MultiDist::kConfAntiAl, 1.0f);
    };
    const auto switched = effecttest::RenderWith(
        later,
        {Value(MultiDist::kDistType, 3.0f), Value(MultiDist::kConfAntiAl, 0.0f), Value(MultiDist::kConfUpsamp, 0.0f),
         Position(MultiDist::kAutoComp, 0.0f), Position(MultiDist::kStereo, 0.0f)},
        settings);
    for (std::size_t i : {1023u, 1024u, 1025u})
        EXPECT_NEAR(switched[0][i], multidist::Curve(3, ramp[i]), 2e-3f) << i;
}

TEST(MultiDist, OwnersCodeListMonoAndFeedbackRoutes)
{
    const std::vector<float> in = Sine(1024, 440.0, 0.3f);
    MultiDist dist;
    std::vector<std::int32_t> codes;
    for (std::int32_t c = 0; c <= 12; ++c)
        codes.push_back(c);
    dist.SetCodeList(codes);
    dist.SetParamStepped(MultiDist::kDistType, 13, 0.0f, 1.0f);
    EXPECT_EQ(dist.StepOfCode(12), 12);
    EXPECT_EQ(dist.StepOfCode(13), -1);
    harness::RenderSpec settings;
    settings.frames = 1024;
    settings.inputs = {{in, false}, {in, false}};
    // Feedback on without return buffers: the returns count as silence.
    const auto out =
        effecttest::RenderWith(dist,
                               {Value(MultiDist::kDistType, 12.0f), Position(MultiDist::kStereo, 0.0f),
                                Position(MultiDist::kConfFeedbackOn, 1.0f), Value(MultiDist::kOutputGain, -6.0f),
                                Position(MultiDist::kAutoComp, 0.0f), Value(MultiDist::kConfUpsamp, 0.0f)},
                               settings);
    EXPECT_EQ(dist.GetCurrentCode(), 12u);
    EXPECT_EQ(dist.GetChannelCount(), 1u);
    EXPECT_EQ(harness::Peak(out[1]), 0.0);
    EXPECT_EQ(harness::Peak(out[3]), 0.0);
    for (std::size_t i = 500; i < 510; ++i)
    {
        EXPECT_NEAR(out[2][i], multidist::Curve(12, in[i]), 1e-6f);
        EXPECT_NEAR(out[0][i], out[2][i] * DbGain(-6.0f), 1e-5f);
    }
}

TEST(MultiDist, OversamplingAddsItsLatency)
{
    std::vector<float> impulse(256, 0.0f);
    impulse[64] = 0.1f;
    MultiDist dist;
    const auto out = RenderStereo(
        dist,
        {Value(MultiDist::kDistType, 2.0f), Position(MultiDist::kAutoComp, 0.0f), Position(MultiDist::kStereo, 0.0f)},
        impulse, {});
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
        if (std::fabs(out[0][i]) > std::fabs(out[0][peak]))
            peak = i;
    EXPECT_NEAR(double(peak), 64.0 + dist.GetOversamplingLatency(), 2.0);
}

// --- Bit crusher --------------------------------------------------------------

/** Renders the crusher at 44.1 kHz with plain values set before Prepare. */
harness::Rendered Crush(BitCrusher& crusher, const std::vector<harness::Param>& params, const std::vector<float>& left,
                        const std::vector<float>& right = {})
{
    for (const auto& p : params)
        harness::Apply(crusher, p);
    harness::RenderSpec settings;
    settings.frames = std::uint32_t(left.size());
    settings.sampleRate = 44100.0f;
    settings.inputs = {{left, false}};
    if (!right.empty())
        settings.inputs.push_back({right, false});
    return harness::Render(crusher, {}, settings);
}

TEST(BitCrusher, QuantisesToOddMultiplesOfTheStep)
{
    struct Case
    {
        float bits;
        float step;
        float deadZone;
    };
    for (const Case& c : {Case{4.0f, 1.0f / 16.0f, 1.0f / 256.0f}, Case{16.0f, 1.0f / 65536.0f, 1.0f / 65536.0f}})
    {
        BitCrusher crusher;
        const std::vector<float> x = Noise(4096, 17);
        const auto out = Crush(crusher,
                               {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kBitdepth, c.bits),
                                Value(BitCrusher::kConfDownSample, 1.0f), Value(BitCrusher::kFrequency, 44100.0f),
                                Value(BitCrusher::kMode, 1.0f)},
                               x);
        std::size_t nonZero = 0;
        for (std::size_t i = 1; i < out[0].size(); ++i)
        {
            const float y = out[0][i];
            if (y == 0.0f)
                continue;
            ++nonZero;
            const float k = (std::fabs(y) / c.step - 1.0f) * 0.5f;
            ASSERT_NEAR(k, std::round(k), 1e-3f) << y;
            ASSERT_GE(std::fabs(y), c.step);
        }
        EXPECT_GT(nonZero, 3000u);
        EXPECT_EQ(crusher.GetPeriod(0), 1.0f);
    }
}

TEST(BitCrusher, HoldsOrRampsOverThePeriod)
{
    const std::vector<float> x = Sine(2000, 300.0, 0.8f);
    for (float mode : {0.0f, 1.0f})
    {
        BitCrusher crusher;
        const auto out = Crush(crusher,
                               {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kBitdepth, 16.0f),
                                Value(BitCrusher::kDownsample, 10.0f), Value(BitCrusher::kMode, mode)},
                               x);
        EXPECT_NEAR(crusher.GetPeriod(0), 10.0f, 1e-4f);
        // Plain hold: runs of 10 equal samples (9 of 10 steps are 0). Ramped
        // hold: straight lines between hold instants (the second difference
        // vanishes inside a run, up to the quantiser's step).
        std::size_t flat = 0;
        std::size_t straight = 0;
        for (std::size_t i = 1000; i < 1400; ++i)
        {
            const float d1 = out[0][i] - out[0][i - 1];
            const float d0 = out[0][i - 1] - out[0][i - 2];
            flat += d1 == 0.0f;
            straight += std::fabs(d1 - d0) < 1e-4f;
        }
        if (mode == 1.0f)
            EXPECT_EQ(flat, 360u);
        else
        {
            EXPECT_LT(flat, 40u);
            EXPECT_GT(straight, 300u);
        }
    }
}

TEST(BitCrusher, JitterSeparatesTheChannelsOnlyWhenAsked)
{
    const std::vector<float> x = Sine(4096, 200.0, 0.5f);
    BitCrusher steady;
    steady.SetRandomState(12345);
    const auto a = Crush(steady,
                         {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kBitdepth, 16.0f),
                          Value(BitCrusher::kDownsample, 8.0f), Value(BitCrusher::kJitter, 0.0f)},
                         x, x);
    EXPECT_EQ(effecttest::MaxDifference(a[0], a[1]), 0.0);

    BitCrusher jittered;
    jittered.SetRandomState(12345);
    const auto b =
        Crush(jittered,
              {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kBitdepth, 16.0f), Value(BitCrusher::kDownsample, 8.0f),
               Value(BitCrusher::kJitter, 2.0f), Value(BitCrusher::kJitterMode, 1.0f)},
              x, x);
    EXPECT_GT(effecttest::MaxDifference(b[0], b[1]), 0.01);
    const float base = 44100.0f / (44100.0f / 8.0f);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        EXPECT_GE(jittered.GetPeriod(c), base * 1.1f - 1e-3f);
        EXPECT_LE(jittered.GetPeriod(c), base * 2.3f + 1e-3f);
    }
}

TEST(BitCrusher, CompanderAtItsMinimumIsBypassedAndAtFullScaleRefinesQuietSignals)
{
    const std::vector<float> x = Sine(4096, 200.0, 0.05f);
    auto render = [&](float confScale, float scale) {
        BitCrusher crusher;
        return Crush(crusher,
                     {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kBitdepth, 6.0f),
                      Value(BitCrusher::kConfDownSample, 1.0f), Value(BitCrusher::kFrequency, 44100.0f),
                      Value(BitCrusher::kConfScale, confScale), Value(BitCrusher::kScale, scale)},
                     x)[0];
    };
    const auto plain = render(0.0f, 0.1f);
    const auto bypassed = render(1.0f, 0.1f);
    const auto companded = render(1.0f, 255.0f);
    EXPECT_EQ(effecttest::MaxDifference(plain, bypassed), 0.0);
    // Error against the input: the mu-law quantiser tracks a quiet tone closer.
    auto error = [&](const std::vector<float>& y) {
        std::vector<float> e(y.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            e[i] = y[i] - x[i];
        return harness::Rms(e, 2048);
    };
    EXPECT_LT(error(companded), 0.5 * error(plain));
}

TEST(BitCrusher, HoldsNothingOnceItsInputFallsSilent)
{
    // Its held sample, ramp, DC blocker and anti-alias filter take a note's
    // end down to exact silence within half a second, in every hold
    // form: nothing of a note keeps sounding through it.
    const std::vector<harness::Param> common = {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kDownsample, 7.3f)};
    struct Case
    {
        const char* name;
        std::vector<harness::Param> params;
    };
    const Case cases[] = {
        {"ramped hold, 6 bits", {Value(BitCrusher::kBitdepth, 6.0f)}},
        {"plain hold, 12 bits, input gain",
         {Value(BitCrusher::kBitdepth, 12.0f), Value(BitCrusher::kMode, 1.0f),
          Value(BitCrusher::kInGainCompensated, 12.0f)}},
        {"anti-alias filter", {Value(BitCrusher::kBitdepth, 16.0f), Value(BitCrusher::kConfAliasing, 1.0f)}},
        {"compander and period jitter",
         {Value(BitCrusher::kBitdepth, 8.0f), Value(BitCrusher::kConfScale, 1.0f), Value(BitCrusher::kScale, 255.0f),
          Value(BitCrusher::kJitter, 2.0f), Value(BitCrusher::kJitterMode, 1.0f)}},
    };
    constexpr std::size_t kNoteEnd = 11025;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> x = Noise(kNoteEnd, 23);
        x.resize(kNoteEnd + 88200, 0.0f);
        auto params = common;
        params.insert(params.end(), c.params.begin(), c.params.end());
        BitCrusher crusher;
        crusher.SetRandomState(99);
        const auto out = Crush(crusher, params, x, x);
        EXPECT_GT(harness::Peak(std::vector<float>(out[0].begin(), out[0].begin() + kNoteEnd)), 0.1);
        std::size_t last = 0;
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < out[ch].size(); ++i)
                if (out[ch][i] != 0.0f || std::signbit(out[ch][i]))
                    last = std::max(last, i);
        EXPECT_LT(last, kNoteEnd + 22050) << "sound half a second after the note's end, at " << last;
    }
}

namespace
{
/** The settings of the crusher's rest tests: full wet, a 7.3 sample hold,
    10 bits, the sends written. */
std::vector<harness::Param> RestTestSettings()
{
    return {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kDownsample, 7.3f), Value(BitCrusher::kBitdepth, 10.0f),
            Value(BitCrusher::kConfFeedbackOn, 1.0f)};
}

/** A note of noise up to `noteEnd`, then three seconds of silence; and the
    same with a floor far below anything heard, which keeps a crusher running. */
std::pair<std::vector<float>, std::vector<float>> NoteThenSilence(std::uint32_t noteEnd, std::uint32_t seed)
{
    std::vector<float> x = Noise(noteEnd, seed);
    x.resize(noteEnd + 3 * 44100, 0.0f);
    std::vector<float> floored = x;
    for (float& v : floored)
        v += 1e-20f;
    return {x, floored};
}

/** A form of the crusher as the note plays (`on`) and from its end (`off`). */
struct FormSwitch
{
    const char* name;
    harness::Param on;
    harness::Param off;
};

/** `crusher` with the rest tests' settings and `start`, through `in`, each
    of `switches` applied at the start of the block at its frame; `before`,
    if given, is told at each switch whether the crusher rests. */
harness::Rendered RenderWithSwitches(BitCrusher& crusher, const std::vector<float>& in, const harness::Param& start,
                                     const std::vector<std::pair<std::uint32_t, harness::Param>>& switches,
                                     std::function<void(bool)> before = {})
{
    for (const auto& p : RestTestSettings())
        harness::Apply(crusher, p);
    harness::Apply(crusher, start);
    harness::RenderSpec settings;
    settings.frames = std::uint32_t(in.size());
    settings.sampleRate = 44100.0f;
    settings.inputs = {{in, false}, {in, false}};
    settings.beforeBlock = [&](Quilvane::dsp::Module& module, std::uint32_t frame) {
        for (const auto& s : switches)
            if (frame == s.first)
            {
                if (before)
                    before(crusher.IsResting());
                harness::Apply(module, s.second);
            }
    };
    return harness::Render(crusher, {}, settings);
}

/** The end of the rest tests' note. */
constexpr std::uint32_t kRestNoteEnd = 4096;

/** `crusher` through a note of noise up to kRestNoteEnd and three seconds of
    silence, `twin` through the same with a floor far below anything heard
    (which keeps it running), both with `start` and `switches` (see
    RenderWithSwitches; `crusherBefore` and `twinBefore` are told whether
    each rests at a switch): the note is heard, and the crusher gives what its
    twin gives on all four channels, its sends included. */
void RenderBesideRunningTwin(BitCrusher& crusher, BitCrusher& twin, const harness::Param& start,
                             const std::vector<std::pair<std::uint32_t, harness::Param>>& switches,
                             harness::Rendered& out, harness::Rendered& due,
                             std::function<void(bool)> crusherBefore = {}, std::function<void(bool)> twinBefore = {})
{
    const auto inputs = NoteThenSilence(kRestNoteEnd, 41);
    out = RenderWithSwitches(crusher, inputs.first, start, switches, std::move(crusherBefore));
    due = RenderWithSwitches(twin, inputs.second, start, switches, std::move(twinBefore));
    EXPECT_GT(harness::Peak(std::vector<float>(out[0].begin(), out[0].begin() + kRestNoteEnd)), 0.1);
    ASSERT_EQ(out.channels.size(), 4u);
    ASSERT_EQ(due.channels.size(), 4u);
    for (std::size_t ch = 0; ch < out.channels.size(); ++ch)
        for (std::size_t i = 0; i < out[ch].size(); ++i)
            ASSERT_NEAR(out[ch][i], due[ch][i], 1e-9) << "channel " << ch << " frame " << i;
}
} // namespace

TEST(BitCrusher, AStateLeftByAFormSwitchedOffDoesNotKeepItFromResting)
{
    // A note through ramped hold or the anti-alias filter, then plain hold
    // or no filter from its end on: the slope or the filter's states stay
    // as the note left them, read by nothing. The crusher comes to rest all
    // the same, and gives what a twin kept running by an input far below
    // anything heard gives, its send included (feedback on). With the forms
    // kept on it rests too, and gives the same.
    const FormSwitch cases[] = {
        {"ramped, then plain hold", Value(BitCrusher::kMode, 0.0f), Value(BitCrusher::kMode, 1.0f)},
        {"anti-alias on, then off", Value(BitCrusher::kConfAliasing, 1.0f), Value(BitCrusher::kConfAliasing, 0.0f)},
        // The forms kept on: their states still count until they are 0.
        {"ramped hold throughout", Value(BitCrusher::kMode, 0.0f), Value(BitCrusher::kMode, 0.0f)},
        {"anti-alias on throughout", Value(BitCrusher::kConfAliasing, 1.0f), Value(BitCrusher::kConfAliasing, 1.0f)},
    };
    for (const FormSwitch& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitCrusher crusher;
        BitCrusher twin;
        harness::Rendered out;
        harness::Rendered due;
        RenderBesideRunningTwin(crusher, twin, c.on, {{kRestNoteEnd, c.off}}, out, due);
        EXPECT_TRUE(crusher.IsResting());
        EXPECT_FALSE(twin.IsResting());
    }
}

TEST(BitCrusher, AFormSwitchedBackOnInSilenceStartsClean)
{
    // A note through ramped hold or the anti-alias filter, the form off from
    // the note's end, and on again two seconds into the silence after it:
    // the form starts from a clean state (no slope, no filter state), so
    // nothing comes out of the silence, neither from the rested crusher nor
    // from a twin kept running by an input far below anything heard, on the
    // outputs and the sends alike. A form resuming the slope or the filter
    // states it froze at the note's end ramps or rings out (a click).
    const FormSwitch cases[] = {
        {"ramped, plain, ramped hold", Value(BitCrusher::kMode, 0.0f), Value(BitCrusher::kMode, 1.0f)},
        {"anti-alias on, off, on", Value(BitCrusher::kConfAliasing, 1.0f), Value(BitCrusher::kConfAliasing, 0.0f)},
    };
    constexpr std::uint32_t kBackOn = kRestNoteEnd + 88192; // a block start 2 s after the note's end
    for (const FormSwitch& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitCrusher crusher;
        BitCrusher twin;
        bool crusherRested = false;
        bool twinRested = true;
        harness::Rendered out;
        harness::Rendered due;
        RenderBesideRunningTwin(
            crusher, twin, c.on, {{kRestNoteEnd, c.off}, {kBackOn, c.on}}, out, due,
            [&](bool resting) { crusherRested = resting; }, [&](bool resting) { twinRested = resting; });
        EXPECT_TRUE(crusherRested);
        EXPECT_FALSE(twinRested);
        EXPECT_TRUE(crusher.IsResting());
        for (std::size_t ch = 0; ch < out.channels.size() && ch < due.channels.size(); ++ch)
        {
            double rested = 0.0;
            double running = 0.0;
            for (std::size_t i = kBackOn; i < out[ch].size(); ++i)
            {
                rested = std::max(rested, std::abs(static_cast<double>(out[ch][i])));
                running = std::max(running, std::abs(static_cast<double>(due[ch][i])));
            }
            EXPECT_EQ(rested, 0.0) << "channel " << ch << ": the rested crusher after the form's return";
            EXPECT_EQ(running, 0.0) << "channel " << ch << ": the running twin after the form's return";
        }
    }
}

TEST(BitCrusher, ASilentInputRestsOnlyWhereAHeldZeroCrushesToZero)
{
    // The compander's log of 1 is not exactly 0: at the foot of its scale
    // and 16 bits that lifts a held 0 out of the dead zone, and a running
    // crusher writes a small DC to its output and its send for ever. It may
    // not rest there; at 8 bits the dead zone takes it and it rests. Either
    // way it gives what a twin kept running by an input far below anything
    // heard gives.
    const std::vector<harness::Param> common = {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kConfScale, 1.0f),
                                                Value(BitCrusher::kScale, 0.105f),
                                                Value(BitCrusher::kConfFeedbackOn, 1.0f)};
    struct Case
    {
        float bits;
        bool rests;
    };
    constexpr std::size_t kNoteEnd = 4410;
    for (const Case& c : {Case{16.0f, false}, Case{8.0f, true}})
    {
        SCOPED_TRACE(c.bits);
        auto params = common;
        params.push_back(Value(BitCrusher::kBitdepth, c.bits));
        std::vector<float> x = Noise(kNoteEnd, 31);
        x.resize(kNoteEnd + 3 * 44100, 0.0f);
        std::vector<float> floored = x;
        for (float& v : floored)
            v += 1e-20f;
        BitCrusher crusher;
        BitCrusher twin;
        const auto out = Crush(crusher, params, x, x);
        const auto due = Crush(twin, params, floored, floored);
        EXPECT_EQ(crusher.IsResting(), c.rests);
        EXPECT_FALSE(twin.IsResting());
        ASSERT_EQ(out.channels.size(), 4u);
        for (std::size_t ch = 0; ch < out.channels.size(); ++ch)
            for (std::size_t i = 0; i < out[ch].size(); ++i)
                ASSERT_NEAR(out[ch][i], due[ch][i], 1e-9) << "channel " << ch << " frame " << i;
        // The DC the running one writes, or its exact silence.
        const float last = due[0].back();
        if (c.rests)
            EXPECT_EQ(last, 0.0f);
        else
            EXPECT_GT(std::fabs(last), 1e-6f);
    }
}

TEST(BitCrusher, FastLogAndPowerApproximations)
{
    for (float y : {0.01f, 0.3f, 1.0f, 1.7f, 12.0f, 256.0f})
        EXPECT_NEAR(BitCrusher::FastLog2(y), std::log2(y), 0.01f) << y;
    for (float y : {1.0f, 1.5f, 2.0f, 100.0f, 256.0f})
        EXPECT_NEAR(BitCrusher::PolyLog2(y), std::log2(y), 0.01f) << y;
    for (float d : {0.0f, 0.5f, 1.0f, 3.3f, 7.99f})
        EXPECT_NEAR(BitCrusher::FastPow2(d) / std::exp2(d), 1.0f, 0.01f) << d;
}

TEST(BitCrusher, DryMixAndFeedbackRoutes)
{
    const std::vector<float> x = Noise(1024, 5);
    BitCrusher dry;
    const auto a = Crush(dry, {Value(BitCrusher::kWet, 0.0f), Value(BitCrusher::kBitdepth, 2.0f)}, x, x);
    EXPECT_EQ(effecttest::MaxDifference(a[0], x), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(a[1], x), 0.0);

    // Feedback on without return buffers: the returns count as silence, and
    // the sends carry the crushed block before the mix.
    BitCrusher off;
    BitCrusher on;
    off.SetRandomState(7);
    on.SetRandomState(7);
    const std::vector<harness::Param> common = {Value(BitCrusher::kWet, 0.5f), Value(BitCrusher::kBitdepth, 5.0f),
                                                Value(BitCrusher::kDownsample, 3.0f)};
    const auto b = Crush(off, common, x, x);
    auto withFeedback = common;
    withFeedback.push_back(Value(BitCrusher::kConfFeedbackOn, 1.0f));
    const auto c = Crush(on, withFeedback, x, x);
    EXPECT_EQ(effecttest::MaxDifference(b[0], c[0]), 0.0);
    EXPECT_EQ(harness::Peak(b[2]), 0.0);
    for (std::size_t i = 500; i < 510; ++i)
        EXPECT_NEAR(c[0][i], 0.5f * c[2][i] + 0.5f * x[i], 1e-3f);
}

// --- Feedback returns -----------------------------------------------------------

/** Renders `module` with feedback on or off and full-length returns of 0.5
    at `firstReturn` and the next input. */
template <class M>
harness::Rendered RenderWithReturns(M& module, std::vector<harness::Param> params, std::uint32_t feedbackParam,
                                    std::uint32_t firstReturn, bool feedback)
{
    params.push_back(Position(feedbackParam, feedback ? 1.0f : 0.0f));
    harness::RenderSpec setup;
    setup.frames = 1024;
    const std::vector<float> in = Sine(1024, 300.0, 0.4f);
    setup.inputs.assign(firstReturn + 2, harness::InputSignal{{}, false});
    setup.inputs[0] = {in, false};
    setup.inputs[1] = {in, false};
    setup.inputs[firstReturn] = {Constant(1024, 0.5f), true};
    setup.inputs[firstReturn + 1] = {Constant(1024, 0.5f), true};
    return effecttest::RenderWith(module, params, setup);
}

/** A shaper given its audio outputs only, as the distortion slot and the
    insert slot give them: no feedback sends. */
template <class M, std::uint32_t In>
using WithoutSends = Quilvane::engine::IOSubset<M, In, 2>;

TEST(FeedbackReturns, AreReadOnlyWhenTheOwnerTakesTheSends)
{
    // An owner that takes no sends closes no loop: whatever it hands at the
    // return positions (modulation blocks, in the slots) stays out of the
    // signal. With the sends taken, the returns are added.
    const std::vector<harness::Param> folderParams = {Value(Wavefolder::kType, 1.0f), Value(Wavefolder::kDrive, 6.0f),
                                                      Value(Wavefolder::kWet, 1.0f), Value(Wavefolder::kStereo, 1.0f)};
    const std::vector<harness::Param> distParams = {
        Value(MultiDist::kDistType, 1.0f), Position(MultiDist::kStereo, 1.0f), Value(MultiDist::kConfUpsamp, 0.0f)};
    const std::vector<harness::Param> crushParams = {Value(BitCrusher::kWet, 1.0f), Value(BitCrusher::kBitdepth, 8.0f),
                                                     Value(BitCrusher::kStereoBC, 1.0f)};
    const auto check = [](auto makePlain, auto makeWithout, const std::vector<harness::Param>& params,
                          std::uint32_t feedbackParam, std::uint32_t firstReturn, const char* name) {
        SCOPED_TRACE(name);
        auto plainOff = makePlain();
        auto plainOn = makePlain();
        auto withoutOff = makeWithout();
        auto withoutOn = makeWithout();
        const auto off = RenderWithReturns(*plainOff, params, feedbackParam, firstReturn, false);
        const auto on = RenderWithReturns(*plainOn, params, feedbackParam, firstReturn, true);
        const auto noSendsOff = RenderWithReturns(*withoutOff, params, feedbackParam, firstReturn, false);
        const auto noSendsOn = RenderWithReturns(*withoutOn, params, feedbackParam, firstReturn, true);
        EXPECT_GT(effecttest::MaxDifference(off[0], on[0]), 0.01) << "with sends the returns are added";
        EXPECT_EQ(effecttest::MaxDifference(noSendsOff[0], noSendsOn[0]), 0.0);
        EXPECT_EQ(effecttest::MaxDifference(noSendsOff[1], noSendsOn[1]), 0.0);
    };
    check([] { return std::make_unique<Wavefolder>(); }, [] { return std::make_unique<WithoutSends<Wavefolder, 6>>(); },
          folderParams, Wavefolder::kConfFeedbackOn, 4, "Wavefolder");
    check([] { return std::make_unique<MultiDist>(); }, [] { return std::make_unique<WithoutSends<MultiDist, 5>>(); },
          distParams, MultiDist::kConfFeedbackOn, 3, "MultiDist");
    check(
        [] {
            auto crusher = std::make_unique<BitCrusher>();
            crusher->SetRandomState(7);
            return crusher;
        },
        [] {
            auto crusher = std::make_unique<WithoutSends<BitCrusher, 10>>();
            crusher->SetRandomState(7);
            return crusher;
        },
        crushParams, BitCrusher::kConfFeedbackOn, 8, "BitCrusher");
}
} // namespace
