// The band-limited saw, sine, square and triangle: what they render from a
// phase stream, how much aliasing the corrections remove, the four-lane
// loops against the one-sample rule, hard sync, and the widths at and past
// their ends.

#include "ModuleHarness.h"

#include "primitives/PolyBlepCorrection.h"
#include "primitives/PolyBlepMath.h"
#include "primitives/PolyBlepPhaseGenBase.h"
#include "primitives/PolyBlepSawBase.h"
#include "primitives/PolyBlepSineBase.h"
#include "primitives/PolyBlepSquareBase.h"
#include "primitives/PolyBlepTriangleBase.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
using namespace Quilvane::dsp;
using namespace Quilvane::dsp::polyblep;
using harness::Value;
using PhaseGen = PolyBlepPhaseGenBase<true>;
using Saw = PolyBlepSawBase<true>;
using SineOsc = PolyBlepSineBase<true>;
using Square = PolyBlepSquareBase<true>;
using Triangle = PolyBlepTriangleBase<true>;

using harness::kRate;
// Parameter positions every waveform shares.
constexpr std::uint32_t kOn = 0;
constexpr std::uint32_t kHSSlave = 1;
constexpr std::uint32_t kHSPhase0 = 2;
constexpr std::uint32_t kAAOn = 3;

using Stream = std::vector<std::vector<float>>;

/** The timing stream of a free-running generator (optionally with FM input). */
Stream PhaseStream(float frequency, std::uint32_t frames, std::vector<float> fm = {},
                   std::vector<harness::Param> extra = {})
{
    PhaseGen gen("PolyBlepPhaseGen");
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = kRate;
    std::vector<harness::Param> params = {Value(PhaseGen::kOn, 1.0f), Value(PhaseGen::kFrequency, frequency)};
    if (!fm.empty())
    {
        setup.inputs = {{{0.0f}}, {{0.0f}}, {{0.0f}}, {std::move(fm)}};
        params.push_back(Value(PhaseGen::kFMOn, 1.0f));
    }
    params.insert(params.end(), extra.begin(), extra.end());
    return harness::Render(gen, params, setup).channels;
}

/** A hard-synced stream: a master at `masterHz` resets a slave at `slaveHz`
    to `phase0`; the slave (not itself a master) forwards the master's sync
    events next to its own phase, and that stream feeds a waveform. */
Stream SyncedStream(float masterHz, float slaveHz, float phase0, std::uint32_t frames)
{
    const Stream master = PhaseStream(masterHz, frames, {}, {Value(PhaseGen::kHSMaster, 1.0f)});
    PhaseGen slave("PolyBlepPhaseGen");
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = kRate;
    setup.inputs = {{master[2]}, {master[3]}, {master[4]}};
    return harness::Render(slave,
                           {Value(PhaseGen::kOn, 1.0f), Value(PhaseGen::kFrequency, slaveHz),
                            Value(PhaseGen::kHSSlave, 1.0f), Value(PhaseGen::kHSPhase0, phase0)},
                           setup)
        .channels;
}

/** Runs a waveform module over a stream (plus an optional width input). */
std::vector<float> Drive(Module& wave, std::vector<harness::Param> params, const Stream& stream,
                         std::vector<float> width = {}, std::uint32_t blockSize = 64)
{
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(stream[0].size());
    setup.sampleRate = kRate;
    setup.blockSize = blockSize;
    for (std::size_t c = 0; c < 5; ++c)
        setup.inputs.push_back({stream[c]});
    if (!width.empty())
        setup.inputs.push_back({std::move(width)});
    params.insert(params.begin(), Value(kOn, 1.0f));
    return harness::Render(wave, params, setup)[0];
}

/** A stream written by hand: phases and one increment, no sync. */
Stream HandStream(const std::vector<float>& phases, float increment)
{
    const std::size_t n = phases.size();
    return {phases, std::vector<float>(n, increment), std::vector<float>(n, 0.0f), std::vector<float>(n, FLT_MAX),
            std::vector<float>(n, FLT_MAX)};
}

/** Power at the harmonics of f0 (within +-4 bins) and everywhere else above
    20 Hz, from a windowed spectrum of the signal. */
struct HarmonicSplit
{
    double harmonic = 0.0;
    double other = 0.0;
};

HarmonicSplit SplitByHarmonics(const std::vector<float>& x, double f0, std::size_t from = 2048)
{
    const harness::Spectrum spectrum = harness::PowerSpectrum(x, kRate, 32768, from);
    HarmonicSplit split;
    for (std::size_t k = 0; k < spectrum.power.size(); ++k)
    {
        const double hz = double(k) * spectrum.binHz;
        if (hz < 20.0)
            continue;
        const double nearest = std::round(hz / f0) * f0;
        (std::fabs(hz - nearest) <= 4.0 * spectrum.binHz ? split.harmonic : split.other) += spectrum.power[k];
    }
    return split;
}

/** A factory of a waveform module with the parameter position of "FMOn". */
struct WaveKind
{
    const char* name;
    std::function<std::unique_ptr<UnitModule>()> make;
    std::uint32_t fmOn;
    bool hasWidth;
};

std::vector<WaveKind> ShapedKinds()
{
    return {
        {"saw", [] { return std::make_unique<Saw>("PolyBlepSaw"); }, Saw::kFMOn, false},
        {"square", [] { return std::make_unique<Square>("PolyBlepSquare"); }, Square::kFMOn, true},
        {"triangle", [] { return std::make_unique<Triangle>("PolyBlepTriangle"); }, Triangle::kFMOn, true},
    };
}

// ------------------------------------------------------------------ saw

TEST(PolyBlepSaw, HarmonicsOf440HzAndFarLessAliasingWithAntiAliasing)
{
    const Stream stream = PhaseStream(440.0f, 36864);
    Saw aa("PolyBlepSaw");
    Saw naive("PolyBlepSaw");
    const auto smooth = Drive(aa, {Value(kAAOn, 1.0f)}, stream);
    const auto raw = Drive(naive, {}, stream);

    // The saw's harmonic n has amplitude 2/(pi n); the two-sample smoothing
    // softens the upper ones a little (the post filter's job to restore).
    for (int n = 1; n <= 8; ++n)
        EXPECT_NEAR(harness::DftMagnitude(smooth, 440.0 * n, kRate, 2048, 32768), 2.0 / (M_PI * n),
                    0.05 * 2.0 / (M_PI * n))
            << "harmonic " << n;
    const harness::Spectrum spectrum = harness::PowerSpectrum(smooth, kRate, 32768, 2048);
    EXPECT_NEAR(double(spectrum.PeakBin()) * spectrum.binHz, 440.0, spectrum.binHz);

    const HarmonicSplit withAA = SplitByHarmonics(smooth, 440.0);
    const HarmonicSplit without = SplitByHarmonics(raw, 440.0);
    const double aliasWithAA = harness::PowerDb(withAA.other / withAA.harmonic);
    const double aliasWithout = harness::PowerDb(without.other / without.harmonic);
    EXPECT_LT(aliasWithAA, aliasWithout - 15.0) << aliasWithAA << " dB against " << aliasWithout << " dB";
    EXPECT_LT(aliasWithAA, -40.0);
}

TEST(PolyBlepSaw, FreeRunningCorrectsTwoSamplesEachSideOfTheWrap)
{
    // delta 0.01: phases ..., 0.974, 0.984, 0.994, 0.004, 0.014, 0.024, ...
    std::vector<float> phases;
    for (int k = -6; k < 6; ++k)
        phases.push_back(Frac(0.004f + 0.01f * float(k)));
    Saw saw("PolyBlepSaw");
    const auto out = Drive(saw, {Value(kAAOn, 1.0f)}, HandStream(phases, 0.01f), {}, 12);
    for (std::size_t n = 0; n < phases.size(); ++n)
    {
        const float p = phases[n];
        const float naive = 2.0f * p - 1.0f;
        const bool near = p < 0.02f || 1.0f - p < 0.02f;
        if (!near)
            EXPECT_EQ(out[n], naive) << n;
        else
            EXPECT_NE(out[n], naive) << n;
    }
    EXPECT_NEAR(out[6], 2.0f * 0.004f - 1.0f - StepResidual(0.4f), 1e-5);
    EXPECT_NEAR(out[5], 2.0f * 0.994f - 1.0f + StepResidual(0.6f), 1e-5);
}

// --------------------------------------------------- every shaped waveform

TEST(PolyBlepWaveforms, FourLaneLoopsFollowTheOneSampleRule)
{
    // FM through zero (300 Hz pushed +-600 Hz) covers both directions and
    // increments that vary per sample; the width input sweeps past its ends.
    const std::uint32_t frames = 4096;
    std::vector<float> fm(frames);
    std::vector<float> width(frames);
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        fm[n] = 600.0f * std::sin(2.0f * float(M_PI) * 3.0f * float(n) / kRate);
        width[n] = -0.2f + 1.4f * float(n) / float(frames);
    }
    const Stream steady = PhaseStream(1234.0f, frames);
    const Stream swept = PhaseStream(300.0f, frames, fm);

    for (const WaveKind& kind : ShapedKinds())
        for (bool perSample : {false, true})
            for (bool modulated : {false, true})
            {
                if (modulated && !kind.hasWidth)
                    continue;
                const Stream& stream = perSample ? swept : steady;
                auto wave = kind.make();
                std::vector<harness::Param> params = {Value(kAAOn, 1.0f), Value(kind.fmOn, perSample ? 1.0f : 0.0f)};
                if (kind.hasWidth)
                {
                    params.push_back(Value(Square::kPulseWidth, 0.3f));
                    params.push_back(Value(Square::kPWMOn, modulated ? 1.0f : 0.0f));
                }
                const auto out = Drive(*wave, params, stream, width, 32);
                double worst = 0.0;
                for (std::uint32_t n = 0; n < frames; ++n)
                {
                    const float phi = stream[0][n];
                    const float block = static_cast<float>((n / 32) * 32); // the block's first frame
                    const float delta = perSample ? stream[1][n] : stream[1][std::size_t(block)];
                    float expected = 0.0f;
                    if (kind.name == std::string("saw"))
                        expected = FreeRunningSample(SawShape(), phi, delta);
                    else if (kind.name == std::string("square"))
                        expected =
                            FreeRunningSample(SquareShape(modulated ? Square::WidthOf(width[n]) : 0.3f), phi, delta);
                    else
                        expected = FreeRunningSample(TriangleShape(modulated ? Triangle::WidthOf(width[n]) : 0.3f), phi,
                                                     delta);
                    worst = std::max(worst, std::fabs(double(out[n]) - expected));
                }
                EXPECT_LT(worst, 2e-4) << kind.name << " fm " << perSample << " pwm " << modulated;
                EXPECT_TRUE(harness::AllFinite(out)) << kind.name;
            }
}

TEST(PolyBlepWaveforms, BlockOutsideTheMultipleOfFourContractGetsEverySample)
{
    // Seven frames: one group of four, then three samples one at a time.
    const Stream stream = HandStream({0.97f, 0.98f, 0.99f, 0.0f, 0.01f, 0.02f, 0.49f, 0.5f}, 0.01f);
    for (const WaveKind& kind : ShapedKinds())
    {
        auto wave = kind.make();
        wave->Prepare(8, kRate);
        wave->SetParameterValue(kOn, 1.0f);
        wave->SetParameterValue(kAAOn, 1.0f);
        if (kind.hasWidth)
            wave->SetParameterValue(Square::kPulseWidth, 0.5f);
        std::vector<float> out(8, 7.0f);
        float* outs[1] = {out.data()};
        float* ins[5];
        for (std::size_t c = 0; c < 5; ++c)
            ins[c] = const_cast<float*>(stream[c].data());
        ProcessContext context;
        context.inputs = ins;
        context.inputCount = 5;
        context.outputs = outs;
        context.outputCount = 1;
        context.frameCount = 7;
        ASSERT_TRUE(RunModule(*wave, context));
        for (std::size_t n = 0; n < 7; ++n)
        {
            const float phi = stream[0][n];
            const float expected = kind.name == std::string("saw") ? FreeRunningSample(SawShape(), phi, 0.01f)
                                   : kind.name == std::string("square")
                                       ? FreeRunningSample(SquareShape(0.5f), phi, 0.01f)
                                       : FreeRunningSample(TriangleShape(0.5f), phi, 0.01f);
            EXPECT_NEAR(out[n], expected, 1e-5) << kind.name << " " << n;
        }
        EXPECT_EQ(out[7], 7.0f) << kind.name;
    }
}

TEST(PolyBlepWaveforms, SilentWhenOffAndNaiveWhenAntiAliasingIsOff)
{
    const Stream synced = SyncedStream(220.0f, 570.0f, 0.0f, 2048);
    for (const WaveKind& kind : ShapedKinds())
    {
        {
            // Built and prepared but never switched on: all parameters 0.
            auto wave = kind.make();
            harness::RenderSpec setup;
            setup.frames = 256;
            for (std::size_t c = 0; c < 5; ++c)
                setup.inputs.push_back({synced[c]});
            EXPECT_EQ(harness::Peak(harness::Render(*wave, {}, setup)[0]), 0.0) << kind.name;
        }
        auto wave = kind.make();
        std::vector<harness::Param> params = {Value(kHSSlave, 1.0f)};
        if (kind.hasWidth)
            params.push_back(Value(Square::kPulseWidth, 0.5f));
        const auto out = Drive(*wave, params, synced);
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            const float p = synced[0][n];
            const float naive = kind.name == std::string("saw")      ? 2.0f * p - 1.0f
                                : kind.name == std::string("square") ? (p < 0.5f ? 1.0f : -1.0f)
                                                                     : TriangleShape(0.5f).Value(p);
            ASSERT_FLOAT_EQ(out[n], naive) << kind.name << " " << n;
        }
    }
}

TEST(PolyBlepWaveforms, BlockWhoseFirstIncrementIsZeroStaysNaive)
{
    std::vector<float> phases = {0.995f, 0.005f, 0.015f, 0.5f, 0.3f, 0.31f, 0.32f, 0.99f};
    Stream stream = HandStream(phases, 0.01f);
    stream[1][0] = 0.0f;
    for (const WaveKind& kind : ShapedKinds())
    {
        auto wave = kind.make();
        std::vector<harness::Param> params = {Value(kAAOn, 1.0f)};
        if (kind.hasWidth)
            params.push_back(Value(Square::kPulseWidth, 0.5f));
        const auto out = Drive(*wave, params, stream, {}, 8);
        for (std::size_t n = 0; n < phases.size(); ++n)
        {
            const float p = phases[n];
            const float naive = kind.name == std::string("saw")      ? 2.0f * p - 1.0f
                                : kind.name == std::string("square") ? (p < 0.5f ? 1.0f : -1.0f)
                                                                     : TriangleShape(0.5f).Value(p);
            EXPECT_FLOAT_EQ(out[n], naive) << kind.name << " " << n;
        }
    }
}

TEST(PolyBlepWaveforms, HardSyncKeepsTheMastersPitchStaysInRangeAndAliasesLessWithAntiAliasing)
{
    // A 220 Hz master restarts a 570 Hz slave: the sound repeats at 220 Hz.
    const std::uint32_t frames = 36864;
    const Stream synced = SyncedStream(220.0f, 570.0f, 0.0f, frames);
    struct Kind
    {
        const char* name;
        std::function<std::unique_ptr<UnitModule>()> make;
        double minimumGainDb;
    };
    const std::vector<Kind> kinds = {
        {"saw", [] { return std::make_unique<Saw>("PolyBlepSaw"); }, 20.0},
        {"square", [] { return std::make_unique<Square>("PolyBlepSquare"); }, 20.0},
        {"triangle", [] { return std::make_unique<Triangle>("PolyBlepTriangle"); }, 15.0},
        {"sine", [] { return std::make_unique<SineOsc>("PolyBlepSine"); }, 8.0},
    };
    for (const Kind& kind : kinds)
    {
        std::vector<harness::Param> params = {Value(kHSSlave, 1.0f), Value(kHSPhase0, 0.0f)};
        if (kind.name != std::string("saw") && kind.name != std::string("sine"))
            params.push_back(Value(Square::kPulseWidth, 0.5f));
        auto smoothWave = kind.make();
        auto rawWave = kind.make();
        std::vector<harness::Param> smoothParams = params;
        smoothParams.push_back(Value(kAAOn, 1.0f));
        const auto smooth = Drive(*smoothWave, smoothParams, synced);
        const auto raw = Drive(*rawWave, params, synced);

        if (kind.name != std::string("sine"))
        {
            EXPECT_LE(harness::Peak(smooth), 1.0) << kind.name;
        }
        EXPECT_LE(harness::Peak(smooth), 1.1) << kind.name;
        EXPECT_TRUE(harness::AllFinite(smooth)) << kind.name;
        const harness::Spectrum spectrum = harness::PowerSpectrum(smooth, kRate, 32768, 2048);
        const double peakHz = double(spectrum.PeakBin(100.0)) * spectrum.binHz;
        EXPECT_NEAR(peakHz, std::round(peakHz / 220.0) * 220.0, 2.0 * spectrum.binHz)
            << kind.name << " peaks off the master's harmonics";
        const HarmonicSplit a = SplitByHarmonics(smooth, 220.0);
        const HarmonicSplit b = SplitByHarmonics(raw, 220.0);
        const double gain = harness::PowerDb(b.other / b.harmonic) - harness::PowerDb(a.other / a.harmonic);
        EXPECT_GT(gain, kind.minimumGainDb) << kind.name;
        const std::string path = harness::ScratchFolder() + "/synced_" + kind.name + ".wav";
        ASSERT_TRUE(harness::WriteWav(path, {smooth}, kRate));
    }
}

TEST(PolyBlepWaveforms, SyncAwareBlockPathEqualsThePerSamplePathAtAConstantIncrement)
{
    // "FMOn" off records A and B first and corrects from them; "FMOn" on walks
    // sample by sample. With a steady increment both follow the same rule.
    const Stream synced = SyncedStream(310.0f, 870.0f, 0.2f, 8192);
    for (const WaveKind& kind : ShapedKinds())
    {
        std::vector<harness::Param> params = {Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f), Value(kHSPhase0, 0.2f)};
        if (kind.hasWidth)
            params.push_back(Value(Square::kPulseWidth, 0.4f));
        auto block = kind.make();
        auto perSample = kind.make();
        const auto a = Drive(*block, params, synced);
        params.push_back(Value(kind.fmOn, 1.0f));
        const auto b = Drive(*perSample, params, synced);
        double worst = 0.0;
        for (std::size_t n = 0; n < a.size(); ++n)
            worst = std::max(worst, std::fabs(double(a[n]) - b[n]));
        EXPECT_LT(worst, 1e-5) << kind.name;
    }
}

TEST(PolyBlepWaveforms, SyncAwareGroupsFarFromASyncEqualTheOneSampleRule)
{
    // Prepared, groups of four lying two samples or more from any sync take
    // the four-lane loops; a module never prepared has no scratch and applies
    // the one-sample rule everywhere. Both must agree.
    const Stream synced = SyncedStream(190.0f, 650.0f, 0.2f, 4096);
    for (const WaveKind& kind : ShapedKinds())
        for (float perSample : {0.0f, 1.0f})
        {
            std::vector<harness::Param> params = {Value(kOn, 1.0f), Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f),
                                                  Value(kHSPhase0, 0.2f), Value(kind.fmOn, perSample)};
            if (kind.hasWidth)
                params.push_back(Value(Square::kPulseWidth, 0.4f));
            harness::RenderSpec setup;
            setup.frames = 4096;
            for (std::size_t c = 0; c < 5; ++c)
                setup.inputs.push_back({synced[c]});
            auto prepared = kind.make();
            const auto a = harness::Render(*prepared, params, setup)[0];
            auto bare = kind.make();
            setup.prepare = false;
            const auto b = harness::Render(*bare, params, setup)[0];
            double worst = 0.0;
            for (std::size_t n = 0; n < a.size(); ++n)
                worst = std::max(worst, std::fabs(double(a[n]) - b[n]));
            EXPECT_LT(worst, 2e-4) << kind.name << " fm " << perSample;
        }
}

TEST(PolyBlepSaw, SyncPulseBookkeeping)
{
    // Sample 0: a sync is 1.5 samples ahead, so B = 0.5 + 1.5 x 0.01.
    // Sample 1 carries the pulse (or NaN, which is none): A takes B over.
    for (float pulse : {-1.0f, NAN})
    {
        Saw saw("PolyBlepSaw");
        Stream stream = HandStream({0.5f, 0.005f, 0.015f, 0.025f}, 0.01f);
        stream[3][0] = 1.5f;
        stream[2][1] = pulse;
        Drive(saw, {Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f)}, stream, {}, 4);
        EXPECT_FLOAT_EQ(saw.NextSyncPhase(), 0.515f);
        EXPECT_FLOAT_EQ(saw.LastSyncPhase(), std::isnan(pulse) ? 0.0f : 0.515f) << pulse;

        // A reset forgets A but keeps B, so the next pulse copies the old B.
        saw.Reset(false);
        EXPECT_EQ(saw.LastSyncPhase(), 0.0f);
        EXPECT_FLOAT_EQ(saw.NextSyncPhase(), 0.515f);
    }
}

TEST(PolyBlepSaw, SyncThatRestartsAtTheCurrentPhaseAddsNoStep)
{
    // B = 0.285 + 1.5 x 0.01 = 0.3 = "HSPhase0": the cut is seamless.
    Stream stream = HandStream({0.285f, 0.295f, 0.305f, 0.315f}, 0.01f);
    stream[3] = {1.5f, 0.5f, FLT_MAX, FLT_MAX};
    stream[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    stream[4] = {FLT_MAX, FLT_MAX, 0.5f, 1.5f};
    Saw saw("PolyBlepSaw");
    const auto out = Drive(saw, {Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f), Value(kHSPhase0, 0.3f)}, stream, {}, 4);
    for (std::size_t n = 0; n < 4; ++n)
        EXPECT_NEAR(out[n], 2.0f * stream[0][n] - 1.0f, 1e-5) << n;
}

// ------------------------------------------------------------------ sine

TEST(PolyBlepMath, SinCosInEveryOctantAndBothSigns)
{
    // Each angle lands in another octant of the pi/4 reduction (which picks
    // the polynomial and the signs), the quarter points included.
    struct Case
    {
        float x;
        double sine;
        double cosine;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {0.0f, 0.0, 1.0},
        {0.7853982f, r, r},
        {1.5707964f, 1.0, 0.0},
        {2.3561945f, r, -r},
        {3.1415927f, 0.0, -1.0},
        {-1.5707964f, -1.0, 0.0},
        {4.712389f, -1.0, 0.0},
        {6.2831855f, 0.0, 1.0},
        {0.3f, std::sin(0.3), std::cos(0.3)},
        {-0.3f, std::sin(-0.3), std::cos(-0.3)},
        {1.2f, std::sin(1.2), std::cos(1.2)},
        {2.0f, std::sin(2.0), std::cos(2.0)},
        {-2.7f, std::sin(-2.7), std::cos(-2.7)},
        {3.7f, std::sin(3.7), std::cos(3.7)},
        {5.1f, std::sin(5.1), std::cos(5.1)},
        {-5.9f, std::sin(-5.9), std::cos(-5.9)},
        {-9.0f, std::sin(-9.0), std::cos(-9.0)},
    };
    for (const Case& c : cases)
    {
        float sine = 0.0f;
        float cosine = 0.0f;
        SinCos(c.x, sine, cosine);
        EXPECT_NEAR(sine, c.sine, 3e-7) << c.x;
        EXPECT_NEAR(cosine, c.cosine, 3e-7) << c.x;
    }
    // All four lanes agree with the one-value form.
    __m128 sines;
    __m128 cosines;
    SinCos4(_mm_setr_ps(0.3f, -2.7f, 3.7f, 5.1f), sines, cosines);
    float s[4];
    float c[4];
    _mm_storeu_ps(s, sines);
    _mm_storeu_ps(c, cosines);
    const float lanes[4] = {0.3f, -2.7f, 3.7f, 5.1f};
    for (int k = 0; k < 4; ++k)
    {
        float sine = 0.0f;
        float cosine = 0.0f;
        SinCos(lanes[k], sine, cosine);
        EXPECT_EQ(s[k], sine) << k;
        EXPECT_EQ(c[k], cosine) << k;
    }
}

TEST(PolyBlepSine, PureSineWithAntiAliasingButNoSync)
{
    const Stream stream = PhaseStream(997.0f, 4096);
    SineOsc sine("PolyBlepSine");
    const auto out = Drive(sine, {Value(kAAOn, 1.0f)}, stream);
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        ASSERT_EQ(out[n], SinTwoPi(stream[0][n]));
        ASSERT_NEAR(out[n], std::sin(2.0 * M_PI * stream[0][n]), 2e-6);
    }
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out, kRate), 997.0, 0.5);
}

TEST(PolyBlepSine, SyncCorrectionsFollowTheAmplitudesOfTheCut)
{
    // A sync due 1.5 samples ahead at phase 0.2 + 1.5 x 0.01, restarting at
    // 0: the sample gains S(nu)/2 x (sin 2pi B - 0) - delta R(nu) pi (cos 2pi B - 1).
    Stream stream = HandStream({0.2f, 0.21f, 0.005f, 0.015f}, 0.01f);
    stream[3] = {1.5f, 0.5f, FLT_MAX, FLT_MAX};
    stream[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    stream[4] = {FLT_MAX, FLT_MAX, 0.5f, 1.5f};
    SineOsc sine("PolyBlepSine");
    const auto out = Drive(sine, {Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f), Value(kHSPhase0, 0.0f)}, stream, {}, 4);
    const float b = 0.215f;
    const float step = std::sin(kTwoPi * b) * 0.5f;
    const float slope = (std::cos(kTwoPi * b) - 1.0f) * 3.1415927f;
    EXPECT_NEAR(out[0], SinTwoPi(0.2f) + StepResidual(1.5f) * step - 0.01f * RampResidual(1.5f) * slope, 1e-5);
    // After the pulse the same amplitudes are taken off, behind.
    const float b1 = 0.21f + 0.5f * 0.01f;
    const float step1 = std::sin(kTwoPi * b1) * 0.5f;
    const float slope1 = (std::cos(kTwoPi * b1) - 1.0f) * 3.1415927f;
    EXPECT_NEAR(out[2], SinTwoPi(0.005f) - StepResidual(0.5f) * step1 - 0.01f * RampResidual(0.5f) * slope1, 1e-5);
}

// ---------------------------------------------------------- square widths

TEST(PolyBlepSquare, WidthsAtAndBeyondTheEnds)
{
    const Stream stream = PhaseStream(1500.0f, 1024);
    struct Case
    {
        float pulseWidth;
        float level;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{0.0f, -1.0f}, Case{1.2f, 1.0f}, Case{-0.3f, -1.0f}})
    {
        Square square("PolyBlepSquare");
        const auto out = Drive(square, {Value(kAAOn, 1.0f), Value(Square::kPulseWidth, c.pulseWidth)}, stream);
        EXPECT_EQ(square.Width(), std::clamp(c.pulseWidth, 0.0f, 1.0f));
        for (float y : out)
            ASSERT_NEAR(y, c.level, 1e-6) << "width " << c.pulseWidth;
    }
    struct Modulation
    {
        float input;
        float width;
    };
    for (const Modulation& m :
         {Modulation{1.3f, 1.0f}, Modulation{-0.5f, 0.0f}, Modulation{0.25f, 0.25f}, Modulation{NAN, 0.0f}})
        EXPECT_EQ(Square::WidthOf(m.input), m.width) << m.input;

    Square modulated("PolyBlepSquare");
    const auto out =
        Drive(modulated, {Value(kAAOn, 1.0f), Value(Square::kPWMOn, 1.0f)}, stream, std::vector<float>(1024, 1.3f));
    EXPECT_NEAR(harness::Mean(out), 1.0, 1e-6);
}

TEST(PolyBlepSquare, DutyCycleFollowsTheWidth)
{
    const Stream stream = PhaseStream(440.0f, 48000);
    for (float width : {0.1f, 0.5f, 0.8f})
    {
        Square square("PolyBlepSquare");
        const auto out = Drive(square, {Value(kAAOn, 1.0f), Value(Square::kPulseWidth, width)}, stream);
        // The mean of a +-1 pulse is 2w - 1.
        EXPECT_NEAR(harness::Mean(out), 2.0 * width - 1.0, 0.01) << width;
        EXPECT_NEAR(harness::ZeroCrossingFrequency(out, kRate), 440.0, 0.5) << width;
    }
}

TEST(PolyBlepSquare, WidthInputIsNeverReadWithoutModulation)
{
    const Stream stream = PhaseStream(700.0f, 512);
    Square reference("PolyBlepSquare");
    Square withJunk("PolyBlepSquare");
    const std::vector<harness::Param> params = {Value(kAAOn, 1.0f), Value(Square::kPulseWidth, 0.3f)};
    EXPECT_EQ(Drive(reference, params, stream), Drive(withJunk, params, stream, std::vector<float>(512, NAN)));
}

// -------------------------------------------------------- triangle widths

TEST(PolyBlepTriangle, SymmetricAtHalfWidth)
{
    Triangle triangle("PolyBlepTriangle");
    const auto out = Drive(triangle, {Value(Triangle::kPulseWidth, 0.5f)},
                           HandStream({0.0f, 0.25f, 0.5f, 0.75f, 0.125f, 0.875f, 0.375f, 0.625f}, 0.01f), {}, 8);
    const std::vector<float> expected = {-1.0f, 0.0f, 1.0f, 0.0f, -0.5f, -0.5f, 0.5f, 0.5f};
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_FLOAT_EQ(out[n], expected[n]) << n;
}

TEST(PolyBlepTriangle, ModulatedWidthTakesTheFractionAndStaysInside)
{
    struct Case
    {
        float input;
        float width;
    };
    for (const Case& c : {Case{1.25f, 0.25f}, Case{-0.25f, 0.75f}, Case{1.0f, 0.001f}, Case{0.0f, 0.001f},
                          Case{0.9995f, 0.999f}, Case{NAN, 0.001f}})
        EXPECT_FLOAT_EQ(Triangle::WidthOf(c.input), c.width) << c.input;

    // The peak sits at the modulated width: naive output at phase 0.25 is +1.
    Triangle triangle("PolyBlepTriangle");
    const auto out = Drive(triangle, {Value(Triangle::kPWMOn, 1.0f)}, HandStream({0.25f, 0.125f, 0.625f, 0.0f}, 0.01f),
                           {1.25f, 1.25f, 1.25f, 1.25f}, 4);
    // (per-sample widths use refined reciprocal estimates)
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    EXPECT_NEAR(out[1], 0.0f, 1e-6);
    EXPECT_NEAR(out[2], 0.0f, 1e-6);
    EXPECT_NEAR(out[3], -1.0f, 1e-6);
}

TEST(PolyBlepTriangle, FreeRunningTouchesOnlySamplesNearItsCorners)
{
    std::vector<float> phases;
    for (int k = 0; k < 100; ++k)
        phases.push_back(0.003f + 0.01f * float(k));
    Triangle triangle("PolyBlepTriangle");
    const auto out =
        Drive(triangle, {Value(kAAOn, 1.0f), Value(Triangle::kPulseWidth, 0.5f)}, HandStream(phases, 0.01f), {}, 100);
    const TriangleShape shape(0.5f);
    for (std::size_t n = 0; n < phases.size(); ++n)
    {
        const float p = phases[n];
        const bool nearCorner = p < 0.02f || 1.0f - p < 0.02f || std::fabs(p - 0.5f) < 0.02f;
        if (nearCorner)
            EXPECT_NE(out[n], shape.Value(p)) << p;
        else
            EXPECT_EQ(out[n], shape.Value(p)) << p;
    }
}

TEST(PolyBlepTriangle, WidthsAtTheEndsGiveAFiniteRampAtThePitch)
{
    // The shape divides by w and 1 - w: widths 0 and 1 are held just inside.
    const Stream stream = PhaseStream(440.0f, 48000);
    for (float width : {0.0f, 1.0f})
    {
        Triangle triangle("PolyBlepTriangle");
        const auto out = Drive(triangle, {Value(kAAOn, 1.0f), Value(Triangle::kPulseWidth, width)}, stream);
        EXPECT_TRUE(harness::AllFinite(out)) << width;
        EXPECT_LT(harness::Peak(out), 1.05) << width;
        EXPECT_NEAR(harness::ZeroCrossingFrequency(out, kRate), 440.0, 0.5) << width;
        EXPECT_NEAR(harness::Rms(out), 1.0 / std::sqrt(3.0), 0.02) << width; // about a saw's level
    }
}

TEST(PolyBlepWaveforms, MissingInputsGiveSilenceNotACrash)
{
    for (const WaveKind& kind : ShapedKinds())
    {
        auto wave = kind.make();
        const auto out = harness::Render(*wave, {Value(kOn, 1.0f), Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f)}, 64);
        EXPECT_EQ(harness::Peak(out[0]), 0.0) << kind.name;
    }
}

TEST(PolyBlepWaveforms, BlocksLongerThanPreparedStillFollowTheRule)
{
    // Prepared for 16 frames, then given 256 at once: the sync scratch is
    // used in chunks instead of past its end.
    const Stream synced = SyncedStream(310.0f, 870.0f, 0.0f, 256);
    Saw small("PolyBlepSaw");
    Saw reference("PolyBlepSaw");
    const std::vector<harness::Param> params = {Value(kOn, 1.0f), Value(kAAOn, 1.0f), Value(kHSSlave, 1.0f)};
    small.Prepare(16, kRate);
    harness::RenderSpec setup;
    setup.frames = 256;
    setup.blockSize = 256;
    setup.prepare = false;
    for (std::size_t c = 0; c < 5; ++c)
        setup.inputs.push_back({synced[c]});
    const auto a = harness::Render(small, params, setup)[0];
    setup.prepare = true;
    const auto b = harness::Render(reference, params, setup)[0];
    EXPECT_EQ(a, b);
}
} // namespace
