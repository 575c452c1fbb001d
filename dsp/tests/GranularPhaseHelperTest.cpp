// The grain clock: its configuration, grain spacing at its free and synced
// rates, a grain at once after a restart, and rate modulation.

#include "GeneratorDriver.h"

#include "modsources/GranularPhaseHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Quilvane;
using dsp::GranularPhaseHelper;
using generatortest::Driver;
using generatortest::Intervals;

TEST(GranularPhaseHelper, ConfiguredForGrains)
{
    GranularPhaseHelper helper;
    EXPECT_EQ(helper.name, "GranularPhaseHelper");
    EXPECT_EQ(helper.numInputs, 1u);
    EXPECT_EQ(helper.numOutputs, 0u);
    EXPECT_EQ(helper.GetNumParameters(), 14u);
    EXPECT_EQ(helper.GetParameterValue(GranularPhaseHelper::kMode), 1.0f);
    EXPECT_EQ(helper.GetParameterValue(GranularPhaseHelper::kRateUnSynced), 25.0f);
    EXPECT_EQ(helper.GetParameterValue(GranularPhaseHelper::kRateSynced), 0.125f);
    EXPECT_EQ(helper.GetSyncedRateTable().size(), 10u);
    EXPECT_EQ(helper.GetSyncedRateTable().back(), 1.0f / 256.0f);
    EXPECT_EQ(helper.GetAllRateTable().size(), 30u);
    EXPECT_EQ(helper.FindParam(GranularPhaseHelper::kRateSynced)->StepCount(), 10.0f);
    EXPECT_EQ(helper.rateModulationMode, dsp::IGenerator::kPerBlock);

    // The free rate is exponential over 0.05 to 250 grains per second.
    dsp::ModuleParam& rate = *helper.FindParam(GranularPhaseHelper::kRateUnSynced);
    EXPECT_NEAR(rate.ValueOf(0.0f), 0.05f, 1e-6f);
    EXPECT_NEAR(rate.ValueOf(1.0f), 250.0f, 1e-3f);
    EXPECT_NEAR(rate.ValueOf(0.5f), 0.05 + 249.95 * (std::exp(3.0) - 1.0) / (std::exp(6.0) - 1.0), 1e-3);
}

TEST(GranularPhaseHelper, TwentyFiveGrainsPerSecond)
{
    GranularPhaseHelper helper;
    Driver driver(helper, 44, 44100.0f);
    driver.Prepare();
    driver.RunPoints(44100);
    const auto starts = driver.trace.Starts();
    EXPECT_EQ(starts.front(), 0u);
    ASSERT_GE(starts.size(), 24u);
    for (std::size_t gap : Intervals(starts))
        EXPECT_NEAR(double(gap), 1764.0, 1.0);
}

TEST(GranularPhaseHelper, SyncedDefaultIsOneGrainEveryEightBeats)
{
    GranularPhaseHelper helper;
    Driver driver(helper, 44, 44100.0f);
    driver.Prepare();
    helper.SetParameter(GranularPhaseHelper::kMidiSync, 1.0f);
    driver.RunPoints(22050 * 17);
    const auto starts = driver.trace.Starts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], 0u);
    EXPECT_NEAR(double(starts[1]), 8.0 * 22050.0, 1.0);
    EXPECT_NEAR(double(starts[2]), 16.0 * 22050.0, 1.0);
    EXPECT_EQ(driver.trace.rate[0], 2.0f);
}

TEST(GranularPhaseHelper, ARestartDuesAGrainAtOnce)
{
    GranularPhaseHelper helper;
    Driver driver(helper, 64, 48000.0f);
    driver.Prepare();
    driver.RunPoints(640);
    helper.SetParameter(GranularPhaseHelper::kGateIn, 1.0f);
    driver.Run();
    const auto starts = driver.trace.Starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1], 640u);
}

TEST(GranularPhaseHelper, RateInputMovesAlongTheExponentialScale)
{
    GranularPhaseHelper helper;
    Driver driver(helper, 64, 48000.0f);
    driver.Prepare();
    driver.SetInput(0, 1.0f); // to the top of the range: 250 grains per second
    driver.RunPoints(4800);
    EXPECT_NEAR(driver.trace.rate[0], 250.0f, 1e-3f);
    for (std::size_t gap : Intervals(driver.trace.Starts()))
        EXPECT_NEAR(double(gap), 192.0, 1.0);
}
} // namespace
