// Numbers in stored and editor texts read and written alike whatever locale the
// host set: the readings match the C library's in the "C" locale, and stay the
// same under a locale that writes a decimal comma.

#include "NumberText.h"
#include "ValueTextCases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// What the C library reads in the "C" locale, as the reference.
const char* const kTexts[] = {"0.5",    "  -1.25e3 dB", "+.5",       "1e",     "1.e+2x",   "12,5",
                              "7.",     "inf",          "-Infinity", "nan",    "NAN(123)", "0x1p3",
                              "-0x.8",  "0x",           "0xg",       "abc",    "",         "-",
                              "+-1",    " \t\n3",       "1e400",     "-1e400", "1e-400",   "0.0001e-320",
                              "1e39",   "3.4028234e38", "00012.50",  "1e-45",  "0.1",      "99999999999999999999",
                              "5e-324", "\v-0"};

struct Reading
{
    double mDouble;
    std::ptrdiff_t mDoubleEnd;
    bool mDoubleRange;
    float mFloat;
    std::ptrdiff_t mFloatEnd;
};

bool SameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

std::vector<Reading> CReadings()
{
    std::vector<Reading> readings;
    for (const char* text : kTexts)
    {
        char* end = nullptr;
        errno = 0;
        Reading reading{};
        reading.mDouble = std::strtod(text, &end);
        reading.mDoubleEnd = end - text;
        reading.mDoubleRange = errno == ERANGE;
        reading.mFloat = std::strtof(text, &end);
        reading.mFloatEnd = end - text;
        readings.push_back(reading);
    }
    return readings;
}

void ExpectTheReadings(const std::vector<Reading>& reference, const char* locale)
{
    for (std::size_t at = 0; at < reference.size(); ++at)
    {
        const char* text = kTexts[at];
        const Reading& expected = reference[at];
        char* end = nullptr;
        errno = 0;
        const double readDouble = Quilvane::ParseDouble(text, &end);
        EXPECT_TRUE(SameNumber(readDouble, expected.mDouble))
            << '"' << text << "\" read " << readDouble << " in " << locale;
        EXPECT_EQ(end - text, expected.mDoubleEnd) << '"' << text << "\" in " << locale;
        // Out of range as the C library says, subnormals included.
        EXPECT_EQ(errno == ERANGE, expected.mDoubleRange) << '"' << text << "\" in " << locale;
        const float readFloat = Quilvane::ParseFloat(text, &end);
        EXPECT_TRUE(SameNumber(readFloat, expected.mFloat))
            << '"' << text << "\" read " << readFloat << " in " << locale;
        EXPECT_EQ(end - text, expected.mFloatEnd) << '"' << text << "\" in " << locale;
        const float fallback = -42.0f;
        const float viewed = Quilvane::ParseFloat(std::string_view(text), fallback);
        EXPECT_TRUE(SameNumber(viewed, expected.mFloatEnd == 0 ? fallback : expected.mFloat))
            << '"' << text << "\" in " << locale;
    }
    // The std::stof and std::stod contract: the characters read, and an exception for none or
    // out of range.
    std::size_t used = 0;
    EXPECT_EQ(Quilvane::StringToFloat(" 2.5 Hz", &used), 2.5f) << locale;
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(Quilvane::StringToDouble("-0.125"), -0.125) << locale;
    EXPECT_THROW(Quilvane::StringToFloat("x1"), std::invalid_argument);
    EXPECT_THROW(Quilvane::StringToDouble(""), std::invalid_argument);
    EXPECT_THROW(Quilvane::StringToFloat("1e39"), std::out_of_range);
    EXPECT_THROW(Quilvane::StringToDouble("-1e400"), std::out_of_range);
    EXPECT_THROW(Quilvane::StringToFloat("1e-40"), std::out_of_range);
    EXPECT_THROW(Quilvane::StringToDouble("5e-324"), std::out_of_range);
    // Written as printf writes in the "C" locale.
    EXPECT_EQ(Quilvane::FormatFixed(32.0 / 127.0), "0.251969") << locale;
    EXPECT_EQ(Quilvane::FormatFixed(-2.5, 0), "-2") << locale;
    EXPECT_EQ(Quilvane::FormatFixed(1e20, 1), "100000000000000000000.0") << locale;
    EXPECT_EQ(Quilvane::FormatGeneral(0.5), "0.5") << locale;
    EXPECT_EQ(Quilvane::FormatGeneral(1234567.0), "1.23457e+06") << locale;
    EXPECT_EQ(Quilvane::FormatGeneral(0.0001, 3), "0.0001") << locale;
    EXPECT_EQ(Quilvane::FormatGeneral(-std::numeric_limits<double>::infinity()), "-inf") << locale;
}

// Started threads would race with the locale's change: this test starts none.
TEST(NumberText, ReadsAndWritesAsTheCLocaleWhateverTheHostSet)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const std::vector<Reading> reference = CReadings();
    ExpectTheReadings(reference, "C");
    // printf's own texts, for the written forms, in the "C" locale.
    char printed[64];
    for (const double value : {32.0 / 127.0, 1.0 / 3.0, -1e-7, 123456.789})
    {
        std::snprintf(printed, sizeof printed, "%f", value);
        EXPECT_EQ(Quilvane::FormatFixed(value), printed);
        std::snprintf(printed, sizeof printed, "%.9g", value);
        EXPECT_EQ(Quilvane::FormatGeneral(value, 9), printed);
    }
    if (!valuetextcases::InCommaLocale([&](const char* comma) { ExpectTheReadings(reference, comma); }))
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef built none";
}
} // namespace
