// A module unloaded while work is still queued on its own message thread:
// the unloading waits for that thread with the loader's lock held, so the
// work must not wait for that lock in turn (closing a library does).

#include "unloadprobe/UnloadProbe.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Ends the whole program with a failure when a step does not finish in time:
// a deadlock cannot be recovered from, and a hanging test would only stop at
// the test runner's limit.
class Watchdog
{
public:
    Watchdog (std::chrono::seconds limit, std::string what)
        : mWhat (std::move (what)), mThread ([this, limit] { Watch (limit); }) {}
    ~Watchdog ()
    {
        {
            std::lock_guard<std::mutex> lock (mMutex);
            mDone = true;
        }
        mCondition.notify_all ();
        mThread.join ();
    }

private:
    void Watch (std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock (mMutex);
        if (mCondition.wait_for (lock, limit, [this] { return mDone; }))
            return;
        std::fprintf (stderr, "FAILED: %s did not finish within %lld s\n", mWhat.c_str (),
                      static_cast<long long> (limit.count ()));
        std::fflush (stderr);
        std::_Exit (1);
    }

    std::string mWhat;
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mDone = false;
    std::thread mThread;
};

bool IsLoaded (const char* path)
{
    void* handle = ::dlopen (path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose (handle);
    return true;
}

bool WaitFor (const std::atomic<int>& flag, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now () + limit;
    while (flag.load () == 0 && std::chrono::steady_clock::now () < end)
        std::this_thread::sleep_for (1ms);
    return flag.load () != 0;
}

} // namespace

TEST (ModuleUnload, QueuedWorkClosingALibraryDoesNotHoldUpTheUnloading)
{
    const char* payload = ORVELLA_UNLOAD_PROBE_PAYLOAD;
    ASSERT_FALSE (IsLoaded (payload));
    void* probe = ::dlopen (ORVELLA_UNLOAD_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (probe, nullptr) << ::dlerror ();
    auto queue = reinterpret_cast<UnloadProbeQueueFunction> (::dlsym (probe, kUnloadProbeQueueName));
    ASSERT_NE (queue, nullptr) << ::dlerror ();

    UnloadProbeReport report;
    ASSERT_TRUE (queue (payload, &report));
    EXPECT_TRUE (IsLoaded (payload));
    // The work is running on the message thread and closes the library only
    // once the unloading has begun.
    ASSERT_TRUE (WaitFor (report.workStarted, 10000ms));

    {
        Watchdog watchdog (120s, "unloading a module whose message thread closes a library");
        EXPECT_EQ (::dlclose (probe), 0) << ::dlerror ();
    }
    EXPECT_EQ (report.unloadStarted.load (), 1) << "the module was not unloaded";
    EXPECT_EQ (report.libraryReleased.load (), 1) << "the queued work did not run to its end";
    EXPECT_EQ (report.unloadFinished.load (), 1) << "the module's unloading did not run to its end";
    // The library was closed all the same, once the message thread had ended.
    EXPECT_FALSE (IsLoaded (payload));
    // The toolkit shut down on the unloading thread, made its message thread
    // once ours had ended.
    EXPECT_EQ (report.shutdownOnMessageThread.load (), 1);
}

TEST (ModuleUnload, ADescriptorHandedBackAtTheToolkitsShutdownIsClosed)
{
    // The module is unloaded while it holds the loop and a host's loop with a
    // change of descriptors pending: the toolkit then shuts down inside the
    // unloading, and what it hands back to close is closed there.
    void* probe = ::dlopen (ORVELLA_UNLOAD_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (probe, nullptr) << ::dlerror ();
    auto start = reinterpret_cast<UnloadProbeCloseFunction> (::dlsym (probe, kUnloadProbeCloseName));
    ASSERT_NE (start, nullptr) << ::dlerror ();
    UnloadProbeReport report;
    const int fd = start (&report);
    ASSERT_GE (fd, 0);
    ASSERT_NE (::fcntl (fd, F_GETFD), -1);
    {
        Watchdog watchdog (120s, "unloading a module that holds a host's run loop");
        EXPECT_EQ (::dlclose (probe), 0) << ::dlerror ();
    }
    EXPECT_EQ (report.unloadFinished.load (), 1) << "the module was not unloaded";
    EXPECT_EQ (report.descriptorHandedBack.load (), 1) << "the toolkit did not shut down";
    EXPECT_EQ (::fcntl (fd, F_GETFD), -1) << "the descriptor was left open";
    // The host's loop was let go of before the toolkit's shutdown: nothing of
    // the unloaded module stays registered with it, and our reference is
    // given back.
    EXPECT_EQ (report.hostHandlersLeft.load (), 0);
    EXPECT_EQ (report.hostTimersLeft.load (), 0);
    EXPECT_EQ (report.hostReferencesLeft.load (), 0);
    // ... and before it, not after: the shutdown's changes of the toolkit's
    // descriptors reached the host's loop no more.
    EXPECT_EQ (report.hostRegistrationsAfterUnload.load (), 0);
}
