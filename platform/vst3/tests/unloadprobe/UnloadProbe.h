#pragma once

// The unload probe: a module that leaves work queued on its own message
// thread, work that closes another library once the module has begun to
// unload, as a host's teardown that missed its wait does at exit.

#include <atomic>

// What the probe reports to the program that loads it; every field goes from
// 0 to 1 once.
struct UnloadProbeReport
{
    // The queued work has started on the message thread.
    std::atomic<int> workStarted{0};
    // The module's static objects are being destroyed (the loader's lock is held).
    std::atomic<int> unloadStarted{0};
    // The queued work let go of the library it held.
    std::atomic<int> libraryReleased{0};
    // The module's last static object was destroyed: its unloading ran to the end.
    std::atomic<int> unloadFinished{0};
    // A descriptor was handed to the message loop to close while the
    // toolkit shut down.
    std::atomic<int> descriptorHandedBack{0};
    // What the probe's host run loop still held when it was destroyed, after
    // the message loop's state: handlers and timers registered, references
    // taken. -1 until then.
    std::atomic<int> hostHandlersLeft{-1};
    std::atomic<int> hostTimersLeft{-1};
    std::atomic<int> hostReferencesLeft{-1};
    // Handlers and timers registered with the probe's host run loop after the
    // module's unloading started. -1 until that loop was destroyed.
    std::atomic<int> hostRegistrationsAfterUnload{-1};
    // Whether the toolkit shut down on its message thread (1) or not (0);
    // -1 until it shut down.
    std::atomic<int> shutdownOnMessageThread{-1};
};

// Exported by the probe: takes a reference on the message loop, opens the
// library at `libraryPath` and queues the work that closes it; false when the
// library does not open.
using UnloadProbeQueueFunction = bool (*) (const char* libraryPath, UnloadProbeReport* report);
constexpr const char* kUnloadProbeQueueName = "QlvnUnloadProbeQueueLateTeardown";

// Exported by the probe: takes a reference on the message loop and attaches a
// host run loop of its own, leaves a change of the toolkit's descriptors
// waiting for that loop's timer call (made while it ran one of our
// descriptors), and has the toolkit's shutdown hand a descriptor back to the
// message loop to close, as the product's spare wake descriptors do. Answers
// that descriptor, or -1.
using UnloadProbeCloseFunction = int (*) (UnloadProbeReport* report);
constexpr const char* kUnloadProbeCloseName = "QlvnUnloadProbeCloseAtToolkitShutdown";
