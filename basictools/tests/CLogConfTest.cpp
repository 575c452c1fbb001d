#include "CLog.h"
#include "CLogDetail.h"
#include "LogTestSupport.h"

#include <ctime>
#include <string>
#include <vector>

using logtest::FileExists;
using logtest::LogFixture;
using logtest::ReadText;
using logtest::WriteText;
namespace detail = Quilvane::logdetail;

namespace
{
const std::string kBanner = "###################### \n";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

class CLogConfTest : public LogFixture
{
protected:
    int LevelOf(const std::string& category)
    {
        int level = -1;
        return Log().FindCategoryLevel(category, level) ? level : -1;
    }

    /** Loads, then gives standard output back (closing any log file), and
        returns what reached the console. */
    std::string LoadAndClose(const std::string& text, bool verbose = false)
    {
        return Capture([&] {
            LoadUncaptured(text, verbose);
            CSingleton<CLog>::DestroyInstance();
        });
    }
};

TEST_F(CLogConfTest, CommentsAndBlankLinesLeaveEverythingOff)
{
    const std::string printed = Load("# a comment\n// another\n\n   \t \n#LogInRelease 1\n//gui debug\n", true);
    EXPECT_FALSE(Log().IsEnabled("gui", CLog::kAssert));
    EXPECT_EQ(-1, LevelOf("gui"));
    const std::string path = mFolder + "/test.log.conf";
    EXPECT_EQ("## Config File : " + path + "\n" + kBanner + "## Log Conf parsing ## \n" + kBanner + kBanner +
                  "## Final Output File : \n#### Output file not open ()\n",
              printed);
}

TEST_F(CLogConfTest, RecognisedKeysAreEchoedWhateverTheVerboseFlag)
{
    const std::string printed = Load("LogInRelease 1\nLogOutputColors 0\nCsvFormat 0\nLogRotate 0\n"
                                     "ExtendedFilename 1\nDebugAllFlag 0\nPERF_LOGGER 1\ngui error\n");
    EXPECT_EQ("## LogInRelease : 1\n## LogOutputColors : 0\n## CsvFormat : 0\n## LogRotate : 0\n"
              "## ExtendedFilename : 1\n## DebugAllFlag : 0\n",
              printed);
    EXPECT_TRUE(Log().IsEnabled("gui", CLog::kError));
    EXPECT_FALSE(Log().IsEnabled("gui", CLog::kWarning));
}

TEST_F(CLogConfTest, VerboseCategoryLinePadsTheName)
{
    const std::string printed = Load("LogInRelease 1\ngui notice\na_long_category_name debug\n", true);
    EXPECT_TRUE(Contains(printed, "## Category : gui          level : notice\n")) << printed;
    EXPECT_TRUE(Contains(printed, "## Category : a_long_category_name level : debug\n")) << printed;
    EXPECT_EQ(CLog::kNotice, LevelOf("gui"));
}

TEST_F(CLogConfTest, HashAfterBlanksIsAKey)
{
    const std::string printed = Load("LogInRelease 1\n  # word\n");
    EXPECT_EQ(CLog::kError, LevelOf("#"));
    EXPECT_TRUE(Contains(printed, "Log level word not existing.\n")) << printed;
}

TEST_F(CLogConfTest, WellFormednessOfLines)
{
    struct Case
    {
        std::string line;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"gui  \t error", false},        // runs of blanks separate two fields
        {"  midi debug  ", false},       // blanks around the fields
        {"preset error extra", true},    // three fields
        {"lonely", true},                // one field
        {"PERF_HISTO_MIN 10 us", false}, // the performance logger's keys are not warned about
        {"PERF_LOGGER", false},
    };
    for (const Case& c : cases)
    {
        const std::string printed = Load(c.line + "\n");
        const std::string warning = "## WARNING : this line is ignored as not well-formed " + c.line + "\n";
        EXPECT_EQ(c.warned, Contains(printed, warning)) << c.line << "\n" << printed;
    }
    Load("LogInRelease 1\ngui  \t error\npreset error extra\n");
    EXPECT_EQ(CLog::kError, LevelOf("gui"));
    EXPECT_EQ(-1, LevelOf("preset"));
}

TEST_F(CLogConfTest, CarriageReturnsAreRemoved)
{
    Load("LogInRelease 1\r\ngui debug\r\n");
    EXPECT_EQ(CLog::kDebug, LevelOf("gui"));
    EXPECT_TRUE(Log().IsEnabled("gui", CLog::kDebug));
}

TEST_F(CLogConfTest, OverlongLineIsIgnoredAndReadingGoesOn)
{
    const std::string longLine = "gui " + std::string(300, 'x');
    const std::string printed = Load("LogInRelease 1\n" + longLine + "\nmidi info\n");
    EXPECT_TRUE(
        Contains(printed, "## WARNING : this line is ignored as not well-formed " + longLine.substr(0, 255) + "\n"));
    EXPECT_EQ(-1, LevelOf("gui"));
    EXPECT_EQ(CLog::kInfo, LevelOf("midi"));

    // 255 characters still fit.
    const std::string fits = "gui " + std::string(251, 'y');
    ASSERT_EQ(255u, fits.size());
    const std::string fitted = Load("LogInRelease 1\n" + fits + "\n");
    EXPECT_FALSE(Contains(fitted, "WARNING")) << fitted;
    EXPECT_TRUE(Contains(fitted, "Log level " + std::string(251, 'y') + " not existing."));
}

TEST_F(CLogConfTest, DebugAllFlagAppliesToLaterCategoriesOnly)
{
    Load("LogInRelease 1\ngui error\nDebugAllFlag 1\nmidi error\n");
    EXPECT_EQ(CLog::kError, LevelOf("gui"));
    EXPECT_EQ(CLog::kDebug, LevelOf("midi"));

    const std::string printed = Load("DebugAllFlag 1\nLogInRelease 1\ngui nonsense\n");
    EXPECT_EQ(CLog::kDebug, LevelOf("gui"));
    EXPECT_FALSE(Contains(printed, "not existing")) << "the level name is not looked up";
}

TEST_F(CLogConfTest, IntegerValues)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"1", 1},  {"12abc", 12}, {"abc", 0},         {"-3", -3},
        {"+4", 4}, {"", 0},       {"99999999999", 0}, {"2147483647", 2147483647}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(value, detail::LeadingInt(text)) << text;

    for (const std::string flag : {"abc", "99999999999", "0", "-1"})
    {
        Load("DebugAllFlag " + flag + "\nLogInRelease 1\ngui error\n");
        EXPECT_EQ(CLog::kError, LevelOf("gui")) << flag;
    }
    Load("LogInRelease 2x\n");
    EXPECT_TRUE(Log().IsEnabled("any", CLog::kWarning));
    Load("LogInRelease yes\n");
    EXPECT_FALSE(Log().IsEnabled("any", CLog::kAssert));
}

TEST_F(CLogConfTest, FirstCategoryLineWinsLastSettingWins)
{
    Load("LogInRelease 0\ngui debug\ngui error\nLogInRelease 1\n");
    EXPECT_EQ(CLog::kDebug, LevelOf("gui"));
    EXPECT_TRUE(Log().IsEnabled("gui", CLog::kDebug));
}

TEST_F(CLogConfTest, LoadReplacesTheWholeConfiguration)
{
    Load("LogInRelease 1\ngui debug\n");
    EXPECT_TRUE(Log().IsEnabled("other", CLog::kWarning)); // adds "other"
    Load("midi info\n");
    EXPECT_FALSE(Log().IsEnabled("gui", CLog::kAssert));
    EXPECT_EQ(-1, LevelOf("gui"));
    EXPECT_EQ(-1, LevelOf("other"));
    EXPECT_EQ(CLog::kInfo, LevelOf("midi"));
}

TEST_F(CLogConfTest, EmptyOrMissingPathKeepsTheSettings)
{
    Load("LogInRelease 1\ngui debug\n");
    std::string printed = Capture([&] {
        std::lock_guard<std::mutex> lock(Log().Mutex());
        Log().LoadConf("", "", false, true);
    });
    EXPECT_EQ("#### Log conf file empty.\n", printed);
    EXPECT_EQ(CLog::kDebug, LevelOf("gui"));

    const std::string missing = mFolder + "/nowhere.conf";
    printed = Capture([&] { Log().LoadConfLocked(missing, false, true); });
    EXPECT_EQ("Conf file " + missing + " not found.\n", printed);
    printed = Capture([&] { Log().LoadConfLocked(missing, false, false); });
    EXPECT_EQ("", printed);
    EXPECT_TRUE(Log().IsEnabled("gui", CLog::kDebug));
}

TEST_F(CLogConfTest, ExtendedNameStampFollowsTheExtension)
{
    const std::string base = mFolder + "/trace.log";
    const std::string console = LoadAndClose("LogInRelease 1\nOutputFile " + base + "\n", true);
    const std::string marker = "## Final Output File : ";
    const std::size_t at = console.find(marker);
    ASSERT_NE(std::string::npos, at) << console;
    const std::string name = console.substr(at + marker.size(), console.find('\n', at) - at - marker.size());
    ASSERT_EQ(0u, name.rfind(base + "_", 0)) << name;
    const std::string stamp = name.substr(base.size() + 1);
    EXPECT_EQ(20u, stamp.size()) << stamp; // 2026_Dec_15_21-16-43
    EXPECT_TRUE(FileExists(name));
    EXPECT_TRUE(Contains(ReadText(name), "#### Stdout redirected to file " + name + "\n"));
}

TEST_F(CLogConfTest, TimeStampLayout)
{
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case
    {
        int year, month, day, hour, minute, second;
        std::string stamp;
    };
    const std::vector<Case> cases = {
        {2026, 12, 15, 21, 16, 43, "2026_Dec_15_21-16-43"},
        {2026, 12, 5, 7, 3, 9, "2026_Dec__5_07-03-09"}, // single-digit day keeps its space
    };
    for (const Case& c : cases)
    {
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        EXPECT_EQ(c.stamp, detail::FileNameTimeStamp(::timegm(&tm)));
    }
    if (oldTz)
        ::setenv("TZ", savedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(CLogConfTest, BareNameRotatesOnTheDesktop)
{
    const std::string desktop = mHome + "/Desktop";
    ::mkdir(desktop.c_str(), 0755);
    const std::string conf = "LogInRelease 1\nOutputFile trace.log\nLogRotate 3\n";
    const std::vector<std::string> expected = {"trace_0.log", "trace_1.log", "trace_2.log", "trace_0.log"};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const std::string console = LoadAndClose(conf);
        const std::string path = desktop + "/" + expected[i];
        EXPECT_TRUE(Contains(console, "#### Redirect stdout to file " + path + "\n")) << console;
        EXPECT_TRUE(Contains(ReadText(path), "#### Stdout redirected to file " + path + "\n")) << path;
        EXPECT_EQ(std::to_string(i % 3), ReadText(desktop + "/trace_N.log")) << "no line feed after the number";
    }
    EXPECT_FALSE(FileExists(desktop + "/trace_3.log"));
}

TEST_F(CLogConfTest, BareNameGoesHomeWithoutADesktopFolder)
{
    const std::string console = LoadAndClose("OutputFile bare.log\nExtendedFilename 0\n");
    EXPECT_TRUE(Contains(console, "#### Redirect stdout to file " + mHome + "/bare.log\n")) << console;
    EXPECT_TRUE(FileExists(mHome + "/bare.log"));
}

TEST_F(CLogConfTest, RotationNaming)
{
    const std::string dotted = mFolder + "/a.b";
    ::mkdir(dotted.c_str(), 0755);
    struct Case
    {
        std::string name, counter, first;
    };
    const std::vector<Case> cases = {
        {mFolder + "/tracefile", mFolder + "/tracefile_N", mFolder + "/tracefile_0"},
        {dotted + "/trace", dotted + "/trace_N", dotted + "/trace_0"}, // the dot is in a folder
        {mFolder + "/x.tar.gz", mFolder + "/x.tar_N.gz", mFolder + "/x.tar_0.gz"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.first, detail::RotateFileName(c.name, 2)) << c.name;
        EXPECT_EQ("0", ReadText(c.counter)) << c.name;
    }
    // A counter that holds rubbish, a negative or a huge number stays in range.
    const std::string name = mFolder + "/r.log";
    for (const auto& [held, next] :
         std::vector<std::pair<std::string, std::string>>{{"junk", "0"}, {"-8", "2"}, {"4", "2"}, {"2147483647", "2"}})
    {
        WriteText(mFolder + "/r_N.log", held);
        EXPECT_EQ(mFolder + "/r_" + next + ".log", detail::RotateFileName(name, 3)) << held;
    }
}

TEST_F(CLogConfTest, RotationSwitchesTheStampOff)
{
    const std::string base = mFolder + "/rot.log";
    const std::string console = LoadAndClose("OutputFile " + base + "\nLogRotate 2\nExtendedFilename 1\n");
    EXPECT_TRUE(Contains(console, "## ExtendedFilename : 1\n"));
    EXPECT_TRUE(Contains(console, "#### Redirect stdout to file " + mFolder + "/rot_0.log\n")) << console;
    EXPECT_TRUE(FileExists(mFolder + "/rot_0.log"));
}

TEST_F(CLogConfTest, OutputNameArgumentOverridesTheFile)
{
    const std::string sdkConf = mFolder + "/sdk.log.conf";
    WriteText(sdkConf, "LogInRelease 1\nOutputFile " + mFolder + "/ignored.log\nExtendedFilename 0\n");
    const std::string chosen = mFolder + "/Orvella_Log.txt";
    const std::string console = Capture([&] {
        {
            std::lock_guard<std::mutex> lock(Log().Mutex());
            Log().LoadConf(sdkConf, chosen, false, false);
        }
        CLog::LogParts("gui", CLog::kNotice, "not at notice");
        CLog::LogParts("gui", CLog::kWarning, "Activate Logs");
        CSingleton<CLog>::DestroyInstance();
    });
    EXPECT_FALSE(FileExists(mFolder + "/ignored.log"));
    const std::string log = ReadText(chosen);
    EXPECT_TRUE(Contains(log, "Activate Logs"));
    EXPECT_FALSE(Contains(log, "not at notice"));
}

TEST_F(CLogConfTest, UncreatableLogFileLeavesStdoutAlone)
{
    const std::string path = mFolder + "/no/such/folder/x.log";
    const std::string printed =
        Load("LogInRelease 1\nLogOutputColors 0\nOutputFile " + path + "\nExtendedFilename 0\n", true);
    EXPECT_TRUE(Contains(printed, "## Final Output File : " + path + "\n#### Output file not open (" + path + ")\n"));
    const std::string line = Capture([] { CLog::LogParts("c", CLog::kError, "still on the console"); });
    EXPECT_TRUE(Contains(line, "still on the console"));
}

TEST_F(CLogConfTest, OpenLogFileStaysInUseWithoutNewConfiguration)
{
    const std::string desktop = mHome + "/Desktop";
    ::mkdir(desktop.c_str(), 0755);
    const std::string console = Capture([&] {
        LoadUncaptured("LogInRelease 1\nOutputFile kept.log\nLogRotate 3\n");
        // No configuration is read: the open file stays in use, and the
        // rotation counter is not stepped for a file that is never opened.
        Log().LoadConfLocked(mFolder + "/missing.conf", true, false);
        CLog::LogParts("c", CLog::kError, "second line");
        CSingleton<CLog>::DestroyInstance();
    });
    const std::string path = desktop + "/kept_0.log";
    const std::string log = ReadText(path);
    EXPECT_TRUE(Contains(log, "## Final Output File : " + path + "\n")) << log;
    EXPECT_TRUE(Contains(log, "second line"));
    EXPECT_EQ("0", ReadText(desktop + "/kept_N.log"));
    EXPECT_FALSE(FileExists(desktop + "/kept_1.log"));
}

TEST_F(CLogConfTest, NewLoadClosesTheEarlierLogFile)
{
    const std::string first = mFolder + "/first.log";
    const std::string console = Capture([&] {
        LoadUncaptured("LogInRelease 1\nLogOutputColors 0\nOutputFile " + first + "\nExtendedFilename 0\n");
        CLog::LogParts("c", CLog::kError, "line one");
        LoadUncaptured("LogInRelease 1\nLogOutputColors 0\n");
        CLog::LogParts("c", CLog::kError, "line two");
    });
    const std::string log = ReadText(first);
    EXPECT_TRUE(Contains(log, "line one"));
    EXPECT_FALSE(Contains(log, "line two"));
    EXPECT_TRUE(Contains(console, "line two"));
}
