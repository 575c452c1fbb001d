// Glide: glide durations by time and speed, the start of each glide,
// quantised pitches, the on switch, time modulation and reset.

#include "ModuleHarness.h"
#include "VornakHost.h"

#include "modsystem/Glider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using GliderModule = engine::Glider<16, dsp::SmootherSRL>;

using harness::kRate;
constexpr std::uint32_t kGlideBlock = 64;

class Glide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        glider.Prepare(kGlideBlock, kRate);
        glider.SetParameterValue(GliderModule::kOn, 1.0f);
        glider.SetParameterValue(GliderModule::kTime, 0.1f);
        timeInput.SetLive(false);
    }

    /** One block as the processor runs it. */
    void Block()
    {
        float* inputs[1] = {timeInput.Data()};
        dsp::ProcessContext context;
        context.inputs = inputs;
        context.inputCount = 1;
        context.frameCount = kGlideBlock;
        ASSERT_TRUE(dsp::RunModule(glider, context));
    }

    /** Blocks until the voice reaches its target (at most `limit`). */
    std::uint32_t BlocksToTarget(std::uint32_t voice, std::uint32_t limit = 100000)
    {
        std::uint32_t blocks = 0;
        while (glider.GetSmoother(voice).mCurrent != glider.GetSmoother(voice).mTarget && blocks < limit)
        {
            Block();
            ++blocks;
        }
        return blocks;
    }

    static std::uint32_t BlocksFor(double seconds) { return std::uint32_t(std::ceil(seconds * kRate / kGlideBlock)); }

    GliderModule glider;
    harness::Buffer timeInput{kGlideBlock};
};

TEST_F(Glide, ParametersAndChannels)
{
    GliderModule fresh;
    EXPECT_EQ(fresh.name, "Glider");
    EXPECT_EQ(fresh.numInputs, 1u);
    EXPECT_EQ(fresh.numOutputs, 0u);
    const char* names[] = {"On", "Time", "Speed", "Quantize", "Continuous_Tuning", "StartFromLastTarget"};
    ASSERT_EQ(fresh.GetNumParameters(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        std::string name;
        fresh.GetParameterName(i, name);
        EXPECT_EQ(name, std::string("Glider_") + names[i]);
        EXPECT_EQ(fresh.GetParameter(i), 0.0f);
    }
    EXPECT_TRUE(fresh.IsContinuousTuning());
    EXPECT_EQ(fresh.GetLastValue(3), -1.0f);
}

TEST_F(Glide, FirstNoteStartsAtItsOwnPitch)
{
    glider.StartVoice(2, 64.0f, 64, 0);
    EXPECT_EQ(glider.GetVoicePitch(2), 64.0f);
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(glider.GetLastValue(v), 64.0f);
    EXPECT_EQ(BlocksToTarget(2), 0u);
}

TEST_F(Glide, DurationFollowsTimeAndSpeed)
{
    struct Case
    {
        const char* what;
        float speed;
        float interval;
        double seconds;
    };
    const Case cases[] = {
        {"speed 0, octave", 0.0f, 12.0f, 0.1},
        {"speed 0, semitone", 0.0f, 1.0f, 0.1},
        {"speed 0, down two octaves", 0.0f, -24.0f, 0.1},
        {"speed 1, octave", 1.0f, 12.0f, 0.1},
        {"speed 1, two octaves", 1.0f, 24.0f, 0.2},
        {"speed 1, fifth", 1.0f, 7.0f, 0.1 * 7.0 / 12.0},
    };
    for (const Case& c : cases)
    {
        glider = GliderModule();
        SetUp();
        glider.SetParameterValue(GliderModule::kSpeed, c.speed);
        Block(); // the control pass reads "Speed"
        glider.StartVoice(0, 60.0f, 60, 0);
        glider.StartVoice(0, 60.0f + c.interval, 60, 0);
        EXPECT_EQ(glider.GetVoicePitch(0), 60.0f) << c.what;
        const std::uint32_t blocks = BlocksToTarget(0);
        EXPECT_NEAR(double(blocks), double(BlocksFor(c.seconds)), 1.0) << c.what;
        EXPECT_EQ(glider.GetVoicePitch(0), 60.0f + c.interval) << c.what;
    }
}

TEST_F(Glide, SpeedBetweenKeepsThePreviousRangeAndBackToZeroWaitsForANote)
{
    glider.StartVoice(0, 60.0f, 60, 0);
    glider.StartVoice(0, 72.0f, 72, 0); // speed 0: range 12 over 0.1 s
    BlocksToTarget(0);
    glider.SetParameterValue(GliderModule::kSpeed, 0.5f);
    Block();
    glider.StartVoice(0, 96.0f, 96, 0); // 24 semitones at 12 per 0.1 s
    EXPECT_NEAR(double(BlocksToTarget(0)), double(BlocksFor(0.2)), 1.0);

    glider.SetParameterValue(GliderModule::kSpeed, 1.0f);
    Block();
    glider.SetParameterValue(GliderModule::kSpeed, 0.0f);
    Block();
    // Still an octave per "Time" until a note-on sets the range again...
    glider.SetVoiceTarget(0, 72.0f);
    EXPECT_NEAR(double(BlocksToTarget(0)), double(BlocksFor(0.2)), 1.0);
    // ...which the next note-on does.
    glider.StartVoice(0, 48.0f, 48, 0);
    EXPECT_NEAR(double(BlocksToTarget(0)), double(BlocksFor(0.1)), 1.0);
}

TEST_F(Glide, QuantizedGlidesStepThroughWholeSemitones)
{
    glider.SetParameterValue(GliderModule::kQuantize, 1.0f);
    const struct
    {
        float from;
        float to;
        std::vector<float> heard;
    } cases[] = {{60.0f, 64.0f, {60, 61, 62, 63, 64}}, {64.0f, 60.0f, {64, 63, 62, 61, 60}}};
    for (const auto& c : cases)
    {
        glider.Reset(false);
        glider.StartVoice(1, c.from, 0, 0);
        glider.StartVoice(1, c.to, 0, 0);
        std::vector<float> heard = {glider.GetVoicePitch(1)};
        while (glider.GetSmoother(1).mCurrent != glider.GetSmoother(1).mTarget)
        {
            Block();
            const float pitch = glider.GetVoicePitch(1);
            EXPECT_EQ(pitch, std::floor(pitch));
            // The published start follows the quantised pitch too.
            EXPECT_EQ(glider.GetLastValue(9), pitch);
            if (pitch != heard.back())
                heard.push_back(pitch);
        }
        EXPECT_EQ(heard, c.heard) << c.from << " to " << c.to;
    }
}

TEST_F(Glide, OffSoundsTheTargetAndMovesNothing)
{
    glider.StartVoice(0, 60.0f, 60, 0);
    glider.StartVoice(0, 67.0f, 67, 0);
    glider.SetParameterValue(GliderModule::kOn, 0.0f);
    EXPECT_EQ(glider.GetVoicePitch(0), 67.0f);
    for (int i = 0; i < 10; ++i)
        Block();
    EXPECT_EQ(glider.GetSmoother(0).mCurrent, 60.0f);
}

TEST_F(Glide, NextNoteStartsWhereTheLastVoiceIsOrItsTarget)
{
    glider.StartVoice(0, 60.0f, 60, 0);
    glider.StartVoice(0, 72.0f, 72, 0);
    for (std::uint32_t i = 0; i < BlocksFor(0.05); ++i)
        Block();
    const float halfway = glider.GetSmoother(0).mCurrent;
    EXPECT_GT(halfway, 62.0f);
    EXPECT_LT(halfway, 70.0f);
    EXPECT_EQ(glider.GetLastValue(5), halfway);
    glider.StartVoice(5, 48.0f, 48, 0);
    EXPECT_EQ(glider.GetSmoother(5).mCurrent, halfway);
    EXPECT_EQ(glider.GetLastVoice(), 5u);

    // From the last started voice's target instead.
    glider.SetParameterValue(GliderModule::kStartFromLastTarget, 1.0f);
    glider.StartVoice(6, 50.0f, 50, 0);
    EXPECT_EQ(glider.GetSmoother(6).mCurrent, 48.0f);

    // After a reset the next note starts at its own pitch again.
    glider.Reset(false);
    glider.SetParameterValue(GliderModule::kStartFromLastTarget, 0.0f);
    glider.StartVoice(7, 40.0f, 40, 0);
    EXPECT_EQ(glider.GetVoicePitch(7), 40.0f);
}

TEST_F(Glide, TimeModulationReachesOnlyGlidingVoices)
{
    glider.StartVoice(0, 60.0f, 60, 0);
    glider.StartVoice(0, 72.0f, 72, 0);
    timeInput.SetLive(true);
    timeInput.Data()[0] = 0.4f; // 0.1 s + 0.4 = 0.5 s
    EXPECT_NEAR(double(BlocksToTarget(0)), double(BlocksFor(0.5)), 1.0);
    const float rate = glider.GetSmoother(0).mRate;
    timeInput.Data()[0] = -0.1f;
    Block();
    // The finished voice was not recomputed.
    EXPECT_EQ(glider.GetSmoother(0).mRate, rate);
    // A glide time of 0 ends a glide in one block.
    glider.StartVoice(0, 30.0f, 30, 0);
    Block();
    EXPECT_EQ(glider.GetVoicePitch(0), 30.0f);
}

// The pass steps only the voices that are off their target: against a glider
// whose every voice is handed its own target again before each block (so
// every voice counts as moving), the same pitches and published last values
// to the bit through overlapping glides, retuned held voices, live time
// modulation, speed, quantising, the switch, a reset, a NaN target and
// retuned voices that had arrived.
TEST_F(Glide, SteppingOnlyTheMovingVoicesGivesWhatVisitingEveryVoiceGives)
{
    GliderModule every;
    every.Prepare(kGlideBlock, kRate);
    every.SetParameterValue(GliderModule::kOn, 1.0f);
    every.SetParameterValue(GliderModule::kTime, 0.1f);
    const auto both = [&](auto&& step) {
        step(glider);
        step(every);
    };
    struct Step
    {
        std::uint32_t block;
        std::function<void(GliderModule&)> change;
    };
    const std::vector<Step> steps = {
        {0, [](GliderModule& g) { g.StartVoice(0, 60.0f, 60, 0); }},
        {3, [](GliderModule& g) { g.StartVoice(1, 72.0f, 72, 0); }},
        {5, [](GliderModule& g) { g.StartVoice(15, 48.5f, 48, 1); }},
        {40, [](GliderModule& g) { g.SetVoiceTarget(1, 73.25f); }},
        {60, [&](GliderModule&) { timeInput.SetLive(true), timeInput.Data()[0] = 0.3f; }},
        {61, [](GliderModule& g) { g.StartVoice(3, 30.0f, 30, 0); }},
        {90, [](GliderModule& g) { g.SetParameterValue(GliderModule::kSpeed, 1.0f); }},
        {91, [](GliderModule& g) { g.StartVoice(0, 90.0f, 90, 0); }},
        {120, [](GliderModule& g) { g.SetParameterValue(GliderModule::kQuantize, 1.0f); }},
        {121, [](GliderModule& g) { g.StartVoice(7, 20.0f, 20, 0); }},
        {150, [](GliderModule& g) { g.SetParameterValue(GliderModule::kOn, 0.0f); }},
        {151, [](GliderModule& g) { g.StartVoice(2, 100.0f, 100, 0); }},
        {160, [](GliderModule& g) { g.SetParameterValue(GliderModule::kOn, 1.0f); }},
        {180, [](GliderModule& g) { g.SetVoiceTarget(15, 47.0f); }},
        {200, [&](GliderModule&) { timeInput.SetLive(false); }},
        {201, [](GliderModule& g) { g.Reset(false); }},
        {202, [](GliderModule& g) { g.StartVoice(4, 64.0f, 64, 0); }},
        {230, [](GliderModule& g) { g.SetVoiceTarget(4, std::nanf("")); }},
        {240, [](GliderModule& g) { g.StartVoice(5, 50.0f, 50, 0); }},
        {300, [](GliderModule& g) { g.SetVoiceTarget(4, 64.0f); }},
        {301, [](GliderModule& g) { g.StartVoice(1, 80.0f, 80, 0); }},
    };
    std::size_t next = 0;
    float* inputs[1] = {timeInput.Data()};
    dsp::ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 1;
    context.frameCount = kGlideBlock;
    for (std::uint32_t block = 0; block < 800; ++block)
    {
        for (; next < steps.size() && steps[next].block == block; ++next)
            both(steps[next].change);
        for (std::uint32_t v = 0; v < 16; ++v)
            every.SetVoiceTarget(v, every.GetSmoother(v).mTarget);
        both([&](GliderModule& g) { ASSERT_TRUE(dsp::RunModule(g, context)); });
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            SCOPED_TRACE("block " + std::to_string(block) + ", voice " + std::to_string(v));
            const float a = glider.GetVoicePitch(v), b = every.GetVoicePitch(v);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
            const float c = glider.GetLastValue(v), d = every.GetLastValue(v);
            ASSERT_EQ(std::memcmp(&c, &d, sizeof c), 0) << c << " " << d;
        }
    }
    // The glides did move and end on their pitches.
    EXPECT_EQ(glider.GetVoicePitch(5), 50.0f);
    EXPECT_EQ(glider.GetVoicePitch(15), 47.0f);
    EXPECT_EQ(glider.GetVoicePitch(1), 80.0f);
}

using vornaktest::VoiceOf;

TEST(ProcessorGlide, ALegatoNoteGlidesFromThePreviousPitchInTheGlideTime)
{
    vornaktest::VornakHost host;
    Processor::Vornak& engine = host.Engine();
    host.Set(16784, 0.2f); // "Glider_Time": 0.2 s
    host.Midi(0x90, 60, 100);
    host.Slice();
    const int first = VoiceOf(engine, 60);
    ASSERT_GE(first, 0);
    const float c4 = engine.GetVoiceFrequency(static_cast<std::uint32_t>(first));
    EXPECT_NEAR(c4, 261.63f, 0.05f); // the first note does not glide

    host.Midi(0x90, 72, 100); // while 60 is held
    host.Slice();
    const int second = VoiceOf(engine, 72);
    ASSERT_GE(second, 0);
    const auto voice = static_cast<std::uint32_t>(second);
    std::vector<float> heard = {engine.GetVoiceFrequency(voice)};
    const std::uint32_t slices = std::uint32_t(0.3 * 48000.0 / host.Frames()) + 2;
    for (std::uint32_t i = 0; i < slices; ++i)
    {
        host.Slice();
        heard.push_back(engine.GetVoiceFrequency(voice));
    }
    EXPECT_LT(heard.front(), 300.0f);
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_GE(heard[i], heard[i - 1]) << i;
    EXPECT_NEAR(heard.back(), 523.25f, 0.1f);
    // It arrives after about 0.2 s of slices.
    std::size_t arrived = 0;
    while (arrived < heard.size() && heard[arrived] < 523.0f)
        ++arrived;
    EXPECT_NEAR(double(arrived * host.Frames()) / 48000.0, 0.2, 0.03);
}
} // namespace
