// Two processes on one database file: while a child process holds a write
// transaction, the parent's write meets SQLITE_BUSY, is run three more times
// 50 ms apart and fails with 5; when the child lets go in time, it succeeds.

#include "PresetBrowser/Database.h"

#include "DatabaseLockHolder.h"
#include "LogLinesCapture.h"
#include "PresetDbTestSupport.h"

#include <gtest/gtest.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

using namespace Quilvane::JuceQuilvaneLib;
using presetdbtest::FreshDatabasePath;

namespace
{
// Short enough for a quick test; each run still waits this long for the lock.
constexpr std::int32_t kBusyTimeoutMs = 100;

} // namespace

TEST(DatabaseLock, WriteHeldByAnotherProcessFailsAfterThreeRetries)
{
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("lock-held");
    {
        Database setup(path, kBusyTimeoutMs);
        ASSERT_EQ(setup.Execute("CREATE TABLE t (v)"), 0);
    }
    LockHolder holder(path, 10000, "INSERT INTO t VALUES ('child')");
    ASSERT_TRUE(holder.WaitUntilHeld());
    Database database(path, kBusyTimeoutMs);
    log.Clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(database.Execute("INSERT INTO t VALUES ('parent')"), Database::kBusy);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The next holder can take the lock only once this one has committed.
    holder.ReleaseAndWait();
    // Four runs, each waiting for the busy timeout, and three sleeps of 50 ms between them.
    EXPECT_GE(elapsed, std::chrono::milliseconds(4 * kBusyTimeoutMs + 3 * 50));
    EXPECT_EQ(log.LinesWith("[execute] INSERT INTO t VALUES ('parent')").size(), 1u);
    EXPECT_EQ(log.LinesWith("[execute] query failed with error code 5 (").size(), 1u);

    // The bound runner retries the same way.
    LockHolder second(path, 10000, "INSERT INTO t VALUES ('child')");
    ASSERT_TRUE(second.WaitUntilHeld());
    log.Clear();
    EXPECT_EQ(database.ExecuteBound("INSERT INTO t VALUES (?)", {std::string("bound")}), Database::kBusy);
    EXPECT_EQ(log.LinesWith("[execute] query failed with error code 5 (").size(), 1u);
}

TEST(DatabaseLock, WriteSucceedsWhenTheOtherProcessLetsGoInTime)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("lock-released");
    {
        Database setup(path, kBusyTimeoutMs);
        ASSERT_EQ(setup.Execute("CREATE TABLE t (v)"), 0);
    }
    // Held for longer than one run's wait, shorter than all four.
    LockHolder holder(path, kBusyTimeoutMs + 120, "INSERT INTO t VALUES ('child')");
    ASSERT_TRUE(holder.WaitUntilHeld());
    Database database(path, kBusyTimeoutMs);
    log.Clear();
    EXPECT_EQ(database.Execute("INSERT INTO t VALUES ('parent')"), 0);
    EXPECT_TRUE(log.LinesWith("query failed").empty());
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v);"),
              "child,parent\n");
}

// A database given a stop flag: a write waiting for another process's lock with a wait
// far longer than the lock is held ends once the flag is set, unwritten, and its
// transaction leaves nothing behind; with the flag cleared again the next write succeeds.
TEST(DatabaseLock, AStopEndsAWriteWaitingForAnotherProcesssLock)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("lock-stopped");
    {
        Database setup(path, kBusyTimeoutMs);
        ASSERT_EQ(setup.Execute("CREATE TABLE t (v)"), 0);
    }
    // Beyond any test's patience: only the stop can end the parent's wait while it is held.
    constexpr std::int32_t kLongWaitMs = 600000;
    std::atomic<bool> stop{false};
    Database database(path, kLongWaitMs, Database::LibraryCandidates(), &stop);
    LockHolder holder(path, 20000, "INSERT INTO t VALUES ('child')");
    ASSERT_TRUE(holder.WaitUntilHeld());
    std::atomic<bool> began{false};
    int result = 0;
    std::thread writer([&] {
        began = true;
        database.OpenThreadConnection();
        ScopedTransaction transaction(database);
        result = transaction.Began() ? database.Execute("INSERT INTO t VALUES ('parent')") : Database::kBusy;
        if (result == 0)
            result = transaction.Commit() ? 0 : Database::kBusy;
        database.CloseThreadConnection();
    });
    while (!began)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    writer.join();
    // The writer returned while the other process still held its lock.
    EXPECT_FALSE(holder.LetGoOnItsOwn()) << "the stopped write waited for the other process";
    EXPECT_NE(result, 0);
    holder.ReleaseAndWait();
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT group_concat(v) FROM t;"), "child\n");
    EXPECT_EQ(presetdbtest::Sqlite3(path, "PRAGMA integrity_check;"), "ok\n");
    stop = false;
    EXPECT_EQ(database.Execute("INSERT INTO t VALUES ('after')"), 0);
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v);"),
              "after,child\n");
}

// A stop interrupts a long statement, and after an interrupted read SQLite keeps the
// transaction open: neither a commit nor a commit between two parts may then keep what
// ran around it. A part committed before the stop stays, and a transaction whose
// statements all ran commits though the stop is raised.
TEST(DatabaseLock, AStopKeepsNothingOfTheTransactionItCutShort)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("stop-in-transaction");
    {
        Database setup(path, kBusyTimeoutMs);
        ASSERT_EQ(setup.Execute("CREATE TABLE t (v)"), 0);
    }
    std::atomic<bool> stop{false};
    Database database(path, kBusyTimeoutMs, Database::LibraryCandidates(), &stop);
    const std::string longRead = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000000) "
                                 "SELECT count(*) FROM n";
    {
        ScopedTransaction transaction(database);
        ASSERT_TRUE(transaction.Began());
        ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('before')"), 0);
        stop = true;
        EXPECT_EQ(database.Execute(longRead), 9) << "the read was not interrupted";
        database.Execute("INSERT INTO t VALUES ('after')");
        EXPECT_FALSE(transaction.Commit());
    }
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT count(*) FROM t;"), "0\n");

    stop = false;
    {
        ScopedTransaction transaction(database);
        ASSERT_TRUE(transaction.Began());
        ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('kept')"), 0);
        transaction.CommitAndRestart();
        ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('cut')"), 0);
        stop = true;
        EXPECT_EQ(database.Execute(longRead), 9);
        transaction.CommitAndRestart();
        // The part after the cut one began anew: what it writes whole is kept.
        ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('later')"), 0);
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT group_concat(v) FROM t;"), "kept,later\n");
    EXPECT_EQ(presetdbtest::Sqlite3(path, "PRAGMA integrity_check;"), "ok\n");

    // A transaction the stop did not cut short (another thread's, whose statements all ran) commits.
    {
        stop = false;
        ScopedTransaction transaction(database);
        ASSERT_TRUE(transaction.Began());
        ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('whole')"), 0);
        stop = true;
        ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('whole too')"), 0);
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v);"),
              "kept,later,whole,whole too\n");
    stop = false;
    EXPECT_EQ(database.Execute("INSERT INTO t VALUES ('next')"), 0);
}
