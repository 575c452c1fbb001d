// Opcode value readers: numbers, notes, switches, enumerations and ranges.

#include "ParserListener.h"
#include "ValueReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace sfz;

namespace
{
class WarningRecorder final : public ParserListener
{
public:
    void onWarning(const SourceSpan& span, const std::string& message) override
    {
        warnings.push_back(message);
        lines.push_back(span.start.line);
    }
    std::vector<std::string> warnings;
    std::vector<uint64_t> lines;
};
} // namespace

TEST(ValueReadersTest, UnsignedByteBoundsAndTypeLimit)
{
    const struct
    {
        const char* text;
        uint32_t flags;
        std::optional<uint8_t> expected;
    } cases[] = {
        {"60", 0, 60},
        {"200", 0, std::nullopt},
        {"200", ClampHigh, 127},
        {"200", AllowAbove, 200},
        {"300", AllowAbove, 255},
        {"-5", AllowBelow, 0},
        {"-5", ClampLow, 0},
        {"200", ClampHigh | AllowAbove, 127},
        {"12.7", 0, 12},
        {"+5", 0, 5},
        {"60abc", 0, 60},
        {"-", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"99999999999999999999", AllowAbove, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readInteger<uint8_t>(c.text, {0, 0, 127, c.flags}), c.expected) << c.text << " " << c.flags;
}

TEST(ValueReadersTest, IntegerTypeLimitsOfEveryWidth)
{
    const uint32_t open = AllowAbove | AllowBelow;
    EXPECT_EQ(readInteger<int8_t>("-300", {0, 0, 1, open}), int8_t(-128));
    EXPECT_EQ(readInteger<int16_t>("40000", {0, 0, 1, open}), int16_t(32767));
    EXPECT_EQ(readInteger<uint16_t>("70000", {0, 0, 1, open}), uint16_t(65535));
    EXPECT_EQ(readInteger<int32_t>("-3000000000", {0, 0, 1, open}), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(readInteger<uint32_t>("5000000000", {0, 0, 1, open}), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(readInteger<int64_t>("-9223372036854775808", {0, 0, 1, open}), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(checkInteger<uint8_t>(-1, {0, 0, 127, AllowBelow}), uint8_t(0));
}

TEST(ValueReadersTest, NoteNamesWithMayBeNote)
{
    const ValueSpec<uint8_t> rules{60, 0, 127, MayBeNote};
    const struct
    {
        const char* text;
        std::optional<uint8_t> expected;
    } cases[] = {
        {"c4", 60},
        {"C#4", 61},
        {"db5", 73},
        {"a-1", 9},
        {"c-1", 0},
        {"g9", 127},
        {"g#9", std::nullopt},
        {"e#4", std::nullopt},
        {"cb4", std::nullopt},
        {"c", std::nullopt},
        {"c\xE2\x99\xAF"
         "4",
         61},
        {"d\xE2\x99\xAD"
         "5",
         73},
        {"eB4", std::nullopt},
        {"h4", std::nullopt},
        {"c2147483647", std::nullopt},
        {"c-2147483648", std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(readInteger<uint8_t>(c.text, rules), c.expected) << c.text;
        EXPECT_EQ(readNoteNumber(c.text), c.expected) << c.text;
    }
    // Without MayBeNote a note name is no number.
    EXPECT_EQ(readInteger<uint8_t>("c4", {60, 0, 127, 0}), std::nullopt);
    // A lone sign is no number and no note.
    EXPECT_EQ(readInteger<uint8_t>("-", rules), std::nullopt);
}

TEST(ValueReadersTest, LeadingReals)
{
    const struct
    {
        const char* text;
        std::optional<double> expected;
        const char* rest;
    } cases[] = {
        {"1.5e3", 1500.0, ""},  {"1e", std::nullopt, ""}, {"1e+", std::nullopt, ""}, {"1x", 1.0, "x"},
        {"1E3", 1.0, "E3"},     {"-2.5abc", -2.5, "abc"}, {".5", 0.5, ""},           {"+.25dB", 0.25, "dB"},
        {"", std::nullopt, ""}, {"-", std::nullopt, ""},  {"abc", std::nullopt, ""},
    };
    for (const auto& c : cases)
    {
        std::string_view rest = "unchanged";
        const auto value = readLeadingReal<double>(c.text, &rest);
        EXPECT_EQ(value, c.expected) << c.text;
        if (value)
        {
            EXPECT_EQ(rest, c.rest) << c.text;
        }
    }
    EXPECT_EQ(readLeadingReal<double>("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readLeadingReal<float>("-1e99"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(readLeadingReal<float>("0.1"), 0.1f);
}

TEST(ValueReadersTest, RealConversionsAndBounds)
{
    EXPECT_EQ(readReal<double>("50", {0, 0, 100, Percent | ClampHigh}), 0.5);
    EXPECT_EQ(readReal<double>("150", {0, 0, 100, Percent | ClampHigh}), 100.0);
    EXPECT_EQ(readReal<double>("1.25", {0, 0, 1, WrapPhase}), 0.25);
    EXPECT_EQ(readReal<double>("-0.25", {0, 0, 1, WrapPhase}), 0.75);
    EXPECT_EQ(readReal<double>("3", {0, 0, 1, WrapPhase}), 0.0);
    const ValueSpec<double> gap{0, 0, 127, MidiUnit | FillGap};
    EXPECT_EQ(readReal<double>("126", gap), 0.9999999999999999);
    EXPECT_EQ(readReal<double>("127", gap), 1.0);
    EXPECT_EQ(readReal<double>("0", gap), std::nextafter(1.0 / 127.0, 0.0));
    EXPECT_EQ(readReal<double>("63", {0, 0, 127, MidiUnit}), 63 * 0.007874015748031496);
    EXPECT_EQ(readReal<double>("8191", {0, -8191, 8191, BendUnit}), 8191 * 0.00012208521548040532);
    EXPECT_EQ(readReal<double>("0", {0, -144, 48, Decibel}), 1.0);
    EXPECT_EQ(readReal<double>("20", {0, -144, 48, Decibel}), 10.000000000000002);
    EXPECT_NEAR(*readReal<float>("20", {0, -144, 48, Decibel}), 10.0f, 1e-5f);
    EXPECT_EQ(readReal<float>("126", {0, 0, 127, MidiUnit | FillGap}), std::nextafter(1.0f, 0.0f));
    // Percent wins over the other conversions.
    EXPECT_EQ(readReal<double>("50", {0, 0, 100, Percent | Decibel}), 0.5);
    EXPECT_EQ(readReal<double>("-1", {0, 0, 1, 0}), std::nullopt);
    EXPECT_EQ(readReal<double>("-1", {0, 0, 1, ClampLow}), 0.0);
    EXPECT_EQ(readReal<double>("x", {0, 0, 1, 0}), std::nullopt);
}

TEST(ValueReadersTest, NanCountsAsBelowTheLowerBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(checkReal<double>(nan, {0, 0, 1, ClampLow}), 0.0);
    EXPECT_EQ(checkReal<double>(nan, {0, 0, 1, 0}), std::nullopt);
}

TEST(ValueReadersTest, OnOffSwitches)
{
    const struct
    {
        const char* text;
        std::optional<bool> expected;
    } cases[] = {
        {"ON", true}, {"Off", false}, {"0", false}, {"7", true}, {"yes", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(readOnOff(c.text), c.expected) << c.text;
        EXPECT_EQ(readOnOff(c.text, ValueSpec<bool>{}), c.expected) << c.text;
    }
    const ValueSpec<int32_t> rules{};
    EXPECT_EQ(readOnOffAuto("auto", rules), -1);
    EXPECT_EQ(readOnOffAuto("AUTO", rules), std::nullopt);
    EXPECT_EQ(readOnOffAuto("oN", rules), 1);
    EXPECT_EQ(readOnOffAuto("OFF", rules), 0);
    EXPECT_EQ(readOnOffAuto("-3", rules), 1);
}

TEST(ValueReadersTest, EnumerationWords)
{
    const ValueSpec<int32_t> rules{};
    EXPECT_EQ(readTrigger("release_key", rules), 2);
    EXPECT_EQ(readTrigger("legato", rules), 4);
    EXPECT_EQ(readCrossfadeCurve("power", rules), 1);
    EXPECT_EQ(readOffMode("time", rules), 2);
    EXPECT_EQ(readEqType("hshelf", rules), 3);
    EXPECT_EQ(readVelocityOverride("previous", rules), 1);
    EXPECT_EQ(readMaskSwitch("on", rules), 0);
    EXPECT_EQ(readMaskSwitch("off", rules), 1);
    EXPECT_EQ(readLoopMode("loop_sustain", rules), 3);
    for (const char* word : {"pkf_2p", "bpk_2p", "peq"})
        EXPECT_EQ(readFilterType(word, rules), 23) << word;
    EXPECT_EQ(readFilterType("brf_1p", rules), 7);
    EXPECT_EQ(readFilterType("lpf_2p_sv", rules), 17);
}

TEST(ValueReadersTest, UnknownWordsAreReportedThroughTheListenerNotStderr)
{
    const ValueSpec<int32_t> rules{};
    WarningRecorder listener;
    SourceSpan span;
    span.start.line = 41;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readTrigger("Attack", rules, &listener, span), std::nullopt);
    EXPECT_EQ(readFilterType("", rules, &listener, span), std::nullopt);
    EXPECT_EQ(readMaskSwitch("maybe", rules, &listener, span), std::nullopt);
    EXPECT_EQ(readLoopMode("loop", rules), std::nullopt); // no listener: silent
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(listener.warnings,
              (std::vector<std::string>{"Unknown trigger value: Attack",
                                        "Unknown/unsupported filter type: ", "Unknown mask switch: maybe"}));
    EXPECT_EQ(listener.lines, (std::vector<uint64_t>{41, 41, 41}));
}

TEST(ValueReadersTest, EnumerationNumbersAndChecks)
{
    EXPECT_EQ(checkEnum(3, {0, 0, 5, 0}), 3);
    EXPECT_EQ(checkEnum(9, {0, 0, 5, 0}), std::nullopt);
    EXPECT_EQ(checkEnum(9, {0, 0, 5, ClampHigh}), 5);
    // An upper bound below the lower one is taken as the lower one.
    EXPECT_EQ(checkEnum(2, {0, 2, 1, 0}), 2);
    EXPECT_EQ(checkEnum(3, {0, 2, 1, ClampHigh}), 2);
    EXPECT_EQ(readEnumNumber("4", {0, 0, 5, 0}), 4);
    EXPECT_EQ(readEnumNumber("6", {0, 0, 5, ClampHigh | AllowAbove}), std::nullopt);
    EXPECT_EQ(readEnumNumber("c4", {0, 0, 127, MayBeNote}), std::nullopt);
}
