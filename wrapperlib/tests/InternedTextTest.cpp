// The process's text pool: a text interned again, from another copy, at any
// time, by any thread, is the one kept copy; texts that differ never share it.

#include "Params/InternedText.h"
#include "ThreadsTogether.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
/** Texts of the shapes contents hold: long shared prefixes, many of one
    length, some differing in one character only, short ones too. */
std::vector<std::string> PoolTexts(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        switch (i % 4)
        {
        case 0:
            texts.push_back(prefix + "Function" + std::to_string(i) + "_MultiPointEnvelope_PointX");
            break;
        case 1:
            texts.push_back(prefix + "Function" + std::to_string(i) + "_MultiPointEnvelope_PointY");
            break;
        case 2:
            texts.push_back(prefix + std::to_string(i));
            break;
        default:
            texts.push_back(prefix + std::string(1 + i % 7, 'a') + std::to_string(i * 7919 % 100003));
            break;
        }
    }
    return texts;
}
} // namespace

TEST(InternedText, EachTextIsOneKeptCopyFoundAgainAfterThePoolGrows)
{
    // More texts than the pool's first table holds, so the table grows while
    // texts kept before are found again.
    const std::vector<std::string> texts = PoolTexts("InternedTextTest/", 120000);
    std::vector<const std::string*> kept;
    kept.reserve(texts.size());
    for (const std::string& text : texts)
    {
        const InternedText interned(text);
        ASSERT_EQ(text, interned.str());
        kept.push_back(&interned.str());
    }
    EXPECT_EQ(texts.size(), std::set<const std::string*>(kept.begin(), kept.end()).size());

    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        const std::string copy = texts[i];
        const InternedText again(std::string_view(copy.data(), copy.size()));
        ASSERT_EQ(kept[i], &again.str()) << texts[i];
        EXPECT_EQ(InternedText(texts[i].c_str()), again);
        // The same text cut short by one character, or with one added, is another text.
        EXPECT_NE(again, InternedText(std::string_view(copy.data(), copy.size() - 1)));
        EXPECT_NE(again, InternedText(copy + "!"));
    }
}

TEST(InternedText, TheEmptyTextIsNeverKeptAndEqualsTheDefault)
{
    const InternedText none;
    const InternedText empty("");
    const InternedText emptyView{std::string_view()};
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(none, empty);
    EXPECT_EQ(none, emptyView);
    EXPECT_EQ(&none.str(), &empty.str());
    EXPECT_EQ("", empty.str());
    InternedText assigned("InternedTextTest/assigned");
    assigned = std::string();
    EXPECT_EQ(none, assigned);
    EXPECT_NE(none, InternedText(" "));
}

TEST(InternedText, ThreadsInterningTogetherAgreeOnEveryCopy)
{
    const std::vector<std::string> texts = PoolTexts("InternedTextTest/threads/", 30000);
    constexpr int kThreads = 8;
    std::vector<std::vector<const std::string*>> seen(kThreads, std::vector<const std::string*>(texts.size()));
    wrappertest::RunTogether(kThreads, [&](int t) {
        // Each thread starts at its own place, so new texts arrive from all of them.
        for (std::size_t n = 0; n < texts.size(); ++n)
        {
            const std::size_t i = (n + static_cast<std::size_t>(t) * texts.size() / kThreads) % texts.size();
            seen[static_cast<std::size_t>(t)][i] = &InternedText(texts[i]).str();
        }
    });
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        ASSERT_EQ(texts[i], *seen[0][i]);
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[0][i], seen[static_cast<std::size_t>(t)][i]) << texts[i];
    }
}
