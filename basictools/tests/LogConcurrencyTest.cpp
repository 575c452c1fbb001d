// The logger and the performance logger used from many threads at once, while
// configurations are loaded, outputs attached and detached, and reports taken.
// Meant to be run under ThreadSanitizer as well.

#include "CLog.h"
#include "LogTestSupport.h"
#include "PerfLogger.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

using logtest::LogFixture;
using logtest::ReadText;
using Quilvane::PerfLogger;

namespace
{
/** An output that notices any line handed to it after it was detached. */
class CheckedOutput : public CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        if (mDetached.load())
            mLateWrites.fetch_add(1);
        if (line.find("payload-") != std::string::npos && line.find("-end") == std::string::npos)
            mBrokenLines.fetch_add(1);
        mLines.fetch_add(1);
    }
    std::atomic<bool> mDetached{false};
    std::atomic<int> mLateWrites{0};
    std::atomic<int> mBrokenLines{0};
    std::atomic<int> mLines{0};
};

/** Every "payload-" line of a text must be whole: "payload-<n>-end". */
int CountBrokenPayloads(const std::string& text, int& whole)
{
    int broken = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t at = line.find("payload-");
        if (at == std::string::npos)
            continue;
        if (line.find("-end", at) == std::string::npos)
            ++broken;
        else
            ++whole;
    }
    return broken;
}
} // namespace

class LogConcurrencyTest : public LogFixture
{
};

TEST_F(LogConcurrencyTest, LoggingWhileLoadingAttachingAndResetting)
{
    const std::string confConsole = mFolder + "/console.conf";
    const std::string confFile = mFolder + "/file.conf";
    const std::string logPath = mFolder + "/concurrent.log";
    logtest::WriteText(confConsole, "LogInRelease 1\nLogOutputColors 1\ncat1 debug\ncat2 error\nquiet assert\n");
    logtest::WriteText(confFile, "LogInRelease 1\nCsvFormat 1\nOutputFile " + logPath + "\nExtendedFilename 0\n");

    constexpr int kLoggers = 4;
    constexpr int kLoadRounds = 60;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<CheckedOutput>> outputs;
    std::string console;
    {
        logtest::StdoutCapture capture(mFolder + "/console.out");
        std::vector<std::thread> threads;
        for (int t = 0; t < kLoggers; ++t)
        {
            threads.emplace_back([t, &stop] {
                for (int i = 0; !stop.load(); ++i)
                {
                    const std::string category = "cat" + std::to_string((i + t) % 40);
                    CLog::LogParts(category, i % 7, "payload-", t, "-", i, "-end");
                    if (i % 97 == 0)
                    {
                        // Throws or not depending on the configuration loaded now.
                        try
                        {
                            CLog::GetInstance()->LogAndThrow("quiet", "x");
                        }
                        catch (const std::logic_error&)
                        {
                        }
                    }
                }
            });
        }
        threads.emplace_back([&] {
            for (int round = 0; round < kLoadRounds; ++round)
            {
                CLog* log = CLog::GetInstance();
                if (round % 3 == 2)
                {
                    std::lock_guard<std::mutex> lock(log->Mutex());
                    log->LoadConf("", "", false, true);
                }
                else
                    log->LoadConfLocked(round % 3 == 0 ? confConsole : confFile, round % 2 == 0, true);
                if (round % 5 == 4)
                    log->SetCategoryLevel("cat" + std::to_string(round % 40), round % 7);
                if (round % 11 == 10)
                    CLog::RemoveUser(); // the last user: back to a fresh state
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            stop.store(true);
        });
        threads.emplace_back([&] {
            while (!stop.load())
            {
                auto output = std::make_unique<CheckedOutput>();
                CLog::GetInstance()->SetOutput(output.get());
                std::this_thread::yield();
                CLog::GetInstance()->SetOutput(nullptr);
                output->mDetached.store(true);
                outputs.push_back(std::move(output));
            }
        });
        for (std::thread& thread : threads)
            thread.join();
        CSingleton<CLog>::DestroyInstance(); // closes the log file before the capture ends
        console = capture.Finish();
    }

    int attachedLines = 0;
    for (const auto& output : outputs)
    {
        EXPECT_EQ(0, output->mLateWrites.load());
        EXPECT_EQ(0, output->mBrokenLines.load());
        attachedLines += output->mLines.load();
    }
    int whole = 0;
    EXPECT_EQ(0, CountBrokenPayloads(console, whole));
    EXPECT_EQ(0, CountBrokenPayloads(ReadText(logPath), whole));
    EXPECT_GT(whole + attachedLines, 0) << "some lines were written";
}

TEST_F(LogConcurrencyTest, CategoryTableGrowsFromManyThreads)
{
    Load("LogInRelease 1\n");
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i)
                CLog::GetInstance()->IsEnabled("grow" + std::to_string(i % 300), CLog::kInfo);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 300; ++i)
    {
        int level = -1;
        ASSERT_TRUE(Log().FindCategoryLevel("grow" + std::to_string(i), level)) << i;
        EXPECT_EQ(CLog::kWarning, level);
    }
}

class PerfConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logtest::UsePrivateHome(logtest::MakeScratchFolder());
        ::setenv("PERF_LOGGER", "1", 1);
    }
    void TearDown() override { ::unsetenv("PERF_LOGGER"); }
};

/** Adds the "N: " counts of the duration lines of each column name. */
void CountReported(const std::string& report, std::map<std::string, long>& counts)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t bar = line.find("| Avg: ");
        const std::size_t n = line.rfind(", N: ");
        if (bar == std::string::npos || n == std::string::npos || line.find('%') != std::string::npos)
            continue;
        std::string name = line.substr(0, bar);
        name.erase(name.find_last_not_of(' ') + 1);
        counts[name] += std::stol(line.substr(n + 5));
    }
}

TEST_F(PerfConcurrencyTest, NoDurationIsLostAcrossReports)
{
    std::unique_ptr<PerfLogger::MeasureSet> set;
    {
        const CRefCountedSingleton<PerfLogger>::Ref ref;
        ref->mReportPeriodMs = 0; // this test takes the reports itself
        set.reset(PerfLogger::AddMeasureSet({"w0", "w1", "w2", "flip"}, PerfLogger::kNanoseconds));
    }
    PerfLogger& logger = *CSingleton<PerfLogger>::GetInstance();

    constexpr int kWriters = 3;
    constexpr int kReports = 40;
    std::atomic<bool> stop{false};
    long adds[kWriters] = {};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (long i = 0; !stop.load(); ++i)
            {
                PerfLogger::AddMeasure(set.get(), w, 1000 + i % 50);
                adds[w] = i + 1;
            }
        });
    threads.emplace_back([&] {
        // A column whose mode changes while it is filled.
        for (int i = 0; !stop.load(); ++i)
        {
            if (i % 64 == 0)
                set->SetReference(3, (i / 64) % 2 == 0 ? 5000 : 0);
            PerfLogger::AddMeasure(set.get(), 3, 4000);
        }
    });
    threads.emplace_back([&] {
        // Sets come and go while reports run.
        while (!stop.load())
        {
            std::unique_ptr<PerfLogger::MeasureSet> extra(PerfLogger::AddMeasureSet({"extra"}, 1));
            PerfLogger::AddMeasure(extra.get(), 0, 10);
        }
    });

    std::map<std::string, long> counts;
    for (int report = 0; report < kReports; ++report)
        CountReported(logger.ReportOnce(), counts);
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    CountReported(logger.ReportOnce(), counts); // the buffer filled last
    CountReported(logger.ReportOnce(), counts);

    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(adds[w], counts["w" + std::to_string(w)]) << w;
    set.reset();
    EXPECT_FALSE(CSingleton<PerfLogger>::Exists());
}
