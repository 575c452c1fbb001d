// The compressor (static curve, limits, lookahead, detectors, meter) and the
// building blocks of the partitioned convolution: partition sets against a
// direct convolution, their feeding rules and cancellation, and the FIR head.

#include "EffectTestSupport.h"
#include "ModuleHarness.h"

#include "convolution/ConvolutionHead.h"
#include "convolution/ConvolutionTables.h"
#include "convolution/IppBuffer.h"
#include "convolution/PartitionBuffers.h"
#include "dynamics/Compressor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::dsp;
using effecttest::kRate;
using effecttest::Noise;
using effecttest::Sine;
using harness::Position;
using harness::Value;

using effecttest::Constant;

double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

/** Settings of a plain compressor: unity gains, full wet, fast attack. */
std::vector<harness::Param> Plain(float thresholdDb, float ratio, float kneeDb)
{
    return {Value(Compressor::kWet, 1.0f),
            Value(Compressor::kOutputGain, 0.0f),
            Value(Compressor::kThreshold, thresholdDb),
            Value(Compressor::kRatio, ratio),
            Value(Compressor::kKneeWidth, kneeDb),
            Value(Compressor::kAttack, 0.5f),
            Value(Compressor::kRelease, 20.0f)};
}

harness::Rendered Compress(Compressor& c, std::vector<harness::Param> params, const std::vector<float>& left,
                           const std::vector<float>& right = {}, std::vector<harness::InputSignal> extra = {})
{
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(left.size());
    setup.inputs = {{left, false}};
    if (!right.empty() || !extra.empty())
        setup.inputs.push_back({right, false});
    for (auto& e : extra)
        setup.inputs.push_back(e);
    return effecttest::RenderWith(c, params, setup);
}

// --- Compressor ---------------------------------------------------------------

TEST(Compressor, SoftKneeGivesTheStaticCurve)
{
    struct Case
    {
        float levelDb, thresholdDb, ratio, kneeDb, gainDb;
    };
    const Case cases[] = {
        {-26.0f, -20.0f, 4.0f, 12.0f, 0.0f},      {-20.0f, -20.0f, 4.0f, 12.0f, -1.125f},
        {-14.0f, -20.0f, 4.0f, 12.0f, -4.5f},     {-10.0f, -20.0f, 4.0f, 12.0f, -7.5f},
        {-17.0f, -20.0f, 4.0f, 12.0f, -2.53125f}, {-30.0f, -20.0f, 2.0f, 0.0f, 0.0f},
        {-10.0f, -20.0f, 2.0f, 0.0f, -5.0f},      {-6.0f, -30.0f, 8.0f, 0.0f, -21.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(Compressor::GainComputer(c.levelDb - c.thresholdDb, 1.0f / c.ratio - 1.0f, c.kneeDb), c.gainDb,
                    1e-4f);
        // End to end with a constant level: output over input after settling.
        Compressor comp;
        const float x = std::pow(10.0f, c.levelDb / 20.0f);
        const auto out = Compress(comp, Plain(c.thresholdDb, c.ratio, c.kneeDb), Constant(9600, x), Constant(9600, -x));
        EXPECT_NEAR(Db(out[0].back() / x), c.gainDb, 0.02) << c.levelDb << " " << c.kneeDb;
        EXPECT_NEAR(Db(-out[1].back() / x), c.gainDb, 0.02);
    }
}

TEST(Compressor, InfiniteRatioHoldsTheThresholdAndTheLimitCapsTheReduction)
{
    const float x = 0.5f;
    Compressor brick;
    auto params = Plain(-20.0f, 1.0f, 0.0f);
    params.push_back(Value(Compressor::kRatioInfinite, 1.0f));
    const auto out = Compress(brick, params, Constant(9600, x));
    EXPECT_NEAR(Db(out[0].back()), -20.0, 0.02);

    Compressor limited;
    params.push_back(Value(Compressor::kGRLimitEnable, 1.0f));
    params.push_back(Value(Compressor::kGRLimit, -6.0f));
    const auto capped = Compress(limited, params, Constant(9600, x));
    double lowest = 0.0;
    for (float y : capped[0])
        lowest = std::min(lowest, Db(y / x));
    EXPECT_NEAR(lowest, -6.0, 0.01);
    // The meter still shows the full reduction the curve asked for.
    EXPECT_NEAR(limited.GetParameterValue(Compressor::kOutGainReduction), Compressor::MeterPosition(20.0f - 6.02f),
                0.01f);
}

TEST(Compressor, MeterShowsTheReductionAndFallsBackBelowTheThreshold)
{
    EXPECT_NEAR(Compressor::MeterPosition(6.0f), 0.19f, 0.01f);
    EXPECT_NEAR(Compressor::MeterPosition(20.0f), 0.52f, 0.01f);
    EXPECT_EQ(Compressor::MeterPosition(80.0f), 1.0f);
    EXPECT_EQ(Compressor::MeterPosition(0.0f), 0.0f);

    std::vector<float> in(19200, 0.5f);
    std::fill(in.begin() + 9600, in.end(), 0.01f);
    std::vector<float> meter;
    harness::RenderSpec setup;
    setup.frames = 19200;
    setup.inputs = {{in, false}};
    setup.beforeBlock = [&](Module& m, std::uint32_t) {
        meter.push_back(static_cast<UnitModule&>(m).GetParameterValue(Compressor::kOutGainReduction));
    };
    Compressor comp;
    auto params = Plain(-20.0f, 4.0f, 0.0f);
    effecttest::RenderWith(comp, params, setup);
    // 0.5 is about 14 dB over -20: three quarters of it are taken off at ratio 4.
    const float expected = Compressor::MeterPosition(float(0.75 * (Db(0.5) + 20.0)));
    EXPECT_NEAR(meter[149], expected, 0.01f);
    EXPECT_LT(meter.back(), 0.01f);
    EXPECT_GT(meter[151], meter[155]);
}

TEST(Compressor, DryMixIsTheInputDelayedByTheLookahead)
{
    const std::vector<float> x = Noise(4800, 3);
    Compressor dry;
    auto params = Plain(-40.0f, 10.0f, 0.0f);
    params[0] = Value(Compressor::kWet, 0.0f);
    const auto a = Compress(dry, params, x, x);
    EXPECT_EQ(effecttest::MaxDifference(a[0], x), 0.0);

    Compressor ahead;
    params.push_back(Value(Compressor::kLookaheadEnable, 1.0f));
    params.push_back(Value(Compressor::kLookaheadTimeMs, 5.0f));
    const auto b = Compress(ahead, params, x, x);
    ASSERT_EQ(ahead.GetLookahead(), 240u);
    EXPECT_EQ(harness::Peak(b[0], 0, 240), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(b[0], effecttest::Delayed(x, 240)), 0.0);
    EXPECT_EQ(effecttest::MaxDifference(b[1], effecttest::Delayed(x, 240)), 0.0);
}

TEST(Compressor, LookaheadMeetsAnOnsetWithAGainAlreadyRampedDown)
{
    std::vector<float> in(9600, 0.01f);
    std::fill(in.begin() + 4000, in.end(), 1.0f);
    auto params = Plain(-20.0f, 1.0f, 0.0f);
    params.push_back(Value(Compressor::kRatioInfinite, 1.0f));
    params.push_back(Value(Compressor::kAttack, 0.01f));
    params.push_back(Value(Compressor::kRelease, 200.0f));

    Compressor plain;
    const auto a = Compress(plain, params, in);
    // Without lookahead the onset overshoots the threshold.
    EXPECT_GT(harness::Peak(a[0], 4000, 10), 0.12);

    Compressor ahead;
    params.push_back(Value(Compressor::kLookaheadEnable, 1.0f));
    params.push_back(Value(Compressor::kLookaheadTimeMs, 2.0f));
    const auto b = Compress(ahead, params, in);
    const std::size_t n = ahead.GetLookahead();
    ASSERT_EQ(n, 96u);
    // The delayed onset arrives at 4000 + n under a gain that is already
    // within two ramp steps (0.9 / n each) of the threshold's.
    EXPECT_LT(harness::Peak(b[0], 4000 + n, 2000), 0.1 + 2.0 * 0.9 / double(n));
    EXPECT_LT(harness::Peak(b[0], 4000 + n, 2000), harness::Peak(a[0], 4000, 10) - 0.01);
    // Over the n frames before it the quiet signal is lowered along a ramp.
    const float before = b[0][4000 + n - 90] / 0.01f;
    const float middle = b[0][4000 + n - 45] / 0.01f;
    const float late = b[0][4000 + n - 2] / 0.01f;
    EXPECT_GT(before, middle);
    EXPECT_GT(middle, late);
    EXPECT_NEAR(middle, 0.5f * (1.0f + 0.1f), 0.05f);
}

TEST(Compressor, LinkedStereoSharesOneGainAndIndependentChannelsDoNot)
{
    const std::vector<float> loud = Constant(9600, 0.5f);
    const std::vector<float> quiet = Constant(9600, 0.01f);
    for (float mode : {0.0f, 1.0f})
    {
        Compressor comp;
        auto params = Plain(-20.0f, 4.0f, 0.0f);
        params.push_back(Value(Compressor::kStereoMode, mode));
        const auto out = Compress(comp, params, loud, quiet);
        const double left = Db(out[0].back() / 0.5);
        const double right = Db(out[1].back() / 0.01);
        EXPECT_NEAR(left, -0.75 * (Db(0.5) + 20.0), 0.05) << mode;
        EXPECT_NEAR(right, mode == 1.0f ? left : 0.0, 0.05) << mode;
    }
}

/** The gain the plain ratio-4 compressor at -20 dB settles to for a constant
    level above the threshold. */
double SettledGain(double level = 0.5)
{
    return std::pow(10.0, -0.75 * (Db(level) + 20.0) / 20.0);
}

TEST(Compressor, OneChannelBlocksWriteTheRightOutputUnderTheLeftGain)
{
    // Processed as one channel (the stereo switch off, or no right input) the
    // right output is the right input under the left channel's gain, or the
    // left channel's result when there is no right input. The right input sits
    // at the threshold: its own detector would leave it uncut.
    struct Case
    {
        const char* name;
        float stereoSwitch;
        float linked;
        bool rightInput;
        float lookaheadMs;
        float wet;
    };
    const Case cases[] = {
        {"stereo off", 0.0f, 0.0f, true, 0.0f, 1.0f},
        {"stereo off, linked", 0.0f, 1.0f, true, 0.0f, 1.0f},
        {"stereo off, lookahead", 0.0f, 0.0f, true, 2.0f, 1.0f},
        {"stereo off, dry", 0.0f, 0.0f, true, 0.0f, 0.0f},
        {"no right input", 1.0f, 0.0f, false, 0.0f, 1.0f},
        {"no right input, linked, lookahead", 1.0f, 1.0f, false, 2.0f, 1.0f},
    };
    const std::vector<float> left = Constant(9600, 0.5f);
    const std::vector<float> right = Constant(9600, -0.1f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Compressor comp;
        auto params = Plain(-20.0f, 4.0f, 0.0f);
        params[0] = Value(Compressor::kWet, c.wet);
        params.push_back(Value(Compressor::kConfStereo, c.stereoSwitch));
        params.push_back(Value(Compressor::kStereoMode, c.linked));
        if (c.lookaheadMs > 0.0f)
        {
            params.push_back(Value(Compressor::kLookaheadEnable, 1.0f));
            params.push_back(Value(Compressor::kLookaheadTimeMs, c.lookaheadMs));
        }
        const auto out = c.rightInput ? Compress(comp, params, left, right) : Compress(comp, params, left);
        ASSERT_EQ(out.channels.size(), 2u);
        const double gain = c.wet == 1.0f ? SettledGain() : 1.0;
        const double rightIn = c.rightInput ? -0.1 : 0.5;
        EXPECT_NEAR(out[0].back() / (0.5 * gain), 1.0, 0.003);
        EXPECT_NEAR(out[1].back() / (rightIn * gain), 1.0, 0.003);
        // Both outputs are delayed alike by the lookahead.
        const std::size_t n = comp.GetLookahead();
        EXPECT_EQ(harness::Peak(out[1], 0, n), 0.0);
        EXPECT_NE(out[1][n], 0.0f);
        EXPECT_NEAR(out[1][n] / out[0][n], rightIn / 0.5, 1e-5);
    }
}

TEST(Compressor, EveryOutputFrameIsWrittenWhateverTheBuffersHeld)
{
    // The output buffers hold NaN before every block, as a buffer that still
    // carries what another module left in it; nothing of it may come through.
    struct Case
    {
        const char* name;
        bool leftInput;
        float stereoSwitch;
        float gainOnly;
        std::uint32_t frames;
        /** Expected settled output of each channel. */
        double expected[2];
    };
    const double g = SettledGain();
    const Case cases[] = {
        {"one channel", true, 0.0f, 1.0f, 64, {0.5 * g, 0.25 * g}},
        {"one channel, the base multiplies by the input", true, 0.0f, 0.0f, 64, {0.25 * g, 0.0625 * g}},
        {"stereo", true, 1.0f, 1.0f, 64, {0.5 * g, 0.25 * SettledGain(0.25)}},
        {"no left input", false, 1.0f, 1.0f, 64, {0.0, 0.0}},
        {"blocks longer than prepared", true, 0.0f, 1.0f, 128, {0.5 * g, 0.25 * g}},
    };
    constexpr std::uint32_t kPrepared = 64;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Compressor comp;
        for (const harness::Param& p : Plain(-20.0f, 4.0f, 0.0f))
            effecttest::ApplyPlain(comp, p);
        effecttest::ApplyPlain(comp, Value(Compressor::kConfStereo, c.stereoSwitch));
        effecttest::ApplyPlain(comp, Position(Compressor::kConfOnlyComputeGain, c.gainOnly));
        comp.Prepare(kPrepared, kRate);

        std::vector<float> in0(c.frames, 0.5f), in1(c.frames, 0.25f), out0(c.frames), out1(c.frames);
        float* inputs[8] = {c.leftInput ? in0.data() : nullptr, in1.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        ProcessContext context = ProcessContext().WithChannels(inputs, 8, outputs, 2);
        context.frameCount = c.frames;
        std::size_t nonFinite = 0;
        for (int block = 0; block < 150; ++block)
        {
            std::fill(out0.begin(), out0.end(), std::nanf(""));
            std::fill(out1.begin(), out1.end(), std::nanf(""));
            ASSERT_TRUE(RunModule(comp, context));
            for (const std::vector<float>* out : {&out0, &out1})
                for (const float y : *out)
                    nonFinite += std::isfinite(y) ? 0 : 1;
        }
        EXPECT_EQ(nonFinite, 0u);
        const std::vector<float>* outs[2] = {&out0, &out1};
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            const std::vector<float>& out = *outs[ch];
            if (c.expected[ch] == 0.0)
                EXPECT_EQ(harness::Peak(out, 0, out.size()), 0.0) << ch;
            else
                EXPECT_NEAR(out[kPrepared - 1] / c.expected[ch], 1.0, 0.003) << ch;
            // Frames beyond the prepared block size are silent.
            if (c.frames > kPrepared)
            {
                EXPECT_EQ(harness::Peak(out, kPrepared, c.frames - kPrepared), 0.0) << ch;
            }
        }
    }
}

TEST(Compressor, SideChainDrivesTheDetectorAndAMissingKeyIsSilence)
{
    const std::vector<float> quiet = Constant(9600, 0.05f);
    const std::vector<float> key = Constant(9600, 1.0f);
    auto params = Plain(-20.0f, 1.0f, 0.0f);
    params.push_back(Value(Compressor::kRatioInfinite, 1.0f));
    params.push_back(Value(Compressor::kSideChain, 1.0f));
    params.push_back(Value(Compressor::kConfStereo, 0.0f));

    Compressor keyed;
    const auto a =
        Compress(keyed, params, quiet, quiet, {{{}, false}, {{}, false}, {{}, false}, {{}, false}, {key, false}});
    // The key is 20 dB over the threshold: the quiet audio is cut by 20 dB.
    EXPECT_NEAR(Db(a[0].back() / 0.05), -20.0, 0.05);

    // No side-chain buffer: the key is silence, so even loud audio (14 dB over
    // the threshold) passes uncut.
    Compressor unkeyed;
    const auto b = Compress(unkeyed, params, Constant(9600, 0.5f));
    EXPECT_NEAR(Db(b[0].back() / 0.5), 0.0, 0.01);
    EXPECT_EQ(unkeyed.GetParameterValue(Compressor::kOutGainReduction), 0.0f);
    // A key on input 6 only, with stereo audio: the single detector drives both.
    Compressor single;
    auto stereoParams = params;
    stereoParams.back() = Value(Compressor::kConfStereo, 1.0f);
    const auto c = Compress(single, stereoParams, quiet, quiet,
                            {{{}, false}, {{}, false}, {{}, false}, {{}, false}, {key, false}});
    EXPECT_NEAR(Db(c[0].back() / 0.05), -20.0, 0.05);
    EXPECT_NEAR(Db(c[1].back() / 0.05), -20.0, 0.05);
}

TEST(Compressor, MakeupRestoresPartOfTheReductionAndLevelSmoothingFollowsPeaks)
{
    Compressor comp;
    auto params = Plain(-20.0f, 1.0f, 0.0f);
    params.push_back(Value(Compressor::kRatioInfinite, 1.0f));
    params.push_back(Value(Compressor::kMakeup, 1.0f));
    const auto out = Compress(comp, params, Constant(4800, 0.5f));
    EXPECT_NEAR(Db(comp.GetMakeupGain()), 0.70711 * 20.0, 0.01);
    EXPECT_NEAR(Db(out[0].back()), -20.0 + 0.70711 * 20.0, 0.05);

    // A 1 kHz tone 10 dB over the threshold: with a 0.1 ms level attack the
    // detector holds the peaks and the reduction matches the constant case.
    Compressor smooth;
    auto p2 = Plain(-20.0f, 2.0f, 0.0f);
    p2.push_back(Value(Compressor::kLevelMeasureSmoothAR, 1.0f));
    p2.push_back(Value(Compressor::kLevelMeasureAtMs, 0.1f));
    p2.push_back(Value(Compressor::kLevelMeasureReMs, 50.0f));
    p2.push_back(Value(Compressor::kRelease, 200.0f));
    const auto tone = Compress(smooth, p2, Sine(9600, 1000.0, 0.31622776f));
    EXPECT_NEAR(Db(harness::Peak(tone[0], 8000) / 0.31622776), -5.0, 0.3);
    EXPECT_NEAR(smooth.GetReductionDb(0), 5.0f, 0.3f);
}

TEST(Compressor, ParameterTableLinksAndTheBaseOutputStage)
{
    Compressor comp;
    ASSERT_EQ(comp.GetNumParameters(), 23u);
    const char* names[] = {"ConfOnlyComputeGain",
                           "Wet",
                           "InGainCompensated",
                           "InputGain",
                           "OutputGain",
                           "Attack",
                           "Release",
                           "Threshold",
                           "Ratio",
                           "RatioInfinite",
                           "KneeWidth",
                           "Makeup",
                           "StereoMode",
                           "OutGainReduction",
                           "LevelMeasureSmoothAR",
                           "LevelMeasureAtMs",
                           "LevelMeasureReMs",
                           "LookaheadEnable",
                           "LookaheadTimeMs",
                           "ConfStereo",
                           "SideChain",
                           "GRLimitEnable",
                           "GRLimit"};
    for (std::uint32_t i = 0; i < 23; ++i)
    {
        std::string name;
        comp.GetParameterName(i, name);
        EXPECT_EQ(name, std::string("Compressor_") + names[i]);
    }
    std::string beyond;
    comp.GetParameterName(23, beyond);
    EXPECT_TRUE(beyond.empty());
    EXPECT_EQ(comp.GetParameterValue(Compressor::kGRLimit), -140.0f);
    EXPECT_NEAR(comp.GetParameterValue(Compressor::kLevelMeasureAtMs), 0.1f, 1e-6f);

    // The attack link: a slow attack leaves most of the reduction still to
    // come after 10 ms, a fast one has it all.
    auto reductionAfter = [](float attackMs) {
        Compressor c;
        auto params = Plain(-20.0f, 4.0f, 0.0f);
        params.push_back(Value(Compressor::kAttack, attackMs));
        Compress(c, params, Constant(480, 0.5f));
        return c.GetReductionDb(0);
    };
    const float settled = float(0.75 * (Db(0.5) + 20.0));
    EXPECT_NEAR(reductionAfter(0.5f), settled, 0.01f);
    EXPECT_LT(reductionAfter(100.0f), 0.2f * settled);

    // With ConfOnlyComputeGain off the base multiplies what the module wrote
    // by the input (the module's output is then read as a gain).
    Compressor gainOnly;
    auto params = Plain(-80.0f, 1.0f, 0.0f);
    params.push_back(Position(Compressor::kConfOnlyComputeGain, 0.0f));
    const auto out = Compress(gainOnly, params, Constant(480, 0.5f));
    EXPECT_FALSE(gainOnly.OnlyComputesGain());
    EXPECT_NEAR(out[0].back(), 0.25f, 1e-5f);
}

// --- Convolution building blocks ------------------------------------------------

/** A decaying noise impulse response. */
std::vector<float> RandomImpulse(std::size_t length, std::uint32_t seed)
{
    std::vector<float> h = Noise(length, seed);
    for (std::size_t i = 0; i < length; ++i)
        h[i] *= std::exp(-3.0f * float(i) / float(length));
    return h;
}

/** y = x * h over x's length, in double precision. */
std::vector<double> DirectConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t k = 0; k < h.size() && k <= i; ++k)
            y[i] += double(h[k]) * double(x[i - k]);
    return y;
}

/** Feeds x to a partition set in blocks and adds every output block at its
    stamp into y. */
void FeedAll(FDL& fdl, const std::vector<float>& x, std::size_t block, std::vector<double>& y)
{
    std::vector<float> out(fdl.partitionLength);
    for (std::size_t start = 0; start < x.size(); start += block)
    {
        const std::size_t n = std::min(block, x.size() - start);
        ASSERT_TRUE(FeedPartition(fdl, n, x.data() + start));
        if (fdl.Unread() == fdl.partitionLength)
        {
            const std::uint64_t stamp = fdl.outputStamp;
            ASSERT_TRUE(fdl.TakeOutput(out.data(), fdl.partitionLength));
            for (std::size_t k = 0; k < out.size() && stamp + k < y.size(); ++k)
                y[stamp + k] += out[k];
        }
    }
}

double RelativeDifference(const std::vector<double>& a, const std::vector<double>& b, std::size_t end)
{
    double worst = 0.0, peak = 0.0;
    for (std::size_t i = 0; i < end; ++i)
    {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
        peak = std::max(peak, std::fabs(b[i]));
    }
    return worst / peak;
}

TEST(ConvolutionPartitions, HeadAndPartitionSetsEqualADirectConvolution)
{
    // Head of 256 taps, then 2 partitions of 256 and 3 of 1024: 3840 samples.
    const std::vector<float> h = RandomImpulse(3700, 99);
    const std::vector<float> x = Noise(12288, 5);
    std::vector<double> y(x.size(), 0.0);

    ConvolutionHead head;
    SetupHead(head, 256, true);
    LoadHeadTaps(head, 0, h.data(), 256);
    std::vector<float> headOut(x.size());
    for (std::size_t start = 0; start < x.size(); start += 64)
    {
        float* in[1] = {const_cast<float*>(x.data() + start)};
        float* out[1] = {headOut.data() + start};
        ProcessContext block;
        block = block.WithChannels(in, 1, out, 1);
        block.frameCount = 64;
        ASSERT_TRUE(ProcessHead(head, block));
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = headOut[i];

    for (std::size_t block : {64u, 256u})
    {
        std::vector<double> total = y;
        FDL small, large;
        InitPartition(small, h.size(), h.data(), 256, 2, 256);
        InitPartition(large, h.size(), h.data(), 1024, 3, 768);
        FeedAll(small, x, block, total);
        FeedAll(large, x, block, total);
        EXPECT_LT(RelativeDifference(total, DirectConvolution(x, h), x.size()), 1e-5) << block;
    }
}

TEST(ConvolutionPartitions, SetUpCoversTheImpulseSlice)
{
    const std::vector<float> h = RandomImpulse(3000, 7);
    FDL fdl;
    InitPartition(fdl, h.size(), h.data(), 1024, 4, 0);
    ASSERT_EQ(fdl.impulseSpectra.size(), 4u);
    EXPECT_EQ(fdl.fftLength, 2048u);
    EXPECT_EQ(fdl.newestIndex, 3u);
    EXPECT_EQ(fdl.fillPosition, 1024u);
    EXPECT_EQ(fdl.readPosition, 1024u);
    for (std::uint8_t flag : fdl.emptyFlags)
        EXPECT_EQ(flag, 1);
    // Back to the time domain: partitions 0 and 1 hold 1024 samples, 2 holds
    // 952, and 3 is silent.
    const std::size_t filled[4] = {1024, 1024, 952, 0};
    for (std::size_t i = 0; i < 4; ++i)
    {
        IppBuffer t(fdl.impulseSpectra[i]);
        fdl.transform.InverseInPlace(t.data());
        for (std::size_t k = 0; k < 2048; ++k)
        {
            const float expected = k < filled[i] ? h[1024 * i + k] : 0.0f;
            ASSERT_NEAR(t.data()[k], expected, 1e-6f) << i << " " << k;
        }
    }

    // An offset beyond the impulse: silence.
    FDL beyond;
    InitPartition(beyond, h.size(), h.data(), 256, 2, 5000);
    std::vector<double> y(2048, 0.0);
    FeedAll(beyond, Noise(2048, 1), 256, y);
    for (double v : y)
        ASSERT_EQ(v, 0.0);
}

TEST(ConvolutionPartitions, FeedsProduceABlockPerPartitionAndRefuseTooMuch)
{
    const std::vector<float> h = RandomImpulse(1024, 3);
    const std::vector<float> x = Noise(4096, 8);
    FDL fdl;
    InitPartition(fdl, h.size(), h.data(), 1024, 1, 0);

    // More than a partition: refused, nothing changes.
    EXPECT_FALSE(FeedPartition(fdl, 1025, x.data()));
    EXPECT_EQ(fdl.inputCount, 0u);
    EXPECT_EQ(fdl.fillPosition, 1024u);

    // A whole partition from a fresh set-up completes a window at once; its
    // earlier half is silence, so the block is the plain convolution.
    ASSERT_TRUE(FeedPartition(fdl, 1024, x.data()));
    EXPECT_EQ(fdl.readPosition, 0u);
    EXPECT_EQ(fdl.outputStamp, 0u);
    std::vector<float> out(1024);
    ASSERT_TRUE(fdl.TakeOutput(out.data(), 1024));
    EXPECT_FALSE(fdl.TakeOutput(out.data(), 1));
    const std::vector<double> direct = DirectConvolution(std::vector<float>(x.begin(), x.begin() + 1024), h);
    for (std::size_t k = 0; k < 1024; ++k)
        ASSERT_NEAR(out[k], direct[k], 1e-4) << k;

    // Quarter feeds: one block on every fourth call.
    FDL quarters;
    InitPartition(quarters, h.size(), h.data(), 1024, 1, 0);
    for (int call = 1; call <= 12; ++call)
    {
        ASSERT_TRUE(FeedPartition(quarters, 256, x.data() + 256 * (call - 1)));
        const bool produced = quarters.Unread() == 1024;
        EXPECT_EQ(produced, call % 4 == 0) << call;
        if (produced)
        {
            EXPECT_EQ(quarters.outputStamp, std::uint64_t(256 * call - 1024));
            quarters.TakeOutput(out.data(), 1024);
        }
    }
}

TEST(ConvolutionPartitions, CancellableFeedMatchesThePlainFeedAndStopsWhenCancelled)
{
    const std::vector<float> h = RandomImpulse(2048, 4);
    const std::vector<float> x = Noise(4096, 9);
    FDL plain, cancellable;
    InitPartition(plain, h.size(), h.data(), 512, 4, 0);
    InitPartition(cancellable, h.size(), h.data(), 512, 4, 0);
    std::atomic<std::int32_t> cancel{0};
    for (std::size_t start = 0; start < x.size(); start += 128)
    {
        ASSERT_TRUE(FeedPartition(plain, 128, x.data() + start));
        ASSERT_TRUE(FeedPartitionCancellable(cancellable, 128, x.data() + start, cancel));
        ASSERT_EQ(plain.readPosition, cancellable.readPosition);
        ASSERT_EQ(0, std::memcmp(plain.accumulator.data(), cancellable.accumulator.data(), 1024 * sizeof(float)));
    }
    cancel = 1;
    const std::uint64_t count = cancellable.inputCount;
    EXPECT_FALSE(FeedPartitionCancellable(cancellable, 128, x.data(), cancel));
    EXPECT_EQ(cancellable.inputCount, count);
    EXPECT_FALSE(FeedPartitionCancellable(cancellable, 513, x.data(), std::atomic<std::int32_t>{0}));

    // Forgetting the input keeps the impulse: the next window is that of a
    // fresh set-up.
    ClearPartitionInput(plain);
    FDL fresh;
    InitPartition(fresh, h.size(), h.data(), 512, 4, 0);
    ASSERT_TRUE(FeedPartition(plain, 512, x.data()));
    ASSERT_TRUE(FeedPartition(fresh, 512, x.data()));
    EXPECT_EQ(0, std::memcmp(plain.accumulator.data(), fresh.accumulator.data(), 1024 * sizeof(float)));
}

TEST(ConvolutionHead, MonoInputFeedsBothOutputsFromTheRightImpulse)
{
    const std::vector<float> left = RandomImpulse(100, 1);
    const std::vector<float> right = RandomImpulse(100, 2);
    const std::vector<float> x = Noise(512, 3);
    for (bool mono : {true, false})
    {
        ConvolutionHead head;
        SetupHead(head, 128, mono);
        LoadHeadTaps(head, 0, left.data(), left.size());
        LoadHeadTaps(head, 1, (mono ? left : right).data(), 100);
        std::vector<float> out0(512), out1(512);
        for (std::size_t start = 0; start < 512; start += 64)
        {
            float* in[1] = {const_cast<float*>(x.data() + start)};
            float* out[2] = {out0.data() + start, out1.data() + start};
            ProcessContext block;
            block = block.WithChannels(in, 1, out, 2);
            block.frameCount = 64;
            ProcessHead(head, block);
        }
        const auto expected0 = DirectConvolution(x, left);
        const auto expected1 = DirectConvolution(x, mono ? left : right);
        for (std::size_t i = 0; i < 512; ++i)
        {
            ASSERT_NEAR(out0[i], expected0[i], 1e-5) << i;
            ASSERT_NEAR(out1[i], expected1[i], 1e-5) << i;
        }
        if (mono)
        {
            EXPECT_EQ(0, std::memcmp(out0.data(), out1.data(), 512 * sizeof(float)));
        }
    }
}

TEST(IppBuffer, OwnsCopiesAndMultipliesSpectra)
{
    IppBuffer empty;
    IppBuffer copyOfEmpty(empty);
    EXPECT_TRUE(copyOfEmpty.empty());
    EXPECT_EQ(IppBuffer(0).size(), 0u);

    // 2N + 4 floats for N = 2: three complex values and one of padding.
    IppBuffer a(8), b(8), out(8);
    const float av[8] = {1, 2, 3, -1, 0.5f, 0.25f, 7, 7};
    const float bv[8] = {2, 1, -1, 4, 2, -2, 0, 0};
    std::memcpy(a.data(), av, sizeof av);
    std::memcpy(b.data(), bv, sizeof bv);
    ComplexMultiply(a, b, out);
    const float expected[8] = {0, 5, 1, 13, 1.5f, -0.5f, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(out.data()[k], expected[k]) << k;
    ComplexMultiplyAdd(a, b, out);
    EXPECT_FLOAT_EQ(out.data()[3], 26.0f);

    IppBuffer copy(a);
    copy.data()[0] = 42.0f;
    EXPECT_EQ(a.data()[0], 1.0f);
    IppBuffer::Free(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.size(), 0u);
}

TEST(ConvolutionTables, PartitionPlanAndParameterNames)
{
    EXPECT_EQ(kConvolutionPartitionSizes[0].length, 1024u);
    EXPECT_EQ(kConvolutionPartitionSizes[1].maxCount, 8u);
    EXPECT_EQ(kConvolutionPartitionSizes[2].workerGroup, 1);
    EXPECT_EQ(kConvolutionPartitionSizes[3].length, 65536u);
    EXPECT_EQ(std::string(kConvolutionReverbParameterNames[6]), "EngineCrossfadeDuration");
    EXPECT_EQ(std::string(kConvolutionReverbParameterNames[9]), "ImpulseFadeBehaviour");
}
} // namespace
