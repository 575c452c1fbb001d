// Background tasks that work on demand: at rest they take no run and no
// thread wakes for them; a signal (the audio thread's lock-free wake) or a
// wake brings the next run at once, also one that comes while a run is under
// way; while the step says it has more to do it runs once a period. At the process's
// exit, tasks nobody stopped first end the runs under way and those asked for, then run
// no step while the static objects go.

#include "../../basictools/tests/ThreadCounting.h"
#include "WaitUntil.h"

#include "framework/BackgroundTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using Quilvane::dsp::BackgroundTask;

namespace
{
/** Waits (a generous while, not a timing check) until `condition` holds. */
template <class Condition>
bool WaitForTask(Condition condition)
{
    return waittest::WaitUntil(condition, 20.0);
}

/** The context switches of the shared threads, summed. */
std::uint64_t SharedThreadSwitches()
{
    return threads::ContextSwitchesOfNamed(BackgroundTask::kThreadName);
}

/** The same once all the shared threads have gone to sleep: the thread that ran
    the last step, or one just started, may not have reached its wait yet. */
std::uint64_t SettledSharedThreadSwitches()
{
    std::uint64_t switches = 0;
    EXPECT_TRUE(threads::SettledSwitchesOfNamed(BackgroundTask::kThreadName, BackgroundTask::kThreadCount, switches))
        << "the shared threads did not all go to sleep";
    return switches;
}
} // namespace

TEST(BackgroundTask, AnOnDemandTaskRestsUntilAskedAndRunsOnAPeriodWhileItHasWork)
{
    std::atomic<int> runs{0};
    std::atomic<int> work{0};
    BackgroundTask task;
    task.StartOnDemand(
        [&] {
            ++runs;
            return work.load() > 0 && --work > 0;
        },
        std::chrono::milliseconds(2));
    ASSERT_TRUE(WaitForTask([&] { return runs.load() == 1; })); // the run at the start
    ASSERT_EQ(BackgroundTask::RunningCount(), 1);               // alone: nothing else runs on the shared threads
    ASSERT_EQ(threads::CountNamedWhenAt(BackgroundTask::kThreadName, BackgroundTask::kThreadCount),
              std::size_t(BackgroundTask::kThreadCount));

    // At rest: no run, and the shared threads sleep through it (a periodic task of 2 ms would
    // have run some fifty times).
    const std::uint64_t switches = SettledSharedThreadSwitches();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(SharedThreadSwitches(), switches);

    // Work for three runs: the signal brings the first, the period the other two, then rest.
    work = 3;
    task.Signal();
    ASSERT_TRUE(WaitForTask([&] { return runs.load() == 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(runs.load(), 4);
    EXPECT_EQ(work.load(), 0);

    // A wake from a thread that may lock does the same.
    task.Wake();
    EXPECT_TRUE(WaitForTask([&] { return runs.load() == 5; }));
}

TEST(BackgroundTask, ASignalDuringARunBringsAnotherRun)
{
    std::atomic<bool> request{false};
    std::atomic<int> served{0};
    BackgroundTask task;
    task.StartOnDemand(
        [&] {
            if (request.exchange(false))
            {
                ++served;
                // The next request comes while this run is still under way.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return false;
        },
        std::chrono::milliseconds(1000));
    for (int i = 0; i < 100; ++i)
    {
        request = true;
        task.Signal();
        ASSERT_TRUE(WaitForTask([&] { return served.load() == i + 1; })) << "request " << i << " was lost";
    }
    // Signals from several threads at once: every mark is seen.
    std::vector<std::thread> senders;
    std::atomic<int> sent{0};
    request = false;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
            {
                ++sent;
                task.Signal();
            }
        });
    for (std::thread& sender : senders)
        sender.join();
    request = true;
    task.Signal();
    EXPECT_TRUE(WaitForTask([&] { return served.load() == 101; }));
    EXPECT_EQ(sent.load(), 200);
}

namespace
{
/** False once the static object the steps read has been destroyed. */
std::atomic<bool> gStaticAlive{false};

/** A static object that steps read, slow to destroy. */
struct ReadByTheSteps
{
    ReadByTheSteps() { gStaticAlive = true; }
    ~ReadByTheSteps()
    {
        gStaticAlive = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

/** Ends the process with status 3 when the static object is gone. */
void ExitIfTheStaticIsGone()
{
    if (!gStaticAlive)
        std::_Exit(3);
}
} // namespace

// Objects that hold tasks and are never destroyed (an instance its host never closed): at the
// process's exit no step runs once the static objects made before the tasks started go.
TEST(BackgroundTask, ATaskNobodyStoppedRunsNoStepWhileTheStaticsGoAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ReadByTheSteps object;
            std::atomic<int> runs{0};
            auto* task = new BackgroundTask(); // never stopped
            task->Start(
                [&runs] {
                    ExitIfTheStaticIsGone();
                    ++runs;
                },
                std::chrono::milliseconds(1));
            if (!WaitForTask([&] { return runs.load() > 3; }))
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every runner busy when the process exits, one task woken and one signalled (the audio
// thread's wake) just before: both runs still come, whole, before the static objects go.
TEST(BackgroundTask, RunsAskedForBeforeTheExitEndBeforeTheStaticsGo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ReadByTheSteps object;
            static std::atomic<int> asked{0};
            static std::atomic<int> ended{0};
            auto owedRun = [] {
                if (asked.load() == 0)
                    return false; // the run at the start
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ExitIfTheStaticIsGone();
                if (++ended == 2)
                    std::fprintf(stderr, "both asked-for runs ended\n");
                return false;
            };
            auto* woken = new BackgroundTask(); // never stopped
            auto* signalled = new BackgroundTask();
            woken->StartOnDemand(owedRun, std::chrono::hours(1));
            signalled->StartOnDemand(owedRun, std::chrono::hours(1));
            static std::atomic<int> busy{0};
            // Their owners are never destroyed either.
            auto* runners = new std::vector<std::unique_ptr<BackgroundTask>>();
            for (int i = 0; i < BackgroundTask::kRunnerCount; ++i)
            {
                runners->push_back(std::make_unique<BackgroundTask>());
                runners->back()->Start(
                    [] {
                        ++busy;
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        ExitIfTheStaticIsGone();
                    },
                    std::chrono::hours(1));
            }
            if (!WaitForTask([] { return busy.load() == BackgroundTask::kRunnerCount; }))
                std::_Exit(4);
            asked = 1;
            woken->Wake();
            signalled->Signal();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "both asked-for runs ended");
}
