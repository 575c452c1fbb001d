// The installed instrument worked as a strict validator works it, through the
// command-line VST3 host's stress command: while an audio thread processes
// notes without pause, four threads call the edit controller's
// setParamNormalized and getParamNormalized on random parameters (all but
// the read-only ones are set, the MIDI controller and program-change
// parameters among them), and the host's message thread dispatches its
// messages and saves and restores the state (earlier states, and several in
// a row).
// Between runs the instance is deactivated and activated again at sample
// rates from 44.1 to 192 kHz and blocks from 32 to 4096 frames, fixed and
// varying. The run is bounded, its seed fixed, and a call that hangs makes the
// host abort. It fails on any sanitizer report, a hang, a non-finite output
// sample or a parameter value outside 0..1.

#include "HostTools.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using testsupport::ShellQuote;

using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** The seed of the run; the host prints it back. */
constexpr unsigned kStressSeed = 20261218u;

// About half a minute of processor time in the sanitizer build.
TEST(OrvellaStress, ConcurrentControllerCallsStateRestoresAndReactivationStaySafe)
{
    const std::string arguments = "stress " + ShellQuote(kBundle) + " --seed " + std::to_string(kStressSeed) +
                                  " --seconds 1 --run 44100:512 --run 96000:64 --run 48000:1024:varying"
                                  " --run 192000:4096:varying --threads 4 --calls 8000 --states 10 --toggles 3"
                                  " --watchdog 60";
    const testsupport::HostRun run = testsupport::RunHostInFreshHome(kVst3Host, arguments, "stress");
    SCOPED_TRACE("replay: " + run.replay);
    const testsupport::CommandResult& result = run.result;
    const std::string& stderrText = run.errors;
    for (const char* mark : testsupport::kSanitizerMarks)
        EXPECT_EQ(stderrText.find(mark), std::string::npos) << "sanitizer report:\n" << stderrText;
    EXPECT_EQ(stderrText.find("watchdog"), std::string::npos) << stderrText;

    const auto started = testsupport::HostRecords(result.out, "stress");
    ASSERT_EQ(started.size(), 1u) << result.out << stderrText;
    EXPECT_EQ(started[0].at("seed"), std::to_string(kStressSeed));
    // The bundle's parameters are all in play.
    EXPECT_GT(std::stoi(started[0].at("writable")), 5000);

    const auto segments = testsupport::HostRecords(result.out, "segment");
    ASSERT_EQ(segments.size(), 4u) << result.out << stderrText;
    for (const auto& segment : segments)
        EXPECT_EQ(segment.at("states"), "10") << result.out;

    const auto done = testsupport::HostRecords(result.out, "stressed");
    ASSERT_EQ(done.size(), 1u) << result.out << stderrText;
    EXPECT_EQ(done[0].at("calls"), std::to_string(4 * 4 * 8000));
    EXPECT_EQ(done[0].at("toggles"), "12");
    EXPECT_EQ(done[0].at("nonfinite"), "0") << result.out;
    EXPECT_EQ(done[0].at("badvalues"), "0") << result.out;
    // Notes were heard in the output, not only silence.
    EXPECT_GT(std::stod(done[0].at("peak")), 0.01) << result.out;
    EXPECT_EQ(result.status, 0) << result.out << stderrText;
}
} // namespace
