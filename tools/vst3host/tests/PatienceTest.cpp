// The clock of the host's waits: it keeps the wall clock's pace while the
// watched threads can run, falls behind while the machine keeps one of them
// (the host's or its X server's) waiting for a processor, and finds a local
// X server through its lock file.

#include "../Patience.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Quilvane::Vst3Host::Patience;
using Quilvane::Vst3Host::RunDelays;
using Quilvane::Vst3Host::ServerPidOfDisplay;
using Quilvane::Vst3Host::ServerPidOfLockText;

using Clock = std::chrono::steady_clock;

double MsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
}

// The first processor this process may run on.
int FirstAllowedCpu ()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) != 0)
        return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &set))
            return cpu;
    return 0;
}

void PinThisThread (int cpu)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    ASSERT_EQ (pthread_setaffinity_np (pthread_self (), sizeof (set), &set), 0);
}

// A child process spinning on the processor until it is killed.
pid_t SpinningChild (int cpu)
{
    const pid_t pid = fork ();
    if (pid == 0)
    {
        cpu_set_t set;
        CPU_ZERO (&set);
        CPU_SET (cpu, &set);
        sched_setaffinity (0, sizeof (set), &set);
        for (volatile unsigned long turn = 0;; turn = turn + 1)
        {
        }
    }
    return pid;
}

void EndChild (pid_t pid)
{
    kill (pid, SIGKILL);
    int status = 0;
    waitpid (pid, &status, 0);
}

TEST (Patience, FindsTheLocalServerOfADisplayThroughItsLockFile)
{
    EXPECT_EQ (ServerPidOfLockText ("      4321\n"), 4321);
    EXPECT_EQ (ServerPidOfLockText ("17"), 17);
    EXPECT_EQ (ServerPidOfLockText (""), 0);
    EXPECT_EQ (ServerPidOfLockText ("server\n"), 0);
    EXPECT_EQ (ServerPidOfLockText ("-5\n"), 0);

    const std::string folder = testsupport::FreshScratchFolder ("patience-locks");
    testsupport::WriteFileBytes (folder + "/.X57-lock", "      4321\n");
    testsupport::WriteFileBytes (folder + "/.X58-lock", "\n");
    struct Case
    {
        const char* display;
        int pid;
    };
    const std::vector<Case> cases = {
        {":57", 4321},
        {":57.0", 4321},
        {"unix:57", 4321},
        {"unix:57.1", 4321},
        {"box:57", 0}, // another machine's server
        {":58", 0},    // a lock file without a number
        {":59", 0},    // no lock file
        {":", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ (ServerPidOfDisplay (c.display, folder), c.pid) << c.display;
}

TEST (Patience, KeepsTheWallClocksPaceWhileTheWatchedThreadsCanRun)
{
    ASSERT_FALSE (RunDelays (static_cast<int> (getpid ())).empty ()) << "the kernel tells no run delays";
    Patience patience (0);
    const auto start = Clock::now ();
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    const double wall = MsSince (start);
    const double patient = patience.ElapsedMs ();
    // Only waking up could have been delayed.
    EXPECT_GT (patient, 0.5 * wall);
    EXPECT_LE (patient, wall + 1.0);
    EXPECT_FALSE (patience.Passed (wall / 1000.0 + 60.0));
    EXPECT_TRUE (patience.Passed (0.0));
}

// A watched thread that shares one processor with a spinning process gets
// half of it at most: the clock counts at most about half the wall time.
// Case "own": the thread is one of the process's; "server": it is the X
// server's (a spinning child stands for it) while the process sleeps.
TEST (Patience, FallsBehindTheWallClockWhileAWatchedThreadWaitsForAProcessor)
{
    const int cpu = FirstAllowedCpu ();
    for (const bool server : {false, true})
    {
        SCOPED_TRACE (server ? "server" : "own");
        const pid_t rival = SpinningChild (cpu);
        ASSERT_GT (rival, 0);
        const pid_t watchedServer = server ? SpinningChild (cpu) : 0;
        ASSERT_GE (watchedServer, 0);
        double wall = 0.0, patient = 0.0;
        std::thread watched ([&] {
            if (!server)
                PinThisThread (cpu);
            Patience patience (watchedServer);
            const auto start = Clock::now ();
            // Busy (own) or asleep (server) for 800 ms of wall time.
            if (server)
                std::this_thread::sleep_for (std::chrono::milliseconds (800));
            else
                while (MsSince (start) < 800.0)
                {
                }
            wall = MsSince (start);
            patient = patience.ElapsedMs ();
        });
        watched.join ();
        if (watchedServer > 0)
            EndChild (watchedServer);
        EndChild (rival);
        EXPECT_GT (patient, 0.0);
        EXPECT_LT (patient, 0.75 * wall) << "patient " << patient << " ms of " << wall << " ms";
    }
}

} // namespace
