#include "CLog.h"
#include "LogTestSupport.h"
#include "Resources.h"

#include <unistd.h>

#include <stdexcept>
#include <vector>

using logtest::LogFixture;
using logtest::ReadText;
using logtest::WriteText;

namespace
{
const std::string kEsc = "\x1B";

/** Collects the lines handed to an attached output. */
class RecordingOutput : public CLog::Output
{
public:
    void Write(const std::string& line) override { mLines.push_back(line); }
    std::vector<std::string> mLines;
};

struct TextFields
{
    std::string millis, thread, category, level, message;
};

std::string Trimmed(const std::string& text)
{
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

/** Splits a text-layout line ("| ms | Ttid | category | level | message\n")
    into its padded fields. */
bool SplitTextLine(const std::string& line, TextFields& fields)
{
    if (line.rfind("| ", 0) != 0 || line.empty() || line.back() != '\n')
        return false;
    std::string* parts[] = {&fields.millis, &fields.thread, &fields.category, &fields.level};
    std::size_t from = 2;
    for (std::string* part : parts)
    {
        const std::size_t bar = line.find(" | ", from);
        if (bar == std::string::npos)
            return false;
        *part = line.substr(from, bar - from);
        from = bar + 3;
    }
    fields.message = line.substr(from, line.size() - 1 - from);
    if (fields.thread.empty() || fields.thread[0] != 'T')
        return false;
    fields.thread.erase(0, 1);
    return AllDigits(Trimmed(fields.millis)) && AllDigits(Trimmed(fields.thread));
}

} // namespace

class CLogTest : public LogFixture
{
protected:
    /** Console on without colours, categories as given. */
    void ConsoleOn(const std::string& extra = "", bool colours = false)
    {
        Load(std::string("LogInRelease 1\nLogOutputColors ") + (colours ? "1" : "0") + "\n" + extra);
    }
};

TEST_F(CLogTest, DefaultsLogNothingAndLeaveTheTableEmpty)
{
    const std::string printed = Capture([&] {
        for (const char* category : {"internal", "gui", "timing", "x"})
        {
            for (int level = CLog::kDebug; level <= CLog::kAssert; ++level)
            {
                EXPECT_FALSE(Log().IsEnabled(category, level)) << category << " " << level;
                CLog::LogParts(category, level, "never ", level);
            }
            int stored = -1;
            EXPECT_FALSE(Log().FindCategoryLevel(category, stored)) << category;
        }
    });
    EXPECT_EQ("", printed);
}

TEST_F(CLogTest, UnknownCategoryGetsWarningOnFirstUse)
{
    ConsoleOn();
    for (int level = CLog::kDebug; level <= CLog::kAssert; ++level)
        EXPECT_EQ(level >= CLog::kWarning, Log().IsEnabled("fresh", level)) << level;
    int stored = -1;
    ASSERT_TRUE(Log().FindCategoryLevel("fresh", stored));
    EXPECT_EQ(CLog::kWarning, stored);

    const std::string printed = Capture([] {
        CLog::LogParts("other", CLog::kNotice, "hidden");
        CLog::LogParts("other", CLog::kWarning, "shown");
    });
    EXPECT_EQ(std::string::npos, printed.find("hidden"));
    EXPECT_NE(std::string::npos, printed.find("shown"));
}

TEST_F(CLogTest, TextLayoutPadsFieldsAndNeverCuts)
{
    ConsoleOn();
    struct Case
    {
        std::string category;
        int level;
        std::string levelField;
    };
    const std::vector<Case> cases = {
        {"gui", CLog::kWarning, "warning"},
        {"abcdefghijk", CLog::kError, "error  "},             // exactly the column width
        {"a_much_longer_category", CLog::kExcept, "except "}, // written whole
        {"internal", CLog::kAssert, "assert "},
    };
    for (const Case& c : cases)
    {
        const std::string line = Capture([&] { CLog::LogParts(c.category, c.level, "value ", 42, " ", 1.5); });
        TextFields fields;
        ASSERT_TRUE(SplitTextLine(line, fields)) << line;
        EXPECT_GE(fields.millis.size(), 9u);
        EXPECT_EQ(fields.millis.size() > 9 ? Trimmed(fields.millis).size() : 9u, fields.millis.size());
        EXPECT_EQ(std::to_string(::gettid()), Trimmed(fields.thread));
        EXPECT_EQ(std::max<std::size_t>(5, Trimmed(fields.thread).size()), fields.thread.size());
        std::string category = c.category;
        if (category.size() < 11)
            category.resize(11, ' ');
        EXPECT_EQ(category, fields.category) << line;
        EXPECT_EQ(c.levelField, fields.level);
        EXPECT_EQ("value 42 1.5", fields.message);
    }
}

TEST_F(CLogTest, MillisecondsCountFromTheStart)
{
    ConsoleOn();
    const std::string line = Capture([] { CLog::LogParts("t", CLog::kError, "x"); });
    TextFields fields;
    ASSERT_TRUE(SplitTextLine(line, fields)) << line;
    // The logger was made at the start of this test: far less than a minute ago.
    EXPECT_LT(std::stol(fields.millis), 60000);
}

TEST_F(CLogTest, CsvLayoutDoublesQuotesOnly)
{
    ConsoleOn("CsvFormat 1\n");
    const std::string line = Capture([] { CLog::LogParts("a,b", CLog::kError, "say \"hi\", then \"bye\"", "|", 7); });
    const std::size_t firstComma = line.find(',');
    const std::size_t secondComma = line.find(',', firstComma + 1);
    ASSERT_NE(std::string::npos, secondComma) << line;
    EXPECT_TRUE(AllDigits(line.substr(0, firstComma))) << line;
    EXPECT_EQ(std::to_string(::gettid()), line.substr(firstComma + 1, secondComma - firstComma - 1));
    EXPECT_EQ("a,b,error,\"say \"\"hi\"\", then \"\"bye\"\"|7\"\n", line.substr(secondComma + 1));
}

TEST_F(CLogTest, ColourCodesAroundConsoleLines)
{
    ConsoleOn("c debug\n", true);
    struct Case
    {
        int level;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {CLog::kError, kEsc + "[1;31m"},
        {CLog::kWarning, kEsc + "[1;33m"},
        {CLog::kInfo, ""}, // no colour, but the reset code still follows
        {CLog::kAssert, ""},
    };
    for (const Case& c : cases)
    {
        const std::string printed = Capture([&] { CLog::LogParts("c", c.level, "msg"); });
        ASSERT_GT(printed.size(), c.prefix.size() + 4) << c.level;
        EXPECT_EQ(c.prefix, printed.substr(0, c.prefix.size())) << c.level;
        EXPECT_EQ(kEsc + "[0m", printed.substr(printed.size() - 4)) << c.level;
        const std::string line = printed.substr(c.prefix.size(), printed.size() - c.prefix.size() - 4);
        TextFields fields;
        EXPECT_TRUE(SplitTextLine(line, fields)) << line;
    }
}

TEST_F(CLogTest, NoColourCodesWhenColoursAreOff)
{
    ConsoleOn();
    const std::string printed = Capture([] { CLog::LogParts("c", CLog::kError, "msg"); });
    EXPECT_EQ(std::string::npos, printed.find(kEsc));
    TextFields fields;
    EXPECT_TRUE(SplitTextLine(printed, fields)) << printed;
}

TEST_F(CLogTest, LineGoesOnceIntoTheLogFileWithoutColours)
{
    const std::string logPath = mFolder + "/out.log";
    std::string console = Capture([&] {
        LoadUncaptured("LogInRelease 1\nLogOutputColors 1\nOutputFile " + logPath + "\nExtendedFilename 0\n");
        CLog::LogParts("file", CLog::kError, "into the file");
        CSingleton<CLog>::DestroyInstance(); // gives standard output back
    });
    const std::string file = ReadText(logPath);
    EXPECT_NE(std::string::npos, console.find("#### Redirect stdout to file " + logPath + "\n"));
    EXPECT_EQ(std::string::npos, console.find("into the file"));
    EXPECT_EQ(std::string::npos, file.find(kEsc));
    const std::size_t first = file.find("into the file");
    ASSERT_NE(std::string::npos, first) << file;
    EXPECT_EQ(std::string::npos, file.find("into the file", first + 1));
    EXPECT_NE(std::string::npos, file.find("#### Stdout redirected to file " + logPath + "\n"));
}

TEST_F(CLogTest, LevelFromNameMatchesExactly)
{
    const std::vector<std::pair<std::string, int>> names = {{"debug", 0}, {"info", 1},   {"notice", 2}, {"warning", 3},
                                                            {"error", 4}, {"except", 5}, {"assert", 6}};
    for (const auto& [name, level] : names)
    {
        EXPECT_EQ("", Capture([&name = name, level = level] { EXPECT_EQ(level, CLog::LevelFromName(name)); })) << name;
        EXPECT_STREQ(name.c_str(), CLog::LevelName(level));
    }
    for (const std::string unknown : {"Error", "", "warn", "debug "})
    {
        const std::string printed = Capture([&] { EXPECT_EQ(4, CLog::LevelFromName(unknown)); });
        EXPECT_EQ("Log level " + unknown + " not existing.\n", printed);
    }
    EXPECT_STREQ("", CLog::LevelName(7));
    EXPECT_STREQ("", CLog::LevelName(-1));
}

TEST_F(CLogTest, SetCategoryLevelAnnouncesAndReplaces)
{
    ConsoleOn("gui warning\n");
    const std::string printed = Capture([&] { Log().SetCategoryLevel("gui", CLog::kDebug); });
    EXPECT_EQ("[LOG] Setting category gui to level debug\n", printed);
    EXPECT_TRUE(Log().IsEnabled("gui", CLog::kDebug));
    Capture([&] { Log().SetCategoryLevel("added", CLog::kAssert); });
    EXPECT_FALSE(Log().IsEnabled("added", CLog::kExcept));
    EXPECT_TRUE(Log().IsEnabled("added", CLog::kAssert));
}

TEST_F(CLogTest, LogAndThrowFollowsTheCategoryLevel)
{
    // Defaults: nothing on, so no throw and false.
    EXPECT_FALSE(Log().LogAndThrow("internal", "a == b"));

    ConsoleOn("low debug\nat5 except\nat6 assert\n");
    struct Case
    {
        std::string category;
        bool throws;
        bool answer;
    };
    const std::vector<Case> cases = {
        {"low", true, false}, {"at5", true, false}, {"at6", false, true}, {"unknown", true, false}};
    for (const Case& c : cases)
    {
        std::string printed;
        try
        {
            printed = Capture([&] { EXPECT_EQ(c.answer, Log().LogAndThrow(c.category, "x > 0")); });
            EXPECT_FALSE(c.throws) << c.category;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_TRUE(c.throws) << c.category;
            EXPECT_STREQ("x > 0", e.what());
        }
        EXPECT_EQ("", printed) << "LogAndThrow writes no line itself";
    }
}

TEST_F(CLogTest, CheckLogsAndGoesOn)
{
    ConsoleOn();
    const auto check = [] { QUILVANE_CHECK(1 + 1 == 3, "internal", "PlugView should have been reset"); };
    const int line = __LINE__ - 1; // the line of the check above
    const std::string printed = Capture(check);
    TextFields fields;
    ASSERT_TRUE(SplitTextLine(printed, fields)) << printed;
    EXPECT_EQ("error  ", fields.level);
    EXPECT_EQ(std::string("Condition failed  => 1 + 1 == 3\nin file : ") + __FILE__ + ":" + std::to_string(line) +
                  "\nPlugView should have been reset",
              fields.message);
    EXPECT_EQ("", Capture([] { QUILVANE_CHECK(2 > 1, "internal", "fine"); }));
}

TEST_F(CLogTest, AssertLogsThenThrowsWhenEnabled)
{
    EXPECT_EQ("", Capture([] { EXPECT_NO_THROW(QUILVANE_ASSERT(false, "internal")); }));

    ConsoleOn("quiet assert\n");
    EXPECT_NO_THROW(QUILVANE_ASSERT(false, "quiet", "hidden"));

    std::string printed;
    bool thrown = false;
    const int line = __LINE__ + 4;
    printed = Capture([&] {
        try
        {
            QUILVANE_ASSERT(2 < 1, "gui", "with a message ", 5);
        }
        catch (const std::logic_error& e)
        {
            thrown = true;
            EXPECT_STREQ("2 < 1", e.what());
        }
    });
    EXPECT_TRUE(thrown);
    TextFields fields;
    ASSERT_TRUE(SplitTextLine(printed, fields)) << printed;
    EXPECT_EQ(std::string("assert fail  => 2 < 1\nat file : ") + __FILE__ + ":" + std::to_string(line) +
                  "\nwith a message 5",
              fields.message);
}

TEST_F(CLogTest, ShortcutsUseTheirLevels)
{
    ConsoleOn("s debug\n");
    const std::vector<std::pair<void (*)(const std::string&, const std::string&), std::string>> shortcuts = {
        {&CLog::LogInfo, "info   "}, {&CLog::LogWarning, "warning"}, {&CLog::LogError, "error  "}};
    for (const auto& [log, level] : shortcuts)
    {
        const std::string printed = Capture([log = log] { log("s", "text"); });
        TextFields fields;
        ASSERT_TRUE(SplitTextLine(printed, fields)) << printed;
        EXPECT_EQ(level, fields.level);
        EXPECT_EQ("text", fields.message);
    }
}

TEST_F(CLogTest, AttachedOutputGetsPlainLinesUntilDetached)
{
    RecordingOutput output;
    Log().SetOutput(&output);
    CLog::LogParts("o", CLog::kError, "while off");
    EXPECT_TRUE(output.mLines.empty()) << "no line while no output is on";

    ConsoleOn("", true);
    const std::string printed = Capture([] { CLog::LogParts("o", CLog::kError, "seen"); });
    ASSERT_EQ(1u, output.mLines.size());
    EXPECT_EQ(kEsc + "[1;31m" + output.mLines[0] + kEsc + "[0m", printed);

    Log().SetOutput(nullptr);
    Capture([] { CLog::LogParts("o", CLog::kError, "after"); });
    EXPECT_EQ(1u, output.mLines.size());
}

class CLogUserTest : public LogFixture
{
protected:
    void TearDown() override
    {
        while (!CLog::RemoveUser())
        {
        }
        LogFixture::TearDown();
    }
};

TEST_F(CLogUserTest, FirstUserLoadsLogConfLastUserResets)
{
    const std::string resources = mFolder + "/resources";
    ::mkdir(resources.c_str(), 0755);
    WriteText(resources + "/log.conf", "LogInRelease 1\nLogOutputColors 0\nuser notice\n");
    CSingleton<Quilvane::Resources>::GetInstance()->AddNewResourcesPath(resources);

    CLog* before = CLog::GetInstance();
    Capture([] { CLog::AddUser(&Quilvane::Resources::FindLogConf); });
    EXPECT_TRUE(Log().IsEnabled("user", CLog::kNotice));
    EXPECT_FALSE(Log().IsEnabled("user", CLog::kInfo));

    // A second user does not read the file again.
    WriteText(resources + "/log.conf", "LogInRelease 1\nuser debug\n");
    Capture([] { CLog::AddUser(&Quilvane::Resources::FindLogConf); });
    EXPECT_FALSE(Log().IsEnabled("user", CLog::kInfo));

    EXPECT_FALSE(CLog::RemoveUser());
    EXPECT_TRUE(Log().IsEnabled("user", CLog::kNotice));
    EXPECT_TRUE(CLog::RemoveUser());

    // Back to defaults; a pointer taken earlier still works.
    EXPECT_FALSE(before->IsEnabled("user", CLog::kAssert));
    int stored = -1;
    EXPECT_FALSE(Log().FindCategoryLevel("user", stored));
    EXPECT_EQ("", Capture([] { CLog::LogParts("user", CLog::kAssert, "silent"); }));

    // The next first user reads the (changed) file again.
    Capture([] { CLog::AddUser(&Quilvane::Resources::FindLogConf); });
    EXPECT_TRUE(Log().IsEnabled("user", CLog::kDebug));
}

TEST_F(CLogUserTest, UserWithoutFinderReadsNoConfiguration)
{
    // The processor library's logger: a log.conf in reach stays unread.
    const std::string resources = mFolder + "/resources";
    ::mkdir(resources.c_str(), 0755);
    WriteText(resources + "/log.conf", "LogInRelease 1\nLogOutputColors 0\nuser debug\n");
    CSingleton<Quilvane::Resources>::GetInstance()->AddNewResourcesPath(resources);

    EXPECT_EQ("", Capture([] { CLog::AddUser(nullptr); }));
    EXPECT_FALSE(Log().IsEnabled("user", CLog::kAssert));
    int stored = -1;
    EXPECT_FALSE(Log().FindCategoryLevel("user", stored));
    EXPECT_EQ("", Capture([] { CLog::LogParts("user", CLog::kAssert, "silent"); }));

    // A later user with a finder is not the first: it reads nothing either.
    Capture([] { CLog::AddUser(&Quilvane::Resources::FindLogConf); });
    EXPECT_FALSE(Log().IsEnabled("user", CLog::kAssert));
}

TEST_F(CLogUserTest, UnbalancedRemoveDoesNotStopTheNextLoad)
{
    const std::string resources = mFolder + "/resources";
    ::mkdir(resources.c_str(), 0755);
    WriteText(resources + "/log.conf", "LogInRelease 1\n");
    CSingleton<Quilvane::Resources>::GetInstance()->AddNewResourcesPath(resources);

    EXPECT_TRUE(CLog::RemoveUser());
    EXPECT_TRUE(CLog::RemoveUser());
    Capture([] { CLog::AddUser(&Quilvane::Resources::FindLogConf); });
    EXPECT_TRUE(Log().IsEnabled("any", CLog::kWarning));
}

TEST_F(CLogUserTest, LastUserClosesTheLogFileAndRestoresStdout)
{
    const std::string resources = mFolder + "/resources";
    const std::string logPath = mFolder + "/user.log";
    ::mkdir(resources.c_str(), 0755);
    WriteText(resources + "/log.conf", "OutputFile " + logPath + "\nExtendedFilename 0\n");
    CSingleton<Quilvane::Resources>::GetInstance()->AddNewResourcesPath(resources);

    const std::string console = Capture([] {
        CLog::AddUser(&Quilvane::Resources::FindLogConf);
        CLog::LogParts("user", CLog::kError, "to the file");
        std::cout << "plain output" << std::endl;
        EXPECT_TRUE(CLog::RemoveUser());
        std::cout << "after the last user" << std::endl;
    });
    const std::string file = ReadText(logPath);
    EXPECT_NE(std::string::npos, file.find("to the file"));
    EXPECT_NE(std::string::npos, file.find("plain output"));
    EXPECT_EQ(std::string::npos, file.find("after the last user"));
    EXPECT_NE(std::string::npos, console.find("after the last user"));
}
