#include "stlutils.h"
#include "StlJoin.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace su = Quilvane::stlutils;

namespace
{
using Fields = std::vector<std::string>;

/** Sets an environment variable for the test's lifetime, restoring it after. */
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old, mHadOld = true;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mHadOld)
            ::setenv(mName.c_str(), mOld.c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::string mOld;
    bool mHadOld = false;
};

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}
} // namespace

TEST(StlUtils, ReplaceAllTable)
{
    struct Case
    {
        std::string text, search, replacement, expected;
        bool replaced;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa", true}, // never searches inside its own replacement
        {"abc", "", "x", "abc", false},     // empty search text changes nothing
        {"a/./b/./c", "/./", "/", "a/b/c", true},
        {"hello", "xyz", "q", "hello", false},
        {"abab", "ab", "", "", true},
        {"", "a", "b", "", false},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(c.replaced, su::ReplaceAll(text, c.search, c.replacement)) << c.text;
        EXPECT_EQ(c.expected, text) << c.text;

        bool flag = !c.replaced;
        EXPECT_EQ(c.expected, su::ReplaceAllCopy(c.text, c.search, c.replacement, flag)) << c.text;
        EXPECT_EQ(c.replaced, flag) << c.text;
    }
}

TEST(StlUtils, SplitTable)
{
    struct Case
    {
        std::string text, delimiter;
        bool keepEmpty;
        std::size_t maxFields;
        Fields expected;
    };
    const Case cases[] = {
        {"a,,b,", ",", true, su::kNoFieldLimit, {"a", "", "b", ""}},
        {",", ",", true, su::kNoFieldLimit, {""}},
        {"a,", ",", true, su::kNoFieldLimit, {"a", ""}},
        {"", ",", true, su::kNoFieldLimit, {""}},
        {",a", ",", true, su::kNoFieldLimit, {"a"}}, // a leading delimiter is skipped once
        {",,a", ",", true, su::kNoFieldLimit, {"", "a"}},
        {"a,b,c", ",", true, 2, {"a", "b"}},
        {"a::b:c", "::", true, su::kNoFieldLimit, {"a", "b:c"}}, // whole-text delimiter
        {"a,b", "", true, su::kNoFieldLimit, {"a,b"}},
        {",a,,b", ",", false, su::kNoFieldLimit, {"a", "b"}},
        {"1..2", ".", false, su::kNoFieldLimit, {"1", "2"}},
        {",,,", ",", false, su::kNoFieldLimit, {}},
        {"", ",", false, su::kNoFieldLimit, {}},
        {"a b  c", " ", false, su::kNoFieldLimit, {"a", "b", "c"}},
        {"a;b,c", ",;", false, su::kNoFieldLimit, {"a", "b", "c"}}, // a set of characters
        {"a,b,c", ",", false, 2, {"a", "b"}},
        {"a,b", ",", false, 0, {}},
        {"abc", "", false, su::kNoFieldLimit, {"abc"}},
        {"", "", false, su::kNoFieldLimit, {}},
    };
    for (const Case& c : cases)
    {
        const std::string label = "'" + c.text + "' by '" + c.delimiter + "' keepEmpty=" + std::to_string(c.keepEmpty) +
                                  " max=" + std::to_string(c.maxFields);
        Fields owned{"before"};
        su::Split(c.text, owned, c.delimiter, c.keepEmpty, c.maxFields);
        Fields expectedOwned{"before"};
        expectedOwned.insert(expectedOwned.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expectedOwned, owned) << label;

        std::vector<std::string_view> views;
        su::SplitView(c.text, views, c.delimiter, c.keepEmpty, c.maxFields);
        EXPECT_EQ(c.expected, Fields(views.begin(), views.end())) << label;
        for (std::string_view view : views)
        {
            // Views point into the caller's text, not into copies.
            if (view.empty())
                continue;
            EXPECT_TRUE(view.data() >= c.text.data() && view.data() + view.size() <= c.text.data() + c.text.size())
                << label;
        }
    }
}

TEST(StlUtils, TrimTable)
{
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"  a b  ", " ", "a b"}, {"xxaxx", "x", "a"}, {"\t a\n", " \t\n", "a"}, {"    ", " ", ""},
        {"", " ", ""},           {" a ", "", " a "},  {"-+a+-", "+-", "a"},
    };
    for (const auto& [text, set, expected] : cases)
        EXPECT_EQ(expected, su::Trim(text, set)) << "'" << text << "'";
}

TEST(StlUtils, PathPartsTable)
{
    struct Case
    {
        std::string path, parent, fileName, withoutExtension, extension;
    };
    const Case cases[] = {
        {"/a/b/", "/a", "", "/a/b/", "/a/b/"},
        {"/a", "", "a", "/a", "/a"},
        {"name", "", "name", "name", "name"},
        {"/", "", "", "/", "/"},
        {"a/b\\", "a", "b\\", "a/b\\", "a/b\\"},
        {"dir.old/file", "dir.old", "file", "dir.old/file", "dir.old/file"},
        {"file.tar.gz", "", "file.tar.gz", "file.tar", ".gz"},
        {"/x/y/conf.xml", "/x/y", "conf.xml", "/x/y/conf", ".xml"},
        {".hidden", "", ".hidden", "", ".hidden"},
        {"/a//b", "/a/", "b", "/a//b", "/a//b"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.parent, su::GetParentPath(c.path)) << c.path;
        EXPECT_EQ(c.fileName, su::GetFileName(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, su::RemoveExtension(c.path)) << c.path;
        EXPECT_EQ(c.extension, su::GetExtension(c.path)) << c.path;
    }
}

TEST(StlUtils, StripLibPrefix)
{
    EXPECT_EQ("sndfile.so", su::StripLibPrefix("libsndfile.so"));
    EXPECT_EQ("sndfile", su::StripLibPrefix("sndfile"));
    EXPECT_EQ("", su::StripLibPrefix("lib"));
    EXPECT_EQ("li", su::StripLibPrefix("li"));
    EXPECT_EQ("Library", su::StripLibPrefix("Library"));
}

TEST(StlUtils, KnownFoldersUseHomeAndXdgData)
{
    const std::string home = testsupport::FreshScratchFolder("KnownFolders/home");
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv dataEnv("XDG_DATA_HOME", nullptr);
    ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);

    const std::map<int, std::string> expected = {
        {0, home + "/.local/share/"}, {1, ""},         {2, ""},  {3, home + "/"}, // no desktop folder: home
        {4, home + "/Downloads/"},    {5, home + "/"}, {6, "/"}, {7, home + "/Documents/"},
    };
    for (const auto& [index, folder] : expected)
    {
        std::string out = "untouched";
        EXPECT_TRUE(su::GetKnownFolder(index, out)) << index;
        EXPECT_EQ(folder, out) << index;
    }
    for (int index : {8, -1, 100})
    {
        std::string out = "untouched";
        EXPECT_FALSE(su::GetKnownFolder(index, out)) << index;
        EXPECT_EQ("untouched", out) << index;
    }

    // An absolute XDG_DATA_HOME names the program-data root; a relative one is ignored.
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        std::string out;
        ASSERT_TRUE(su::GetKnownFolder(0, out));
        EXPECT_EQ("/srv/data/", out);
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        std::string out;
        ASSERT_TRUE(su::GetKnownFolder(0, out));
        EXPECT_EQ(home + "/.local/share/", out);
    }
}

TEST(StlUtils, DesktopFolderFollowsXdgUserDirs)
{
    const std::string home = testsupport::FreshScratchFolder("Desktop/home");
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
    std::string out;

    std::filesystem::create_directories(home + "/Desktop");
    ASSERT_TRUE(su::GetKnownFolder(3, out));
    EXPECT_EQ(home + "/Desktop/", out);

    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/Bureau");
    WriteFile(home + "/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                                "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    ASSERT_TRUE(su::GetKnownFolder(3, out));
    EXPECT_EQ(home + "/Bureau/", out);

    // A configured desktop that does not exist falls back to home.
    std::filesystem::remove_all(home + "/Bureau");
    ASSERT_TRUE(su::GetKnownFolder(3, out));
    EXPECT_EQ(home + "/", out);
}

TEST(StlUtils, KnownFolderWithoutHomeKeepsTilde)
{
    ScopedEnv homeEnv("HOME", nullptr);
    std::string out;
    ASSERT_TRUE(su::GetKnownFolder(4, out));
    EXPECT_EQ("~/Downloads/", out);
}

TEST(StlUtils, ReadFileReturnsWholeBinaryContent)
{
    const std::string folder = testsupport::FreshScratchFolder("ReadFile");
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    bytes[10] = '\0';
    bytes[11] = '\r';
    bytes[12] = '\n';
    WriteFile(folder + "/blob.bin", bytes);
    WriteFile(folder + "/empty.bin", "");

    EXPECT_EQ(bytes, su::ReadFile(folder + "/blob.bin"));
    EXPECT_EQ("", su::ReadFile(folder + "/empty.bin"));
    EXPECT_EQ("", su::ReadFile(folder + "/missing.bin"));
    // A folder opens for reading on Linux but has no content to read.
    EXPECT_EQ("", su::ReadFile(folder));
}

TEST(StlUtils, IsFloatTable)
{
    const std::pair<std::string, bool> cases[] = {
        {"1.5", true},   {"-2e3", true},  {"0", true},      {".5", true},    {"+3", true},
        {" 1.5", false}, {"1.5 ", false}, {"1.5x", false},  {"", false},     {"x", false},
        {"1e", false},   {"--1", false},  {"1.2.3", false}, {"1e99", false}, // beyond single precision
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expected, su::IsFloat(text)) << "'" << text << "'";
}

TEST(StlUtils, ContainsEitherTable)
{
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"filter", "Filter cutoff", false},
        {"cut", "cutoff", true},
        {"cutoff", "cut", true},
        {"", "abc", true},
        {"abc", "", true},
        {"", "", true},
        {"abc", "abd", false},
        {"a c", "a b c", false},
    };
    for (const auto& [first, second, expected] : cases)
        EXPECT_EQ(expected, su::ContainsEither(first, second)) << first << " | " << second;
}

TEST(StlUtils, NaturalLessTable)
{
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"x9", "x10", true},
        {"x10", "x9", false},
        {"item2", "item10", true},
        {"Item1", "item1", false},
        {"item1", "Item1", false},
        {"a05", "a5", true},
        {"a5", "a05", false},
        {"", "a", true},
        {"a", "", false},
        {"", "", false},
        {"abc", "abcd", true},
        {"abcd", "abc", false},
        {"abc", "abc", false},
        {"Apple", "banana", true}, // case does not decide
        {"apple", "Banana", true},
        {"b", "A", false},
        {"a99999999999999999999", "a1", false}, // too long for 64 bits: the largest value
        {"a1", "a99999999999999999999", true},
        {"a99999999999999999998", "a99999999999999999999", true}, // both too long: the digits decide
    };
    for (const auto& [first, second, expected] : cases)
        EXPECT_EQ(expected, su::NaturalLess(first, second)) << first << " < " << second;

    std::vector<std::string> names = {"Pad 10", "pad 2", "Pad 1", "Bass", "pad 02"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return su::NaturalLess(a, b); });
    EXPECT_EQ((Fields{"Bass", "Pad 1", "pad 02", "pad 2", "Pad 10"}), names);
}

TEST(StlUtils, HexToBytesTable)
{
    const std::pair<std::string, std::string> cases[] = {
        {"0A1", ""},
        {"0aFF", std::string("\x0a\xff", 2)},
        {"", ""},
        {"00", std::string(1, '\0')},
        {"7f80", std::string("\x7f\x80", 2)},
        {"1g", std::string(1, '\x01')}, // reading stops at the first non-hexadecimal digit
        {"g1", std::string(1, '\0')},
        {"zz41", std::string("\x00\x41", 2)},
    };
    for (const auto& [hex, bytes] : cases)
        EXPECT_EQ(bytes, su::HexToBytes(hex)) << hex;
}

TEST(StlUtils, FormatByteSizeTable)
{
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 kB"},
        {1536, "1 kB"},
        {(1ull << 20) - 1, "1023 kB"},
        {1ull << 20, "1 MB"},
        {5ull << 30, "5 GB"},
        {3ull << 40, "3 TB"},
        {7ull << 50, "7 PB"},
        {1ull << 60, "1 EB"},
        {~0ull, "15 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(text, su::FormatByteSize(bytes)) << bytes;
}

TEST(StlUtils, RandomHexIdFillsOnlyThePlaceholders)
{
    const std::string pattern = "%%%%-%%%%-%%%%-%%%%";
    std::set<std::string> seen;
    std::set<char> digits;
    for (int i = 0; i < 200; ++i)
    {
        const std::string id = su::RandomHexId(pattern);
        ASSERT_EQ(pattern.size(), id.size());
        for (std::size_t k = 0; k < id.size(); ++k)
        {
            if (pattern[k] == '-')
            {
                EXPECT_EQ('-', id[k]);
                continue;
            }
            EXPECT_NE(std::string::npos, std::string("0123456789abcdef").find(id[k])) << id;
            digits.insert(id[k]);
        }
        seen.insert(id);
    }
    EXPECT_EQ(200u, seen.size());  // fresh seed each call
    EXPECT_EQ(16u, digits.size()); // every digit is reachable
    EXPECT_EQ("no placeholders", su::RandomHexId("no placeholders"));
}

TEST(StlUtils, ReplaceConstantsTable)
{
    const std::unordered_map<std::string, double> constants = {{"HALF", 0.5}, {"BIG", 1000000.0}, {"THIRD", 1.0 / 3}};
    EXPECT_EQ("0.5*x+1e+06-0.333333", su::ReplaceConstants("HALF*x+BIG-THIRD", constants, {}));
    EXPECT_EQ("HALF+HALF+1e+06", su::ReplaceConstants("HALF+HALF+BIG", constants, {"HALF", "THIRD"}));
    EXPECT_EQ("no names", su::ReplaceConstants("no names", constants, {}));
    EXPECT_EQ("HALF", su::ReplaceConstants("HALF", {}, {}));
}

TEST(StlUtils, VersionTable)
{
    struct Case
    {
        std::string text;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"1.2", 1, 2, 0},      {"1.2.3.4", 1, 2, 3}, {"x1.2.3", 0, 2, 3},
        {"", 0, 0, 0},         {"5.8.5", 5, 8, 5},   {"1..2", 1, 2, 0},
        {"10.0.1b", 10, 0, 1}, {"7", 7, 0, 0},       {"99999999999.1", 2147483647, 1, 0},
    };
    for (const Case& c : cases)
    {
        const su::Version version(c.text.data(), c.text.size());
        EXPECT_EQ(c.major, version.mMajor) << c.text;
        EXPECT_EQ(c.minor, version.mMinor) << c.text;
        EXPECT_EQ(c.patch, version.mPatch) << c.text;
    }
    const su::Version empty(nullptr, 0);
    EXPECT_EQ(su::Version(), empty);
}

TEST(StlUtils, VersionsOrderLexicographically)
{
    const std::vector<std::string> ascending = {"0.9.9", "1.0", "1.0.1", "1.2.0", "1.10.0", "2", "5.2.0", "5.8.5"};
    for (std::size_t i = 0; i < ascending.size(); ++i)
    {
        for (std::size_t j = 0; j < ascending.size(); ++j)
        {
            const su::Version a(ascending[i]), b(ascending[j]);
            EXPECT_EQ(i < j, a < b) << ascending[i] << " vs " << ascending[j];
            EXPECT_EQ(i == j, a == b) << ascending[i] << " vs " << ascending[j];
            EXPECT_EQ(i >= j, a >= b) << ascending[i] << " vs " << ascending[j];
        }
    }
    EXPECT_EQ(su::Version("1.2.3.9"), su::Version("1.2.3")); // only three numbers compare
}

TEST(StlUtils, ExpandMacrosLeavesUnknownReferences)
{
    const std::map<std::string, std::string> macros = {{"X", "1"}, {"B", "X"}, {"AX", "ok"}};
    const struct
    {
        std::string text;
        std::string expanded;
    } cases[] = {
        {"a${X}b", "a1b"}, {"${X}${Y}", "1${Y}"}, {"${A${B}}", "ok"}, {"$X", "$X"}, {"}", "}"}, {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(su::ExpandMacros(c.text, macros), c.expanded) << c.text;
    try
    {
        su::ExpandMacros("${X", macros);
        ADD_FAILURE() << "an unclosed reference expanded";
    }
    catch (const std::exception& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Brackets mismatch in string: ${X(", 0), 0u) << error.what();
    }
}

TEST(StlUtils, JoinTable)
{
    const std::vector<std::string> words{"cc", "click", "help"};
    EXPECT_EQ(Quilvane::stlutils::join(words.begin(), words.end(), "\n"), "cc\nclick\nhelp");
    EXPECT_EQ(Quilvane::stlutils::join(words.begin(), words.begin() + 1, std::string(", ")), "cc");
    EXPECT_EQ(Quilvane::stlutils::join(words.begin(), words.begin(), "\n"), "");
    EXPECT_THROW(Quilvane::stlutils::join(words.end(), words.begin(), "\n"), std::invalid_argument);
}
