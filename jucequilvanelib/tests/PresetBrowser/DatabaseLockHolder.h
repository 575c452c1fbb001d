#pragma once
// A second process on one database file: a child that takes the write lock
// with one statement of its own and keeps it until the parent lets it go (or
// its time is up), then commits.

#include "PresetBrowser/Database.h"

#include <poll.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace
{
/** A child process that takes the write lock, says so on a pipe and keeps it
    until the parent writes a byte (or `holdMs` passes), then commits. */
class LockHolder
{
public:
    /** The child's connection waits this long for the lock it takes. */
    static constexpr std::int32_t kChildBusyTimeoutMs = 100;

    LockHolder(const std::string& path, int holdMs, const std::string& statement)
    {
        // A release written after the child has gone must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        if (::pipe(mReady) != 0 || ::pipe(mRelease) != 0)
            return;
        mChild = ::fork();
        if (mChild == 0)
            RunChild(path, holdMs, statement);
        ::close(mReady[1]);
        ::close(mRelease[0]);
    }

    ~LockHolder()
    {
        ReleaseAndWait();
        ::close(mReady[0]);
        ::close(mRelease[1]);
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    /** Waits until the child holds the lock. */
    bool WaitUntilHeld()
    {
        char byte = 0;
        return mChild > 0 && ::read(mReady[0], &byte, 1) == 1;
    }

    /** Whether the child has let go because its time was up (never after a release:
        the child then says nothing more). Does not wait. */
    bool LetGoOnItsOwn()
    {
        pollfd ready{mReady[0], POLLIN, 0};
        char byte = 0;
        return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0 && ::read(mReady[0], &byte, 1) == 1 &&
               byte == kTimeWasUp;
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
    static constexpr char kHeld = 1;
    static constexpr char kTimeWasUp = 2;

    [[noreturn]] void RunChild(const std::string& path, int holdMs, const std::string& statement)
    {
        ::close(mReady[0]);
        ::close(mRelease[1]);
        {
            Quilvane::JuceQuilvaneLib::Database database(path, kChildBusyTimeoutMs);
            // The commit does not wait for the disk: on a loaded machine a
            // flush could outlast every retry of the parent's write.
            database.Execute("PRAGMA synchronous=OFF");
            Quilvane::JuceQuilvaneLib::ScopedTransaction guard(database);
            // Says it holds the lock only once its write went through; a
            // child that could not take it closes the pipe unsaid.
            if (database.Execute(statement) != 0)
                ::_exit(1);
            [[maybe_unused]] const auto held = ::write(mReady[1], &kHeld, 1);
            // Hold until released or the time has passed.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(mRelease[0], &set);
            timeval timeout{holdMs / 1000, (holdMs % 1000) * 1000};
            if (::select(mRelease[0] + 1, &set, nullptr, nullptr, &timeout) == 0)
            {
                [[maybe_unused]] const auto up = ::write(mReady[1], &kTimeWasUp, 1);
            }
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
