// Opening processor libraries: stand-in libraries are compiled by the test with
// the system's compiler, then loaded through LoadProcessorLibrary.

#include "Processing/ProcessorLibrary.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <memory>

using namespace Quilvane::WrapperLib;
using Quilvane::DynamicLibrary;

namespace
{
/** Compiles the stand-in library with the macros into the scratch folder;
    empty when it cannot be built. */
std::string BuildFakeLibrary(const std::string& name, const std::string& defines)
{
    const std::string folder = testsupport::ScratchRoot() + "/libraries";
    const std::string output = folder + "/lib" + name + ".so";
    const std::string command =
        "mkdir -p " + testsupport::ShellQuote(folder) + " && c++ -std=c++17 -shared -fPIC " + "-I" +
        testsupport::ShellQuote(std::string(ORVELLA_SOURCE_DIR) + "/processorsdk/include") + " " + defines + " " +
        testsupport::ShellQuote(std::string(ORVELLA_TEST_DATA_DIR) + "/FakeProcessorLibrary.cpp") + " -o " +
        testsupport::ShellQuote(output);
    return testsupport::RunCommand(command) == 0 ? output : std::string();
}

/** How many factories the loaded library at `path` holds. */
int LiveFactories(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return -1;
    auto count = reinterpret_cast<int (*)()>(::dlsym(handle, "FakeLiveFactories"));
    const int live = count != nullptr ? count() : -1;
    ::dlclose(handle);
    return live;
}

bool IsOpen(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

class ProcessorLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_TOOL("c++"); }

    /** Builds a stand-in library and loads it through mLibrary. */
    ProcessorFactories BuildAndLoad(const std::string& name, const std::string& defines)
    {
        mPath = BuildFakeLibrary(name, defines);
        EXPECT_FALSE(mPath.empty());
        return mPath.empty() ? ProcessorFactories{} : LoadProcessorLibrary(mLibrary, mPath);
    }

    DynamicLibrary mLibrary;
    std::string mPath;

    testsupport::LogLinesCapture mLog{{"process"}};
};

TEST_F(ProcessorLibraryTest, ALibraryWithoutPreProcessorGivesItsFactory)
{
    const ProcessorFactories factories = BuildAndLoad("fakeplain", "");
    const std::string& path = mPath;
    EXPECT_EQ(nullptr, factories.first);
    ASSERT_NE(nullptr, factories.second);
    EXPECT_EQ("9.8.7.6543", GetFactoryVersion(*factories.second));
    EXPECT_EQ("Fake Vendor", GetFactoryVendor(*factories.second));
    EXPECT_EQ("FakeEngine", GetFactoryName(*factories.second));
    EXPECT_EQ(1, LiveFactories(path));
    delete factories.second;
    EXPECT_EQ(0, LiveFactories(path));

    if (mLog.Active())
    {
        EXPECT_EQ(1u, mLog.LinesWith("Loading PlugIn " + path + "...").size());
        EXPECT_EQ(1u, mLog.LinesWith("| Loaded.").size());
        EXPECT_EQ(1u, mLog.LinesWith("Factory Create Ptr found.").size());
        EXPECT_EQ(1u, mLog.LinesWith("| Factory loaded").size());
        EXPECT_EQ(1u, mLog.LinesWith(" -- Version : 9.8.7.6543").size());
        EXPECT_EQ(1u, mLog.LinesWith(" -- Vendor  : Fake Vendor").size());
        EXPECT_EQ(1u, mLog.LinesWith(" -- Name    : FakeEngine").size());
    }
}

TEST_F(ProcessorLibraryTest, APreProcessorFactoryComesFirst)
{
    const ProcessorFactories factories = BuildAndLoad("fakepre", "-DFAKE_PRE");
    ASSERT_NE(nullptr, factories.first);
    ASSERT_NE(nullptr, factories.second);
    EXPECT_EQ("FakePreProcessor", GetFactoryName(*factories.first));
    EXPECT_EQ("FakeEngine", GetFactoryName(*factories.second));
    delete factories.first;
    delete factories.second;
}

TEST_F(ProcessorLibraryTest, ANullFactoryDestroysThePreProcessorFactory)
{
    const ProcessorFactories factories = BuildAndLoad("fakenull", "-DFAKE_PRE -DFAKE_NULL_FACTORY");
    EXPECT_EQ(nullptr, factories.first);
    EXPECT_EQ(nullptr, factories.second);
    // The library stays open; the pre-processor factory it made is gone.
    EXPECT_TRUE(mLibrary.IsLoaded());
    EXPECT_EQ(0, LiveFactories(mPath));
    if (mLog.Active())
    {
        EXPECT_EQ(1u, mLog.LinesWith("ERROR : Factory could not be created").size());
    }
}

TEST_F(ProcessorLibraryTest, AMissingEntryIsReportedWithTheLoadersText)
{
    const ProcessorFactories factories = BuildAndLoad("fakenoentry", "-DFAKE_NO_ENTRY");
    EXPECT_EQ(nullptr, factories.first);
    EXPECT_EQ(nullptr, factories.second);
    if (mLog.Active())
    {
        const auto lines = mLog.LinesWith("Factory Create Error : ");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("GetProcessorFactory")) << lines[0];
    }
}

TEST_F(ProcessorLibraryTest, AMissingOrBrokenFileIsNeverHandedToTheLoader)
{
    DynamicLibrary library;
    const std::string missing = testsupport::ScratchRoot() + "/nothing/libmissing.so";
    ProcessorFactories factories = LoadProcessorLibrary(library, missing);
    EXPECT_EQ(nullptr, factories.second);
    EXPECT_FALSE(library.IsLoaded());

    const std::string broken = testsupport::FreshScratchFolder("broken") + "/libbroken.so";
    testsupport::WriteFileBytes(broken, "not a library");
    factories = LoadProcessorLibrary(library, broken);
    EXPECT_EQ(nullptr, factories.second);
    if (mLog.Active())
    {
        EXPECT_EQ(1u, mLog.LinesWith("Library not found - Path = " + missing).size());
        const auto lines = mLog.LinesWith("Library not loaded - Path = " + broken + " Error : ");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("libbroken.so")) << lines[0];
    }
}

TEST_F(ProcessorLibraryTest, ARelativePathIsRefusedEvenWhenTheCurrentFolderHoldsTheLibrary)
{
    const std::string path = BuildFakeLibrary("fakerelative", "");
    ASSERT_FALSE(path.empty());
    char saved[4096];
    ASSERT_NE(nullptr, ::getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, ::chdir((testsupport::ScratchRoot() + "/libraries").c_str()));
    DynamicLibrary library;
    const ProcessorFactories bare = LoadProcessorLibrary(library, "libfakerelative.so");
    const ProcessorFactories dotted = LoadProcessorLibrary(library, "./libfakerelative.so");
    ASSERT_EQ(0, ::chdir(saved));
    EXPECT_EQ(nullptr, bare.second);
    EXPECT_EQ(nullptr, dotted.second);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(IsOpen(path));
    if (mLog.Active())
    {
        EXPECT_EQ(1u, mLog.LinesWith("Library not found - Path = libfakerelative.so").size());
    }
}

TEST_F(ProcessorLibraryTest, ASecondLoadThroughOneHandleClosesTheFirstLibrary)
{
    const std::string first = BuildFakeLibrary("fakefirst", "-DFAKE_NAME='\"First\"'");
    const std::string second = BuildFakeLibrary("fakesecond", "-DFAKE_NAME='\"Second\"'");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    DynamicLibrary library;
    ProcessorFactories factories = LoadProcessorLibrary(library, first);
    ASSERT_NE(nullptr, factories.second);
    EXPECT_EQ("First", GetFactoryName(*factories.second));
    delete factories.second;
    EXPECT_TRUE(IsOpen(first));

    factories = LoadProcessorLibrary(library, second);
    ASSERT_NE(nullptr, factories.second);
    EXPECT_EQ("Second", GetFactoryName(*factories.second));
    EXPECT_FALSE(IsOpen(first));
    delete factories.second;
}
} // namespace
