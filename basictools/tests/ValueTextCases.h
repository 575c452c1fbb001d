#pragma once
// The value texts every library's displays rely on, checked from each library's
// own tests (they all print through the one FormatValue), with a host whose
// locale writes a decimal comma.

#include "ValueText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace valuetextcases
{
inline void ExpectTheValueTexts()
{
    const struct
    {
        float value;
        int precision;
        const char* text;
    } cases[] = {{0.5f, -1, "0.500"},    {5.0f, -1, "5.00"},
                 {12.34f, -1, "12.3"},   {150.7f, -1, "151"},
                 {-0.0001f, -1, "0.00"}, {0.9996f, -1, "1.000"},
                 {2.5f, 0, "3"},         {-2.5f, 0, "-3"},
                 {0.25f, 1, "0.3"},      {std::numeric_limits<float>::infinity(), 2, "inf"}};
    const auto check = [&](const char* locale) {
        for (const auto& c : cases)
            EXPECT_EQ(Quilvane::FormatValue(c.value, c.precision), c.text)
                << c.value << " with " << c.precision << " in " << locale;
    };
    check("C");
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* comma : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, comma) != nullptr)
        {
            check(comma);
            break;
        }
    std::setlocale(LC_ALL, before.c_str());
}
} // namespace valuetextcases
