// The stand-alone module runner and its measurements, checked on a module
// whose output is known exactly (a sine written from a running phase).

#include "FakeModules.h"
#include "ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Quilvane;

/** Writes a sine of parameter 0's value in hertz, amplitude parameter 1,
    plus input 0 when that input is live. */
class SineSource : public dsp::UnitModule
{
public:
    SineSource() : dsp::UnitModule("sine", 1, 1, std::vector<std::string>{"Freq", "Amp"}) {}
    void PrepareImpl(std::uint32_t, float sampleRate) override { mRate = sampleRate; }
    void ResetImpl(bool) override { mPhase = 0.0; }
    bool ControlPass(const dsp::ProcessContext&) override { return true; }
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        const double step = GetParameterValue(0) / mRate;
        const float amp = GetParameterValue(1);
        const bool live = context.IsInputLive(0);
        for (std::uint32_t i = 0; i < context.frameCount; ++i)
        {
            context.outputs[0][i] = amp * float(std::sin(2.0 * M_PI * mPhase)) + (live ? context.inputs[0][i] : 0.0f);
            mPhase += step;
            mPhase -= std::floor(mPhase);
        }
        ++blocks;
        return true;
    }
    int blocks = 0;

private:
    double mRate = 48000.0;
    double mPhase = 0.0;
};

TEST(ModuleHarness, RendersInBlocksAndMeasuresPitchLevelAndSpectrum)
{
    SineSource sine;
    harness::RenderSpec setup;
    setup.frames = 4801;  // not a multiple of the block: the tail block is cut
    setup.blockSize = 30; // rounded up to 32
    const harness::Rendered out = harness::Render(sine, {harness::Value(0, 1000.0f), harness::Value(1, 0.5f)}, setup);
    ASSERT_EQ(out.channels.size(), 1u);
    ASSERT_EQ(out[0].size(), 4801u);
    EXPECT_EQ(sine.blocks, (4801 + 31) / 32);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], 48000.0), 1000.0, 0.05);
    EXPECT_NEAR(harness::Rms(out[0]), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(harness::Peak(out[0]), 0.5, 1e-3);
    EXPECT_NEAR(harness::DftMagnitude(out[0], 1000.0, 48000.0), 0.5, 2e-3);
    EXPECT_LT(harness::DftMagnitude(out[0], 1500.0, 48000.0), 1e-3);
    const std::vector<double> several = harness::DftMagnitudes(out[0], {500.0, 1000.0, 2000.0}, 48000.0);
    EXPECT_LT(several[0], 1e-3);
    EXPECT_NEAR(several[1], 0.5, 2e-3);
    EXPECT_LT(several[2], 1e-3);

    const harness::Spectrum spectrum = harness::PowerSpectrum(out[0], 48000.0, 4096);
    EXPECT_NEAR(double(spectrum.PeakBin()) * spectrum.binHz, 1000.0, spectrum.binHz);
    EXPECT_NEAR(spectrum.Band(900.0, 1100.0), 0.125, 0.01); // the mean square of the sine
}

TEST(ModuleHarness, FeedsLiveInputsAndChangesParametersBetweenBlocks)
{
    SineSource sine;
    harness::RenderSpec setup;
    setup.frames = 256;
    setup.inputs = {{std::vector<float>{0.25f}, true}};
    setup.beforeBlock = [](dsp::Module& module, std::uint32_t frame) {
        if (frame == 128)
            static_cast<dsp::UnitModule&>(module).SetParameterValue(1, 0.0f);
    };
    const harness::Rendered out = harness::Render(sine, {harness::Value(0, 375.0f), harness::Value(1, 1.0f)}, setup);
    EXPECT_GT(harness::Peak(out[0], 0, 128), 1.2);
    EXPECT_NEAR(harness::Peak(out[0], 128), 0.25, 1e-6);
    EXPECT_NEAR(harness::Mean(out[0], 128), 0.25, 1e-6);
}

TEST(ModuleHarness, WritesWavFilesThatSoxReads)
{
    SKIP_WITHOUT_TOOL("soxi");
    SineSource sine;
    const harness::Rendered out =
        harness::Render(sine, {harness::Value(0, 440.0f), harness::Value(1, 0.5f)}, 4800, 44100.0f);
    const std::string path = harness::ScratchFolder() + "/harness_sine.wav";
    ASSERT_TRUE(harness::WriteWav(path, out));
    EXPECT_EQ(harness::CommandOutput("soxi -s '" + path + "'"), "4800\n");
    EXPECT_EQ(harness::CommandOutput("soxi -r '" + path + "'"), "44100\n");
    EXPECT_EQ(harness::CommandOutput("soxi -e '" + path + "'"), "Floating Point PCM\n");
    // sox's own measurement of the peak agrees with ours.
    const std::string stat = harness::CommandOutput("sox '" + path + "' -n stat");
    const std::size_t at = stat.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    EXPECT_NEAR(std::stod(stat.substr(at + 18)), harness::Peak(out[0]), 1e-4);
}
} // namespace
