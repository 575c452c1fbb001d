// The phase generator: free-running phase and its timing stream, backward
// running, frequency modulation, hard sync as master and slave, the cases
// where the increment vanishes, and a start phase given beside the records.

#include "ModuleHarness.h"

#include "primitives/PolyBlepMath.h"
#include "primitives/PolyBlepPhaseGenBase.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::dsp;
using PhaseGen = PolyBlepPhaseGenBase<true>;
using harness::Value;

using harness::kRate;
constexpr float kNone = FLT_MAX;

/** Runs a generator for `frames` frames with optional input channels. */
harness::Rendered RunGen(PhaseGen& gen, std::vector<harness::Param> params, std::uint32_t frames,
                         std::vector<std::vector<float>> inputs = {})
{
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = kRate;
    for (auto& input : inputs)
        setup.inputs.push_back({std::move(input), true});
    params.insert(params.begin(), Value(PhaseGen::kOn, 1.0f));
    return harness::Render(gen, params, setup);
}

/** The distance between two phases around the circle. */
double CircularDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

TEST(PolyBlepPhaseGen, FreeRunningPhaseHasItsFrequencyAndNoDiscontinuitiesWithoutMaster)
{
    PhaseGen gen("PolyBlepPhaseGen");
    const harness::Rendered out = RunGen(gen, {Value(PhaseGen::kFrequency, 440.0f)}, 48000);
    int wraps = 0;
    for (std::size_t n = 0; n < out[0].size(); ++n)
    {
        ASSERT_GE(out[0][n], 0.0f);
        ASSERT_LT(out[0][n], 1.0f);
        if (n > 0 && out[0][n] < out[0][n - 1])
            ++wraps;
        ASSERT_FLOAT_EQ(out[1][n], 440.0f / kRate);
        ASSERT_EQ(out[2][n], 0.0f);
        ASSERT_EQ(out[3][n], kNone);
        ASSERT_EQ(out[4][n], kNone);
    }
    EXPECT_NEAR(wraps, 440, 1);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate), 440.0, 0.05);
    // The first sample is one increment past the start phase.
    EXPECT_NEAR(out[0][0], 440.0f / kRate, 1e-7);
}

TEST(PolyBlepPhaseGen, FourLanePathFollowsTheSampleBySampleStep)
{
    // As master the generator steps one sample at a time; otherwise four
    // lanes at once. Both give the same phases up to float rounding.
    PhaseGen lanes("PolyBlepPhaseGen");
    PhaseGen scalar("PolyBlepPhaseGen");
    const auto a = RunGen(lanes, {Value(PhaseGen::kFrequency, 1234.5f)}, 4800);
    const auto b = RunGen(scalar, {Value(PhaseGen::kFrequency, 1234.5f), Value(PhaseGen::kHSMaster, 1.0f)}, 4800);
    for (std::size_t n = 0; n < a[0].size(); ++n)
        ASSERT_LT(CircularDistance(a[0][n], b[0][n]), 1e-4) << n;
}

TEST(PolyBlepPhaseGen, FreeRunningLanesAreTheWrappedSumsGroupAfterGroup)
{
    // Within a block each group of four is the group before plus four
    // increments, wrapped into [0, 1) by Frac4, bit for bit; low, high and
    // near-limit frequencies (four increments close to and above one cycle).
    for (float hz : {0.5f, 440.0f, 5000.0f, 11999.0f, 12000.0f, 13000.0f, 20000.0f})
    {
        PhaseGen gen("PolyBlepPhaseGen");
        const harness::Rendered out = RunGen(gen, {Value(PhaseGen::kFrequency, hz)}, 4096);
        const float a = out[1][0];
        const __m128 offsets = _mm_mul_ps(_mm_set1_ps(a), _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f));
        const __m128 step = _mm_set1_ps(4.0f * a);
        __m128 lanes = _mm_setzero_ps();
        for (std::size_t n = 0; n < out[0].size(); n += 4)
        {
            // Each block of 64 starts from the last phase of the one before.
            if (n % 64 == 0)
                lanes = polyblep::Frac4(_mm_add_ps(_mm_set1_ps(n == 0 ? 0.0f : out[0][n - 1]), offsets));
            alignas(16) float expected[4];
            _mm_store_ps(expected, lanes);
            for (std::size_t i = 0; i < 4; ++i)
                ASSERT_EQ(out[0][n + i], expected[i]) << hz << " Hz, frame " << n + i;
            lanes = polyblep::Frac4(_mm_add_ps(lanes, step));
        }
    }
}

TEST(PolyBlepPhaseGen, WrapThresholdSplitsThePhasesWhoseRoundedSumReachesOne)
{
    // Every phase from the threshold on reaches 1 with the step, none below
    // it: checked at the threshold's neighbours and across [0, 1), for steps
    // whose 1 - step rounds (tiny, near 1, just above halves) and for 0.
    std::uint32_t seed = 7;
    for (float step : {0.0f, 1e-9f, 3e-8f, 6e-8f, 0.0366667f, 0.25f, 0.3333333f, 0.5f, 0.50000006f, 0.7f, 0.99999994f,
                       std::nextafter(0.125f, 0.0f), 4.0f * 440.0f / kRate})
    {
        const float t = PhaseGen::WrapThreshold(step);
        ASSERT_GT(t, 0.0f) << step;
        ASSERT_LE(t, 1.0f) << step;
        if (t < 1.0f)
        {
            EXPECT_GE(t + step, 1.0f) << step;
        }
        const float below = std::nextafter(t, 0.0f);
        EXPECT_LT(below + step, 1.0f) << step;
        for (int i = 0; i < 20000; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float p = float(seed >> 8) * 0x1p-24f;
            ASSERT_EQ(p >= t, p + step >= 1.0f) << step << " at " << p;
        }
    }
}

TEST(PolyBlepPhaseGen, MasterReportsWrapsAndDistances)
{
    PhaseGen gen("PolyBlepPhaseGen");
    const float inc = 1000.3f / kRate;
    const auto out = RunGen(gen, {Value(PhaseGen::kFrequency, 1000.3f), Value(PhaseGen::kHSMaster, 1.0f)}, 4800);
    int flags = 0;
    for (std::size_t n = 1; n < out[0].size(); ++n)
    {
        const float p = out[0][n];
        const bool wrapped = p < out[0][n - 1];
        ASSERT_EQ(out[2][n], wrapped ? 1.0f : 0.0f) << n;
        flags += wrapped;
        ASSERT_NEAR(out[3][n], (1.0f - p) / inc, 1e-3);
        ASSERT_NEAR(out[4][n], p / inc, 1e-3);
    }
    EXPECT_EQ(flags, 100);
}

TEST(PolyBlepPhaseGen, NegativeFrequencyRunsBackwardsAndFlagsTheWrapFromZero)
{
    PhaseGen gen("PolyBlepPhaseGen");
    const float inc = 470.0f / kRate;
    const auto out = RunGen(gen, {Value(PhaseGen::kFrequency, -470.0f), Value(PhaseGen::kHSMaster, 1.0f)}, 400);
    int wraps = 0;
    for (std::size_t n = 1; n < out[0].size(); ++n)
    {
        const float p = out[0][n];
        if (p > out[0][n - 1])
        {
            ++wraps;
            EXPECT_GT(p, 0.98f);
            EXPECT_EQ(out[2][n], 1.0f);
        }
        else
        {
            EXPECT_NEAR(out[0][n - 1] - p, inc, 1e-6);
        }
        EXPECT_NEAR(out[3][n], p / inc, 1e-3);
        EXPECT_NEAR(out[4][n], (1.0f - p) / inc, 1e-3);
    }
    EXPECT_EQ(wraps, 3);
}

TEST(PolyBlepPhaseGen, ZeroFrequencyHoldsThePhase)
{
    PhaseGen gen("PolyBlepPhaseGen");
    const auto out = RunGen(
        gen, {Value(PhaseGen::kPhase0, 0.3f), Value(PhaseGen::kFrequency, 0.0f), Value(PhaseGen::kHSMaster, 1.0f)}, 64);
    for (std::size_t n = 0; n < 64; ++n)
    {
        ASSERT_FLOAT_EQ(out[0][n], 0.3f);
        ASSERT_EQ(out[1][n], 0.0f);
        ASSERT_EQ(out[2][n], 0.0f);
        ASSERT_EQ(out[3][n], kNone);
        ASSERT_EQ(out[4][n], kNone);
    }
}

TEST(PolyBlepPhaseGen, FrequencyModulationAddsHertzPerSampleAndMayRunThroughZero)
{
    {
        PhaseGen gen("PolyBlepPhaseGen");
        const auto out = RunGen(gen, {Value(PhaseGen::kFrequency, 440.0f), Value(PhaseGen::kFMOn, 1.0f)}, 48000,
                                {{0.0f}, {0.0f}, {0.0f}, {220.0f}});
        EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate), 660.0, 0.1);
        EXPECT_NEAR(out[1][100], 660.0f / kRate, 1e-8);
    }
    {
        // 100 Hz pushed by -300 Hz: backwards at 200 Hz, with the backward
        // wrap flagged and its distances measured backwards.
        PhaseGen gen("PolyBlepPhaseGen");
        const auto out = RunGen(
            gen, {Value(PhaseGen::kFrequency, 100.0f), Value(PhaseGen::kFMOn, 1.0f), Value(PhaseGen::kHSMaster, 1.0f)},
            4790, {{0.0f}, {0.0f}, {0.0f}, {-300.0f}});
        const float inc = -200.0f / kRate;
        int wraps = 0;
        for (std::size_t n = 1; n < out[0].size(); ++n)
        {
            ASSERT_NEAR(out[1][n], inc, 1e-8);
            const float p = out[0][n];
            wraps += out[2][n] == 1.0f;
            ASSERT_NEAR(out[3][n], p / -inc, 1e-2);
            ASSERT_NEAR(out[4][n], (1.0f - p) / -inc, 1e-2);
        }
        EXPECT_EQ(wraps, 19);
    }
}

TEST(PolyBlepPhaseGen, SyncEventRestartsAtTheSubSamplePosition)
{
    // Increment 0.01, "HSPhase0" 0: a sync 0.25 samples ago gives 0.0025.
    PhaseGen gen("PolyBlepPhaseGen");
    std::vector<float> sync(16, 0.0f);
    std::vector<float> toNext(16, 50.0f);
    std::vector<float> since(16, 50.0f);
    sync[9] = 1.0f;
    since[9] = 0.25f;
    const auto out = RunGen(
        gen, {Value(PhaseGen::kFrequency, 480.0f), Value(PhaseGen::kHSSlave, 1.0f), Value(PhaseGen::kHSMaster, 1.0f)},
        16, {sync, toNext, since});
    EXPECT_FLOAT_EQ(out[0][9], 0.0025f);
    EXPECT_EQ(out[2][9], 1.0f);
    EXPECT_FLOAT_EQ(out[0][10], 0.0125f);
    EXPECT_EQ(out[2][10], 0.0f);
    // The nearer of the own wrap and the master's reset.
    EXPECT_FLOAT_EQ(out[4][9], 0.25f);
    EXPECT_FLOAT_EQ(out[3][9], 50.0f);
}

TEST(PolyBlepPhaseGen, SyncAtZeroIncrementJumpsExactlyToTheRestartPhase)
{
    PhaseGen gen("PolyBlepPhaseGen");
    std::vector<float> sync(8, 0.0f);
    sync[4] = 1.0f;
    const auto out = RunGen(gen,
                            {Value(PhaseGen::kFrequency, 0.0f), Value(PhaseGen::kHSSlave, 1.0f),
                             Value(PhaseGen::kHSPhase0, 1.5f), Value(PhaseGen::kHSMaster, 1.0f)},
                            8, {sync, {3.0f}, {7.0f}});
    EXPECT_EQ(out[0][3], 0.0f);
    EXPECT_EQ(out[0][4], 1.5f);
    EXPECT_EQ(out[0][7], 1.5f);
    // A standing master that is also a slave forwards its sync inputs.
    EXPECT_EQ(out[2][4], 1.0f);
    EXPECT_EQ(out[3][4], 3.0f);
    EXPECT_EQ(out[4][4], 7.0f);
    EXPECT_EQ(out[2][5], 0.0f);
}

TEST(PolyBlepPhaseGen, SlaveThatIsNotMasterForwardsTheMastersStream)
{
    PhaseGen gen("PolyBlepPhaseGen");
    std::vector<float> sync = {0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> toNext = {2, 1, 4, 3, 2, 1, 4, 3};
    std::vector<float> since = {2, 3, 0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f};
    const auto out =
        RunGen(gen, {Value(PhaseGen::kFrequency, 4800.0f), Value(PhaseGen::kHSSlave, 1.0f)}, 8, {sync, toNext, since});
    EXPECT_EQ(out[2], sync);
    EXPECT_EQ(out[3], toNext);
    EXPECT_EQ(out[4], since);
    EXPECT_FLOAT_EQ(out[0][2], 0.05f); // 0.5 samples after the reset at 0.1 per sample
}

TEST(PolyBlepPhaseGen, EveryChangeOfOnRestartsThePhaseButARepeatedValueDoesNot)
{
    PhaseGen gen("PolyBlepPhaseGen");
    harness::RenderSpec setup;
    setup.frames = 64;
    setup.blockSize = 16;
    setup.beforeBlock = [](Module& module, std::uint32_t frame) {
        if (frame == 16)
            module.SetParameter(PhaseGen::kOn, 0.9f); // still running
        if (frame == 32)
            module.SetParameter(PhaseGen::kOn, 0.9f); // unchanged
    };
    const auto out = harness::Render(
        gen,
        {harness::Position(PhaseGen::kOn, 0.7f), Value(PhaseGen::kPhase0, 0.5f), Value(PhaseGen::kFrequency, 480.0f)},
        setup);
    EXPECT_NEAR(out[0][15], 0.66f, 1e-6);
    EXPECT_NEAR(out[0][16], 0.51f, 1e-6);
    EXPECT_NEAR(out[0][32], 0.67f, 1e-6);
}

TEST(PolyBlepPhaseGen, StoppedGeneratorWritesSilenceAndKeepsItsPhase)
{
    PhaseGen gen("PolyBlepPhaseGen");
    harness::RenderSpec setup;
    setup.frames = 48;
    setup.blockSize = 16;
    setup.beforeBlock = [](Module& module, std::uint32_t frame) {
        if (frame == 16)
            module.SetParameter(PhaseGen::kOn, 0.0f);
    };
    const auto out = harness::Render(gen, {Value(PhaseGen::kOn, 1.0f), Value(PhaseGen::kFrequency, 480.0f)}, setup);
    for (std::uint32_t n = 16; n < 48; ++n)
    {
        EXPECT_EQ(out[0][n], 0.0f);
        EXPECT_EQ(out[1][n], 0.0f);
        EXPECT_EQ(out[2][n], 0.0f);
        EXPECT_EQ(out[3][n], kNone);
        EXPECT_EQ(out[4][n], kNone);
    }
    // Switching off also went back to "Phase0" (0) and stays there.
    EXPECT_EQ(gen.CurrentPhase(), 0.0f);
}

TEST(PolyBlepPhaseGen, ZeroFrameBlockWritesNothingAndKeepsThePhase)
{
    PhaseGen gen("PolyBlepPhaseGen");
    harness::Render(gen, {Value(PhaseGen::kOn, 1.0f), Value(PhaseGen::kFrequency, 480.0f)}, 8);
    const float before = gen.CurrentPhase();
    float sentinel[4] = {7, 7, 7, 7};
    float* outs[5] = {sentinel, sentinel, sentinel, sentinel, sentinel};
    ProcessContext context;
    context.outputs = outs;
    context.outputCount = 5;
    context.frameCount = 0;
    for (float master : {0.0f, 1.0f})
    {
        gen.SetParameterValue(PhaseGen::kHSMaster, master);
        RunModule(gen, context);
        EXPECT_EQ(gen.CurrentPhase(), before);
        EXPECT_EQ(sentinel[0], 7.0f);
    }
}

TEST(PolyBlepPhaseGen, VanishingOrUndefinedFrequenciesGiveFiniteStreams)
{
    // A denormal increment would make the period infinite and phase x period
    // undefined; a NaN frequency or FM sample would poison the phase.
    struct Case
    {
        const char* what;
        float frequency;
        float fm;
    };
    for (const Case& c : {Case{"tiny", 1e-38f, 0.0f}, Case{"nan frequency", NAN, 0.0f}, Case{"nan fm", 440.0f, NAN},
                          Case{"infinite", INFINITY, 0.0f}})
    {
        PhaseGen gen("PolyBlepPhaseGen");
        const auto out = RunGen(gen,
                                {Value(PhaseGen::kFrequency, c.frequency), Value(PhaseGen::kHSMaster, 1.0f),
                                 Value(PhaseGen::kFMOn, c.fm != 0.0f ? 1.0f : 0.0f)},
                                64, {{0.0f}, {0.0f}, {0.0f}, {c.fm}});
        for (std::uint32_t ch : {0u, 2u, 3u, 4u})
            EXPECT_TRUE(harness::AllFinite(out[ch])) << c.what << " channel " << ch;
        for (float p : out[0])
        {
            EXPECT_GE(p, 0.0f) << c.what;
            EXPECT_LT(p, 1.0f) << c.what;
        }
    }
}

TEST(PolyBlepPhaseGen, MissingSyncOrModulationInputsTurnThoseFeaturesOff)
{
    PhaseGen gen("PolyBlepPhaseGen");
    // Slave and FM on, but the context carries no input channels at all.
    const auto out = RunGen(
        gen, {Value(PhaseGen::kFrequency, 480.0f), Value(PhaseGen::kHSSlave, 1.0f), Value(PhaseGen::kFMOn, 1.0f)}, 32);
    EXPECT_FLOAT_EQ(out[0][31], 0.32f);
    EXPECT_FLOAT_EQ(out[1][31], 0.01f);
}
TEST(PolyBlepPhaseGen, AStartPhaseGivenBesideTheRecordsActsAsItsStoreDoes)
{
    // A start phase given beside the records (SetStartPhase, as an owner's
    // reset gives each voice its own) must run the generator as a store of
    // "Phase0" does: the phase it answers and its five streams to the bit,
    // after resets soft and hard and after switching off and on again.
    enum class Op
    {
        kGivePhase,
        kSoft,
        kHard,
        kOffAndOn,
        kRunBlock
    };
    struct Step
    {
        Op op;
        float phase = 0.0f;
    };
    const auto phase = [](float x) { return Step{Op::kGivePhase, x}; };
    const Step block{Op::kRunBlock};
    const Step soft{Op::kSoft};
    const Step hard{Op::kHard};
    const Step offOn{Op::kOffAndOn};
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a phase, then a soft reset", {phase(0.25f), soft, block, block}},
        {"a phase, then a hard reset", {phase(0.7f), hard, block}},
        {"a phase, then switched off and on", {phase(0.4f), block, offOn, block}},
        {"a phase past the cycle", {phase(1.25f), soft, block}},
        {"-0", {phase(-0.0f), hard, block}},
        {"phases between blocks", {phase(0.1f), soft, block, phase(0.9f), offOn, block, phase(0.0f), hard, block}},
    };
    constexpr std::uint32_t blockFrames = 32;
    for (const Case& c : cases)
    {
        PhaseGen stored("Gen");
        PhaseGen given("Gen");
        PhaseGen* gens[2] = {&stored, &given};
        std::vector<float> out[2];
        for (PhaseGen* g : gens)
        {
            g->Prepare(blockFrames, kRate);
            g->SetParameterValue(PhaseGen::kFrequency, 480.0f);
            g->SetParameter(PhaseGen::kOn, 1.0f);
        }
        const auto run = [&](int g) {
            std::vector<std::vector<float>> channels(5, std::vector<float>(blockFrames));
            float* outputs[5];
            for (int ch = 0; ch < 5; ++ch)
                outputs[ch] = channels[std::size_t(ch)].data();
            ProcessContext context;
            context.outputs = outputs;
            context.outputCount = 5;
            context.frameCount = blockFrames;
            RunModule(*gens[g], context);
            for (const auto& channel : channels)
                out[g].insert(out[g].end(), channel.begin(), channel.end());
        };
        for (std::size_t s = 0; s < c.steps.size(); ++s)
        {
            const Step& step = c.steps[s];
            switch (step.op)
            {
            case Op::kGivePhase:
                stored.SetParameter(PhaseGen::kPhase0, step.phase);
                given.SetStartPhase(step.phase);
                break;
            case Op::kSoft:
            case Op::kHard:
                for (PhaseGen* g : gens)
                    g->Reset(step.op == Op::kHard);
                break;
            case Op::kOffAndOn:
                for (PhaseGen* g : gens)
                {
                    g->SetParameter(PhaseGen::kOn, 0.0f);
                    RunModule(*g, ProcessContext{});
                    g->SetParameter(PhaseGen::kOn, 1.0f);
                }
                break;
            case Op::kRunBlock:
                run(0);
                run(1);
                break;
            }
            const std::string where = std::string(c.name) + ", step " + std::to_string(s);
            const float a = stored.GetParameter(PhaseGen::kPhase0);
            const float b = given.GetParameter(PhaseGen::kPhase0);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << where;
            const float pa = stored.CurrentPhase();
            const float pb = given.CurrentPhase();
            ASSERT_EQ(0, std::memcmp(&pa, &pb, sizeof pa)) << where;
            ASSERT_EQ(out[0].size(), out[1].size()) << where;
            ASSERT_EQ(0, std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(float))) << where;
        }
    }
}
} // namespace
