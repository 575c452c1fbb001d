#include "framework/BackgroundTask.h"

#include "CLog.h"
#include "ThreadName.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

namespace Quilvane::dsp
{
struct BackgroundTask::Entry
{
    /** True: run again one period after this run; false: rest until woken. */
    std::function<bool()> step;
    std::chrono::steady_clock::duration period;
    /** The next run; the clock's end while the task rests or runs. */
    std::chrono::steady_clock::time_point due;
    bool running = false;
    /** A run asked for without the lock (Signal), not yet seen by the relay. */
    std::atomic<bool> signalled{false};
    /** Names the task among those the service ever had (an address may be reused). */
    std::uint64_t serial = 0;
    /** The runs that have ended. */
    std::uint64_t runsEnded = 0;
};

namespace
{
using Clock = std::chrono::steady_clock;

class Service
{
public:
    Service()
    {
        mTasks.reserve(64);
        sem_init(&mSignals, 0, 0);
        try
        {
            for (std::thread& thread : mThreads)
                thread = std::thread([this] { Run(); });
            mRelay = std::thread([this] { Relay(); });
        }
        catch (...)
        {
            Shutdown();
            throw;
        }
    }
    ~Service()
    {
        Shutdown();
        sem_destroy(&mSignals);
    }

    void Add(BackgroundTask::Entry* entry)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        entry->serial = ++mSerials;
        mTasks.push_back(entry);
        Announce(entry->due);
    }

    void Remove(BackgroundTask::Entry* entry)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [entry] { return !entry->running; });
        mTasks.erase(std::remove(mTasks.begin(), mTasks.end(), entry), mTasks.end());
    }

    void Wake(BackgroundTask::Entry* entry)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        WakeLocked(entry);
    }

    /** Lock-free: the relay thread turns the mark into a wake. A post never blocks. */
    void Signal(BackgroundTask::Entry* entry)
    {
        if (!entry->signalled.exchange(true))
            sem_post(&mSignals);
    }

    int Count()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(mTasks.size());
    }

    /** Waits, until `end` at most, for the runs owed now to end: the one under way of each task
        and the next one of each task due by now or asked for (woken, signalled). A run that
        falls due later is not waited for, nor one asked for meanwhile. Whether they all ended
        (or the threads had ended already). */
    bool FinishRunsOwedNow(Clock::time_point end)
    {
        struct Owed
        {
            std::uint64_t serial;
            std::uint64_t runsEnded;
        };
        std::unique_lock<std::mutex> lock(mMutex);
        if (mStop)
            return true;
        const Clock::time_point now = Clock::now();
        std::vector<Owed> owed;
        for (const BackgroundTask::Entry* entry : mTasks)
        {
            const bool asked = entry->due <= now || entry->signalled.load();
            const std::uint64_t runs = (entry->running ? 1 : 0) + (asked ? 1 : 0);
            if (runs > 0)
                owed.push_back({entry->serial, entry->runsEnded + runs});
        }
        return mDone.wait_until(lock, end, [this, &owed] {
            return std::all_of(owed.begin(), owed.end(), [this](const Owed& task) {
                // A task stopped meanwhile owes nothing more.
                return std::none_of(mTasks.begin(), mTasks.end(), [&task](const BackgroundTask::Entry* entry) {
                    return entry->serial == task.serial && entry->runsEnded < task.runsEnded;
                });
            });
        });
    }

    /** The threads end (a run under way first) and none runs a step again; the tasks stay
        listed, so that stopping them later only takes them out. Idempotent. */
    void Shutdown()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWork.notify_all();
        mTimer.notify_all();
        sem_post(&mSignals);
        for (std::thread& thread : mThreads)
            if (thread.joinable())
                thread.join();
        if (mRelay.joinable())
            mRelay.join();
    }

private:
    void WakeLocked(BackgroundTask::Entry* entry)
    {
        const bool running = entry->running;
        entry->due = Clock::time_point::min();
        if (!running)
            Announce(entry->due);
    }

    /** Sleeps until a task is signalled, then wakes it as Wake does. */
    void Relay()
    {
        SetCurrentThreadName(BackgroundTask::kThreadName);
        for (;;)
        {
            while (sem_wait(&mSignals) != 0 && errno == EINTR)
            {
            }
            const std::lock_guard<std::mutex> lock(mMutex);
            if (mStop)
                return;
            for (BackgroundTask::Entry* entry : mTasks)
                if (entry->signalled.exchange(false))
                    WakeLocked(entry);
        }
    }

    /** After `due` became a task's next time: wakes the thread that will run it. */
    void Announce(Clock::time_point due)
    {
        if (due == Clock::time_point::max())
            return;
        if (!mTimerSet)
            mWork.notify_one();
        else if (due < mTimerDue)
            mTimer.notify_one();
    }

    // One idle thread at most waits for the next due time (the timer); the
    // others sleep until there is work, so a round of due tasks does not
    // wake every thread.
    void Run()
    {
        SetCurrentThreadName(BackgroundTask::kThreadName);
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mStop)
        {
            // The task due first among those neither running nor resting now.
            BackgroundTask::Entry* next = nullptr;
            for (BackgroundTask::Entry* entry : mTasks)
                if (!entry->running && entry->due != Clock::time_point::max() &&
                    (next == nullptr || entry->due < next->due))
                    next = entry;
            if (next == nullptr || (next->due > Clock::now() && mTimerSet))
            {
                mWork.wait(lock);
                continue;
            }
            if (next->due > Clock::now())
            {
                // A copy: the task may be stopped and freed meanwhile.
                const Clock::time_point due = next->due;
                mTimerSet = true;
                mTimerDue = due;
                mTimer.wait_until(lock, due);
                mTimerSet = false;
                continue;
            }
            next->running = true;
            next->due = Clock::time_point::max();
            // Someone else keeps the time of the other tasks (none for tasks that rest or run).
            if (!mTimerSet && std::any_of(mTasks.begin(), mTasks.end(), [](const BackgroundTask::Entry* entry) {
                    return !entry->running && entry->due != Clock::time_point::max();
                }))
                mWork.notify_one();
            lock.unlock();
            bool again = true;
            try
            {
                again = next->step();
            }
            catch (const std::exception& e)
            {
                CLog::LogParts("audio_engine", CLog::kError, "background task failed: ", e.what());
            }
            catch (...)
            {
                CLog::LogParts("audio_engine", CLog::kError, "background task failed");
            }
            lock.lock();
            next->running = false;
            ++next->runsEnded;
            // A wake during the run asked for another one at once.
            if (next->due != Clock::time_point::min())
                next->due = again ? Clock::now() + next->period : Clock::time_point::max();
            mDone.notify_all();
            Announce(next->due);
        }
    }

    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mDone;
    std::condition_variable mTimer;
    bool mTimerSet = false;
    Clock::time_point mTimerDue;
    std::vector<BackgroundTask::Entry*> mTasks;
    std::uint64_t mSerials = 0;
    bool mStop = false;
    std::thread mThreads[BackgroundTask::kRunnerCount];
    sem_t mSignals;
    std::thread mRelay;
};

// The service lives from the first Start to the last Stop (or, once the exit stopped its
// threads, to the end). The mutex needs no destruction, so at the library's unloading only
// the exit stop runs, and finds no service.
std::mutex gLifeMutex;
Service* gService = nullptr;
int gTaskCount = 0;
/** Set once the process's exit has ended the threads: they never start again. */
bool gStoppedAtExit = false;

/** The longest the exit waits for the runs owed when it began. */
constexpr std::chrono::milliseconds kExitRunsWait{10000};

void StopTasksAtExit()
{
    Service* service = nullptr;
    {
        const std::lock_guard<std::mutex> lock(gLifeMutex);
        if (gStoppedAtExit || gService == nullptr)
            return;
        gStoppedAtExit = true;
        // Pinned: the service stays, its threads ended, whatever is stopped or started from
        // now on (its tasks are then only listed). Outside the life mutex from here: a step
        // may start or stop other tasks.
        service = gService;
        ++gTaskCount;
    }
    // Nothing logged when the wait runs out: the log's own objects may be gone by now.
    (void)service->FinishRunsOwedNow(Clock::now() + kExitRunsWait);
    service->Shutdown();
}
} // namespace

void BackgroundTask::StopAtExit()
{
    // Exit handlers run in the reverse order of their registration, the destructors of static
    // objects among them: this one runs before those of every static object made so far. In
    // a library unloaded first, it runs at the unloading, while the library is still mapped.
    std::atexit(&StopTasksAtExit);
}

void BackgroundTask::Start(std::function<void()> step, std::chrono::milliseconds period)
{
    StartOnDemand(
        [step = std::move(step)] {
            step();
            return true;
        },
        period);
}

void BackgroundTask::StartOnDemand(std::function<bool()> step, std::chrono::milliseconds period)
{
    Stop();
    auto entry = std::make_unique<Entry>();
    entry->step = std::move(step);
    entry->period = period;
    entry->due = Clock::now();
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    if (gService == nullptr)
    {
        gService = new Service;
        StopAtExit();
    }
    ++gTaskCount;
    mEntry = entry.release();
    gService->Add(mEntry);
}

void BackgroundTask::Stop()
{
    if (mEntry == nullptr)
        return;
    // Counted, the service stays while this task waits for its run to end
    // (outside the life mutex: the step may start or stop other tasks).
    gService->Remove(mEntry);
    delete mEntry;
    mEntry = nullptr;
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    if (--gTaskCount == 0)
    {
        delete gService;
        gService = nullptr;
    }
}

void BackgroundTask::Wake()
{
    if (mEntry != nullptr)
        gService->Wake(mEntry);
}

void BackgroundTask::Signal()
{
    if (mEntry != nullptr)
        gService->Signal(mEntry);
}

int BackgroundTask::RunningCount()
{
    const std::lock_guard<std::mutex> lock(gLifeMutex);
    return gTaskCount;
}
} // namespace Quilvane::dsp
