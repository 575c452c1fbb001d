// A controller whose database opens on its own thread: its Initialize returns
// while another process holds the database's write lock, the database's
// thread waits the lock out, and once it is gone the instance claims the fill,
// fills, and its lists take the opened database over on the message thread.

#include "BrowserControllerTestSupport.h"
#include "DatabaseLockHolder.h"
#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace browsertest;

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
    EXPECT_FALSE(controller.HasDatabaseArrived());
    EXPECT_EQ(controller.GetPresetCount(), 0u);
    // Nothing of this instance could be written while the lock is held.
    EXPECT_EQ(QueryNumber(database, "SELECT timestamp FROM Status WHERE name = 'DBUpdate';"), 0);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 0);
    // The database's thread keeps asking for its turn to write, refused each time, and does
    // not give up: the lock goes only once it has been refused three times.
    const auto refusals = [&] { return log.LinesWith("error code 5 (database is locked): BEGIN IMMEDIATE").size(); };
    EXPECT_TRUE(PumpUntil([&] { return refusals() >= 3; }, 60000)) << refusals() << " refusals";

    holder.ReleaseAndWait();
    // Its own thread waited the lock out: this instance claims the fill and fills.
    EXPECT_TRUE(PumpUntil([&] { return !controller.HasFillJob(); }, 60000));
    EXPECT_TRUE(controller.HasDatabaseArrived());
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Preset_Id;"), 2);
    EXPECT_EQ(controller.GetPresetCount(), 2u);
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
    EXPECT_TRUE(PumpUntil([&] { return !next.HasFillJob(); }, 60000));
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
    EXPECT_TRUE(controller.HasDatabaseArrived());
    EXPECT_FALSE(controller.HasFillJob());
    EXPECT_EQ(controller.GetPresetCount(), 2u);
    EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM Instruments WHERE name = 'Orvella';"), 1);
}
