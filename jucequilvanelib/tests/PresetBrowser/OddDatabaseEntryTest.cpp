// Where db.db3 should be lies something that is no database file: a folder, a
// link that leads nowhere, a link to /dev/null, a FIFO. At that same start the
// entry is kept aside as "db.db3.broken-<time>" (the entry itself: a link stays
// a link, what it points to is not touched), a new database is made and the
// fill lists every preset; the next start keeps that database.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace browsertest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{
struct OddEntry
{
    const char* what;
    std::function<void(const std::string& database, const std::string& folder)> make;
    /** Checks what was kept aside. */
    std::function<void(const fs::path& aside, const std::string& folder)> kept;
    const char* reason;
};

/** The names the browser lists when it shows every preset. */
std::vector<std::string> ListedNames(PresetBrowserController& controller)
{
    controller.GetModel().mListMode = Quilvane::JuceQuilvaneLib::PresetBrowserModel::kListAll;
    controller.RunFilterQuery(true, true);
    std::vector<std::string> names;
    for (const auto& row : controller.GetModel().mRows)
        names.push_back(row.mId.name);
    std::sort(names.begin(), names.end());
    return names;
}

/** A start as the plug-in makes it: the database opens on its own thread, after the
    controller has taken its folders; the fill runs on the calling thread. */
std::unique_ptr<PresetBrowserController> StartAsThePlugIn(const std::string& database)
{
    auto controller =
        std::make_unique<PresetBrowserController>(database, nullptr, std::vector<std::string>{"Orvella"},
                                                  PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    controller->Initialize(true, false, false);
    return controller;
}

std::vector<fs::path> KeptAside(const std::string& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("db.db3.broken-", 0) == 0)
            found.push_back(entry.path());
    return found;
}
} // namespace

class OddDatabaseEntry : public MessageManagerTest
{
};

TEST_F(OddDatabaseEntry, IsKeptAsideAndTheFirstStartListsEveryPreset)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const OddEntry entries[] = {
        {"a folder",
         [](const std::string& database, const std::string&) {
             fs::create_directories(database + "/inner");
             WriteFileBytes(database + "/inner/note", "kept");
         },
         [](const fs::path& aside, const std::string&) {
             EXPECT_TRUE(fs::is_directory(fs::symlink_status(aside)));
             EXPECT_EQ(ReadFileBytes((aside / "inner" / "note").string()), "kept");
         },
         "it is a folder"},
        {"a dangling link",
         [](const std::string& database, const std::string& folder) {
             fs::create_symlink(folder + "/nowhere/db.db3", database);
         },
         [](const fs::path& aside, const std::string& folder) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside)));
             EXPECT_EQ(fs::read_symlink(aside), fs::path(folder + "/nowhere/db.db3"));
             EXPECT_FALSE(fs::exists(folder + "/nowhere")) << "nothing is made where it points";
         },
         "a link that leads nowhere"},
        {"a link to /dev/null",
         [](const std::string& database, const std::string&) {
             const std::string devices = testsupport::FreshScratchFolder("odd-db-devices");
             fs::create_symlink(testsupport::DeviceToLinkTo(devices + "/null", "/dev/null", 1, 3), database);
         },
         [](const fs::path& aside, const std::string&) {
             const fs::path device = fs::read_symlink(aside);
             EXPECT_EQ(device.filename(), fs::path("null"));
             EXPECT_TRUE(fs::is_character_file(device)) << "the device stays a device";
         },
         "it is a link to a device"},
        {"a FIFO",
         [](const std::string& database, const std::string&) { ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0); },
         [](const fs::path& aside, const std::string&) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside))); },
         "it is a FIFO"},
    };
    for (const OddEntry& odd : entries)
    {
        SCOPED_TRACE(odd.what);
        const std::string folder = testsupport::FreshScratchFolder("odd-db-" + std::to_string(&odd - entries));
        const std::string database = folder + "/db.db3";
        WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(folder, "Orvella/Factory", "Factory", "Glass Keys");
        WritePreset(folder, "Orvella/Factory", "Tidal", "Rain Lead");
        odd.make(database, folder);

        testsupport::LogLinesCapture log({"database"});
        {
            const auto controller = StartAsThePlugIn(database);
            EXPECT_TRUE(controller->Fill().HasDatabaseArrived());
            EXPECT_EQ(ListedNames(*controller), (std::vector<std::string>{"Deep Sub", "Glass Keys", "Rain Lead"}));
        }
        const std::vector<fs::path> aside = KeptAside(folder);
        ASSERT_EQ(aside.size(), 1u);
        odd.kept(aside.front(), folder);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(database)));
        EXPECT_EQ(presetdbtest::Sqlite3(database, "PRAGMA quick_check;"), "ok\n");
        EXPECT_EQ(QueryNumber(database, "SELECT COUNT(*) FROM Preset_Id;"), 3);
        if (log.Active())
        {
            const auto lines = log.LinesWith("\"" + database + "\" is no file (");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines.front().find(odd.reason), std::string::npos) << lines.front();
            EXPECT_NE(lines.front().find(aside.front().string()), std::string::npos) << lines.front();
        }

        // The next start keeps the new database and sets nothing more aside.
        {
            const auto controller = FillNow(database);
            EXPECT_EQ(ListedNames(*controller).size(), 3u);
        }
        EXPECT_EQ(KeptAside(folder).size(), 1u);
        fs::remove_all(folder);
    }
}

// A link to a sound database elsewhere is the user's choice: it is followed, never
// moved; the presets are those of the folder that holds the link.
TEST_F(OddDatabaseEntry, ALinkToADatabaseFileIsFollowed)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("odd-db-linked");
    WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
    fs::create_directories(folder + "/elsewhere");
    const std::string real = folder + "/elsewhere/real.db3";
    const std::string database = folder + "/db.db3";
    fs::create_symlink(real, database);
    FillNow(real).reset();
    ASSERT_EQ(QueryNumber(real, "SELECT COUNT(*) FROM Preset_Id;"), 0);
    {
        const auto controller = FillNow(database);
        EXPECT_EQ(ListedNames(*controller), (std::vector<std::string>{"Deep Sub"}));
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(database)));
    EXPECT_EQ(QueryNumber(real, "SELECT COUNT(*) FROM Preset_Id;"), 1);
    EXPECT_TRUE(KeptAside(folder).empty());
}
