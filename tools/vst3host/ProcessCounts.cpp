#include "ProcessCounts.h"

#include <dirent.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace Quilvane {
namespace Vst3Host {
namespace {

int CountEntries (const char* folder)
{
    int count = 0;
    if (DIR* dir = opendir (folder))
    {
        while (dirent* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir (dir);
        if (std::string (folder) == "/proc/self/fd")
            --count; // the listing's own descriptor
    }
    return count;
}

} // namespace

ProcessCounts Counts ()
{
    ProcessCounts counts;
    counts.threads = CountEntries ("/proc/self/task");
    counts.fds = CountEntries ("/proc/self/fd");
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (dirent* entry = readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline (comm, name);
            if (name.rfind ("Qlvn", 0) == 0)
                ++counts.pluginThreads;
            const pid_t task = static_cast<pid_t> (std::strtol (entry->d_name, nullptr, 10));
            const int policy = sched_getscheduler (task);
            sched_param parameters{};
            const int priority = policy >= 0 && sched_getparam (task, &parameters) == 0 ? parameters.sched_priority : 0;
            if (policy == SCHED_FIFO || policy == SCHED_RR)
                ++counts.realtimeThreads;
            counts.names.push_back (name);
            counts.policies.push_back (policy);
            counts.priorities.push_back (priority);
        }
        closedir (dir);
    }
    return counts;
}

const char* PolicyName (int policy)
{
    switch (policy)
    {
    case SCHED_OTHER:
        return "other";
    case SCHED_FIFO:
        return "fifo";
    case SCHED_RR:
        return "rr";
    case SCHED_BATCH:
        return "batch";
    case SCHED_IDLE:
        return "idle";
    default:
        return "?";
    }
}

ProcessCounts SettledCounts ()
{
    ProcessCounts last = Counts ();
    for (int i = 0; i < 50; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        const ProcessCounts now = Counts ();
        if (now.threads == last.threads && now.fds == last.fds)
            return now;
        last = now;
    }
    return last;
}

namespace {

ProcessCounts CountsOnceBack (const ProcessCounts& expected, bool descriptorsToo)
{
    for (int i = 0; i < 1000; ++i)
    {
        const ProcessCounts now = Counts ();
        if (now.threads == expected.threads && (!descriptorsToo || now.fds == expected.fds))
            return now;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return SettledCounts ();
}

} // namespace

ProcessCounts CountsOnceBackTo (const ProcessCounts& expected)
{
    return CountsOnceBack (expected, true);
}

ProcessCounts ThreadsOnceBackTo (const ProcessCounts& expected)
{
    return CountsOnceBack (expected, false);
}

long ResidentKiB ()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::strtol (line.c_str () + 6, nullptr, 10);
    return 0;
}

} // namespace Vst3Host
} // namespace Quilvane
