#pragma once
// The value texts every library's displays rely on, checked from each library's
// own tests (they all print through the one FormatValue), with a host whose
// locale writes a decimal comma: an installed one, else one that localedef
// builds into the test's scratch folder (InCommaLocale, for any test of texts
// that must not follow the host's locale).

#include "ValueText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace valuetextcases
{
/** Runs `body(name)` with the C library and the C++ streams writing a decimal comma (an
    installed locale's name, else one that localedef builds into the test's scratch folder),
    then puts the locale back; false, without running `body`, when no such locale could be
    set. Call it before the test starts a thread, or from a test that starts none. */
template <typename Body>
bool InCommaLocale(Body&& body)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const auto commaLocale = []() -> const char* {
        for (const char* comma : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, comma) != nullptr)
                return comma;
        return nullptr;
    };
    const char* comma = commaLocale();
    std::string built;
    if (comma == nullptr)
    {
        const char* scratch = std::getenv("ORVELLA_TEST_TMP");
        built = std::string(scratch != nullptr ? scratch : "/tmp") + "/value-text-locales";
        std::filesystem::create_directories(built);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + built + "/de_DE.UTF-8' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        ::setenv("LOCPATH", built.c_str(), 1);
        comma = commaLocale();
    }
    if (comma != nullptr)
    {
        // The C library and the C++ streams both write the comma now (the streams through a
        // facet of their own: glibc's newlocale leaks the search path a LOCPATH gives it).
        struct CommaPoint : std::numpunct<char>
        {
            char do_decimal_point() const override { return ','; }
        };
        const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
        char printed[16];
        std::snprintf(printed, sizeof(printed), "%.1f", 0.5);
        EXPECT_STREQ(printed, "0,5") << comma;
        std::ostringstream streamed;
        streamed << 0.5;
        EXPECT_EQ(streamed.str(), "0,5");
        body(comma);
        std::locale::global(previous);
    }
    std::setlocale(LC_ALL, before.c_str());
    if (!built.empty())
    {
        ::unsetenv("LOCPATH");
        std::filesystem::remove_all(built);
    }
    return comma != nullptr;
}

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
    // What the sliders take back from the text they show.
    const struct
    {
        float value;
        int precision;
        float shown;
    } readBack[] = {{123.45f, 1, 123.5f}, {0.25f, 1, 0.3f}, {-2.5f, 0, -3.0f}, {0.9996f, 2, 1.0f}};
    const auto check = [&](const char* locale) {
        for (const auto& c : cases)
            EXPECT_EQ(Quilvane::FormatValue(c.value, c.precision), c.text)
                << c.value << " with " << c.precision << " in " << locale;
        for (const auto& c : readBack)
            EXPECT_EQ(Quilvane::ValueAsShown(c.value, c.precision), c.shown)
                << c.value << " with " << c.precision << " in " << locale;
    };
    check("C");
    if (!InCommaLocale(check))
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef built none";
}
} // namespace valuetextcases
