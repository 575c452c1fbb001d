#include "Patience.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace Quilvane {
namespace Vst3Host {
namespace {

double NowMs ()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
}

// The scheduler's record of a thread: "<on cpu ns> <run delay ns> <slices>".
bool ReadRunDelay (const std::string& file, std::int64_t& delay)
{
    std::ifstream in (file);
    long long onCpu = 0, waited = 0;
    if (!(in >> onCpu >> waited))
        return false;
    delay = static_cast<std::int64_t> (waited);
    return true;
}

// The longest growth of a thread's delay over its start value (0 for a
// thread that came later).
std::int64_t LongestGrowth (const std::map<int, std::int64_t>& start, const std::map<int, std::int64_t>& now)
{
    std::int64_t longest = 0;
    for (const auto& [tid, delay] : now)
    {
        const auto before = start.find (tid);
        longest = std::max (longest, delay - (before != start.end () ? before->second : 0));
    }
    return longest;
}

// How often the threads' records are read: a wait polls every millisecond
// or so, the scheduler's figures need not be read as often.
constexpr double kReadEveryMs = 100.0;

// The beats of the thread a HangGuard watches, and the step it is in.
std::atomic<std::uint64_t> gBeats{0};
std::atomic<const char*> gStep{"starting"};

} // namespace

int ServerPidOfLockText (const std::string& text)
{
    std::istringstream in (text);
    long pid = 0;
    return in >> pid && pid > 0 && pid < (1L << 30) ? static_cast<int> (pid) : 0;
}

int ServerPidOfDisplay (const std::string& display, const std::string& lockFolder)
{
    // Only a local server: ":N", ":N.S" or "unix:N".
    const size_t colon = display.rfind (':');
    if (colon == std::string::npos || (colon != 0 && display.compare (0, colon, "unix") != 0))
        return 0;
    std::string number;
    for (size_t i = colon + 1; i < display.size () && std::isdigit (static_cast<unsigned char> (display[i])); ++i)
        number += display[i];
    if (number.empty ())
        return 0;
    std::ifstream in (lockFolder + "/.X" + number + "-lock");
    std::stringstream text;
    text << in.rdbuf ();
    return ServerPidOfLockText (text.str ());
}

std::map<int, std::int64_t> RunDelays (int pid)
{
    std::map<int, std::int64_t> delays;
    const std::string tasks = "/proc/" + std::to_string (pid) + "/task";
    if (DIR* dir = opendir (tasks.c_str ()))
    {
        while (dirent* entry = readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::int64_t delay = 0;
            if (ReadRunDelay (tasks + "/" + entry->d_name + "/schedstat", delay))
                delays[std::atoi (entry->d_name)] = delay;
        }
        closedir (dir);
    }
    return delays;
}

int Patience::ServerPidOfDisplayEnv ()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr ? ServerPidOfDisplay (display) : 0;
}

Patience::Patience (int serverPid)
    : mServerPid (serverPid), mStartMs (NowMs ()), mOwnAtStart (RunDelays (static_cast<int> (getpid ()))),
      mServerAtStart (serverPid > 0 ? RunDelays (serverPid) : std::map<int, std::int64_t> ())
{
}

std::int64_t Patience::LongestDelaySinceStart ()
{
    std::int64_t longest = LongestGrowth (mOwnAtStart, RunDelays (static_cast<int> (getpid ())));
    if (mServerPid > 0)
        longest = std::max (longest, LongestGrowth (mServerAtStart, RunDelays (mServerPid)));
    return longest;
}

double Patience::WallMs () const
{
    return NowMs () - mStartMs;
}

double Patience::ElapsedMs ()
{
    const double now = NowMs ();
    if (now - mReadAtMs >= kReadEveryMs)
    {
        mDelay = std::max (mDelay, LongestDelaySinceStart ());
        mReadAtMs = now;
    }
    mElapsedMs = std::max (mElapsedMs, now - mStartMs - static_cast<double> (mDelay) / 1.0e6);
    return mElapsedMs;
}

void HangGuard::Beat ()
{
    gBeats.fetch_add (1, std::memory_order_relaxed);
}

void HangGuard::Step (const char* name)
{
    gStep.store (name);
    Beat ();
}

Watcher::Watcher (std::chrono::milliseconds period, std::function<void ()> check)
{
    mThread = std::thread ([this, period, check = std::move (check)] {
        std::unique_lock<std::mutex> lock (mMutex);
        while (!mWake.wait_for (lock, period, [this] { return mStopping; }))
            check ();
    });
}

Watcher::~Watcher ()
{
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        mStopping = true;
    }
    mWake.notify_all ();
    mThread.join ();
}

HangGuard::HangGuard (double limitSeconds, int exitCode)
    : mLimitSeconds (limitSeconds), mExitCode (exitCode), mSeen (gBeats.load ()), mSince (std::make_unique<Patience> ()),
      mWatcher (std::chrono::milliseconds (200), [this] { Check (); })
{
}

void HangGuard::Check ()
{
    if (const std::uint64_t beats = gBeats.load (); beats != mSeen)
    {
        mSeen = beats;
        mSince = std::make_unique<Patience> ();
        return;
    }
    if (!mSince->Passed (mLimitSeconds))
        return;
    const char* step = gStep.load ();
    std::fflush (stdout);
    std::fprintf (stderr,
                  "error: the host's step '%s' has not ended in %g s (leaving out the time the host and its X "
                  "server waited for a processor; %.0f s of wall time): the X server or the plug-in's render "
                  "thread no longer answers; giving up\n",
                  step, mLimitSeconds, mSince->WallMs () / 1000.0);
    std::printf ("hung\tstep=%s\tseconds=%g\n", step, mLimitSeconds);
    std::fflush (stdout);
    std::fflush (stderr);
    std::_Exit (mExitCode);
}

} // namespace Vst3Host
} // namespace Quilvane
