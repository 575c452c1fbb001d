#pragma once
// Background work of the engine's objects (loaders, resource managers, the
// modulation scheduler), periodic or on demand (resting until signalled),
// run on a few threads that every object of the process shares ("Resource
// worker"; one more of them only relays signals from the audio thread). The threads start with
// the first running task and are joined when the last one stops, so nothing
// of them outlives the objects and the library holding them can be unloaded.
// A process that exits (or unloads the library) with tasks still running, of
// objects nobody destroyed, first lets the runs under way and those due or
// asked for by then end, then ends the threads before the static objects go.
//
// A task's step never runs twice at once; steps of different tasks run
// concurrently on different threads. A step should look at its owner's stop
// flag during long work, so that stopping does not wait for all of it.

#include <chrono>
#include <functional>

namespace Quilvane::dsp
{
class BackgroundTask
{
public:
    /** The threads that run steps (at most this many steps run at once). */
    static constexpr int kRunnerCount = 3;
    /** The shared threads: the runners and the relay of signals. */
    static constexpr int kThreadCount = kRunnerCount + 1;
    /** The name every shared thread gives itself. */
    static constexpr const char* kThreadName = "Resource worker";

    BackgroundTask() = default;
    ~BackgroundTask() { Stop(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    /** Runs `step` at once and then `period` after the end of each run, on
        one of the shared threads (stopping a running task first). Throws
        std::system_error when the threads cannot be started. Not for the
        audio thread. */
    void Start(std::function<void()> step, std::chrono::milliseconds period);

    /** Like Start, for work that comes and goes: the step answers whether it
        has more to do. True runs it again `period` after the end of the run;
        false lets the task rest, with no run and no timer, until Wake or
        Signal asks for the next one. */
    void StartOnDemand(std::function<bool()> step, std::chrono::milliseconds period);

    /** Ends the task: waits for a run in progress, then no run follows.
        Idempotent. Not for the audio thread, nor from inside the step. */
    void Stop();

    /** Runs the step as soon as a thread is free, without waiting for the
        period (a run in progress is followed by another one). Not for the
        audio thread (it locks). */
    void Wake();

    /** Wake for the audio thread: no lock, no allocation, no wait (a mark on
        the task and a semaphore post that a relay thread of the shared
        threads turns into a wake). Not after Stop has begun. */
    void Signal();

    bool IsRunning() const { return mEntry != nullptr; }

    /** Tasks running in the process now. */
    static int RunningCount();

    /** Registers with the process's exit handlers a stop of the shared threads, to run before
        the static objects made until now are destroyed: the runs under way and those due or
        asked for at that moment end first (ten seconds at most), later ones never run, and
        the threads end for good, whatever tasks are left. Each call adds one handler; the
        first task after none calls it, and so should a maker of objects whose tasks use
        process-wide objects made after that. */
    static void StopAtExit();

    struct Entry;

private:
    Entry* mEntry = nullptr;
};
} // namespace Quilvane::dsp
