// The peak analysis and normalisation that every loaded sample goes through:
// the vectorised peak search and scaling (aligned body, unaligned head and
// tail), the gain rules, and the sample records built from sox-made files.

#include "LibSndFile.h"
#include "ModuleHarness.h"
#include "SampleFilesSupport.h"
#include "SndFileReader.h"
#include "framework/AlignedAllocator.h"
#include "samples/SampleAnalysis.h"
#include "samples/SmartSampleData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Quilvane::dsp::SmartSampleData;
namespace analysis = Quilvane::dsp::SampleAnalysis;

TEST(SampleAnalysis, PeakIsFoundWhereverItLies)
{
    // Every start offset (aligned or not) and several lengths; the peak is
    // put in the head, the aligned body and the tail in turn.
    Quilvane::dsp::AlignedFloatVector storage(64, 0.1f);
    for (std::size_t offset = 0; offset < 4; ++offset)
        for (std::size_t length : {1u, 3u, 4u, 5u, 17u, 40u})
            for (std::size_t at = 0; at < length; at += std::max<std::size_t>(1, length / 5))
                for (const float peak : {0.9f, -0.95f})
                {
                    std::fill(storage.begin(), storage.end(), 0.1f);
                    float* x = storage.data() + offset;
                    x[at] = peak;
                    EXPECT_FLOAT_EQ(analysis::PeakMagnitude(x, length), std::fabs(peak))
                        << offset << " " << length << " " << at;
                }
    EXPECT_EQ(analysis::PeakMagnitude(nullptr, 0), 0.0f);
    // Values outside the range are not seen.
    storage.assign(64, 0.0f);
    storage[1] = 5.0f;
    storage[9] = -7.0f;
    EXPECT_FLOAT_EQ(analysis::PeakMagnitude(storage.data() + 2, 7), 0.0f);
}

TEST(SampleAnalysis, ScaleTouchesExactlyTheRange)
{
    for (std::size_t offset = 0; offset < 4; ++offset)
    {
        Quilvane::dsp::AlignedFloatVector storage(32, 1.0f);
        analysis::Scale(storage.data() + offset, 21, 3.0f);
        for (std::size_t i = 0; i < storage.size(); ++i)
        {
            const bool inside = i >= offset && i < offset + 21;
            EXPECT_EQ(storage[i], inside ? 3.0f : 1.0f) << offset << " " << i;
        }
    }
}

TEST(SampleAnalysis, NormalisationGainRules)
{
    struct Case
    {
        std::vector<float> left;
        std::vector<float> right;
        float gain;
        float gainDb;
    };
    const Case cases[] = {
        {{0.1f, 0.5f, -0.2f, 0.3f, 0.0f}, {}, 2.0f, 6.0206f},       // peak 0.5
        {{0.3f, -0.8f, 0.1f, 0.2f, 0.05f}, {}, 1.25f, 1.9382f},     // negative peak counts
        {{0.001f, -0.0009f, 0.0f}, {}, 1.0f, 0.0f},                 // -60 dBFS or less: unchanged
        {{0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, 0.0f},                 // silence
        {{0.2f, -0.1f, 0.1f}, {0.4f, -0.25f, 0.0f}, 2.5f, 7.9588f}, // stereo: the louder channel
    };
    for (const Case& c : cases)
    {
        SmartSampleData sample = c.right.empty() ? SmartSampleData(c.left, Quilvane::SF_INSTRUMENT{}, 44100.0f)
                                                 : SmartSampleData(c.left.size(), c.left.data(), c.right.size(),
                                                                   c.right.data(), Quilvane::SF_INSTRUMENT{}, 44100.0f);
        if (!c.right.empty())
            sample.Analyse();
        EXPECT_FLOAT_EQ(sample.normGain, c.gain);
        EXPECT_NEAR(sample.normGainDb, c.gainDb, 1e-3f);
        for (std::size_t i = 0; i < c.left.size(); ++i)
            EXPECT_FLOAT_EQ(sample.left[i], c.left[i] * c.gain);
        for (std::size_t i = 0; i < c.right.size(); ++i)
            EXPECT_FLOAT_EQ(sample.right[i], c.right[i] * c.gain);
    }
}

/** soxi/sox's "Maximum amplitude" of a file. */
double SoxMaximum(const std::string& path)
{
    const std::string stat = harness::CommandOutput("sox " + testsupport::ShellQuote(path) + " -n stat 2>&1");
    const std::size_t at = stat.find("Maximum amplitude:");
    return at == std::string::npos ? -1.0 : std::stod(stat.substr(at + 18));
}

TEST(SampleAnalysis, SoxFilesComeOutAtFullScale)
{
    SKIP_WITHOUT_TOOL("sox");
    struct Case
    {
        int channels;
        const char* gain;
    };
    const Case cases[] = {{1, "-6"}, {2, "-12"}, {1, "-70"}};
    for (const Case& c : cases)
    {
        const std::string path =
            samplefiles::ScratchPath(std::string("analysis_") + std::to_string(c.channels) + "_" + c.gain + ".wav");
        const std::string command = "sox -q -n -r 44100 -c " + std::to_string(c.channels) + " -b 24 " +
                                    testsupport::ShellQuote(path) + " synth 0.5 sine 440 gain " + c.gain;
        ASSERT_EQ(testsupport::RunCommand(command), 0);
        const double filePeak = SoxMaximum(path);
        ASSERT_GT(filePeak, 0.0);

        Quilvane::LibSndFile file;
        Quilvane::SF_INFO info{};
        ASSERT_TRUE(file.Open(path.c_str(), Quilvane::SFM_READ, &info));
        std::vector<float> left;
        std::vector<float> right;
        ASSERT_TRUE(Quilvane::SndFileReader::ReadChannels(file, left, right, 0));
        SmartSampleData sample = right.empty() ? SmartSampleData(left, Quilvane::SF_INSTRUMENT{}, 44100.0f)
                                               : SmartSampleData(left.size(), left.data(), right.size(), right.data(),
                                                                 Quilvane::SF_INSTRUMENT{}, 44100.0f);
        if (!right.empty())
            sample.Analyse();
        const bool audible = filePeak > 0.001;
        EXPECT_NEAR(sample.normGain, audible ? 1.0 / filePeak : 1.0, audible ? 1e-3 / filePeak : 0.0) << c.gain;
        const float peak = std::max(analysis::PeakMagnitude(sample.left.data(), sample.left.size()),
                                    analysis::PeakMagnitude(sample.right.data(), sample.right.size()));
        EXPECT_NEAR(peak, audible ? 1.0 : filePeak, 1e-4) << c.gain;
    }
}
} // namespace
