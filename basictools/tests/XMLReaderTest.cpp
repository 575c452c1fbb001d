#include "CException.h"
#include "XMLReader.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"

#include <gtest/gtest.h>

#include <chrono>

using Quilvane::XMLReader;
using testsupport::WriteFileBytes;

namespace
{
class XMLReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder per test: ctest runs the tests of this program in parallel.
        mFolder = testsupport::FreshScratchFolder(std::string("XMLReader_") +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        REQUIRE_LOG_LINES(mLog);
        mLog.Clear();
    }

    std::string File(const std::string& name, const std::string& content)
    {
        const std::string path = mFolder + "/" + name;
        WriteFileBytes(path, content);
        return path;
    }

    /** The "gui" error lines that hold the text and the path. */
    std::vector<std::string> Logged(const std::string& text, const std::string& path)
    {
        std::vector<std::string> found;
        for (const std::string& line : mLog.LinesWith(text + path))
            if (line.find("| gui") != std::string::npos && line.find("error") != std::string::npos &&
                line.find("XMLReader.cpp:") != std::string::npos && line.find(" [XMLReader] ") != std::string::npos)
                found.push_back(line);
        return found;
    }

    std::string mFolder;
    testsupport::LogLinesCapture mLog{{"gui"}};
};
} // namespace

TEST_F(XMLReaderTest, OpensFileAndKeepsRootAlive)
{
    const std::string path = File(
        "ok.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode title=\"T\"><child a=\"1\"/></rootnode>\n");
    XMLReader reader(path);
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_NE(nullptr, reader.GetRoot());
    EXPECT_STREQ("rootnode", reader.GetRoot()->name());
    // The file may change or go away: the reader holds its own copy of the text.
    WriteFileBytes(path, "");
    const auto* child = reader.GetRoot()->first_node("child");
    ASSERT_NE(nullptr, child);
    EXPECT_STREQ("1", child->first_attribute("a")->value());
    EXPECT_TRUE(mLog.LinesWith("XMLReader").empty());
}

TEST_F(XMLReaderTest, MissingFileIsLoggedAndLeavesReaderClosed)
{
    const std::string path = mFolder + "/absent.xml";
    XMLReader reader(path);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(nullptr, reader.GetRoot());
    EXPECT_EQ(1u, Logged("]  File not found : ", path).size());
}

TEST_F(XMLReaderTest, SpecialEntriesAreSkippedAtOnceAndLeaveReaderClosed)
{
    testsupport::LogLinesCapture files({"file", "gui"});
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        const std::string path = mFolder + "/special.xml";
        testsupport::PlaceSpecialEntry(path, entry);
        files.Clear();
        bool open = true;
        ASSERT_TRUE(testsupport::EndsWithin(std::chrono::seconds(3), [&] { open = XMLReader(path).IsOpen(); }, {path}))
            << NameOf(entry);
        EXPECT_FALSE(open) << NameOf(entry);
        // Found, and skipped by the reader.
        EXPECT_EQ(files.LinesWith("]  File not found : " + path).size(), 0u) << NameOf(entry);
        EXPECT_EQ(files.LinesWith("Skipped " + path + ": ").size(), 1u) << NameOf(entry);
        EXPECT_EQ(files.LinesWith("]  Error on opening XML file : " + path).size(), 1u) << NameOf(entry);
    }
}

TEST_F(XMLReaderTest, FilesWithoutRootnodeAreLoggedAndLeaveReaderClosed)
{
    const struct
    {
        const char* name;
        const char* content;
    } cases[] = {
        {"other.xml", "<other><rootnode/></other>"},
        {"case.xml", "<RootNode/>"},
        {"empty.xml", ""},
    };
    for (const auto& c : cases)
    {
        const std::string path = File(c.name, c.content);
        XMLReader reader(path);
        EXPECT_FALSE(reader.IsOpen()) << c.name;
        EXPECT_EQ(nullptr, reader.GetRoot()) << c.name;
        EXPECT_EQ(1u, Logged("]  Error on opening XML file : ", path).size()) << c.name;
    }
}

TEST_F(XMLReaderTest, ParseErrorLeavesConstructorWithFileName)
{
    const std::string path = File("broken.xml", "<rootnode><a b=\"1></rootnode>");
    try
    {
        XMLReader reader(path);
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        const std::string text = error.what();
        EXPECT_EQ(0u, text.find("Failed to parse file: " + path + "\nwith message: \"")) << text;
    }
}

TEST_F(XMLReaderTest, ReadsInDefaultModeSoMismatchedClosingTagsPass)
{
    XMLReader reader(File("loose.xml", "<rootnode><a></b></rootnode>"));
    EXPECT_TRUE(reader.IsOpen());
}
