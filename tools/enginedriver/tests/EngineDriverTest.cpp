// The driver program against the real processor library: what `info` and
// `params` report, and `render` files checked with sox's own reader.

#include "DriverTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace drivertest;
using testsupport::ShellQuote;

namespace
{
const std::string& Library()
{
    static const std::string quoted = ShellQuote(kProcessorLibrary);
    return quoted;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string ScratchWav(const std::string& name)
{
    return TestScratchFolder() + "/" + name;
}
} // namespace

TEST(EngineDriverInfo, ReportsTheFactoryTextsLevelsAndSliceSizes)
{
    const CommandResult result = RunDriver("info " + Library());
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    for (const char* expected : {
             "version: 2.0.2.6369",
             "vendor: Quilvane",
             "product: Orvella",
             "factory level: 9",
             "processor level: 9",
             "parameter count: 20180",
             "outputs: 2, auxiliary buffers: 4",
             "sample rates: 44100 to 384000 Hz",
             "slice size at 44100 Hz: 44",
             "slice size at 48000 Hz: 48",
             "slice size at 384000 Hz: 384",
             // Below the processor's range: a host does not prepare for it.
             "slice size at 22050 Hz: refused",
         })
        EXPECT_TRUE(HasLine(lines, expected)) << "missing \"" << expected << "\" in\n" << result.output;
}

TEST(EngineDriverParams, ListsEveryIdInOrderWithAName)
{
    const CommandResult result = RunDriver("params " + Library());
    ASSERT_EQ(result.status, 0) << result.output.substr(0, 2000);
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 20180u);
    for (size_t id = 0; id < lines.size(); ++id)
    {
        // "<id>\t<name>\t<range or data size>"
        const std::string& line = lines[id];
        const size_t firstTab = line.find('\t');
        const size_t secondTab = line.find('\t', firstTab + 1);
        ASSERT_NE(secondTab, std::string::npos) << line;
        ASSERT_EQ(line.substr(0, firstTab), std::to_string(id)) << line;
        ASSERT_GT(secondTab, firstTab + 1) << "id " << id << " has an empty name";
    }
    EXPECT_EQ(lines[20036].substr(0, 12), "20036\tPanic\t");
    EXPECT_EQ(lines[20178], "20178\tToolTipUpdate\t0..1");
    EXPECT_EQ(lines[20179], "20179\tToolTipText\tdata 256 bytes");
}

TEST(EngineDriverRender, TenThousandSlicesOfTheSilentEngineAreExactZeros)
{
    SKIP_WITHOUT_TOOL("soxi");
    const std::string wav = ScratchWav("silence-48k.wav");
    // 10 s at 48 kHz: 480,000 frames, 10,000 slices of 48.
    const CommandResult result = RunDriver("render " + Library() +
                                           " --rate 48000 --seconds 10 --set 20036=1 --set 5=0.25"
                                           " --note 0.5:60:100:2 --note 1:64:90:0.5 --out " +
                                           ShellQuote(wav));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("in 10000 slices of 48 frames"), std::string::npos) << result.output;

    EXPECT_EQ(Soxi("r", wav), "48000");
    EXPECT_EQ(Soxi("c", wav), "2");
    EXPECT_EQ(Soxi("s", wav), "480000");
    EXPECT_EQ(Soxi("b", wav), "32");
    EXPECT_EQ(Soxi("e", wav), "Floating Point PCM");

    bool found = false;
    const std::vector<float> samples = WavFloatSamples(testsupport::ReadFileBytes(wav), found);
    ASSERT_TRUE(found);
    ASSERT_EQ(samples.size(), 2u * 480000u);
    const auto loud = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    EXPECT_EQ(loud, samples.end()) << "sample " << (loud - samples.begin()) << " is " << *loud;
}

TEST(EngineDriverRender, ALengthBetweenSlicesKeepsExactlyTheRequestedFrames)
{
    SKIP_WITHOUT_TOOL("soxi");
    struct Case
    {
        const char* rate;
        const char* seconds;
        const char* frames;
        const char* slices;
    };
    for (const Case& c : {Case{"44100", "0.01", "441", "11 slices of 44"},
                          Case{"384000", "0.001", "384", "1 slices of 384"}, Case{"96000", "0", "0", "0 slices of 96"}})
    {
        const std::string wav = ScratchWav(std::string("length-") + c.rate + ".wav");
        const CommandResult result = RunDriver("render " + Library() + " --rate " + c.rate + " --seconds " + c.seconds +
                                               " --out " + ShellQuote(wav));
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(c.slices), std::string::npos) << result.output;
        EXPECT_EQ(Soxi("r", wav), c.rate);
        EXPECT_EQ(Soxi("s", wav), c.frames) << c.rate;
        EXPECT_EQ(Soxi("c", wav), "2");
    }
}

TEST(EngineDriverRender, RefusesBadRequestsWithoutWritingAFile)
{
    struct Case
    {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::string out = " --out " + ShellQuote(ScratchWav("refused.wav"));
    const std::vector<Case> cases = {
        {"--rate 22050 --seconds 1" + out, 1, "22050 Hz refused"},
        {"--rate 500000 --seconds 1" + out, 1, "500000 Hz refused"},
        {"--rate 48000 --seconds 1", 2, "render needs --rate, --seconds and --out"},
        {"--rate 48000 --seconds 1 --set 20180=0.5" + out, 2, "bad parameter value 20180=0.5"},
        {"--rate 48000 --seconds 1 --set 5=1.5" + out, 2, "bad parameter value 5=1.5"},
        {"--rate 48000 --seconds 1 --note 0:128:100:1" + out, 2, "bad note 0:128:100:1"},
        {"--rate 48000 --seconds 1 --note 0:60:100:0" + out, 2, "bad note 0:60:100:0"},
        {"--rate 48000 --seconds -1" + out, 2, "bad length -1"},
        {"--rate 48000.5 --seconds 1" + out, 2, "bad rate 48000.5"},
        {"--rate 48000 --seconds 1 --loud 1" + out, 2, "unknown option --loud"},
    };
    for (const Case& c : cases)
    {
        std::remove(ScratchWav("refused.wav").c_str());
        const CommandResult result = RunDriver("render " + Library() + " " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n" << result.output;
        EXPECT_NE(::access(ScratchWav("refused.wav").c_str(), F_OK), 0) << c.arguments;
    }
}

TEST(EngineDriver, ALibraryThatCannotBeOpenedOrHasNoEntryFails)
{
    const std::string missing = ScratchWav("no-such-library.so");
    CommandResult result = RunDriver("info " + ShellQuote(missing));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("cannot open " + missing), std::string::npos) << result.output;

    // A real shared library without the entry.
    result = RunDriver("params libm.so.6");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("no GetProcessorFactory in libm.so.6"), std::string::npos) << result.output;

    result = RunDriver("play " + Library());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("usage:"), std::string::npos) << result.output;
}
