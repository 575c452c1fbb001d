// The WAV writer's files as sox reads them: header fields and every sample
// bit for bit.

#include "WavWriter.h"

#include "DriverTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quilvane::EngineDriver;
using namespace drivertest;
using testsupport::ShellQuote;

TEST(WavWriter, SoxReadsBackEverySampleExactly)
{
    SKIP_WITHOUT_TOOL("sox");
    for (const uint32_t channels : {1u, 2u, 3u})
    {
        // sox carries samples as 32-bit integers, which hold every float that
        // is a multiple of 2^-23 in [-1, 1) exactly: distinct values across
        // the whole range, so any misplaced byte or channel shows.
        std::vector<float> samples(channels * 1001);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(static_cast<long>((i * 7919u) % (1u << 24)) - (1l << 23)) /
                         static_cast<float>(1l << 23);
        const std::string wav = TestScratchFolder() + "/ramp" + std::to_string(channels) + ".wav";
        std::string error;
        ASSERT_TRUE(WriteFloatWav(wav, samples, channels, 96000, error)) << error;

        EXPECT_EQ(Soxi("r", wav), "96000");
        EXPECT_EQ(Soxi("c", wav), std::to_string(channels));
        EXPECT_EQ(Soxi("s", wav), "1001");
        EXPECT_EQ(Soxi("e", wav), "Floating Point PCM");

        // sox decodes the file and writes the raw floats it read.
        const std::string raw = wav + ".raw";
        ASSERT_EQ(
            testsupport::RunCommand("sox " + ShellQuote(wav) + " -t raw -e floating-point -b 32 " + ShellQuote(raw)),
            0);
        const std::string bytes = testsupport::ReadFileBytes(raw);
        ASSERT_EQ(bytes.size(), samples.size() * sizeof(float));
        EXPECT_EQ(std::memcmp(bytes.data(), samples.data(), bytes.size()), 0);
    }
}

TEST(WavWriter, RefusesSamplesThatDoNotFillTheChannelsAndUnwritablePaths)
{
    std::string error;
    EXPECT_FALSE(WriteFloatWav(TestScratchFolder() + "/odd.wav", std::vector<float>(5), 2, 48000, error));
    EXPECT_NE(error.find("2 channels"), std::string::npos) << error;
    EXPECT_FALSE(WriteFloatWav(TestScratchFolder() + "/none.wav", std::vector<float>(4), 0, 48000, error));

    error.clear();
    const std::string unwritable = TestScratchFolder() + "/no-such-folder/out.wav";
    EXPECT_FALSE(WriteFloatWav(unwritable, std::vector<float>(4), 2, 48000, error));
    EXPECT_NE(error.find("cannot create " + unwritable), std::string::npos) << error;
}
