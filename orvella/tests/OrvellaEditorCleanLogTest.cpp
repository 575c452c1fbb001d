// The product as a musician meets it, with logging switched on: the host loads
// the bundle (which starts with the first featured factory preset), opens the
// editor, plays a note through it, closes and opens it once more and closes it
// again. Nothing of that is a fault, so the log holds no warning and no error.

#include "HostTools.h"
#include "OrvellaEditorRuns.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::HostRecords;
using testsupport::ShellQuote;
using testsupport::Succeeded;

using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** The log lines of a run's output at warning level or above. */
std::vector<std::string> WarningsAndErrors(const std::string& out)
{
    // "| <ms> | T<thread> | <category> | <level> | <message>"
    static const std::regex line(R"(^\|[^|]*\|[^|]*\|[^|]*\| (warning|error|except|assert) *\|.*)");
    std::vector<std::string> found;
    std::istringstream in(out);
    std::string text;
    while (std::getline(in, text))
        if (std::regex_match(text, line))
            found.push_back(text);
    return found;
}

class OrvellaEditorCleanLog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::UseOneThreadSoftwareRendering(); }
};

} // namespace

TEST_F(OrvellaEditorCleanLog, OpeningPlayingAndClosingLogNoWarningAndNoError)
{
    SKIP_WITHOUT_X_SERVER();
    // The logging configuration the plug-in looks for in the maker's data folder:
    // every category at its default level (warnings and errors), to standard output.
    const std::string data = testsupport::FreshScratchFolder("orvella-clean-log-data");
    std::filesystem::create_directories(data + "/Quilvane/Orvella");
    std::ofstream(data + "/Quilvane/Orvella/log.conf") << "LogInRelease 1\nLogOutputColors 0\n";

    const testsupport::HostRun run = testsupport::RunEditor(kVst3Host, kBundle, "--wait 1 --hold-note 60 --reopen 1",
                                                            "orvella-clean-log", "XDG_DATA_HOME=" + ShellQuote(data));
    ASSERT_TRUE(Succeeded(run)) << run.errors;
    ASSERT_EQ(HostRecords(run.result.out, "editor").size(), 2u) << run.result.out;
    // The configuration was read: the plug-in echoes its settings.
    ASSERT_NE(run.result.out.find("## LogInRelease : 1"), std::string::npos) << run.result.out;

    // Every value the engine reports back (the modulation sources' feedback
    // among them) has its parameter in the contents.
    const std::vector<std::string> lines = WarningsAndErrors(run.result.out);
    std::string shown;
    for (std::size_t i = 0; i < lines.size() && i < 40; ++i)
        shown += lines[i] + "\n";
    EXPECT_TRUE(lines.empty()) << lines.size() << " lines, the first ones:\n" << shown;
}
