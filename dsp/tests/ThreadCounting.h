#pragma once
// Looks at the process's own threads through /proc/self/task: how many there
// are, their names, states and context switches.

#include <sys/types.h>

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace threads
{
/** The ids of the process's threads. */
inline std::vector<pid_t> TaskIds()
{
    std::vector<pid_t> ids;
    if (DIR* folder = ::opendir("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir(folder))
        {
            if (entry->d_name[0] != '.')
                ids.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
        }
        ::closedir(folder);
    }
    return ids;
}

inline std::size_t Count()
{
    return TaskIds().size();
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
} // namespace threads
