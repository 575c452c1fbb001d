// The unison stacker: parameter table, pan layouts, detune and chord
// factors, the super mode, fractional voice counts, fades, start phases,
// modulation inputs, gain normalisation and the stereo image it gives.

#include "ModuleHarness.h"

#include "oscillators/Unison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::Unison;

namespace
{
using harness::kRate;
constexpr std::uint32_t kUnisonBlock = 64;

/** The five modulation channels; each holds one block led by its marker. */
class Inputs
{
public:
    Inputs()
    {
        for (auto& channel : mStorage)
            channel.assign(4 + kUnisonBlock, 0.0f);
    }
    /** Makes channel i carry `value` for the block. */
    void Set(std::uint32_t i, float value)
    {
        mStorage[i][3] = Quilvane::dsp::kLiveMarker;
        std::fill(mStorage[i].begin() + 4, mStorage[i].end(), value);
    }
    /** Makes channel i carry no modulation again. */
    void Clear(std::uint32_t i) { mStorage[i][3] = 0.0f; }
    float** Channels()
    {
        for (std::uint32_t i = 0; i < 5; ++i)
            mPointers[i] = mStorage[i].data() + 4;
        return mPointers;
    }

private:
    std::vector<float> mStorage[5];
    float* mPointers[5] = {};
};

/** Runs the unison block by block, as an oscillator does. */
struct UnisonDriver
{
    explicit UnisonDriver(std::uint32_t voices = 8) : unison(voices) {}

    void Prepare() { unison.Prepare(kUnisonBlock, kRate); }
    /** Sets plain values, prepares and runs the first block. */
    void Start(std::initializer_list<std::pair<Unison::Param, float>> values)
    {
        for (const auto& [param, value] : values)
            unison.SetParameterValue(param, value);
        Prepare();
        Block();
    }
    /** One block; the reset flag is cleared afterwards as a parent does. */
    void Block()
    {
        ProcessContext context;
        context.inputs = inputs.Channels();
        context.inputCount = 5;
        context.frameCount = kUnisonBlock;
        Quilvane::dsp::RunModule(unison, context);
    }
    /** Blocks covering `seconds`. */
    void Run(float seconds)
    {
        const auto blocks = static_cast<int>(std::ceil(seconds * kRate / kUnisonBlock));
        for (int b = 0; b < blocks; ++b)
            Block();
    }
    float Left(std::uint32_t voice, std::uint32_t frame = kUnisonBlock - 1) const
    {
        return unison.leftGains[voice][frame];
    }
    float Right(std::uint32_t voice, std::uint32_t frame = kUnisonBlock - 1) const
    {
        return unison.rightGains[voice][frame];
    }

    Unison unison;
    Inputs inputs;
};

/** The pan layouts, voice by voice, for 1 to 8 voices. */
const std::vector<std::vector<float>> kPans = {
    {0.5f},
    {1.0f, 0.0f},
    {0.5f, 0.0f, 1.0f},
    {0.666666f, 0.33333334f, 1.0f, 0.0f},
    {0.5f, 0.25f, 0.75f, 0.0f, 1.0f},
    {0.6f, 0.4f, 0.8f, 0.2f, 1.0f, 0.0f},
    {0.5f, 0.33333334f, 0.6666667f, 0.16666667f, 0.8333333f, 0.0f, 1.0f},
    {0.5714286f, 0.42857143f, 0.71428573f, 0.2857143f, 0.85714287f, 0.14285715f, 1.0f, 0.0f},
};

/** Expected gains of voices with amplitudes a and pans p at a stereo amount s:
    raw (0.5 ∓ t) 2a with t = (p − 0.5) s, each side divided by the square
    root of its sum. */
void ExpectGains(const UnisonDriver& d, const std::vector<float>& a, const std::vector<float>& p, float s)
{
    std::vector<double> left(a.size()), right(a.size());
    double leftSum = 0.0, rightSum = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        const double t = (p[k] - 0.5) * s;
        left[k] = (0.5 - t) * 2.0 * a[k];
        right[k] = (0.5 + t) * 2.0 * a[k];
        leftSum += left[k];
        rightSum += right[k];
    }
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        const auto voice = static_cast<std::uint32_t>(k);
        EXPECT_NEAR(d.Left(voice), left[k] / std::sqrt(leftSum), 1e-5) << "voice " << k;
        EXPECT_NEAR(d.Right(voice), right[k] / std::sqrt(rightSum), 1e-5) << "voice " << k;
    }
}

TEST(UnisonModule, ParameterTableAndStartValues)
{
    Unison unison(8);
    EXPECT_EQ(unison.name, "Unison");
    EXPECT_EQ(unison.numInputs, 5u);
    EXPECT_EQ(unison.numOutputs, 0u);
    const std::vector<std::string> names = {"Mode", "Voices", "Detune", "Stereo", "Chord", "Mix", "On", "PhaseControl"};
    ASSERT_EQ(unison.GetNumParameters(), names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(unison.params[i].name, names[i]);
    EXPECT_EQ(unison.GetParameterValue(Unison::kVoices), 1.0f);
    EXPECT_EQ(unison.GetParameterValue(Unison::kMode), 0.0f);
    EXPECT_EQ(unison.GetParameter(Unison::kOn), 1.0f);
    EXPECT_EQ(unison.GetParameter(Unison::kPhaseControl), 1.0f);
    unison.SetParameter(Unison::kVoices, 1.0f);
    EXPECT_FLOAT_EQ(unison.GetParameterValue(Unison::kVoices), 8.0f);
    unison.SetParameter(Unison::kChord, 1.0f);
    EXPECT_EQ(unison.GetParameterValue(Unison::kChord), 11.0f);
    unison.SetParameter(Unison::kMode, 1.0f);
    EXPECT_EQ(unison.GetParameterValue(Unison::kMode), 2.0f);
    EXPECT_EQ(unison.ratios, std::vector<float>(8, 1.0f));
}

TEST(UnisonPans, EveryWholeVoiceCountTakesItsLayout)
{
    for (std::uint32_t n = 1; n <= 8; ++n)
    {
        UnisonDriver d;
        d.Start({{Unison::kVoices, static_cast<float>(n)}, {Unison::kStereo, 1.0f}});
        ASSERT_EQ(d.unison.activeVoices, n);
        SCOPED_TRACE(n);
        ExpectGains(d, std::vector<float>(n, 1.0f), kPans[n - 1], 1.0f);
        for (std::uint32_t k = 0; k < n; ++k)
            EXPECT_FLOAT_EQ(Unison::PanOf(k, n), kPans[n - 1][k]);
    }
}

TEST(UnisonGains, WithoutStereoEveryVoiceHasEqualPowerOnBothSides)
{
    UnisonDriver d;
    d.Start({{Unison::kVoices, 5.0f}});
    double power = 0.0;
    for (std::uint32_t k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(d.Left(k), 1.0 / std::sqrt(5.0), 1e-6);
        EXPECT_EQ(d.Left(k), d.Right(k));
        power += d.Left(k) * d.Left(k);
    }
    EXPECT_NEAR(power, 1.0, 1e-5);
}

TEST(UnisonDetune, ClassicVoicesSpreadEvenlyOverTheDetuneSpan)
{
    for (std::uint32_t n = 2; n <= 8; ++n)
    {
        UnisonDriver d;
        d.Start({{Unison::kVoices, static_cast<float>(n)}, {Unison::kDetune, 1.0f}});
        ASSERT_EQ(d.unison.activeVoices, n);
        for (std::uint32_t j = 0; j < n; ++j)
        {
            const double semitones = -0.06 + 0.12 * j / (n - 1);
            EXPECT_NEAR(d.unison.ratios[j], std::exp2(semitones / 12.0), 1e-6) << n << " voices, voice " << j;
        }
    }
}

TEST(UnisonDetune, FractionalCountFadesTheLastVoiceInBetweenTwoLayouts)
{
    UnisonDriver d;
    d.Start({{Unison::kVoices, 2.5f}, {Unison::kDetune, 1.0f}, {Unison::kStereo, 1.0f}});
    ASSERT_EQ(d.unison.activeVoices, 3u);
    // Amplitudes 1, 1, 0.5; pans halfway between the 2- and 3-voice layouts
    // (the third voice starts centred).
    ExpectGains(d, {1.0f, 1.0f, 0.5f}, {0.75f, 0.0f, 0.5f}, 1.0f);
    // b = 0.5: g = (0.12 / 2) × (1 + 0.5) = 0.09; the inner voice at 0.09 − 0.06.
    EXPECT_NEAR(d.unison.ratios[0], std::exp2(-0.06 / 12.0), 1e-6);
    EXPECT_NEAR(d.unison.ratios[1], std::exp2(0.03 / 12.0), 1e-6);
    EXPECT_NEAR(d.unison.ratios[2], std::exp2(0.06 / 12.0), 1e-6);
}

TEST(UnisonChordMode, VoicesTakeTheChordsIntervalsAndTheirOctaves)
{
    struct Case
    {
        float chord;
        std::uint32_t voices;
        std::vector<float> semitones;
    };
    const Case cases[] = {{0, 4, {0, 12, 24, 36}}, {5, 5, {0, 4, 7, 12, 16}}, {3, 6, {0, 10, 3, 7, 12, 22}}};
    for (const Case& c : cases)
    {
        UnisonDriver d;
        d.Start({{Unison::kMode, 1.0f}, {Unison::kChord, c.chord}, {Unison::kVoices, static_cast<float>(c.voices)}});
        ASSERT_EQ(d.unison.activeVoices, c.voices);
        for (std::uint32_t j = 0; j < c.voices; ++j)
            EXPECT_NEAR(d.unison.ratios[j], std::exp2(c.semitones[j] / 12.0), 1e-5)
                << "chord " << c.chord << " voice " << j;
    }
}

TEST(UnisonSuperMode, SevenVoicesWithTheFixedPatternAndTheMix)
{
    UnisonDriver d;
    // "Voices" 2 is ignored in this mode.
    d.Start({{Unison::kMode, 2.0f}, {Unison::kVoices, 2.0f}, {Unison::kDetune, 1.0f}, {Unison::kMix, 0.5f}});
    d.Block();
    EXPECT_EQ(d.unison.activeVoices, 7u);
    const double expected[] = {1, 1.105, 1.063, 1.021, 0.9776875, 0.9330625, 0.888437495};
    for (std::uint32_t j = 0; j < 7; ++j)
        EXPECT_NEAR(d.unison.ratios[j], expected[j], 1e-6) << j;
    // Centre voice at 1 − 0.5 m, the others at 0.6 − 0.5 (1 − m)², centred.
    const float side = 0.6f - 0.5f * 0.25f;
    std::vector<float> amplitudes(7, side);
    amplitudes[0] = 0.75f;
    ExpectGains(d, amplitudes, {0.5f, 0.33333334f, 0.6666667f, 0.16666667f, 0.8333333f, 0.0f, 1.0f}, 0.0f);

    // Detune enters cubed.
    d.unison.SetParameterValue(Unison::kDetune, 0.5f);
    d.Block();
    EXPECT_NEAR(d.unison.ratios[1], 1.0 + 0.105 * 0.125, 1e-6);
}

TEST(UnisonOff, OneCentredVoiceAtItsOwnPitch)
{
    UnisonDriver d;
    d.unison.SetParameterValue(Unison::kVoices, 6.0f);
    d.unison.SetParameterValue(Unison::kDetune, 1.0f);
    d.unison.SetParameterValue(Unison::kStereo, 1.0f);
    d.unison.SetParameter(Unison::kOn, 0.0f);
    d.Prepare();
    d.Block();
    EXPECT_EQ(d.unison.activeVoices, 1u);
    EXPECT_EQ(d.unison.ratios[0], 1.0f);
    EXPECT_FALSE(d.unison.stereoActive);
    for (std::uint32_t j = 0; j < kUnisonBlock; ++j)
    {
        ASSERT_FLOAT_EQ(d.Left(0, j), 1.0f);
        ASSERT_FLOAT_EQ(d.Right(0, j), 1.0f);
    }
}

TEST(UnisonFades, VoiceCountChangesGlideWithinAFifthOfASecondButResetsApplyAtOnce)
{
    UnisonDriver d;
    d.Start({{Unison::kVoices, 1.0f}});
    ASSERT_EQ(d.unison.activeVoices, 1u);

    d.unison.SetParameterValue(Unison::kVoices, 4.0f);
    d.Block();
    EXPECT_EQ(d.unison.activeVoices, 4u);
    EXPECT_EQ(d.unison.newVoices, 3u);
    // The new voices start quiet and rise.
    EXPECT_LT(d.Left(3), d.Left(0));
    d.Block();
    EXPECT_EQ(d.unison.newVoices, 0u);
    d.Run(0.2f);
    EXPECT_NEAR(d.Left(3), 0.5, 1e-6); // fully in: four voices at 1/sqrt(4)

    d.unison.SetParameterValue(Unison::kVoices, 1.0f);
    d.Run(0.1f);
    EXPECT_GT(d.unison.activeVoices, 1u); // still fading out
    d.Run(0.1f + 2.0f * kUnisonBlock / kRate);
    EXPECT_EQ(d.unison.activeVoices, 1u);

    d.unison.SetParameterValue(Unison::kVoices, 6.0f);
    d.unison.Reset(true);
    d.Block();
    EXPECT_EQ(d.unison.activeVoices, 6u);
    EXPECT_NEAR(d.Left(5), 1.0 / std::sqrt(6.0), 1e-6); // no fade-in after a reset
}

TEST(UnisonStartPhases, PatternScaledByPhaseControlAtTheNextResetRandomInSuperMode)
{
    const float pattern[8] = {0, 0.25f, 0.375f, 0.472222f, 0.055555f, 0.483333f, 0.05f, 0.988888f};
    UnisonDriver d;
    d.Prepare();
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(d.unison.startPhases[i], pattern[i]);

    d.unison.SetParameter(Unison::kPhaseControl, 0.5f);
    d.Block();
    EXPECT_FLOAT_EQ(d.unison.startPhases[1], 0.25f); // not before a reset
    d.unison.Reset(false);
    d.Block();
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(d.unison.startPhases[i], pattern[i] * 0.5f);

    d.unison.SetParameterValue(Unison::kMode, 1.0f); // chord mode: unscaled
    d.Block();
    EXPECT_FLOAT_EQ(d.unison.startPhases[7], pattern[7]);

    d.unison.SetParameterValue(Unison::kMode, 2.0f);
    d.Block();
    std::vector<float> phases = d.unison.startPhases;
    for (float p : phases)
    {
        EXPECT_GE(p, 0.0f);
        EXPECT_LT(p, 1.0f);
    }
    std::sort(phases.begin(), phases.end());
    EXPECT_EQ(std::unique(phases.begin(), phases.end()), phases.end());
}

TEST(UnisonInputs, ModulationMovesVoicesAndMakesTheImageStereo)
{
    UnisonDriver d;
    d.unison.SetParameter(Unison::kVoices, 0.0f);
    d.inputs.Set(Unison::kVoicesInput, 3.0f / 7.0f); // position 0 + 3/7 -> 4 voices
    d.inputs.Set(Unison::kDetuneInput, 1.0f);
    d.Prepare();
    d.Block();
    EXPECT_EQ(d.unison.activeVoices, 4u);
    EXPECT_NEAR(d.unison.ratios[3], std::exp2(0.06 / 12.0), 1e-6);
    EXPECT_TRUE(d.unison.stereoActive);

    // Chord through input 3: position 0 + 5/11 -> chord 5 (major).
    UnisonDriver c;
    c.unison.SetParameterValue(Unison::kMode, 1.0f);
    c.unison.SetParameterValue(Unison::kVoices, 3.0f);
    c.inputs.Set(Unison::kChordInput, 5.0f / 11.0f + 0.01f);
    c.Prepare();
    c.Block();
    EXPECT_NEAR(c.unison.ratios[1], std::exp2(4.0 / 12.0), 1e-5);
}

TEST(UnisonStereo, EightSpreadVoicesMakeTheChannelsDiffer)
{
    // Mix eight detuned sines with the unison's gains, as an oscillator does.
    const auto render = [](float stereo, double& difference, double& level) {
        UnisonDriver d;
        d.Start({{Unison::kVoices, 8.0f}, {Unison::kDetune, 1.0f}, {Unison::kStereo, stereo}});
        double phase[8] = {};
        double diff = 0.0, sum = 0.0;
        for (int block = 0; block < 200; ++block)
        {
            d.Block();
            for (std::uint32_t j = 0; j < kUnisonBlock; ++j)
            {
                double left = 0.0, right = 0.0;
                for (std::uint32_t k = 0; k < d.unison.activeVoices; ++k)
                {
                    phase[k] += 2.0 * M_PI * 220.0 * (1.0 + 0.01 * k) * d.unison.ratios[k] / kRate;
                    const double s = std::sin(phase[k]);
                    left += s * d.unison.leftGains[k][j];
                    right += s * (d.unison.stereoActive ? d.unison.rightGains[k][j] : d.unison.leftGains[k][j]);
                }
                diff += (left - right) * (left - right);
                sum += left * left + right * right;
            }
        }
        difference = std::sqrt(diff / (200.0 * kUnisonBlock));
        level = std::sqrt(sum / (400.0 * kUnisonBlock));
    };
    double difference = 0.0, level = 0.0;
    render(1.0f, difference, level);
    EXPECT_GT(level, 0.3);
    EXPECT_GT(difference, 0.3 * level);
    render(0.0f, difference, level);
    EXPECT_GT(level, 0.3);
    EXPECT_LT(difference, 1e-6);
}

TEST(UnisonGains, RowsKeptFromSettledSmoothersEqualFreshlyComputedOnes)
{
    // Each block is also run on a copy, which computes its rows and ratios
    // afresh: the rows and ratios the unison keeps while its smoothers and
    // its detune stand must be the same.
    UnisonDriver d;
    d.Start({{Unison::kVoices, 3.0f}, {Unison::kStereo, 0.5f}});
    struct Step
    {
        int blocks;
        std::uint32_t frames;
        Unison::Param param;
        float value;
    };
    const Step steps[] = {
        {200, kUnisonBlock, Unison::kStereo, 0.5f}, // settles
        {20, 32, Unison::kStereo, 0.5f},            // shorter blocks
        {20, kUnisonBlock, Unison::kStereo, 0.5f},  // and longer again
        {200, kUnisonBlock, Unison::kVoices, 5.0f}, // voices fade in
        {200, 16, Unison::kVoices, 2.0f},           // and out
        {200, kUnisonBlock, Unison::kStereo, 1.0f}, // the stereo amount glides
        {20, kUnisonBlock, Unison::kDetune, 0.7f},  // a new detune
        {200, kUnisonBlock, Unison::kVoices, 4.0f}, // voices fade in at that detune
        {50, kUnisonBlock, Unison::kMode, float(Unison::kSuperMode)},
        {20, kUnisonBlock, Unison::kMode, float(Unison::kClassicMode)}, // back to the detuned voices
    };
    for (const Step& step : steps)
    {
        d.unison.SetParameterValue(step.param, step.value);
        for (int b = 0; b < step.blocks; ++b)
        {
            Unison fresh(d.unison);
            ProcessContext context;
            context.inputs = d.inputs.Channels();
            context.inputCount = 5;
            context.frameCount = step.frames;
            Quilvane::dsp::RunModule(d.unison, context);
            Quilvane::dsp::RunModule(fresh, context);
            ASSERT_EQ(d.unison.activeVoices, fresh.activeVoices);
            for (std::uint32_t k = 0; k < fresh.activeVoices; ++k)
                ASSERT_EQ(d.unison.ratios[k], fresh.ratios[k]) << "voice " << k;
            for (std::uint32_t k = 0; k < fresh.activeVoices; ++k)
                for (std::uint32_t n = 0; n < step.frames; ++n)
                {
                    ASSERT_EQ(d.unison.leftGains[k][n], fresh.leftGains[k][n]) << "voice " << k << " frame " << n;
                    ASSERT_EQ(d.unison.rightGains[k][n], fresh.rightGains[k][n]) << "voice " << k << " frame " << n;
                }
        }
    }
}

TEST(UnisonCopy, ACopyWritesItsOwnGainRows)
{
    UnisonDriver d;
    d.unison.SetParameterValue(Unison::kVoices, 3.0f);
    d.Prepare();
    Unison copy(d.unison);
    for (std::uint32_t k = 0; k < 3; ++k)
    {
        EXPECT_NE(copy.leftGains[k], d.unison.leftGains[k]);
        EXPECT_NE(copy.rightGains[k], d.unison.rightGains[k]);
    }
    Unison assigned(2);
    assigned = d.unison;
    EXPECT_EQ(assigned.maxVoices, 8u);
    EXPECT_NE(assigned.leftGains[7], d.unison.leftGains[7]);
    EXPECT_NE(assigned.leftGains[7], nullptr);
}

TEST(UnisonCopy, AnAssignedUnisonComputesItsRowsAndRatiosAfresh)
{
    // The target settled at 5 voices and a wide detune; the source at the
    // same voice count, then moved to that detune without a block since.
    UnisonDriver target;
    target.Start({{Unison::kVoices, 5.0f}, {Unison::kDetune, 0.8f}});
    target.Run(0.5f);
    UnisonDriver source;
    source.Start({{Unison::kVoices, 5.0f}, {Unison::kDetune, 0.2f}});
    source.Run(0.5f);
    source.unison.SetParameterValue(Unison::kDetune, 0.8f);
    UnisonDriver reference;
    reference.unison = source.unison;

    target.unison = source.unison;
    target.Block();
    reference.Block();
    for (std::uint32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(target.unison.ratios[k], reference.unison.ratios[k]) << "voice " << k;
        EXPECT_EQ(target.Left(k), reference.Left(k)) << "voice " << k;
        EXPECT_EQ(target.Right(k), reference.Right(k)) << "voice " << k;
    }
    // The detune reached the ratios: the outer voices spread wider.
    EXPECT_GT(target.unison.ratios[4], source.unison.ratios[4]);
}
TEST(UnisonCopy, AStandingUnisonAssignedAGlidingOneGlidesOn)
{
    // The target has stood still; the source glides from 3 voices to 6 and
    // is two blocks into it, with nothing changed since. The target must go
    // on gliding as a fresh copy of the source does.
    UnisonDriver target;
    target.Start({{Unison::kVoices, 3.0f}, {Unison::kDetune, 0.5f}});
    target.Run(0.5f);
    UnisonDriver source;
    source.Start({{Unison::kVoices, 3.0f}, {Unison::kDetune, 0.5f}});
    source.Run(0.5f);
    source.unison.SetParameterValue(Unison::kVoices, 6.0f);
    source.Block();
    source.Block();
    UnisonDriver reference;
    reference.unison = source.unison;

    target.unison = source.unison;
    for (int b = 0; b < 20; ++b)
    {
        target.Block();
        reference.Block();
    }
    ASSERT_EQ(target.unison.activeVoices, reference.unison.activeVoices);
    for (std::uint32_t k = 0; k < reference.unison.activeVoices; ++k)
    {
        EXPECT_EQ(target.Left(k), reference.Left(k)) << "voice " << k;
        EXPECT_EQ(target.Right(k), reference.Right(k)) << "voice " << k;
    }
    EXPECT_EQ(reference.unison.activeVoices, 6u);
}

TEST(UnisonGains, ABlockAfterAStandingOneFollowsEveryChangeAsAFreshlyComputedOne)
{
    // A unison that has stood still may keep its last block as it was: each
    // case moves one thing it reads between two blocks, and every block is
    // also run on a copy that computes it afresh. Both must agree in every
    // value the owner reads.
    struct Case
    {
        const char* name;
        std::function<void(UnisonDriver&)> change;
        std::function<void(UnisonDriver&)> undo;
        /** The frames of the blocks before the change (the change's block
            and those after it have kUnisonBlock). */
        std::uint32_t settleFrames = kUnisonBlock;
        /** Made before the blocks that settle. */
        std::function<void(UnisonDriver&)> before = [](UnisonDriver&) {};
    };
    const auto set = [](Unison::Param param, float value) {
        return [=](UnisonDriver& d) { d.unison.SetParameterValue(param, value); };
    };
    const auto live = [](Unison::Input input, float value) {
        return [=](UnisonDriver& d) { d.inputs.Set(input, value); };
    };
    const auto quiet = [](Unison::Input input) { return [=](UnisonDriver& d) { d.inputs.Clear(input); }; };
    const auto none = [](UnisonDriver&) {};
    const Case cases[] = {
        {"voices up one", set(Unison::kVoices, 4.0f), none, kUnisonBlock},
        {"voices down one", set(Unison::kVoices, 2.0f), none, kUnisonBlock},
        {"detune by a small step", set(Unison::kDetune, 0.5001f), none, kUnisonBlock},
        {"stereo", set(Unison::kStereo, 0.75f), none, kUnisonBlock},
        {"voices modulated", live(Unison::kVoicesInput, 0.2f), quiet(Unison::kVoicesInput), kUnisonBlock},
        {"detune modulated", live(Unison::kDetuneInput, 0.1f), quiet(Unison::kDetuneInput), kUnisonBlock},
        {"stereo modulated", live(Unison::kStereoInput, -0.3f), quiet(Unison::kStereoInput), kUnisonBlock},
        {"a reset", [](UnisonDriver& d) { d.unison.Reset(false); }, none, kUnisonBlock},
        {"prepared again", [](UnisonDriver& d) { d.Prepare(); }, none, kUnisonBlock},
        // The rows' last frames still hold the three voices of the first block.
        {"a longer block", none, none, kUnisonBlock / 2, set(Unison::kVoices, 2.0f)},
        {"chord mode", set(Unison::kMode, float(Unison::kChordMode)), set(Unison::kMode, float(Unison::kClassicMode)),
         kUnisonBlock},
        {"switched off", set(Unison::kOn, 0.0f), set(Unison::kOn, 1.0f), kUnisonBlock},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnisonDriver d;
        d.Start({{Unison::kVoices, 3.0f}, {Unison::kDetune, 0.5f}, {Unison::kStereo, 0.5f}});
        const auto block = [&](std::uint32_t frames, int b) {
            Unison fresh(d.unison);
            ProcessContext context;
            context.inputs = d.inputs.Channels();
            context.inputCount = 5;
            context.frameCount = frames;
            Quilvane::dsp::RunModule(d.unison, context);
            Quilvane::dsp::RunModule(fresh, context);
            ASSERT_EQ(d.unison.activeVoices, fresh.activeVoices) << "block " << b;
            ASSERT_EQ(d.unison.newVoices, fresh.newVoices) << "block " << b;
            ASSERT_EQ(d.unison.stereoActive, fresh.stereoActive) << "block " << b;
            for (std::uint32_t k = 0; k < fresh.maxVoices; ++k)
                ASSERT_EQ(d.unison.ratios[k], fresh.ratios[k]) << "block " << b << " voice " << k;
            for (std::uint32_t k = 0; k < fresh.activeVoices; ++k)
                for (std::uint32_t n = 0; n < frames; ++n)
                {
                    ASSERT_EQ(d.unison.leftGains[k][n], fresh.leftGains[k][n])
                        << "block " << b << " voice " << k << " frame " << n;
                    ASSERT_EQ(d.unison.rightGains[k][n], fresh.rightGains[k][n])
                        << "block " << b << " voice " << k << " frame " << n;
                }
        };
        c.before(d);
        for (int b = 0; b < 400; ++b)
            block(c.settleFrames, b);
        c.change(d);
        block(kUnisonBlock, 400);
        c.undo(d);
        for (int b = 401; b < 800; ++b)
            block(kUnisonBlock, b);
        if (HasFatalFailure())
            return;
    }
}
} // namespace
