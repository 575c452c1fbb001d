#include "MultiThreadLoader.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using Quilvane::MultiThreadLoader;

namespace
{
/** A loader whose parse is given by the test; it counts its runs per file name
    across all instances, as the process-wide storage of a real loader would. */
class TestLoader : public MultiThreadLoader
{
public:
    using Parse = std::function<std::int32_t(const std::string& fileName, const std::string& argument)>;

    explicit TestLoader(Parse parse) : mParse(std::move(parse)) {}

    static int Runs(const std::string& fileName)
    {
        std::lock_guard<std::mutex> lock(sMutex);
        return sRuns[fileName];
    }

protected:
    std::int32_t Run(const std::string& argument) override
    {
        {
            std::lock_guard<std::mutex> lock(sMutex);
            ++sRuns[mFileName];
        }
        return mParse(mFileName, argument);
    }

private:
    Parse mParse;
    static inline std::mutex sMutex;
    static inline std::map<std::string, int> sRuns;
};

std::int32_t Loaded(const std::string&, const std::string&)
{
    return MultiThreadLoader::kLoaded;
}

/** A file name not used before in this process: outcomes are kept for the
    process's lifetime, and tests may be repeated. */
std::string FreshName(const std::string& base)
{
    static std::atomic<int> counter{0};
    return std::to_string(++counter) + "-" + base;
}

/** A one-shot signal with a generous deadline, so a broken lock order fails the
    test instead of hanging it. */
class Signal
{
public:
    void Raise()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRaised = true;
        mCondition.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mCondition.wait_for(lock, std::chrono::seconds(20), [this] { return mRaised; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mRaised = false;
};
} // namespace

TEST(MultiThreadLoader, SecondInstanceGetsStoredOutcomeWithoutParsing)
{
    std::string seenName, seenArgument;
    TestLoader first([&](const std::string& name, const std::string& argument) {
        seenName = name;
        seenArgument = argument;
        return MultiThreadLoader::kLoaded;
    });
    TestLoader second(Loaded);
    const std::string file = FreshName("contents.xml");
    EXPECT_EQ(1, first.Load(file, "product"));
    EXPECT_EQ(file, seenName);
    EXPECT_EQ("product", seenArgument);
    EXPECT_EQ(1, second.Load(file, "other argument"));
    EXPECT_EQ(1, first.Load(file, "product"));
    EXPECT_EQ(1, TestLoader::Runs(file));
}

TEST(MultiThreadLoader, ConcurrentRequestsShareOneParse)
{
    constexpr int kThreads = 16;
    const std::string file = FreshName("shared.xml");
    std::atomic<int> started{0};
    std::atomic<int> insideParse{0};
    std::atomic<int> mostInsideParse{0};
    std::vector<std::int32_t> outcomes(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            TestLoader loader([&](const std::string&, const std::string&) {
                mostInsideParse = std::max(mostInsideParse.load(), ++insideParse);
                // Hold the parse until every thread has at least asked, so the
                // others really wait on it.
                while (started.load() < kThreads)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                --insideParse;
                return std::int32_t(7);
            });
            ++started;
            outcomes[i] = loader.Load(file, "");
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, TestLoader::Runs(file));
    EXPECT_EQ(1, mostInsideParse.load());
    for (std::int32_t outcome : outcomes)
        EXPECT_EQ(7, outcome);
}

TEST(MultiThreadLoader, DifferentFilesParseInParallel)
{
    // Each parse waits for the other one to start: this only finishes when the
    // registry is not held during a parse.
    Signal aStarted, bStarted;
    bool aSawB = false, bSawA = false;
    TestLoader a([&](const std::string&, const std::string&) {
        aStarted.Raise();
        aSawB = bStarted.Wait();
        return MultiThreadLoader::kLoaded;
    });
    TestLoader b([&](const std::string&, const std::string&) {
        bStarted.Raise();
        bSawA = aStarted.Wait();
        return MultiThreadLoader::kLoaded;
    });
    const std::string fileA = FreshName("parallel-a.xml");
    const std::string fileB = FreshName("parallel-b.xml");
    std::int32_t outcomeA = 0, outcomeB = 0;
    std::thread threadA([&] { outcomeA = a.Load(fileA, ""); });
    std::thread threadB([&] { outcomeB = b.Load(fileB, ""); });
    threadA.join();
    threadB.join();
    EXPECT_TRUE(aSawB);
    EXPECT_TRUE(bSawA);
    EXPECT_EQ(1, outcomeA);
    EXPECT_EQ(1, outcomeB);
    EXPECT_EQ(1, TestLoader::Runs(fileA));
    EXPECT_EQ(1, TestLoader::Runs(fileB));
}

TEST(MultiThreadLoader, AParseThatLoadsAnotherFileDoesNotStopARequestWaitingForIt)
{
    // The parse of the outer file loads an inner one while a second thread waits for the
    // outer file: the waiting thread must not hold the registry the inner load needs.
    const std::string outer = FreshName("outer.xml");
    const std::string inner = FreshName("inner.xml");
    Signal outerStarted, waiterAsking;
    auto finished = std::make_shared<Signal>();
    auto outcomes = std::make_shared<std::array<std::atomic<std::int32_t>, 3>>();
    std::thread parser([&, finished, outcomes] {
        TestLoader loader([&](const std::string&, const std::string&) {
            outerStarted.Raise();
            waiterAsking.Wait();
            // Long enough for the waiter to be inside Load, waiting for this file.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            TestLoader nested(Loaded);
            (*outcomes)[0] = nested.Load(inner, "");
            return MultiThreadLoader::kLoaded;
        });
        (*outcomes)[1] = loader.Load(outer, "");
        finished->Raise();
    });
    std::thread waiter([&, outcomes] {
        outerStarted.Wait();
        waiterAsking.Raise();
        TestLoader loader(Loaded);
        (*outcomes)[2] = loader.Load(outer, "");
    });
    if (!finished->Wait())
    {
        // Both threads are stopped for good: nothing can be joined.
        std::fprintf(stderr, "the parse that loads another file never finished: a lock-order deadlock\n");
        std::_Exit(1);
    }
    parser.join();
    waiter.join();
    EXPECT_EQ(MultiThreadLoader::kLoaded, (*outcomes)[0].load()) << "the inner file";
    EXPECT_EQ(MultiThreadLoader::kLoaded, (*outcomes)[1].load()) << "the outer file";
    EXPECT_EQ(MultiThreadLoader::kLoaded, (*outcomes)[2].load()) << "the outer file, waited for";
    EXPECT_EQ(1, TestLoader::Runs(outer));
    EXPECT_EQ(1, TestLoader::Runs(inner));
}

TEST(MultiThreadLoader, NotLoadedOutcomeParsesAgain)
{
    int calls = 0;
    TestLoader loader([&](const std::string&, const std::string&) {
        return ++calls < 3 ? MultiThreadLoader::kNotLoaded : MultiThreadLoader::kLoaded;
    });
    const std::string file = FreshName("retry.xml");
    EXPECT_EQ(0, loader.Load(file, ""));
    EXPECT_EQ(0, loader.Load(file, ""));
    EXPECT_EQ(1, loader.Load(file, ""));
    EXPECT_EQ(1, loader.Load(file, ""));
    EXPECT_EQ(3, calls);
}

TEST(MultiThreadLoader, ThrowingParseIsLoggedOnceAndFailsForGood)
{
    testsupport::LogLinesCapture log({"description"});
    REQUIRE_LOG_LINES(log);

    const struct
    {
        std::string file;
        std::function<void()> raise;
        std::string expectedTail;
    } cases[] = {
        {FreshName("throws-std.xml"), [] { throw std::runtime_error("bad tag"); }, " : bad tag"},
        {FreshName("throws-other.xml"), [] { throw 42; }, ""},
    };
    for (const auto& c : cases)
    {
        TestLoader failing([&](const std::string&, const std::string&) -> std::int32_t {
            c.raise();
            return MultiThreadLoader::kLoaded;
        });
        TestLoader later(Loaded);
        EXPECT_EQ(2, failing.Load(c.file, ""));
        EXPECT_EQ(2, later.Load(c.file, ""));
        EXPECT_EQ(2, failing.Load(c.file, ""));
        EXPECT_EQ(1, TestLoader::Runs(c.file));

        const std::vector<std::string> lines = log.LinesWith("[XML] Error on parse file " + c.file);
        ASSERT_EQ(1u, lines.size()) << c.file;
        const std::string message = "[XML] Error on parse file " + c.file + c.expectedTail + "\n";
        EXPECT_NE(std::string::npos, lines[0].find("| description | error   | " + message)) << lines[0];
    }
}
