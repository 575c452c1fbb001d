// Random automation of the installed instrument through the command-line
// VST3 host: while notes play, the host sets random values, the extremes 0
// and 1 and rapid toggles on every automatable parameter, block after block,
// on one instance prepared in turn at several sample rates and block sizes
// (fixed and varying). The run is bounded and its seed fixed: a failure
// prints the command line that replays it. It fails on any sanitizer report
// of the host process (the plug-in and its engine run inside it) and on any
// sample of the output that is not finite.

#include "HostTools.h"
#include "SharedRuns.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** The seed every run starts from; the host prints it back. */
constexpr unsigned kFuzzSeed = 20261218u;

struct FuzzCase
{
    const char* name;
    std::vector<const char*> runs; // rate:block[:varying], one instance in turn
    double seconds;                // per run
};

class AutomationFuzz : public ::testing::TestWithParam<FuzzCase>
{
};

TEST_P(AutomationFuzz, NoSanitizerReportAndEveryOutputSampleFinite)
{
    const FuzzCase& c = GetParam();
    std::string arguments = "automate " + ShellQuote(kBundle) + " --seed " + std::to_string(kFuzzSeed) + " --seconds " +
                            std::to_string(c.seconds);
    for (const char* run : c.runs)
        arguments += std::string(" --run ") + run;
    const testsupport::HostRun run =
        testsupport::RunHostInFreshHome(kVst3Host, arguments, std::string("fuzz-") + c.name);
    SCOPED_TRACE("replay: " + run.replay);
    const testsupport::CommandResult& result = run.result;
    const std::string& stderrText = run.errors;
    for (const char* mark : testsupport::kSanitizerMarks)
        EXPECT_EQ(stderrText.find(mark), std::string::npos) << "sanitizer report:\n" << stderrText;

    const auto started = testsupport::HostRecords(result.out, "automate");
    ASSERT_EQ(started.size(), 1u) << result.out << stderrText;
    EXPECT_EQ(started[0].at("seed"), std::to_string(kFuzzSeed));
    // Every automatable parameter of the bundle is in play (hundreds: a host that makes each a
    // control of its own meets fewer than 512).
    const testsupport::HostRun listed = sharedruns::SharedParameterListing(std::string("fuzz-params-") + c.name);
    std::size_t automatable = 0;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.result.out, "hostparam"))
        automatable += (std::stoul(fields["flags"], nullptr, 16) & 1u) != 0 ? 1 : 0;
    EXPECT_GT(automatable, 300u);
    EXPECT_EQ(std::stoul(started[0].at("params")), automatable);

    const auto segments = testsupport::HostRecords(result.out, "segment");
    EXPECT_EQ(segments.size(), c.runs.size()) << result.out;
    const auto done = testsupport::HostRecords(result.out, "automated");
    ASSERT_EQ(done.size(), 1u) << result.out << stderrText;
    EXPECT_EQ(done[0].at("nonfinite"), "0") << result.out;
    EXPECT_EQ(result.status, 0) << result.out << stderrText;
}

// Well under a minute of processor time in the sanitizer build, both cases
// together: rates from 22.05 to 192 kHz, blocks from 64 to 4096 frames, and
// blocks of every size up to a limit.
INSTANTIATE_TEST_SUITE_P(
    Runs, AutomationFuzz,
    ::testing::Values(FuzzCase{"FixedBlocks", {"44100:512", "96000:64", "48000:1024", "192000:128"}, 4.0},
                      FuzzCase{
                          "VaryingBlocks", {"48000:256:varying", "22050:4096:varying", "88200:2048:varying"}, 4.0}),
    [](const ::testing::TestParamInfo<FuzzCase>& paramInfo) { return std::string(paramInfo.param.name); });
} // namespace
