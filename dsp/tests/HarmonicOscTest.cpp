// The harmonic oscillator: its parameter table, the control values it
// derives (partial count, limit, pitch, output gain), the partial spectrum
// (tilt, formant, odd/even), the layout effects (cluster, Shepard), the
// random start phases and what it sounds like (one clean partial, exactly n
// partials at k f0, nothing above 16 kHz, an unheard cross-modulation input).

#include "../../basictools/tests/ResidentPages.h"
#include "ModuleHarness.h"
#include "oscillators/HarmonicOsc.h"
#include "tables/HarmonicFormantShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** What the tests set inside the oscillator. */
struct HarmonicOscTestAccess
{
    static void SetStereoRandomState(HarmonicOsc& osc, std::uint32_t state) { osc.mStereoRandom.state = state; }
};
} // namespace Quilvane::dsp

namespace
{
using Quilvane::dsp::HarmonicOsc;
using H = HarmonicOsc;

using harness::kRate;

/** A plain harmonic series: key tracked note, ratio 1, 0 dB, no tilt, the
    formant section in the middle, both stereo pans centred, `partials`
    partials. (Every parameter starts at position 0, which is -1 for the
    bipolar ones.) */
std::vector<harness::Param> Series(float frequency, float partials, float limit = 6.0f)
{
    return {harness::Value(H::kKeyTrack, 1.0f),     harness::Value(H::kFreq, frequency),
            harness::Value(H::kRatio, 1.0f),        harness::Value(H::kVolume, 0.0f),
            harness::Value(H::kLimit, limit),       harness::Value(H::kHarmNb, partials),
            harness::Value(H::kTilt, 0.0f),         harness::Value(H::kFormSection, 0.0f),
            harness::Value(H::kCoarse, 0.0f),       harness::Value(H::kFine, 0.0f),
            harness::Position(H::kStereoOdd, 0.5f), harness::Position(H::kStereoEven, 0.5f)};
}

/** Runs one block so that the control values are derived. */
void OneBlock(H& osc, const std::vector<harness::Param>& params)
{
    harness::Render(osc, params, 64);
}

/** The local maxima of a spectrum above `floorRatio` of its largest bin. */
std::vector<std::size_t> Peaks(const harness::Spectrum& s, double floorRatio)
{
    double top = 0.0;
    for (double p : s.power)
        top = std::max(top, p);
    std::vector<std::size_t> peaks;
    for (std::size_t k = 1; k + 1 < s.power.size(); ++k)
        if (s.power[k] > top * floorRatio && s.power[k] >= s.power[k - 1] && s.power[k] > s.power[k + 1])
            peaks.push_back(k);
    return peaks;
}

TEST(HarmonicOsc, ParameterTableAndConstructorValues)
{
    H osc;
    EXPECT_EQ(osc.GetNumParameters(), 54u);
    struct Case
    {
        std::uint32_t index;
        const char* name;
    };
    const Case cases[] = {{H::kHarmNb, "HarmonicOsc_HarmNb"},
                          {H::kShepGain, "HarmonicOsc_ShepGain"},
                          {H::kModOscRatio, "HarmonicOsc_ModOscRatio"},
                          {H::kEnableEffect, "HarmonicOsc_EnableEffect"}};
    for (const Case& c : cases)
    {
        std::string name;
        osc.GetParameterName(c.index, name);
        EXPECT_EQ(name, c.name);
    }
    EXPECT_FLOAT_EQ(osc.GetParameterValue(H::kMasterTuneFactor), 1.0f);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(H::kHarmNb), 1.0f);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(H::kClusterSelect), 1.0f);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(H::kRatio), -1.0f);
    EXPECT_NEAR(osc.GetParameterValue(H::kVolume), -70.0f, 1e-4);
    for (std::uint32_t p = 0; p < H::kParamCount; ++p)
    {
        if (p != H::kMasterTuneFactor)
        {
            EXPECT_EQ(osc.GetParameter(p), 0.0f) << p;
        }
    }
}

TEST(HarmonicOsc, FastApproximationsMatchTheirForms)
{
    struct Case
    {
        float x;
        float pow2;
    };
    const Case cases[] = {{0.5f, 1.41336f}, {0.0f, 1.0f}, {3.0f, 8.0f}, {-1.0f, 0.5f}, {-130.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(H::FastPow2(c.x), c.pow2, 2e-4f * std::max(1.0f, c.pow2)) << c.x;
    for (float x : {1.0f, 2.0f, 3.0f, 10.0f, 511.0f, 0.25f})
        EXPECT_NEAR(H::FastLog2(x), std::log2(x), 6e-3f) << x;
    const float* sine = H::SineTable();
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_NEAR(sine[16384], 1.0f, 1e-7f);
    EXPECT_EQ(sine[65536], 0.0f);
}

TEST(HarmonicOsc, ControlValuesFromTheParameters)
{
    struct Case
    {
        std::vector<harness::Param> params;
        std::uint32_t limit;
        std::uint32_t count;
        float lastFactor;
    };
    const Case cases[] = {
        {Series(100.0f, 3.5f), 512, 4, 0.41336f},   // fractional count
        {Series(100.0f, 5.0f), 512, 5, 1.0f},       // whole count
        {Series(100.0f, 100.0f, 0.0f), 8, 8, 1.0f}, // "Limit" 0 clamps to 8
        {Series(100.0f, 100.0f, 3.0f), 64, 64, 1.0f},
    };
    for (const Case& c : cases)
    {
        H osc;
        OneBlock(osc, c.params);
        EXPECT_EQ(osc.Limit(), c.limit);
        EXPECT_EQ(osc.PartialCount(), c.count);
        EXPECT_NEAR(osc.LastPartialFactor(), c.lastFactor, 2e-4f);
    }

    H untracked;
    OneBlock(untracked,
             {harness::Value(H::kFreq, 5000.0f), harness::Value(H::kMasterTuneFactor, 1.5f),
              harness::Value(H::kCoarse, 12.0f), harness::Value(H::kFine, 0.5f), harness::Value(H::kVolume, 0.0f)});
    EXPECT_NEAR(untracked.BaseFrequency(), 261.62558f * 1.5f * std::exp2(12.5f / 12.0f), 0.05f);
    EXPECT_NEAR(untracked.OutputGain(), 0.35481f, 1e-4f);
}

TEST(HarmonicOsc, SpectrumStagesFollowTheirControls)
{
    {
        // "OddEven" in the middle: every partial gets 0.68443; tilt 0 and
        // depth 0 leave 1.
        H osc;
        auto params = Series(200.0f, 8.0f);
        params.push_back(harness::Position(H::kOddEven, 0.5f));
        OneBlock(osc, params);
        for (std::uint32_t k = 0; k < 8; ++k)
        {
            EXPECT_NEAR(osc.OddEvenGain(k), 0.68443f, 2e-4f) << k;
            EXPECT_FLOAT_EQ(osc.TiltGain(k), 1.0f);
            EXPECT_FLOAT_EQ(osc.FormantGain(k), 1.0f);
        }
        // Odd/even at position 0: odd harmonics loud, even ones nearly gone.
        H odd;
        OneBlock(odd, Series(200.0f, 8.0f));
        EXPECT_NEAR(odd.OddEvenGain(0), 0.968908f, 2e-4f);
        EXPECT_NEAR(odd.OddEvenGain(1), 0.0000073f, 1e-5f);
        EXPECT_NEAR(odd.OddEvenGain(2), 0.968908f, 2e-4f);
    }
    {
        // A positive tilt lowers the partials below "TiltOffset" only.
        H osc;
        auto params = Series(100.0f, 32.0f);
        params.push_back(harness::Value(H::kTilt, 1.0f));
        params.push_back(harness::Value(H::kTiltOffset, 16.0f));
        OneBlock(osc, params);
        // (16 / (k + 1))^-81: 0.0053 at k = 14, 1 from k = 15 on.
        for (std::uint32_t k = 0; k < 15; ++k)
            EXPECT_LE(osc.TiltGain(k), osc.TiltGain(k + 1)) << k;
        EXPECT_LT(osc.TiltGain(0), 1e-6f);
        EXPECT_NEAR(osc.TiltGain(14), 0.0053f, 0.001f);
        EXPECT_NEAR(osc.TiltGain(15), 1.0f, 1e-3f);
        for (std::uint32_t k = 16; k < 32; ++k)
            EXPECT_FLOAT_EQ(osc.TiltGain(k), 1.0f);
    }
    {
        // Depth 1 with "FormAB" at position 0: the formant gains are shape A
        // at each partial's index of the axis.
        H osc;
        auto params = Series(100.0f, 64.0f);
        params.push_back(harness::Value(H::kFormDepth, 1.0f));
        params.push_back(harness::Value(H::kFormA, 8.0f));
        params.push_back(harness::Value(H::kFormB, 3.0f));
        OneBlock(osc, params);
        for (std::uint32_t k = 0; k < 64; ++k)
        {
            const double p = 1024.0 + 1024.0 * std::log10(double(k + 1)) / std::log10(512.0);
            const auto i = static_cast<std::uint32_t>(p);
            const float lo = Quilvane::dsp::FormantShapeAt(8, i);
            const float hi = Quilvane::dsp::FormantShapeAt(8, i + 1);
            EXPECT_NEAR(osc.FormantGain(k), lo + (hi - lo) * float(p - i), 0.02f) << k;
        }
        EXPECT_LT(osc.FormantGain(31), 0.5f); // inside shape 8's dip
    }
}

TEST(HarmonicOsc, OnePartialIsOneCleanSine)
{
    H osc;
    const harness::Rendered out = harness::Render(osc, Series(1000.0f, 1.0f), 24000, kRate, 64);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate, 2400), 1000.0, 0.5);
    // 0 dB "Volume" is 10^(-9/20); the fundamental carries the odd gain at "OddEven" 0.
    EXPECT_NEAR(harness::Peak(out[0], 2400), 0.35481 * 0.968908, 0.005);
    const double fundamental = harness::DftMagnitude(out[0], 1000.0, kRate, 4096, 16384);
    for (double h : {2000.0, 3000.0, 4000.0, 7000.0, 500.0})
        EXPECT_LT(harness::DftMagnitude(out[0], h, kRate, 4096, 16384), fundamental * 1e-3) << h;
    EXPECT_EQ(out[1], out[0]);

    if (harness::ToolToCheckWith("sox"))
    {
        const std::string wav = harness::ScratchFolder() + "/harmonic_one_partial.wav";
        ASSERT_TRUE(harness::WriteWav(wav, {out[0]}, kRate));
        const std::string stat = harness::CommandOutput("sox " + wav + " -n stat 2>&1");
        const std::size_t at = stat.find("Rough   frequency:");
        ASSERT_NE(at, std::string::npos) << stat;
        EXPECT_NEAR(std::stod(stat.substr(at + 18)), 1000.0, 20.0) << stat;
    }
}

TEST(HarmonicOsc, EightPartialsGiveEightPeaksAtTheirHarmonics)
{
    // 375 Hz is a bin centre of a 8192-point spectrum at 48 kHz.
    for (const float oddEven : {0.5f, 0.0f, 1.0f})
    {
        H osc;
        auto params = Series(375.0f, 8.0f);
        params.push_back(harness::Position(H::kOddEven, oddEven));
        const harness::Rendered out = harness::Render(osc, params, 16384, kRate, 64);
        const harness::Spectrum s = harness::PowerSpectrum(out[0], kRate, 8192, 8192);
        const std::vector<std::size_t> peaks = Peaks(s, 1e-9);
        // At either end the weak half of the series is about 100 dB down;
        // the fundamental always takes the louder of the two gains.
        std::vector<std::size_t> expected;
        for (std::size_t k = 1; k <= 8; ++k)
            if (oddEven == 0.5f || k == 1 || (k % 2 == 1) == (oddEven == 0.0f))
                expected.push_back(s.Bin(375.0 * static_cast<double>(k)));
        if (oddEven == 0.5f)
        {
            EXPECT_EQ(peaks, expected);
        }
        else
        {
            // The weak half of the series stays 100 dB down but present.
            const std::vector<std::size_t> strong = Peaks(s, 1e-6);
            EXPECT_EQ(strong, expected) << oddEven;
        }
    }
}

TEST(HarmonicOsc, NothingSoundsAbove16kHz)
{
    struct Case
    {
        float frequency;
        std::uint32_t renderCount;
    };
    // The bound (i16 - i0) / i0 for ratio 1 and no modulation: 15 at 1 kHz
    // (partials 0 to 15 summed, the 16 kHz one silent), 4.33 at 3 kHz.
    const Case cases[] = {{1000.0f, 16}, {3000.0f, 5}};
    for (const Case& c : cases)
    {
        H osc;
        auto params = Series(c.frequency, 512.0f);
        params.push_back(harness::Position(H::kOddEven, 0.5f));
        const harness::Rendered out = harness::Render(osc, params, 16384, kRate, 64);
        EXPECT_EQ(osc.RenderCount(), c.renderCount);
        const harness::Spectrum s = harness::PowerSpectrum(out[0], kRate, 8192, 8192);
        const double audible = s.Band(100.0, 15900.0);
        EXPECT_GT(audible, 1e-3);
        EXPECT_LT(s.Band(16100.0, 24000.0), audible * 1e-8);
    }
}

TEST(HarmonicOsc, CrossModulationInputIsNotHeard)
{
    H osc;
    auto params = Series(500.0f, 1.0f);
    params.push_back(harness::Value(H::kCrossModConnected, 1.0f));
    params.push_back(harness::Value(H::kModOscVolume, 0.0f));
    harness::RenderSpec setup;
    setup.frames = 16384;
    setup.inputs.resize(32);
    for (auto& input : setup.inputs)
        input.live = false;
    std::vector<float> modulator(setup.frames);
    for (std::size_t i = 0; i < modulator.size(); ++i)
        modulator[i] = static_cast<float>(std::sin(2.0 * M_PI * 3000.0 * static_cast<double>(i) / kRate));
    setup.inputs[H::kCrossModIn] = {modulator, true};
    const harness::Rendered out = harness::Render(osc, params, setup);
    const double carrier = harness::DftMagnitude(out[0], 500.0, kRate, 4096, 8192);
    EXPECT_GT(carrier, 0.1);
    EXPECT_LT(harness::DftMagnitude(out[0], 3000.0, kRate, 4096, 8192), carrier * 1e-3);
    // Output 2 carries the modulation source itself.
    EXPECT_NEAR(harness::DftMagnitude(out[2], 3000.0, kRate, 4096, 8192), 1.0, 0.05);
}

TEST(HarmonicOsc, ModulationOscillatorLevelAndTuning)
{
    // At -70 dB the modulation oscillator is silent; at 0 dB it is heard.
    for (const float level : {-70.0f, 0.0f})
    {
        H osc;
        auto params = Series(500.0f, 1.0f);
        params.push_back(harness::Value(H::kVolume, -70.0f));
        params.push_back(harness::Value(H::kModOscVolume, level));
        params.push_back(harness::Value(H::kModOscTuningMode, 2.0f));
        params.push_back(harness::Value(H::kModOscFreq, 2000.0f));
        params.push_back(harness::Value(H::kModOscFine, 0.0f));
        const harness::Rendered out = harness::Render(osc, params, 9600, kRate, 64);
        const double at = harness::DftMagnitude(out[0], 2000.0, kRate, 1024, 8192);
        EXPECT_TRUE(harness::AllFinite(out[0]));
        if (level < -60.0f)
        {
            EXPECT_LT(at, 1e-4);
        }
        else
        {
            EXPECT_GT(at, 0.5);
        }
    }
}

TEST(HarmonicOsc, ClusterAndShepardLayouts)
{
    {
        // Fully wet clusters of 3 over 6 partials from partial 0.
        H osc;
        auto params = Series(100.0f, 16.0f);
        params.push_back(harness::Value(H::kEnableEffect, 1.0f));
        params.push_back(harness::Position(H::kSelEffect, 0.5f));
        params.push_back(harness::Value(H::kClusterSelect, 1.0f));
        params.push_back(harness::Value(H::kClusterWindow, 2.0f));
        params.push_back(harness::Value(H::kClusterSize, 3.0f));
        params.push_back(harness::Value(H::kClusterDW, 100.0f));
        OneBlock(osc, params);
        const float expected[] = {0, 0, 0, 1, 1, 1, 2, 3, 4};
        for (std::uint32_t k = 0; k < 9; ++k)
            EXPECT_NEAR(osc.FrequencyPosition(k), expected[k], 1e-5f) << k;
    }
    {
        // Dry clusters leave the plain layout.
        H osc;
        auto params = Series(100.0f, 16.0f);
        params.push_back(harness::Value(H::kEnableEffect, 1.0f));
        params.push_back(harness::Position(H::kSelEffect, 0.5f));
        params.push_back(harness::Value(H::kClusterWindow, 4.0f));
        params.push_back(harness::Value(H::kClusterSize, 3.0f));
        OneBlock(osc, params);
        for (std::uint32_t k = 0; k < 16; ++k)
            EXPECT_NEAR(osc.FrequencyPosition(k), float(k), 1e-5f) << k;
    }
    {
        // Shepard at phi 0: the window's first partial is silent one step
        // below its index, every window partial sits a harmonic lower.
        H osc;
        auto params = Series(100.0f, 16.0f);
        params.push_back(harness::Value(H::kEnableEffect, 1.0f));
        params.push_back(harness::Position(H::kSelEffect, 1.0f));
        params.push_back(harness::Value(H::kShepSelect, 7.0f));
        params.push_back(harness::Value(H::kShepWindow, 5.0f));
        OneBlock(osc, params);
        // Centre 6, half width 3: partials 3 to 9.
        EXPECT_EQ(osc.PartialCount(), 17u);
        EXPECT_NEAR(osc.FrequencyPosition(3), 2.0f, 1e-5f);
        EXPECT_EQ(osc.CurrentGain(3, 0), 0.0f);
        for (std::uint32_t k = 4; k <= 9; ++k)
            EXPECT_NEAR(osc.FrequencyPosition(k), float(k) - 1.0f, 1e-5f) << k;
        EXPECT_NEAR(osc.FrequencyPosition(2), 2.0f, 1e-5f);
        EXPECT_NEAR(osc.FrequencyPosition(12), 11.0f, 1e-5f);
    }
}

TEST(HarmonicOsc, RandomStartPhasesRepeatAfterPreparation)
{
    auto params = Series(100.0f, 16.0f);
    params.push_back(harness::Value(H::kRandPhaseOn, 1.0f));
    H first;
    H second;
    harness::Render(first, params, 4);
    harness::Render(second, params, 4);
    std::uint32_t differing = 0;
    for (std::uint32_t k = 0; k < 16; ++k)
    {
        EXPECT_EQ(first.Phase(k), second.Phase(k)) << k;
        differing += first.Phase(k) != H().Phase(k) ? 1 : 0;
    }
    EXPECT_GT(differing, 10u);

    H plain;
    harness::Render(plain, Series(100.0f, 16.0f), 4);
    // Without random phases every partial starts at 0 and advances by its increment.
    const double increment = 100.0 * 65536.0 / kRate;
    EXPECT_EQ(plain.Phase(0), static_cast<std::uint32_t>(4 * std::floor(increment * 65536.0)));
}
TEST(HarmonicOsc, ItsRowsStayOutOfMemoryUntilItsFirstPass)
{
    // Every voice of an engine prepares and resets its harmonic oscillator,
    // sounding or not: until a pass runs, none of its per-partial rows, phase
    // steps and phases is in memory; the first pass finds the plain positions
    // a preparation gives.
    for (const std::uint32_t block : {44u, 512u})
    {
        H osc;
        osc.Prepare(block, kRate);
        osc.Reset(true);
        const auto& rows = osc.PartialRows();
        const std::size_t bytes = rows.size() * sizeof(float);
        ASSERT_EQ(bytes, std::size_t(37) * 512 * sizeof(float));
        const auto& steps = osc.PhaseSteps();
        const std::size_t stepBytes = steps.size() * sizeof(std::uint32_t);
        ASSERT_EQ(stepBytes, std::size_t(512) * sizeof(std::uint32_t));
        EXPECT_EQ(0u, residentpages::ResidentPages(rows.data(), bytes)) << block << ": prepared";
        EXPECT_EQ(0u, residentpages::ResidentPages(steps.data(), stepBytes)) << block << ": steps, prepared";
        const auto& phases = osc.Phases();
        const std::size_t phaseBytes = phases.size() * sizeof(std::uint32_t);
        ASSERT_EQ(phaseBytes, stepBytes);
        EXPECT_EQ(0u, residentpages::ResidentPages(phases.data(), phaseBytes)) << block << ": phases, prepared";
        osc.Reset(false);
        EXPECT_EQ(0u, residentpages::ResidentPages(rows.data(), bytes)) << block << ": reset again";
        EXPECT_EQ(0u, residentpages::ResidentPages(steps.data(), stepBytes)) << block << ": steps, reset again";
        EXPECT_EQ(0u, residentpages::ResidentPages(phases.data(), phaseBytes)) << block << ": phases, reset again";
        harness::RenderSpec setup;
        setup.frames = 256;
        setup.blockSize = block;
        setup.prepare = false;
        harness::Render(osc, Series(100.0f, 16.0f), setup);
        EXPECT_GT(residentpages::ResidentPages(rows.data(), bytes), 0u) << block << ": rendered";
        EXPECT_GT(residentpages::ResidentPages(steps.data(), stepBytes), 0u) << block << ": steps, rendered";
        EXPECT_GT(residentpages::ResidentPages(phases.data(), phaseBytes), 0u) << block << ": phases, rendered";
        for (std::uint32_t k = 0; k < 512; ++k)
            ASSERT_EQ(osc.FrequencyPosition(k), float(k)) << block << " " << k;
    }
}

/** A stereo render's figures: each channel's energy and one right sample. */
struct ExactFigures
{
    double energyL;
    double energyR;
    float sample;
};

/** Checks a render bit for bit against figures an earlier build gave (the
    right channel's sample at `at`); prints the render's own on a mismatch. */
void ExpectFigures(const harness::Rendered& out, std::size_t at, const char* name, const ExactFigures& expected)
{
    double energyL = 0.0;
    double energyR = 0.0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
    {
        energyL += double(out[0][i]) * out[0][i];
        energyR += double(out[1][i]) * out[1][i];
    }
    std::ostringstream text;
    text.precision(17);
    text << name << ": " << energyL << " " << energyR << " " << out[1][at];
    const std::string figures = text.str();
    EXPECT_EQ(energyL, expected.energyL) << figures;
    EXPECT_EQ(energyR, expected.energyR) << figures;
    EXPECT_EQ(out[1][at], expected.sample) << figures;
}

TEST(HarmonicOsc, PeriodicStereoStartsFromThePhasesOfTheResetsBeforeTheFirstPass)
{
    // Two resets before the first pass, the first with the widest limit (512
    // partials), the second with 32, then the widest limit again: partials 1
    // to 31 start from the second reset's phase, 32 to 511 from the first's.
    // The figures are this render's from before the phases were kept for the
    // first pass (the partials' phase row written by each reset).
    struct Case
    {
        const char* name;
        float secondLimit;
        ExactFigures figures;
    };
    const Case cases[] = {
        {"one limit", 6.0f, {484.15910581180526, 433.25976997321334, -0.41307324171066284f}},
        {"narrower second", 2.0f, {485.06390609565409, 431.47218799306825, -0.41703787446022034f}},
        {"narrowest second", 0.0f, {479.48744072885557, 436.65444578872916, -0.42674738168716431f}},
    };
    for (const Case& c : cases)
    {
        H osc;
        osc.Prepare(64, kRate);
        auto params = Series(55.0f, 128.0f);
        params.push_back(harness::Position(H::kSelStereo, 1.0f));
        params.push_back(harness::Position(H::kStereoPerDepth, 1.0f));
        params.push_back(harness::Position(H::kStereoPeriods, 0.3f));
        for (const harness::Param& param : params)
            harness::Apply(osc, param);
        osc.Reset(false);
        harness::Apply(osc, harness::Value(H::kLimit, c.secondLimit));
        osc.Reset(false);
        harness::Apply(osc, harness::Value(H::kLimit, 6.0f));
        harness::RenderSpec setup;
        setup.frames = 2048;
        setup.prepare = false;
        const harness::Rendered out = harness::Render(osc, {}, setup);
        ExpectFigures(out, 1500, c.name, c.figures);
    }
}

/** Random stereo spread at full depth and the highest rate over 128 partials
    of 55 Hz. */
std::vector<harness::Param> RandomStereo()
{
    auto params = Series(55.0f, 128.0f);
    params.push_back(harness::Position(H::kSelStereo, 0.5f));
    params.push_back(harness::Position(H::kStereoRndDepth, 1.0f));
    params.push_back(harness::Position(H::kStereoRndRate, 1.0f));
    return params;
}

TEST(HarmonicOsc, RandomStereoGainsStayWithinTheirDepth)
{
    // Each partial's left and right gains move about 1 by at most twice its
    // depth (the drift turns back at its bound) over thousands of blocks, and
    // they do move: the spread is heard.
    H osc;
    double widest = 0.0;
    double outside = 0.0;
    std::uint32_t blocks = 0;
    std::uint32_t silent = 0;
    harness::RenderSpec setup;
    setup.frames = 3000 * 64;
    setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
        if (start == 0)
            return;
        ++blocks;
        for (std::uint32_t k = 1; k < osc.PartialCount(); ++k)
        {
            const double left = osc.CurrentGain(k, 0);
            const double right = osc.CurrentGain(k, 1);
            if (!(left + right > 0.0))
            {
                ++silent;
                continue;
            }
            // The spread multiplies the same gain by 1 + m and 1 - m.
            const double m = (left - right) / (left + right);
            const double depth = std::clamp(double(k) * 0.005859375 + 0.9, 0.0, 1.0);
            widest = std::max(widest, std::fabs(m) / depth);
            outside = std::max(outside, std::fabs(m) - 2.0 * depth);
        }
    };
    const harness::Rendered out = harness::Render(osc, RandomStereo(), setup);
    ASSERT_TRUE(osc.StereoActive());
    EXPECT_EQ(blocks, 2999u);
    EXPECT_EQ(silent, 0u);
    EXPECT_LE(outside, 0.0);
    EXPECT_GT(widest, 0.5);
    EXPECT_TRUE(harness::AllFinite(out[0]) && harness::AllFinite(out[1]));
}

TEST(HarmonicOsc, RandomStereoDrawsAsAPreparationThatWritesItsRows)
{
    // From a set state of the stereo generator, the first pass after one or
    // two preparations, or after a preparation that follows a pass, plays the
    // random spread of a preparation that draws and writes its rows itself.
    // The figures are this render's from before the rows were written by the
    // first pass.
    struct Case
    {
        const char* name;
        int preparesBefore;
        bool playedBefore;
        ExactFigures figures;
    };
    const Case cases[] = {
        {"one preparation", 0, false, {2827.446681056766, 1928.9479253700977, -0.10358388721942902f}},
        {"two preparations", 1, false, {2359.719817267779, 2227.9490641402081, -0.29587545990943909f}},
        {"prepared after a pass", 0, true, {2647.4378511015061, 1982.2343227976462, -0.19341416656970978f}},
    };
    for (const Case& c : cases)
    {
        H osc;
        Quilvane::dsp::HarmonicOscTestAccess::SetStereoRandomState(osc, 0x2545F491u);
        for (int i = 0; i < c.preparesBefore; ++i)
            osc.Prepare(64, kRate);
        if (c.playedBefore)
            harness::Render(osc, RandomStereo(), 640);
        const harness::Rendered out = harness::Render(osc, RandomStereo(), 12800);
        ExpectFigures(out, 11000, c.name, c.figures);
    }
}
} // namespace
