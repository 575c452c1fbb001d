#pragma once
// Helpers of the logger tests: a scratch folder, a private HOME, capture of
// standard output (file descriptor 1) and a fresh logger per test.

#include "CLog.h"
#include "ScratchFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace logtest
{
/** The tests' scratch folder (one per test process). */
inline const std::string& ScratchRoot()
{
    return testsupport::ScratchRoot();
}

/** An empty folder of its own for the current test. */
inline std::string MakeScratchFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "scratch";
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::string folder = ScratchRoot() + "/" + name;
    const std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return folder;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

/** Sends file descriptor 1 into a file until Finish (or destruction). */
class StdoutCapture
{
public:
    explicit StdoutCapture(std::string path) : mPath(std::move(path))
    {
        std::cout.flush();
        std::fflush(stdout);
        mSaved = ::dup(STDOUT_FILENO);
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture() { Finish(); }

    /** Gives standard output back; returns what was written meanwhile. */
    std::string Finish()
    {
        if (mSaved >= 0)
        {
            std::cout.flush();
            std::fflush(stdout);
            ::dup2(mSaved, STDOUT_FILENO);
            ::close(mSaved);
            mSaved = -1;
        }
        return ReadText(mPath);
    }

private:
    std::string mPath;
    int mSaved = -1;
};

/** Points HOME and the XDG folders into `folder`, so lookups never see the
    user's own files and nothing is written outside the scratch folder.
    Returns the new HOME. */
inline std::string UsePrivateHome(const std::string& folder)
{
    const std::string home = folder + "/home";
    ::mkdir(home.c_str(), 0755);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    return home;
}

/** A fresh logger and a private HOME / XDG folders inside the scratch folder. */
class LogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = MakeScratchFolder();
        mHome = UsePrivateHome(mFolder);
        CSingleton<CLog>::DestroyInstance();
    }

    void TearDown() override { CSingleton<CLog>::DestroyInstance(); }

    CLog& Log() { return *CLog::GetInstance(); }

    /** Loads a configuration text through a file; returns what the load printed.
        Only for configurations that open no log file: a capture must end after
        the logger gives standard output back, not before. */
    std::string Load(const std::string& text, bool verbose = false, const std::string& outputName = "")
    {
        StdoutCapture capture(mFolder + "/load.out");
        LoadUncaptured(text, verbose, outputName);
        return capture.Finish();
    }

    /** Loads a configuration text through a file, printing to standard output. */
    void LoadUncaptured(const std::string& text, bool verbose = false, const std::string& outputName = "")
    {
        const std::string path = mFolder + "/test.log.conf";
        WriteText(path, text);
        std::lock_guard<std::mutex> lock(Log().Mutex());
        Log().LoadConf(path, outputName, verbose, true);
    }

    /** Runs `action` and returns what it wrote to standard output. */
    template <class Action>
    std::string Capture(Action&& action)
    {
        StdoutCapture capture(mFolder + "/capture.out");
        action();
        return capture.Finish();
    }

    std::string mFolder;
    std::string mHome;
};
} // namespace logtest
