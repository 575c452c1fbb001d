// Measures what the voice and effect filters do to sound: responses taken
// from white noise (level at the corner, slope per octave), steepness, comb
// pitch, formant peaks, faded mode changes, and the channel rules.

#include "filters/BipolarFilter.h"
#include "filters/CombFilter.h"
#include "filters/FilterMath.h"
#include "filters/FormantFilter.h"
#include "filters/MultiModeFilter.h"
#include "filters/MultiModeFilterPresets.h"
#include "filters/SemMultiModeFilter.h"
#include "filters/SurgeonFilter.h"
#include "primitives/EnvelopeFollower.h"
#include "primitives/MultibandSplitter.h"
#include "primitives/StereoEnhancer.h"

#include "../../basictools/tests/AllocationCounting.h"
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

using namespace Quilvane::dsp;
using harness::Position;
using harness::Value;

namespace
{
using filtertest::kRate;
using filtertest::Settings;
using filtertest::Sine;
using filtertest::WhiteNoise;

std::vector<float> Impulse(std::size_t n)
{
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

/** A filter's magnitude response measured from white noise: output power
    over input power in a few bins around each frequency. */
class NoiseResponse
{
public:
    static constexpr std::size_t kFrames = 1 << 18;
    static constexpr std::size_t kSize = 8192;

    NoiseResponse(Module& module, const std::vector<harness::Param>& params, std::uint32_t extraInputs = 0)
    {
        const std::vector<float> noise = WhiteNoise(kFrames);
        std::vector<std::vector<float>> inputs = {noise, noise};
        for (std::uint32_t i = 0; i < extraInputs; ++i)
            inputs.emplace_back();
        const harness::Rendered out = harness::Render(module, params, Settings(inputs, kFrames, 256));
        mIn = harness::AveragedSpectrum(noise, kRate, kSize, kSize);
        mOut = harness::AveragedSpectrum(out[0], kRate, kSize, kSize);
        EXPECT_TRUE(harness::AllFinite(out[0]));
    }

    /** Gain in dB at a frequency. */
    double Db(double hz) const
    {
        const std::size_t bin = mIn.Bin(hz);
        double in = 0.0, out = 0.0;
        for (std::size_t k = bin - 2; k <= bin + 2; ++k)
        {
            in += mIn.power[k];
            out += mOut.power[k];
        }
        return harness::PowerDb(out / in);
    }

private:
    harness::Spectrum mIn;
    harness::Spectrum mOut;
};

/** Gain of a sine through a module, after its transient, in dB. */
double SineGainDb(Module& module, const std::vector<harness::Param>& params, double hz, std::uint32_t frames = 48000)
{
    const std::vector<float> x = Sine(hz, frames);
    const harness::Rendered out = harness::Render(module, params, Settings({x, x}, frames));
    const std::size_t from = frames / 2;
    return 20.0 * std::log10(std::max(harness::Rms(out[0], from), 1e-30) / harness::Rms(x, from));
}

std::vector<std::uint32_t> AllModes()
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < MultiModeFilter::kModeCount; ++i)
        ids.push_back(i);
    return ids;
}

/** One control and audio pass on silence, to let a module apply its settings. */
void RunSilentBlocks(Module& module, const std::vector<harness::Param>& params, std::uint32_t blocks,
                     std::uint32_t inputs = 2)
{
    std::vector<std::vector<float>> silent(inputs, std::vector<float>(1, 0.0f));
    harness::Render(module, params, Settings(silent, 64 * blocks));
}
} // namespace

// ------------------------------------------------------------ multi-mode filter

TEST(MultiModeFilter, NoiseResponsesAtOneKilohertzMatchEachMode)
{
    struct Case
    {
        std::uint32_t mode;
        double atCutoffDb;                      // gain at 1 kHz
        double lowHz, highHz, expectedOctaveDb; // slope between two frequencies an octave apart
        double tolerance;
    };
    const Case cases[] = {
        {0, -3.0, 4000, 8000, -6.0, 1.0},  // one-pole low-pass
        {1, -3.0, 3000, 6000, -12.0, 1.2}, // low-pass 12 dB
        {2, -6.0, 3000, 6000, -24.0, 1.5}, // low-pass 24 dB
        {3, -9.0, 3000, 6000, -36.0, 2.5}, // low-pass 36 dB (the bilinear warp steepens it)
        {4, -3.0, 125, 250, 6.0, 1.0},     // one-pole high-pass
        {5, -3.0, 150, 300, 12.0, 1.2},    // high-pass 12 dB
        {6, -6.0, 150, 300, 24.0, 1.5},    // high-pass 24 dB
        {7, -9.0, 150, 300, 36.0, 2.0},    // high-pass 36 dB
        {9, -3.0, 3000, 6000, -6.0, 1.2},  // band-pass 12 dB: peak gain Q, 6 dB/oct skirts
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        MultiModeFilter filter("MultiModeFilter");
        filter.SetModeList(AllModes());
        const NoiseResponse response(filter, {Value(MultiModeFilter::kMode, float(c.mode)),
                                              Value(MultiModeFilter::kFreq, 1000.0f),
                                              Value(MultiModeFilter::kConfGainCompensationOn, 0.0f)});
        EXPECT_NEAR(response.Db(1000.0), c.atCutoffDb, 0.6);
        EXPECT_NEAR(response.Db(c.highHz) - response.Db(c.lowHz), c.expectedOctaveDb, c.tolerance);
    }
}

TEST(MultiModeFilter, NotchAllPassAndBellShapes)
{
    const auto measure = [](std::uint32_t mode, float gainDb) {
        MultiModeFilter filter("MultiModeFilter");
        filter.SetModeList(AllModes());
        return NoiseResponse(filter,
                             {Value(MultiModeFilter::kMode, float(mode)), Value(MultiModeFilter::kFreq, 1000.0f),
                              Value(MultiModeFilter::kGain, gainDb), Value(MultiModeFilter::kQ, 2.0f)});
    };
    const NoiseResponse notch = measure(15, 0.0f);
    EXPECT_LT(notch.Db(1000.0), -20.0);
    EXPECT_NEAR(notch.Db(100.0), 0.0, 0.5);
    EXPECT_NEAR(notch.Db(10000.0), 0.0, 0.5);

    const NoiseResponse allPass = measure(13, 0.0f);
    for (double hz : {100.0, 700.0, 1000.0, 1500.0, 8000.0})
        EXPECT_NEAR(allPass.Db(hz), 0.0, 0.3) << hz;

    const NoiseResponse bell = measure(18, 12.0f);
    EXPECT_NEAR(bell.Db(1000.0), 12.0, 0.7);
    EXPECT_NEAR(bell.Db(100.0), 0.0, 0.7);
    EXPECT_NEAR(bell.Db(10000.0), 0.0, 0.7);
}

TEST(MultiModeFilter, ModeListRemapsTheModeParameter)
{
    MultiModeFilter filter("F");
    filter.SetModeList({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18});
    EXPECT_FLOAT_EQ(filter.params[MultiModeFilter::kMode].StepCount(), 16.0f);
    EXPECT_FLOAT_EQ(filter.ReversePosition(15), 12.0f);
    EXPECT_FLOAT_EQ(filter.ReversePosition(12), -1.0f);
    EXPECT_FLOAT_EQ(filter.ReversePosition(20), -1.0f);
    RunSilentBlocks(filter, {Value(MultiModeFilter::kMode, 12.0f)}, 1);
    EXPECT_EQ(filter.CurrentModeId(), 15u);

    // Frozen once prepared.
    filter.SetModeList({19});
    EXPECT_FLOAT_EQ(filter.ReversePosition(15), 12.0f);
}

TEST(MultiModeFilter, BypassOnOpenPassesInputBitForBit)
{
    const std::vector<float> tone = Sine(1000.0, 4096);
    for (const bool bypass : {true, false})
    {
        MultiModeFilter filter("F");
        filter.SetModeList({1, 5});
        const harness::Rendered out = harness::Render(
            filter, {Value(MultiModeFilter::kConfBypassOnOpen, bypass ? 1.0f : 0.0f)}, Settings({tone, tone}, 4096));
        EXPECT_EQ(filter.IsBypassed(), bypass);
        if (bypass)
        {
            EXPECT_EQ(out[0], tone);
        }
        else
        {
            EXPECT_NE(out[0], tone);
        }
        // Open at 20 kHz either way: close to the input (the compensation
        // at Q 0.7071 is about -0.28 dB).
        EXPECT_NEAR(harness::Rms(out[0], 1024), harness::Rms(tone, 1024), 0.05 * harness::Rms(tone, 1024));
    }
}

TEST(MultiModeFilter, HighPassClosedAtTwentyHertzBypassesUntilMoved)
{
    MultiModeFilter filter("F");
    filter.SetModeList(AllModes());
    const std::vector<float> x = Sine(1000.0, 48000);
    harness::RenderSpec settings = Settings({x, x}, 48000);
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        if (start == 24000)
            static_cast<UnitModule&>(m).SetParameterValue(MultiModeFilter::kFreq, 2000.0f);
    };
    bool bypassedEarly = false;
    const harness::Rendered out =
        harness::Render(filter,
                        {Value(MultiModeFilter::kMode, 6.0f), Value(MultiModeFilter::kFreq, 20.0f),
                         Value(MultiModeFilter::kConfBypassOnOpen, 1.0f)},
                        settings);
    bypassedEarly = std::equal(out[0].begin(), out[0].begin() + 24000, x.begin());
    EXPECT_TRUE(bypassedEarly);
    EXPECT_FALSE(filter.IsBypassed());
    // The 24 dB high-pass at 2 kHz removes most of a 1 kHz tone.
    EXPECT_LT(harness::Rms(out[0], 40000), 0.1 * harness::Rms(x, 40000));
}

TEST(MultiModeFilter, GainAndBassCompensationTables)
{
    struct Case
    {
        std::uint32_t mode;
        float q;
        float bass;
        double gainDb;
        double bassDb;
    };
    const Case cases[] = {
        {3, 15.0f, 0.0f, -48.0, 0.0}, {3, 7.5f, 0.0f, -29.0, 0.0},     {1, 0.5f, 0.0f, 0.0, 0.0},
        {9, 0.5f, 0.0f, 6.0, 0.0},    {11, 2.5f, 0.0f, -3.0, 0.0},     {15, 5.0f, 0.0f, 0.0, 0.0},
        {9, 0.5f, 1.0f, 0.0, -31.0},  {2, 1.0f, 1.0f, 0.0, -23.72727}, {5, 1.25f, 1.0f, 0.0, -20.09091},
        {1, 15.0f, 1.0f, 0.0, -6.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " Q " + std::to_string(c.q));
        MultiModeFilter filter("F");
        filter.SetModeList(AllModes());
        RunSilentBlocks(filter,
                        {Value(MultiModeFilter::kMode, float(c.mode)), Value(MultiModeFilter::kQ, c.q),
                         Value(MultiModeFilter::kBassComp, c.bass)},
                        1);
        EXPECT_NEAR(20.0 * std::log10(filter.GainCompensation()), c.gainDb, 0.01);
        if (c.bass > 0.5f)
        {
            EXPECT_NEAR(20.0 * std::log10(filter.BassCompensation()), c.bassDb, 0.01);
        }
    }
}

TEST(MultiModeFilter, FeedbackCombRingsAtItsDelayWithCompensatedLevel)
{
    MultiModeFilter filter("F");
    filter.SetModeList(AllModes());
    const harness::Rendered out =
        harness::Render(filter,
                        {Value(MultiModeFilter::kMode, 19.0f), Value(MultiModeFilter::kCombFreq, 2000.0f),
                         Position(MultiModeFilter::kQ, 1.0f)},
                        Settings({Impulse(4096), std::vector<float>(1, 0.0f)}, 4096));
    const double g = 0.99;
    const double factor =
        -1.5604679584503174 * g * g * g + 1.2962210178375244 * g * g - 0.5438554286956787 * g + 1.0008599758148193;
    EXPECT_NEAR(factor, 0.219, 0.001);
    EXPECT_NEAR(filter.CombGain(), 0.99f, 1e-6f);
    // 48 kHz / 2000 Hz: echoes every 24 samples, each 0.99 times the last.
    EXPECT_NEAR(out[0][0], factor, 1e-4);
    EXPECT_NEAR(out[0][24], factor * g, 1e-4);
    EXPECT_NEAR(out[0][48], factor * g * g, 1e-4);
    EXPECT_NEAR(out[0][12], 0.0, 1e-6);

    // Feed-forward: one echo, no compensation.
    MultiModeFilter ff("F");
    ff.SetModeList(AllModes());
    const harness::Rendered once =
        harness::Render(ff,
                        {Value(MultiModeFilter::kMode, 20.0f), Value(MultiModeFilter::kCombFreq, 2000.0f),
                         Position(MultiModeFilter::kQ, 0.5f)},
                        Settings({Impulse(256), std::vector<float>(1, 0.0f)}, 256));
    EXPECT_FLOAT_EQ(once[0][0], 1.0f);
    EXPECT_NEAR(once[0][24], 0.99 * 0.5, 1e-5);
    EXPECT_NEAR(once[0][48], 0.0, 1e-7);
}

TEST(MultiModeFilter, CombDelaySlewsAtItsLimitedRate)
{
    // Feed-forward comb on a slow ramp: y = x(t) + G x(t - d), so the delay
    // in force at every sample can be read back from the output.
    MultiModeFilter filter("F");
    filter.SetModeList({20});
    std::vector<float> x(9600);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 1e-4f * float(i);
    const std::uint32_t change = 64 * 60;
    harness::RenderSpec settings = Settings({x, std::vector<float>(1, 0.0f)}, 9600);
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == change)
            static_cast<UnitModule&>(m).SetParameterValue(MultiModeFilter::kCombFreq, 20.0f);
    };
    const harness::Rendered out = harness::Render(
        filter, {Value(MultiModeFilter::kCombFreq, 2000.0f), Position(MultiModeFilter::kQ, 1.0f)}, settings);
    const auto delayAt = [&](std::size_t t) { return (x[t] - (out[0][t] - x[t]) / 0.99f) * 1e4f; };
    EXPECT_NEAR(delayAt(change - 10), 24.0, 0.5);
    // 1.65 samples per sample: 2376 samples of travel take 1440 samples.
    EXPECT_NEAR(delayAt(change + 400) - delayAt(change + 200), 1.65 * 200, 4.0);
    EXPECT_LT(delayAt(change + 1300), 2390.0);
    EXPECT_NEAR(delayAt(change + 1600), 2400.0, 1.0);
}

TEST(MultiModeFilter, FadedModeChangeReachesSilenceThenFadesIn)
{
    MultiModeFilter filter("F");
    filter.SetModeList(AllModes());
    const std::vector<float> x(64 * 80, 0.5f);
    std::vector<std::uint32_t> states;
    harness::RenderSpec settings = Settings({x, x}, 64 * 80);
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == 64 * 10)
            static_cast<UnitModule&>(m).SetParameterValue(MultiModeFilter::kMode, 0.0f);
        states.push_back(filter.FadeState());
    };
    const harness::Rendered out =
        harness::Render(filter,
                        {Value(MultiModeFilter::kMode, 1.0f), Value(MultiModeFilter::kFreq, 5000.0f),
                         Value(MultiModeFilter::kConfFadeOnModeChange, 1.0f)},
                        settings);
    // The change is seen in block 10; the fade-out runs over blocks 10..34
    // and its last sample is exactly 0.
    EXPECT_EQ(filter.CurrentModeId(), 0u);
    EXPECT_EQ(out[0][64 * 35 - 1], 0.0f);
    EXPECT_GT(std::fabs(out[0][64 * 10 + 10]), 0.4f);
    EXPECT_LT(std::fabs(out[0][64 * 34]), 0.05f);
    // Fade-in over blocks 35..59, then the new low-pass passes DC again.
    EXPECT_NEAR(out[0][64 * 47], 0.25f, 0.05f);
    EXPECT_NEAR(out[0][64 * 70], 0.5f, 0.01f);
    EXPECT_EQ(states[11], 1u);
    EXPECT_EQ(states[36], 2u);
    EXPECT_EQ(states[61], 0u);
}

TEST(MultiModeFilter, ModeChangeDuringFadeInIsNotLost)
{
    MultiModeFilter filter("F");
    filter.SetModeList(AllModes());
    harness::RenderSpec settings = Settings({std::vector<float>(1, 0.5f), std::vector<float>(1, 0.5f)}, 64 * 120);
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        auto& unit = static_cast<UnitModule&>(m);
        if (start == 64 * 2)
            unit.SetParameterValue(MultiModeFilter::kMode, 2.0f);
        if (start == 64 * 40) // inside the fade-in
            unit.SetParameterValue(MultiModeFilter::kMode, 5.0f);
    };
    harness::Render(filter, {Value(MultiModeFilter::kMode, 1.0f), Value(MultiModeFilter::kConfFadeOnModeChange, 1.0f)},
                    settings);
    EXPECT_EQ(filter.CurrentModeId(), 5u);
}

TEST(MultiModeFilter, BassCompSwitchFadesEvenWithoutFadeOption)
{
    MultiModeFilter filter("F");
    filter.SetModeList(AllModes());
    std::vector<std::uint32_t> states;
    harness::RenderSpec settings = Settings({std::vector<float>(1, 0.1f), std::vector<float>(1, 0.1f)}, 64 * 60);
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == 64 * 3)
            static_cast<UnitModule&>(m).SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
        states.push_back(filter.FadeState());
    };
    harness::Render(filter, {Value(MultiModeFilter::kMode, 9.0f)}, settings);
    EXPECT_EQ(states[4], 1u);
    EXPECT_EQ(states[29], 2u);
    EXPECT_EQ(filter.FadeState(), 0u);
    EXPECT_GT(filter.BassCompensation(), 0.0f);
}

TEST(MultiModeFilter, MonoLeavesRightOutputUnwrittenAndStereoMatchesLeft)
{
    const std::vector<float> noise = WhiteNoise(2048);
    for (const float stereo : {0.0f, 1.0f})
    {
        MultiModeFilter filter("F");
        filter.SetModeList(AllModes());
        const harness::Rendered out =
            harness::Render(filter,
                            {Value(MultiModeFilter::kStereo, stereo), Value(MultiModeFilter::kMode, 2.0f),
                             Value(MultiModeFilter::kFreq, 800.0f)},
                            Settings({noise, noise}, 2048));
        if (stereo > 0.5f)
        {
            EXPECT_EQ(out[1], out[0]);
        }
        else
        {
            EXPECT_EQ(harness::Peak(out[1]), 0.0);
        }
        EXPECT_GT(harness::Rms(out[0]), 0.01);
    }
}

TEST(MultiModeFilter, AudioRateFMOpensTheFilterToItsUpperBound)
{
    const std::vector<float> tone = Sine(5000.0, 24000);
    const std::vector<float> plusOne(1, 1.0f);
    for (const float amount : {0.0f, 1.0f})
    {
        MultiModeFilter filter("F");
        filter.SetModeList(AllModes());
        harness::RenderSpec settings = Settings({tone, tone, plusOne}, 24000);
        const harness::Rendered out =
            harness::Render(filter,
                            {Value(MultiModeFilter::kMode, 2.0f), Value(MultiModeFilter::kFreq, 200.0f),
                             Value(MultiModeFilter::kFMAmount, amount), Value(MultiModeFilter::kConfFMAudioRate, 1.0f),
                             Value(MultiModeFilter::kConfGainCompensationOn, 0.0f)},
                            settings);
        const double db = 20.0 * std::log10(harness::Rms(out[0], 12000) / harness::Rms(tone, 12000));
        if (amount > 0.0f)
        {
            EXPECT_NEAR(db, 0.0, 0.5);
        }
        else
        {
            EXPECT_LT(db, -60.0);
        }
    }
}

// ------------------------------------------------------------ presets

TEST(MultiModeFilterPresets, InsertEffectChoicesSelectInnerModes)
{
    struct Case
    {
        float mode, slope;
        std::uint32_t id;
        float innerValue;
    };
    const Case cases[] = {{2, 36, 11, 8}, {0, 12, 1, 0}, {1, 24, 6, 4}, {3, 24, 19, 9}, {4, 12, 20, 10}};
    for (const Case& c : cases)
    {
        MultiModeFilterPresetChromalyFX fx("FX");
        const std::uint32_t own = fx.GetChildParameterCount();
        EXPECT_EQ(own, 12u);
        fx.Prepare(64, kRate);
        fx.SetParameterValue(own + MultiModeFilterPresetChromalyFX::kMode, c.mode);
        fx.SetParameterValue(own + MultiModeFilterPresetChromalyFX::kSlope, c.slope);
        RunSilentBlocks(fx, {}, 1);
        EXPECT_EQ(fx.Filter().CurrentModeId(), c.id);
        EXPECT_FLOAT_EQ(fx.Filter().GetParameterValue(MultiModeFilter::kMode), c.innerValue);
    }
}

TEST(MultiModeFilterPresets, InsertEffectWetZeroGivesTheDrySignal)
{
    MultiModeFilterPresetChromalyFX fx("FX");
    const std::uint32_t own = fx.GetChildParameterCount();
    const std::vector<float> noise = WhiteNoise(4096);
    fx.Prepare(64, kRate);
    fx.SetParameterValue(own + MultiModeFilterPresetChromalyFX::kFreq, 300.0f);
    harness::RenderSpec settings = Settings({noise, noise}, 4096);
    settings.prepare = false;
    const harness::Rendered dry = harness::Render(fx, {}, settings);
    EXPECT_EQ(dry[0], noise);
    EXPECT_EQ(dry[1], noise);

    fx.SetParameter(own + MultiModeFilterPresetChromalyFX::kWet, 1.0f);
    const harness::Rendered wet = harness::Render(fx, {}, settings);
    EXPECT_LT(harness::Rms(wet[0], 2048), 0.5 * harness::Rms(noise, 2048));
}

TEST(MultiModeFilterPresets, VoiceFilterChoicesAndInputRouting)
{
    const std::pair<float, std::uint32_t> cases[] = {{15, 8}, {8, 9}, {14, 18}, {11, 15}, {0, 0}};
    for (const auto& [mode, id] : cases)
    {
        MultiModeFilterPresetChromalyFilter filter("VCF");
        filter.Prepare(64, kRate);
        filter.SetParameterValue(filter.OwnPosition(MultiModeFilterPresetChromalyFilter::kMode), mode);
        RunSilentBlocks(filter, {}, 1, 5);
        EXPECT_EQ(filter.Filter().CurrentModeId(), id);
        EXPECT_FLOAT_EQ(filter.Filter().GetParameterValue(MultiModeFilter::kMode), filter.Filter().ReversePosition(id));
    }

    // Own input 2 modulates the cutoff (inner input 3) with only 5 inputs.
    MultiModeFilterPresetChromalyFilter filter("VCF");
    filter.Prepare(64, kRate);
    filter.SetParameterValue(filter.OwnPosition(MultiModeFilterPresetChromalyFilter::kFreq), 100.0f);
    harness::RenderSpec settings = Settings({std::vector<float>(1, 0.0f), std::vector<float>(1, 0.0f), {1.0f}}, 64);
    settings.inputs[2].live = true;
    settings.prepare = false;
    harness::Render(filter, {}, settings);
    EXPECT_GT(filter.Filter().CurrentCutoff(), 19000.0f);
}

// ------------------------------------------------------------ SEM filter

namespace
{
void ConfigureSem(SemMultiModeFilter& sem)
{
    sem.SetParamMapping(SemMultiModeFilter::kCutoff, 4, false, 20.0f, 20000.0f, 6.0f, 0.5f);
}
} // namespace

TEST(SemMultiModeFilter, DampingAndOffsetFormulas)
{
    EXPECT_NEAR(SemMultiModeFilter::Damping(1.0f), 0.036358833f, 1e-6f);
    EXPECT_FLOAT_EQ(SemMultiModeFilter::Damping(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(SemMultiModeFilter::CutoffOffset(4000.0f), 0.0f);
    EXPECT_NEAR(SemMultiModeFilter::CutoffOffset(10000.0f), 0.2f, 1e-6f);
}

TEST(SemMultiModeFilter, MorphsFromLowPassToHighPassAndBandPass)
{
    struct Case
    {
        float multiMode, bandPass;
        double lowDb, highDb; // expected gain at 100 Hz and 8 kHz (bounds)
        bool lowPasses;
        bool highPasses;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0, 0, true, false},
        {1.0f, 0.0f, 0, 0, false, true},
        {0.0f, 1.0f, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("morph " + std::to_string(c.multiMode) + " band " + std::to_string(c.bandPass));
        SemMultiModeFilter sem("SemMultiModeFilter");
        ConfigureSem(sem);
        const std::vector<harness::Param> params = {
            Value(SemMultiModeFilter::kCutoff, 1000.0f), Value(SemMultiModeFilter::kMultiMode, c.multiMode),
            Value(SemMultiModeFilter::kBandPassSwitch, c.bandPass), Value(SemMultiModeFilter::kResonance, 0.3f)};
        const double low = SineGainDb(sem, params, 100.0);
        const double high = SineGainDb(sem, params, 8000.0);
        const double mid = SineGainDb(sem, params, 1000.0);
        EXPECT_EQ(low > -6.0, c.lowPasses) << low;
        EXPECT_EQ(high > -6.0, c.highPasses) << high;
        if (!c.lowPasses && !c.highPasses)
        {
            EXPECT_GT(mid, std::max(low, high) + 12.0);
        }
        if (c.lowPasses)
        {
            EXPECT_LT(high, -30.0);
        }
        if (c.highPasses)
        {
            EXPECT_LT(low, -30.0);
        }
    }
}

TEST(SemMultiModeFilter, ResetRestartsTheRandomWobbleIdentically)
{
    SemMultiModeFilter sem("S");
    ConfigureSem(sem);
    const std::vector<float> noise = WhiteNoise(8192);
    const std::vector<harness::Param> params = {Value(SemMultiModeFilter::kCutoff, 2000.0f),
                                                Value(SemMultiModeFilter::kResonance, 0.9f)};
    harness::Render(sem, params, Settings({noise, noise}, 8192));
    harness::RenderSpec again = Settings({noise, noise}, 8192);
    again.prepare = false;
    sem.Reset(true);
    const harness::Rendered first = harness::Render(sem, {}, again);
    sem.Reset(true);
    const harness::Rendered second = harness::Render(sem, {}, again);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_GT(harness::Rms(first[0]), 0.01);

    sem.SetParameterValue(SemMultiModeFilter::kStereo, 0.0f);
    harness::RenderSpec settings = Settings({noise, noise}, 8192);
    settings.prepare = false;
    sem.Reset(true);
    const harness::Rendered mono = harness::Render(sem, {}, settings);
    EXPECT_EQ(harness::Peak(mono[1]), 0.0);
    EXPECT_EQ(sem.ChannelCount(), 1u);
}

TEST(SemMultiModeFilter, EachChannelMatchesItsOwnMonoRender)
{
    // The right input follows the left one for a while, then departs from it
    // in the middle of a block: each output must be what that channel alone
    // gives.
    const std::vector<float> left = WhiteNoise(4096, 0.6f, 3);
    std::vector<float> right = left;
    for (std::size_t i = 2000; i < right.size(); ++i)
        right[i] = 0.5f * left[i] + 0.3f * std::sin(0.05f * float(i));
    const std::vector<harness::Param> params = {Value(SemMultiModeFilter::kCutoff, 3000.0f),
                                                Value(SemMultiModeFilter::kResonance, 0.8f)};
    SemMultiModeFilter stereo("S");
    ConfigureSem(stereo);
    const harness::Rendered both = harness::Render(stereo, params, Settings({left, right}, 4096));
    for (int c = 0; c < 2; ++c)
    {
        SemMultiModeFilter mono("S");
        ConfigureSem(mono);
        mono.SetParameterValue(SemMultiModeFilter::kStereo, 0.0f);
        const harness::Rendered alone = harness::Render(mono, params, Settings({c == 0 ? left : right, {}}, 4096));
        EXPECT_EQ(both[std::size_t(c)], alone[0]) << "channel " << c;
    }
    EXPECT_NE(both[0], both[1]);
}

namespace
{
constexpr std::uint32_t kSemBlock = 64;

/** Per-sample rows of one setting, built from the coefficient formulas. */
struct SemRows
{
    using Rows = SemMultiModeFilter::Rows;

    std::vector<float> q1, c1, p2, c2, multiMode, damping, bandPass, ripple;

    SemRows(std::size_t n, float cutoff, float resonance, float morph, float band)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            // A slow sweep of cutoff and damping, as the smoothers give.
            const double sweep = 1.0 + 0.3 * std::sin(double(i) * 0.0007);
            const float fc = std::min(float(cutoff * sweep), 20000.0f);
            const float g = std::tan(std::min(fc * 1.5707964f / float(kRate), 1.5f));
            const float k = SemMultiModeFilter::Damping(resonance + 0.005f * float(std::sin(double(i) * 0.01)));
            const float g2 = g + SemMultiModeFilter::CutoffOffset(fc);
            const float first = g / (1.0f + g * (g + k));
            const float second = g2 / (1.0f + g2 * (g2 + k));
            q1.push_back(first);
            c1.push_back(2.0f * (g + k) * first);
            p2.push_back(g2 * second);
            c2.push_back(2.0f * second);
            multiMode.push_back(morph);
            damping.push_back(k);
            bandPass.push_back(band);
        }
        written.assign(n, 0.0f);
        for (auto& row : scratch)
            row.assign(n + 4, 0.0f);
        // The 50 Hz sine by the two-term recurrence, restarted every block
        // from two sine values.
        for (std::size_t i = 0; i < n; i += kSemBlock)
        {
            const Rows start = At(i);
            float older = start.rippleOlder, old = start.rippleOld;
            for (std::size_t j = i; j < std::min(n, i + kSemBlock); ++j)
            {
                ripple.push_back(start.rippleCos2 * old - older);
                older = old;
                old = ripple.back();
            }
        }
    }

    /** The rows from sample i on; the filter's own ripple recurrence
        starts from the sine two and one samples before. */
    Rows At(std::size_t i)
    {
        const double w = 2.0 * harness::kPi * 50.0 / kRate;
        return {&q1[i],
                &c1[i],
                &p2[i],
                &c2[i],
                &multiMode[i],
                &damping[i],
                &bandPass[i],
                &written[i],
                {&scratch[0][i + 4], &scratch[1][i + 4]},
                {&scratch[2][i + 4], &scratch[3][i + 4]},
                float(2.0 * std::cos(w)),
                float(std::sin(w * (double(i) - 2.0))),
                float(std::sin(w * (double(i) - 1.0)))};
    }

    /** What the filter wrote as its ripple. */
    std::vector<float> written;
    /** The filter's low and band rows of both channels. */
    std::vector<float> scratch[4];
};

/** The recursion in its plain order, one channel. */
std::vector<float> PlainSemRecursion(const SemRows& r, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    float a = 0.0f, b = 0.0f, xp = 0.0f, yp = 0.0f;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const float x = in[i];
        const float u1 = filtermath::Saturate(xp + x - 2.0f * b);
        const float a1 = a + r.q1[i] * u1 - r.c1[i] * a;
        const float b1 = b + r.c2[i] * a + r.p2[i] * u1;
        const float u2 = filtermath::Saturate(2.0f * x - 2.0f * b1);
        const float a2 = a1 + r.q1[i] * u2 - r.c1[i] * a1;
        const float b2 = b1 + r.c2[i] * a1 + r.p2[i] * u2;
        const float low = b1 + b2;
        const float band = a1 + a2;
        const float m = low + r.multiMode[i] * (2.0f * x - 2.0f * low - r.damping[i] * band);
        const float y = 0.5f * (m + r.bandPass[i] * (band - m));
        out[i] = y - 0.025f * (1.0f + r.ripple[i]) * (y - yp);
        a = a2, b = b2, xp = x, yp = y;
    }
    return out;
}
/** A one-channel render of some level, within 1e-4 of the plain order's
    peak everywhere. */
void ExpectWithinRoundingOfPlainOrder(const std::vector<float>& expected, const std::vector<float>& got)
{
    ASSERT_EQ(expected.size(), got.size());
    double peak = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        peak = std::max(peak, double(std::fabs(expected[i])));
        worst = std::max(worst, double(std::fabs(got[i] - expected[i])));
    }
    EXPECT_GT(peak, 0.05);
    EXPECT_LT(worst, 1e-4 * peak);
}
} // namespace

TEST(SemMultiModeFilter, RecursionMatchesThePlainOrderWithinRounding)
{
    // The recursion forms its drives in a shorter order and may fuse its
    // multiply-adds: per channel and setting, the largest difference from
    // the plain order stays below 1e-4 of the output's peak (-80 dB; about
    // 3.2e-5 measured at full resonance, below 1.1e-5 elsewhere). A saw with
    // noise drives all three segments of the curve.
    constexpr std::size_t kFrames = 48000;
    std::vector<float> saw(kFrames), other(kFrames);
    const std::vector<float> noise = WhiteNoise(kFrames, 0.2f, 11);
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        saw[i] = 2.0f * std::fmod(float(i) * 110.0f / float(kRate), 1.0f) - 1.0f + noise[i];
        other[i] = 1.5f * std::sin(float(i) * 0.031f) + noise[kFrames - 1 - i];
    }
    struct Case
    {
        float cutoff, resonance, morph, band;
    };
    const Case cases[] = {{500.0f, 0.3f, 0.0f, 0.0f},
                          {2000.0f, 1.0f, 0.0f, 0.0f},
                          {9000.0f, 0.6f, 1.0f, 0.0f},
                          {1200.0f, 0.85f, 0.4f, 1.0f},
                          {60.0f, 0.95f, 0.0f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("cutoff " + std::to_string(c.cutoff) + " resonance " + std::to_string(c.resonance));
        SemRows rows(kFrames, c.cutoff, c.resonance, c.morph, c.band);
        const std::vector<float> expected[2] = {PlainSemRecursion(rows, saw), PlainSemRecursion(rows, other)};
        for (std::uint32_t channels = 1; channels <= 2; ++channels)
        {
            SemMultiModeFilter::Channel states[2] = {};
            std::vector<float> got[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
            for (std::size_t i = 0; i < kFrames; i += kSemBlock)
            {
                const float* in[2] = {&saw[i], &other[i]};
                float* out[2] = {&got[0][i], &got[1][i]};
                SemMultiModeFilter::Run(rows.At(i), states, in, out, channels, kSemBlock);
            }
            EXPECT_EQ(rows.written, rows.ripple);
            for (std::uint32_t ch = 0; ch < channels; ++ch)
            {
                double peak = 0.0, worst = 0.0;
                for (std::size_t i = 0; i < kFrames; ++i)
                {
                    peak = std::max(peak, double(std::fabs(expected[ch][i])));
                    worst = std::max(worst, double(std::fabs(got[ch][i] - expected[ch][i])));
                }
                EXPECT_GT(peak, 0.05) << "channel " << ch;
                EXPECT_LT(worst, 1e-4 * peak) << "channel " << ch << " of " << channels;
            }
        }
    }
}

TEST(SemMultiModeFilter, RecursionHoldsForAnyBlockLength)
{
    // Blocks of one sample, of odd lengths and longer than the recursion's
    // own passes: each stays within the same bound of the plain order, fed
    // with the ripple the filter wrote.
    constexpr std::size_t kFrames = 6000;
    std::vector<float> saw(kFrames);
    const std::vector<float> noise = WhiteNoise(kFrames, 0.3f, 5);
    for (std::size_t i = 0; i < kFrames; ++i)
        saw[i] = 2.0f * std::fmod(float(i) * 220.0f / float(kRate), 1.0f) - 1.0f + noise[i];
    for (const std::size_t block :
         {std::size_t(1), std::size_t(3), std::size_t(47), std::size_t(65), std::size_t(130), std::size_t(500)})
    {
        SCOPED_TRACE("block " + std::to_string(block));
        SemRows rows(kFrames, 1500.0f, 0.9f, 0.3f, 0.0f);
        SemMultiModeFilter::Channel states[2] = {};
        std::vector<float> got(kFrames);
        for (std::size_t i = 0; i < kFrames; i += block)
        {
            const float* in[2] = {&saw[i], nullptr};
            float* out[2] = {&got[i], nullptr};
            SemMultiModeFilter::Run(rows.At(i), states, in, out, 1, std::uint32_t(std::min(block, kFrames - i)));
        }
        rows.ripple = rows.written;
        const std::vector<float> expected = PlainSemRecursion(rows, saw);
        ExpectWithinRoundingOfPlainOrder(expected, got);
    }
}

namespace
{
using SemForm = SemMultiModeFilter::Form;

/** The compiled forms this processor runs, each by name. */
std::vector<SemForm> SupportedSemForms()
{
    std::vector<SemForm> forms;
    for (const SemForm form : {SemForm::kPlain, SemForm::kFused, SemForm::kWide})
        if (SemMultiModeFilter::Supports(form))
            forms.push_back(form);
    return forms;
}

/** A saw of the given level and period with noise on it: loud enough to
    drive the curve's outer segments too. */
std::vector<float> NoisySaw(std::size_t frames, float level, float hertz, std::uint32_t seed)
{
    const std::vector<float> noise = WhiteNoise(frames, 0.2f, seed);
    std::vector<float> saw(frames);
    for (std::size_t i = 0; i < frames; ++i)
        saw[i] = level * (2.0f * std::fmod(float(i) * hertz / float(kRate), 1.0f) - 1.0f) + noise[i];
    return saw;
}
} // namespace

TEST(SemMultiModeFilter, EachFormMatchesThePlainOrderWithinRounding)
{
    // Every compiled form, forced, within the bound of the plain order that
    // the best form keeps.
    constexpr std::size_t kFrames = 12800;
    const std::vector<float> saw = NoisySaw(kFrames, 1.0f, 110.0f, 21);
    const std::vector<SemForm> forms = SupportedSemForms();
    ASSERT_FALSE(forms.empty());
    for (const SemForm form : forms)
    {
        SCOPED_TRACE("form " + std::to_string(int(form)));
        SemRows rows(kFrames, 1800.0f, 0.95f, 0.2f, 0.0f);
        SemMultiModeFilter::Channel states[2] = {};
        std::vector<float> got(kFrames);
        for (std::size_t i = 0; i < kFrames; i += kSemBlock)
        {
            const float* in[2] = {&saw[i], nullptr};
            float* out[2] = {&got[i], nullptr};
            SemMultiModeFilter::Run(rows.At(i), states, in, out, 1, kSemBlock, form);
        }
        EXPECT_EQ(rows.written, rows.ripple);
        const std::vector<float> expected = PlainSemRecursion(rows, saw);
        ExpectWithinRoundingOfPlainOrder(expected, got);
    }
}

TEST(SemMultiModeFilter, SideBySideRunsMatchSingleRunsToTheBit)
{
    // Filters of different settings, levels and channel counts run side by
    // side give, in each compiled form, exactly what each gives run alone
    // in that form: outputs, states and ripple. The channel counts fill the
    // four lanes, leave one lane alone, or leave two or three to pad; the
    // blocks vary in length down to one sample.
    constexpr std::size_t kFrames = 2400;
    const std::vector<std::vector<std::uint32_t>> layouts = {
        {1, 2, 1, 1, 2, 1, 1}, {2, 1}, {1, 1}, {1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}};
    const std::uint32_t blocks[] = {64, 47, 1, 3, 130};
    for (const SemForm form : SupportedSemForms())
        for (const std::vector<std::uint32_t>& layout : layouts)
        {
            SCOPED_TRACE("form " + std::to_string(int(form)) + ", " + std::to_string(layout.size()) + " filters");
            const std::size_t count = layout.size();
            std::vector<SemRows> alone, together;
            std::vector<std::array<std::vector<float>, 2>> inputs(count);
            for (std::size_t j = 0; j < count; ++j)
            {
                const float cutoff = 300.0f * float(j + 1) + (j % 2 == 1 ? 6000.0f : 0.0f);
                const float resonance = 0.3f + 0.09f * float(j);
                alone.emplace_back(kFrames, cutoff, resonance, 0.15f * float(j % 4), j % 3 == 2 ? 1.0f : 0.0f);
                together.push_back(alone.back());
                for (std::uint32_t c = 0; c < 2; ++c)
                    inputs[j][c] = NoisySaw(kFrames, 0.4f + 0.3f * float(j % 4), 90.0f + 37.0f * float(j + c),
                                            std::uint32_t(7 + 2 * j + c));
            }
            std::vector<std::array<SemMultiModeFilter::Channel, 2>> aloneStates(count), togetherStates(count);
            std::vector<std::array<std::vector<float>, 2>> aloneOut(count), togetherOut(count);
            for (std::size_t j = 0; j < count; ++j)
                for (std::uint32_t c = 0; c < 2; ++c)
                    aloneOut[j][c].assign(kFrames, 0.0f), togetherOut[j][c].assign(kFrames, 0.0f);
            for (std::size_t i = 0, block = 0; i < kFrames; ++block)
            {
                const auto n = std::uint32_t(std::min<std::size_t>(blocks[block % std::size(blocks)], kFrames - i));
                std::vector<SemMultiModeFilter::Job> jobs;
                for (std::size_t j = 0; j < count; ++j)
                {
                    const float* in[2] = {&inputs[j][0][i], &inputs[j][1][i]};
                    float* out[2] = {&aloneOut[j][0][i], &aloneOut[j][1][i]};
                    SemMultiModeFilter::Run(alone[j].At(i), aloneStates[j].data(), in, out, layout[j], n, form);
                    jobs.push_back({together[j].At(i),
                                    togetherStates[j].data(),
                                    {in[0], in[1]},
                                    {&togetherOut[j][0][i], &togetherOut[j][1][i]},
                                    layout[j]});
                }
                SemMultiModeFilter::RunSideBySide(jobs.data(), std::uint32_t(count), n, form);
                i += n;
            }
            for (std::size_t j = 0; j < count; ++j)
            {
                EXPECT_EQ(alone[j].written, together[j].written) << "filter " << j;
                for (std::uint32_t c = 0; c < layout[j]; ++c)
                {
                    EXPECT_EQ(aloneOut[j][c], togetherOut[j][c]) << "filter " << j << " channel " << c;
                    EXPECT_EQ(
                        0, std::memcmp(&aloneStates[j][c], &togetherStates[j][c], sizeof(SemMultiModeFilter::Channel)))
                        << "filter " << j << " channel " << c;
                }
                EXPECT_GT(harness::Rms(aloneOut[j][0]), 0.01) << "filter " << j;
            }
        }
}

TEST(SemMultiModeFilter, SideBySideRunsInPlaceGiveWhatTheyGiveIntoOtherRows)
{
    // Outputs written over their own inputs: lanes that fill four, pad and
    // leave one alone, over blocks longer than the lanes' chunks, give in
    // each form what the same runs give into separate outputs.
    constexpr std::size_t kFrames = 1200;
    const std::vector<std::uint32_t> layout = {1, 2, 1, 2, 1};
    const std::uint32_t blocks[] = {130, 47, 200, 2};
    for (const SemForm form : SupportedSemForms())
    {
        SCOPED_TRACE("form " + std::to_string(int(form)));
        const std::size_t count = layout.size();
        std::vector<SemRows> apart, inPlace;
        std::vector<std::array<std::vector<float>, 2>> inputs(count), apartOut(count), inPlaceOut(count);
        for (std::size_t j = 0; j < count; ++j)
        {
            apart.emplace_back(kFrames, 500.0f * float(j + 1), 0.2f + 0.15f * float(j), 0.2f * float(j % 3),
                               j == 3 ? 1.0f : 0.0f);
            inPlace.push_back(apart.back());
            for (std::uint32_t c = 0; c < 2; ++c)
            {
                inputs[j][c] = NoisySaw(kFrames, 0.5f + 0.4f * float(j % 3), 110.0f + 23.0f * float(j + c),
                                        std::uint32_t(31 + 2 * j + c));
                apartOut[j][c].assign(kFrames, 0.0f);
                inPlaceOut[j][c] = inputs[j][c];
            }
        }
        std::vector<std::array<SemMultiModeFilter::Channel, 2>> apartStates(count), inPlaceStates(count);
        for (std::size_t i = 0, block = 0; i < kFrames; ++block)
        {
            const auto n = std::uint32_t(std::min<std::size_t>(blocks[block % std::size(blocks)], kFrames - i));
            std::vector<SemMultiModeFilter::Job> apartJobs, inPlaceJobs;
            for (std::size_t j = 0; j < count; ++j)
            {
                apartJobs.push_back({apart[j].At(i),
                                     apartStates[j].data(),
                                     {&inputs[j][0][i], &inputs[j][1][i]},
                                     {&apartOut[j][0][i], &apartOut[j][1][i]},
                                     layout[j]});
                inPlaceJobs.push_back({inPlace[j].At(i),
                                       inPlaceStates[j].data(),
                                       {&inPlaceOut[j][0][i], &inPlaceOut[j][1][i]},
                                       {&inPlaceOut[j][0][i], &inPlaceOut[j][1][i]},
                                       layout[j]});
            }
            SemMultiModeFilter::RunSideBySide(apartJobs.data(), std::uint32_t(count), n, form);
            SemMultiModeFilter::RunSideBySide(inPlaceJobs.data(), std::uint32_t(count), n, form);
            i += n;
        }
        for (std::size_t j = 0; j < count; ++j)
            for (std::uint32_t c = 0; c < layout[j]; ++c)
            {
                EXPECT_EQ(apartOut[j][c], inPlaceOut[j][c]) << "filter " << j << " channel " << c;
                EXPECT_EQ(0, std::memcmp(&apartStates[j][c], &inPlaceStates[j][c], sizeof(SemMultiModeFilter::Channel)))
                    << "filter " << j << " channel " << c;
                EXPECT_GT(harness::Rms(apartOut[j][c]), 0.01) << "filter " << j << " channel " << c;
            }
    }
}

TEST(SemMultiModeFilter, SideBySideQueueTakesWhatItHasRoomFor)
{
    // Blocks of no length, so that flushing runs no recursion: a closed
    // queue takes none, an open one as many as it has room for and only of
    // the queued length; steps run in order after the blocks, and one
    // beyond the room runs at once after all queued before it.
    using Queue = SemMultiModeFilter::SideBySide;
    Queue queue;
    const SemMultiModeFilter::Job job{};
    EXPECT_FALSE(queue.Queue(job, 0));
    queue.Open();
    for (std::uint32_t i = 0; i < Queue::kJobs; ++i)
        EXPECT_TRUE(queue.Queue(job, 0)) << i;
    EXPECT_FALSE(queue.Queue(job, 0));
    EXPECT_EQ(queue.Queued(), Queue::kJobs);
    std::vector<int> order;
    struct Step
    {
        std::vector<int>* order;
        int index;
    };
    std::vector<Step> steps;
    for (int i = 0; i <= int(4 * Queue::kJobs); ++i)
        steps.push_back({&order, i});
    const auto record = [](void* step) {
        auto* s = static_cast<Step*>(step);
        s->order->push_back(s->index);
    };
    for (std::uint32_t i = 0; i < 4 * Queue::kJobs; ++i)
        queue.After(record, &steps[i]);
    EXPECT_TRUE(order.empty());
    queue.After(record, &steps.back());
    ASSERT_EQ(order.size(), steps.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], int(i));
    EXPECT_FALSE(queue.IsOpen());
    EXPECT_EQ(queue.Queued(), 0u);
    queue.Open();
    EXPECT_TRUE(queue.Queue(job, 0));
    EXPECT_FALSE(queue.Queue(job, 8));
    queue.Flush();
    EXPECT_FALSE(queue.IsOpen());
}

TEST(SemMultiModeFilter, FMRaisesTheCutoff)
{
    const std::vector<float> tone = Sine(6000.0, 24000, 0.2f);
    double gains[2];
    for (int fm = 0; fm < 2; ++fm)
    {
        SemMultiModeFilter sem("S");
        ConfigureSem(sem);
        harness::RenderSpec settings = Settings({tone, tone, {}, {}, {}, {}, std::vector<float>(1, 1.0f)}, 24000);
        const harness::Rendered out = harness::Render(
            sem,
            {Value(SemMultiModeFilter::kCutoff, 200.0f), Value(SemMultiModeFilter::kFMAmount, fm == 1 ? 0.5f : 0.0f)},
            settings);
        EXPECT_TRUE(harness::AllFinite(out[0]));
        gains[fm] = harness::Rms(out[0], 12000) / harness::Rms(tone, 12000);
    }
    // +60 semitones from 200 Hz: the 6 kHz tone now lies in the pass band.
    EXPECT_LT(gains[0], 0.01);
    EXPECT_GT(gains[1], 0.5);
}

// ------------------------------------------------------------ surgeon filter

TEST(SurgeonFilter, TenSectionSlopesAreSteep)
{
    struct Case
    {
        float mode, width;
        double passHz, stopHz;
    };
    const Case cases[] = {
        {SurgeonFilter::kLowPass, 5, 500, 2000},
        {SurgeonFilter::kHighPass, 5, 2000, 500},
        {SurgeonFilter::kBandReject, 50, 100, 1000},
        {SurgeonFilter::kBandReject, 50, 10000, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " stop " + std::to_string(c.stopHz));
        const std::vector<harness::Param> params = {Value(SurgeonFilter::kFreq, 1000.0f),
                                                    Value(SurgeonFilter::kMode, c.mode),
                                                    Value(SurgeonFilter::kWidth, c.width)};
        SurgeonFilter pass("SurgeonFilter");
        EXPECT_GT(SineGainDb(pass, params, c.passHz), -4.0);
        SurgeonFilter stop("SurgeonFilter");
        EXPECT_LT(SineGainDb(stop, params, c.stopHz), -100.0);
    }
    // At the corner each of the ten sections gives 3 dB.
    SurgeonFilter corner("SurgeonFilter");
    EXPECT_NEAR(SineGainDb(corner, {Value(SurgeonFilter::kFreq, 1000.0f)}, 1000.0), -30.1, 0.5);
}

TEST(SurgeonFilter, BandCornersFollowWidthAndClamp)
{
    struct Case
    {
        float mode, freq, width, widthBP;
        float low, high;
    };
    const Case cases[] = {
        {SurgeonFilter::kBandPass, 1000, 5, 200, 16000, 62.5f},
        {SurgeonFilter::kBandPass, 10000, 5, 200, 20000, 625},
        {SurgeonFilter::kBandPass, 40, 5, 200, 640, 20},
        {SurgeonFilter::kBandReject, 1000, 50, 70, 500, 2000},
    };
    for (const Case& c : cases)
    {
        SurgeonFilter filter("SurgeonFilter");
        RunSilentBlocks(filter,
                        {Value(SurgeonFilter::kFreq, c.freq), Value(SurgeonFilter::kMode, c.mode),
                         Value(SurgeonFilter::kWidth, c.width), Value(SurgeonFilter::kWidthBP, c.widthBP)},
                        1);
        EXPECT_NEAR(filter.LowPassCorner(), c.low, c.low * 1e-4f);
        EXPECT_NEAR(filter.HighPassCorner(), c.high, c.high * 1e-4f);
    }
}

TEST(SurgeonFilter, ModeChangeFadesOutSwitchesAndFadesIn)
{
    SurgeonFilter filter("SurgeonFilter");
    const std::vector<float> tone = Sine(300.0, 48000);
    std::uint32_t modeAtSwitchBlock = 99;
    harness::RenderSpec settings = Settings({tone, tone}, 48000);
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == 6400)
            static_cast<UnitModule&>(m).SetParameterValue(SurgeonFilter::kMode, float(SurgeonFilter::kHighPass));
        if (start == 6400 + 64 * 10)
            modeAtSwitchBlock = filter.CurrentMode();
    };
    const harness::Rendered out = harness::Render(filter, {Value(SurgeonFilter::kFreq, 1000.0f)}, settings);
    // The low-pass keeps the 300 Hz tone until the fade; 0.1 s later the
    // output is silent; the new high-pass then removes the tone.
    EXPECT_GT(harness::Rms(out[0], 3000, 2000), 0.3);
    EXPECT_EQ(modeAtSwitchBlock, SurgeonFilter::kLowPass);
    EXPECT_LT(harness::Peak(out[0], 6400 + 4800 - 64, 128), 0.02);
    EXPECT_EQ(filter.CurrentMode(), SurgeonFilter::kHighPass);
    EXPECT_LT(harness::Rms(out[0], 30000), 1e-4);
    EXPECT_EQ(filter.FadeState(), 0u);

    // On the first block after Prepare the mode is taken at once.
    SurgeonFilter direct("SurgeonFilter");
    RunSilentBlocks(direct, {Value(SurgeonFilter::kMode, float(SurgeonFilter::kBandPass))}, 1);
    EXPECT_EQ(direct.CurrentMode(), SurgeonFilter::kBandPass);
    EXPECT_EQ(direct.FadeState(), 0u);
}

TEST(SurgeonFilter, MonoLeavesRightOutputUnwritten)
{
    SurgeonFilter filter("SurgeonFilter");
    const std::vector<float> noise = WhiteNoise(2048);
    const harness::Rendered mono =
        harness::Render(filter, {Value(SurgeonFilter::kFreq, 5000.0f)}, Settings({noise, noise}, 2048));
    EXPECT_EQ(harness::Peak(mono[1]), 0.0);
    SurgeonFilter stereo("SurgeonFilter");
    const harness::Rendered both =
        harness::Render(stereo, {Value(SurgeonFilter::kFreq, 5000.0f), Value(SurgeonFilter::kStereo, 1.0f)},
                        Settings({noise, noise}, 2048));
    EXPECT_EQ(both[0], both[1]);
    EXPECT_EQ(both[0], mono[0]);
}

TEST(SurgeonFilter, StereoSwitchedOnContinuesFromTheLeftState)
{
    // Mono for a while (the right input differs and is ignored), then stereo
    // with equal inputs: the right channel picks up the left's filter state,
    // so both outputs are equal from the first stereo sample.
    const std::vector<float> left = WhiteNoise(4096, 0.25f, 1);
    std::vector<float> right = WhiteNoise(4096, 0.25f, 2);
    std::copy(left.begin() + 2048, left.end(), right.begin() + 2048);
    SurgeonFilter filter("SurgeonFilter");
    harness::RenderSpec settings = Settings({left, right}, 4096);
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        if (start == 2048)
            static_cast<UnitModule&>(m).SetParameterValue(SurgeonFilter::kStereo, 1.0f);
    };
    const harness::Rendered out = harness::Render(filter, {Value(SurgeonFilter::kFreq, 3000.0f)}, settings);
    EXPECT_EQ(harness::Peak(out[1], 0, 2048), 0.0);
    for (std::size_t i = 2048; i < 4096; ++i)
        ASSERT_EQ(out[1][i], out[0][i]) << i;
    EXPECT_GT(harness::Rms(out[1], 2048), 0.02);
}

// ------------------------------------------------------------ comb filter

TEST(CombFilter, HelperCurves)
{
    EXPECT_NEAR(CombFilter::LevelForGain(0.0f), 1.00086f, 1e-6f);
    EXPECT_NEAR(CombFilter::SoftClip(0.0f), 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(CombFilter::SoftClip(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(CombFilter::SoftClip(-5.0f), -1.0f);
    EXPECT_NEAR(CombFilter::SoftClip(0.5f), std::tanh(0.5f), 0.01f);
    // A coarse arc tangent: within 0.01 rad everywhere, exact at 0 and ±1.
    for (float x : {-20.0f, -3.0f, -1.0f, -0.5f, -0.1f, 0.0f, 0.3f, 0.99f, 1.0f, 2.0f, 50.0f})
        EXPECT_NEAR(CombFilter::Atan(x), std::atan(x), 0.01f) << x;
    EXPECT_NEAR(CombFilter::Atan(1.0f), 0.7853982f, 1e-5f);
    EXPECT_FLOAT_EQ(CombFilter::Atan(0.0f), 0.0f);
}

TEST(CombFilter, ZeroGainPassesInputTimesLevel)
{
    const std::vector<float> noise = WhiteNoise(2048);
    const std::pair<float, float> cases[] = {{CombFilter::kFeedback, 1.00086f}, {CombFilter::kFeedForward, 1.0f}};
    for (const auto& [type, level] : cases)
    {
        CombFilter comb("CombFilter");
        const harness::Rendered out =
            harness::Render(comb, {Value(CombFilter::kFilterType, type)}, Settings({noise, noise}, 2048));
        // After the level's 1 ms glide from its reset value.
        for (std::size_t i = 256; i < 2048; ++i)
            ASSERT_NEAR(out[0][i], noise[i] * level, 1e-6f) << i;
        EXPECT_EQ(harness::Peak(out[1]), 0.0);
    }
}

TEST(CombFilter, FeedbackEchoesAtTheCombPeriod)
{
    CombFilter comb("CombFilter");
    const harness::Rendered out =
        harness::Render(comb, {Value(CombFilter::kFreq, 480.0f), Value(CombFilter::kGain, 0.5f)},
                        Settings({Impulse(1024), {0.0f}}, 1024));
    const float level = CombFilter::LevelForGain(0.5f);
    EXPECT_NEAR(out[0][0], level, 1e-5f);
    EXPECT_NEAR(out[0][100], 0.5f * level, 1e-4f);
    EXPECT_NEAR(out[0][200], 0.25f * level, 1e-4f);
    EXPECT_NEAR(out[0][150], 0.0f, 1e-4f);
}

TEST(CombFilter, DampedTypesRingAtTheCombFrequency)
{
    struct Case
    {
        float type, freq, damping, allPass;
        double tolerance; // relative
    };
    // The low-pass loop is tuned for its filter and all-pass; the band-pass
    // and high-pass loops only for their all-pass, so their own filter's
    // phase leaves them a few percent sharp.
    const Case cases[] = {
        {CombFilter::kLowPassDamped, 220, 3000, 0.0f, 0.01},  {CombFilter::kLowPassDamped, 440, 1500, 0.7f, 0.01},
        {CombFilter::kLowPassDamped, 1200, 6000, 1.0f, 0.01}, {CombFilter::kLowPassDamped, 150, 400, 0.4f, 0.01},
        {CombFilter::kBandPassDamped, 300, 2000, 0.5f, 0.04}, {CombFilter::kHighPassDamped, 500, 100, 0.3f, 0.06},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " at " + std::to_string(c.freq));
        CombFilter comb("CombFilter");
        std::vector<float> burst = WhiteNoise(480, 0.5f);
        burst.resize(65536, 0.0f);
        const harness::Rendered out = harness::Render(
            comb,
            {Value(CombFilter::kFilterType, c.type), Value(CombFilter::kFreq, c.freq), Value(CombFilter::kGain, 0.97f),
             Value(CombFilter::kDampingFreq, c.damping), Value(CombFilter::kAllPassFreq, c.allPass)},
            Settings({burst, {0.0f}}, 65536));
        ASSERT_TRUE(harness::AllFinite(out[0]));
        // The strongest partial of the ringing tail is a harmonic of the comb
        // frequency; the spacing of its harmonics is the pitch.
        const harness::Spectrum spectrum = harness::PowerSpectrum(out[0], kRate, 32768, 2048);
        const double peakHz = double(spectrum.PeakBin(c.freq * 0.7)) * spectrum.binHz;
        const double harmonic = std::round(peakHz / c.freq);
        ASSERT_GE(harmonic, 1.0);
        EXPECT_NEAR(peakHz / harmonic, c.freq, c.freq * c.tolerance);
    }
}

TEST(CombFilter, KeyboardTrackingRaisesTenOctavesAndClamps)
{
    CombFilter comb("CombFilter");
    harness::RenderSpec settings = Settings(
        {std::vector<float>(1, 0.0f), std::vector<float>(1, 0.0f), {}, {}, {}, std::vector<float>(1, 1.0f)}, 64);
    harness::Render(comb, {Value(CombFilter::kFreq, 100.0f), Value(CombFilter::kKbdAmount, 1.0f)}, settings);
    EXPECT_FLOAT_EQ(comb.CurrentFrequency(), 2000.0f);

    CombFilter half("CombFilter");
    settings.inputs[5].samples = {-0.05f};
    harness::Render(half, {Value(CombFilter::kFreq, 400.0f), Value(CombFilter::kKbdAmount, 1.0f)}, settings);
    EXPECT_NEAR(half.CurrentFrequency(), 400.0f * std::exp2(-0.5f), 0.01f);
}

TEST(CombFilter, TypeChangeFadesThroughSilence)
{
    CombFilter comb("CombFilter");
    const std::vector<float> noise = WhiteNoise(24000);
    harness::RenderSpec settings = Settings({noise, noise}, 24000);
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        if (start == 6400)
            static_cast<UnitModule&>(m).SetParameterValue(CombFilter::kFilterType, float(CombFilter::kFeedForward));
    };
    const harness::Rendered out = harness::Render(comb, {Value(CombFilter::kGain, 0.5f)}, settings);
    // 0.05 s = 2400 samples after the change the output is silent.
    EXPECT_LT(harness::Peak(out[0], 6400 + 2400 - 32, 64), 0.02);
    EXPECT_GT(harness::Rms(out[0], 6400 - 1000, 900), 0.05);
    EXPECT_GT(harness::Rms(out[0], 20000), 0.05);
    EXPECT_EQ(comb.CurrentType(), CombFilter::kFeedForward);
    EXPECT_FALSE(comb.FadeActive());
}

// ------------------------------------------------------------ formant filter

namespace
{
void ConfigureFormant(FormantFilter& filter)
{
    filter.SetParamMapping(FormantFilter::kFreqShift, 12, false, 0.25f, 4.0f, 4.0f, 0.5f);
    filter.SetParamMapping(FormantFilter::kQ, 12, false, 0.25f, 4.0f, 4.0f, 0.5f);
    filter.SetParamMapping(FormantFilter::kBlend, 4, false, -120.0f, 0.0f, -6.0f, 0.5f);
}
} // namespace

TEST(FormantFilter, MorphAndWetLevelCurves)
{
    EXPECT_NEAR(FormantFilter::MorphWeight(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(FormantFilter::MorphWeight(0.25f), 0.146447f, 1e-5f);
    EXPECT_NEAR(FormantFilter::WetLevel(0.25f), 2.94f, 0.01f);
    EXPECT_NEAR(FormantFilter::WetLevel(1.0f), 5.93f, 0.01f);
    EXPECT_NEAR(FormantFilter::WetLevel(4.0f), 10.6f, 0.05f);
}

TEST(FormantFilter, NoiseSpectrumPeaksAtTheTableFormants)
{
    struct Case
    {
        float singer, vowel;
    };
    const Case cases[] = {{5, 0}, {0, 1}, {6, 3}, {2, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("singer " + std::to_string(c.singer) + " vowel " + std::to_string(c.vowel));
        FormantFilter filter("FormantFilter");
        ConfigureFormant(filter);
        const NoiseResponse response(filter,
                                     {Value(FormantFilter::kFreqShift, 1.0f), Value(FormantFilter::kQ, 1.0f),
                                      Value(FormantFilter::kVowel, c.vowel), Value(FormantFilter::kSinger, c.singer),
                                      Value(FormantFilter::kBlend, -120.0f)});
        const FormantRow& row = kFormantTable[int(c.singer)][int(c.vowel)];
        for (int n = 0; n < 2; ++n)
            EXPECT_NEAR(filter.FormantFrequency(n), row.frequency[n], 1e-3f);
        // The response peaks at the first two formants: the highest point
        // within 15 % either side lies within 4 % of the table's frequency.
        for (int n = 0; n < 2; ++n)
        {
            const double f = row.frequency[n];
            double best = 0.0, bestDb = -1e9;
            for (double hz = 0.85 * f; hz <= 1.15 * f; hz += 5.0)
                if (response.Db(hz) > bestDb)
                    bestDb = response.Db(hz), best = hz;
            EXPECT_NEAR(best, f, 0.04 * f) << "formant " << n + 1;
            EXPECT_GT(bestDb, response.Db(1.25 * f) + 3.0) << "formant " << n + 1;
        }
    }
}

TEST(FormantFilter, VowelPositionMorphsTheFormants)
{
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {0.25f, 0.146447f}, {4.0f, 0.0f}};
    for (const auto& [vowel, t] : cases)
    {
        FormantFilter filter("FormantFilter");
        ConfigureFormant(filter);
        RunSilentBlocks(filter,
                        {Value(FormantFilter::kFreqShift, 2.0f), Value(FormantFilter::kQ, 1.0f),
                         Value(FormantFilter::kVowel, vowel)},
                        1);
        const int low = std::min(int(vowel), 4);
        const int high = std::min(low + 1, 4);
        for (int n = 0; n < 4; ++n)
        {
            const float a = kFormantTable[5][low].frequency[n];
            const float b = kFormantTable[5][high].frequency[n];
            EXPECT_NEAR(filter.FormantFrequency(n), 2.0f * (a + (b - a) * t), 0.05f) << vowel << " " << n;
        }
    }
}

TEST(FormantFilter, ShiftGlidesButSingerRetunesAtOnce)
{
    FormantFilter filter("FormantFilter");
    ConfigureFormant(filter);
    std::vector<float> firstFormant;
    harness::RenderSpec settings = Settings({std::vector<float>(1, 0.0f)}, 64 * 200);
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        auto& unit = static_cast<UnitModule&>(m);
        if (start == 64 * 50)
            unit.SetParameterValue(FormantFilter::kFreqShift, 2.0f);
        if (start == 64 * 150)
            unit.SetParameterValue(FormantFilter::kSinger, 0.0f);
        firstFormant.push_back(filter.FormantFrequency(0));
    };
    harness::Render(filter, {Value(FormantFilter::kFreqShift, 1.0f), Value(FormantFilter::kQ, 1.0f)}, settings);
    // Singer 5, vowel 0: F1 650 Hz; the doubling glides over ~4 ms (3 blocks).
    EXPECT_FLOAT_EQ(firstFormant[50], 650.0f);
    EXPECT_GT(firstFormant[51], 660.0f);
    EXPECT_LT(firstFormant[51], 1290.0f);
    EXPECT_NEAR(firstFormant[140], 1300.0f, 0.5f);
    // Singer 0, vowel 0: F1 800 Hz, doubled, in the very next block.
    EXPECT_NEAR(firstFormant[151], 1600.0f, 0.5f);
}

TEST(FormantFilter, BlendAddsTheDrySignalAndMonoLeavesRightAlone)
{
    const std::vector<float> noise = WhiteNoise(48000 * 2);
    std::vector<float> outputs[2];
    for (int i = 0; i < 2; ++i)
    {
        FormantFilter filter("FormantFilter");
        ConfigureFormant(filter);
        const harness::Rendered out =
            harness::Render(filter,
                            {Value(FormantFilter::kFreqShift, 1.0f), Value(FormantFilter::kQ, 1.0f),
                             Value(FormantFilter::kBlend, i == 0 ? -120.0f : 0.0f)},
                            Settings({noise, noise}, 48000 * 2));
        outputs[i] = out[0];
        EXPECT_EQ(harness::Peak(out[1]), 0.0);
    }
    for (std::size_t i = 48000; i < noise.size(); i += 97)
        ASSERT_NEAR(outputs[1][i] - outputs[0][i], noise[i], 1e-4f) << i;
}

// ------------------------------------------------------------ bipolar filter

TEST(BipolarFilter, PositionSweepsTheCutoffs)
{
    struct Case
    {
        float p, low, high;
    };
    const Case cases[] = {
        {0.0f, 22000, 20}, {-0.5f, 1062.4f, 20}, {1.0f, 22000, 22000}, {-1.0f, 20, 20}, {0.5f, 22000, 1062.4f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(BipolarFilter::LowPassCutoff(c.p), c.low, 0.5f) << c.p;
        EXPECT_NEAR(BipolarFilter::HighPassCutoff(c.p), c.high, 0.5f) << c.p;
    }
    for (float x : {0.01f, 0.3f, 0.8f, 1.2f, 1.45f})
        EXPECT_NEAR(BipolarFilter::TanPade(x), std::tan(x), 1e-3f * std::tan(x)) << x;
}

TEST(BipolarFilter, ResponsesAtCentreAndSidesAndMonoMatchesStereo)
{
    const auto gain = [](float position, float stereo, double hz) {
        BipolarFilter filter("BipolarFilter");
        return SineGainDb(filter, {Value(BipolarFilter::kPosition, position), Value(BipolarFilter::kStereo, stereo)},
                          hz, 24000);
    };
    EXPECT_NEAR(gain(0.0f, 0.0f, 1000.0), 0.0, 0.1);
    EXPECT_NEAR(gain(-0.5f, 0.0f, 1062.4), -6.0, 0.3); // Q 0.5: 6 dB down at the corner
    EXPECT_LT(gain(-0.5f, 0.0f, 8000.0), -30.0);
    // At 100 Hz: -0.08 dB from the low-pass and -0.34 dB from the 20 Hz high-pass.
    EXPECT_NEAR(gain(-0.5f, 0.0f, 100.0), -0.42, 0.1);
    EXPECT_LT(gain(0.5f, 1.0f, 100.0), -30.0);
    EXPECT_NEAR(gain(0.5f, 1.0f, 8000.0), 0.0, 0.3);

    const std::vector<float> noise = WhiteNoise(4096);
    BipolarFilter mono("B"), stereo("B");
    const harness::Rendered a =
        harness::Render(mono, {Value(BipolarFilter::kPosition, -0.3f)}, Settings({noise, noise}, 4096));
    const harness::Rendered b =
        harness::Render(stereo, {Value(BipolarFilter::kPosition, -0.3f), Value(BipolarFilter::kStereo, 1.0f)},
                        Settings({noise, noise}, 4096));
    EXPECT_EQ(harness::Peak(a[1]), 0.0);
    for (std::size_t i = 0; i < noise.size(); ++i)
        ASSERT_NEAR(a[0][i], b[0][i], 1e-5f) << i;
    EXPECT_EQ(b[0], b[1]);
}

TEST(BipolarFilter, CutoffReturnsWhenModulationStops)
{
    BipolarFilter filter("BipolarFilter");
    harness::RenderSpec settings = Settings({std::vector<float>(1, 0.0f), std::vector<float>(1, 0.0f), {-0.25f}}, 640);
    settings.inputs[2].live = true;
    harness::Render(filter, {}, settings);
    EXPECT_NEAR(filter.LowCutoff(), BipolarFilter::LowPassCutoff(-0.5f), 0.5f);
    settings.inputs[2].live = false;
    settings.prepare = false;
    harness::Render(filter, {}, settings);
    EXPECT_FLOAT_EQ(filter.LowCutoff(), 22000.0f);
    EXPECT_FLOAT_EQ(filter.HighCutoff(), 20.0f);
}

TEST(BipolarFilter, StandsAsideAtTheCentreAndTakesUpWithoutAStep)
{
    // A low tone on an offset, so that a filter resuming from rest would
    // show a step where it takes up again.
    std::vector<float> tone(9600);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f + 0.2f * float(std::sin(2.0 * 3.14159265 * 110.0 * double(i) / 48000.0));
    struct Case
    {
        float q, stereo;
        bool aside;
    };
    for (const Case& c : {Case{0.5f, 0.0f, true}, Case{0.5f, 1.0f, true}, Case{0.7f, 1.0f, true},
                          Case{2.0f, 0.0f, false}, Case{1.0f, 1.0f, false}})
    {
        BipolarFilter filter("B");
        harness::RenderSpec settings = Settings({tone, tone}, 9600);
        // The centre for 4800 frames, then a low-pass at about 6 kHz.
        settings.beforeBlock = [](Module& m, std::uint32_t start) {
            if (start == 4800)
                static_cast<UnitModule&>(m).SetParameterValue(BipolarFilter::kPosition, -0.1f);
        };
        const harness::Rendered out =
            harness::Render(filter, {Value(BipolarFilter::kQ, c.q), Value(BipolarFilter::kStereo, c.stereo)}, settings);
        bool same = true;
        for (std::size_t i = 0; i < 4800; ++i)
            same = same && out[0][i] == tone[i] && (c.stereo == 0.0f || out[1][i] == tone[i]);
        EXPECT_EQ(same, c.aside) << c.q;
        EXPECT_EQ(harness::Peak(out[1]) == 0.0, c.stereo == 0.0f) << c.q;
        // Past the change the output follows the tone as closely as the
        // filter does anywhere (no step where it takes up).
        const double steady = harness::MaxStep(out[0], 6000, 9600);
        EXPECT_LT(harness::MaxStep(out[0], 4790, 4830), 1.5 * steady) << c.q;
        EXPECT_FALSE(filter.Neutral());
    }
}

TEST(BipolarFilter, TheFilterTheCentreStandsInForIsFlatAcrossTheBand)
{
    // Standing aside is exact only where the filter just off the centre
    // (low-pass near 22000 Hz, high-pass near 20 Hz, Q 0.5) leaves the level
    // as it is: within 0.4 dB from 100 Hz to 15 kHz, 2 dB at 40 Hz and 20 kHz.
    struct Case
    {
        double hz, dB;
    };
    for (const Case& c :
         {Case{40, 2.0}, Case{100, 0.4}, Case{1000, 0.05}, Case{10000, 0.15}, Case{15000, 0.4}, Case{20000, 2.0}})
    {
        BipolarFilter filter("B");
        const double gain = SineGainDb(filter, {Value(BipolarFilter::kPosition, -1e-4f)}, c.hz);
        EXPECT_FALSE(filter.Neutral());
        EXPECT_LT(std::fabs(gain), c.dB) << c.hz;
        EXPECT_LE(gain, 0.0) << c.hz;
    }
}

TEST(BipolarFilter, AMoveFromTheCentreAndBackCrossesOverWithoutAClick)
{
    // The low tone on an offset again: the high-pass takes the offset away
    // while it filters, so an output that switched back to the plain input
    // at once would jump by the offset.
    constexpr std::uint32_t kFrames = 14400, kAway = 4800, kBack = 9600;
    std::vector<float> tone(kFrames);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f + 0.2f * float(std::sin(2.0 * 3.14159265 * 110.0 * double(i) / 48000.0));
    const auto crossover = std::size_t(std::lround(BipolarFilter::kCrossoverSeconds * 48000.0f));
    struct Case
    {
        float stereo;
        std::uint32_t block;
    };
    for (const Case& c : {Case{0.0f, 64}, Case{1.0f, 64}, Case{1.0f, 4}, Case{0.0f, 480}})
    {
        BipolarFilter filter("B");
        harness::RenderSpec settings = Settings({tone, tone}, kFrames, c.block);
        settings.beforeBlock = [](Module& m, std::uint32_t start) {
            if (start == kAway || start == kBack)
                static_cast<UnitModule&>(m).SetParameterValue(BipolarFilter::kPosition, start == kAway ? -0.1f : 0.0f);
        };
        const harness::Rendered out = harness::Render(filter, {Value(BipolarFilter::kStereo, c.stereo)}, settings);
        const double steady = std::max(harness::MaxStep(tone, 1, kFrames), harness::MaxStep(out[0], 7000, kBack));
        const std::size_t settled = kBack + crossover + c.block;
        for (std::uint32_t ch = 0; ch < (c.stereo > 0.0f ? 2u : 1u); ++ch)
        {
            // The crossover adds at most the offset over its length to the
            // tone's own steps; a switch at once would step by the offset.
            EXPECT_LT(harness::MaxStep(out[ch], kAway - 8, kAway + crossover + 8), 2.0 * steady) << c.block;
            EXPECT_LT(harness::MaxStep(out[ch], kBack - 8, settled), 2.0 * steady) << c.block;
            // The filter ran while away: the offset had gone.
            EXPECT_GT(std::fabs(out[ch][kBack - 1] - tone[kBack - 1]), 0.15f) << c.block;
            bool plain = true;
            for (std::size_t i = settled; i < kFrames; ++i)
                plain = plain && out[ch][i] == tone[i];
            EXPECT_TRUE(plain) << c.block;
        }
        EXPECT_TRUE(filter.Neutral());
    }
}

TEST(BipolarFilter, VoicesSideBySideMatchTheirOwnPassesToTheBit)
{
    // Three voices' stereo filters at different settings (one at the centre,
    // which stands aside), queued two to a register and a lone one, against
    // the same filters each running alone; over blocks that carry the states
    // on, with the queue's voices moving between blocks.
    constexpr std::uint32_t kFrames = 64, kBlocks = 6, kFilters = 4;
    const float positions[kFilters] = {-0.4f, 0.3f, 0.0f, -0.8f};
    const float qs[kFilters] = {0.5f, 1.7f, 0.5f, 1.0f};
    std::vector<std::vector<float>> in(2 * kFilters);
    for (std::uint32_t c = 0; c < in.size(); ++c)
        in[c] = WhiteNoise(kFrames * kBlocks, 0.25f, 11 + c);

    const auto render = [&](bool sideBySide) {
        std::vector<std::unique_ptr<BipolarFilter>> filters;
        std::vector<harness::Buffer> buffers(4 * kFilters, harness::Buffer(kFrames));
        std::vector<std::vector<float>> out(2 * kFilters, std::vector<float>(kFrames * kBlocks));
        for (std::uint32_t f = 0; f < kFilters; ++f)
        {
            filters.push_back(std::make_unique<BipolarFilter>("B"));
            filters[f]->Prepare(kFrames, kRate);
            filters[f]->SetParameterValue(BipolarFilter::kStereo, 1.0f);
            filters[f]->SetParameterValue(BipolarFilter::kQ, qs[f]);
        }
        BipolarFilter::Pairs pairs;
        for (std::uint32_t b = 0; b < kBlocks; ++b)
        {
            if (sideBySide)
                pairs.Open();
            for (std::uint32_t f = 0; f < kFilters; ++f)
            {
                // Filter 1 is held out of the queue every other block.
                filters[f]->QueueInto(sideBySide && (f != 1 || b % 2 == 0) ? &pairs : nullptr);
                filters[f]->SetParameterValue(BipolarFilter::kPosition, positions[f] * (1.0f + 0.1f * float(b)));
                float* inputs[3] = {buffers[4 * f].Data(), buffers[4 * f + 1].Data(), nullptr};
                float* outputs[2] = {buffers[4 * f + 2].Data(), buffers[4 * f + 3].Data()};
                for (std::uint32_t c = 0; c < 2; ++c)
                    std::copy_n(in[2 * f + c].begin() + b * kFrames, kFrames, inputs[c]);
                ProcessContext context;
                context.inputs = inputs;
                context.inputCount = 3;
                context.outputs = outputs;
                context.outputCount = 2;
                context.frameCount = kFrames;
                RunModule(*filters[f], context);
            }
            if (sideBySide)
            {
                EXPECT_EQ(pairs.Queued(), b % 2 == 0 ? 3u : 2u);
                pairs.Flush();
            }
            for (std::uint32_t f = 0; f < kFilters; ++f)
                for (std::uint32_t c = 0; c < 2; ++c)
                    std::copy_n(buffers[4 * f + 2 + c].Data(), kFrames, out[2 * f + c].begin() + b * kFrames);
        }
        return out;
    };
    const std::vector<std::vector<float>> alone = render(false);
    const std::vector<std::vector<float>> together = render(true);
    for (std::uint32_t c = 0; c < alone.size(); ++c)
    {
        EXPECT_EQ(std::memcmp(alone[c].data(), together[c].data(), alone[c].size() * sizeof(float)), 0) << c;
        EXPECT_GT(harness::Rms(alone[c]), 1e-3) << c;
    }
}

// ------------------------------------------------------------ checked with sox

TEST(FilterFiles, SoxHearsTheLowPassAndTheSurgeonCut)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::vector<float> noise = WhiteNoise(48000, 0.5f);
    MultiModeFilter lowPass("F");
    lowPass.SetModeList(AllModes());
    const harness::Rendered filtered =
        harness::Render(lowPass, {Value(MultiModeFilter::kMode, 2.0f), Value(MultiModeFilter::kFreq, 1000.0f)},
                        Settings({noise, noise}, 48000));
    SurgeonFilter surgeon("SurgeonFilter");
    const harness::Rendered cut = harness::Render(
        surgeon, {Value(SurgeonFilter::kFreq, 1000.0f), Value(SurgeonFilter::kMode, float(SurgeonFilter::kHighPass))},
        Settings({Sine(250.0, 48000), {0.0f}}, 48000));

    const std::string folder = harness::ScratchFolder();
    const std::string rawPath = folder + "/filter_noise.wav";
    const std::string lowPath = folder + "/filter_lowpass24.wav";
    const std::string cutPath = folder + "/filter_surgeon_hp_on_250Hz.wav";
    ASSERT_TRUE(harness::WriteWav(rawPath, {noise}, kRate));
    ASSERT_TRUE(harness::WriteWav(lowPath, {filtered[0]}, kRate));
    ASSERT_TRUE(harness::WriteWav(cutPath, {cut[0]}, kRate));

    const auto stat = [](const std::string& path, const std::string& field, const std::string& trim = "") {
        const std::string text = harness::CommandOutput("sox '" + path + "' -n " + trim + " stat 2>&1");
        const std::size_t at = text.find(field);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + text.find(':', at) + 1);
    };
    EXPECT_EQ(harness::CommandOutput("sox --i -r '" + lowPath + "'"), "48000\n");
    // sox's rough frequency: the noise's is high, the 24 dB low-pass at 1 kHz
    // brings it below about 1 kHz.
    EXPECT_GT(stat(rawPath, "Rough   frequency"), 8000.0);
    EXPECT_LT(stat(lowPath, "Rough   frequency"), 1100.0);
    // Once the onset has rung out, the steep high-pass at 1 kHz leaves
    // nothing audible of 250 Hz.
    EXPECT_LT(stat(cutPath, "Maximum amplitude", "trim 0.5"), 1e-4);
}

// ------------------------------------------------------------ no allocation while running

TEST(FilterAllocation, BlocksAllocateNothingAfterPrepare)
{
    struct Subject
    {
        std::unique_ptr<UnitModule> unit;
        std::unique_ptr<Module> module;
        std::uint32_t inputs, outputs;
        /** Parameter changes made between blocks: (index, plain values by block). */
        std::function<void(std::uint32_t block)> change;
    };
    std::vector<Subject> subjects;
    const auto addUnit = [&](UnitModule* unit, std::uint32_t inputs, std::uint32_t outputs,
                             std::function<void(UnitModule&, std::uint32_t)> change) {
        Subject subject;
        subject.unit.reset(unit);
        subject.inputs = inputs;
        subject.outputs = outputs;
        subject.change = [unit, change](std::uint32_t block) { change(*unit, block); };
        subjects.push_back(std::move(subject));
    };
    auto* mmf = new MultiModeFilter("F");
    mmf->SetModeList(AllModes());
    addUnit(mmf, 7, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(MultiModeFilter::kConfFadeOnModeChange, float(b > 20));
        m.SetParameterValue(MultiModeFilter::kMode, float(b % 21));
        m.SetParameterValue(MultiModeFilter::kBassComp, float((b / 7) % 2));
        m.SetParameterValue(MultiModeFilter::kFMAmount, 0.3f);
        m.SetParameterValue(MultiModeFilter::kConfFMAudioRate, float(b % 2));
        m.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    });
    addUnit(new SemMultiModeFilter("S"), 7, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(SemMultiModeFilter::kBandPassSwitch, float(b % 2));
        m.SetParameterValue(SemMultiModeFilter::kFMAmount, 0.2f);
    });
    addUnit(new SurgeonFilter("U"), 4, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(SurgeonFilter::kMode, float((b / 10) % 4));
        m.SetParameterValue(SurgeonFilter::kStereo, float(b % 3 == 0));
    });
    addUnit(new CombFilter("C"), 8, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(CombFilter::kFilterType, float((b / 10) % 5));
        m.SetParameterValue(CombFilter::kGain, 0.9f);
        m.SetParameterValue(CombFilter::kStereo, 1.0f);
    });
    auto* formant = new FormantFilter("O");
    ConfigureFormant(*formant);
    addUnit(formant, 6, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(FormantFilter::kVowel, float(b % 5) * 0.9f);
        m.SetParameterValue(FormantFilter::kSinger, float(b % 7));
        m.SetParameterValue(FormantFilter::kStereo, float(b % 2));
    });
    addUnit(new BipolarFilter("B"), 3, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(BipolarFilter::kPosition, float(b % 3) - 1.0f);
        m.SetParameterValue(BipolarFilter::kStereo, float(b % 2));
    });
    addUnit(new EnvFollower("E", 0), 3, 1, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(EnvFollower::kRMSWindowDurationMs, float(b % 4) * 30.0f);
        m.SetParameterValue(EnvFollower::kConfCntrlRateOutput, float(b % 2));
    });
    addUnit(new StereoEnhancer("W"), 3, 2, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(StereoEnhancer::kMidSideMix, float(b % 3) * 0.5f);
    });
    addUnit(new MultibandSplitter("M"), 2, 6, [](UnitModule& m, std::uint32_t b) {
        m.SetParameterValue(MultibandSplitter::kLowOnOff, float(b % 2));
        m.SetParameterValue(MultibandSplitter::kHighOnOff, float((b / 2) % 2));
        m.SetParameterValue(MultibandSplitter::kLowMidCrossover, 100.0f + float(b));
    });
    for (const std::uint32_t own : {0u, 1u})
    {
        Subject subject;
        if (own == 0)
            subject.module = std::make_unique<MultiModeFilterPresetChromalyFX>("FX");
        else
            subject.module = std::make_unique<MultiModeFilterPresetChromalyFilter>("VCF");
        subject.inputs = own == 0 ? 5 : 7;
        subject.outputs = 2;
        Module* module = subject.module.get();
        subject.change = [module](std::uint32_t b) { module->SetParameter(12, float(b % 5) * 0.2f); };
        subjects.push_back(std::move(subject));
    }

    // The counter itself sees allocations.
    ASSERT_GT(CountAllocations([] {
                  auto probe = std::make_unique<std::vector<int>>(16, 1);
                  EXPECT_EQ(probe->size(), 16u);
              }),
              0);

    const std::uint32_t block = 64;
    std::vector<harness::Buffer> buffers(16, harness::Buffer(block));
    const std::vector<float> noise = WhiteNoise(block);
    std::vector<float*> table;
    for (std::size_t c = 0; c < buffers.size(); ++c)
    {
        std::copy(noise.begin(), noise.end(), buffers[c].Data());
        table.push_back(buffers[c].Data());
    }
    buffers[2].SetLive(true); // a live modulation channel on input 2
    for (Subject& subject : subjects)
    {
        Module& module = subject.unit ? *subject.unit : *subject.module;
        module.Prepare(block, kRate);
        ProcessContext context;
        context.inputs = table.data();
        context.inputCount = subject.inputs;
        context.outputs = table.data() + 8;
        context.outputCount = subject.outputs;
        context.frameCount = block;
        const int allocations = CountAllocations([&] {
            for (std::uint32_t b = 0; b < 120; ++b)
            {
                subject.change(b);
                RunModule(module, context);
                if (b == 60)
                    module.Reset(true);
            }
        });
        EXPECT_EQ(allocations, 0) << module.name;
        for (std::uint32_t c = 8; c < 8 + subject.outputs; ++c)
            EXPECT_TRUE(std::all_of(table[c], table[c] + block, [](float v) { return std::isfinite(v); }))
                << module.name;
        for (std::uint32_t c = 8; c < 16; ++c)
            std::copy(noise.begin(), noise.end(), buffers[c].Data());
    }
}

TEST(FilterCorners, StayStableWhenTheRangeReachesPastNyquist)
{
    // At 32 kHz the parameter ranges (up to 20 or 22 kHz) reach past Nyquist;
    // the corners are held just below it instead of turning unstable.
    const float rate = 32000.0f;
    const std::vector<float> noise = WhiteNoise(16000);
    std::vector<std::pair<std::unique_ptr<UnitModule>, std::vector<harness::Param>>> cases;
    auto mmf = std::make_unique<MultiModeFilter>("F");
    mmf->SetModeList(AllModes());
    cases.emplace_back(std::move(mmf), std::vector<harness::Param>{Value(MultiModeFilter::kMode, 3.0f),
                                                                   Value(MultiModeFilter::kFreq, 20000.0f)});
    cases.emplace_back(std::make_unique<SurgeonFilter>("U"),
                       std::vector<harness::Param>{Value(SurgeonFilter::kFreq, 20000.0f)});
    cases.emplace_back(std::make_unique<BipolarFilter>("B"),
                       std::vector<harness::Param>{Value(BipolarFilter::kPosition, 0.0f)});
    cases.emplace_back(std::make_unique<BipolarFilter>("B"),
                       std::vector<harness::Param>{Value(BipolarFilter::kPosition, 1.0f)});
    auto sem = std::make_unique<SemMultiModeFilter>("S");
    ConfigureSem(*sem);
    cases.emplace_back(std::move(sem), std::vector<harness::Param>{Value(SemMultiModeFilter::kCutoff, 20000.0f)});
    auto formant = std::make_unique<FormantFilter>("O");
    ConfigureFormant(*formant);
    cases.emplace_back(std::move(formant), std::vector<harness::Param>{Value(FormantFilter::kFreqShift, 4.0f),
                                                                       Value(FormantFilter::kQ, 1.0f)});
    cases.emplace_back(std::make_unique<CombFilter>("C"),
                       std::vector<harness::Param>{Value(CombFilter::kFilterType, 4.0f), Value(CombFilter::kGain, 0.9f),
                                                   Value(CombFilter::kDampingFreq, 22000.0f)});
    for (auto& [module, params] : cases)
    {
        harness::RenderSpec settings = Settings({noise, noise}, 16000);
        settings.sampleRate = rate;
        const harness::Rendered out = harness::Render(*module, params, settings);
        EXPECT_TRUE(harness::AllFinite(out[0])) << module->name;
        EXPECT_LT(harness::Peak(out[0]), 20.0) << module->name;
    }
}

// ------------------------------------------------------------ voice filters switched to stereo

TEST(VoiceFilters, StereoSwitchedOnContinuesFromTheLeftState)
{
    // Mono for a while (the right input differs and is ignored), then stereo
    // with equal inputs, as a voice whose pan leaves the centre mid-note: the
    // right channel picks up the left's state, so both outputs are equal from
    // the first stereo sample instead of the right one starting from where it
    // was left, and the left one goes on undisturbed.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<UnitModule>()> make;
        std::uint32_t stereo;
        std::vector<harness::Param> params;
    };
    const auto multiMode = [] {
        auto filter = std::make_unique<MultiModeFilter>("F");
        filter->SetModeList(AllModes());
        return std::unique_ptr<UnitModule>(std::move(filter));
    };
    const auto multiModeCase = [&](const char* name, float mode) {
        return Case{name,
                    multiMode,
                    MultiModeFilter::kStereo,
                    {Value(MultiModeFilter::kMode, mode), Value(MultiModeFilter::kFreq, 3000.0f),
                     Value(MultiModeFilter::kCombFreq, 900.0f), Position(MultiModeFilter::kQ, 0.9f)}};
    };
    const auto combCase = [](const char* name, float type) {
        return Case{name,
                    [] { return std::unique_ptr<UnitModule>(std::make_unique<CombFilter>("C")); },
                    CombFilter::kStereo,
                    {Value(CombFilter::kFilterType, type), Value(CombFilter::kFreq, 700.0f),
                     Value(CombFilter::kGain, 0.8f), Value(CombFilter::kDampingFreq, 4000.0f)}};
    };
    const std::vector<Case> cases = {
        {"SEM",
         [] {
             auto filter = std::make_unique<SemMultiModeFilter>("S");
             ConfigureSem(*filter);
             return std::unique_ptr<UnitModule>(std::move(filter));
         },
         SemMultiModeFilter::kStereo,
         {Value(SemMultiModeFilter::kCutoff, 3000.0f), Value(SemMultiModeFilter::kResonance, 0.9f)}},
        multiModeCase("one-pole band-pass", 8.0f),
        multiModeCase("state-variable low-pass, three stages", 3.0f),
        multiModeCase("feedback comb", 19.0f),
        combCase("comb, feedback", CombFilter::kFeedback),
        combCase("comb, feed-forward", CombFilter::kFeedForward),
        combCase("comb, low-pass damped", CombFilter::kLowPassDamped),
        combCase("comb, band-pass damped", CombFilter::kBandPassDamped),
        combCase("comb, high-pass damped", CombFilter::kHighPassDamped),
        {"formant",
         [] {
             auto filter = std::make_unique<FormantFilter>("O");
             ConfigureFormant(*filter);
             return std::unique_ptr<UnitModule>(std::move(filter));
         },
         FormantFilter::kStereo,
         {Value(FormantFilter::kVowel, 1.5f), Value(FormantFilter::kFreqShift, 1.2f), Value(FormantFilter::kQ, 2.0f)}},
    };
    const std::vector<float> left = WhiteNoise(4096, 0.25f, 1);
    std::vector<float> right = WhiteNoise(4096, 0.25f, 2);
    std::copy(left.begin() + 2048, left.end(), right.begin() + 2048);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<UnitModule> filter = c.make();
        filter->SetParameterValue(c.stereo, 0.0f);
        harness::RenderSpec settings = Settings({left, right}, 4096);
        settings.beforeBlock = [&c](Module& m, std::uint32_t start) {
            if (start == 2048)
                static_cast<UnitModule&>(m).SetParameterValue(c.stereo, 1.0f);
        };
        const harness::Rendered out = harness::Render(*filter, c.params, settings);
        // The left channel goes on as if the filter had stayed mono.
        const std::unique_ptr<UnitModule> mono = c.make();
        mono->SetParameterValue(c.stereo, 0.0f);
        EXPECT_EQ(harness::Render(*mono, c.params, Settings({left, right}, 4096))[0], out[0]);
        EXPECT_EQ(harness::Peak(out[1], 0, 2048), 0.0);
        std::size_t same = 2048;
        while (same < 4096 && out[1][same] == out[0][same])
            ++same;
        EXPECT_EQ(same, 4096u) << "right " << out[1][same % 4096] << " against left " << out[0][same % 4096];
        EXPECT_GT(harness::Rms(out[1], 2048), 0.02);
    }
}
