// The tutorial editor's whole-file work: the import through a stub parsing
// tool (its arguments, a tool that writes nothing, one that hangs, the
// backups), the export of every tutorial with its presets and a zip, and
// folder names that stay unique within one second.

#include "LogLinesCapture.h"
#include "TutoEditorTestFiles.h"
#include "ScratchFolder.h"

#include "Tutorials/editor/TutoEditorFiles.h"

#include <boost/filesystem.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>

namespace TutoEditorFilesTest
{
using namespace Quilvane::JuceQuilvaneLib::TutoEditor;
namespace fs = boost::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using tutoeditortest::ReadAll;
using tutoeditortest::WriteAll;

std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/** The output of a command. */
std::string OutputOf(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe.get()) != nullptr)
        output += buffer;
    return output;
}

class Import : public ::testing::Test
{
protected:
    Import()
    {
        mRoot = testsupport::FreshScratchFolder("tuto-import");
        mInstalled = mRoot + "/installed/gui_xml/tutorials";
        fs::create_directories(mInstalled);
        WriteAll(mInstalled + "/1_Installed.xml", "<rootnode/>");
        mPaths = DefaultImportPaths(mRoot + "/programdata", mRoot + "/user/tutorials");
        fs::create_directories(mPaths.toolFolder);
        WriteAll(mPaths.tokenFile, "{\"secret\": \"do-not-log\"}");
        fs::create_directories(mPaths.tutorialFolder);
        WriteAll(mPaths.tutorialFolder + "/old.xml", "<rootnode><screen title=\"old\"/></rootnode>");
        WriteAll(mPaths.tutorialFolder + "/notes.txt", "not a tutorial");
    }

    /** The stub tool: writes its arguments, one a line, beside itself, then
        runs the body. */
    void MakeTool(const std::string& body)
    {
        WriteAll(mPaths.toolProgram, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + mRoot +
                                         "/arguments\"\n" + body + "\n");
        fs::permissions(mPaths.toolProgram, fs::owner_all);
    }

    ImportResult RunImport(const std::string& id, int limit = 20000)
    {
        return ImportTutorials(id, mPaths, "31-December_08-00-00", limit, [this] { ++mPumps; });
    }

    std::string mRoot;
    std::string mInstalled;
    ImportPaths mPaths;
    int mPumps = 0;
};

TEST_F(Import, TheToolGetsEachArgumentWholeAndItsFilesReplaceTheOldOnes)
{
    MakeTool("printf '<rootnode/>' > \"$4/new.xml\"");
    const std::string installedBefore = OutputOf("cd '" + mInstalled + "' && ls -l && cat *");
    const std::string id = "doc id with spaces \"quoted\" 'single' ; rm -rf / ; $(touch pwned) `x`";
    testsupport::LogLinesCapture log({"TutoEditor", "gui", "common"});
    const ImportResult result = RunImport(id);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Tutorials successfully parsed");
    EXPECT_EQ(ReadAll(mRoot + "/arguments"),
              "-id\n" + id + "\n-o\n" + mPaths.tutorialFolder + "\n-token\n" + mPaths.tokenFile + "\n");
    EXPECT_FALSE(fs::exists(mPaths.toolFolder + "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    // The old tutorial went to the backup; the other file stays.
    EXPECT_THAT(FileNames(mPaths.tutorialFolder), ElementsAre("new.xml", "notes.txt"));
    EXPECT_EQ(result.backupFolder, mRoot + "/user/tutorials_backup_31-December_08-00-00");
    EXPECT_THAT(FileNames(result.backupFolder), ElementsAre("old.xml"));
    // The installed tutorials are not written; the token's content is never logged.
    EXPECT_EQ(OutputOf("cd '" + mInstalled + "' && ls -l && cat *"), installedBefore);
    EXPECT_THAT(log.LinesWith("do-not-log"), IsEmpty());
}

TEST_F(Import, AToolThatWritesNoTutorialLeavesTheOldOnesInPlace)
{
    const std::vector<std::pair<const char*, const char*>> tools{
        {"nothing", "true"},
        {"another kind of file", "printf x > \"$4/stray.json\""},
        {"a failing tool", "exit 3"},
    };
    for (const auto& [name, body] : tools)
    {
        SCOPED_TRACE(name);
        MakeTool(body);
        const std::string old = ReadAll(mPaths.tutorialFolder + "/old.xml");
        const ImportResult result = RunImport("id");
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "Error parsing the tutorial, no file were generated. Check the Tuto ID.");
        EXPECT_EQ(ReadAll(mPaths.tutorialFolder + "/old.xml"), old);
        EXPECT_EQ(result.backupFolder, "");
        EXPECT_FALSE(fs::exists(mRoot + "/user/tutorials_backup_31-December_08-00-00"));
    }
}

TEST_F(Import, AToolThatHangsIsStoppedAtTheLimitWhileTheGuiRuns)
{
    MakeTool("printf '<rootnode/>' > \"$4/partial.xml\"\nexec sleep 60");
    const ImportResult result = RunImport("id", 300);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Error parsing the tutorial, the parser did not end in time.");
    EXPECT_GT(mPumps, 0);
    // The previous tutorials are back; the stopped run's file is set aside.
    EXPECT_THAT(FileNames(mPaths.tutorialFolder), ElementsAre("notes.txt", "old.xml"));
    EXPECT_EQ(OutputOf("pgrep -f '^sleep 60$' -P " + std::to_string(::getpid())), "");
}

TEST_F(Import, RefusedCallsKeepTheDialogOpenWithTheirMessage)
{
    EXPECT_EQ(RunImport("").message, "Error parsing the tutorial (internal).");
    fs::remove_all(mPaths.toolFolder);
    const ImportResult missing = RunImport("id");
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message, "The parser hasn't been found in : " + mPaths.toolFolder);
    EXPECT_THAT(FileNames(mPaths.tutorialFolder), ElementsAre("notes.txt", "old.xml"));
    // A tool folder without its program: nothing starts, nothing is lost.
    fs::create_directories(mPaths.toolFolder);
    EXPECT_FALSE(RunImport("id").success);
    EXPECT_THAT(FileNames(mPaths.tutorialFolder), ElementsAre("notes.txt", "old.xml"));
}

TEST_F(Import, TwoImportsInOneSecondKeepTwoBackups)
{
    MakeTool("printf '<rootnode/>' > \"$4/new.xml\"");
    const ImportResult first = RunImport("id");
    const ImportResult second = RunImport("id");
    ASSERT_TRUE(first.success);
    ASSERT_TRUE(second.success);
    EXPECT_NE(first.backupFolder, second.backupFolder);
    EXPECT_THAT(FileNames(first.backupFolder), ElementsAre("old.xml"));
    EXPECT_THAT(FileNames(second.backupFolder), ElementsAre("new.xml"));
}

TEST(ExportAll, WritesTheToursTheirPresetsAndAZipUnzipLists)
{
    const std::string root = testsupport::FreshScratchFolder("tuto-export");
    fs::create_directories(root + "/tours");
    fs::create_directories(root + "/presets");
    fs::create_directories(root + "/chosen");
    WriteAll(root + "/tours/a.xml", "<rootnode/>");
    WriteAll(root + "/tours/b.xml", "<rootnode><screen/></rootnode>");
    WriteAll(root + "/presets/a_Step1", "preset bytes");
    const std::vector<std::pair<std::string, std::string>> files{{root + "/tours/a.xml", "1_A"},
                                                                 {root + "/tours/b.xml", "B"}};
    const std::string first = ExportAllTutorials(root + "/chosen", files, root + "/presets", "03-December_14-05-09");
    const std::string second = ExportAllTutorials(root + "/chosen", files, root + "/presets", "03-December_14-05-09");
    EXPECT_EQ(first, root + "/chosen/export_tutorials_03-December_14-05-09");
    EXPECT_NE(first, second);
    EXPECT_THAT(FileNames(first), ElementsAre("1_A.xml", "B.xml", "presets"));
    EXPECT_EQ(ReadAll(first + "/presets/a_Step1"), "preset bytes");
    if (std::system("command -v unzip > /dev/null") != 0)
    {
        if (std::getenv("CI") != nullptr)
            FAIL() << "unzip is missing";
        GTEST_SKIP() << "unzip is missing";
    }
    const std::string listing = OutputOf("unzip -l '" + first + ".zip'");
    EXPECT_THAT(listing, HasSubstr("1_A.xml"));
    EXPECT_THAT(listing, HasSubstr("presets/a_Step1"));
    EXPECT_EQ(OutputOf("unzip -p '" + first + ".zip' B.xml"), "<rootnode><screen/></rootnode>");
    EXPECT_EQ(std::system(("unzip -tq '" + second + ".zip' > /dev/null").c_str()), 0);
}

TEST(UniqueFolders, EveryCallGetsAFolderOfItsOwn)
{
    const std::string root = testsupport::FreshScratchFolder("tuto-unique");
    std::vector<std::string> folders;
    for (int i = 0; i < 3; ++i)
        folders.push_back(CreateUniqueFolder(root + "/same"));
    EXPECT_THAT(folders, ElementsAre(root + "/same", root + "/same-2", root + "/same-3"));
    WriteAll(root + "/file", "x");
    EXPECT_THROW(CreateUniqueFolder(root + "/file/inside"), fs::filesystem_error);
}
} // namespace TutoEditorFilesTest
