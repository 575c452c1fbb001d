// Instances sharing one db.db3 decide from "DBUpdate" who fills: a second
// process waits while a fill younger than 121 s runs and ends its wait when
// the row reads "0"; an older "1" is an abandoned fill and is filled again.
// The fill runs on its own thread; timer 0 sees it end; destroying the
// controller stops a long scan between files, and so does the process's exit
// when nobody destroyed it.

#include "BrowserControllerTestSupport.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace browsertest;

namespace
{
constexpr const char* kChildDatabase = "ORVELLA_SECOND_INSTANCE_DB";

/** Writes "DBUpdate" = value with a time `age` seconds back, as another instance would have. */
void WriteFillStatus(const std::string& database, const std::string& value, long age)
{
    const long now = static_cast<long>(std::time(nullptr));
    presetdbtest::Sqlite3(database, "INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES ('DBUpdate', '" +
                                        value + "', '" + std::to_string(now - age) + "');");
}

std::string RunChild(const std::string& database, int& status)
{
    const std::string command = std::string(kChildDatabase) + "=" + testsupport::ShellQuote(database) + " /proc/" +
                                std::to_string(::getpid()) +
                                "/exe --gtest_filter=PresetBrowserSecondProcess.WaitsForTheRunningFill 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    status = ::pclose(pipe);
    return output;
}
} // namespace

class PresetBrowserInstances : public MessageManagerTest
{
};

// Run by PresetBrowserInstances.ASecondProcessWaitsUntilTheFirstWritesZero as its second process.
class PresetBrowserSecondProcess : public MessageManagerTest
{
};

TEST_F(PresetBrowserSecondProcess, WaitsForTheRunningFill)
{
    const char* database = std::getenv(kChildDatabase);
    if (database == nullptr)
        GTEST_SKIP() << "runs only as the second process of a two-process test";
    PresetBrowserController controller(database, nullptr, {"Orvella"});
    controller.Initialize(true, true, false);
    EXPECT_FALSE(controller.Fill().HasFillJob());
    EXPECT_TRUE(controller.Fill().Status().IsWaitingForUpdate());
    std::printf("second process waits\n");
    std::fflush(stdout);
    EXPECT_TRUE(PumpUntil([&] { return !controller.Fill().Status().IsWaitingForUpdate(); }, 15000));
    EXPECT_EQ(controller.mDatabaseChangedNotices, 1);
    EXPECT_FALSE(controller.Fill().HasFillJob());
    std::printf("second process ended its wait\n");
}

TEST_F(PresetBrowserInstances, ASecondProcessWaitsUntilTheFirstWritesZero)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("instances-two");
    WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
    const std::string database = folder + "/db.db3";
    FillNow(database).reset();
    // The first instance is filling: its "1" is a second old.
    WriteFillStatus(database, "1", 1);
    presetdbtest::Sqlite3(database, "DELETE FROM Preset_Id;");

    int status = 0;
    std::string output;
    std::thread second([&] { output = RunChild(database, status); });
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // The second process waits and has not filled.
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 0);
    WriteFillStatus(database, "0", 0);
    second.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("second process waits"), std::string::npos) << output;
    EXPECT_NE(output.find("second process ended its wait"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 0);
}

// A fill cut short as its controller goes (a host that scans the plug-in and
// closes it at once) says that no fill runs, but not that one has just
// finished: the next instance, started at once, fills the database itself
// instead of taking the empty tables for a recent fill and showing no presets.
TEST_F(PresetBrowserInstances, AFillCutShortIsFilledByTheNextInstance)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("instances-cut-short");
    WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
    WritePreset(folder, "Orvella/Factory", "Factory", "Glass Keys");
    const std::string database = folder + "/db.db3";
    {
        // The destructor's stop, set before the fill begins: it ends at once.
        PresetBrowserController first(database, nullptr, {"Orvella"});
        first.Fill().RequestStop();
        first.Initialize(true, false, false);
    }
    EXPECT_EQ(StatusValue(database, "DBUpdate"), "0") << "a fill runs no longer";
    ASSERT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 0);

    PresetBrowserController second(database, nullptr, {"Orvella"});
    second.Initialize(true, true, false);
    ASSERT_TRUE(second.Fill().HasFillJob()) << "the fill cut short was taken for a finished one";
    EXPECT_TRUE(PumpUntil([&] { return !second.Fill().HasFillJob(); }, 15000));
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 2);

    // A fill that ended in full still spares an instance started right after it.
    PresetBrowserController third(database, nullptr, {"Orvella"});
    third.Initialize(true, true, false);
    EXPECT_FALSE(third.Fill().HasFillJob());
}

TEST_F(PresetBrowserInstances, AnAbandonedFillIsFilledAgainAndARecentOneIsNot)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("instances-abandoned");
    WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
    const std::string database = folder + "/db.db3";
    FillNow(database).reset();
    presetdbtest::Sqlite3(database, "DELETE FROM Preset_Id;");

    // A process that has ended: its id names no process any more.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    char hostName[256] = {};
    ASSERT_EQ(::gethostname(hostName, sizeof hostName - 1), 0);
    const std::string host = hostName;

    struct Case
    {
        const char* value;
        long age;
        std::string owner; // who claimed it, "<host>:<process id>"
        bool fills;
    };
    const Case cases[] = {
        {"1", 200, "", true},                                          // a crashed fill
        {"1", 60, "", false},                                          // still running elsewhere
        {"0", 3, "", false},                                           // finished a moment ago
        {"0", 30, "", true},                                           // finished long ago
        {"1", 5, host + ":" + std::to_string(ended), true},            // its process was killed
        {"1", 5, host + ":" + std::to_string(::getpid()), false},      // its process runs
        {"1", 5, "elsewhere.example:" + std::to_string(ended), false}, // another host's
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.value) + " written " + std::to_string(entry.age) + " s ago by \"" + entry.owner +
                     "\"");
        WriteFillStatus(database, entry.value, entry.age);
        presetdbtest::Sqlite3(database, "INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES "
                                        "('DBUpdateOwner', '" +
                                            entry.owner + "', '0');");
        PresetBrowserController controller(database, nullptr, {"Orvella"});
        controller.Initialize(true, true, false);
        EXPECT_EQ(controller.Fill().HasFillJob(), entry.fills);
        if (entry.fills)
        {
            EXPECT_TRUE(PumpUntil([&] { return !controller.Fill().HasFillJob(); }, 20000));
            EXPECT_EQ(StatusValue(database, "DBUpdate"), "0");
            EXPECT_EQ(controller.mDatabaseChangedNotices, 1);
            // Taking the fill reads the tags it wrote: the three shown built-in ones.
            ASSERT_EQ(controller.mTagsController->mTags.size(), 3U);
            EXPECT_EQ(controller.mTagsController->mTags.front().name, "Red");
        }
        else
        {
            EXPECT_EQ(StatusValue(database, "DBUpdate"), entry.value);
            // A finished fill's row is stamped with the time of the latest check.
            if (std::string(entry.value) == "0")
            {
                EXPECT_GE(QueryNumber(database, "SELECT timestamp FROM Status WHERE name = 'DBUpdate';"),
                          static_cast<long>(std::time(nullptr)) - 2);
            }
        }
        EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), entry.fills ? 1 : 0);
        presetdbtest::Sqlite3(database, "DELETE FROM Preset_Id;");
    }
}

TEST_F(PresetBrowserInstances, DestroyingTheControllerStopsALongScanBetweenFiles)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("instances-abort");
    constexpr int kPresets = 5000;
    for (int i = 0; i < kPresets; ++i)
        WritePreset(folder, "Orvella/Factory", "Bank " + std::to_string(i / 100), "Preset " + std::to_string(i));
    const std::string database = folder + "/db.db3";
    const auto started = std::chrono::steady_clock::now();
    {
        PresetBrowserController controller(database, nullptr, {"Orvella"});
        controller.Initialize(true, true, false);
        ASSERT_TRUE(controller.Fill().HasFillJob());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("destroyed %lld ms after the fill started\n", static_cast<long long>(took));
    // The scan was cut short, and the fill still ended properly.
    EXPECT_LT(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), kPresets);
    EXPECT_EQ(StatusValue(database, "DBUpdate"), "0");
}

namespace
{
/** The controller an instance never closed leaves behind, its fill running. */
std::atomic<PresetBrowserController*> gControllerLeftOpen{nullptr};

/** A static object made before the fill began: when the exit destroys it, no fill runs. */
struct LooksAtTheFillAtExit
{
    ~LooksAtTheFillAtExit()
    {
        const PresetBrowserController* controller = gControllerLeftOpen.load();
        if (controller != nullptr && controller->Fill().IsFillRunning())
            std::_Exit(3);
    }
};
} // namespace

// A controller nobody destroys (an instance its host never closed) is filling a large
// database when the process exits: the fill stops before the static objects go.
TEST_F(PresetBrowserInstances, AFillNobodyStoppedEndsBeforeTheStaticsGoAtExit)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LooksAtTheFillAtExit looker;
            const std::string folder = testsupport::FreshScratchFolder("instances-exit");
            for (int i = 0; i < 5000; ++i)
                WritePreset(folder, "Orvella/Factory", "Bank " + std::to_string(i / 100),
                            "Preset " + std::to_string(i));
            auto* controller = new PresetBrowserController(folder + "/db.db3", nullptr, {"Orvella"});
            controller->Initialize(true, true, false);
            gControllerLeftOpen = controller;
            if (!controller->Fill().IsFillRunning())
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PresetBrowserInstances, TheFirstTagReloadWaitsForTheRunningFillAndLaterOnesReturnAtOnce)
{
    const std::string folder = testsupport::FreshScratchFolder("instances-tags");
    for (int i = 0; i < 40; ++i)
        WritePreset(folder, "Orvella/User", "Bank", "Preset " + std::to_string(i));
    PresetBrowserController controller(folder + "/db.db3", nullptr, {"Orvella"});
    controller.Initialize(true, true, false);
    ASSERT_TRUE(controller.Fill().HasFillJob());
    controller.ReloadTags(0);
    // The fill was waited for and taken: its presets are there, the tags it wrote listed.
    EXPECT_FALSE(controller.Fill().HasFillJob());
    EXPECT_EQ(controller.Lists().GetPresetCount(), 40u);
    EXPECT_EQ(controller.mDatabaseChangedNotices, 1);
    const std::size_t tags = controller.mTagsController->mTags.size();
    EXPECT_GT(tags, 0u);
    // A later call reads nothing again.
    controller.GetModel().TagRows().InsertTag("Late", "Late", 99, true, "FF00FF00");
    controller.ReloadTags(0);
    EXPECT_EQ(controller.mTagsController->mTags.size(), tags);
    EXPECT_EQ(controller.mDatabaseChangedNotices, 1);
}

// Presets saved on the message thread while the first fill writes on its own thread:
// each save is a whole transaction of its own, so its rows keep their own bank, designer
// and type instead of keys lost to the fill's lock, and no name lands in the wrong table.
TEST_F(PresetBrowserInstances, PresetsSavedWhileTheFirstFillRunsKeepTheirNames)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("instances-save-during-fill");
    constexpr int kScanned = 600;
    for (int i = 0; i < kScanned; ++i)
        WritePreset(folder, "Orvella/Factory", "Scanned " + std::to_string(i / 100), "Scanned " + std::to_string(i));
    const std::string database = folder + "/db.db3";
    PresetBrowserController controller(database, nullptr, {"Orvella"});
    controller.Initialize(true, true, false);
    ASSERT_TRUE(controller.Fill().HasFillJob());
    std::string expected;
    int savedWhileFilling = 0;
    for (int i = 0; i < 400 && controller.Fill().IsFillRunning(); ++i)
    {
        const std::string n = std::to_string(i);
        const PresetTraits traits{"Designer " + n, "Type " + n, "Subtype " + n, true, {}};
        const fs::path path = WritePreset(folder, "Orvella/Factory", "Saved", "Saved " + n, traits);
        Quilvane::JuceQuilvaneLib::PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(path.string(), id, 3));
        EXPECT_GT(controller.Fill().AddPresetData(id, path.string(), 0, true), 0) << path;
        ++savedWhileFilling;
        expected += "Saved " + n + "|Saved|Designer " + n + "|Type " + n + "|Subtype " + n + "\n";
    }
    ASSERT_GT(savedWhileFilling, 0);
    ASSERT_TRUE(PumpUntil([&] { return !controller.Fill().HasFillJob(); }, 120000));
    EXPECT_EQ(presetdbtest::Sqlite3(
                  database, "SELECT pi.name, p.name, sd.name, t.name, st.name FROM Preset_Id pi LEFT JOIN Packs p ON "
                            "p.key_id = pi.pack LEFT JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer LEFT "
                            "JOIN Types_V2 t ON t.key_id = pi.type_v2 LEFT JOIN Subtypes_V2 st ON st.key_id = "
                            "pi.subtype_v2 WHERE pi.name LIKE 'Saved %' ORDER BY CAST(substr(pi.name, 7) AS INTEGER);"),
              expected);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), kScanned + savedWhileFilling);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id WHERE sound_designer = 0 OR type_v2 = 0 OR "
                                    "subtype_v2 = 0 OR pack = 0;"),
              0);
    EXPECT_EQ(presetdbtest::Sqlite3(database, "SELECT group_concat(name) FROM (SELECT name FROM Sound_Designers "
                                              "ORDER BY name) WHERE name NOT LIKE 'Designer %';"),
              "Mira Solberg\n");
}
