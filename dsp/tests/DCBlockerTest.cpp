// The synth part's output stage primitives: the DC blocker against a reference
// high-pass in double precision (coefficients, both channels, cutoff changes, four
// samples at once, a mono input on both channels, an input gain) and the exact gain
// fades.

#include "ModuleHarness.h"
#include "SynthPartTestRig.h"

#include "synth/DCBlockerN.h"
#include "synth/EngineVariant.h"
#include "synth/StepFade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace synthparttest;

namespace
{
using Quilvane::dsp::DCBlockerN;
using Quilvane::dsp::ProcessContext;
using Quilvane::Processor::EngineVariant;
using Quilvane::Processor::StepFade;

// ---------------------------------------------------------------------------
// DC blocker

/** The filter in double precision, for reference. */
std::vector<double> ReferenceHighPass(const std::vector<float>& x, double fs, double fc)
{
    const double k = 2.0 * fs / (2.0 * M_PI * fc);
    const double g = 1.0 / (k + 1.0);
    const double b0 = k * g;
    const double a1 = (1.0 - k) * g;
    std::vector<double> y(x.size());
    double xPrev = 0.0;
    double yPrev = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * (x[i] - xPrev) - a1 * yPrev;
        xPrev = x[i];
        yPrev = y[i];
    }
    return y;
}

TEST(DCBlocker, CoefficientsFollowTheBilinearHighPass)
{
    struct Case
    {
        float rate;
        float cutoff;
        double b0;
        double a1;
    };
    const Case cases[] = {
        {48000.0f, 2.0f, 0.9998691, -0.9997382},
        {44100.0f, 2.0f, 0.9998575, -0.9997151},
        {48000.0f, 20.0f, 0.9986927, -0.9973855},
    };
    for (const Case& c : cases)
    {
        DCBlockerN<2> dc("DCBlocker", 2, 2);
        dc.SetParameterValue(0, c.cutoff);
        dc.Prepare(64, c.rate);
        EXPECT_NEAR(dc.GetB0(), c.b0, 2e-7) << c.rate << " " << c.cutoff;
        EXPECT_EQ(dc.GetB1(), -dc.GetB0());
        EXPECT_NEAR(dc.GetA1(), c.a1, 2e-7) << c.rate << " " << c.cutoff;
    }
}

TEST(DCBlocker, FiltersBothChannelsLikeTheReferenceAndRemovesDC)
{
    DCBlockerN<2> dc("DCBlocker", 2, 2);
    dc.SetParameterValue(0, 2.0f);
    const std::uint32_t frames = 48000;
    std::vector<float> left(frames, 1.0f);
    std::vector<float> right(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        right[i] = 0.3f + 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 100.0 * i / 48000.0));
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = 48000.0f;
    setup.blockSize = 64;
    setup.inputs = {harness::InputSignal{left, false}, harness::InputSignal{right, false}};
    const harness::Rendered out = harness::Render(dc, {}, setup);
    EXPECT_NEAR(out[0][0], 0.9998691, 1e-6) << "the first output of a step is b0";
    const std::vector<double> refLeft = ReferenceHighPass(left, 48000.0, 2.0);
    const std::vector<double> refRight = ReferenceHighPass(right, 48000.0, 2.0);
    // Single precision with a pole this close to 1 leaves a floor of a few 1e-4.
    for (std::uint32_t i = 0; i < frames; i += 97)
    {
        ASSERT_NEAR(out[0][i], refLeft[i], 5e-4) << i;
        ASSERT_NEAR(out[1][i], refRight[i], 5e-4) << i;
    }
    // One second at 2 Hz: the step has decayed to e^(-4pi) and the offset is gone.
    EXPECT_LT(std::fabs(out[0][frames - 1]), 5e-4);
    EXPECT_LT(std::fabs(harness::Mean(out[1], 24000)), 2e-3);
    EXPECT_NEAR(harness::Rms(out[1], 24000), 0.5 / std::sqrt(2.0), 0.005) << "100 Hz passes";
}

TEST(DCBlocker, ACutoffChangeClearsTheStateAndSilenceBeforePrepare)
{
    DCBlockerN<2> dc("DCBlocker", 2, 2);
    PartChannel in(8, 1.0f);
    Outputs out(2, 8);
    float* ins[2] = {in.data(), in.data()};
    ProcessContext ctx;
    ctx.inputs = ins;
    ctx.inputCount = 2;
    ctx.outputs = out.pointers.data();
    ctx.outputCount = 2;
    ctx.frameCount = 8;

    std::fill(out.buffers[0].begin(), out.buffers[0].end(), 7.0f);
    Quilvane::dsp::RunModule(dc, ctx);
    EXPECT_EQ(harness::Peak(Vec(out.buffers[0])), 0.0) << "no coefficients before the first prepare";

    dc.SetParameterValue(0, 2.0f);
    dc.Prepare(8, 48000.0f);
    Quilvane::dsp::RunModule(dc, ctx);
    EXPECT_NE(dc.GetState(0), 0.0f);
    dc.SetParameterValue(0, 20.0f);
    ASSERT_TRUE(dc.ControlPass(ctx));
    EXPECT_EQ(dc.GetState(0), 0.0f);
    EXPECT_EQ(dc.GetCutoff(), 20.0f);
    dc.AudioPass(ctx);
    EXPECT_FLOAT_EQ(out.buffers[0][0], dc.GetB0()) << "the new block starts from a cleared state";

    ctx.frameCount = 0;
    out.buffers[1].assign(8, 5.0f);
    dc.AudioPass(ctx);
    EXPECT_EQ(out.buffers[1][0], 5.0f) << "no frames, nothing written";
}

/** One block of the blocker from two input channels into two outputs. */
bool RunBlockerBlock(DCBlockerN<2>& dc, std::array<float*, 2> inputs, std::array<float*, 2> outputs,
                     std::uint32_t frames)
{
    ProcessContext ctx;
    ctx.inputs = inputs.data();
    ctx.inputCount = 2;
    ctx.outputs = outputs.data();
    ctx.outputCount = 2;
    ctx.frameCount = frames;
    return Quilvane::dsp::RunModule(dc, ctx);
}

/** The filter one sample at a time in single precision, as the transposed
    direct form II: what the blocker computed before it took four samples at
    once. */
std::vector<float> SampleBySampleHighPass(const std::vector<float>& x, float b0, float a1)
{
    std::vector<float> y(x.size());
    float state = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * x[i] + state;
        state = -b0 * x[i] - a1 * y[i];
    }
    return y;
}

TEST(DCBlocker, FourSamplesAtOnceStayWithinRoundingOfTheSampleBySampleForm)
{
    // A loud rising saw on an offset (the oscillators' worst case), a
    // channel without input (it decays from silence), and block lengths with
    // a remainder that the blocker finishes sample by sample.
    const std::uint32_t frames = 96000;
    std::vector<float> saw(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        saw[i] = 0.25f + 1.5f * (std::fmod(static_cast<float>(i) * 110.0f / 48000.0f, 1.0f) - 0.5f);
    for (const std::uint32_t block : {64u, 30u, 7u})
    {
        DCBlockerN<2> dc("DCBlocker", 2, 2);
        dc.SetParameterValue(0, 2.0f);
        dc.Prepare(block, 48000.0f);
        const std::vector<float> expected = SampleBySampleHighPass(saw, dc.GetB0(), dc.GetA1());
        std::vector<float> left(frames, 9.0f);
        std::vector<float> right(frames, 9.0f);
        for (std::uint32_t at = 0; at < frames; at += block)
        {
            const std::uint32_t n = std::min(block, frames - at);
            ASSERT_TRUE(RunBlockerBlock(dc, {saw.data() + at, nullptr}, {left.data() + at, right.data() + at}, n));
        }
        double worst = 0.0;
        for (std::uint32_t i = 0; i < frames; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(left[i]) - expected[i]));
        // Both forms round in single precision around a pole 2.6e-4 from 1:
        // they part by up to about 2e-5 here (most with short blocks), far
        // below the recursion's own float floor (a few 1e-4 against double
        // precision); 5e-5 is -86 dB under the saw's unit swing.
        EXPECT_LT(worst, 5e-5) << "block " << block;
        EXPECT_EQ(harness::Peak(right), 0.0) << "a channel without input stays silent";
    }
}

TEST(DCBlocker, BothChannelsOnOneInputMatchTwoCopiesOfIt)
{
    // Blocks of a mono source read through one buffer for both channels,
    // against the same blocks through two equal buffers; in between, a
    // stereo stretch leaves the channels' states apart, after which the
    // shared buffer must be filtered for each channel from its own state.
    DCBlockerN<2> shared("DCBlocker", 2, 2);
    DCBlockerN<2> copies("DCBlocker", 2, 2);
    for (DCBlockerN<2>* dc : {&shared, &copies})
    {
        dc->SetParameterValue(0, 20.0f);
        dc->Prepare(64, 48000.0f);
    }
    const std::uint32_t frames = 60;
    const auto run = [&](DCBlockerN<2>& dc, float* left, float* right, std::vector<float>& outLeft,
                         std::vector<float>& outRight) {
        return RunBlockerBlock(dc, {left, right}, {outLeft.data(), outRight.data()}, frames);
    };
    std::vector<float> mono(frames);
    std::vector<float> other(frames);
    std::vector<float> sharedOut[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    std::vector<float> copiesOut[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    for (std::uint32_t block = 0; block < 6; ++block)
    {
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            mono[i] = 0.4f + std::sin(0.05f * static_cast<float>(block * frames + i));
            other[i] = -0.7f + 0.3f * std::cos(0.11f * static_cast<float>(block * frames + i));
        }
        const bool stereo = block == 2;
        std::vector<float> copy = stereo ? other : mono;
        ASSERT_TRUE(run(shared, mono.data(), stereo ? other.data() : mono.data(), sharedOut[0], sharedOut[1]));
        ASSERT_TRUE(run(copies, mono.data(), copy.data(), copiesOut[0], copiesOut[1]));
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ(sharedOut[c], copiesOut[c]) << "block " << block << " channel " << c;
            EXPECT_EQ(shared.GetState(c), copies.GetState(c)) << "block " << block << " channel " << c;
        }
        if (block > 2)
        {
            EXPECT_NE(sharedOut[0], sharedOut[1]) << "the channels' states still differ after the stereo block";
        }
    }
}

TEST(DCBlocker, ARightSideBackFromMonoStepsOnlyAsItsInputDoes)
{
    // As the engine drives it: stereo, then mono (its left channel read for
    // both sides), then stereo again, the sides on offsets of their own.
    // While mono the right side's state runs on the left's input, its own
    // offset fading; back in stereo it goes on from there. Its output then
    // steps as its input does (times b0), plus the blocker's own share of a
    // sample, (1 - p) times its last output: it takes over no other state
    // (the left's would step by what is left of the offset it removed).
    const float gain = EngineVariant::kOutputGain;
    const std::uint32_t block = 64;
    for (const std::uint32_t monoBlocks : {2u, 15u, 75u, 750u})
    {
        DCBlockerN<2> dc("DCBlocker", 2, 2);
        dc.SetParameterValue(0, 2.0f);
        dc.Prepare(block, 48000.0f);
        dc.SetInputGain(gain);
        const std::uint32_t stereoBlocks = 750;
        const std::uint32_t blocks = stereoBlocks + monoBlocks + 10;
        std::vector<float> x[2] = {std::vector<float>(blocks * block), std::vector<float>(blocks * block)};
        for (std::size_t i = 0; i < x[0].size(); ++i)
        {
            x[0][i] = 0.3f + 0.5f * std::sin(0.031f * static_cast<float>(i));
            x[1][i] = -0.5f + 0.4f * std::sin(0.017f * static_cast<float>(i));
        }
        std::vector<float> y[2] = {std::vector<float>(x[0].size()), std::vector<float>(x[0].size())};
        for (std::uint32_t b = 0; b < blocks; ++b)
        {
            const bool mono = b >= stereoBlocks && b < stereoBlocks + monoBlocks;
            float* left = x[0].data() + b * block;
            float* right = mono ? left : x[1].data() + b * block;
            ASSERT_TRUE(RunBlockerBlock(dc, {left, right}, {y[0].data() + b * block, y[1].data() + b * block}, block));
        }
        const std::size_t back = static_cast<std::size_t>(stereoBlocks + monoBlocks) * block;
        const double b0 = dc.GetB0();
        const double pole = -static_cast<double>(dc.GetA1());
        const double last = y[1][back - 1];
        const double inputStep = gain * (static_cast<double>(x[1][back]) - x[0][back - 1]);
        const double own = (static_cast<double>(y[1][back]) - last) - b0 * inputStep;
        // What the right side still removes of its own offset at the return.
        const double carried = std::abs(static_cast<double>(y[1][back - 1]) - y[0][back - 1]);
        EXPECT_LE(std::abs(own), (1.0 - pole) * std::abs(last) + 1e-6)
            << monoBlocks << " mono blocks: the right side steps by " << own << " of its own (carrying " << carried
            << ")";
        EXPECT_TRUE(harness::AllFinite(y[1]));
    }
}

TEST(DCBlocker, AnInputGainFiltersAsTheScaledInputsWouldToTheBit)
{
    // The blocker told an input gain against one reading copies scaled
    // first (what the engine's pass stored before): every output and state
    // the same bits, over block lengths with remainders of one to three,
    // separate channels, one buffer read for both (the channels following
    // each other), states apart after a stereo stretch, a missing right
    // input, and edge samples (signed zeros, subnormals, huge values, and
    // in a last block infinities and NaN).
    struct Case
    {
        const char* what;
        float gain;
        std::vector<std::uint32_t> blocks;
        std::vector<int> layout; // per block: 0 separate, 1 one buffer, 2 no right input
    };
    const Case cases[] = {
        {"separate channels, 48", 0.17782794f, {48, 48, 48, 48}, {0, 0, 0, 0}},
        {"one buffer, odd lengths", 0.17782794f, {1, 3, 5, 7, 13, 130, 2}, {1, 1, 1, 1, 1, 1, 1}},
        {"one buffer, then apart, then one again", 0.17782794f, {48, 21, 48, 9, 48, 48}, {1, 1, 0, 0, 1, 1}},
        {"no right input", -2.5f, {6, 48, 11, 4}, {2, 2, 0, 2}},
        {"unit gain", 1.0f, {48, 5, 48}, {0, 1, 2}},
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = 1e30f;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases)
    {
        DCBlockerN<2> scaled("DCBlocker", 2, 2);
        DCBlockerN<2> plain("DCBlocker", 2, 2);
        for (DCBlockerN<2>* dc : {&scaled, &plain})
        {
            dc->SetParameterValue(0, 2.0f);
            dc->Prepare(256, 48000.0f);
        }
        scaled.SetInputGain(c.gain);
        std::uint32_t at = 0;
        for (std::size_t b = 0; b < c.blocks.size(); ++b)
        {
            const std::uint32_t n = c.blocks[b];
            const bool last = b + 1 == c.blocks.size();
            std::vector<float> raw[2] = {std::vector<float>(n), std::vector<float>(n)};
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const std::uint32_t k = at + i;
                raw[0][i] = 0.3f + 0.9f * std::sin(0.013f * static_cast<float>(k));
                raw[1][i] = -0.2f + 0.6f * std::cos(0.029f * static_cast<float>(k));
            }
            const float edges[] = {0.0f, -0.0f, tiny, -tiny, 4.0f * tiny, huge, -huge};
            for (std::uint32_t i = 0; i < n; i += 5)
                raw[i % 2][i] = edges[(at + i) % std::size(edges)];
            if (last && n >= 3)
            {
                raw[0][n - 3] = inf;
                raw[1][n - 2] = -inf;
                raw[0][n - 1] = nan;
            }
            const int layout = c.layout[b];
            if (layout == 1)
                raw[1] = raw[0];
            std::vector<float> pre[2] = {raw[0], raw[1]};
            for (std::vector<float>& channel : pre)
                for (float& x : channel)
                    x *= c.gain;
            // One buffer for both: the same pointer on both inputs.
            std::array<float*, 2> scaledIn = {raw[0].data(), layout == 1 ? raw[0].data() : raw[1].data()};
            std::array<float*, 2> plainIn = {pre[0].data(), layout == 1 ? pre[0].data() : pre[1].data()};
            if (layout == 2)
                scaledIn[1] = plainIn[1] = nullptr;
            std::vector<float> scaledOut[2] = {std::vector<float>(n, 7.0f), std::vector<float>(n, 7.0f)};
            std::vector<float> plainOut[2] = {std::vector<float>(n, 7.0f), std::vector<float>(n, 7.0f)};
            ASSERT_TRUE(RunBlockerBlock(scaled, scaledIn, {scaledOut[0].data(), scaledOut[1].data()}, n));
            ASSERT_TRUE(RunBlockerBlock(plain, plainIn, {plainOut[0].data(), plainOut[1].data()}, n));
            for (std::uint32_t ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ(0, std::memcmp(scaledOut[ch].data(), plainOut[ch].data(), n * sizeof(float)))
                    << c.what << ", block " << b << ", channel " << ch;
                const float a = scaled.GetState(ch);
                const float e = plain.GetState(ch);
                ASSERT_EQ(0, std::memcmp(&a, &e, sizeof(float))) << c.what << ", state after block " << b;
            }
            // What comes out is the filtered signal, not its input.
            if (!last && n >= 8)
            {
                EXPECT_GT(harness::Peak(scaledOut[0]), 0.01) << c.what << ", block " << b;
                EXPECT_NE(scaledOut[0], raw[0]) << c.what << ", block " << b;
            }
            at += n;
        }
    }
}

// ---------------------------------------------------------------------------
// Exact fades

/** Frames a fade takes from one end to the other, rendered in blocks. */
std::uint32_t FadeFrames(float seconds, float rate, std::uint32_t block, float from, float to)
{
    StepFade fade(seconds);
    fade.Prepare(rate);
    fade.Jump(from);
    fade.SetTarget(to);
    std::vector<float> ramp(block);
    std::uint32_t frames = 0;
    for (std::uint32_t guard = 0; guard < 100000; ++guard)
    {
        fade.Fill(ramp.data(), block);
        for (std::uint32_t i = 0; i < block; ++i)
        {
            ++frames;
            if (ramp[i] == to)
                return frames;
        }
    }
    return 0;
}

TEST(StepFade, AFullSwingTakesExactlyTheFadeTimeAtAnyRateAndBlock)
{
    for (const float seconds : {0.01f, 0.025f, 0.05f})
        for (const float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f})
            for (const std::uint32_t block : {4u, 64u, 100u, 128u, 512u})
            {
                const auto expected = static_cast<std::uint32_t>(std::lround(double(seconds) * double(rate)));
                EXPECT_EQ(FadeFrames(seconds, rate, block, 1.0f, 0.0f), expected) << seconds << " " << rate;
                EXPECT_EQ(FadeFrames(seconds, rate, block, 0.0f, 1.0f), expected) << seconds << " " << rate;
            }
}

TEST(StepFade, StepsAreEqualAndAReversalTurnsWhereItIs)
{
    StepFade fade(0.01f);
    fade.Prepare(44100.0f);
    ASSERT_EQ(fade.Length(), 441u);
    fade.Jump(1.0f);
    fade.SetTarget(0.0f);
    std::vector<float> ramp(100);
    fade.Fill(ramp.data(), 100);
    for (std::uint32_t i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(ramp[i], 1.0f - float(i + 1) / 441.0f) << i;
    fade.SetTarget(1.0f);
    fade.Fill(ramp.data(), 100);
    EXPECT_FLOAT_EQ(ramp[99], 1.0f);
    EXPECT_FALSE(fade.Moving());
    StepFade unprepared(0.01f);
    unprepared.SetTarget(1.0f);
    unprepared.Fill(ramp.data(), 4);
    EXPECT_EQ(ramp[0], 1.0f) << "before preparation a change jumps";
}
} // namespace
