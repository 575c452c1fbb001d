// The user-folder list on real files: folders made with mkdir and ln -s, the
// written list read back with jq, hostile list files (broken JSON, wrong
// shapes, numbers and relative paths among the entries) read as safe lists
// with a log line naming the file and the parser's line.

#include "MultiColumnBrowser/MCBUserFolders.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace MCBUserFoldersTest
{
using Quilvane::JuceQuilvaneLib::MCBUserFolders;
namespace fs = std::filesystem;
using testsupport::ShellQuote;

std::string Output(const std::string& command)
{
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (pipe == nullptr)
        return text;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
        text += buffer.data();
    return text;
}

class UserFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = fs::temp_directory_path() / ("mcb_user_folders_" + std::string(info->name()));
        fs::remove_all(mFolder);
        ASSERT_EQ(testsupport::RunCommand("mkdir -p " + ShellQuote((mFolder / "Drums/Kicks").string()) + " " +
                                          ShellQuote((mFolder / "Outside").string()) + " && ln -s " +
                                          ShellQuote((mFolder / "Outside").string()) + " " +
                                          ShellQuote((mFolder / "Link").string())),
                  0);
        mListFile = mFolder / "data/user-folders.json";
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Jq(const std::string& filter)
    {
        return Output("jq -c " + ShellQuote(filter) + " " + ShellQuote(mListFile.string()) + " 2>&1");
    }
    void WriteList(const std::string& text)
    {
        fs::create_directories(mListFile.parent_path());
        std::ofstream(mListFile, std::ios::binary) << text;
    }

    fs::path mFolder;
    fs::path mListFile;
};

TEST_F(UserFolders, AFolderIsListedOnceAbsoluteAndResolved)
{
    SKIP_WITHOUT_TOOL("jq");
    MCBUserFolders list(mListFile, "user-folders.json");
    const std::string drums = (mFolder / "Drums").string();
    EXPECT_EQ(list.Add(drums), MCBUserFolders::AddResult::Added);
    EXPECT_EQ(list.Add(drums + "/"), MCBUserFolders::AddResult::AlreadyListed);
    EXPECT_EQ(list.Add(drums + "/Kicks/.."), MCBUserFolders::AddResult::AlreadyListed);
    EXPECT_EQ(list.Add((mFolder / "Link").string()), MCBUserFolders::AddResult::Added); // stored as its target
    EXPECT_EQ(Jq(R"(.["user-folders"])"), "[\"" + drums + "\",\"" + (mFolder / "Outside").string() + "\"]\n");

    // A relative path is stored absolute.
    const fs::path before = fs::current_path();
    fs::current_path(mFolder / "Drums");
    EXPECT_EQ(list.Add("Kicks"), MCBUserFolders::AddResult::Added);
    fs::current_path(before);
    EXPECT_EQ(Jq(R"(.["user-folders"][2])"), "\"" + (mFolder / "Drums/Kicks").string() + "\"\n");

    // Read back by another list over the same file.
    MCBUserFolders other(mListFile, "user-folders.json");
    other.Read();
    EXPECT_EQ(other.GetFolders(), list.GetFolders());
}

TEST_F(UserFolders, RemovingAnEntryLeavesTheFolderOnDisk)
{
    SKIP_WITHOUT_TOOL("jq");
    MCBUserFolders list(mListFile, "user-folders.json");
    const std::string drums = (mFolder / "Drums").string();
    ASSERT_EQ(list.Add(drums), MCBUserFolders::AddResult::Added);
    EXPECT_TRUE(list.Remove(drums + "//"));
    EXPECT_EQ(Jq(R"(.["user-folders"])"), "[]\n");
    EXPECT_EQ(testsupport::RunCommand("test -d " + ShellQuote(drums + "/Kicks")), 0);
}

TEST_F(UserFolders, UnresolvablePathsChangeNothing)
{
    MCBUserFolders list(mListFile, "user-folders.json");
    ASSERT_EQ(list.Add((mFolder / "Drums").string()), MCBUserFolders::AddResult::Added);
    const std::string missing = (mFolder / "Gone").string();
    const std::string file = (mFolder / "notes.txt").string();
    std::ofstream(file) << "x";
    for (const std::string& path : {missing, file, std::string(), std::string("a\0b", 3)})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(list.Add(path), MCBUserFolders::AddResult::Unresolvable);
        EXPECT_FALSE(list.Remove(path));
    }
    EXPECT_EQ(list.GetFolders().size(), 1u);
    // An entry whose folder went away stays: removing it cannot resolve it.
    fs::remove_all(mFolder / "Drums");
    EXPECT_FALSE(list.Remove((mFolder / "Drums").string()));
    list.Read();
    EXPECT_EQ(list.GetFolders().size(), 1u);
}

TEST_F(UserFolders, HostileListFilesGiveSafeListsAndSayWhere)
{
    testsupport::LogLinesCapture log({"gui"});
    struct Case
    {
        const char* text;
        std::vector<std::string> folders;
        const char* logged; // nullptr for no line
    };
    const std::vector<Case> cases = {
        {"{\"user-folders\": [\"/a\", \"/b\"]}", {"/a", "/b"}, nullptr},
        {"{\n\"user-folders\": [\"/a\",\n  }\n", {}, "(3:3: error"},
        {"", {}, nullptr},
        {"[\"/a\"]", {}, "holds no \"user-folders\" array"},
        {"{\"user-folders\": \"/a\"}", {}, "holds no \"user-folders\" array"},
        {"{\"other\": [\"/a\"]}", {}, "holds no \"user-folders\" array"},
        {"{\"user-folders\": [1, {\"x\": \"/c\"}, null, \"/a\", [\"/d\"]], \"more\": 2}", {"/a"}, nullptr},
        {"{\"user-folders\": [\"../../etc\", \"\", \"relative/x\", \"/ok\"]}", {"/ok"}, "is not absolute"},
        {"{\"user-folders\": [\"\\u0000/x\"]}", {}, nullptr},
        {"\xff\xfe{{{{", {}, "is not valid JSON"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteList(c.text);
        log.Clear();
        MCBUserFolders list(mListFile, "user-folders.json");
        list.Read();
        EXPECT_EQ(list.GetFolders(), c.folders);
        if (c.logged != nullptr && log.Active())
        {
            const std::vector<std::string> lines = log.LinesWith(c.logged);
            ASSERT_EQ(lines.size(), c.logged == std::string("is not absolute") ? 3u : 1u);
            EXPECT_NE(lines.front().find(mListFile.string()), std::string::npos) << lines.front();
        }
    }
    // Deeply nested brackets do not bring the reader down (the parser recurses).
    for (const std::string& open : {std::string("["), std::string("{\"user-folders\":")})
    {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += open;
        WriteList(text);
        log.Clear();
        MCBUserFolders deep(mListFile, "user-folders.json");
        deep.Read();
        EXPECT_TRUE(deep.GetFolders().empty());
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("nests deeper than").size(), 1u);
        }
    }
    // Brackets inside strings are text.
    WriteList("{\"user-folders\": [\"/" + std::string(1000, '[') + "\\\"\"]}");
    MCBUserFolders quoted(mListFile, "user-folders.json");
    quoted.Read();
    EXPECT_EQ(quoted.GetFolders(), std::vector<std::string>{"/" + std::string(1000, '[') + "\""});
}

TEST_F(UserFolders, AListFileThatCannotBeWrittenIsReported)
{
    testsupport::LogLinesCapture log({"gui"});
    fs::create_directories(mListFile); // a folder where the file should be
    MCBUserFolders list(mListFile, "user-folders.json");
    EXPECT_EQ(list.Add((mFolder / "Drums").string()), MCBUserFolders::AddResult::Added);
    EXPECT_FALSE(list.Write());
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("Could not open user folder list JSON file user-folders.json for saving").empty());
    }
    MCBUserFolders none({}, "");
    EXPECT_FALSE(none.Write());
}
} // namespace MCBUserFoldersTest
