// The post filter: its impulse response, its gain from DC to Nyquist, the
// pass-through when off, and what it does for a band-limited saw.

#include "ModuleHarness.h"

#include "primitives/PolyBlepPhaseGenBase.h"
#include "primitives/PolyBlepPostFilter.h"
#include "primitives/PolyBlepSawBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace Quilvane::dsp;
using harness::Value;

using harness::kRate;

/** Filters a signal with "On" at `on`. */
std::vector<float> RunPostFilter(PolyBlepPostFilter& filter, std::vector<float> input, float on = 1.0f,
                                 std::uint32_t blockSize = 64)
{
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(input.size());
    setup.blockSize = blockSize;
    setup.inputs = {{std::move(input)}};
    return harness::Render(filter, {Value(PolyBlepPostFilter::kOn, on)}, setup)[0];
}

TEST(PolyBlepPostFilter, ImpulseResponseIsTheNineTapsInOrder)
{
    PolyBlepPostFilter filter("PolyBlepPostFilter");
    std::vector<float> impulse(16, 0.0f);
    impulse[0] = 1.0f;
    // Blocks of 4 frames: the delay line carries over between blocks.
    const auto out = RunPostFilter(filter, impulse, 1.0f, 4);
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_EQ(out[k], PolyBlepPostFilter::kTaps[k]) << k;
    for (std::size_t k = 9; k < 16; ++k)
        EXPECT_EQ(out[k], 0.0f) << k;
    double sum = 0.0;
    for (float tap : PolyBlepPostFilter::kTaps)
        sum += tap;
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

TEST(PolyBlepPostFilter, GainIsOneAtDcAndAbout4Point54AtNyquist)
{
    PolyBlepPostFilter dc("PolyBlepPostFilter");
    const auto flat = RunPostFilter(dc, std::vector<float>(32, 1.0f));
    for (std::size_t n = 8; n < 32; ++n)
        EXPECT_NEAR(flat[n], 1.0f, 1e-6);

    PolyBlepPostFilter nyquist("PolyBlepPostFilter");
    std::vector<float> alternating(32);
    for (std::size_t n = 0; n < 32; ++n)
        alternating[n] = n % 2 == 0 ? 1.0f : -1.0f;
    const auto out = RunPostFilter(nyquist, alternating);
    for (std::size_t n = 8; n < 32; ++n)
        EXPECT_NEAR(std::fabs(out[n]), 4.540816f, 1e-5);
}

TEST(PolyBlepPostFilter, SineGainsFollowTheResponseWithFourSamplesOfDelay)
{
    for (double hz : {1000.0, 6000.0, 12000.0, 18000.0})
    {
        std::vector<float> sine(4096);
        for (std::size_t n = 0; n < sine.size(); ++n)
            sine[n] = float(0.2 * std::sin(2.0 * M_PI * hz * double(n) / kRate));
        PolyBlepPostFilter filter("PolyBlepPostFilter");
        const auto out = RunPostFilter(filter, sine);
        // A symmetric FIR: |H| = h4 + 2 sum h(4-k) cos(w k), a pure delay of 4.
        const double w = 2.0 * M_PI * hz / kRate;
        double gain = PolyBlepPostFilter::kTaps[4];
        for (int k = 1; k <= 4; ++k)
            gain += 2.0 * PolyBlepPostFilter::kTaps[4 - k] * std::cos(w * k);
        EXPECT_NEAR(harness::DftMagnitude(out, hz, kRate, 64), 0.2 * std::fabs(gain), 0.002) << hz;
        for (std::size_t n = 64; n < 128; ++n)
            ASSERT_NEAR(out[n], gain * sine[n - 4], 1e-4) << hz;
    }
}

TEST(PolyBlepPostFilter, OffPassesTheInputAndSwitchingOnStartsFromAClearedLine)
{
    std::vector<float> input(64);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = float(n % 7) * 0.1f - 0.3f;
    PolyBlepPostFilter filter("PolyBlepPostFilter");
    EXPECT_EQ(RunPostFilter(filter, input, 0.0f), input);

    // Filter a block, switch off for a block, then on again: the first
    // samples after switching on see zeros before them, as after a reset.
    harness::RenderSpec setup;
    setup.frames = 48;
    setup.blockSize = 16;
    std::vector<float> signal(48, 0.5f);
    signal[32] = 1.0f;
    setup.inputs = {{signal}};
    setup.beforeBlock = [](Module& module, std::uint32_t frame) {
        if (frame == 16)
            module.SetParameter(PolyBlepPostFilter::kOn, 0.0f);
        if (frame == 32)
            module.SetParameter(PolyBlepPostFilter::kOn, 1.0f);
    };
    PolyBlepPostFilter toggled("PolyBlepPostFilter");
    const auto out = harness::Render(toggled, {Value(PolyBlepPostFilter::kOn, 1.0f)}, setup)[0];
    for (std::size_t n = 16; n < 32; ++n)
        EXPECT_EQ(out[n], 0.5f);
    EXPECT_FLOAT_EQ(out[32], PolyBlepPostFilter::kTaps[0]);
    EXPECT_FLOAT_EQ(out[33], PolyBlepPostFilter::kTaps[1] + 0.5f * PolyBlepPostFilter::kTaps[0]);
}

/** The filter as its definition reads: each output from the input and the
    8 before it (zeros before the first). */
std::vector<float> DirectForm(const std::vector<float>& x)
{
    const auto& h = PolyBlepPostFilter::kTaps;
    auto at = [&](std::size_t n, std::size_t k) { return n >= k ? x[n - k] : 0.0f; };
    std::vector<float> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        y[n] = h[0] * (at(n, 0) + at(n, 8)) + h[1] * (at(n, 1) + at(n, 7)) + h[2] * (at(n, 2) + at(n, 6)) +
               h[3] * (at(n, 3) + at(n, 5)) + h[4] * at(n, 4);
    return y;
}

/** A deterministic noise-like signal in [-1, 1). */
std::vector<float> Scramble(std::size_t frames)
{
    std::vector<float> x(frames);
    std::uint32_t state = 12345u;
    for (float& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = float(state >> 8) * 0x1p-23f - 1.0f;
    }
    return x;
}

TEST(PolyBlepPostFilter, EveryBlockSizeGivesTheDirectFormExactly)
{
    const std::vector<float> input = Scramble(1000);
    const std::vector<float> expected = DirectForm(input);
    // Short blocks, blocks around the internal chunk of 64 and long ones.
    for (std::uint32_t block : {4u, 8u, 12u, 60u, 64u, 68u, 128u, 200u, 512u})
    {
        PolyBlepPostFilter filter("PolyBlepPostFilter");
        const auto out = RunPostFilter(filter, input, 1.0f, block);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t n = 0; n < out.size(); ++n)
            ASSERT_EQ(out[n], expected[n]) << "block " << block << " frame " << n;
    }
}

TEST(PolyBlepPostFilter, FilteringInPlaceGivesTheDirectFormExactly)
{
    // The oscillator filters its wave buffer in place.
    const std::vector<float> input = Scramble(768);
    const std::vector<float> expected = DirectForm(input);
    for (std::uint32_t block : {4u, 12u, 48u, 64u, 192u, 256u})
    {
        PolyBlepPostFilter filter("PolyBlepPostFilter");
        filter.Prepare(block, kRate);
        filter.SetParameter(PolyBlepPostFilter::kOn, 1.0f);
        harness::Buffer buffer(block);
        float* channel[] = {buffer.Data()};
        ProcessContext context;
        context.inputs = channel;
        context.inputCount = 1;
        context.outputs = channel;
        context.outputCount = 1;
        for (std::size_t start = 0; start < input.size(); start += block)
        {
            context.frameCount = block;
            std::copy(input.begin() + long(start), input.begin() + long(start + block), buffer.Data());
            RunModule(filter, context);
            for (std::uint32_t n = 0; n < block; ++n)
                ASSERT_EQ(buffer.Data()[n], expected[start + n]) << "block " << block << " frame " << start + n;
        }
    }
}

TEST(PolyBlepPostFilter, RestoresTheUpperHarmonicsOfABandLimitedSaw)
{
    PolyBlepPhaseGenBase<true> gen("PolyBlepPhaseGen");
    const auto stream =
        harness::Render(gen, {Value(0, 1.0f), Value(PolyBlepPhaseGenBase<true>::kFrequency, 440.0f)}, 36864, kRate);
    PolyBlepSawBase<true> saw("PolyBlepSaw");
    harness::RenderSpec setup;
    setup.frames = 36864;
    for (std::size_t c = 0; c < 5; ++c)
        setup.inputs.push_back({stream[c]});
    const auto raw = harness::Render(saw, {Value(0, 1.0f), Value(PolyBlepSawBase<true>::kAAOn, 1.0f)}, setup)[0];
    PolyBlepPostFilter filter("PolyBlepPostFilter");
    const auto lifted = RunPostFilter(filter, raw);
    for (int n : {8, 16, 24})
    {
        const double ideal = 2.0 / (M_PI * n);
        const double before = harness::DftMagnitude(raw, 440.0 * n, kRate, 2048, 32768);
        const double after = harness::DftMagnitude(lifted, 440.0 * n, kRate, 2048, 32768);
        EXPECT_LT(std::fabs(after - ideal), std::fabs(before - ideal)) << "harmonic " << n;
    }
}
} // namespace
