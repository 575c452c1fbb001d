#pragma once
// Switches the process logger's console output on for the given categories and
// collects the lines it writes, so tests can check what code logged.

#include "CLog.h"
#include "ScratchFolder.h"

#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{
class LogLinesCapture : public CLog::Output
{
public:
    /** Loads a configuration that turns console output on (no colours) with the
        categories at level "debug", and attaches this receiver. */
    explicit LogLinesCapture(const std::vector<std::string>& categories)
    {
        // One folder per process: ctest runs the tests of one program in parallel.
        const std::string conf = FreshScratchFolder("logconf-" + std::to_string(::getpid())) + "/log.conf";
        {
            std::ofstream out(conf);
            out << "LogInRelease 1\nLogOutputColors 0\n";
            for (const std::string& category : categories)
                out << category << " debug\n";
        }
        CLog* log = CLog::GetInstance();
        log->LoadConfLocked(conf, false, true);
        log->SetOutput(this);
        mActive = log->IsEnabled(categories.empty() ? "internal" : categories.front(), CLog::kError);
    }

    ~LogLinesCapture() override { CLog::GetInstance()->SetOutput(nullptr); }

    /** False when the logger could not be switched on (tests then skip). */
    bool Active() const { return mActive; }

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    /** The collected lines that contain the text. */
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> found;
        for (const std::string& line : mLines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    bool mActive = false;
};
} // namespace testsupport

/** In a test or a fixture's SetUp: a test whose log capture could not be switched on fails
    under CI (where the logger must work) and is skipped elsewhere. */
#define REQUIRE_LOG_LINES(capture)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(capture).Active())                                                                                       \
        {                                                                                                              \
            if (std::getenv("CI") != nullptr)                                                                          \
                FAIL() << "the logger could not be switched on";                                                       \
            GTEST_SKIP() << "the logger could not be switched on";                                                     \
        }                                                                                                              \
    } while (false)
