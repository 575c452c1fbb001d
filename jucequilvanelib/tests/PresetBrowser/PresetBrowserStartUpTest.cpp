// A controller whose database opens on its own thread: its Initialize returns
// while another process holds the database's write lock, the database's
// thread waits the lock out, and once it is gone the instance claims the fill,
// fills, and its lists take the opened database over on the message thread.

#include "BrowserControllerTestSupport.h"
#include "DatabaseLockHolder.h"
#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::Database;
using Quilvane::JuceQuilvaneLib::PresetDataId;

namespace
{
/** Long beyond any busy timeout and its retries; the holder lets go sooner only when a
    test's instance waited for it. */
constexpr int kHoldMs = 20000;

/** A database that an instance filled long ago, its preset rows gone since: the next
    instance to start fills it again. */
std::string DatabaseDueForAFill(const std::string& name)
{
    const std::string folder = testsupport::FreshScratchFolder(name);
    WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
    WritePreset(folder, "Orvella/Factory", "Factory", "Glass Keys");
    const std::string database = folder + "/db.db3";
    FillNow(database).reset();
    presetdbtest::Sqlite3(database, "DELETE FROM Preset_Id; UPDATE Status SET value = '0', timestamp = '0' WHERE "
                                    "name = 'DBUpdate';");
    return database;
}
/** A database filled with the given number of presets, none of them loaded yet. */
std::string FilledDatabaseOf(const std::string& name, int presets)
{
    const std::string folder = testsupport::FreshScratchFolder(name);
    for (int n = 0; n < presets; ++n)
        WritePreset(folder, "Orvella/Factory", "Factory", "Preset " + std::to_string(n));
    const std::string database = folder + "/db.db3";
    FillNow(database).reset();
    return database;
}
} // namespace

class PresetBrowserStartUp : public MessageManagerTest
{
};

TEST_F(PresetBrowserStartUp, InitializeReturnsWhileAnotherProcessHoldsTheLockAndTheFillFollowsItsRelease)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string database = DatabaseDueForAFill("startup-locked");
    testsupport::LogLinesCapture log({"database"});
    LockHolder holder(database, kHoldMs, "UPDATE Status SET value = value WHERE name = 'UpdateCounter'");
    ASSERT_TRUE(holder.WaitUntilHeld());

    PresetBrowserController controller(database, nullptr, {"Orvella"},
                                       PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    controller.Initialize(true, true, false);
    // Initialize has returned and the other process still holds its lock: it did not wait for it.
    EXPECT_FALSE(holder.LetGoOnItsOwn()) << "initialize waited for another process's write lock";
    // The message thread's ticks go on meanwhile, on a database that has not arrived.
    controller.timerCallback(0);
    EXPECT_FALSE(controller.Fill().HasDatabaseArrived());
    EXPECT_EQ(controller.Lists().GetPresetCount(), 0u);
    // What needs the rows (a restored playlist) waits for them, in order.
    std::vector<std::uint64_t> countsSeen;
    controller.Fill().RunWhenDatabaseArrives([&] { countsSeen.push_back(controller.Lists().GetPresetCount()); });
    controller.Fill().RunWhenDatabaseArrives([&] { countsSeen.push_back(100 + controller.Lists().GetPresetCount()); });
    EXPECT_TRUE(countsSeen.empty());
    // Nothing of this instance could be written while the lock is held.
    EXPECT_EQ(QueryNumber(database, "SELECT timestamp FROM Status WHERE name = 'DBUpdate';"), 0);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 0);
    // The database's thread keeps asking for its turn to write, refused each time, and does
    // not give up: the lock goes only once it has been refused three times. The wait is
    // logged once, not at every refusal.
    EXPECT_TRUE(PumpUntil([&] { return controller.Fill().GetWriteTurnRefusals() >= 3; }, 60000))
        << controller.Fill().GetWriteTurnRefusals() << " refusals";
    EXPECT_EQ(log.LinesWith("holds the preset database's write lock").size(), 1u);
    EXPECT_TRUE(log.LinesWith("BEGIN IMMEDIATE").empty());

    holder.ReleaseAndWait();
    // Its own thread waited the lock out: this instance claims the fill and fills.
    EXPECT_TRUE(PumpUntil([&] { return !controller.Fill().HasFillJob(); }, 60000));
    EXPECT_TRUE(controller.Fill().HasDatabaseArrived());
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 2);
    EXPECT_EQ(controller.Lists().GetPresetCount(), 2u);
    // Both ran once, on this thread, in order, on the arrived database.
    ASSERT_EQ(countsSeen.size(), 2u);
    EXPECT_LT(countsSeen[0], 100u);
    EXPECT_GE(countsSeen[1], 100u);
    // Once it has arrived, at once.
    controller.Fill().RunWhenDatabaseArrives([&] { countsSeen.push_back(controller.Lists().GetPresetCount()); });
    ASSERT_EQ(countsSeen.size(), 3u);
    EXPECT_EQ(countsSeen[2], 2u);
    EXPECT_EQ(StatusValue(database, "DBUpdate"), "0");
    EXPECT_NE(QueryNumber(database, "SELECT timestamp FROM Status WHERE name = 'DBUpdate';"), 0);
    EXPECT_GE(controller.mDatabaseChangedNotices, 1);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Instruments WHERE name = 'Orvella';"), 1);
}

// A controller going away while its database's thread still waits for another
// process's lock stops that wait: nothing of it is written, and the next
// instance fills once the lock is gone.
TEST_F(PresetBrowserStartUp, DestroyingTheControllerEndsTheWaitForTheLock)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string database = DatabaseDueForAFill("startup-locked-gone");
    {
        LockHolder holder(database, kHoldMs, "UPDATE Status SET value = value WHERE name = 'UpdateCounter'");
        ASSERT_TRUE(holder.WaitUntilHeld());
        {
            PresetBrowserController controller(database, nullptr, {"Orvella"},
                                               PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
            controller.Initialize(true, true, false);
        }
        // The destructor has returned with the lock still held: it did not wait for it either.
        EXPECT_FALSE(holder.LetGoOnItsOwn()) << "the controller's end waited for another process's write lock";
    }
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 0);
    EXPECT_EQ(QueryNumber(database, "SELECT timestamp FROM Status WHERE name = 'DBUpdate';"), 0);

    PresetBrowserController next(database, nullptr, {"Orvella"},
                                 PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    next.Initialize(true, true, false);
    EXPECT_TRUE(PumpUntil([&] { return !next.Fill().HasFillJob(); }, 60000));
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 2);
}

// Asked to fill on the calling thread (as the test harnesses ask), a controller that
// would open its database on its own thread opens it there and then, as one opened at
// construction does.
TEST_F(PresetBrowserStartUp, AFillOnTheCallingThreadOpensTheDatabaseFirst)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string database = DatabaseDueForAFill("startup-calling-thread");
    PresetBrowserController controller(database, nullptr, {"Orvella"},
                                       PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    controller.Initialize(true, false, false);
    EXPECT_TRUE(controller.Fill().HasDatabaseArrived());
    EXPECT_FALSE(controller.Fill().HasFillJob());
    EXPECT_EQ(controller.Lists().GetPresetCount(), 2u);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Instruments WHERE name = 'Orvella';"), 1);
}

// Writes made right after Initialize, while the database still opens on its own thread,
// wait for the opening and reach the opened database, each once: none is lost on the
// empty stand-in the lists read meanwhile.
TEST_F(PresetBrowserStartUp, WritesMadeWhileTheDatabaseOpensReachItOnce)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    // A database filled already (nothing for this instance to fill), and presets written
    // outside the folder a fill would read: their rows come from the writes alone.
    const std::string folder = testsupport::FreshScratchFolder("startup-early-writes");
    WritePreset(folder + "/db", "Orvella/Factory", "Factory", "Deep Sub");
    const std::string database = folder + "/db/db.db3";
    FillNow(database).reset();
    PresetBrowserController controller(database, nullptr, {"Orvella"},
                                       PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    controller.Initialize(true, true, false);
    const std::vector<std::string> names = {"Alpha", "Beta", "Gamma"};
    for (const std::string& name : names)
    {
        PresetDataId id("Bank A", name, "Keys", "Mira Solberg", 0);
        id.instrumentIndex = PresetBrowserController::kProductKey;
        const std::string path = WritePreset(folder + "/elsewhere", "Orvella/User", "Bank A", name).string();
        EXPECT_GT(controller.Fill().AddPresetData(id, path, 0, true), 0) << name;
    }
    EXPECT_TRUE(
        PumpUntil([&] { return controller.Fill().HasDatabaseArrived() && !controller.Fill().HasFillJob(); }, 60000));
    for (const std::string& name : names)
        EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id WHERE name = '" + name + "';"), 1) << name;
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 4);
    EXPECT_EQ(controller.Lists().GetPresetCount(), 4u);
}

// A write made while another process holds the write lock the database's thread waits
// for: once the write has waited as long as a write waits for a lock, the opened database
// is shared at once, so that what this thread reads next (a key the write inserted, the
// rows of the file) comes from the file it wrote, not from the empty stand-in, and its
// next statements do not wait for the sharing again.
TEST_F(PresetBrowserStartUp, AWriteThatOutwaitsTheSharingLeavesTheOpenedDatabaseShared)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("startup-write-outwaits");
    WritePreset(folder + "/db", "Orvella/Factory", "Factory", "Deep Sub");
    const std::string database = folder + "/db/db.db3";
    FillNow(database).reset();
    LockHolder holder(database, kHoldMs, "UPDATE Status SET value = value WHERE name = 'UpdateCounter'");
    ASSERT_TRUE(holder.WaitUntilHeld());
    PresetBrowserController controller(database, nullptr, {"Orvella"},
                                       PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    controller.Initialize(true, true, false);
    EXPECT_FALSE(controller.GetDatabase().IsLoaded());
    // One write: it waits for the sharing, then for the lock, and is refused (the lock is
    // held far longer than both waits).
    EXPECT_NE(controller.GetDatabase().Execute("UPDATE Status SET value = value WHERE name = 'UpdateCounter'"), 0);
    ASSERT_FALSE(holder.LetGoOnItsOwn()) << "the lock went before the write was refused";
    // The lock is still held, and this thread reads the opened file.
    EXPECT_TRUE(controller.GetDatabase().IsLoaded());
    std::uint64_t presets = 0;
    EXPECT_EQ(
        controller.GetDatabase().Execute("SELECT count(*) FROM Preset_Id", Database::ReadSingleUnsigned, &presets), 0);
    EXPECT_EQ(presets, 1u);
    holder.ReleaseAndWait();
    // The database's thread still writes its rows and the arrival follows.
    EXPECT_TRUE(
        PumpUntil([&] { return controller.Fill().HasDatabaseArrived() && !controller.Fill().HasFillJob(); }, 60000));
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Instruments WHERE name = 'Orvella';"), 1);
    EXPECT_EQ(controller.Lists().GetPresetCount(), 1u);
}

// A database that cannot be opened at all still arrives, as an empty browser that answers:
// the ticks stop waiting for it, one error says why, and a write made meanwhile returns.
TEST_F(PresetBrowserStartUp, ADatabaseThatCannotBeOpenedArrivesEmpty)
{
    const std::string folder = testsupport::FreshScratchFolder("startup-unopenable");
    // A plain file where the database's folder would be.
    std::ofstream(folder + "/not-a-folder") << "x";
    testsupport::LogLinesCapture log({"database"});
    PresetBrowserController controller(folder + "/not-a-folder/db.db3", nullptr, {"Orvella"},
                                       PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    controller.Initialize(true, true, false);
    PresetDataId id("Bank A", "Alpha", "Keys", "Mira Solberg", 0);
    EXPECT_LE(controller.Fill().AddPresetData(id, folder + "/Alpha", 0, true), 0);
    EXPECT_TRUE(
        PumpUntil([&] { return controller.Fill().HasDatabaseArrived() && !controller.Fill().HasFillJob(); }, 60000));
    EXPECT_EQ(controller.Lists().GetPresetCount(), 0u);
    EXPECT_EQ(log.LinesWith("The preset database cannot be opened, the browser stays empty").size(), 1u);
}

// An instance at rest once its database's thread has opened, checked and filled the file
// keeps none of the pages read on the way; its lists read what they show when asked.
TEST_F(PresetBrowserStartUp, AnInstanceAtRestKeepsNoPagesItsStartUpRead)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const auto memoryUsed = presetdbtest::SqliteMemoryUsed;
    ASSERT_GE(memoryUsed(), 0);
    const std::string database = FilledDatabaseOf("startup-released", 120);
    const std::int64_t pages = QueryNumber(database, "PRAGMA page_count;");
    ASSERT_GT(pages, 40);
    {
        PresetBrowserController controller(database, nullptr, {"Orvella"},
                                           PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
        controller.Initialize(true, true, false);
        ASSERT_TRUE(PumpUntil([&] { return controller.Fill().HasDatabaseArrived() && !controller.Fill().HasFillJob(); },
                              60000));
        // Little is left for a release now: the pages the checks walked went when the
        // start-up ended, and what is cached again is at most the first block of 20 pages
        // SQLite takes for the next statement (4,360 bytes a page; twice that kept here
        // without the release at the start-up's end).
        const long long atRest = memoryUsed();
        controller.GetDatabase().ReleaseCachedPages();
        const long long given = atRest - memoryUsed();
        EXPECT_LT(given, 30 * 4096) << pages << " pages in the file";
        std::cout << "given back at rest: " << given << " bytes\n";
        // What the lists and a statement read comes from the file again.
        EXPECT_EQ(controller.Lists().GetPresetCount(), 120u);
        std::string names;
        ASSERT_EQ(controller.GetDatabase().Execute("SELECT count(DISTINCT name) FROM Preset_Id",
                                                   Database::ReadSingleText, &names),
                  0);
        EXPECT_EQ(names, "120");
    }
}

// The pages the opening's checks read go before the instance waits for its turn to write:
// a job that ends there (no turn, or the controller going away) keeps none of them either.
TEST_F(PresetBrowserStartUp, TheChecksPagesAreGoneWhileTheWriteTurnIsWaitedFor)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const auto memoryUsed = presetdbtest::SqliteMemoryUsed;
    ASSERT_GE(memoryUsed(), 0);
    const std::string database = FilledDatabaseOf("startup-released-early", 2500);
    const std::int64_t fileBytes = QueryNumber(database, "PRAGMA page_count;") * 4096;
    ASSERT_GT(fileBytes, 1000000);
    LockHolder holder(database, kHoldMs, "UPDATE Status SET value = value WHERE name = 'UpdateCounter'");
    ASSERT_TRUE(holder.WaitUntilHeld());
    const long long before = memoryUsed();
    {
        PresetBrowserController controller(database, nullptr, {"Orvella"},
                                           PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
        controller.Initialize(true, true, false);
        ASSERT_TRUE(PumpUntil([&] { return controller.Fill().GetWriteTurnRefusals() >= 1; }, 60000));
        // What the library holds now is the three connections' own (the main one, the
        // thread's and the write-turn probe's, about 100 KB each), not the file the checks walked.
        const long long waiting = memoryUsed() - before;
        std::cout << "held while waiting: " << waiting << " of a " << fileBytes << "-byte file\n";
        EXPECT_LT(waiting, fileBytes / 2);
    }
    holder.ReleaseAndWait();
}

// The host initialises the plug-in on a thread of its own while the message thread runs the
// timers: the start-up builds the filter lists and the browse tree before its timer starts, and
// the timer's first tick builds them again, on the message thread, once the database has
// arrived. Nothing orders the two but the timer's start (the thread-sanitizer tree reports a
// list built on both threads without it).
TEST_F(PresetBrowserStartUp, AnInitializeOnAHostThreadLeavesTheListsToTheTicksOnceItHasBuiltThem)
{
    const std::string database = FilledDatabaseOf("startup-host-thread", 3);
    PresetBrowserController controller(database, nullptr, {"Orvella"},
                                       PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
    std::thread host([&] { controller.Initialize(true, true, false); });
    // Only what the message thread's own tick sets is read here, so that nothing but the
    // timer orders the host thread's start-up before the tick.
    const bool arrived = PumpUntil([&] { return controller.Fill().HasDatabaseArrived(); }, 60000);
    host.join();
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(
        PumpUntil([&] { return !controller.Fill().HasFillJob() && controller.Lists().GetPresetCount() == 3u; }, 60000))
        << controller.Lists().GetPresetCount() << " presets";
}

// Each instance's start makes sure of its instrument's row: a row that already reads so is
// not written again (a write takes the write lock and waits for the disk), one that was
// changed or removed is written back.
TEST_F(PresetBrowserStartUp, AStartWritesTheInstrumentsRowOnlyWhereItDiffers)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string database = FilledDatabaseOf("startup-instrument-row", 1);
    const std::string displayName = presetdbtest::Sqlite3(database, "SELECT display_name FROM Instruments WHERE "
                                                                    "name = 'Orvella';");
    ASSERT_FALSE(displayName.empty());
    // Every row written, replaced or not, passes the insert trigger.
    presetdbtest::Sqlite3(database, "CREATE TABLE WritesSeen (n INTEGER); INSERT INTO WritesSeen VALUES (0); "
                                    "CREATE TRIGGER CountInstrumentWrites AFTER INSERT ON Instruments BEGIN "
                                    "UPDATE WritesSeen SET n = n + 1; END;");
    const auto start = [&database] {
        PresetBrowserController controller(database, nullptr, {"Orvella"},
                                           PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
        controller.Initialize(true, true, false);
        EXPECT_TRUE(PumpUntil([&] { return controller.Fill().HasDatabaseArrived() && !controller.Fill().HasFillJob(); },
                              60000));
    };
    start();
    start();
    EXPECT_EQ(QueryNumber(database, "SELECT n FROM WritesSeen;"), 0);
    struct Case
    {
        const char* change;
    };
    for (const Case& c : {Case{"UPDATE Instruments SET display_name = 'stale' WHERE name = 'Orvella';"},
                          Case{"UPDATE Instruments SET version = '0' WHERE name = 'Orvella';"},
                          Case{"UPDATE Instruments SET category_id = NULL WHERE name = 'Orvella';"},
                          Case{"DELETE FROM Instruments WHERE name = 'Orvella';"}})
    {
        presetdbtest::Sqlite3(database, std::string(c.change) + " UPDATE WritesSeen SET n = 0;");
        start();
        EXPECT_EQ(QueryNumber(database, "SELECT n FROM WritesSeen;"), 1) << c.change;
        EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Instruments WHERE name = 'Orvella';"), 1) << c.change;
        EXPECT_EQ(presetdbtest::Sqlite3(database, "SELECT display_name FROM Instruments WHERE name = 'Orvella';"),
                  displayName)
            << c.change;
        // Written back as it was, the next start leaves it.
        start();
        EXPECT_EQ(QueryNumber(database, "SELECT n FROM WritesSeen;"), 1) << c.change;
    }
}
