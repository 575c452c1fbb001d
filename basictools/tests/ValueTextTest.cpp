#include "ValueText.h"
#include "ValueTextCases.h"

#include <gtest/gtest.h>

#include <limits>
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
                 {1.005f, 2, "1.01"},    {0.5f, 12, "0.500000000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::FormatValue(c.value, c.precision), c.text) << c.value << " with " << c.precision;
    EXPECT_EQ(Quilvane::FormatValue(1e30f, 40), "1000000015047466219876688855040.0000000000000000000000000000000");
    // A scale beyond the float's range (10 to the 45th) leaves the value unrounded.
    EXPECT_EQ(Quilvane::FormatValue(0.5f, 45), "0.5" + std::string(44, '0'));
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
