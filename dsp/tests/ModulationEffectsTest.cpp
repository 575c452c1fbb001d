// The modulation effects: chorus and flanger (voice structure, mix,
// feedback, sweep), and the phasers, the stereo pan and the bucket-brigade
// choruses.

#include "effects/Chorus.h"
#include "effects/Flanger.h"
#include "effects/FlangerBelLite.h"
#include "effects/Juno6Chorus.h"
#include "effects/Phaser.h"
#include "effects/PhaserFilter.h"
#include "effects/StereoPan.h"
#include "effects/SuperUnison.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Quilvane::dsp;
using harness::Position;
using harness::Value;

using namespace effecttest;

// ------------------------------------------------------------------ chorus

TEST(Chorus, DryWetZeroIsTransparentInEveryMode)
{
    const auto left = Noise(9600, 1);
    const auto right = Noise(9600, 2);
    for (float voices : {1.0f, 2.0f, 3.0f})
        for (float stereo : {0.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "voices " << voices << " stereo " << stereo);
            Chorus chorus("Chorus");
            const auto out = RenderStereo(chorus,
                                          {Value(Chorus::kDryWet, 0.0f), Value(Chorus::kVoices, voices),
                                           Value(Chorus::kStereoMode, stereo), Value(Chorus::kFeedback, 0.5f)},
                                          left, right);
            if (stereo > 0.5f)
            {
                EXPECT_LT(MaxDifference(out[0], left), 1e-6);
                EXPECT_LT(MaxDifference(out[1], right), 1e-6);
            }
            else
            {
                std::vector<float> mid(left.size());
                for (std::size_t i = 0; i < mid.size(); ++i)
                    mid[i] = (left[i] + right[i]) * 0.5f;
                EXPECT_LT(MaxDifference(out[0], mid), 1e-6);
                EXPECT_EQ(out[0], out[1]);
            }
        }
}

TEST(Chorus, FullyWetVoicesAreDelayedCopiesFiveMillisecondsApart)
{
    // Depth 0 freezes the sweep: each voice is a pure delay of 5 ms plus its
    // 5 ms step, and the voice sum is scaled by 1/sqrt(N).
    const auto input = Noise(4800, 7);
    for (int voices = 1; voices <= 3; ++voices)
    {
        SCOPED_TRACE(voices);
        Chorus chorus("Chorus");
        const auto out = RenderStereo(chorus,
                                      {Value(Chorus::kDryWet, 1.0f), Value(Chorus::kDepth, 0.0f),
                                       Value(Chorus::kDelay, 5.0f), Value(Chorus::kVoices, float(voices))},
                                      input, {});
        EXPECT_EQ(chorus.GetVoiceCount(), std::uint32_t(voices));
        std::vector<float> expected(input.size(), 0.0f);
        for (int k = 0; k < voices; ++k)
        {
            EXPECT_EQ(chorus.GetVoiceOffset(k), 240 * k);
            const auto copy = Delayed(input, std::size_t(240 + 240 * k));
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] += copy[i] / std::sqrt(float(voices));
        }
        // 5 ms is 240 samples up to float rounding; the all-pass reader's
        // tiny fraction shows only near Nyquist.
        EXPECT_LT(MaxDifference(out[0], expected), 1e-2);
        EXPECT_EQ(out[0], out[1]);
    }
}

TEST(Chorus, EqualPowerMixAndFeedbackPolarity)
{
    const std::size_t at = 1000;
    const auto input = Impulse(4800, at);
    struct Case
    {
        float mix;
        float feedback;
        float polarity;
        double dry;
        double first;
        double second;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, h, h, 0.0},
        {1.0f, 0.5f, 0.0f, 0.0, 1.0, -0.5}, // the line receives u - g y
        {1.0f, 0.5f, 1.0f, 0.0, 1.0, 0.5},  // inverted polarity: u + g y
    };
    for (const Case& c : cases)
    {
        Chorus chorus("Chorus");
        const auto out = RenderStereo(chorus,
                                      {Value(Chorus::kDryWet, c.mix), Value(Chorus::kDepth, 0.0f),
                                       Value(Chorus::kFeedback, c.feedback), Value(Chorus::kFBPolarity, c.polarity)},
                                      input, {});
        EXPECT_NEAR(out[0][at], c.dry, 1e-5);
        EXPECT_NEAR(out[0][at + 240], c.first, 1e-4);
        EXPECT_NEAR(out[0][at + 480], c.second, 1e-4);
    }
}

TEST(Chorus, TheSweepModulatesPitchAndStereoChannelsDiffer)
{
    const std::size_t frames = 96000;
    const auto input = Sine(frames, 1000.0);
    Chorus chorus("Chorus");
    const auto out =
        RenderStereo(chorus,
                     {Value(Chorus::kDryWet, 1.0f), Value(Chorus::kDepth, 2.0f), Value(Chorus::kDelay, 5.0f),
                      Value(Chorus::kFreq, 1.0f), Value(Chorus::kStereoMode, 1.0f)},
                     input, {});
    // Frequency deviation of a swept delay: f0 * depth * 2 pi * rate = 12.6 Hz.
    double low = 1e9;
    double high = 0.0;
    for (std::size_t from = 4800; from + 2400 <= frames; from += 2400)
    {
        std::vector<float> chunk(out[0].begin() + long(from), out[0].begin() + long(from + 2400));
        const double f = harness::ZeroCrossingFrequency(chunk, kRate);
        low = std::min(low, f);
        high = std::max(high, f);
    }
    EXPECT_GT(high - low, 15.0);
    EXPECT_LT(high - low, 30.0);
    EXPECT_NEAR((high + low) / 2.0, 1000.0, 3.0);
    // The right channel's LFO runs 90 degrees apart: the channels differ.
    EXPECT_GT(MaxDifference(out[0], out[1], 4800), 0.05);
}

TEST(Chorus, CutoffsGlideAndStayWhileTheirFilterIsOff)
{
    Chorus chorus("Chorus");
    std::vector<float> lowCutoffs;
    std::vector<float> highCutoffs;
    harness::RenderSpec settings;
    settings.frames = 48000 / 5;
    settings.sampleRate = kRate;
    settings.blockSize = 480; // 10 ms blocks: a full range takes 10 blocks
    settings.inputs = {{std::vector<float>(settings.frames, 0.0f), false}};
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        auto& c = static_cast<Chorus&>(m);
        if (start == 0)
        {
            c.SetParameterValue(Chorus::kLPFOn, 1.0f);
            c.SetParameterValue(Chorus::kLPFfc, 20.0f);
            c.SetParameterValue(Chorus::kHPFfc, 10000.0f);
        }
        lowCutoffs.push_back(c.GetLowPassCutoff());
        highCutoffs.push_back(c.GetHighPassCutoff());
    };
    RenderWith(chorus, {}, settings);
    lowCutoffs.push_back(chorus.GetLowPassCutoff());
    // One tenth of the span per 10 ms block, the first step in the first
    // block, down from where the high cut starts (the top).
    EXPECT_FLOAT_EQ(lowCutoffs[0], 20000.0f);
    EXPECT_NEAR(lowCutoffs[1], 20000.0f - 1998.0f, 1.0f);
    EXPECT_NEAR(lowCutoffs[2], 20000.0f - 2 * 1998.0f, 1.0f);
    EXPECT_FLOAT_EQ(lowCutoffs.back(), 20.0f);
    for (float fc : highCutoffs)
        EXPECT_FLOAT_EQ(fc, 20.0f);
}

TEST(Chorus, BothCutsStartOpenSoSwitchingOneOnKeepsTheBand)
{
    // The high cut at the top of its range, the low cut at the bottom of its.
    Chorus chorus("Chorus");
    EXPECT_FLOAT_EQ(chorus.GetParameterValue(Chorus::kLPFfc), 20000.0f);
    EXPECT_FLOAT_EQ(chorus.GetParameterValue(Chorus::kHPFfc), 20.0f);
    EXPECT_FLOAT_EQ(chorus.GetParameter(Chorus::kLPFfc), 1.0f);
    EXPECT_FLOAT_EQ(chorus.GetParameter(Chorus::kHPFfc), 0.0f);
    // The flanger's chorus keeps its high cut's start at the bottom of the
    // range the layer gives it.
    Flanger flanger;
    EXPECT_FLOAT_EQ(flanger.GetChorus().GetParameter(Chorus::kLPFfc), 0.0f);
    // Fully wet, without depth: a tone in the middle of the band keeps its
    // level with either cut switched on at its start, and with both.
    for (const auto& [low, high] :
         std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
        for (const double hz : {200.0, 1000.0, 5000.0})
        {
            SCOPED_TRACE(testing::Message() << "high cut " << low << " low cut " << high << " at " << hz << " Hz");
            Chorus wet("Chorus");
            const double gain = ToneGain(wet,
                                         {Value(Chorus::kDryWet, 1.0f), Value(Chorus::kDepth, 0.0f),
                                          Value(Chorus::kLPFOn, low), Value(Chorus::kHPFOn, high)},
                                         hz, false);
            EXPECT_GT(gain, 0.6) << "the band is cut";
            EXPECT_LT(gain, 1.1);
        }
}

// ------------------------------------------------------------------ flanger

TEST(Flanger, DefaultsAreDryWithBothFiltersOnAndFullNegativeFeedback)
{
    Flanger flanger;
    EXPECT_EQ(flanger.GetNumParameters(), 18u);
    std::string name;
    flanger.GetParameterName(Flanger::kDepthFlanger, name);
    EXPECT_EQ(name, "Flanger_DepthFlanger");
    name.clear();
    flanger.GetParameterName(Chorus::kFeedback, name);
    EXPECT_EQ(name, "Flanger_Chorus_Feedback");
    EXPECT_FLOAT_EQ(flanger.GetParameterValue(Chorus::kFeedback), -1.0f);
    EXPECT_FLOAT_EQ(flanger.GetParameterValue(Chorus::kDryWet), 0.0f);
    EXPECT_FLOAT_EQ(flanger.GetParameterValue(Chorus::kVoices), 1.0f);

    const auto input = Noise(4800, 3);
    const auto out = RenderStereo(flanger, {}, input, {});
    EXPECT_LT(MaxDifference(out[0], input), 1e-6);
    EXPECT_EQ(out[0], out[1]);
}

TEST(Flanger, OwnControlsSetTheChorusDelayAndDepthTogether)
{
    Flanger flanger;
    const auto input = Noise(960, 3);
    RenderStereo(flanger, {Position(Flanger::kMinDelay, 0.5f), Position(Flanger::kDepthFlanger, 0.75f)}, input, {});
    EXPECT_FLOAT_EQ(flanger.GetParameterValue(Chorus::kDepth), 0.75f);
    EXPECT_FLOAT_EQ(flanger.GetParameterValue(Chorus::kDelay), 1.25f);
    EXPECT_NEAR(flanger.GetChorus().GetDelayTarget(), 1.25 * 48.0, 1e-3);
    EXPECT_NEAR(flanger.GetChorus().GetDepthTarget(), 0.75 * 48.0, 1e-3);

    // More voices than the chorus has slots are clamped to its three.
    Flanger wide;
    RenderStereo(wide, {Position(Chorus::kVoices, 1.0f)}, input, {});
    EXPECT_FLOAT_EQ(wide.GetParameterValue(Chorus::kVoices), 8.0f);
    EXPECT_EQ(wide.GetChorus().GetVoiceCount(), 3u);
}

TEST(Flanger, ZeroDelayAndDepthGiveATwoSampleComb)
{
    Flanger flanger;
    const std::size_t at = 500;
    const auto out = RenderStereo(flanger,
                                  {Value(Chorus::kDryWet, 1.0f), Value(Chorus::kFeedback, 0.0f),
                                   Value(Chorus::kLPFfc, 20000.0f), Value(Chorus::kHPFfc, 20.0f)},
                                  Impulse(2000, at), {});
    std::size_t peak = 0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
        if (std::fabs(out[0][i]) > std::fabs(out[0][peak]))
            peak = i;
    EXPECT_EQ(peak, at + 2);
    EXPECT_LT(std::fabs(out[0][at]), 1e-6);
}

// ------------------------------------------------------------------ phaser

TEST(Phaser, CompensationTableEndsAndInterpolation)
{
    struct Case
    {
        float feedback;
        float gain;
    };
    const Case cases[] = {{0.0f, 1.05925f},  {0.99f, 0.2873f}, {1.0f, 0.2873f},    {1.5f, 0.2873f},
                          {-0.2f, 1.05925f}, {0.5f, 0.97499f}, {0.255f, 1.03780f}, {0.985f, 0.325190f}};
    for (const Case& c : cases)
        EXPECT_NEAR(PhaserCompensation(c.feedback), c.gain, 1e-5) << c.feedback;
}

TEST(Phaser, GainZeroIsTransparentAndGainOneMatchesTheAllPassCascade)
{
    const auto left = Noise(4800, 11);
    const auto right = Noise(4800, 12);
    for (float poles : {2.0f, 6.0f, 12.0f})
        for (float gain : {0.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << "poles " << poles << " gain " << gain);
            Phaser phaser;
            const float feedback = 0.4f;
            const auto out = RenderStereo(phaser,
                                          {Value(Phaser::kGain, gain), Value(Phaser::kFreq, 800.0f),
                                           Value(Phaser::kNPoles, poles), Value(Phaser::kFeedback, feedback)},
                                          left, right);
            EXPECT_EQ(phaser.GetStageCount(), std::uint32_t(poles));
            if (gain == 0.0f)
            {
                EXPECT_EQ(out[0], left);
                EXPECT_EQ(out[1], right);
                continue;
            }
            // Reference: the same cascade in double precision.
            const double w = 2.0 * M_PI * 800.0;
            const double a = (2.0 * kRate - w) / (w + 2.0 * kRate);
            const double t = PhaserCompensation(feedback);
            for (int c = 0; c < 2; ++c)
            {
                const auto& in = c == 0 ? left : right;
                std::vector<double> stage(12, 0.0);
                double prev = 0.0;
                double worst = 0.0;
                for (std::size_t i = 0; i < in.size(); ++i)
                {
                    const double x = in[i] + feedback * stage[std::size_t(poles) - 1];
                    double input = x;
                    double previousOfInput = prev;
                    for (std::size_t k = 0; k < std::size_t(poles); ++k)
                    {
                        const double y = (stage[k] - input) * a + previousOfInput;
                        previousOfInput = stage[k];
                        stage[k] = y;
                        input = y;
                    }
                    prev = x;
                    const double expected = (in[i] + stage[std::size_t(poles) - 1] * t) * 0.5;
                    worst = std::max(worst, std::fabs(expected - out[c][i]));
                }
                EXPECT_LT(worst, 1e-4);
            }
        }
}

TEST(Phaser, TwoStagesNotchAtTheBreakFrequency)
{
    // Two first-order all-passes turn by 180 degrees at the break frequency:
    // mixed half and half with the dry signal they nearly cancel there.
    ExpectToneGains([] { return Phaser(); }, {Value(Phaser::kGain, 1.0f), Value(Phaser::kFreq, 1000.0f)},
                    {{1000.0, 0.0, 0.05}, {60.0, 0.95, 1.1}, {16000.0, 0.95, 1.1}}, true);
}

TEST(Phaser, StereoOffsetSweepsTheChannelsApart)
{
    // With its LFO's "ControlRate" off as well: the LFO then writes a value
    // per frame, of which the phaser takes the first.
    for (const float controlRate : {1.0f, 0.0f})
        for (float spread : {0.0f, 180.0f})
        {
            SCOPED_TRACE(controlRate);
            Phaser phaser;
            phaser.GetLFO().SetParameter(IGenerator::kControlRate, controlRate);
            std::vector<float> leftCoefficients;
            std::vector<float> rightCoefficients;
            harness::RenderSpec setup;
            setup.frames = 48000;
            setup.sampleRate = kRate;
            setup.blockSize = 480;
            setup.inputs = {{Noise(48000, 5), false}, {Noise(48000, 6), false}};
            setup.beforeBlock = [&](Module& m, std::uint32_t) {
                leftCoefficients.push_back(static_cast<Phaser&>(m).GetCoefficient(0));
                rightCoefficients.push_back(static_cast<Phaser&>(m).GetCoefficient(1));
            };
            phaser.GetLFO().SetParameterValue(IGenerator::kRateUnSynced, 2.0f);
            RenderWith(phaser,
                       {Value(Phaser::kGain, 1.0f), Position(Phaser::kFreq, 0.5f), Value(Phaser::kLFOAmount, 0.5f),
                        Value(Phaser::kStereo, spread)},
                       setup);
            double spanLeft = 0.0;
            double meanProduct = 0.0;
            const double centre = phaser.CoefficientFor(phaser.GetParameterValue(Phaser::kFreq));
            for (std::size_t i = 10; i < leftCoefficients.size(); ++i)
            {
                spanLeft = std::max(spanLeft, std::fabs(leftCoefficients[i] - centre));
                meanProduct += (leftCoefficients[i] - centre) * (rightCoefficients[i] - centre);
            }
            EXPECT_GT(spanLeft, 0.01) << spread;
            if (spread == 0.0f)
            {
                EXPECT_EQ(leftCoefficients, rightCoefficients);
            }
            else
            {
                EXPECT_LT(meanProduct, 0.0);
            }
        }
}

// ------------------------------------------------------------ phaser filter

TEST(PhaserFilter, SumsInputAndCascadeScaledByHalfTheCompensation)
{
    // Feedback 0, two stages at 1 kHz: a notch there, unity-ish far away.
    ExpectToneGains([] { return PhaserFilter(); }, {Value(PhaserFilter::kFreq, 1000.0f)},
                    {{1000.0, 0.0, 0.05}, {50.0, 1.0, 1.07}, {15000.0, 1.0, 1.07}}, false);
    // Mono: the right output keeps what it held (the harness zeroes it).
    PhaserFilter mono;
    const auto out = RenderStereo(mono, {}, Noise(960, 3), Noise(960, 4));
    EXPECT_GT(harness::Peak(out[0]), 0.01);
    EXPECT_EQ(harness::Peak(out[1]), 0.0);
}

TEST(PhaserFilter, StereoStartsTheRightChannelFromTheLeftState)
{
    // Switched to stereo mid-stream with the same signal on both inputs,
    // the right channel continues exactly as the left one: no transient.
    PhaserFilter filter;
    const auto tone = Sine(9600, 440.0);
    harness::RenderSpec settings;
    settings.frames = 9600;
    settings.inputs = {{tone, false}, {tone, false}};
    settings.beforeBlock = [](Module& m, std::uint32_t start) {
        if (start == 4800)
            m.SetParameter(PhaserFilter::kStereo, 1.0f);
    };
    const auto out =
        RenderWith(filter, {Value(PhaserFilter::kFeedback, 0.5f), Value(PhaserFilter::kNPoles, 6.0f)}, settings);
    EXPECT_EQ(harness::Peak(out[1], 0, 4800), 0.0);
    for (std::size_t i = 4800; i < 9600; ++i)
        ASSERT_EQ(out[0][i], out[1][i]) << i;
}

// --------------------------------------------------------------- stereo pan

TEST(StereoPan, GainLawsAtTheirReferencePoints)
{
    struct Case
    {
        std::int32_t law;
        bool invert;
        float amount;
        float lfo;
        float pan;
        float gain;
    };
    const Case cases[] = {
        {0, false, 0.0f, 0.7f, 0.0f, 1.0f},  {1, false, 0.0f, 0.7f, 0.0f, 1.0f},  // centre: unity
        {0, false, 0.0f, 0.0f, -1.0f, 0.0f}, {0, false, 0.0f, 0.0f, 1.0f, 2.0f},  // pan +1, law 0
        {1, false, 0.0f, 0.0f, -1.0f, 0.0f}, {1, false, 0.0f, 0.0f, 1.0f, 1.0f},  // pan +1, law 1
        {0, false, 0.5f, 1.0f, 0.0f, 1.5f},  {0, true, 0.5f, 1.0f, 0.0f, 0.5f},   // invert swaps
        {1, false, 1.0f, 1.0f, 0.0f, 1.0f},  {1, false, 1.0f, -1.0f, 0.0f, 0.0f}, // full sweep, law 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StereoPan::Gain(c.law, c.invert, c.amount, c.lfo, c.pan), c.gain, 1e-5)
            << c.law << " " << c.invert << " " << c.amount << " " << c.lfo << " " << c.pan;
}

TEST(StereoPan, StaticPanAndSweep)
{
    const auto left = Noise(9600, 41);
    const auto right = Noise(9600, 42);
    {
        StereoPan pan;
        const auto out = RenderStereo(pan, {}, left, right);
        EXPECT_LT(MaxDifference(out[0], left), 1e-6);
        EXPECT_LT(MaxDifference(out[1], right), 1e-6);
    }
    {
        StereoPan pan;
        const auto out =
            RenderStereo(pan, {Value(StereoPan::kPan, 1.0f), Value(StereoPan::kAmount, 1.0f)}, left, right);
        // Hard right: the sweep depth is 0 there.
        EXPECT_LT(harness::Peak(out[0]), 1e-6);
        for (std::size_t i = 0; i < right.size(); i += 7)
            ASSERT_NEAR(out[1][i], 2.0f * right[i], 1e-5) << i;
    }
    {
        // A sweep moves the level of each side over time.
        StereoPan pan;
        pan.GetLFO().SetParameterValue(IGenerator::kRateUnSynced, 2.0f);
        const auto tone = Sine(48000, 500.0);
        const auto out = RenderStereo(pan, {Value(StereoPan::kAmount, 1.0f)}, tone, tone);
        double low = 1e9;
        double high = 0.0;
        for (std::size_t from = 0; from + 960 <= 48000; from += 960)
        {
            const double level = harness::Rms(out[0], from, 960);
            low = std::min(low, level);
            high = std::max(high, level);
        }
        EXPECT_GT(high / std::max(low, 1e-9), 4.0);
    }
}

TEST(StereoPan, LowMonoKeepsTheBassCentred)
{
    // A 40 Hz tone stays on both sides unchanged by a hard pan; a 2 kHz
    // tone is panned away from the left.
    const std::size_t frames = 24000;
    const auto bass = Sine(frames, 40.0);
    const auto treble = Sine(frames, 2000.0);
    StereoPan pan;
    const auto outBass =
        RenderStereo(pan, {Value(StereoPan::kPan, 1.0f), Position(StereoPan::kLoMono, 1.0f)}, bass, bass);
    EXPECT_NEAR(harness::Rms(outBass[0], 12000) / harness::Rms(bass, 12000), 1.0, 0.1);
    EXPECT_LT(MaxDifference(outBass[0], outBass[1], 12000), 0.2 * harness::Peak(bass));
    StereoPan pan2;
    const auto outTreble =
        RenderStereo(pan2, {Value(StereoPan::kPan, 1.0f), Position(StereoPan::kLoMono, 1.0f)}, treble, treble);
    EXPECT_LT(harness::Rms(outTreble[0], 12000) / harness::Rms(treble, 12000), 0.05);
}

// ---------------------------------------------------------- flanger model

TEST(FlangerBelLite, ClockSpansItsRangeAndTheKernelJoins)
{
    struct Case
    {
        float cv;
        float hz;
    };
    const Case cases[] = {{-0.625f, 45600.0f}, {-5.0f, 45600.0f}, {8.0f, 1.64e6f}, {20.0f, 1.64e6f}};
    for (const Case& c : cases)
        EXPECT_NEAR(FlangerBelLite::ClockFrequency(c.cv), c.hz, c.hz * 0.01) << c.cv;
    EXPECT_LT(FlangerBelLite::ClockFrequency(2.0f), FlangerBelLite::ClockFrequency(3.0f));
    // The staircase kernel is continuous at 1 and ends at 0 at 2.
    using Bbd = BucketBrigade;
    EXPECT_NEAR(Bbd::Kernel(0.99999f), Bbd::Kernel(1.0f), 1e-4);
    EXPECT_NEAR(Bbd::Kernel(1.99999f), 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(Bbd::Kernel(0.0f), -0.5f);
    EXPECT_EQ(FlangerBelLite::SyncTable().size(), 28u);
}

TEST(FlangerBelLite, DryAtZeroWetAndSilentOnSilence)
{
    const auto left = Sine(9600, 300.0);
    const auto right = Sine(9600, 700.0);
    FlangerBelLite flanger;
    const auto out = RenderStereo(flanger, {}, left, right);
    for (std::size_t i = 0; i < left.size(); i += 13)
    {
        ASSERT_NEAR(out[0][i], 0.998366 * left[i], 1e-4) << i;
        ASSERT_NEAR(out[1][i], 0.998366 * right[i], 1e-4) << i;
    }
    FlangerBelLite quiet;
    const auto silent = RenderStereo(quiet, {Value(FlangerBelLite::kMixWet, 1.0f)}, std::vector<float>(48000, 0.0f),
                                     std::vector<float>(48000, 0.0f));
    EXPECT_LT(harness::Peak(silent[0], 24000), 1e-3);
    EXPECT_LT(harness::Peak(silent[1], 24000), 1e-3);
}

TEST(FlangerBelLite, WetPathIsADelayedCopyAndStaysBounded)
{
    // Fully wet, no sweep, manual at its top: the shortest delay. The wet
    // output is a filtered, delayed copy of a tone (a fraction of a ms).
    const auto tone = Sine(24000, 500.0);
    FlangerBelLite flanger;
    const auto out = RenderStereo(flanger, {Value(FlangerBelLite::kMixWet, 1.0f)}, tone, tone);
    const double ratio = harness::Rms(out[0], 12000) / harness::Rms(tone, 12000);
    EXPECT_GT(ratio, 0.3);
    EXPECT_LT(ratio, 3.0);
    EXPECT_EQ(out[0], out[1]);

    // Full regeneration with a hot input never leaves -10..10.
    FlangerBelLite hot;
    const auto loud = Sine(24000, 200.0, 8.0f);
    const auto driven = RenderStereo(hot,
                                     {Value(FlangerBelLite::kMixWet, 1.0f), Value(FlangerBelLite::kRegen, 1.0f),
                                      Value(FlangerBelLite::kAutoDepth, 5.45f)},
                                     loud, loud);
    ASSERT_TRUE(harness::AllFinite(driven[0]));
    EXPECT_LE(harness::Peak(driven[0]), 10.0);
}

TEST(FlangerBelLite, ReverseModSweepsTheRightClockTheOtherWay)
{
    for (float reverse : {0.0f, 1.0f})
    {
        FlangerBelLite flanger;
        flanger.GetLFO().SetParameterValue(IGenerator::kRateUnSynced, 2.0f);
        std::vector<float> left;
        std::vector<float> right;
        harness::RenderSpec settings;
        settings.frames = 48000;
        settings.inputs = {{Noise(48000, 3), false}, {Noise(48000, 4), false}};
        settings.beforeBlock = [&](Module& m, std::uint32_t) {
            left.push_back(static_cast<FlangerBelLite&>(m).GetClock(0));
            right.push_back(static_cast<FlangerBelLite&>(m).GetClock(1));
        };
        RenderWith(flanger,
                   {Value(FlangerBelLite::kAutoDepth, 4.0f), Value(FlangerBelLite::kReverseMod, reverse),
                    Value(FlangerBelLite::kAutoRateUnSync, 2.0f)},
                   settings);
        double covariance = 0.0;
        double meanL = 0.0;
        double meanR = 0.0;
        for (std::size_t i = 10; i < left.size(); ++i)
        {
            meanL += std::log(left[i]);
            meanR += std::log(right[i]);
        }
        meanL /= double(left.size() - 10);
        meanR /= double(right.size() - 10);
        for (std::size_t i = 10; i < left.size(); ++i)
            covariance += (std::log(left[i]) - meanL) * (std::log(right[i]) - meanR);
        if (reverse > 0.5f)
            EXPECT_LT(covariance, 0.0);
        else
            EXPECT_GT(covariance, 0.0);
    }
}

// -------------------------------------------------------------- Juno chorus

TEST(Juno6Chorus, ModesSetTheirDelaySweeps)
{
    struct Case
    {
        std::vector<harness::Param> params;
        double shortestMs;
        double longestMs;
    };
    const Case cases[] = {
        {{Value(Juno6Chorus::kModeSelector, 0.0f)}, 1.0753, 5.5108},
        {{Value(Juno6Chorus::kModeSelector, 1.0f)}, 1.0753, 5.5108},
        {{Value(Juno6Chorus::kModeSelector, 2.0f)}, 3.0156, 3.4739},
        {{Value(Juno6Chorus::kModeSelector, 3.0f)}, 1.0756, 5.5106},
        {{Value(Juno6Chorus::kModeSelector, 3.0f), Value(Juno6Chorus::kDepthMs, 10.0f)}, 0.1, 10.1},
    };
    for (const Case& c : cases)
    {
        Juno6Chorus juno(false, 512);
        RenderStereo(juno, c.params, std::vector<float>(256, 0.0f), {});
        EXPECT_NEAR(juno.GetShortestDelay() * 1000.0, c.shortestMs, 1e-3);
        EXPECT_NEAR(juno.GetLongestDelay() * 1000.0, c.longestMs, 1e-3);
    }
}

TEST(Juno6Chorus, SilenceStaysSilentAndTheMixLaws)
{
    Juno6Chorus quiet(false, 512);
    const auto silent =
        RenderStereo(quiet, {Value(Juno6Chorus::kWetMixKnobOn, 1.0f), Value(Juno6Chorus::kWetMix, 1.0f)},
                     std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f));
    EXPECT_LT(harness::Peak(silent[0]), 1e-6);
    EXPECT_LT(harness::Peak(silent[1]), 1e-6);

    const auto left = Sine(9600, 300.0);
    const auto right = Sine(9600, 450.0);
    Juno6Chorus dryOnly(false, 512);
    const auto dry = RenderStereo(
        dryOnly, {Value(Juno6Chorus::kWetMixKnobOn, 1.0f), Value(Juno6Chorus::kOutputGainLin, 2.0f)}, left, right);
    for (std::size_t i = 0; i < left.size(); i += 11)
        ASSERT_NEAR(dry[0][i], 2.0f * left[i], 1e-5) << i;

    Juno6Chorus wetOnly(false, 512);
    const auto wet = RenderStereo(wetOnly, {Value(Juno6Chorus::kWetMixKnobOn, 1.0f), Value(Juno6Chorus::kWetMix, 1.0f)},
                                  left, right);
    Juno6Chorus fixed(false, 512);
    const auto sum = RenderStereo(fixed, {Value(Juno6Chorus::kWetMix, 0.3f)}, left, right);
    EXPECT_GT(harness::Rms(wet[0], 4800), 0.1);
    for (int c = 0; c < 2; ++c)
    {
        const auto& in = c == 0 ? left : right;
        for (std::size_t i = 0; i < in.size(); i += 11)
            ASSERT_NEAR(sum[c][i], 0.70795f * (wet[c][i] + in[i]), 1e-4) << c << " " << i;
    }
}

// ------------------------------------------------------------ super unison

TEST(SuperUnison, VoiceCountsRatesAndGains)
{
    struct Case
    {
        float voices;
        float rate;
        float gain;
    };
    const Case cases[] = {{1.0f, 0.6f, 1.0f}, {5.0f, 0.6f, 0.546872735f}, {8.0f, 1.0f, 0.458502024f}};
    const double blockSeconds = 64.0 / kRate;
    for (const Case& c : cases)
    {
        SuperUnison unison("SuperUnison");
        RenderStereo(unison, {Value(SuperUnison::kVoices, c.voices), Value(SuperUnison::kRate, c.rate)}, Noise(256, 1),
                     Noise(256, 2));
        EXPECT_EQ(unison.GetVoiceCount(), std::uint32_t(c.voices));
        EXPECT_FLOAT_EQ(unison.GetGain(), c.gain);
        EXPECT_NEAR(unison.GetIncrement(0, 0), c.rate * blockSeconds, 1e-7);
        EXPECT_NEAR(unison.GetIncrement(1, 0), 1.0404041 * c.rate * blockSeconds, 1e-7);
        if (c.voices == 8.0f)
        {
            EXPECT_NEAR(unison.GetIncrement(0, 7), 1.82399 * blockSeconds, 1e-7);
        }
    }
}

TEST(SuperUnison, WetZeroIsDryAndWetOneHasNoDirectPath)
{
    const auto left = Noise(9600, 5);
    const auto right = Noise(9600, 6);
    SuperUnison dry("SuperUnison");
    const auto outDry = RenderStereo(dry, {Value(SuperUnison::kWet, 0.0f)}, left, right);
    EXPECT_LT(MaxDifference(outDry[0], left), 1e-6);
    EXPECT_LT(MaxDifference(outDry[1], right), 1e-6);

    // Every voice is delayed by at least one sample: an impulse is absent
    // from the fully wet output at its own sample.
    SuperUnison wet("SuperUnison");
    const auto impulse = Impulse(9600, 4800);
    const auto outWet =
        RenderStereo(wet, {Value(SuperUnison::kWet, 1.0f), Value(SuperUnison::kHPFCutoff, 10.0f)}, impulse, impulse);
    EXPECT_LT(std::fabs(outWet[0][4800]), 1e-6);
    EXPECT_GT(harness::Peak(outWet[0], 4801, 1000), 0.01);
    ASSERT_TRUE(harness::AllFinite(outWet[1]));
}

TEST(SuperUnison, HighPassCutoffCrossesItsRangeInFiftyMilliseconds)
{
    SuperUnison unison("SuperUnison");
    std::vector<float> cutoffs;
    harness::RenderSpec settings;
    settings.frames = 4800;
    settings.inputs = {{Noise(4800, 1), false}, {Noise(4800, 2), false}};
    settings.beforeBlock = [&](Module& m, std::uint32_t start) {
        auto& u = static_cast<SuperUnison&>(m);
        // After the first (reset) block, which takes the values at once.
        if (start == 64)
            u.SetParameterValue(SuperUnison::kHPFCutoff, 2000.0f);
        if (start >= 64)
            cutoffs.push_back(u.GetHighPassCutoff());
    };
    RenderWith(unison, {Value(SuperUnison::kHPFCutoff, 10.0f)}, settings);
    // 50 ms at 48 kHz is 37.5 blocks of 64: still below the target at block 36.
    ASSERT_GT(cutoffs.size(), 45u);
    EXPECT_LT(cutoffs[36], 2000.0f);
    EXPECT_FLOAT_EQ(cutoffs[45], 2000.0f);
    EXPECT_GT(cutoffs[10], 10.0f);
}
