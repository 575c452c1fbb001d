#pragma once
// CTest runs each test file's suites in a process of their own, and a file's
// tests count on what a fresh process holds: the product a file installs is
// read once into the process-wide records (the parameter descriptors, the
// processor list, the resource folder), as a plug-in's module reads its one
// contents file, and installing it sets HOME and XDG_DATA_HOME. A test
// program run whole goes from one file's suites to the next in one process:
// there the next file's product would be read into the records of the last
// one (a duplicate processor or parameter name fails its controllers'
// initialize). So at the first suite of every file after the first, what the
// files before it left is put back as a fresh process has it: the
// environment's two folders as the program started with them, and the
// product records freed as the module's unloading frees them (the content
// loader's list of files read and the logger stay: no two files install a
// product of one name). Nothing is freed while
// a controller of an earlier file still lives (that is reported).

#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "VST3/BaseControllerInitFirst.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace controllertest
{
class FreshProcessPerFile : public ::testing::EmptyTestEventListener
{
public:
    FreshProcessPerFile() : mHome(Variable("HOME")), mDataHome(Variable("XDG_DATA_HOME")) {}

    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        if (suite.total_test_count() == 0)
            return;
        const std::string file = suite.GetTestInfo(0)->file();
        const bool first = mFile.empty();
        if (file == mFile)
            return;
        mFile = file;
        if (first)
            return;
        EarlierFile() = true;
        Restore("HOME", mHome);
        Restore("XDG_DATA_HOME", mDataHome);
        if (const std::int32_t living = Quilvane::WrapperLib::BaseControllerInitFirst::GetControllerCount())
        {
            std::fprintf(stderr,
                         "[FreshProcessPerFile] %d controller(s) of an earlier file still live: %s starts "
                         "with the product records they read\n",
                         living, file.c_str());
            return;
        }
        Quilvane::WrapperLib::InstrumentParamDescArray::DestroyInstance();
        Quilvane::WrapperLib::ProcessorDescriptors::DestroyInstance();
        Quilvane::Resources::DestroyInstance();
    }

    /** Whether suites of another test file ran in this process before the current one's
        (the program run whole, not one file a process as CTest runs it). */
    static bool EarlierFileRan() { return EarlierFile(); }

    /** Appends the one listener of the program (at its static initialisation). */
    static bool Install()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessPerFile);
        return true;
    }

private:
    static bool& EarlierFile()
    {
        static bool ran = false;
        return ran;
    }
    static std::optional<std::string> Variable(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    const std::optional<std::string> mHome;
    const std::optional<std::string> mDataHome;
    std::string mFile;
};

/** Every program whose tests install a product has the listener, once. */
inline const bool kFreshProcessPerFile = FreshProcessPerFile::Install();
} // namespace controllertest
