// Two processes on one database file: while a child process holds a write
// transaction, the parent's write meets SQLITE_BUSY, is run three more times
// 50 ms apart and fails with 5; when the child lets go in time, it succeeds.

#include "PresetBrowser/Database.h"

#include "LogLinesCapture.h"
#include "PresetDbTestSupport.h"

#include <gtest/gtest.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace Quilvane::JuceQuilvaneLib;
using presetdbtest::FreshDatabasePath;

namespace
{
// Short enough for a quick test; each run still waits this long for the lock.
constexpr std::int32_t kBusyTimeoutMs = 100;

/** A child process that takes the write lock, says so on a pipe and keeps it
    until the parent writes a byte (or `holdMs` passes), then commits. */
class LockHolder
{
public:
    LockHolder(const std::string& path, int holdMs)
    {
        // A release written after the child has gone must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        if (::pipe(mReady) != 0 || ::pipe(mRelease) != 0)
            return;
        mChild = ::fork();
        if (mChild == 0)
            RunChild(path, holdMs);
        ::close(mReady[1]);
        ::close(mRelease[0]);
    }

    ~LockHolder()
    {
        ReleaseAndWait();
        ::close(mReady[0]);
        ::close(mRelease[1]);
    }

    /** Waits until the child holds the lock. */
    bool WaitUntilHeld()
    {
        char byte = 0;
        return mChild > 0 && ::read(mReady[0], &byte, 1) == 1;
    }

    /** Lets go and waits until the child has committed and gone. */
    void ReleaseAndWait()
    {
        Release();
        if (mChild > 0)
        {
            int status = 0;
            ::waitpid(mChild, &status, 0);
            mChild = -1;
        }
    }

    void Release()
    {
        if (mReleased)
            return;
        mReleased = true;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(mRelease[1], &byte, 1);
    }

private:
    [[noreturn]] void RunChild(const std::string& path, int holdMs)
    {
        ::close(mReady[0]);
        ::close(mRelease[1]);
        {
            Database database(path, kBusyTimeoutMs);
            // The commit does not wait for the disk: on a loaded machine a
            // flush could outlast every retry of the parent's write.
            database.Execute("PRAGMA synchronous=OFF");
            ScopedTransaction guard(database);
            // Says it holds the lock only once its write went through; a
            // child that could not take it closes the pipe unsaid.
            if (database.Execute("INSERT INTO t VALUES ('child')") != 0)
                ::_exit(1);
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(mReady[1], &byte, 1);
            // Hold until released or the time has passed.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(mRelease[0], &set);
            timeval timeout{holdMs / 1000, (holdMs % 1000) * 1000};
            ::select(mRelease[0] + 1, &set, nullptr, nullptr, &timeout);
            guard.Commit();
        }
        ::_exit(0);
    }

    int mReady[2] = {-1, -1};
    int mRelease[2] = {-1, -1};
    pid_t mChild = -1;
    bool mReleased = false;
};
} // namespace

TEST(DatabaseLock, WriteHeldByAnotherProcessFailsAfterThreeRetries)
{
    testsupport::LogLinesCapture log({"database"});
    const std::string path = FreshDatabasePath("lock-held");
    {
        Database setup(path, kBusyTimeoutMs);
        ASSERT_EQ(setup.Execute("CREATE TABLE t (v)"), 0);
    }
    LockHolder holder(path, 10000);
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
    LockHolder second(path, 10000);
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
    LockHolder holder(path, kBusyTimeoutMs + 120);
    ASSERT_TRUE(holder.WaitUntilHeld());
    Database database(path, kBusyTimeoutMs);
    log.Clear();
    EXPECT_EQ(database.Execute("INSERT INTO t VALUES ('parent')"), 0);
    EXPECT_TRUE(log.LinesWith("query failed").empty());
    EXPECT_EQ(presetdbtest::Sqlite3(path, "SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v);"),
              "child,parent\n");
}
