// The peak meters: the stereo meter of the processor's output and the
// one-channel meter of the master and layer level displays. Instant rise, a
// fall of 20 dB in 1.7 s whatever the rate and block size, channels apart.

#include "meters/DigitalPPMN.h"

#include "ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

using Quilvane::dsp::DigitalPPMN;
using Quilvane::dsp::ModuleParam;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;

namespace
{
/** Runs `frames` frames of the two channels through the meter in blocks. */
void Feed(DigitalPPMN<2>& meter, std::vector<float>& left, std::vector<float>& right, std::uint32_t block)
{
    for (std::size_t start = 0; start < left.size(); start += block)
    {
        float* inputs[2] = {left.data() + start, right.data() + start};
        ProcessContext context;
        context.inputs = inputs;
        context.inputCount = 2;
        context.frameCount = static_cast<std::uint32_t>(std::min<std::size_t>(block, left.size() - start));
        ASSERT_TRUE(RunModule(meter, context));
    }
}

/** A block of `frames` frames over one input channel. */
ProcessContext OneInput(float** input, std::uint32_t frames)
{
    ProcessContext context;
    context.inputs = input;
    context.inputCount = 1;
    context.frameCount = frames;
    return context;
}
} // namespace

TEST(DigitalPPMN, AFullScaleSampleFallsTwentyDecibelsInOnePointSevenSeconds)
{
    for (const float rate : {44100.0f, 96000.0f})
    {
        for (const std::uint32_t block : {4u, 48u, 512u})
        {
            DigitalPPMN<2> meter("DigitalPPM");
            meter.Prepare(block, rate);
            std::vector<float> first(1, 1.0f), firstRight(1, -0.5f);
            Feed(meter, first, firstRight, 1);
            EXPECT_FLOAT_EQ(meter.GetParameter(0), 1.0f);
            EXPECT_FLOAT_EQ(meter.GetParameter(1), 0.5f);
            std::vector<float> silence(static_cast<std::size_t>(std::lround(1.7 * rate)), 0.0f);
            std::vector<float> silenceRight = silence;
            Feed(meter, silence, silenceRight, block);
            EXPECT_NEAR(meter.GetParameter(0), 0.1f, 1e-3f) << rate << " " << block;
            EXPECT_NEAR(meter.GetParameter(1), 0.05f, 1e-3f) << rate << " " << block;
        }
    }
}

TEST(DigitalPPMN, ReadingsStopAtFullScaleWhileTheLevelKeepsItsValue)
{
    DigitalPPMN<2> meter("DigitalPPM");
    meter.Prepare(4, 48000.0f);
    std::vector<float> left = {2.0f, 0.0f, 0.0f, 0.0f}, right = {0.0f, 0.0f, 0.0f, 0.0f};
    Feed(meter, left, right, 4);
    EXPECT_EQ(meter.GetParameter(0), 1.0f);
    EXPECT_GT(meter.GetLevel(0), 1.99f);
    EXPECT_EQ(meter.GetParameter(1), 0.0f);
    meter.Reset(false);
    EXPECT_EQ(meter.GetLevel(0), 0.0f);
}

namespace
{
/** Runs one channel through a one-channel meter in blocks; answers the
    reading after every block. */
std::vector<float> FeedMono(DigitalPPMN<1>& meter, std::vector<float>& samples, std::uint32_t block)
{
    std::vector<float> readings;
    for (std::size_t start = 0; start < samples.size(); start += block)
    {
        float* inputs[1] = {samples.data() + start};
        ProcessContext context;
        context.inputs = inputs;
        context.inputCount = 1;
        context.frameCount = static_cast<std::uint32_t>(std::min<std::size_t>(block, samples.size() - start));
        EXPECT_TRUE(RunModule(meter, context));
        readings.push_back(meter.GetParameter(0));
    }
    return readings;
}
} // namespace

TEST(DigitalPPMNMono, ReadsFullScaleThenFallsTwentyDecibelsInOnePointSevenSeconds)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        DigitalPPMN<1> meter("MasterVuL");
        meter.Prepare(64, rate);
        std::vector<float> first = {0.0f, 0.0f, 0.0f, 1.0f};
        FeedMono(meter, first, 4);
        EXPECT_FLOAT_EQ(meter.GetParameter(0), 1.0f) << rate;
        // 20 dB after 1.7 s, 10 dB after 0.85 s: an exponential fall.
        std::vector<float> half(static_cast<std::size_t>(std::lround(0.85 * rate)), 0.0f);
        FeedMono(meter, half, 64);
        EXPECT_NEAR(20.0 * std::log10(meter.GetParameter(0)), -10.0, 0.05) << rate;
        std::vector<float> rest(static_cast<std::size_t>(std::lround(0.85 * rate)), 0.0f);
        FeedMono(meter, rest, 64);
        EXPECT_NEAR(meter.GetParameter(0), 0.1f, 1e-3f) << rate;
    }
}

TEST(DigitalPPMNMono, NamesItsLevelAndPublishesWithoutMarkingItChanged)
{
    DigitalPPMN<1> meter("MasterVuR");
    ASSERT_EQ(meter.GetNumParameters(), 1u);
    EXPECT_EQ(meter.numInputs, 1u);
    EXPECT_EQ(meter.numOutputs, 0u);
    std::string name;
    meter.GetParameterName(0, name);
    EXPECT_EQ(name, "MasterVuR_Level");
    meter.Prepare(16, 48000.0f);
    meter.ClearChanged(false);
    std::vector<float> loud = {2.0f, -3.0f, 0.5f, 0.0f};
    float* inputs[1] = {loud.data()};
    ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 1;
    context.frameCount = 4;
    ASSERT_TRUE(meter.ControlPass(context));
    ASSERT_TRUE(meter.AudioPass(context));
    // Above full scale the level follows, the reading stops at 1.
    EXPECT_EQ(meter.GetParameter(0), 1.0f);
    EXPECT_GT(meter.GetLevel(0), 2.99f);
    EXPECT_EQ(meter.changed[0], 0);
    EXPECT_EQ(meter.anyChanged, 0);
    // An empty block republishes the level; a reset brings it to 0.
    context.frameCount = 0;
    ASSERT_TRUE(meter.AudioPass(context));
    EXPECT_EQ(meter.GetParameter(0), 1.0f);
    meter.Reset(true);
    EXPECT_EQ(meter.GetLevel(0), 0.0f);
    ASSERT_TRUE(meter.AudioPass(context));
    EXPECT_EQ(meter.GetParameter(0), 0.0f);
    // A missing input counts as silence.
    context.inputs = nullptr;
    context.inputCount = 0;
    context.frameCount = 4;
    EXPECT_TRUE(meter.AudioPass(context));
    EXPECT_EQ(meter.GetParameter(0), 0.0f);
}

TEST(DigitalPPMNMono, ReadsTheAmplitudeOfAToneSoxMakes)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string path = harness::ScratchFolder() + "/ppm_tone.f32";
    const std::string command = "sox -n -r 48000 -c 1 -t f32 '" + path + "' synth 0.5 sine 441 vol 0.5";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<float> tone(24000, 0.0f);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const std::size_t read = std::fread(tone.data(), sizeof(float), tone.size(), file);
    std::fclose(file);
    ASSERT_EQ(read, tone.size());
    DigitalPPMN<1> meter("VuL");
    meter.Prepare(128, 48000.0f);
    const std::vector<float> readings = FeedMono(meter, tone, 128);
    // The meter holds the peaks of the tone (0.5): between peaks it falls
    // by far less than 1 % over one period.
    const float last = readings.back();
    EXPECT_GT(last, 0.495f);
    EXPECT_LE(last, 0.5f + 1e-4f);
}

TEST(DigitalPPMN, AMeterAtRestRisesOnAnySoundInTheBlockAndStaysAtZeroThroughSilence)
{
    // A meter at 0 given a block of zeros keeps 0 without following it; the
    // first value that is not 0 or -0, wherever it lies, must still be read.
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        std::uint32_t at;
        float value;
    };
    const Case cases[] = {{"first value", 0, 0.25f}, {"last value", 47, -0.5f}, {"middle", 20, 1e-30f},
                          {"denormal", 33, 1e-40f},  {"not a number", 10, nan}, {"negative zero", 5, -0.0f}};
    for (const Case& c : cases)
    {
        DigitalPPMN<2> meter("DigitalPPM");
        meter.Prepare(48, 48000.0f);
        std::vector<float> left(480, 0.0f), right(480, -0.0f);
        Feed(meter, left, right, 48);
        ASSERT_EQ(meter.GetLevel(0), 0.0f) << c.name;
        ASSERT_EQ(meter.GetLevel(1), 0.0f) << c.name;
        std::vector<float> block(48, 0.0f), quiet(48, 0.0f);
        block[c.at] = c.value;
        Feed(meter, block, quiet, 48);
        // What a meter gives for the same values fed one at a time.
        DigitalPPMN<1> reference("Reference");
        reference.Prepare(48, 48000.0f);
        for (float& value : block)
        {
            float* input[1] = {&value};
            ProcessContext one;
            one.inputs = input;
            one.inputCount = 1;
            one.frameCount = 1;
            ASSERT_TRUE(RunModule(reference, one));
        }
        const float expected = reference.GetLevel(0);
        if (std::isnan(c.value))
        {
            EXPECT_TRUE(std::isnan(meter.GetLevel(0))) << c.name;
        }
        else
        {
            EXPECT_EQ(meter.GetLevel(0), expected) << c.name;
        }
        EXPECT_EQ(meter.GetLevel(1), 0.0f) << c.name;
        if (c.value != 0.0f && !std::isnan(c.value))
        {
            EXPECT_GT(meter.GetLevel(0), 0.0f) << c.name;
        }
    }
}

TEST(DigitalPPMN, AMeterThatRestsAtZeroIsWhereASilentBlockLeavesIt)
{
    // A meter that skips silent blocks while it rests at zero against one
    // that runs them all: the same level, reading and record state after
    // every block, whatever happens between blocks.
    const std::uint32_t frames = 32;
    std::vector<float> silence(frames, 0.0f);
    std::vector<float> sound(frames, 0.0f);
    sound[7] = 0.4f;
    using Change = std::function<void(DigitalPPMN<1>&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"nothing", [](DigitalPPMN<1>&) {}},
        {"the same position written", [](DigitalPPMN<1>& meter) { meter.SetParameter(0, 0.0f); }},
        {"a position written", [](DigitalPPMN<1>& meter) { meter.SetParameter(0, 0.5f); }},
        {"a value written", [](DigitalPPMN<1>& meter) { meter.SetParameterValue(0, 0.0f); }},
        {"the reading read", [](DigitalPPMN<1>& meter) { (void)meter.GetParameterValue(0); }},
        {"reset", [](DigitalPPMN<1>& meter) { meter.Reset(false); }},
    };
    for (const auto& [name, change] : cases)
    {
        DigitalPPMN<1> skipping("Left");
        DigitalPPMN<1> running("Left");
        skipping.Prepare(frames, 48000.0f);
        running.Prepare(frames, 48000.0f);
        EXPECT_FALSE(skipping.RestsAtZero()) << name;
        std::uint32_t skipped = 0;
        for (std::uint32_t block = 0; block < 12; ++block)
        {
            if (block == 4)
            {
                change(skipping);
                change(running);
            }
            float* input[1] = {block == 8 ? sound.data() : silence.data()};
            const ProcessContext context = OneInput(input, frames);
            if (block != 8 && skipping.RestsAtZero())
                ++skipped;
            else
                RunModule(skipping, context);
            RunModule(running, context);
            ASSERT_EQ(skipping.GetLevel(0), running.GetLevel(0)) << name << " block " << block;
            const ModuleParam& a = skipping.params[0];
            const ModuleParam& b = running.params[0];
            ASSERT_EQ(a.state, b.state) << name << " block " << block;
            ASSERT_EQ(0, std::memcmp(&a.position, &b.position, sizeof(float))) << name << " block " << block;
            ASSERT_EQ(skipping.GetParameter(0), running.GetParameter(0)) << name << " block " << block;
        }
        EXPECT_GE(skipped, 5u) << name;
        EXPECT_FALSE(skipping.RestsAtZero()) << name << ": still falling after the sound";
    }
}

TEST(DigitalPPMN, AMeterPairToldOfSilenceReadsAsOneThatLooksAtIt)
{
    // Silent blocks (0 and -0) after sound, and from rest: a pair told the
    // blocks are silent falls and rests as a pair that reads them.
    const std::uint32_t frames = 48;
    std::vector<float> sound(frames);
    std::vector<float> silence(frames, 0.0f);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        sound[i] = 0.6f * std::sin(0.05f * static_cast<float>(i));
        silence[i] = i % 3 == 0 ? -0.0f : 0.0f;
    }
    DigitalPPMN<1> toldLeft("Left");
    DigitalPPMN<1> toldRight("Right");
    DigitalPPMN<1> readLeft("Left");
    DigitalPPMN<1> readRight("Right");
    for (DigitalPPMN<1>* meter : {&toldLeft, &toldRight, &readLeft, &readRight})
        meter->Prepare(frames, 48000.0f);
    for (std::uint32_t block = 0; block < 12; ++block)
    {
        // Blocks 0-2 rest, 3 sounds on the left, 4-11 are silent.
        const bool loud = block == 3;
        float* left[1] = {loud ? sound.data() : silence.data()};
        float* right[1] = {silence.data()};
        const ProcessContext leftContext = OneInput(left, frames);
        const ProcessContext rightContext = OneInput(right, frames);
        Quilvane::dsp::RunMeterPair(toldLeft, toldRight, leftContext, rightContext, !loud);
        Quilvane::dsp::RunMeterPair(readLeft, readRight, leftContext, rightContext);
        EXPECT_EQ(toldLeft.GetLevel(0), readLeft.GetLevel(0)) << "block " << block;
        EXPECT_EQ(toldRight.GetLevel(0), readRight.GetLevel(0)) << "block " << block;
        EXPECT_EQ(toldLeft.GetParameter(0), readLeft.GetParameter(0)) << "block " << block;
    }
    EXPECT_GT(toldLeft.GetLevel(0), 0.3f);
    EXPECT_EQ(toldRight.GetLevel(0), 0.0f);
}

TEST(DigitalPPMN, AMeterPairReadsAsTwoMetersRunOneAfterTheOther)
{
    // A left and a right meter run together against the same two run apart:
    // the same levels and readings, block by block, also when one side rests
    // on silence, one side has no input, or one declines its control pass.
    const std::uint32_t frames = 64;
    std::vector<float> loud(frames);
    std::vector<float> quiet(frames);
    std::vector<float> silence(frames, 0.0f);
    DigitalPPMN<1> pairLeft("Left");
    DigitalPPMN<1> pairRight("Right");
    DigitalPPMN<1> aloneLeft("Left");
    DigitalPPMN<1> aloneRight("Right");
    for (DigitalPPMN<1>* meter : {&pairLeft, &pairRight, &aloneLeft, &aloneRight})
        meter->Prepare(frames, 48000.0f);
    for (std::uint32_t block = 0; block < 8; ++block)
    {
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            const auto t = static_cast<float>(block * frames + i);
            loud[i] = 0.9f * std::sin(0.031f * t) * (block == 3 ? 0.0f : 1.0f);
            quiet[i] = 0.2f * std::cos(0.17f * t) + (block == 5 ? 0.7f : 0.0f);
        }
        float* left[1] = {block == 6 ? nullptr : loud.data()};
        float* right[1] = {block < 2 ? silence.data() : quiet.data()};
        const ProcessContext leftContext = OneInput(left, frames);
        ProcessContext rightContext = OneInput(right, frames);
        if (block == 7)
            rightContext.inputCount = 2; // wider than the meter: it does not run
        const bool both = Quilvane::dsp::RunMeterPair(pairLeft, pairRight, leftContext, rightContext);
        const bool leftRan = RunModule(aloneLeft, leftContext);
        const bool rightRan = RunModule(aloneRight, rightContext);
        EXPECT_EQ(both, leftRan && rightRan) << "block " << block;
        EXPECT_EQ(pairLeft.GetLevel(0), aloneLeft.GetLevel(0)) << "block " << block;
        EXPECT_EQ(pairRight.GetLevel(0), aloneRight.GetLevel(0)) << "block " << block;
        EXPECT_EQ(pairLeft.GetParameter(0), aloneLeft.GetParameter(0)) << "block " << block;
        EXPECT_EQ(pairRight.GetParameter(0), aloneRight.GetParameter(0)) << "block " << block;
    }
    EXPECT_GT(pairLeft.GetLevel(0), 0.0f);
    EXPECT_GT(pairRight.GetLevel(0), 0.5f);
}

TEST(DigitalPPMN, AMeterPairToldOfSilenceRestsOnceItHasFallenTwoHundredDecibels)
{
    // A full-scale sample, then blocks the pair is told are silent: at 20 dB
    // in 1.7 s the level passes 200 dB under full scale after about 17 s; it
    // reads +0 from there and the pair rests. Denormals are not flushed here,
    // where a level left to fall on stops at the smallest one. A pair that
    // reads the same blocks keeps falling, and the told pair read the same
    // until it rested.
    const std::uint32_t frames = 512;
    const float rate = 48000.0f;
    std::vector<float> click(frames, 0.0f);
    click[0] = 1.0f;
    std::vector<float> silence(frames, 0.0f);
    DigitalPPMN<1> toldLeft("Left");
    DigitalPPMN<1> toldRight("Right");
    DigitalPPMN<1> readLeft("Left");
    DigitalPPMN<1> readRight("Right");
    for (DigitalPPMN<1>* meter : {&toldLeft, &toldRight, &readLeft, &readRight})
        meter->Prepare(frames, rate);
    std::uint32_t restedAt = 0;
    const auto bound = static_cast<std::uint32_t>(30.0f * rate) / frames;
    for (std::uint32_t block = 0; block < bound; ++block)
    {
        float* input[1] = {block == 0 ? click.data() : silence.data()};
        const ProcessContext context = OneInput(input, frames);
        Quilvane::dsp::RunMeterPair(toldLeft, toldRight, context, context, block > 0);
        Quilvane::dsp::RunMeterPair(readLeft, readRight, context, context);
        const bool rests = toldLeft.RestsAtZero() && toldRight.RestsAtZero();
        if (restedAt == 0 && rests)
        {
            restedAt = block;
            EXPECT_LT(readLeft.GetLevel(0), 1e-10f) << "it read +0 before falling 200 dB";
        }
        if (restedAt == 0)
        {
            EXPECT_EQ(toldLeft.GetLevel(0), readLeft.GetLevel(0)) << "block " << block;
            EXPECT_EQ(toldLeft.GetParameter(0), readLeft.GetParameter(0)) << "block " << block;
        }
        else
        {
            EXPECT_TRUE(rests) << "block " << block;
            EXPECT_EQ(toldLeft.GetLevel(0), 0.0f);
            EXPECT_FALSE(std::signbit(toldLeft.GetParameter(0)));
            EXPECT_EQ(toldLeft.GetParameter(0), 0.0f);
        }
    }
    ASSERT_GT(restedAt, 0u) << "never rested";
    EXPECT_GT(readLeft.GetLevel(0), 0.0f) << "a pair that reads the blocks falls on";
    const float seconds = static_cast<float>(restedAt * frames) / rate;
    EXPECT_GT(seconds, 16.0f);
    EXPECT_LT(seconds, 18.0f);
    // Sound after the rest reads as on a fresh pair.
    DigitalPPMN<1> freshLeft("Left");
    DigitalPPMN<1> freshRight("Right");
    freshLeft.Prepare(frames, rate);
    freshRight.Prepare(frames, rate);
    std::vector<float> tone(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        tone[i] = 0.3f * std::sin(0.01f * static_cast<float>(i));
    for (std::uint32_t block = 0; block < 4; ++block)
    {
        float* input[1] = {block == 0 ? tone.data() : silence.data()};
        const ProcessContext context = OneInput(input, frames);
        Quilvane::dsp::RunMeterPair(toldLeft, toldRight, context, context, block > 0);
        Quilvane::dsp::RunMeterPair(freshLeft, freshRight, context, context, block > 0);
        EXPECT_EQ(toldLeft.GetLevel(0), freshLeft.GetLevel(0)) << "block " << block;
        EXPECT_EQ(toldLeft.GetParameter(0), freshLeft.GetParameter(0)) << "block " << block;
    }
    EXPECT_GT(freshLeft.GetLevel(0), 0.1f);
}

namespace
{
/** The follower's recursion as written plainly, one sample at a time. */
float FollowedPlainly(const std::vector<float>& block, float level, float fall, float rise)
{
    for (const float sample : block)
    {
        const float x = std::fabs(sample);
        level = level < x ? x : fall * level + rise * x;
    }
    return level;
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

TEST(DigitalPPMN, EveryFormFollowsPeaksToTheBitAsThePlainRecursion)
{
    // The stereo meter (its two channels side by side), a meter pair and a
    // one-channel meter alone, each against the recursion above, block by
    // block: lengths that are no multiple of 4, samples equal to the level,
    // under and over it, signed zeros, denormals, huge values, and last the
    // infinities and NaN.
    // At 2 Hz the recursion's other side, taken for a sample equal to the
    // level, lies a fifth away from it: the choice is seen at equality too
    // (at 48 kHz both sides round to the level).
    for (const float rate : {48000.0f, 2.0f})
    {
        const float rise = DigitalPPMN<1>::kFallPerSecond / rate;
        const float fall = std::exp(-rise);
        const float tiny = std::numeric_limits<float>::denorm_min();
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const std::vector<std::vector<float>> leftBlocks = {
            {1.5f, 1.5f},
            {0.5f, 0.25f, -0.75f},
            {-0.0f, 0.0f, tiny, -tiny, 4.0f * tiny},
            {0.1f, -0.2f, 0.3f, -0.4f, 0.35f, 0.36f, -0.37f},
            {1e30f, -1e30f, 0.0f, 0.0f, 1e-30f, 0.0f, -0.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f},
            {},
            {inf, 0.5f, -inf, nan, 0.25f}};
        std::vector<std::vector<float>> rightBlocks;
        for (std::size_t k = 0; k < leftBlocks.size(); ++k)
        {
            std::vector<float> right;
            for (std::size_t i = 0; i < leftBlocks[k].size(); ++i)
                right.push_back(k + 1 < leftBlocks.size() ? 0.8f * std::sin(0.7f * static_cast<float>(k * 13 + i))
                                                          : leftBlocks[k][leftBlocks[k].size() - 1 - i]);
            rightBlocks.push_back(right);
        }
        // A rise, then a sample equal to the level: it falls from there.
        rightBlocks[0] = {1.25f, -1.25f};
        // A 48-frame block of a loud saw and a soft one between, where the
        // level rises and falls inside the block.
        std::vector<float> sawLeft(48);
        std::vector<float> sawRight(48);
        for (std::uint32_t i = 0; i < 48; ++i)
        {
            sawLeft[i] = 0.9f * (static_cast<float>(i % 11) / 5.0f - 1.0f);
            sawRight[i] = 0.3f * (static_cast<float>(i % 7) / 3.0f - 1.0f);
        }
        std::vector<std::vector<float>> lefts = {sawLeft};
        std::vector<std::vector<float>> rights = {sawRight};
        lefts.insert(lefts.end(), leftBlocks.begin(), leftBlocks.end());
        rights.insert(rights.end(), rightBlocks.begin(), rightBlocks.end());

        DigitalPPMN<2> stereo("Stereo");
        DigitalPPMN<1> pairLeft("Left");
        DigitalPPMN<1> pairRight("Right");
        DigitalPPMN<1> alone("Alone");
        stereo.Prepare(64, rate);
        for (DigitalPPMN<1>* meter : {&pairLeft, &pairRight, &alone})
            meter->Prepare(64, rate);
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t k = 0; k < lefts.size(); ++k)
        {
            const auto frames = static_cast<std::uint32_t>(lefts[k].size());
            left = FollowedPlainly(lefts[k], left, fall, rise);
            right = FollowedPlainly(rights[k], right, fall, rise);

            float* both[2] = {lefts[k].data(), rights[k].data()};
            ProcessContext stereoContext = OneInput(both, frames);
            stereoContext.inputCount = 2;
            ASSERT_TRUE(RunModule(stereo, stereoContext));
            float* leftInput[1] = {lefts[k].data()};
            float* rightInput[1] = {rights[k].data()};
            ASSERT_TRUE(Quilvane::dsp::RunMeterPair(pairLeft, pairRight, OneInput(leftInput, frames),
                                                    OneInput(rightInput, frames)));
            ASSERT_TRUE(RunModule(alone, OneInput(rightInput, frames)));

            const std::string at = std::to_string(rate) + " Hz, block " + std::to_string(k);
            EXPECT_TRUE(SameBits(stereo.GetLevel(0), left)) << at << ": " << stereo.GetLevel(0) << " vs " << left;
            EXPECT_TRUE(SameBits(stereo.GetLevel(1), right)) << at << ": " << stereo.GetLevel(1) << " vs " << right;
            EXPECT_TRUE(SameBits(pairLeft.GetLevel(0), left)) << at << ": " << pairLeft.GetLevel(0) << " vs " << left;
            EXPECT_TRUE(SameBits(pairRight.GetLevel(0), right)) << at;
            EXPECT_TRUE(SameBits(alone.GetLevel(0), right)) << at << ": " << alone.GetLevel(0) << " vs " << right;
            // What is seen: the saw's last peak of 0.9, four samples fallen;
            // a sample over full scale reads full scale.
            if (rate == 48000.0f && k == 0)
            {
                EXPECT_LT(stereo.GetLevel(0), 0.9f) << at;
                EXPECT_GT(stereo.GetLevel(0), 0.8999f) << at;
                EXPECT_GT(stereo.GetLevel(1), 0.2999f) << at;
            }
            if (rate == 48000.0f && k == 1)
            {
                EXPECT_GT(stereo.GetLevel(1), 1.2f) << at;
                EXPECT_EQ(stereo.GetParameter(0), 1.0f) << at;
            }
        }
        EXPECT_TRUE(std::isnan(left));
    }
}
