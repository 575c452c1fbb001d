// Splitting an adapter's argument list into its elements.

#include "SignalTestComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{
using Connector = Quilvane::JuceQuilvaneLib::DeclarativeUI::SignalConnector;

class AdapterArgumentList : public signaltest::LoggedTest
{
};

TEST_F(AdapterArgumentList, WellFormedListsGiveTheirElements)
{
    struct Case
    {
        std::string list;
        std::vector<std::string> elements;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"  42  ", {"42"}},
        {"$1 ,  0.5", {"$1", "0.5"}},
        {"1,2,3", {"1", "2", "3"}},
        {"'a, b' , x", {"'a, b'", "x"}},
        {"`it's`", {"`it's`"}},
        {"'a`b'", {"'a`b'"}},
        {"it's", {"it's"}},
        {"''", {"''"}},
        {"a\tb, (c)", {"a\tb", "(c)"}},
        {"'x',`y`", {"'x'", "`y`"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("list: [" + c.list + "]");
        std::vector<std::string_view> tokens;
        ASSERT_TRUE(Connector::TokenizeAdapterArgs(c.list, tokens, "f"));
        EXPECT_EQ(c.elements, std::vector<std::string>(tokens.begin(), tokens.end()));
        // Views into the caller's text, not copies.
        for (std::string_view token : tokens)
            EXPECT_TRUE(token.data() >= c.list.data() && token.data() + token.size() <= c.list.data() + c.list.size());
    }
    EXPECT_TRUE(mLog.LinesWith("Bad argument list").empty());
}

TEST_F(AdapterArgumentList, MalformedListsAreLoggedAndRefused)
{
    struct Case
    {
        std::string list;
        std::string message;
    };
    const Case cases[] = {
        {"1, 2,  ", "Bad argument list: f(1, 2,): missing argument after last comma"},
        {",", "Bad argument list: f(,): missing argument after last comma"},
        {", 1", "Bad argument list: f(, 1): missing argument before comma."},
        {"1, , 2", "Bad argument list: f(1, , 2): missing argument before comma."},
        {"'abc", "Bad argument list: f('abc): mismatched ' quote."},
        {"1, `", "Bad argument list: f(1, `): mismatched ` quote."},
        {"`a'", "Bad argument list: f(`a'): mismatched ` quote."},
        {"1 2", "Bad argument list: f(1 2): missing comma after 1"},
        {"'a'b", "Bad argument list: f('a'b): missing comma after 'a'"},
        {"x, 'y' z ", "Bad argument list: f(x, 'y' z): missing comma after 'y'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("list: [" + c.list + "]");
        mLog.Clear();
        std::vector<std::string_view> tokens;
        EXPECT_FALSE(Connector::TokenizeAdapterArgs(c.list, tokens, "f"));
        const auto lines = mLog.LinesWith(c.message);
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("[TokenizeAdapterArgs] Bad argument list"));
        EXPECT_NE(std::string::npos, lines[0].find("Signals.cpp:"));
        EXPECT_EQ(1u, mLog.LinesWith("Bad argument list").size());
    }
}
} // namespace
