// The LFO: waveform values, tempo-synced timing measured on its output,
// stereo spread, sample-and-hold in both stereo modes, fade-in, smoothing,
// amplitude and phase modulation, unipolar output and the display feedback.

#include "GeneratorDriver.h"
#include "ModuleHarness.h"

#include "modsources/LFO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::LFO;
using harness::Position;
using harness::Value;

/** A free-running LFO at `hertz` (mode 1), with more settings after. */
std::vector<harness::Param> Free(float hertz, float waveform, std::vector<harness::Param> more = {})
{
    std::vector<harness::Param> params = {Value(LFO::kMode, 1.0f), Value(LFO::kRateUnSynced, hertz),
                                          Value(LFO::kWaveform, waveform)};
    params.insert(params.end(), more.begin(), more.end());
    return params;
}

/** The indices where a rising saw falls back (its cycle starts). */
std::vector<std::size_t> Wraps(const std::vector<float>& saw)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < saw.size(); ++i)
        if (saw[i] < saw[i - 1] - 1.0f)
            at.push_back(i);
    return at;
}

struct ShapeCase
{
    float waveform;
    float degrees;
    float expected;
    bool unipolar;
};

TEST(LFO, WaveformValuesAtPhases)
{
    const ShapeCase cases[] = {
        {LFO::kTriangle, 0.0f, 0.0f, false},    {LFO::kTriangle, 90.0f, 1.0f, false},
        {LFO::kTriangle, 180.0f, 0.0f, false},  {LFO::kTriangle, 270.0f, -1.0f, false},
        {LFO::kSquare, 180.0f, -1.0f, false},   {LFO::kSquare, 176.4f, 1.0f, false},
        {LFO::kSine, 90.0f, 1.0f, false},       {LFO::kSine, 270.0f, -1.0f, false},
        {LFO::kSine, 30.0f, 0.5f, false},       {LFO::kFallingSaw, 90.0f, 0.5f, false},
        {LFO::kRisingSaw, 90.0f, -0.5f, false}, {LFO::kSine, 270.0f, 0.0f, true},
        {LFO::kSine, 90.0f, 1.0f, true},        {LFO::kSine, 0.0f, 0.5f, true},
    };
    for (const ShapeCase& c : cases)
    {
        // At rate 0 the phase rests at the start phase.
        LFO lfo("LFO", 1);
        const auto out = harness::Render(
            lfo, Free(0.0f, c.waveform, {Value(LFO::kPhaseInit, c.degrees), Position(LFO::kUnipolar, c.unipolar)}),
            256);
        EXPECT_NEAR(out[0][0], c.expected, 1e-5f) << c.waveform << " at " << c.degrees;
        EXPECT_EQ(out[0][255], out[0][0]);
    }
}

TEST(LFO, BuiltForTheTransportWithItsParameters)
{
    LFO lfo("LFO", 1);
    EXPECT_EQ(lfo.GetNumParameters(), 25u);
    EXPECT_EQ(lfo.numInputs, 3u);
    EXPECT_EQ(lfo.numOutputs, 2u);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kMode), 2.0f);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kAmp), 1.0f);
    EXPECT_EQ(lfo.GetParameterValue(LFO::kCurrentValueLFeedback), -1.0f);
    EXPECT_EQ(lfo.FindParam(LFO::kWaveform)->StepCount(), 6.0f);
    std::string name;
    lfo.GetParameterName(LFO::kCurrentValueLFeedback, name);
    EXPECT_EQ(name, "LFO_CurrentValueLFeedback");
}

TEST(LFO, QuarterNoteAt120BpmCyclesEvery22050Samples)
{
    LFO lfo("LFO", 1);
    const auto out = harness::Render(
        lfo, {Position(LFO::kMidiSync, 1.0f), Value(LFO::kRateSynced, 5.0f), Value(LFO::kWaveform, LFO::kRisingSaw)},
        44100 * 3, 44100.0f, 44);
    const auto wraps = Wraps(out[0]);
    ASSERT_GE(wraps.size(), 4u);
    for (std::size_t gap : generatortest::Intervals(wraps))
        EXPECT_NEAR(double(gap), 22050.0, 1.0);

    LFO sine("LFO", 1);
    const auto tone =
        harness::Render(sine, {Position(LFO::kMidiSync, 1.0f), Value(LFO::kRateSynced, 5.0f)}, 44100 * 4, 44100.0f, 44);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(tone[0], 44100.0), 2.0, 1e-3);
    EXPECT_NEAR(harness::Rms(tone[0]), std::sqrt(0.5), 1e-3);
}

TEST(LFO, StereoSpreadShiftsTheRightChannel)
{
    LFO lfo("LFO", 1);
    const auto out = harness::Render(
        lfo, Free(1.0f, LFO::kSine, {Position(LFO::kStereo, 1.0f), Value(LFO::kStereoSpread, 90.0f)}), 48000);
    // A quarter cycle ahead: the right channel now is the left 12000 later.
    for (std::size_t i = 0; i < 36000; i += 997)
        EXPECT_NEAR(out[1][i], out[0][i + 12000], 1e-4f) << i;

    LFO mono("LFO", 1);
    const auto single = harness::Render(mono, Free(1.0f, LFO::kSine), 4800);
    EXPECT_EQ(harness::Peak(single[1]), 0.0) << "mono writes output 0 only";
}

TEST(LFO, SampleAndHoldInvertedStereo)
{
    LFO lfo("LFO", 7);
    const auto out = harness::Render(
        lfo, Free(10.0f, LFO::kSampleAndHold, {Position(LFO::kStereo, 1.0f), Value(LFO::kSnHStereoMode, 1.0f)}), 48000);
    std::size_t changes = 0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
    {
        ASSERT_EQ(out[1][i], -out[0][i]) << i;
        ASSERT_LE(std::fabs(out[0][i]), 1.0f);
        if (i > 0 && out[0][i] != out[0][i - 1])
            ++changes;
    }
    // A new value at each of the ten cycle starts after the first.
    EXPECT_EQ(changes, 9u);
}

TEST(LFO, SampleAndHoldDelayedStereoTakesThePreviousValue)
{
    // Control rate, four blocks per cycle; a spread of 180 degrees lags the
    // right channel one whole value behind.
    LFO lfo("LFO", 11);
    generatortest::Driver driver(lfo, 64, 48000.0f);
    driver.Prepare();
    for (const auto& p :
         Free(187.5f, LFO::kSampleAndHold,
              {Position(LFO::kControlRate, 1.0f), Position(LFO::kStereo, 1.0f), Value(LFO::kStereoSpread, 180.0f)}))
        harness::Apply(lfo, p);
    driver.Run(40);
    const auto& left = driver.trace.outputs[0];
    const auto& right = driver.trace.outputs[1];
    ASSERT_EQ(left.size(), 40u);
    EXPECT_EQ(driver.trace.Starts(), (std::vector<std::size_t>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36}));
    for (std::size_t k = 1; k < 10; ++k)
    {
        EXPECT_NE(left[4 * k], left[4 * k - 4]);
        for (std::size_t b = 0; b < 4; ++b)
            EXPECT_EQ(right[4 * k + b], left[4 * k - 4]) << k;
    }
}

TEST(LFO, FadeRisesFromSilenceToFullLevel)
{
    // Fade 0.5 s at 48 kHz: (e^(10 g) - 1) / (e^10 - 1) over 24000 samples.
    LFO lfo("LFO", 1);
    const auto out = harness::Render(lfo, Free(0.0f, LFO::kSquare, {Value(LFO::kFade, 0.5f)}), 30000);
    const std::vector<float>& env = out[0];
    EXPECT_EQ(env[0], 0.0f);
    EXPECT_NEAR(env[12000], (std::exp(5.0) - 1.0) / (std::exp(10.0) - 1.0), 1e-4);
    EXPECT_GT(env[23999], 0.999f);
    EXPECT_NEAR(env[24000], 1.0f, 1e-4f);
    EXPECT_NEAR(env[29999], 1.0f, 1e-4f);
    for (std::size_t i = 1; i < 24000; ++i)
        ASSERT_GE(env[i], env[i - 1]) << i;
    EXPECT_LE(harness::Peak(env), 1.0 + 1e-4);

    // Blocks of 44 do not divide the fade: its last block ends past 1 and
    // must still not overshoot the full level.
    LFO odd("LFO", 1);
    const auto cut = harness::Render(odd, Free(0.0f, LFO::kSquare, {Value(LFO::kFade, 0.5f)}), 30000, 48000.0f, 44);
    EXPECT_LE(harness::Peak(cut[0]), 1.0 + 1e-4);
    EXPECT_NEAR(cut[0][24100], 1.0f, 1e-4f);
}

TEST(LFO, FadeKeepsItsTimeAtControlRate)
{
    // Switched to control rate after preparation, a block still counts its
    // 64 samples towards the fade.
    LFO lfo("LFO", 1);
    const auto out = harness::Render(
        lfo, Free(0.0f, LFO::kSquare, {Value(LFO::kFade, 0.5f), Position(LFO::kControlRate, 1.0f)}), 64 * 400);
    EXPECT_NEAR(out[0][187 * 64], (std::exp(10.0 * 187.0 / 375.0) - 1.0) / (std::exp(10.0) - 1.0), 1e-4);
    EXPECT_NEAR(out[0][380 * 64], 1.0f, 1e-4f);
}

TEST(LFO, SmoothingFollowsSecondsOrTheCycle)
{
    {
        LFO lfo("LFO", 1);
        const auto out = harness::Render(lfo, Free(1.0f, LFO::kSquare, {Value(LFO::kSmooth, 0.01f)}), 48000);
        EXPECT_TRUE(lfo.IsSmoothing());
        EXPECT_NEAR(lfo.GetSmoothingTime(), 0.01, 1e-9);
        // 0.01 s after the fall the one-pole has covered 1 - e^-5 of it.
        EXPECT_GT(out[0][24000], 0.9f);
        EXPECT_NEAR(out[0][24000 + 480], -1.0 + 2.0 * std::exp(-5.0), 2e-3);
    }
    {
        LFO lfo("LFO", 1);
        harness::Render(lfo, Free(2.0f, LFO::kSine, {Value(LFO::kSmooth, 0.5f), Value(LFO::kSmoothRateLinked, 1.0f)}),
                        256);
        EXPECT_NEAR(lfo.GetSmoothingTime(), 0.25, 1e-6);
    }
    {
        // A quarter note at 120 bpm is 2 Hz as well.
        LFO lfo("LFO", 1);
        harness::Render(lfo,
                        {Position(LFO::kMidiSync, 1.0f), Value(LFO::kRateSynced, 5.0f), Value(LFO::kSmooth, 0.5f),
                         Value(LFO::kSmoothRateLinked, 1.0f)},
                        256);
        EXPECT_NEAR(lfo.GetSmoothingTime(), 0.25, 1e-6);
    }
    {
        // Linked at rate 0 there is no cycle to share: no smoothing.
        LFO lfo("LFO", 1);
        const auto out = harness::Render(
            lfo, Free(0.0f, LFO::kSine, {Value(LFO::kSmooth, 0.5f), Value(LFO::kSmoothRateLinked, 1.0f)}), 256);
        EXPECT_FALSE(lfo.IsSmoothing());
        EXPECT_TRUE(harness::AllFinite(out[0]));
    }
}

TEST(LFO, AmplitudeAndPhaseInputs)
{
    harness::RenderSpec setup;
    setup.frames = 48000;
    setup.inputs = {harness::InputSignal{{0.0f}, false}, harness::InputSignal{{-0.5f}, true}};
    LFO lfo("LFO", 1);
    const auto out = harness::Render(lfo, Free(2.0f, LFO::kSine), setup);
    EXPECT_NEAR(harness::Peak(out[0]), 0.5, 1e-4);

    // A quarter of the start phase's range is 90 degrees more.
    harness::RenderSpec shifted;
    shifted.frames = 256;
    shifted.inputs = {harness::InputSignal{{0.0f}, false}, harness::InputSignal{{0.0f}, false},
                      harness::InputSignal{{0.25f}, true}};
    LFO moved("LFO", 1);
    const auto at = harness::Render(moved, Free(0.0f, LFO::kSine), shifted);
    EXPECT_NEAR(at[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(moved.GetParameterValue(LFO::kCurrentPhaseFeedback), 0.25f, 1e-6f);
}

TEST(LFO, FeedbackPublishesPhaseAndLeftValue)
{
    LFO lfo("LFO", 1);
    harness::Render(lfo, Free(0.0f, LFO::kSine, {Value(LFO::kPhaseInit, 30.0f)}), 256);
    EXPECT_NEAR(lfo.GetParameterValue(LFO::kCurrentValueLFeedback), 0.5f, 1e-5f);
    EXPECT_NEAR(lfo.GetParameter(LFO::kCurrentValueLFeedback), 0.75f, 1e-5f);
    EXPECT_NEAR(lfo.GetParameterValue(LFO::kCurrentPhaseFeedback), 30.0f / 360.0f, 1e-6f);
}

TEST(LFO, RenderedStereoReadsBackWithSox)
{
    SKIP_WITHOUT_TOOL("sox");
    SKIP_WITHOUT_TOOL("soxi");
    LFO lfo("LFO", 1);
    const auto out = harness::Render(
        lfo, Free(2.0f, LFO::kTriangle, {Position(LFO::kStereo, 1.0f), Value(LFO::kStereoSpread, 90.0f)}), 48000);
    const std::string path = harness::ScratchFolder() + "/lfo.wav";
    ASSERT_TRUE(harness::WriteWav(path, out));
    EXPECT_EQ(std::stoi(harness::CommandOutput("soxi -c '" + path + "'")), 2);
    EXPECT_NEAR(std::stod(harness::CommandOutput("soxi -D '" + path + "'")), 1.0, 1e-9);
    const std::string stat = harness::CommandOutput("sox '" + path + "' -n remix 1 stat");
    const auto field = [&](const std::string& name) {
        const std::size_t at = stat.find(name);
        return at == std::string::npos ? -9.0 : std::stod(stat.substr(stat.find(':', at) + 1));
    };
    EXPECT_NEAR(field("Maximum amplitude"), 1.0, 1e-3);
    EXPECT_NEAR(field("Minimum amplitude"), -1.0, 1e-3);
    EXPECT_NEAR(field("Mean    amplitude"), 0.0, 1e-3);
}

/** An LFO that writes every block through the form for any number of points. */
class AnyCountLFO : public LFO
{
public:
    using LFO::LFO;
    bool Generate(const Quilvane::dsp::ProcessContext& context) override { return GeneratePoints(context); }
};

std::vector<std::uint32_t> Bits(const std::vector<float>& values)
{
    std::vector<std::uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

std::uint32_t Bits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(LFO, OnePointBlocksMatchTheFormForAnyCountToTheBit)
{
    // Blocks of one point (control rate, or audio rate one frame at a time)
    // take a form of their own. Beside an LFO that always takes the form for
    // any number of points, it must write and publish the same values, bit
    // for bit, through every waveform, stereo, both sample-and-hold stereo
    // modes, unipolar output, live amplitude and phase inputs, smoothing in
    // seconds and by the cycle, fades restarted by the gate and rate changes.
    struct Change
    {
        int block;
        std::uint32_t param;
        float value;
    };
    const std::vector<Change> changes = {
        {0, LFO::kWaveform, LFO::kSine},
        {60, LFO::kStereo, 1.0f},
        {60, LFO::kStereoSpread, 97.0f},
        {100, LFO::kWaveform, LFO::kTriangle},
        {150, LFO::kUnipolar, 1.0f},
        {200, LFO::kWaveform, LFO::kFallingSaw},
        {260, LFO::kSmooth, 0.013f},
        {300, LFO::kWaveform, LFO::kRisingSaw},
        {330, LFO::kSmoothRateLinked, 1.0f},
        {330, LFO::kSmooth, 0.37f},
        {400, LFO::kWaveform, LFO::kSquare},
        {430, LFO::kRateUnSynced, 23.0f},
        {460, LFO::kSmoothRateLinked, 0.0f},
        {460, LFO::kSmooth, 0.0f},
        {480, LFO::kFade, 0.21f},
        {500, LFO::kWaveform, LFO::kSampleAndHold},
        {520, LFO::kGateIn, 1.0f},
        {521, LFO::kGateIn, 0.0f},
        {600, LFO::kSnHStereoMode, 1.0f},
        {650, LFO::kUnipolar, 0.0f},
        {700, LFO::kSnHStereoMode, 0.0f},
        {700, LFO::kStereoSpread, 250.0f},
        {760, LFO::kRateUnSynced, 0.0f},
        {800, LFO::kWaveform, LFO::kSine},
        {800, LFO::kRateUnSynced, 3.1f},
        {850, LFO::kStereo, 0.0f},
        {850, LFO::kPhaseInit, 45.0f},
        {900, LFO::kFade, 0.0f},
        {900, LFO::kAmp, 0.6f},
    };
    struct Case
    {
        const char* name;
        std::uint32_t block;
        float controlRate;
    };
    for (const Case& c : {Case{"control rate", 64, 1.0f}, Case{"audio rate, one frame a block", 1, 0.0f}})
    {
        LFO onePoint("LFO", 7);
        AnyCountLFO anyCount("LFO", 7);
        generatortest::Driver onePointDriver(onePoint, c.block, 48000.0f);
        generatortest::Driver anyCountDriver(anyCount, c.block, 48000.0f);
        for (LFO* lfo : {static_cast<LFO*>(&onePoint), static_cast<LFO*>(&anyCount)})
        {
            lfo->SetParameterValue(LFO::kMode, 1.0f);
            lfo->SetParameterValue(LFO::kRateUnSynced, 5.3f);
            lfo->SetParameter(LFO::kControlRate, c.controlRate);
        }
        onePointDriver.Prepare();
        anyCountDriver.Prepare();
        std::vector<float> published[2];
        for (int block = 0; block < 1000; ++block)
        {
            for (const Change& change : changes)
                if (change.block == block)
                    for (LFO* lfo : {static_cast<LFO*>(&onePoint), static_cast<LFO*>(&anyCount)})
                        lfo->SetParameterValue(change.param, change.value);
            // Live amplitude and start-phase inputs for a stretch.
            for (auto* driver : {&onePointDriver, &anyCountDriver})
            {
                driver->SetInput(LFO::kAmpInput, -0.3f, block >= 350 && block < 560);
                driver->SetInput(LFO::kPhaseInput, 0.2f + 0.001f * static_cast<float>(block % 7),
                                 block >= 380 && block < 620);
            }
            onePointDriver.Run();
            anyCountDriver.Run();
            for (int k = 0; k < 2; ++k)
            {
                const auto param = k == 0 ? LFO::kCurrentPhaseFeedback : LFO::kCurrentValueLFeedback;
                ASSERT_EQ(Bits(onePoint.GetParameterValue(param)), Bits(anyCount.GetParameterValue(param)))
                    << c.name << " block " << block;
            }
            ASSERT_EQ(Bits(onePoint.GetFadeGain()), Bits(anyCount.GetFadeGain())) << c.name << " block " << block;
        }
        EXPECT_GT(onePointDriver.trace.outputs[0].size(), 999u) << c.name;
        for (std::size_t channel = 0; channel < 2; ++channel)
            EXPECT_EQ(Bits(onePointDriver.trace.outputs[channel]), Bits(anyCountDriver.trace.outputs[channel]))
                << c.name << " channel " << channel;
    }
}
} // namespace

namespace
{
/** `steps` floats either side of `at`, and `at`. */
void AddFloatsAround(std::vector<float>& to, float at, int steps)
{
    float below = at;
    float above = at;
    to.push_back(at);
    for (int i = 0; i < steps; ++i)
    {
        below = std::nextafter(below, -1e30f);
        above = std::nextafter(above, 1e30f);
        to.push_back(below);
        to.push_back(above);
    }
}
} // namespace

TEST(LFO, TheSineSignTimesEitherZeroGivesTheSineTimesThatZero)
{
    // The sine's sign flips at the float nearest pi and at the one nearest
    // 2 pi, both above the real values; the LFO's largest argument is
    // 6.2831855f. Outside [0, 6.2831855f] and for NaN the sine itself.
    std::vector<float> arguments = {0.0f,
                                    -0.0f,
                                    std::numeric_limits<float>::denorm_min(),
                                    1e-30f,
                                    1.0f,
                                    1.5707964f,
                                    4.712389f,
                                    -1.0f,
                                    7.0f,
                                    1e30f,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN()};
    AddFloatsAround(arguments, std::numeric_limits<float>::min(), 4);
    AddFloatsAround(arguments, 3.14159274f, 64);
    AddFloatsAround(arguments, 6.2831855f, 64);
    // Every argument the LFO forms on a grid of phases.
    for (std::uint32_t k = 0; k < (1u << 16); ++k)
        arguments.push_back(static_cast<float>(k) / 65536.0f * 6.2831855f);
    std::uint32_t negative = 0;
    for (const float a : arguments)
    {
        const float stand = dsp::SineSignForZeroProduct(a);
        const float sine = std::sin(a);
        if (std::isnan(sine))
        {
            EXPECT_TRUE(std::isnan(stand)) << a;
            continue;
        }
        for (const float zero : {0.0f, -0.0f})
        {
            ASSERT_EQ(Bits(stand * zero), Bits(sine * zero))
                << "argument " << a << " (bits " << Bits(a) << "), zero " << Bits(zero);
        }
        if (!(a >= 0.0f && a <= 6.2831855f))
        {
            EXPECT_EQ(Bits(stand), Bits(sine)) << "outside the range " << a;
        }
        negative += std::signbit(sine) ? 1u : 0u;
    }
    // Both halves were met, the edges included.
    EXPECT_GT(negative, 32768u);
    EXPECT_LT(negative, arguments.size() - 32768u);
}

TEST(LFO, ASineAtZeroAmplitudeWritesTheZerosOfTheSineTimesThatAmplitude)
{
    // An LFO at amplitude 0 (by "Amp", or by its live input) writes and
    // publishes what the sine at full amplitude times that zero gives, bit
    // for bit (as any other amplitude does): bipolar and unipolar, in stereo with a spread, with a live
    // start phase, at audio and control rate, and resting at the phase
    // where the sine turns negative (half a cycle).
    struct Case
    {
        const char* name;
        float hertz;
        float startDegrees;
        float unipolar;
        float stereo;
        float controlRate;
        bool ampInput;
        float ampPosition;
        bool phaseInput;
    };
    const Case cases[] = {
        {"bipolar, 5.3 Hz", 5.3f, 0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, false},
        {"bipolar, resting at half a cycle", 0.0f, 180.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, false},
        {"bipolar, resting at 0", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, false},
        {"bipolar, stereo 97 degrees, 211 Hz", 211.0f, 0.0f, 0.0f, 1.0f, 0.0f, false, 0.0f, false},
        {"unipolar, 5.3 Hz", 5.3f, 0.0f, 1.0f, 0.0f, 0.0f, false, 0.0f, false},
        {"amplitude input at +0", 37.0f, 0.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, false},
        {"amplitude input at -0", 37.0f, 0.0f, 0.0f, 1.0f, 0.0f, true, -0.0f, false},
        {"live start phase", 19.0f, 0.0f, 0.0f, 1.0f, 0.0f, false, 0.0f, true},
        {"control rate", 3.7f, 90.0f, 0.0f, 1.0f, 1.0f, false, 0.0f, false},
        // Beside them, amplitudes that are not zero take the sine itself.
        {"amplitude input at 0.25", 37.0f, 0.0f, 0.0f, 1.0f, 0.0f, true, 0.25f, false},
        {"amplitude input at 0.6, unipolar", 5.3f, 0.0f, 1.0f, 0.0f, 0.0f, true, 0.6f, false},
        {"amplitude input at 1e-30", 5.3f, 0.0f, 0.0f, 0.0f, 1.0f, true, 1e-30f, false},
    };
    for (const Case& c : cases)
    {
        LFO silent("LFO", 5);
        LFO full("LFO", 5);
        generatortest::Driver silentDriver(silent, 48, 48000.0f);
        generatortest::Driver fullDriver(full, 48, 48000.0f);
        for (LFO* lfo : {&silent, &full})
        {
            lfo->SetParameterValue(LFO::kMode, 1.0f);
            lfo->SetParameterValue(LFO::kRateUnSynced, c.hertz);
            lfo->SetParameterValue(LFO::kWaveform, LFO::kSine);
            lfo->SetParameterValue(LFO::kPhaseInit, c.startDegrees);
            lfo->SetParameter(LFO::kUnipolar, c.unipolar);
            lfo->SetParameter(LFO::kStereo, c.stereo);
            lfo->SetParameterValue(LFO::kStereoSpread, 97.0f);
            lfo->SetParameter(LFO::kControlRate, c.controlRate);
        }
        silent.SetParameterValue(LFO::kAmp, 0.0f);
        full.SetParameterValue(LFO::kAmp, 1.0f);
        silentDriver.Prepare();
        fullDriver.Prepare();
        if (c.ampInput)
            silentDriver.SetInput(LFO::kAmpInput, c.ampPosition);
        std::uint32_t negativeZeros = 0;
        std::uint32_t points = 0;
        float peak = 0.0f;
        float lastAmp = 0.0f;
        for (int block = 0; block < 400; ++block)
        {
            for (auto* driver : {&silentDriver, &fullDriver})
                driver->SetInput(LFO::kPhaseInput, 0.37f + 0.01f * static_cast<float>(block % 5), c.phaseInput);
            silentDriver.Run();
            fullDriver.Run();
            const float amp = silent.FindParam(LFO::kAmp)->GetModulatedValue(silentDriver.context, LFO::kAmpInput);
            const bool zero = c.ampPosition == 0.0f;
            ASSERT_EQ(amp == 0.0f, zero) << c.name << " amplitude " << amp;
            lastAmp = amp;
            const std::size_t count = silentDriver.trace.outputs[0].size();
            for (std::size_t channel = 0; channel < 2; ++channel)
                for (std::size_t i = points; i < count; ++i)
                {
                    const float got = silentDriver.trace.outputs[channel][i];
                    ASSERT_EQ(Bits(got), Bits(fullDriver.trace.outputs[channel][i] * amp))
                        << c.name << " channel " << channel << " point " << i;
                    if (channel == 0)
                    {
                        negativeZeros += std::signbit(got) ? 1u : 0u;
                        peak = std::max(peak, std::fabs(got));
                    }
                }
            points = static_cast<std::uint32_t>(count);
            ASSERT_EQ(Bits(silent.GetParameterValue(LFO::kCurrentValueLFeedback)),
                      Bits(full.GetParameterValue(LFO::kCurrentValueLFeedback) * amp))
                << c.name << " block " << block;
            ASSERT_EQ(Bits(silent.GetParameterValue(LFO::kCurrentPhaseFeedback)),
                      Bits(full.GetParameterValue(LFO::kCurrentPhaseFeedback)))
                << c.name << " block " << block;
        }
        // What the sign shows (left channel): a moving bipolar sine gives
        // zeros of both signs, a unipolar or resting one only one sign.
        if (c.ampPosition != 0.0f)
            EXPECT_NEAR(peak, std::fabs(lastAmp), 1e-3f * std::fabs(lastAmp)) << c.name;
        else if (c.unipolar > 0.5f || c.hertz == 0.0f)
            EXPECT_TRUE(negativeZeros == 0 || negativeZeros == points) << c.name << " " << negativeZeros;
        else
            EXPECT_TRUE(negativeZeros > points / 4 && negativeZeros < points - points / 4)
                << c.name << " " << negativeZeros << " of " << points;
        EXPECT_GT(points, 399u) << c.name;
    }
}
