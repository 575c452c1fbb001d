#pragma once

// The clock of the host's waits for a plug-in (its window, its first frame,
// a press it takes): wall time less the time the machine kept this process
// or its X server from running. Alone it runs as the wall clock; on a
// machine loaded ten times over a wait of 60 s lasts about ten minutes,
// and a plug-in that never answers still ends the wait, once it has had
// its seconds of the processors. It reads the scheduler's figures in
// /proc: for the host's own waits, never for a plug-in's audio thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Quilvane {
namespace Vst3Host {

// The process id in an X server's lock file text ("%10d\n"); 0 when the
// text holds none.
int ServerPidOfLockText (const std::string& text);

// The local X server of the display name (":N", ":N.S", "unix:N"), found
// through its lock file in `lockFolder`; 0 for a remote display or none.
int ServerPidOfDisplay (const std::string& display, const std::string& lockFolder = "/tmp");

// The nanoseconds each thread of the process sat runnable, waiting for a
// processor (the scheduler's run delay), by thread id; empty when the
// kernel does not tell.
std::map<int, std::int64_t> RunDelays (int pid);

class Patience
{
public:
    // Starts now; `serverPid` 0 watches this process alone.
    explicit Patience (int serverPid = ServerPidOfDisplayEnv ());

    // Milliseconds since the start less the longest run delay any watched
    // thread gathered since then; it never goes back.
    double ElapsedMs ();

    // Whether `seconds` have gone by on this clock, or ten times as many on
    // the wall clock (a watched thread kept waiting as long as the wall
    // clock runs, by threads of the plug-in's own or of a higher priority,
    // would otherwise hold the wait without end).
    bool Passed (double seconds)
    {
        return ElapsedMs () >= seconds * 1000.0 || WallMs () >= kWallBound * seconds * 1000.0;
    }

    // Milliseconds since the start on the wall clock.
    double WallMs () const;

    static constexpr double kWallBound = 10.0;

    // The server of $DISPLAY (ServerPidOfDisplay), 0 without one.
    static int ServerPidOfDisplayEnv ();

private:
    std::int64_t LongestDelaySinceStart ();

    const int mServerPid;
    const double mStartMs;
    std::map<int, std::int64_t> mOwnAtStart;
    std::map<int, std::int64_t> mServerAtStart;
    double mElapsedMs = 0.0;
    double mReadAtMs = -1.0e9;
    std::int64_t mDelay = 0;
};

// Ends the process when the host's message thread stays in one step without
// a beat for `limitSeconds` on the Patience clock. Its loops beat at every
// turn; a call that blocks (a round trip to an X server that no longer
// answers, the toolkit's wait for a render thread that never ends its frame)
// beats no more, and nothing else would end that wait. It prints on standard
// error which step held the thread, prints a "hung" line and exits with
// `exitCode`, without unwinding (the thread it watches is stuck). A step
// slowed by load does not count: the clock leaves out the time the host and
// its X server waited for a processor.
// A thread of its own that calls `check` every `period` until the watcher
// is destroyed (the watchdogs of the host's commands).
class Watcher
{
public:
    Watcher (std::chrono::milliseconds period, std::function<void ()> check);
    ~Watcher ();
    Watcher (const Watcher&) = delete;
    Watcher& operator= (const Watcher&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mThread;
};

class HangGuard
{
public:
    HangGuard (double limitSeconds, int exitCode);

    // The watched thread is alive (any thread may beat; the host's message
    // thread does); with a name, it has begun that step (a literal).
    static void Beat ();
    static void Step (const char* name);

private:
    void Check ();

    const double mLimitSeconds;
    const int mExitCode;
    std::uint64_t mSeen;              // the beats counted at the last check (watcher thread)
    std::unique_ptr<Patience> mSince; // since that count changed (watcher thread)
    Watcher mWatcher;                 // last: it starts checking once the rest is made
};

} // namespace Vst3Host
} // namespace Quilvane
