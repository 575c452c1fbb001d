// The product started by a host with something that is no regular file in each
// place where it reads a user's file: the featured list, a tag, a playlist, a
// tutorial, the MIDI configurations, the controllers' configurations and the
// accessibility state. For a
// FIFO, a link to a character device, a folder and a link to nothing, the host
// loads the bundle and opens and closes its editor within its usual time, and
// the log names every entry that was skipped.

#include "HostTools.h"
#include "../../tools/vst3host/tests/EditorRuns.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/SpecialFilePlaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** The places below the user's data folder where the product reads a file of the user's. */
const std::vector<std::string> kPlaces = {"/Quilvane/preset/Orvella/presets.featured.xml",
                                          "/Quilvane/preset/Shared/Tags/Red.json",
                                          "/Quilvane/preset/Orvella/Playlists/Odd/Odd.json",
                                          "/Quilvane/tutorials/odd.xml",
                                          "/Quilvane/Orvella/tmp/plugin.prefmidi.xml",
                                          "/Quilvane/Orvella/tmp/controllers.prefmidi.xml",
                                          "/Quilvane/AccessibilityState.txt"};
} // namespace

TEST(OrvellaSpecialFiles, EachStartWithSpecialEntriesInTheUsersFilesCompletesAndLogsWhatItSkipped)
{
    SKIP_WITHOUT_X_SERVER();
    testsupport::UseOneThreadSoftwareRendering();
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        std::string data;
        const auto prepare = [&](const std::string& home) {
            data = home + "/data";
            testsupport::MarkStartedBefore(data, kBundle);
            // The logging configuration the plug-in looks for: warnings and errors to standard output.
            std::filesystem::create_directories(data + "/Quilvane/Orvella");
            std::ofstream(data + "/Quilvane/Orvella/log.conf") << "LogInRelease 1\nLogOutputColors 0\n";
            for (const std::string& place : kPlaces)
                testsupport::PlaceSpecialEntry(data + place, entry);
        };
        // A start that waited on an entry would meet the time limit instead of ending.
        const auto start = std::chrono::steady_clock::now();
        const testsupport::HostRun run =
            testsupport::RunEditor(kVst3Host, kBundle, "--wait 1", "orvella-special-files", "timeout 300", prepare);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(testsupport::Succeeded(run)) << NameOf(entry) << " after " << seconds << " s";
        ASSERT_EQ(testsupport::HostRecords(run.result.out, "editor").size(), 1u) << NameOf(entry);
        for (const std::string& place : kPlaces)
            EXPECT_NE(run.result.out.find("Skipped " + data + place + ": "), std::string::npos)
                << NameOf(entry) << ": " << place << "\n"
                << run.result.out.substr(0, 20000);
    }
}
