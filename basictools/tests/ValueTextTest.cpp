#include "ValueText.h"
#include "ValueTextCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace
{
// Halves as they read: the floats nearest to 0.015, 0.285 and 1.005 lie just below the half.
// Every decimal asked for is printed; a text beyond 63 characters is cut there.
TEST(ValueText, HalvesRoundAwayFromZeroBeforePrinting)
{
    const struct
    {
        float value;
        int precision;
        const char* text;
    } cases[] = {{2.5f, 0, "3"},         {-2.5f, 0, "-3"},
                 {0.25f, 1, "0.3"},      {-0.25f, 1, "-0.3"},
                 {3.5f, 0, "4"},         {0.125f, 2, "0.13"},
                 {1.0f, 2, "1.00"},      {12.345678f, 3, "12.346"},
                 {-0.04f, 1, "0.0"},     {0.0f, 0, "0"},
                 {-0.0f, 2, "0.00"},     {100.0f, 0, "100"},
                 {1e6f, 1, "1000000.0"}, {0.015f, 2, "0.02"},
                 {0.285f, 2, "0.29"},    {-0.285f, 2, "-0.29"},
                 {1.005f, 2, "1.01"},    {0.5f, 12, "0.500000000000"},
                 {0.265f, 2, "0.27"},    {1.045f, 2, "1.05"},
                 {2.225f, 2, "2.23"},    {1234.565f, 2, "1234.57"},
                 {0.9995f, 3, "1.000"},  {-99.95f, 1, "-100.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::FormatValue(c.value, c.precision), c.text) << c.value << " with " << c.precision;
    EXPECT_EQ(Quilvane::FormatValue(1e30f, 40), "1000000015047466219876688855040.0000000000000000000000000000000");
    // A scale beyond the float's range (10 to the 45th) leaves the value unrounded.
    EXPECT_EQ(Quilvane::FormatValue(0.5f, 45), "0.5" + std::string(44, '0'));
}

// A value that is not a half keeps the digit its exact value rounds to: 7708.8496 with one
// decimal is 7708.8, though a float multiply by ten lands on 77088.5. Checked against the
// double-precision print for random values farther from a half than a float's step.
TEST(ValueText, AValueNextToAHalfKeepsTheDigitItRoundsTo)
{
    const struct
    {
        float value;
        int precision;
        const char* text;
    } cases[] = {{7708.8496f, 1, "7708.8"}, {14316.449f, 1, "14316.4"}, {3936.0498f, 1, "3936.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::FormatValue(c.value, c.precision), c.text) << c.value << " with " << c.precision;

    std::mt19937 random(20270102);
    std::uniform_real_distribution<float> magnitude(-4.0f, 5.0f);
    int compared = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const float value = std::copysign(std::pow(10.0f, magnitude(random)), (i & 1) != 0 ? -1.0f : 1.0f);
        const int precision = 1 + i % 4;
        // Within a float's step of a half, the value may read as the half itself.
        const float size = std::fabs(value);
        const double step = static_cast<double>(std::nextafter(size, 2.0f * size) - size);
        const double scale = std::pow(10.0, precision);
        const double scaled = static_cast<double>(size) * scale;
        if (std::fabs(scaled - std::floor(scaled) - 0.5) <= step * scale)
            continue;
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%.*f", precision, static_cast<double>(value));
        std::string text = expected;
        if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
            text.erase(0, 1);
        ASSERT_EQ(Quilvane::FormatValue(value, precision), text) << value << " with " << precision;
        ++compared;
    }
    EXPECT_GT(compared, 150000);
}

TEST(ValueText, ANegativePrecisionChoosesTheDecimalsByMagnitude)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {{0.0001f, "0.00"},  {0.0004f, "0.00"}, {0.0005f, "0.001"}, {0.5f, "0.500"}, {-0.5f, "-0.500"},
                 {0.9996f, "1.000"}, {1.0f, "1.00"},    {9.5f, "9.50"},     {10.0f, "10.0"}, {-42.25f, "-42.3"},
                 {99.9f, "99.9"},    {100.0f, "100"},   {-1234.5f, "-1235"}};
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::FormatValue(c.value, -1), c.text) << c.value;
}

TEST(ValueText, NonFiniteValuesPrintTheirName)
{
    EXPECT_EQ(Quilvane::FormatValue(std::numeric_limits<float>::infinity(), 2), "inf");
    EXPECT_EQ(Quilvane::FormatValue(-std::numeric_limits<float>::infinity(), -1), "-inf");
    EXPECT_EQ(Quilvane::FormatValue(std::numeric_limits<float>::quiet_NaN(), 0), "nan");
}

TEST(ValueText, TheDisplaysTableHoldsAlsoUnderAHostLocaleWithADecimalComma)
{
    valuetextcases::ExpectTheValueTexts();
}
} // namespace
