#pragma once
// Looks at the process's own threads through /proc/self/task: how many there
// are (also once the count has settled), their names, states and context
// switches.

#include <sys/types.h>

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace threads
{
/** Calls `visit(name)` for each entry of a folder but "." and "..". */
template <class Visit>
void ForEachEntry(const char* folder, Visit&& visit)
{
    if (DIR* dir = ::opendir(folder))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] != '.')
                visit(entry->d_name);
        }
        ::closedir(dir);
    }
}

/** The entries of a folder but "." and ".." (the threads of /proc/self/task,
    the open files of /proc/self/fd); 0 when it cannot be read. */
inline std::size_t CountEntries(const char* folder)
{
    std::size_t count = 0;
    ForEachEntry(folder, [&](const char*) { ++count; });
    return count;
}

/** The ids of the process's threads. */
inline std::vector<pid_t> TaskIds()
{
    std::vector<pid_t> ids;
    ForEachEntry("/proc/self/task", [&](const char* name) { ids.push_back(static_cast<pid_t>(std::stol(name))); });
    return ids;
}

inline std::size_t Count()
{
    return CountEntries("/proc/self/task");
}

/** The entries of a folder once their count has held still for 20 ms (or
    after about a second): a thread that was just joined, or a file just
    closed, may stay listed for a moment. */
inline std::size_t SettledCount(const char* folder = "/proc/self/task")
{
    // A runtime may start a helper thread of its own when the process starts
    // its first thread (ThreadSanitizer does): one thread started and joined
    // here puts that helper in the count before it is taken.
    std::thread([] {}).join();
    std::size_t count = CountEntries(folder);
    for (int i = 0; i < 50; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t again = CountEntries(folder);
        if (again == count)
            break;
        count = again;
    }
    return count;
}

/** A thread's name as the kernel keeps it (at most 15 bytes). */
inline std::string Name(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

/** How many of the process's threads carry this name. */
inline std::size_t CountNamed(const std::string& name)
{
    std::size_t count = 0;
    for (pid_t tid : TaskIds())
        count += Name(tid) == name ? 1 : 0;
    return count;
}

/** How many threads carry this name once that count is `expected`, or after
    about 5 s. A joined thread can stay listed for a moment after its join
    returns (the kernel wakes the joiner before it unlists the thread), so a
    count taken right after stopping threads waits for them to leave. */
inline std::size_t CountNamedWhenAt(const std::string& name, std::size_t expected)
{
    std::size_t count = CountNamed(name);
    for (int attempt = 0; attempt < 500 && count != expected; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = CountNamed(name);
    }
    return count;
}

/** The scheduler state letter of a thread ('R' running, 'S' sleeping, ...). */
inline char State(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

/** Voluntary plus involuntary context switches of a thread so far. */
inline std::uint64_t ContextSwitches(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    std::uint64_t total = 0;
    while (std::getline(in, line))
    {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stoull(line.substr(line.find(':') + 1));
    }
    return total;
}

/** The context switches of every thread carrying this name, summed: a number that stands
    still while those threads sleep. */
inline std::uint64_t ContextSwitchesOfNamed(const std::string& name)
{
    std::uint64_t total = 0;
    for (const pid_t tid : TaskIds())
        if (Name(tid) == name)
            total += ContextSwitches(tid);
    return total;
}

/** The context switches of the threads carrying this name, summed, once every
    one of them sleeps for good: two looks in a row, a millisecond apart, find
    exactly `threadCount` threads of the name, all of them asleep ('S'), and the
    sum unchanged, so none is still on its way to its wait (one that has just
    run, or one woken by a lock another of them let go of). The count matters:
    a thread just started has not named itself yet, and one may carry another
    name while it runs a step, so either would join the sum later with the
    switches it made meanwhile. False when that does not come within `seconds`
    (a generous bound, not a timing check). */
inline bool SettledSwitchesOfNamed(const std::string& name, std::size_t threadCount, std::uint64_t& switches,
                                   double seconds = 20.0)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool settledLastLook = false;
    std::uint64_t lastLookSum = 0;
    while (std::chrono::steady_clock::now() < giveUpAt)
    {
        const std::uint64_t firstSum = ContextSwitchesOfNamed(name);
        bool allAsleep = true;
        std::size_t named = 0;
        for (const pid_t tid : TaskIds())
            if (Name(tid) == name)
            {
                ++named;
                allAsleep = allAsleep && State(tid) == 'S';
            }
        const std::uint64_t lastSum = ContextSwitchesOfNamed(name);
        const bool settled = allAsleep && named == threadCount && firstSum == lastSum;
        if (settled && settledLastLook && lastSum == lastLookSum)
        {
            switches = lastSum;
            return true;
        }
        settledLastLook = settled;
        lastLookSum = lastSum;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace threads
