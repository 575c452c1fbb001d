#include "Resources.h"
#include "stlutils.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using Quilvane::Resources;
namespace fs = std::filesystem;

namespace
{
void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

/** Runs the body with the current folder changed, restoring it after. */
template <class Body>
void InFolder(const std::string& folder, Body&& body)
{
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    body();
    fs::current_path(previous);
}

/** A working copy with a bundle built in build/Release, and HOME/XDG_DATA_HOME
    pointing into the scratch folder:
      <root>/outer/repo/work/build/Release/Prod.vst3/Contents/x86_64-linux/Prod.so  (the module)
      <root>/home/.local/share/Quilvane/...                              (program data) */
class ResourcesTree : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        mRoot = testsupport::FreshScratchFolder(std::string("Resources_") + info->name());
        mHome = mRoot + "/home";
        mProgramData = mHome + "/.local/share";
        fs::create_directories(mProgramData);
        ::setenv("HOME", mHome.c_str(), 1);
        ::setenv("XDG_DATA_HOME", mProgramData.c_str(), 1);

        mWork = mRoot + "/outer/repo/work";
        mBundle = mWork + "/build/Release/Prod.vst3";
        mModule = mBundle + "/Contents/x86_64-linux/Prod.so";
        mCwd = mRoot + "/cwd";
        fs::create_directories(mCwd);
        fs::create_directories(mWork);
    }

    /** The search list, in order, for the module `mModule`. */
    std::vector<std::string> ExpectedSearchList() const
    {
        const std::string p1 = mBundle + "/Contents/x86_64-linux";
        const std::string p2 = mBundle + "/Contents";
        const std::string p4 = mWork + "/build/Release";
        const std::string product = mProgramData + "/Quilvane/Prod/";
        return {p1 + "/",
                p1 + "/resources/",
                p4 + "/",
                p4 + "/resources/",
                p2 + "/Resources/",
                p2 + "/Resources/resources/",
                mWork + "/data/resources/",
                mBundle + "/data/resources/",
                product,
                product + "resources/"};
    }

    std::string mRoot, mHome, mProgramData, mWork, mBundle, mModule, mCwd;
};
} // namespace

TEST_F(ResourcesTree, SearchListOrderAndNothingFromCurrentFolder)
{
    Resources resources(mModule);
    const std::vector<std::string> folders = ExpectedSearchList();
    for (const std::string& folder : folders)
        Touch(folder + "probe.txt");
    Touch(mCwd + "/probe.txt");

    InFolder(mCwd, [&] {
        for (const std::string& folder : folders)
        {
            std::string path;
            ASSERT_TRUE(resources.FindFile("probe.txt", path, true, true)) << folder;
            EXPECT_EQ(folder + "probe.txt", path);
            fs::remove(path);
        }
        // Only the copy in the host's current folder is left: it is never used.
        std::string path = "unchanged";
        EXPECT_FALSE(resources.FindFile("probe.txt", path, true, true));
        EXPECT_EQ("unchanged", path);
    });
}

TEST_F(ResourcesTree, ALookupBeforeTheResourcesFolderIsSetIsNoError)
{
    // The product's own files are found this way at start-up, and with them
    // the resources folder.
    testsupport::LogLinesCapture log({"description"});
    REQUIRE_LOG_LINES(log);
    Resources resources(mModule);
    Touch(ExpectedSearchList().front() + "Prod.xml");
    std::string path;
    ASSERT_TRUE(resources.FindFile("Prod.xml", path, true, false));
    EXPECT_EQ(ExpectedSearchList().front() + "Prod.xml", path);
    EXPECT_TRUE(log.LinesWith("| error").empty()) << log.LinesWith("| error").front();
    // Asking for the folder itself before it is set is one.
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    EXPECT_EQ(log.LinesWith("Resources Folder not yet defined").size(), 1u);
}

TEST_F(ResourcesTree, ResourcesFolderIsSearchedFirst)
{
    Resources resources(mModule);
    const std::string own = mRoot + "/contents";
    Touch(own + "/skin.xml");
    Touch(ExpectedSearchList().front() + "skin.xml");

    resources.SetResourcesFolder(own); // "/" is appended
    EXPECT_EQ(own + "/", resources.GetResourcesFolder());
    std::string path;
    ASSERT_TRUE(resources.FindFile("skin.xml", path, false, true));
    EXPECT_EQ(own + "/skin.xml", path);
}

TEST_F(ResourcesTree, AddedFoldersGoFirstLatestFirstWithoutDuplicates)
{
    Resources resources(mModule);
    const std::string a = mRoot + "/a", b = mRoot + "/b";
    for (const std::string& folder : {a, b, ExpectedSearchList().front()})
        Touch(folder + "/probe.txt");

    resources.AddNewResourcesPath(a);
    resources.AddNewResourcesPath(b);
    resources.AddNewResourcesPath(a + "/"); // the same folder again moves it to the front
    EXPECT_EQ(a + "/", resources.GetResourcesFolder());

    const std::string order[] = {a + "/", b + "/", ExpectedSearchList().front()};
    for (const std::string& folder : order)
    {
        std::string path;
        ASSERT_TRUE(resources.FindFile("probe.txt", path, false, true)) << folder;
        EXPECT_EQ(folder + "probe.txt", path);
        fs::remove(path);
    }

    // An empty folder changes nothing.
    resources.AddNewResourcesPath("");
    EXPECT_EQ(a + "/", resources.GetResourcesFolder());
}

TEST_F(ResourcesTree, AbsoluteAndTildeNames)
{
    Resources resources(mModule);
    const std::string file = mRoot + "/elsewhere/log.conf";
    Touch(file);
    Touch(ExpectedSearchList().front() + "elsewhere/log.conf");

    std::string path;
    ASSERT_TRUE(resources.FindFile(file, path, true, true));
    EXPECT_EQ(file, path); // never combined with a folder
    EXPECT_FALSE(resources.FindFile(mRoot + "/elsewhere/missing.conf", path, true, true));

    // "~" is not expanded, and a name taken as it stands would be looked up
    // in the current folder: such names are not found.
    fs::create_directories(mCwd + "/~");
    Touch(mCwd + "/~/x.conf");
    Touch(mHome + "/x.conf");
    InFolder(mCwd, [&] { EXPECT_FALSE(resources.FindFile("~/x.conf", path, true, true)); });
}

TEST_F(ResourcesTree, FindFileInFoldersReportsTheFolder)
{
    Resources resources(mModule);
    const std::string one = mRoot + "/one/", two = mRoot + "/two/";
    Touch(two + "sub/data.bin");
    Touch(mCwd + "/sub/data.bin");

    std::string folder = "unchanged";
    EXPECT_TRUE(resources.FindFileInFolders("sub/data.bin", folder, false, mRoot + "/none/", {one, two}, true));
    EXPECT_EQ(two, folder);

    EXPECT_TRUE(resources.FindFileInFolders("sub/data.bin", folder, false, two, {one}, true));
    EXPECT_EQ(two, folder);

    // Empty or relative folders would mean the host's current folder: skipped.
    InFolder(mCwd, [&] {
        folder = "unchanged";
        EXPECT_FALSE(resources.FindFileInFolders("sub/data.bin", folder, false, "", {"", "./", one}, true));
        EXPECT_EQ("unchanged", folder);
    });

    // A folder counts as found too.
    EXPECT_TRUE(resources.FindFileInFolders("sub", folder, false, "", {one, two}, true));
    EXPECT_EQ(two, folder);
}

TEST_F(ResourcesTree, RenamedProductKeepsItsNewProgramDataFolder)
{
    Resources resources(mWork + "/build/Release/Patchwell 3.vst3/Contents/x86_64-linux/Patchwell 3.so");
    const std::string product = mProgramData + "/Quilvane/Patchwell 4/";
    Touch(product + "a.txt");
    Touch(product + "resources/b.txt");
    Touch(mProgramData + "/Quilvane/Patchwell 3/c.txt");

    std::string path;
    ASSERT_TRUE(resources.FindFile("a.txt", path, false, true));
    EXPECT_EQ(product + "a.txt", path);
    ASSERT_TRUE(resources.FindFile("b.txt", path, false, true));
    EXPECT_EQ(product + "resources/b.txt", path);
    EXPECT_FALSE(resources.FindFile("c.txt", path, false, true));
}

TEST_F(ResourcesTree, WorkingCopyFolderTable)
{
    const std::pair<std::string, std::string> cases[] = {
        {mModule, mWork},                                                 // bundle two levels below the root
        {mWork + "/data/libsynth.so", mWork},                             // module in the root's "data" folder
        {mWork + "/build/Debug/tool", mWork},                             // plain program in build/Debug
        {mWork + "/data/Prod.vst3/Contents/x86_64-linux/Prod.so", mWork}, // bundle inside "data"
    };
    for (const auto& [module, expected] : cases)
        EXPECT_EQ(expected, Resources(module).GetWorkingCopyFolder()) << module;
}

TEST_F(ResourcesTree, SharedFolderPrefersTheWorkingCopy)
{
    Resources resources(mModule);
    try
    {
        resources.GetSharedFolder();
        FAIL() << "no Shared folder exists yet";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("ERROR : unable to find Shared folder", e.what());
    }

    fs::create_directories(mProgramData + "/Quilvane/Shared");
    EXPECT_EQ(mProgramData + "/Quilvane/Shared/", resources.GetSharedFolder());
    EXPECT_EQ(mProgramData + "/Quilvane/Shared//images/qz8_images/packs", resources.GetPackImagesFolder());

    fs::create_directories(mWork + "/data/Shared");
    EXPECT_EQ(mWork + "/data/Shared/", resources.GetSharedFolder());
}

TEST_F(ResourcesTree, LibraryLookupOrder)
{
    Resources resources(mModule);
    const std::string name = "libsndfile-2";
    const std::string file = name + ".so";

    // Only in the host's current folder: not found.
    Touch(mCwd + "/" + file);
    Touch(mCwd + "/Shared/" + file);
    InFolder(mCwd, [&] {
        try
        {
            resources.FindLibrary(name);
            FAIL() << "found a library in the current folder";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ("ERROR : unable to find libsndfile-2 folder", e.what());
        }
        EXPECT_EQ("", resources.FindLibraryIfInstalled(name));
    });

    // Candidates from last to first: each newly created one wins.
    const std::string installed = mProgramData + "/Quilvane/Shared";
    Touch(installed + "/" + file);
    EXPECT_EQ(installed, resources.GetLibraryFolder(name));
    EXPECT_EQ(installed + "/" + file, resources.FindLibrary(name));
    EXPECT_EQ(installed + "/" + file, resources.FindLibraryIfInstalled(name));

    Touch(mRoot + "/outer/Shared/" + file); // working copy + "/../../Shared/"
    EXPECT_EQ(mWork + "/../../Shared", resources.GetLibraryFolder(name));

    Touch(mWork + "/Shared/" + file);
    EXPECT_EQ(mWork + "/Shared", resources.GetLibraryFolder(name));

    Touch(mWork + "/data/Shared/" + file);
    EXPECT_EQ(mWork + "/data/Shared", resources.GetLibraryFolder(name));
    EXPECT_EQ(mWork + "/data/Shared/" + file, resources.FindLibrary(name));
    EXPECT_EQ(mWork + "/data/Shared/" + file, resources.FindLibraryIfInstalled(name));
}

TEST_F(ResourcesTree, LibraryLookupWithResourcesFolder)
{
    Resources resources(mModule);
    const std::string file = "libparvolt.so";
    const std::string contents = mRoot + "/install/Prod/contents";
    fs::create_directories(contents);
    resources.SetResourcesFolder(contents);

    Touch(mWork + "/data/Shared/" + file); // not a candidate once a resources folder is set
    Touch(mRoot + "/install/Shared/" + file);
    EXPECT_EQ(contents + "/../../Shared", resources.GetLibraryFolder("libparvolt"));

    Touch(mRoot + "/install/Prod/Shared/" + file);
    EXPECT_EQ(contents + "/../Shared", resources.GetLibraryFolder("libparvolt"));
    EXPECT_EQ(contents + "/../Shared/" + file, resources.FindLibrary("libparvolt"));
    EXPECT_EQ(contents + "/../Shared/" + file, resources.FindLibraryIfInstalled("libparvolt"));
}

TEST(Resources, DataRootTable)
{
    struct Case
    {
        std::string file;
        bool inData;
        std::string folder;
    };
    const Case cases[] = {
        {"/work/data/presets.xml", true, "/work"},
        {"/work/data/", false, "/work"}, // the folder "data" itself lies in "work"
        {"/work/other/presets.xml", false, "/work/other"},
        {"/work/database/x.xml", false, "/work/database"},
        {"/data/x.xml", true, ""},
        {"x.xml", false, ""},
    };
    Resources resources("/nowhere/module.so");
    for (const Case& c : cases)
    {
        std::string folder = "unchanged";
        EXPECT_EQ(c.inData, resources.GetDataRoot(c.file, folder)) << c.file;
        EXPECT_EQ(c.folder, folder) << c.file;
    }
}

TEST(Resources, TestModuleChecks)
{
    const std::tuple<std::string, bool, bool> cases[] = {
        {"/x/jucequilvanelibtests", true, false},
        {"/x/libjucequilvanelibtests.so", true, false},
        {"/x/wrapperlibtests", false, true},
        {"/x/libwrapperlibtests.so", false, true},
        {"/x/Orvella.vst3/Contents/x86_64-linux/Orvella.so", false, false},
        {"/x/wrapperlibtests2.so", false, false},
    };
    for (const auto& [module, juce, wrapper] : cases)
    {
        Resources resources(module);
        EXPECT_EQ(juce, resources.IsJuceLibTestModule()) << module;
        EXPECT_EQ(wrapper, resources.IsWrapperLibTestModule()) << module;
    }
}

TEST(Resources, SingletonSearchesBesideThisProgram)
{
    Resources* resources = CSingleton<Resources>::GetInstance();
    ASSERT_NE(nullptr, resources);
    EXPECT_EQ(resources, CSingleton<Resources>::GetInstance());

    // The first search folder is the folder of the module holding the code:
    // here the test program itself.
    const std::string self = Quilvane::stlutils::GetModulePath();
    std::string path;
    ASSERT_TRUE(resources->FindFile(Quilvane::stlutils::GetFileName(self), path, false, true));
    EXPECT_EQ(self, path);
}

TEST_F(ResourcesTree, ConcurrentAddsAndLookupsStayConsistent)
{
    Resources resources(mModule);
    const std::string added = mRoot + "/added/";
    Touch(ExpectedSearchList().front() + "probe.txt");
    Touch(added + "probe.txt");

    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            resources.AddNewResourcesPath(added);
    });
    for (int i = 0; i < 200; ++i)
    {
        std::string path;
        ASSERT_TRUE(resources.FindFile("probe.txt", path, false, true));
        EXPECT_TRUE(path == added + "probe.txt" || path == ExpectedSearchList().front() + "probe.txt") << path;
    }
    writer.join();
    std::string path;
    ASSERT_TRUE(resources.FindFile("probe.txt", path, false, true));
    EXPECT_EQ(added + "probe.txt", path);
}
