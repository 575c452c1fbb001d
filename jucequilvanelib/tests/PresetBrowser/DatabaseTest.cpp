// The SQLite binding against Debian's library and a stub that lacks an entry
// point; statement execution, bound values, readers, transactions and the
// emptying of a file, checked with the sqlite3 tool.

#include "PresetBrowser/Database.h"

#include "LogLinesCapture.h"
#include "PresetDbTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace Quilvane::JuceQuilvaneLib;
using presetdbtest::FreshDatabasePath;
using presetdbtest::Sqlite3;
using presetdbtest::SqliteMemoryUsed;

namespace
{
int ThrowingReader(void*, int, char**, char**)
{
    throw std::runtime_error("reader failed");
}

int StopAtFirstRow(void* data, int, char**, char**)
{
    ++*static_cast<int*>(data);
    return 1;
}
} // namespace

TEST(DatabaseBinding, LibraryLackingOneEntryPointLeavesTheDatabaseUnloaded)
{
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("stub");
    Database database(path, 1000, {ORVELLA_SQLITE_STUB});
    EXPECT_FALSE(database.IsLoaded());
    EXPECT_EQ(log.LinesWith("Failed to load sqlite functions").size(), 1u);
    log.Clear();
    std::string text = "untouched";
    EXPECT_EQ(database.Execute("SELECT 1", Database::ReadSingleText, &text), Database::kNotLoaded);
    EXPECT_EQ(database.ExecuteBound("SELECT ?", {std::string("x")}, Database::ReadSingleText, &text),
              Database::kNotLoaded);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(database.GetUserVersion(), 0);
    EXPECT_FALSE(database.EmptyDatabase());
    database.OpenThreadConnection();
    database.CloseThreadConnection();
    database.ReleaseCachedPages();
    EXPECT_TRUE(log.LinesWith("[execute]").empty());
    // Nothing was opened or created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DatabaseBinding, MissingAndUnloadableCandidatesFallBackToTheNextOne)
{
    testsupport::LogLinesCapture log({"database"});
    const std::string folder = testsupport::FreshScratchFolder("candidates");
    testsupport::WriteFileBytes(folder + "/libsqlite.so", "not a library");
    Database database(folder + "/db.db3", 1000,
                      {folder + "/missing/libsqlite.so", folder + "/libsqlite.so", "libsqlite3.so.0"});
    EXPECT_TRUE(database.IsLoaded());
    EXPECT_EQ(log.LinesWith("Failed to find sqlite dynamic library " + folder + "/missing/libsqlite.so").size(), 1u);
    const auto loadFailure = log.LinesWith("Failed to load sqlite dynamic library from " + folder + "/libsqlite.so");
    ASSERT_EQ(loadFailure.size(), 1u);
    EXPECT_NE(loadFailure[0].find("Condition failed  => loadLibrarySuccess = "
                                  "mSharedSQLite.LoadLib(sqlite_lib_path.c_str(), false)\nin file : "),
              std::string::npos);
}

TEST(DatabaseBinding, FileThatCannotBeOpenedThrowsDatabaseError)
{
    const std::string folder = testsupport::FreshScratchFolder("unopenable");
    try
    {
        Database database(folder + "/no/such/folder/db.db3", 1000);
        FAIL() << "no error";
    }
    catch (const DatabaseError& error)
    {
        EXPECT_NE(error.GetResultCode(), 0);
        EXPECT_EQ(std::string(error.what())
                      .rfind("Failed to open/create database : " + folder + "/no/such/folder/db.db3 : ", 0),
                  0u);
    }
}

TEST(DatabaseBinding, NewFileSwitchesToWalOnceAndKeepsItAfterwards)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("wal");
    {
        Database database(path, 1000);
        ASSERT_TRUE(database.IsLoaded());
        EXPECT_EQ(log.LinesWith("[execute] PRAGMA journal_mode=WAL").size(), 1u);
        EXPECT_EQ(log.LinesWith("[execute] PRAGMA cache_size=-20000").size(), 1u);
    }
    EXPECT_EQ(Sqlite3(path, "PRAGMA journal_mode;"), "wal\n");
    log.Clear();
    Database again(path, 1000);
    EXPECT_TRUE(log.LinesWith("PRAGMA journal_mode=WAL").empty());
}

TEST(DatabaseExecute, BoundTextsAreStoredVerbatimAndInOrder)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("bound");
    Database database(path, 1000);
    ASSERT_EQ(database.Execute("CREATE TABLE t (a, b, c, d)"), 0);
    const std::string hostile = "It's; DROP TABLE t; -- '' \"x\"";
    ASSERT_EQ(database.ExecuteBound("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)",
                                    {hostile, std::int64_t{-42}, 2.5, nullptr}),
              0);
    EXPECT_EQ(Sqlite3(path, "SELECT a FROM t;"), hostile + "\n");
    EXPECT_EQ(Sqlite3(path, "SELECT typeof(b), b, typeof(c), c, typeof(d) FROM t;"), "integer|-42|real|2.5|null\n");

    // A byte block travels with its length, NUL bytes included.
    ASSERT_EQ(database.ExecuteBound("INSERT INTO t (a) VALUES (?)", {SqlBytes{{0x41, 0x00, 0x42}}}), 0);
    EXPECT_EQ(Sqlite3(path, "SELECT hex(a) FROM t WHERE typeof(a) = 'blob';"), "410042\n");

    // The reader sees NULL as a null pointer.
    TextsWithCount rows;
    ASSERT_EQ(
        database.ExecuteBound("SELECT a, d FROM t WHERE b = ?", {std::int64_t{-42}}, Database::ReadAllTexts, &rows), 0);
    EXPECT_EQ(rows.columnCount, 2);
    EXPECT_EQ(rows.texts, std::vector<std::string>{hostile});
}

TEST(DatabaseExecute, FailuresAreLoggedAndReturnedNeverThrown)
{
    testsupport::LogLinesCapture log({"database"});
    Database database(FreshDatabasePath("failures"), 1000);
    EXPECT_EQ(database.Execute("SELECT * FROM missing_table"), 1);
    EXPECT_EQ(log.LinesWith("[execute] query failed with error code 1 (no such table: missing_table): SELECT * FROM "
                            "missing_table")
                  .size(),
              1u);
    EXPECT_EQ(database.ExecuteBound("SELEC ?", {std::string("x")}), 1);
    EXPECT_EQ(log.LinesWith("[execute] query failed with error code 1 (").size(), 2u);

    // A reader that asks to stop ends the run with SQLITE_ABORT.
    int rowsSeen = 0;
    EXPECT_EQ(database.Execute("SELECT 1 UNION ALL SELECT 2", StopAtFirstRow, &rowsSeen), 4);
    EXPECT_EQ(rowsSeen, 1);
    rowsSeen = 0;
    EXPECT_EQ(database.ExecuteBound("SELECT 1 UNION ALL SELECT 2", {}, StopAtFirstRow, &rowsSeen), 4);
    EXPECT_EQ(rowsSeen, 1);
}

TEST(DatabaseExecute, ThrowingReaderGivesTheNoticeTheErrorLineAndResultOne)
{
    testsupport::LogLinesCapture log({"database"});
    Database database(FreshDatabasePath("throwing"), 1000);
    EXPECT_EQ(database.Execute("SELECT 1", ThrowingReader, nullptr), 1);
    EXPECT_EQ(log.LinesWith("[execute] PREVIOUS CMD THROW").size(), 1u);
    EXPECT_EQ(log.LinesWith("[execute] query failed with error code 1 (").size(), 1u);
    log.Clear();
    EXPECT_EQ(database.ExecuteBound("SELECT ?", {std::string("x")}, ThrowingReader, nullptr), 1);
    EXPECT_EQ(log.LinesWith("[execute] PREVIOUS CMD THROW").size(), 1u);
    EXPECT_EQ(log.LinesWith("[execute] query failed with error code 1 (").size(), 1u);
    // A number the reader cannot read counts as a throwing reader; rows before it stay.
    std::uint64_t number = 7;
    EXPECT_EQ(database.Execute("SELECT 'many'", Database::ReadSingleUnsigned, &number), 1);
    EXPECT_EQ(number, 7u);
    // The connection is still usable.
    std::string text;
    EXPECT_EQ(database.Execute("SELECT 'fine'", Database::ReadSingleText, &text), 0);
    EXPECT_EQ(text, "fine");
}

TEST(DatabaseExecute, UserVersionRoundTrips)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("version");
    Database database(path, 1000);
    EXPECT_EQ(database.GetUserVersion(), 0);
    EXPECT_EQ(database.SetUserVersion(-3), 0);
    EXPECT_EQ(database.GetUserVersion(), -3);
    EXPECT_EQ(Sqlite3(path, "PRAGMA user_version;"), "-3\n");
}

TEST(DatabaseReaders, TakeWhatTheirRowsHold)
{
    Database database(FreshDatabasePath("readers"), 1000);
    std::string text;
    database.Execute("SELECT 'a' UNION ALL SELECT 'b'", Database::ReadSingleText, &text);
    EXPECT_EQ(text, "b");
    database.Execute("SELECT 'x', 'y'", Database::ReadSingleText, &text);
    EXPECT_EQ(text, "b");

    TextsWithCount all;
    database.Execute("SELECT 'a', NULL, 'c' UNION ALL SELECT 'd', 'e', 'f'", Database::ReadAllTexts, &all);
    EXPECT_EQ(all.texts, (std::vector<std::string>{"a", "c", "d", "e", "f"}));
    EXPECT_EQ(all.columnCount, 3);
    TextsWithCount none;
    database.Execute("SELECT 1 WHERE 0", Database::ReadAllTexts, &none);
    EXPECT_TRUE(none.texts.empty());
    EXPECT_EQ(none.columnCount, -1);

    std::vector<std::string> first;
    database.Execute("SELECT 'p', 'q' UNION ALL SELECT 'r', 's'", Database::ReadFirstColumnTexts, &first);
    EXPECT_EQ(first, (std::vector<std::string>{"p", "r"}));

    std::uint64_t number = 0;
    database.Execute("SELECT 9223372036854775807", Database::ReadSingleUnsigned, &number);
    EXPECT_EQ(number, 9223372036854775807u);
}

TEST(DatabaseReaders, EscapeQuotesDoublesSingleQuotesOnly)
{
    EXPECT_EQ(Database::EscapeQuotes("it's"), "it''s");
    EXPECT_EQ(Database::EscapeQuotes("''"), "''''");
    EXPECT_EQ(Database::EscapeQuotes("plain \"text\""), "plain \"text\"");
}

TEST(DatabaseTransactions, GuardRollsBackUnlessCommitted)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("guards");
    Database database(path, 1000);
    database.Execute("CREATE TABLE t (v)");
    {
        ScopedTransaction guard(database);
        EXPECT_TRUE(guard.Began());
        database.Execute("INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM t;"), "0\n");
    {
        ScopedTransaction guard(database);
        database.Execute("INSERT INTO t VALUES (2)");
        EXPECT_TRUE(guard.Commit());
    }
    EXPECT_EQ(Sqlite3(path, "SELECT group_concat(v) FROM t;"), "2\n");
}

TEST(DatabaseTransactions, NestedGuardJoinsTheOuterTransaction)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("nested");
    Database database(path, 1000);
    database.Execute("CREATE TABLE t (v)");
    {
        ScopedTransaction outer(database);
        database.Execute("INSERT INTO t VALUES (1)");
        {
            ScopedTransaction inner(database);
            EXPECT_FALSE(inner.Began());
            EXPECT_EQ(log.LinesWith("ScopedTransaction: could not begin a transaction on this connection.").size(), 1u);
            database.Execute("INSERT INTO t VALUES (2)");
            EXPECT_FALSE(inner.Commit());
        }
        EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM t;"), "0\n");
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Sqlite3(path, "SELECT group_concat(v) FROM t;"), "1,2\n");
    // The registration ended with the commit: a new guard begins again.
    ScopedTransaction next(database);
    EXPECT_TRUE(next.Began());
}

TEST(DatabaseTransactions, CommitAndRestartMakesRowsVisibleToAnotherConnection)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("restart");
    Database database(path, 1000);
    database.Execute("CREATE TABLE t (v)");
    ScopedTransaction guard(database);
    database.Execute("INSERT INTO t VALUES (1)");
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM t;"), "0\n");
    guard.CommitAndRestart();
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM t;"), "1\n");
    database.Execute("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(guard.Began());
    EXPECT_FALSE(guard.Committed());
    EXPECT_TRUE(guard.Commit());
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM t;"), "2\n");
}

TEST(DatabaseTransactions, AnotherThreadsGuardWaitsForTheRunningTransaction)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("writer-turns");
    Database database(path, 1000);
    database.Execute("CREATE TABLE t (v)");
    std::atomic<bool> starting{false};
    bool began = false;
    bool committed = false;
    std::thread worker;
    {
        ScopedTransaction running(database);
        database.Execute("INSERT INTO t VALUES ('rolled back')");
        // The worker shares the main connection: its guard must not slip into this transaction.
        worker = std::thread([&] {
            starting = true;
            ScopedTransaction own(database);
            began = own.Began();
            database.Execute("INSERT INTO t VALUES ('worker')");
            committed = own.Commit();
        });
        while (!starting)
            std::this_thread::yield();
        running.Rollback();
    }
    worker.join();
    EXPECT_TRUE(began);
    EXPECT_TRUE(committed);
    EXPECT_EQ(Sqlite3(path, "SELECT group_concat(v) FROM t;"), "worker\n");
}

TEST(DatabaseTransactions, EmptyDatabaseDropsEveryTableAndIndex)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("empty");
    Sqlite3(path, "CREATE TABLE \"odd\"\"name\" (k INTEGER PRIMARY KEY, v TEXT UNIQUE); CREATE INDEX i1 ON "
                  "\"odd\"\"name\"(v); CREATE TABLE other (x); INSERT INTO other VALUES (1);");
    Database database(path, 1000);
    EXPECT_TRUE(database.EmptyDatabase());
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM sqlite_master;"), "0\n");
    EXPECT_EQ(log.LinesWith("DROP INDEX i1").size(), 1u);
    EXPECT_EQ(log.LinesWith("[execute] VACUUM").size(), 1u);
    // An empty file: the two queries and VACUUM, and success.
    EXPECT_TRUE(database.EmptyDatabase());

    // Inside a guarded transaction of the same connection it cannot begin its own.
    database.Execute("CREATE TABLE again (x)");
    log.Clear();
    {
        ScopedTransaction outer(database);
        EXPECT_FALSE(database.EmptyDatabase());
        EXPECT_EQ(log.LinesWith("ScopedTransaction: could not begin").size(), 1u);
        EXPECT_EQ(log.LinesWith("Database was not cleaned correctly.").size(), 1u);
    }
}

TEST(DatabaseConnections, ThreadsGetTheirOwnConnection)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string path = FreshDatabasePath("threads");
    Database database(path, 1000);
    database.Execute("CREATE TABLE t (v)");
    ScopedTransaction mainGuard(database);
    database.Execute("INSERT INTO t VALUES ('main')");
    std::string seen = "unset";
    std::thread worker([&] {
        database.OpenThreadConnection();
        database.OpenThreadConnection();
        // Its own connection does not see the main connection's open transaction.
        database.Execute("SELECT count(*) FROM t", Database::ReadSingleText, &seen);
        database.CloseThreadConnection();
        database.CloseThreadConnection();
    });
    worker.join();
    EXPECT_EQ(seen, "0");
    // A thread without a connection of its own shares the main one and its transaction.
    std::thread sharer([&] { database.Execute("SELECT count(*) FROM t", Database::ReadSingleText, &seen); });
    sharer.join();
    EXPECT_EQ(seen, "1");
    EXPECT_TRUE(mainGuard.Commit());
    // A connection a job left open is closed with the database.
    std::thread leaver([&] { database.OpenThreadConnection(); });
    leaver.join();
}

TEST(DatabaseConnections, ReleasedPagesLeaveTheLibraryAndAreReadAgainWhenAskedFor)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const auto memoryUsed = SqliteMemoryUsed;
    ASSERT_GE(memoryUsed(), 0);
    const std::string path = FreshDatabasePath("release");
    {
        Database database(path, 1000);
        ASSERT_TRUE(database.IsLoaded());
        // About 1.2 MB of rows: some 300 pages, all of them cached once read.
        ASSERT_EQ(database.Execute("CREATE TABLE t (a, b)"), 0);
        ASSERT_EQ(database.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                                   "INSERT INTO t SELECT i, printf('%.300c', 'x') FROM n"),
                  0);
        const auto readAll = [&database] {
            std::string sums;
            EXPECT_EQ(
                database.Execute("SELECT sum(a) || '/' || sum(length(b)) FROM t", Database::ReadSingleText, &sums), 0);
            return sums;
        };
        EXPECT_EQ(readAll(), "8002000/1200000");
        const long long cached = memoryUsed();

        database.ReleaseCachedPages();
        const long long released = memoryUsed();
        EXPECT_GT(cached - released, 1000000) << "cached " << cached << ", released " << released;

        // Read again from the file: the same rows, and cached again.
        EXPECT_EQ(readAll(), "8002000/1200000");
        EXPECT_GT(memoryUsed() - released, 1000000);

        // A thread's own connection: its pages go with it, the main connection's stay released.
        database.ReleaseCachedPages();
        std::string counted;
        std::thread worker([&] {
            database.OpenThreadConnection();
            database.Execute("SELECT count(*) FROM t WHERE length(b) = 300", Database::ReadSingleText, &counted);
            database.CloseThreadConnection();
        });
        worker.join();
        EXPECT_EQ(counted, "4000");
        EXPECT_LT(memoryUsed() - released, 100000);
    }
    EXPECT_EQ(Sqlite3(path, "SELECT count(*) FROM t;"), "4000\n");
}
