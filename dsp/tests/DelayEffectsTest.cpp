// The echo effects: the stereo delay (echo times, levels, sync, clamps,
// modes, mix and glides) and the other delays built on the same line.

#include "effects/Delay.h"
#include "effects/OctaverDelay.h"
#include "effects/PitchShiftDelay.h"
#include "effects/SpaceEchoLite.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quilvane::dsp;
using harness::Position;
using harness::Value;

using namespace effecttest;

namespace
{

/** Where test clicks start: after the first parameter glides have settled. */
constexpr std::size_t kClickAt = 2400;

/** A short band-limited click (a 2 kHz Hann-shaped burst of 1 ms) at `at`. */
std::vector<float> Click(std::size_t frames, std::size_t at = kClickAt)
{
    std::vector<float> x(frames, 0.0f);
    const std::size_t n = 48;
    for (std::size_t i = 0; i < n && at + i < frames; ++i)
        x[at + i] = float(harness::Hann(i, n) * std::sin(2.0 * M_PI * 2000.0 * double(i) / kRate));
    return x;
}

/** Energy of x in [from, from + count). */
double Energy(const std::vector<float>& x, std::size_t from, std::size_t count)
{
    double e = 0.0;
    for (std::size_t i = from; i < from + count && i < x.size(); ++i)
        e += double(x[i]) * x[i];
    return e;
}

/** Silent stereo blocks of 64 driven by hand at a chosen tempo. */
struct SilentBlocks
{
    std::vector<float> in = std::vector<float>(64, 0.0f);
    std::vector<float> left = std::vector<float>(64, 0.0f);
    std::vector<float> right = std::vector<float>(64, 0.0f);
    float* ins[10] = {in.data(), in.data()};
    float* outs[2] = {left.data(), right.data()};

    void Run(Module& m, float tempo, int blocks)
    {
        ProcessContext context;
        context.inputs = ins;
        context.inputCount = 10;
        context.outputs = outs;
        context.outputCount = 2;
        context.frameCount = 64;
        context.tempo = tempo;
        for (int b = 0; b < blocks; ++b)
            RunModule(m, context);
    }
};

std::vector<harness::Param> OpenEchoPath()
{
    return {Value(Delay::kHPFreq, 20.0f), Value(Delay::kLPFreq, 20000.0f)};
}
} // namespace

TEST(Delay, EchoesRepeatAtTheDelayTimeEachAboutSixDecibelsLower)
{
    Delay delay("Delay");
    auto params = OpenEchoPath();
    params.push_back(Value(Delay::kDelayTimeMs, 250.0f));
    params.push_back(Value(Delay::kFeedback, 0.5f));
    params.push_back(Value(Delay::kWet, 1.0f));
    const std::size_t frames = std::size_t(kRate);
    const auto input = Click(frames);
    const auto out = RenderStereo(delay, params, input, input);

    const std::size_t inputPeak = PeakIndex(input, kClickAt, 100);
    // Fully wet: the click itself is gone.
    EXPECT_LT(harness::Peak(out[0], kClickAt - 100, 2000), 1e-6);
    double previous = Energy(input, kClickAt, 100);
    std::size_t previousPeak = inputPeak;
    for (int echo = 1; echo <= 3; ++echo)
    {
        SCOPED_TRACE(echo);
        const std::size_t expected = std::size_t(echo) * 12000 + inputPeak;
        const std::size_t peak = PeakIndex(out[0], expected - 1000, 2000);
        // The echo filters' phase may move the burst's largest lobe by up to
        // half a 2 kHz period on the first trip; the spacing is exact.
        EXPECT_NEAR(double(peak), double(expected), 12.0);
        if (echo > 1)
        {
            EXPECT_NEAR(double(peak - previousPeak), 12000.0, 1.0);
        }
        previousPeak = peak;
        const double energy = Energy(out[0], expected - 200, 400);
        EXPECT_NEAR(harness::PowerDb(energy / previous), echo == 1 ? 0.0 : -6.02, 0.5);
        previous = energy;
        // Nothing between the echoes.
        EXPECT_LT(harness::Peak(out[0], expected + 300, 11000), 1e-3);
    }
    // Stereo mode with zero width: the right channel echoes the same way.
    for (std::size_t i = 0; i < frames; ++i)
        ASSERT_NEAR(out[1][i], out[0][i], 1e-6) << i;

    const std::string path = harness::ScratchFolder() + "/delay_echoes.wav";
    ASSERT_TRUE(harness::WriteWav(path, out));
    if (harness::ToolToCheckWith("sox"))
    {
        const std::string stat = harness::CommandOutput("sox '" + path + "' -n stat");
        EXPECT_NE(stat.find("Length (seconds):"), std::string::npos) << stat;
        EXPECT_NE(stat.find("1.000000"), std::string::npos) << stat;
    }
}

TEST(Delay, WetBalancesDryAndEchoAtFullGain)
{
    struct Case
    {
        float wet;
        double dryGain;
        double wetGain;
    };
    const Case cases[] = {{0.0f, 1.0, 0.0}, {0.25f, 1.0, 0.5}, {0.5f, 1.0, 1.0}, {0.75f, 0.5, 1.0}, {1.0f, 0.0, 1.0}};
    const auto input = Click(24000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wet);
        Delay delay("Delay");
        auto params = OpenEchoPath();
        params.push_back(Value(Delay::kDelayTimeMs, 100.0f));
        params.push_back(Value(Delay::kWet, c.wet));
        const auto out = RenderStereo(delay, params, input, input);
        EXPECT_NEAR(harness::Peak(out[0], kClickAt, 200), c.dryGain * harness::Peak(input), 1e-4);
        const double echo = harness::Peak(out[0], kClickAt + 4800 - 100, 400);
        const double unityEcho = 0.95; // the open echo path passes the click nearly unchanged
        if (c.wetGain == 0.0)
            EXPECT_LT(echo, 1e-6);
        else
            EXPECT_NEAR(echo / harness::Peak(input), c.wetGain, c.wetGain * (1.0 - unityEcho) + 0.02);
    }
}

TEST(Delay, SyncedTimesFallBackUnderFourSeconds)
{
    struct Case
    {
        int index;
        int type;
        float tempo;
        float seconds;
    };
    const Case cases[] = {
        {8, 0, 120.0f, 2.0f},                               // 8 whole notes = 16 s -> 1 whole note
        {5, 0, 30.0f, 2.0f},                                // 8 s -> 1/4 (1/2 is exactly 4 s, not below)
        {4, 0, 30.0f, 4.0f},                                // exactly 4 s is kept
        {3, 0, 120.0f, 0.5f},                               // a quarter at 120
        {3, 2, 120.0f, 0.75f},                              // dotted
        {3, 1, 120.0f, 1.0f / 3.0f},                        // triplet
        {0, 0, 120.0f, 1.0f / 16.0f}, {8, 2, 120.0f, 3.0f}, // dotted fallback: 1.5 x 2 s
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Delay::SyncedSeconds(c.index, c.type, c.tempo), c.seconds, 1e-5)
            << c.index << " " << c.type << " " << c.tempo;

    // In the module: the synced time follows the block's tempo.
    Delay delay("Delay");
    harness::RenderSpec setup;
    setup.frames = 4800;
    setup.sampleRate = kRate;
    setup.inputs = {{std::vector<float>(4800, 0.0f), false}};
    harness::Render(
        delay,
        {Value(Delay::kMidiSync, 1.0f), Value(Delay::kDelayTimeSynced, 3.0f), Value(Delay::kRateSyncedType, 2.0f)},
        setup);
    // The harness runs at 120 BPM: a dotted quarter lasts 0.75 s.
    EXPECT_NEAR(delay.GetSmoothedDelay(), 0.75 * kRate, 1.0);
}

TEST(Delay, TimeIsClampedBetweenTheShortestAndLongestDelay)
{
    struct Case
    {
        std::vector<harness::Param> params;
        double expected;
    };
    const Case cases[] = {
        // 2 ms minus 50 ms stops at the 2 ms minimum.
        {{Value(Delay::kDelayTimeMs, 2.0f), Value(Delay::kDelayFineMs, -50.0f)}, 96.0},
        // A synced half note at 30 BPM is exactly 4 s; +50 ms stays at 4 s.
        {{Value(Delay::kMidiSync, 1.0f), Value(Delay::kDelayTimeSynced, 4.0f), Value(Delay::kDelayFineMs, 50.0f)},
         4.0 * kRate},
    };
    for (const Case& c : cases)
    {
        Delay delay("Delay");
        delay.Prepare(64, kRate);
        for (const auto& p : c.params)
            harness::Apply(delay, p);
        // Two blocks at 30 BPM.
        SilentBlocks().Run(delay, 30.0f, 2);
        EXPECT_NEAR(delay.GetSmoothedDelay(), c.expected, 0.5);
        EXPECT_EQ(delay.GetMinDelay(), 96.0f);
        EXPECT_EQ(delay.GetMaxDelay(), 4.0f * kRate);
    }
}

TEST(Delay, PingPongAlternatesSidesAndNarrowsToMono)
{
    const std::size_t frames = 24000;
    const auto input = Click(frames);
    const std::size_t d = kClickAt + 4800; // 100 ms after the click
    for (float width : {1.0f, 0.0f})
    {
        SCOPED_TRACE(width);
        Delay delay("Delay");
        auto params = OpenEchoPath();
        params.push_back(Value(Delay::kDelayTimeMs, 100.0f));
        params.push_back(Value(Delay::kFeedback, 0.7f));
        params.push_back(Value(Delay::kWet, 1.0f));
        params.push_back(Value(Delay::kStereoMode, 1.0f));
        params.push_back(Value(Delay::kStereoWidthPP, width));
        // A mono source: no right input at all.
        const auto out = RenderStereo(delay, params, input, {});
        if (width == 1.0f)
        {
            // Left at d, right at 2d, left at 3d.
            EXPECT_GT(harness::Peak(out[0], d - 100, 300), 0.3);
            EXPECT_LT(harness::Peak(out[1], d - 100, 300), 1e-6);
            EXPECT_GT(harness::Peak(out[1], d + 4800 - 100, 300), 0.3);
            EXPECT_LT(harness::Peak(out[0], d + 4800 - 100, 300), 1e-6);
            EXPECT_GT(harness::Peak(out[0], d + 9600 - 100, 300), 0.1);
        }
        else
        {
            for (std::size_t i = 1000; i < frames; ++i)
                ASSERT_EQ(out[0][i], out[1][i]) << i;
            EXPECT_GT(harness::Peak(out[0], d + 4800 - 100, 300), 0.1);
        }
    }
}

TEST(Delay, AStaticTimeUsesWholeSampleReads)
{
    // 250.01 ms and 250 ms both truncate to 12000 samples: the outputs are
    // identical because nothing moves and no fractional read is made.
    const auto input = Click(20000);
    std::vector<std::vector<float>> outs;
    for (float ms : {250.0f, 250.01f})
    {
        Delay delay("Delay");
        auto params = OpenEchoPath();
        params.push_back(Value(Delay::kDelayTimeMs, ms));
        params.push_back(Value(Delay::kWet, 1.0f));
        outs.push_back(RenderStereo(delay, params, input, input)[0]);
    }
    EXPECT_GT(harness::Peak(outs[0]), 0.3);
    EXPECT_EQ(outs[0], outs[1]);
}

TEST(Delay, CutoffsGlideOverAboutFourMilliseconds)
{
    Delay delay("Delay");
    const std::uint32_t block = 64;
    std::vector<float> cutoffs;
    harness::RenderSpec setup;
    setup.frames = 48 * 10;
    setup.sampleRate = kRate;
    setup.blockSize = block;
    setup.inputs = {{std::vector<float>(setup.frames, 0.0f), false}};
    setup.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == block)
            static_cast<Delay&>(m).SetParameterValue(Delay::kHPFreq, 10000.0f);
        cutoffs.push_back(static_cast<Delay&>(m).GetHighCutoff());
    };
    harness::Render(delay, {Value(Delay::kHPFreq, 20.0f)}, setup);
    // 4 ms = 192 samples = 3 blocks of 64.
    ASSERT_GE(cutoffs.size(), 6u);
    EXPECT_FLOAT_EQ(cutoffs[1], 20.0f);
    EXPECT_GT(cutoffs[2], 20.0f);
    EXPECT_LT(cutoffs[2], 10000.0f);
    EXPECT_LT(cutoffs[3], 10000.0f);
    EXPECT_FLOAT_EQ(cutoffs[5], 10000.0f);
}

// ------------------------------------------------------------ pitch shifting

TEST(PitchShiftDelay, WindowLawMatchesItsReferencePoints)
{
    struct Case
    {
        float semitones;
        float length;
        float rate;
        float fade;
    };
    const float flat = 0.029985627f;
    const Case cases[] = {
        {0.0f, flat, 0.0f, 0.0f},
        {2.0f, flat, (std::exp2(2.0f / 12.0f) - 1.0f) / flat, -1.0f},
        {12.0f, 0.1201f, 1.0f / 0.1201f, 0.5f * 0.8f},
        {24.0f, 0.2405f, 3.0f / 0.2405f, -1.0f},
        {-12.0f, 0.1201f, -0.5f / 0.1201f, -1.0f},
        {36.0f, 0.3608f, 7.0f / 0.3608f, -1.0f},
    };
    for (const Case& c : cases)
    {
        const ShiftWindow w = ShiftWindow::For(c.semitones);
        EXPECT_NEAR(w.length, c.length, 2e-4) << c.semitones;
        EXPECT_NEAR(w.rate, c.rate, std::fabs(c.rate) * 2e-3 + 1e-6) << c.semitones;
        const float expectedFade = std::min(0.5f, 0.498f * std::fabs(w.rate) / (1.0f + 0.498f * std::fabs(w.rate)));
        EXPECT_NEAR(w.fade, expectedFade, 1e-6);
        EXPECT_GE(w.fade, 0.0f);
        EXPECT_LE(w.fade, 0.5f);
    }
    // The two branches of the length meet at 2.63155 semitones.
    EXPECT_NEAR(ShiftWindow::For(2.6315f).length, ShiftWindow::For(2.6317f).length, 1e-4);

    // Every window shape is 0 at the edges and 1 in the middle.
    for (std::int32_t shape : {0, 1, 2})
    {
        EXPECT_NEAR(HeadWindow(0.0f, 0.25f, shape), 0.0f, 1e-3) << shape;
        EXPECT_NEAR(HeadWindow(1.0f, 0.25f, shape), 0.0f, 1e-3) << shape;
        EXPECT_FLOAT_EQ(HeadWindow(0.5f, 0.25f, shape), 1.0f) << shape;
        EXPECT_NEAR(HeadWindow(0.25f, 0.25f, shape), 1.0f, 1e-3) << shape;
    }
    EXPECT_NEAR(HeadWindow(0.125f, 0.25f, 2), 0.5f, 1e-6);
    EXPECT_NEAR(HeadWindow(0.125f, 0.25f, 1), std::sin(M_PI / 4.0), 2e-3);
    EXPECT_NEAR(HeadWindow(0.125f, 0.25f, 0), 0.5f, 2e-3);
}

namespace
{
/** A Hann-edged tone burst of `length` samples starting at `at`. */
std::vector<float> ToneBurst(std::size_t frames, double hz, std::size_t at, std::size_t length)
{
    std::vector<float> x(frames, 0.0f);
    const std::size_t edge = 480;
    for (std::size_t i = 0; i < length && at + i < frames; ++i)
    {
        double gain = 1.0;
        if (i < edge)
            gain = harness::Hann(i, 2 * edge);
        else if (length - i < edge)
            gain = harness::Hann(length - i, 2 * edge);
        x[at + i] = float(0.5 * gain * std::sin(2.0 * M_PI * hz * double(i) / kRate));
    }
    return x;
}

std::vector<harness::Param> OctaverSettings(float mode, float shift, float feedback, float delayMs)
{
    return {Value(OctaverDelay::kMode, mode),         Value(OctaverDelay::kPitchShift, shift),
            Value(OctaverDelay::kFeedback, feedback), Value(OctaverDelay::kDelayTimeMs, delayMs),
            Value(OctaverDelay::kDryWet, 1.0f),       Value(OctaverDelay::kHPFreq, 20.0f),
            Value(OctaverDelay::kLPFreq, 20000.0f),   Value(OctaverDelay::kDetune, 0.0f),
            Value(OctaverDelay::kDelayOffset, 0.0f)};
}

constexpr std::size_t kBurstAt = 4800;

/** A 440 Hz burst of 200 ms at 100 ms through an octaver echoing every 500 ms. */
harness::Rendered OctaverBurst(OctaverDelay& octaver, float mode, float shift, float feedback)
{
    const auto input = ToneBurst(std::size_t(1.6 * kRate), 440.0, kBurstAt, 9600);
    return RenderStereo(octaver, OctaverSettings(mode, shift, feedback, 500.0f), input, input);
}
} // namespace

TEST(OctaverDelay, RepeatsOfAnOctaveUpShiftClimbByOctaves)
{
    // A 440 Hz burst of 200 ms, echoed every 500 ms, each repeat shifted
    // 12 semitones further: 880 Hz, then 1760 Hz, each about 6 dB lower.
    const std::size_t at = kBurstAt;
    OctaverDelay octaver("OctaverDelay");
    const auto out = OctaverBurst(octaver, 0.0f, 12.0f, 0.5f);

    // The grain crossfades add sidebands at the grain rate (about 8 Hz at an
    // octave), so the pitch is read as the centroid of the band around it.
    const std::size_t window = 8192;
    const double expected[] = {880.0, 1760.0};
    double levels[2] = {};
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        SCOPED_TRACE(repeat);
        const std::size_t start = at + std::size_t(repeat + 1) * 24000;
        const std::size_t from = start + 4800 - window / 2;
        for (int c = 0; c < 2; ++c)
        {
            double share = 0.0;
            const double f = expected[repeat];
            EXPECT_NEAR(BandCentroid(out[c], from, window, f * 0.84, f * 1.19, &share), f, f * 0.006);
            EXPECT_GT(share, 0.9);
        }
        levels[repeat] = harness::Rms(out[0], start - 2400, 14400);
    }
    // Feedback 0.5 halves each repeat; the shifter's overlapping heads lose
    // a little more of a steady tone.
    const double stepDb = 20.0 * std::log10(levels[1] / levels[0]);
    EXPECT_LT(stepDb, -5.0);
    EXPECT_GT(stepDb, -12.0);
    // Wet only: nothing between the burst and the first repeat.
    EXPECT_LT(harness::Rms(out[0], at + 9600 + 2400, 4800), 0.02 * levels[0]);
    // The second shifter stays silent in mode 0.
    EXPECT_EQ(octaver.GetMode(), 0);

    const std::string path = harness::ScratchFolder() + "/octaver_repeats.wav";
    ASSERT_TRUE(harness::WriteWav(path, out));
    if (harness::ToolToCheckWith("sox"))
    {
        const std::string info = harness::CommandOutput("sox --i -r '" + path + "'");
        EXPECT_NE(info.find("48000"), std::string::npos) << info;
    }
}

TEST(OctaverDelay, CrossModeBouncesAnOctaveUpEverySecondRepeat)
{
    const std::size_t at = kBurstAt;
    OctaverDelay octaver("OctaverDelay");
    const auto out = OctaverBurst(octaver, 1.0f, 0.0f, 0.8f);
    const std::size_t window = 4096;
    // First repeat unshifted, second an octave up.
    const double expected[] = {440.0, 880.0};
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        const std::size_t middle = at + 4800 + std::size_t(repeat + 1) * 24000;
        const double f = expected[repeat];
        EXPECT_NEAR(BandCentroid(out[0], middle - window / 2, window, f * 0.84, f * 1.19), f, f * 0.006) << repeat;
    }
    EXPECT_FLOAT_EQ(octaver.Second().GetParameterValue(PitchShiftDelay::kPitchShift), 12.0f);
    EXPECT_FLOAT_EQ(octaver.First().GetParameterValue(PitchShiftDelay::kFeedback), 0.0f);
}

TEST(OctaverDelay, ChangingModeEmptiesTheEchoLinesAtOnce)
{
    const auto input = ToneBurst(std::size_t(1.6 * kRate), 440.0, kBurstAt, 9600);
    OctaverDelay octaver("OctaverDelay");
    const std::uint32_t switchAt = 40000; // between the first and second repeat
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(input.size());
    setup.inputs = {{input, false}, {input, false}};
    setup.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == switchAt)
            static_cast<OctaverDelay&>(m).SetParameterValue(OctaverDelay::kMode, 2.0f);
    };
    const auto out = RenderWith(octaver, OctaverSettings(0.0f, 0.0f, 0.7f, 500.0f), setup);
    EXPECT_GT(harness::Rms(out[0], kBurstAt + 24000, 9600), 0.05); // the first repeat rang
    EXPECT_EQ(harness::Peak(out[0], switchAt), 0.0);               // then nothing at all
    EXPECT_EQ(octaver.GetMode(), 2);
}

TEST(OctaverDelay, DryWetDetuneAndLinks)
{
    OctaverDelay octaver("OctaverDelay");
    EXPECT_EQ(octaver.GetNumParameters(), 47u);
    std::string name;
    octaver.GetParameterName(OctaverDelay::kDetune, name);
    EXPECT_EQ(name, "OctaverDelay_Detune");
    // Stereo is linked and starts on in both children.
    EXPECT_FLOAT_EQ(octaver.GetParameter(OctaverDelay::kStereo), 1.0f);
    EXPECT_FLOAT_EQ(octaver.First().GetParameter(PitchShiftDelay::kStereo), 1.0f);
    EXPECT_FLOAT_EQ(octaver.Second().GetParameter(PitchShiftDelay::kStereo), 1.0f);
    octaver.SetParameter(OctaverDelay::kMidiSync, 1.0f);
    EXPECT_FLOAT_EQ(octaver.First().GetParameter(PitchShiftDelay::kMidiSync), 1.0f);
    EXPECT_FLOAT_EQ(octaver.Second().GetParameter(PitchShiftDelay::kMidiSync), 1.0f);
    octaver.SetParameter(OctaverDelay::kMidiSync, 0.0f);

    // DryWet 0: the dry input exactly; detune reaches the children opposite.
    const auto input = Noise(9600, 9);
    auto settings = OctaverSettings(0.0f, 0.0f, 0.0f, 100.0f);
    settings.push_back(Value(OctaverDelay::kDryWet, 0.0f));
    settings[7] = Value(OctaverDelay::kDetune, 20.0f);
    const auto out = RenderStereo(octaver, settings, input, input);
    EXPECT_EQ(out[0], input);
    EXPECT_EQ(out[1], input);
    EXPECT_FLOAT_EQ(octaver.First().GetParameterValue(PitchShiftDelay::kDetune), 20.0f);
    EXPECT_FLOAT_EQ(octaver.Second().GetParameterValue(PitchShiftDelay::kDetune), -20.0f);
    EXPECT_NEAR(octaver.First().GetDetuneAmount(), 1.0, 1e-6);
}

TEST(PitchShiftDelay, StereoOffProcessesTheFirstChannelOnly)
{
    PitchShiftDelay shifter("PitchShiftDelay1");
    std::vector<float> click(9600, 0.0f);
    click[100] = 1.0f;
    const auto out =
        RenderStereo(shifter,
                     {Position(PitchShiftDelay::kStereo, 0.0f), Value(PitchShiftDelay::kDelayTimeMs, 50.0f),
                      Value(PitchShiftDelay::kPitchShift, 0.0f), Value(PitchShiftDelay::kDetune, 0.0f),
                      Value(PitchShiftDelay::kDelayOffset, 0.0f), Value(PitchShiftDelay::kHPFreq, 20.0f),
                      Value(PitchShiftDelay::kLPFreq, 20000.0f)},
                     click, click);
    EXPECT_GT(harness::Peak(out[0]), 0.3);
    EXPECT_EQ(harness::Peak(out[1]), 0.0); // the harness zeroes outputs; the module leaves it alone
}

TEST(PitchShiftDelay, ZeroShiftSettlesOnThePlainCentreTap)
{
    // No shift, no detune: the bypass stands at 1 and the repeats are plain
    // echoes of the set time (the shifter's latency is taken off the echo).
    PitchShiftDelay shifter("PitchShiftDelay1");
    const std::size_t frames = 48000;
    std::vector<float> click(frames, 0.0f);
    click[2400] = 1.0f;
    const auto out = RenderStereo(shifter,
                                  {Value(PitchShiftDelay::kDelayTimeMs, 100.0f), Value(PitchShiftDelay::kHPFreq, 20.0f),
                                   Value(PitchShiftDelay::kLPFreq, 20000.0f), Value(PitchShiftDelay::kPitchShift, 0.0f),
                                   Value(PitchShiftDelay::kDetune, 0.0f), Value(PitchShiftDelay::kDelayOffset, 0.0f)},
                                  click, click);
    EXPECT_FLOAT_EQ(shifter.GetBypassAmount(), 1.0f);
    EXPECT_FLOAT_EQ(shifter.GetPhase(0), 0.4999f);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < frames; ++i)
        if (std::fabs(out[0][i]) > std::fabs(out[0][peak]))
            peak = i;
    EXPECT_NEAR(double(peak), 2400.0 + 4800.0, 3.0);
    EXPECT_EQ(out[0], out[1]);
}

// ---------------------------------------------------------------- tape echo

namespace
{
/** Tape settings with unity drive, no fine offset and an open input band. */
std::vector<harness::Param> TapeSettings(std::vector<harness::Param> extra)
{
    std::vector<harness::Param> params = {Value(SpaceEchoLite::kDelayTimeFine, 0.0f),
                                          Value(SpaceEchoLite::kConfInGainCompensated, -20.0f),
                                          Value(SpaceEchoLite::kInputVolume, 0.0f)};
    params.insert(params.end(), extra.begin(), extra.end());
    return params;
}

/** Prepares a tape echo with its settings and runs `blocks` silent blocks. */
void RunTape(SpaceEchoLite& tape, const std::vector<harness::Param>& params, float tempo, int blocks)
{
    for (const harness::Param& p : params)
        ApplyPlain(tape, p);
    tape.Prepare(64, kRate);
    SilentBlocks().Run(tape, tempo, blocks);
}
} // namespace

TEST(SpaceEchoLite, DelayTimesFromFreeAndSyncedSettings)
{
    struct Case
    {
        std::vector<harness::Param> params;
        float tempo;
        double seconds;
    };
    const Case cases[] = {
        {{Value(SpaceEchoLite::kDelayTime, 250.0f)}, 120.0f, 0.25},
        {{Value(SpaceEchoLite::kDelayTimeType, 1.0f), Value(SpaceEchoLite::kDelayTimeSynced, 3.0f)}, 120.0f, 0.5},
        {{Value(SpaceEchoLite::kDelayTimeType, 2.0f), Value(SpaceEchoLite::kDelayTimeSynced, 3.0f)}, 120.0f, 1.0 / 3},
        {{Value(SpaceEchoLite::kDelayTimeType, 3.0f), Value(SpaceEchoLite::kDelayTimeSynced, 3.0f)}, 120.0f, 0.75},
        // 32 s clamped to 4 s, dotted 6 s, clamped again.
        {{Value(SpaceEchoLite::kDelayTimeType, 3.0f), Value(SpaceEchoLite::kDelayTimeSynced, 8.0f)}, 60.0f, 4.0},
        // 10 ms minus 50 ms stops at 10 ms.
        {{Value(SpaceEchoLite::kDelayTime, 10.0f), Value(SpaceEchoLite::kDelayTimeFine, -50.0f)}, 120.0f, 0.01},
    };
    for (const Case& c : cases)
    {
        SpaceEchoLite tape("SpaceEchoLite");
        RunTape(tape, TapeSettings(c.params), c.tempo, 2);
        EXPECT_NEAR(tape.GetDelay(0), c.seconds * kRate, 0.5) << c.seconds;
        EXPECT_NEAR(tape.GetDelay(1), c.seconds * kRate, 0.5) << c.seconds;
    }
    // Full stereo width makes the right delay 1.2 times the left.
    SpaceEchoLite wide("SpaceEchoLite");
    RunTape(wide, TapeSettings({Value(SpaceEchoLite::kDelayTime, 250.0f), Value(SpaceEchoLite::kStereoWidth, 1.0f)}),
            120.0f, 2);
    EXPECT_NEAR(wide.GetDelay(1), 1.2 * 0.25 * kRate, 0.5);
}

TEST(SpaceEchoLite, TheTapeMotorGlidesSlowerWhenTheDelayGrows)
{
    struct Case
    {
        float from;
        float to;
        double afterSeconds;
    };
    // Time constants: 0.4 s growing (slow motor), 0.2 s shrinking.
    const Case cases[] = {{100.0f, 500.0f, 0.4}, {500.0f, 100.0f, 0.2}};
    for (const Case& c : cases)
    {
        SpaceEchoLite tape("SpaceEchoLite");
        RunTape(tape, TapeSettings({Value(SpaceEchoLite::kDelayTime, c.from)}), 120.0f, 1);
        tape.SetParameterValue(SpaceEchoLite::kDelayTime, c.to);
        SilentBlocks().Run(tape, 120.0f, int(c.afterSeconds * kRate / 64));
        const double ms = tape.GetDelay(0) / kRate * 1000.0;
        const double expected = c.to + (c.from - c.to) * std::exp(-1.0);
        EXPECT_NEAR(ms, expected, 0.05 * std::fabs(c.to - c.from)) << c.from << " -> " << c.to;
    }
}

TEST(SpaceEchoLite, OneEchoWithoutIntensityAndSilenceInSilenceOut)
{
    const std::size_t frames = 24000;
    const auto input = Click(frames);
    SpaceEchoLite tape("SpaceEchoLite");
    const auto out =
        RenderStereo(tape,
                     TapeSettings({Value(SpaceEchoLite::kDelayTime, 200.0f), Value(SpaceEchoLite::kDryWet, 1.0f),
                                   Value(SpaceEchoLite::kIntensity, 0.0f)}),
                     input, input);
    ASSERT_TRUE(harness::AllFinite(out[0]));
    const std::size_t echo = kClickAt + 9600;
    const double echoLevel = harness::Rms(out[0], echo - 200, 400);
    EXPECT_GT(echoLevel, 0.01);
    EXPECT_LT(harness::Rms(out[0], kClickAt - 1000, 800), 1e-6); // fully wet: no dry click
    EXPECT_LT(harness::Rms(out[0], echo + 2400, 4800), 0.05 * echoLevel);
    EXPECT_LT(harness::Rms(out[0], echo + 9600 - 200, 400), 0.05 * echoLevel); // no second echo

    SpaceEchoLite quiet("SpaceEchoLite");
    const auto silent = RenderStereo(
        quiet, TapeSettings({Value(SpaceEchoLite::kDelayTime, 100.0f), Value(SpaceEchoLite::kIntensity, 1.2f)}),
        std::vector<float>(frames, 0.0f), {});
    EXPECT_EQ(harness::Peak(silent[0]), 0.0);
    EXPECT_EQ(harness::Peak(silent[1]), 0.0);
}

TEST(SpaceEchoLite, FullIntensityStaysBoundedAndLightsThePeakMeter)
{
    const std::size_t frames = 48000;
    const auto input = Sine(frames, 300.0, 0.8f);
    SpaceEchoLite tape("SpaceEchoLite");
    const auto out = RenderStereo(tape,
                                  {Value(SpaceEchoLite::kDelayTimeFine, 0.0f), Value(SpaceEchoLite::kDelayTime, 150.0f),
                                   Value(SpaceEchoLite::kIntensity, 1.2f), Value(SpaceEchoLite::kDryWet, 1.0f)},
                                  input, {});
    ASSERT_TRUE(harness::AllFinite(out[0]));
    // The saturating head keeps the playback within -1..1; the default drive
    // lowers the wet output by 20 dB.
    EXPECT_LT(harness::Peak(out[0]), 1.0);
    EXPECT_GT(harness::Peak(out[0]), 0.01);
    EXPECT_FLOAT_EQ(tape.GetParameter(SpaceEchoLite::kPeakMeter), 1.0f);
}
