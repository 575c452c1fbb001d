#pragma once

// The process's threads and open file descriptors, read from /proc/self, to
// check that loading, unloading and editors leave nothing behind.

#include <string>
#include <vector>

namespace Quilvane {
namespace Vst3Host {

struct ProcessCounts
{
    int threads = 0;
    int fds = 0;
    int pluginThreads = 0;          // threads named by the platform layer ("Qlvn...")
    int realtimeThreads = 0;        // threads under a real-time policy (SCHED_FIFO, SCHED_RR)
    std::vector<std::string> names; // every thread's name, in the kernel's order
    std::vector<int> policies;      // and its scheduling policy (-1 when it ended meanwhile)
    std::vector<int> priorities;    // and its real-time priority (0 for the normal policies)
};

// The name of a scheduling policy: "other", "fifo", "rr", "batch", "idle" or "?".
const char* PolicyName (int policy);

// The counts now.
ProcessCounts Counts ();

// The counts once threads that just ended have left the kernel's listing:
// the same reading twice, 20 ms apart (one second at most).
ProcessCounts SettledCounts ();

// The counts once they equal `expected`'s threads and descriptors, read
// every millisecond for one second at most; when they never do, the settled
// counts (SettledCounts), which then show what was left over.
ProcessCounts CountsOnceBackTo (const ProcessCounts& expected);

// The same, waiting for `expected`'s threads alone: for a reading that tells
// of the threads only (after an editor's closing a descriptor stays open, and
// waiting for the descriptors too lasted the whole second every time).
ProcessCounts ThreadsOnceBackTo (const ProcessCounts& expected);

// The process's resident memory now (VmRSS), in KiB; 0 when unknown.
long ResidentKiB ();

} // namespace Vst3Host
} // namespace Quilvane
