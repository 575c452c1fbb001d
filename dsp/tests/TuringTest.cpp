// The Turing sequence: loop lengths and repetition, flips, seeds, the
// 32-bit loop, bits outside the loop, one step per block, the gate output and
// the modulation inputs.

#include "GeneratorDriver.h"
#include "ModuleHarness.h"

#include "modsources/Turing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::Turing;
using generatortest::Driver;

/** A Turing stepping once per block of 64 at 48 kHz (750 Hz, mode 1). */
struct Stepped
{
    explicit Stepped(std::uint32_t seed, float hertz = 750.0f) : turing("Turing", seed), driver(turing, 64, 48000.0f)
    {
        driver.Prepare();
        turing.SetParameterValue(Turing::kMode, 1.0f);
        turing.SetParameterValue(Turing::kRateUnSynced, hertz);
    }

    /** The value after each of `steps` blocks. */
    std::vector<float> Values(std::size_t steps)
    {
        std::vector<float> values;
        for (std::size_t i = 0; i < steps; ++i)
        {
            driver.Run();
            values.push_back(driver.trace.outputs[0].back());
        }
        return values;
    }

    Turing turing;
    Driver driver;
};

TEST(Turing, BuiltWithItsParameters)
{
    Turing turing("Turing", 5);
    EXPECT_EQ(turing.GetNumParameters(), 17u);
    EXPECT_EQ(turing.numInputs, 3u);
    EXPECT_EQ(turing.numOutputs, 1u);
    EXPECT_EQ(turing.GetParameterValue(Turing::kMode), 2.0f);
    EXPECT_EQ(turing.GetParameterValue(Turing::kBits), 1.0f);
    EXPECT_EQ(turing.FindParam(Turing::kBits)->StepCount(), 32.0f);
    EXPECT_EQ(turing.FindParam(Turing::kBits)->High(), 32.0f);
    EXPECT_EQ(turing.rateModulationMode, dsp::IGenerator::kPerBlock);
}

TEST(Turing, WithoutFlipsTheLoopRepeatsEveryBitsSteps)
{
    for (const float bits : {3.0f, 8.0f, 13.0f})
    {
        Stepped stepped(1234);
        stepped.turing.SetParameterValue(Turing::kBits, bits);
        const auto values = stepped.Values(64);
        const double largest = std::exp2(double(bits)) - 1.0;
        for (std::size_t i = 0; i + std::size_t(bits) < values.size(); ++i)
            ASSERT_EQ(values[i], values[i + std::size_t(bits)]) << bits << " step " << i;
        for (float v : values)
        {
            const double k = double(v) * largest;
            ASSERT_NEAR(k, std::round(k), 1e-3) << "a value k / (2^bits - 1)";
        }
        // Shorter periods would mean a degenerate register; the seed gives
        // distinct values within the loop.
        EXPECT_NE(values[0], values[1]);
    }
}

TEST(Turing, FullFlipAlternatesASingleBit)
{
    Stepped stepped(99);
    stepped.turing.SetParameter(Turing::kFlip, 1.0f);
    const auto values = stepped.Values(20);
    for (std::size_t i = 1; i < values.size(); ++i)
    {
        EXPECT_TRUE(values[i] == 0.0f || values[i] == 1.0f);
        EXPECT_NE(values[i], values[i - 1]) << i;
    }
}

TEST(Turing, FullFlipDoublesThePeriod)
{
    Stepped stepped(4242);
    stepped.turing.SetParameterValue(Turing::kBits, 5.0f);
    stepped.turing.SetParameter(Turing::kFlip, 1.0f);
    const auto values = stepped.Values(40);
    for (std::size_t i = 0; i + 10 < values.size(); ++i)
    {
        EXPECT_EQ(values[i], values[i + 10]) << i;
        // Half a period later every bit is inverted.
        EXPECT_NEAR(values[i] + values[i + 5], 1.0f, 1e-6f) << i;
    }
}

TEST(Turing, EqualSeedsGiveEqualSequences)
{
    Stepped a(777);
    Stepped b(777);
    Stepped c(778);
    for (Stepped* s : {&a, &b, &c})
    {
        s->turing.SetParameterValue(Turing::kBits, 16.0f);
        s->turing.SetParameter(Turing::kFlip, 0.3f);
    }
    EXPECT_EQ(a.turing.GetRegister(), b.turing.GetRegister());
    const auto first = a.Values(100);
    EXPECT_EQ(first, b.Values(100));
    EXPECT_NE(first, c.Values(100));
}

TEST(Turing, ThirtyTwoBitLoop)
{
    Stepped stepped(31337);
    stepped.turing.SetParameterValue(Turing::kBits, 32.0f);
    const std::uint32_t before = stepped.turing.GetRegister();
    const auto values = stepped.Values(1);
    const std::uint32_t expected = (before << 1) | (before >> 31);
    EXPECT_EQ(stepped.turing.GetRegister(), expected);
    EXPECT_EQ(values[0], static_cast<float>(expected) / 4294967296.0f);
}

TEST(Turing, BitsOutsideTheLoopAreKept)
{
    Stepped stepped(2024);
    stepped.turing.SetParameterValue(Turing::kBits, 16.0f);
    stepped.Values(3);
    const std::uint32_t at16 = stepped.turing.GetRegister();
    stepped.turing.SetParameterValue(Turing::kBits, 4.0f);
    stepped.Values(7);
    EXPECT_EQ(stepped.turing.GetRegister() & 0xFFFFFFF0u, at16 & 0xFFFFFFF0u);
    // Raised again, the kept bits join the loop.
    stepped.turing.SetParameterValue(Turing::kBits, 16.0f);
    const auto values = stepped.Values(16);
    EXPECT_EQ(stepped.turing.GetRegister() & 0xFFFF0000u, at16 & 0xFFFF0000u);
    EXPECT_EQ(values[15], float(stepped.turing.GetRegister() & 0xFFFFu) / 65535.0f);
}

TEST(Turing, OneStepPerBlockHoweverManyCyclesStart)
{
    // At 1500 Hz two cycles start in every block: still one step per block.
    Stepped once(55);
    Stepped twice(55, 1500.0f);
    for (Stepped* s : {&once, &twice})
        s->turing.SetParameterValue(Turing::kBits, 12.0f);
    EXPECT_EQ(once.Values(30), twice.Values(30));

    // At 375 Hz every other block holds the value.
    Stepped slow(55, 375.0f);
    slow.turing.SetParameterValue(Turing::kBits, 12.0f);
    const auto values = slow.Values(20);
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        EXPECT_EQ(values[i], values[i + 1]) << i;
    const auto& out = slow.driver.trace.outputs[0];
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ(out[i], out[0]) << "all points of a block carry the value";
}

TEST(Turing, GateOutIsHighForTheFirstHalfOfAStep)
{
    Stepped stepped(8, 93.75f); // 8 blocks per step
    std::vector<float> gates;
    for (int b = 0; b < 16; ++b)
    {
        stepped.driver.Run();
        gates.push_back(stepped.turing.GetParameterValue(Turing::kGateOut));
    }
    EXPECT_EQ(gates, (std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(Turing, InputsModulateFlipAndBits)
{
    // Input 1 pushes "Flip" to 1, input 2 pushes "Bits" to its last step.
    Stepped flipped(321);
    flipped.driver.SetInput(Turing::kFlipInput, 1.0f);
    const auto alternating = flipped.Values(12);
    for (std::size_t i = 1; i < alternating.size(); ++i)
        EXPECT_NE(alternating[i], alternating[i - 1]);

    Stepped wide(321);
    wide.driver.SetInput(Turing::kBitsInput, 1.0f);
    const std::uint32_t before = wide.turing.GetRegister();
    wide.Values(1);
    EXPECT_EQ(wide.turing.GetRegister(), (before << 1) | (before >> 31));
}

TEST(Turing, TheLoopSurvivesResets)
{
    Stepped stepped(606);
    stepped.turing.SetParameterValue(Turing::kBits, 9.0f);
    stepped.Values(5);
    const std::uint32_t held = stepped.turing.GetRegister();
    stepped.turing.Reset(true);
    EXPECT_EQ(stepped.turing.GetRegister(), held);
}
} // namespace
