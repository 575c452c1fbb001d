#include "PerfLogger.h"
#include "LogTestSupport.h"
#include "ThreadCounting.h"
#include "ThreadName.h"

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

using logtest::StdoutCapture;
using logtest::WriteText;
using Quilvane::PerfLogger;
using Quilvane::PerfLoggerConf;
using MeasureSet = PerfLogger::MeasureSet;

namespace
{
const char* const kPerfKeys[] = {"PERF_LOGGER",        "PERF_LOGGER_COLOR",  "PERF_HISTO",     "PERF_HISTO_HEIGHT",
                                 "PERF_HISTO_NB_BARS", "PERF_HISTO_CHARSET", "PERF_HISTO_MIN", "PERF_HISTO_MAX"};
const std::string kEscape = "\x1B";

void ClearPerfEnvironment()
{
    for (const char* key : kPerfKeys)
        ::unsetenv(key);
}

/** Waits (up to about 5 s) for a thread of that name to be present or absent. */
bool WaitForThread(const std::string& name, bool present)
{
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        if ((threads::CountNamed(name) > 0) == present)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

class PerfLoggerTest : public ::testing::Test
{
protected:
    /** Switches the logger on with a histogram of `column` (empty texts stay unset). */
    static void SetHistogramEnvironment(const char* column, const char* min, const char* max, const char* bars = "",
                                        const char* height = "", const char* charset = "")
    {
        ::setenv("PERF_LOGGER", "1", 1);
        ::setenv("PERF_HISTO", column, 1);
        ::setenv("PERF_HISTO_MIN", min, 1);
        ::setenv("PERF_HISTO_MAX", max, 1);
        const std::pair<const char*, const char*> optional[] = {
            {"PERF_HISTO_NB_BARS", bars}, {"PERF_HISTO_HEIGHT", height}, {"PERF_HISTO_CHARSET", charset}};
        for (const auto& [key, value] : optional)
            if (value[0] != '\0')
                ::setenv(key, value, 1);
    }

    void SetUp() override
    {
        mFolder = logtest::MakeScratchFolder();
        logtest::UsePrivateHome(mFolder);
        ClearPerfEnvironment();
        ASSERT_EQ(0, CRefCountedSingleton<PerfLogger>::RefCount());
    }

    void TearDown() override
    {
        mSets.clear();
        ClearPerfEnvironment();
        EXPECT_EQ(0, CRefCountedSingleton<PerfLogger>::RefCount());
        EXPECT_FALSE(CSingleton<PerfLogger>::Exists());
    }

    /** A set of a logger made from the environment; the report period is set
        before the set exists (0: no report thread, the test reports itself). */
    MeasureSet& MakeSet(const std::vector<std::string>& names, int unit, int64_t periodMs = 0, bool colours = false)
    {
        const CRefCountedSingleton<PerfLogger>::Ref ref;
        ref->mReportPeriodMs = periodMs;
        ref->mColours = colours;
        mSets.emplace_back(PerfLogger::AddMeasureSet(names, unit));
        return *mSets.back();
    }

    PerfLogger& Logger() { return *CSingleton<PerfLogger>::GetInstance(); }

    /** Reads settings from a configuration text; returns what was printed. */
    std::string LoadConf(PerfLoggerConf& conf, const std::string& text)
    {
        const std::string path = mFolder + "/log.conf";
        WriteText(path, text);
        StdoutCapture capture(mFolder + "/conf.out");
        conf.Load(path);
        return capture.Finish();
    }

    std::string mFolder;
    std::vector<std::unique_ptr<MeasureSet>> mSets;
};

TEST_F(PerfLoggerTest, ConfigurationWords)
{
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>> cases = {
        {"PERF_LOGGER 1\n", {{"PERF_LOGGER", "1"}}},
        {"PERF_LOGGER\t  1 # on\n", {{"PERF_LOGGER", "1"}}},
        {"PERF_HISTO \"my column\" rest\n", {{"PERF_HISTO", "my column"}}},
        {"PERF_HISTO \"unclosed value\n", {{"PERF_HISTO", "unclosed value"}}},
        {"PERF_HISTO_MIN 10us/comment\n", {{"PERF_HISTO_MIN", "10us"}}},
        {"PERF_HISTO_MIN 10us#comment\n", {{"PERF_HISTO_MIN", "10us"}}},
        {"# PERF_LOGGER 1\n// PERF_LOGGER 1\ngui PERF_LOGGER 1\n", {}},
        {"PERF_LOGGER 1\nPERF_LOGGER 0\n", {{"PERF_LOGGER", "0"}}},
        {"PERF_X\nPERF_Y 2\n", {{"PERF_X", ""}, {"PERF_Y", "2"}}},
        {"gui debug\n  PERF_LOGGER 1\n", {{"PERF_LOGGER", "1"}}},
    };
    for (const auto& [text, expected] : cases)
    {
        std::istringstream in(text);
        EXPECT_EQ(expected, PerfLoggerConf::ParseConf(in)) << text;
    }
}

TEST_F(PerfLoggerTest, DefaultsWithoutSettings)
{
    PerfLoggerConf conf;
    EXPECT_EQ("", LoadConf(conf, "LogInRelease 1\n"));
    EXPECT_FALSE(conf.mEnabled);
    EXPECT_TRUE(conf.mColours);
    EXPECT_EQ("", conf.mHistoColumn);
    EXPECT_EQ(10, conf.mHistoBarCount);
    EXPECT_EQ(4, conf.mHistoHeight);
    EXPECT_EQ(0, conf.mHistoMinDuration);
    EXPECT_EQ(1000000, conf.mHistoMaxDuration);
    EXPECT_FLOAT_EQ(100.0f, conf.mHistoMaxRatio);
    EXPECT_EQ(2000, conf.mReportPeriodMs);
}

TEST_F(PerfLoggerTest, SwitchValuesAreExact)
{
    const std::vector<std::pair<std::string, bool>> enabled = {
        {"1", true}, {"true", false}, {"01", false}, {"", false}};
    for (const auto& [value, on] : enabled)
    {
        PerfLoggerConf conf;
        LoadConf(conf, "PERF_LOGGER " + value + "\n");
        EXPECT_EQ(on, conf.mEnabled) << value;
    }
    const std::vector<std::pair<std::string, bool>> colours = {{"0", false}, {"1", true}, {"no", true}};
    for (const auto& [value, on] : colours)
    {
        PerfLoggerConf conf;
        LoadConf(conf, "PERF_LOGGER_COLOR " + value + "\n");
        EXPECT_EQ(on, conf.mColours) << value;
    }
}

TEST_F(PerfLoggerTest, EnvironmentOverridesTheFile)
{
    ::setenv("PERF_LOGGER", "1", 1);
    ::setenv("PERF_HISTO", "env", 1);
    ::setenv("PERF_HISTO_MIN", "1ms", 1);
    ::setenv("PERF_HISTO_NB_BARS", "", 1); // set but empty: default
    PerfLoggerConf conf;
    LoadConf(conf, "PERF_LOGGER 0\nPERF_HISTO file\nPERF_HISTO_MIN 5us\nPERF_HISTO_MAX 3ms\nPERF_HISTO_NB_BARS 7\n"
                   "PERF_HISTO_HEIGHT 6\n");
    EXPECT_TRUE(conf.mEnabled);
    EXPECT_EQ("env", conf.mHistoColumn);
    EXPECT_EQ(1000000, conf.mHistoMinDuration);
    EXPECT_EQ(3000000, conf.mHistoMaxDuration);
    EXPECT_EQ(10, conf.mHistoBarCount);
    EXPECT_EQ(6, conf.mHistoHeight);
}

TEST_F(PerfLoggerTest, HistogramRanges)
{
    const std::string unitsError = "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these "
                                   "units: %, ns, us, ms, s.\n";
    struct Case
    {
        std::string min, max;
        int64_t minNs, maxNs;
        float minRatio, maxRatio;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"10us", "2ms", 10000, 2000000, 0.0f, 100.0f, ""},
        {"1.5ms", "2s", 1000000, 2000000000, 0.0f, 100.0f, ""},
        {"5%", "80", 0, 1000000, 0.05f, 1.0f,
         "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n"},
        {"5%", "80%", 0, 1000000, 0.05f, 0.8f, ""},
        {"10", "1ms", 0, 1000000, 0.0f, 100.0f, unitsError},
        {"10ns", "3h", 10, 1000000, 0.0f, 100.0f, unitsError},
        {"1ms", "%", 1000000, 1000000, 0.0f, 100.0f, unitsError},
        {"", "1ms", 0, 1000000, 0.0f, 1.0f,
         "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n"},
    };
    for (const Case& c : cases)
    {
        PerfLoggerConf conf;
        std::string text = "PERF_HISTO col\nPERF_HISTO_MAX " + c.max + "\n";
        if (!c.min.empty())
            text += "PERF_HISTO_MIN " + c.min + "\n";
        EXPECT_EQ(c.printed, LoadConf(conf, text)) << c.min << " " << c.max;
        EXPECT_EQ(c.minNs, conf.mHistoMinDuration) << c.min;
        EXPECT_EQ(c.maxNs, conf.mHistoMaxDuration) << c.max;
        EXPECT_FLOAT_EQ(c.minRatio, conf.mHistoMinRatio) << c.min;
        EXPECT_FLOAT_EQ(c.maxRatio, conf.mHistoMaxRatio) << c.max;
    }
}

TEST_F(PerfLoggerTest, HistogramSettingsOnlyWithAColumn)
{
    PerfLoggerConf conf;
    EXPECT_EQ("", LoadConf(conf, "PERF_HISTO_HEIGHT 9\nPERF_HISTO_CHARSET bogus\n"));
    EXPECT_EQ(4, conf.mHistoHeight);

    const std::vector<std::pair<std::string, int>> charsets = {{"FillBlock", PerfLoggerConf::kFillBlock},
                                                               {"Shaded", PerfLoggerConf::kShaded},
                                                               {"Ascii", PerfLoggerConf::kAscii},
                                                               {"\"\"", PerfLoggerConf::kFillBlock},
                                                               {"ascii", PerfLoggerConf::kFillBlock}};
    for (const auto& [name, charset] : charsets)
    {
        PerfLoggerConf withColumn;
        const std::string printed = LoadConf(withColumn, "PERF_HISTO c\nPERF_HISTO_MIN 0us\nPERF_HISTO_MAX 1ms\n"
                                                         "PERF_HISTO_CHARSET " +
                                                             name + "\n");
        EXPECT_EQ(charset, withColumn.mHistoCharset) << name;
        EXPECT_EQ(name == "ascii" ? "PerfLogger error: unknown PERF_HISTO_CHARSET : ascii\n" : "", printed);
    }
}

TEST_F(PerfLoggerTest, ParseDuration)
{
    struct Case
    {
        std::string unit;
        double number;
        bool ok;
        int64_t ns;
    };
    const std::vector<Case> cases = {
        {"s", 2.0, true, 2000000000}, {"ms", 1.5, true, 1000000},   {"us", 10.0, true, 10000},
        {"ns", 7.9, true, 7},         {"ms", -1.5, true, -1000000}, {"min", 1.0, false, 0},
        {"s", 1e10, false, 0},        {"ns", 1e19, false, 0},       {"s", -1e12, false, 0},
    };
    for (const Case& c : cases)
    {
        int64_t ns = 0;
        bool ok = false;
        const std::string printed = [&] {
            StdoutCapture capture(mFolder + "/parse.out");
            ok = PerfLogger::ParseDuration(c.unit, c.number, ns);
            return capture.Finish();
        }();
        EXPECT_EQ(c.ok, ok) << c.number << c.unit;
        if (c.ok)
            EXPECT_EQ(c.ns, ns) << c.number << c.unit;
        else
            EXPECT_EQ(0u, printed.rfind("PerfLogger error: ", 0)) << printed;
    }
    std::string printed;
    {
        StdoutCapture capture(mFolder + "/big.out");
        int64_t ns = 0;
        PerfLogger::ParseDuration("ns", 1e19, ns);
        printed = capture.Finish();
    }
    EXPECT_EQ("PerfLogger error: 1e+19ns is too big for a measure duration.\n", printed);
}

TEST_F(PerfLoggerTest, SwitchedOffRecordsNothingAndStartsNoThread)
{
    MeasureSet& set = MakeSet({"a", "b"}, PerfLogger::kMicroseconds, 2000);
    EXPECT_FALSE(set.IsEnabled());
    PerfLogger::AddMeasure(&set, 0, 5000);
    PerfLogger::AddMeasure(&set, 7, 5000); // no such column: ignored
    EXPECT_EQ(0, set.CurrentStats(0).mCount);
    EXPECT_EQ(0u, threads::CountNamed("PerfLogger"));
    EXPECT_EQ("", Logger().ReportOnce());
}

TEST_F(PerfLoggerTest, SwitchedOffTimedColumnsRecordNothingAndSwitchedOnOnesDo)
{
    // The same timing calls on a switched-off set and a switched-on one: only the latter records.
    struct Case
    {
        const char* logger;
        int count;
    };
    for (const Case& c : {Case{"0", 0}, Case{"1", 1}})
    {
        ::setenv("PERF_LOGGER", c.logger, 1);
        MeasureSet& set = MakeSet({"a", "b"}, PerfLogger::kMicroseconds);
        ASSERT_EQ(c.count == 1, set.IsEnabled()) << c.logger;
        set.Start(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        set.Pause(0);
        set.Start(0);
        set.Finish(0);
        set.Start(1);
        set.Finish(1);
        set.Finish(1); // cleared by the finish before it
        EXPECT_EQ(c.count, set.CurrentStats(0).mCount) << c.logger;
        EXPECT_EQ(c.count, set.CurrentStats(1).mCount) << c.logger;
        EXPECT_GE(set.CurrentStats(0).mTotalNs, c.count * 1000000) << c.logger;
        mSets.clear();
    }
}

TEST_F(PerfLoggerTest, FormatDurationByUnit)
{
    MeasureSet& ns = MakeSet({"x"}, PerfLogger::kNanoseconds);
    MeasureSet& us = MakeSet({"x"}, PerfLogger::kMicroseconds);
    MeasureSet& ms = MakeSet({"x"}, PerfLogger::kMilliseconds);
    EXPECT_EQ("1234567ns", PerfLogger::FormatDuration(ns, 1234567));
    EXPECT_EQ("1234us", PerfLogger::FormatDuration(us, 1234567));
    EXPECT_EQ("1ms", PerfLogger::FormatDuration(ms, 1234567));
}

TEST_F(PerfLoggerTest, DurationReport)
{
    ::setenv("PERF_LOGGER", "1", 1);
    MeasureSet& set = MakeSet({"process", "wait"}, PerfLogger::kMicroseconds);
    MeasureSet& other = MakeSet({"longest_name"}, PerfLogger::kMicroseconds);
    ASSERT_TRUE(set.IsEnabled());
    for (const int64_t ns : {1500000, 1500000, 500000})
        PerfLogger::AddMeasure(&set, 0, ns);
    (void)other;

    EXPECT_EQ("process     | Avg: 1166us, Min: 500us, Max: 1500us, N: 3.\n\n", Logger().ReportOnce());
    // Nothing measured during the next period: nothing printed.
    EXPECT_EQ("", Logger().ReportOnce());
    PerfLogger::AddMeasure(&set, 1, 42000);
    EXPECT_EQ("wait        | Avg: 42us, Min: 42us, Max: 42us, N: 1.\n\n", Logger().ReportOnce());
}

TEST_F(PerfLoggerTest, RatioReportWithAndWithoutColours)
{
    ::setenv("PERF_LOGGER", "1", 1);
    for (const bool colours : {false, true})
    {
        MeasureSet& set = MakeSet({"block", "slot"}, PerfLogger::kMicroseconds, 0, colours);
        set.SetReference(1, 1000000);
        PerfLogger::AddMeasure(&set, 1, 500000);
        PerfLogger::AddMeasure(&set, 1, 1500000);
        PerfLogger::AddMeasure(&set, 1, 1000000); // not longer than the reference
        const std::string red = colours ? kEscape + "[1;31m" : "";
        const std::string reset = colours ? kEscape + "[0m" : "";
        EXPECT_EQ(red + "slot " + reset + "| Avg: 100.0%, Min: 50.0%, Max: " + red + "150.0" + reset +
                      "%. >100%: 1, N: 3.\n\n",
                  Logger().ReportOnce());

        // Colour thresholds by the maximum, and the field of 4.
        const std::vector<std::pair<int64_t, std::string>> thresholds = {
            {50000, ""}, {100000, "[1;32m"}, {400000, "[1;33m"}, {999999, "[1;33m"}};
        for (const auto& [ns, code] : thresholds)
        {
            PerfLogger::AddMeasure(&set, 1, ns);
            const std::string report = Logger().ReportOnce();
            const std::string colour = colours && !code.empty() ? kEscape + code : "";
            EXPECT_EQ(0u, report.rfind(colour + "slot " + reset + "| Avg: ", 0)) << ns << report;
            if (ns == 50000 && !colours)
            {
                EXPECT_EQ("slot | Avg:  5.0%, Min:  5.0%, Max:  5.0%. >100%: 0, N: 1.\n\n", report);
            }
        }
        mSets.clear();
    }
}

TEST_F(PerfLoggerTest, ReferenceChangeSwitchesTheRecordMode)
{
    ::setenv("PERF_LOGGER", "1", 1);
    MeasureSet& set = MakeSet({"c"}, PerfLogger::kMicroseconds);
    PerfLogger::AddMeasure(&set, 0, 3000);
    set.SetReference(0, 10000);
    PerfLogger::AddMeasure(&set, 0, 5000);
    const PerfLogger::Stats& stats = set.CurrentStats(0);
    EXPECT_TRUE(stats.mRatio);
    EXPECT_EQ(1, stats.mRatioCount);
    EXPECT_DOUBLE_EQ(0.5, stats.mMaxRatio);
    set.SetReference(0, 0);
    PerfLogger::AddMeasure(&set, 0, 7000);
    EXPECT_EQ("c| Avg: 7us, Min: 7us, Max: 7us, N: 1.\n\n", Logger().ReportOnce());
}

TEST_F(PerfLoggerTest, DurationHistogramDrawing)
{
    SetHistogramEnvironment("lat", "0us", "400us", "4", "2", "Ascii");
    MeasureSet& set = MakeSet({"lat"}, PerfLogger::kMicroseconds);
    for (const int64_t us : {50, 50, 50, 150, 500, 500})
        PerfLogger::AddMeasure(&set, 0, us * 1000);
    const int* bins = set.CurrentHistogram();
    EXPECT_EQ(3, bins[0]);
    EXPECT_EQ(1, bins[1]);
    EXPECT_EQ(2, bins[PerfLogger::kAboveBin]);
    EXPECT_EQ(0, bins[PerfLogger::kBelowBin]);

    const std::string report = Logger().ReportOnce();
    // Rows: margin, below-range cell, four bars, above-range cell.
    EXPECT_EQ("lat| Avg: 216us, Min: 50us, Max: 500us, N: 6.\nlat:\n"
              "  3|   "
              " |||"
              "    "
              "    "
              "    "
              " |||"
              "|\n"
              "   |   "
              " |||"
              " |||"
              "    "
              "    "
              " |||"
              "|\n"
              "us |"
              "  "
              " 0 "
              " "
              "100 "
              "200 "
              "300 "
              "400"
              "  "
              "|\n"
              "\n",
              report);
}

TEST_F(PerfLoggerTest, RatioHistogramLabelsInPercent)
{
    SetHistogramEnvironment("load", "0%", "100%", "2", "4", "Shaded");
    MeasureSet& set = MakeSet({"load"}, PerfLogger::kMicroseconds);
    set.SetReference(0, 1000);
    PerfLogger::AddMeasure(&set, 0, 100); // 10 %: bar 0
    PerfLogger::AddMeasure(&set, 0, 600); // 60 %: bar 1
    PerfLogger::AddMeasure(&set, 0, 600);
    const std::string report = Logger().ReportOnce();
    const std::string full = "\u2588\u2588\u2588";
    // The peak (2) is below the height (4): two rows. Row 1 holds bar 1 only.
    const std::size_t histogram = report.find("load:\n");
    ASSERT_NE(std::string::npos, histogram) << report;
    EXPECT_EQ("load:\n"
              " 2|"
              "   "
              " "
              "   "
              " " +
                  full +
                  " "
                  "   "
                  "|\n"
                  "  |"
                  "   "
                  " " +
                  full + " " + full +
                  " "
                  "   "
                  "|\n"
                  "% |"
                  "  "
                  " 0 "
                  " "
                  " 50"
                  " "
                  "100"
                  "  "
                  "|\n"
                  "\n",
              report.substr(histogram));
}

TEST_F(PerfLoggerTest, EqualDurationBoundsFillOnlyTheOutsideBins)
{
    SetHistogramEnvironment("c", "100us", "100us");
    MeasureSet& set = MakeSet({"c"}, PerfLogger::kMicroseconds);
    for (const int64_t us : {50, 100, 150, 99})
        PerfLogger::AddMeasure(&set, 0, us * 1000);
    const int* bins = set.CurrentHistogram();
    for (int bar = 0; bar < PerfLogger::kBarBins; ++bar)
        EXPECT_EQ(0, bins[bar]) << bar;
    EXPECT_EQ(2, bins[PerfLogger::kBelowBin]);
    EXPECT_EQ(2, bins[PerfLogger::kAboveBin]);
}

TEST_F(PerfLoggerTest, OutOfRangeBarCountsAndHeightsStayInBounds)
{
    SetHistogramEnvironment("c", "0us", "100us", "", "", "Ascii");
    for (const char* bars : {"0", "-3", "50", "20"})
    {
        for (const char* height : {"0", "-1", "3"})
        {
            ::setenv("PERF_HISTO_NB_BARS", bars, 1);
            ::setenv("PERF_HISTO_HEIGHT", height, 1);
            MeasureSet& set = MakeSet({"c"}, PerfLogger::kMicroseconds);
            for (int us = 0; us < 120; us += 3)
                PerfLogger::AddMeasure(&set, 0, us * 1000);
            const std::string report = Logger().ReportOnce();
            const std::size_t axis = report.find("us |");
            ASSERT_NE(std::string::npos, axis) << bars << " " << height << "\n" << report;
            mSets.clear();
        }
    }
}

TEST_F(PerfLoggerTest, StartPauseFinish)
{
    ::setenv("PERF_LOGGER", "1", 1);
    MeasureSet& set = MakeSet({"t"}, PerfLogger::kMicroseconds);
    EXPECT_GT(set.MicrosecondsPerTick(), 0.0);

    set.Finish(0); // never started: nothing recorded
    EXPECT_EQ(0, set.CurrentStats(0).mCount);

    set.Start(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    set.Pause(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // paused: not counted
    set.Start(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    set.Finish(0);
    const PerfLogger::Stats& stats = set.CurrentStats(0);
    ASSERT_EQ(1, stats.mCount);
    EXPECT_GE(stats.mTotalNs, 3500000);
    EXPECT_LT(stats.mTotalNs, 300000000);

    set.Finish(0); // the fields were cleared by the first finish
    EXPECT_EQ(1, set.CurrentStats(0).mCount);
}

TEST_F(PerfLoggerTest, ReportThreadRunsWhileASetExists)
{
    ::setenv("PERF_LOGGER", "1", 1);
    {
        MeasureSet& set = MakeSet({"x"}, PerfLogger::kMicroseconds, 2000);
        (void)set;
        EXPECT_TRUE(WaitForThread("PerfLogger", true));
        EXPECT_TRUE(CSingleton<PerfLogger>::Exists());
        mSets.clear(); // the last set goes: the logger and its thread go at once
    }
    EXPECT_FALSE(CSingleton<PerfLogger>::Exists());
    EXPECT_TRUE(WaitForThread("PerfLogger", false));
}

TEST_F(PerfLoggerTest, ReportThreadPrintsToStandardOutput)
{
    ::setenv("PERF_LOGGER", "1", 1);
    StdoutCapture capture(mFolder + "/thread.out");
    MeasureSet& set = MakeSet({"printed"}, PerfLogger::kMicroseconds, 10);
    std::string text;
    for (int attempt = 0; attempt < 500 && text.find("printed| Avg: 7us") == std::string::npos; ++attempt)
    {
        PerfLogger::AddMeasure(&set, 0, 7000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = logtest::ReadText(mFolder + "/thread.out");
    }
    mSets.clear();
    text = capture.Finish();
    EXPECT_NE(std::string::npos, text.find("printed| Avg: 7us, Min: 7us, Max: 7us, N: ")) << text;
}

/** The name a fresh thread reads back after naming itself. */
std::string NameSeenByThread(const std::string& name)
{
    std::string seen;
    std::thread([&] {
        SetCurrentThreadName(name);
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        seen = buffer;
    }).join();
    return seen;
}

TEST(ThreadName, CutToFifteenBytesAtACharacterBoundary)
{
    EXPECT_EQ("PerfLogger", NameSeenByThread("PerfLogger"));
    EXPECT_EQ("Resource worker", NameSeenByThread("Resource worker thread"));
    // "é" is two bytes: the fifteenth byte would split it.
    EXPECT_EQ("abcdefghijklmn", NameSeenByThread("abcdefghijklmn\xC3\xA9"));
}
