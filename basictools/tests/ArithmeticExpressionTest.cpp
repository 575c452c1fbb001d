#include "ArithmeticExpression.h"
#include "CException.h"
#include "ContentConstants.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using Quilvane::ArithmeticExpression;
using Quilvane::ConstantsTable;

namespace
{
const ConstantsTable& Constants()
{
    static const ConstantsTable table = {{"gain", 0.5}, {"x^2", 9.0},  {"a", 2.0},   {"b", 3.0},  {"a.b", 4.0},
                                         {"k:1", 5.0},  {"zero", 0.0}, {"m", 100.0}, {"n2", 7.0}, {"a${b}c", 11.0}};
    return table;
}

template <class Map>
double Eval(const std::string& text, const Map& constants)
{
    ArithmeticExpression::View view{text};
    return ArithmeticExpression::Evaluate(view, constants);
}

double Eval(const std::string& text)
{
    return Eval(text, Constants());
}
} // namespace

TEST(ArithmeticExpression, ValuesTable)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        // arithmetic and precedence
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"2 * 3 - 4 / 2", 4},
        {"10 - 2 - 3", 5},
        {"8 / 2 / 2", 2},
        {"7 \\ 2", 3},
        {"-7 \\ 2", -4},
        {"7 % 4", 3},
        {"3 m 5", 3},
        {"3 M 5", 5},
        {"3m5", 3},
        {"2 ^ 3 ^ 2", 64},
        {"2 ^ 3 * 2", 16},
        {"2 * 3 ^ 2", 36},
        {"- 2 ^ 2", 4},
        {"1 + 2 m 1", 2},
        {"((2))", 2},
        // numbers
        {"1 2 + 1", 13},
        {".25", 0.25},
        {"3.5", 3.5},
        {"1 . 5", 1.5},
        {"007", 7},
        // unary operators
        {"--3", 3},
        {"-+-3", 3},
        {"+ + 3", 3},
        {"!0", 1},
        {"!5", 0},
        {"!!2", 1},
        {"-!0", -1},
        // comparisons and logic
        {"1 < 2 and 2 < 3", 1},
        {"0 or 0", 0},
        {"1 == 1.0", 1},
        {"1 + 2 < 4 == 1", 1},
        {"1 || 0 && 0", 1},
        {"1 or 0 and 0", 1},
        {"(1 or 0) and 0", 0},
        {"5 and 2", 1},
        {"3 eq 3", 1},
        {"3 ne 3", 0},
        {"3 != 4", 1},
        {"2 lt 3", 1},
        {"3 le 3", 1},
        {"3 gt 3", 0},
        {"3 ge 3", 1},
        {"2 > 1", 1},
        {"2 >= 3", 0},
        {"2 <= 2", 1},
        // two-character operators may hold spaces
        {"1 & & 1", 1},
        {"1 = = 1", 1},
        {"2 < = 2", 1},
        {"2 l e 2", 1},
        {"0 | | 1", 1},
        // count() never reads its arguments
        {"count(a,b,c)", 3},
        {"count(undefined, also undefined)", 2},
        {"count()", 0},
        {"count(a) + 1", 2},
        // constants
        {"${gain} * 2", 1},
        {"x^2", 9},
        {"x^2 + 1", 10},
        {"a ^ b", 8},
        {"a.b * 2", 8},
        {"k:1", 5},
        {"m m 3", 3},
        {"a${b}c", 11},
        {"n2 ne 7", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, Eval(c.text)) << c.text;
}

TEST(ArithmeticExpression, DecimalLiteralsAreTheNearestDouble)
{
    // Digit-by-digit accumulation would give 0.30000000000000004 here.
    EXPECT_EQ(0.3, Eval("0.3"));
    EXPECT_EQ(1.0, Eval("0.3 * 10 == 3"));
    EXPECT_EQ(0.1 + 0.2, Eval("0.1 + 0.2"));
    EXPECT_EQ(123456.789, Eval("123456.789"));
    EXPECT_TRUE(std::isinf(Eval(std::string(400, '9'))));
    EXPECT_EQ(0.0, Eval("0." + std::string(400, '0') + "1"));
}

TEST(ArithmeticExpression, FloatingPointEdgesRaiseNothing)
{
    EXPECT_TRUE(std::isinf(Eval("1 / 0")));
    EXPECT_TRUE(std::isnan(Eval("0 / 0")));
    EXPECT_TRUE(std::isnan(Eval("(0 - 1) ^ 0.5")));
    EXPECT_TRUE(std::isnan(Eval("1 % 0")));
}

TEST(ArithmeticExpression, WorksWithOrderedTableAndAdvancesPosition)
{
    const std::map<std::string, double> ordered = {{"width", 40}, {"margin", 2.5}};
    const std::string text = "width - 2 * margin";
    ArithmeticExpression::View view{text, 5};
    EXPECT_DOUBLE_EQ(35, ArithmeticExpression::Evaluate(view, ordered));
    EXPECT_EQ(text.size(), view.position);
}

TEST(ArithmeticExpression, ErrorsTable)
{
    const struct
    {
        std::string text;
        std::string message;
        std::size_t caret;
    } cases[] = {
        {"1 +", "Unexpected end", 3},
        {"", "Unexpected end", 0},
        {"1 + * 2", "Missing operand", 4},
        {")", "Missing operand", 0},
        {"(1 + 2", "Mismatched parentheses", 6},
        {"(1 + 2 3", "Mismatched parentheses", 8},
        {"2x", "Unknown character or missing operator", 1},
        {"1 )", "Unknown character or missing operator", 2},
        {"1 ; 2", "Unknown character or missing operator", 2},
        {"count(a", "Mismatched parentheses for count().", 6},
        {"foo + 1", "Unknown constant: foo", 0},
        {"1 + ${missing}", "Unknown constant: missing", 4},
        {"1 lx 2", "Unknown operator 'lx', did you mean 'lt' or 'le' ?", 3},
        {"1 g= 2", "Unknown operator 'g=', did you mean 'gt' or 'ge' ?", 3},
        {"1 g", "Unknown operator 'g', did you mean 'gt' or 'ge' ?", 3},
        {"1 & 2", "Unknown operator '& ', did you mean '&&' ?", 4},
        {"1 &x 2", "Unknown operator '&', did you mean '&&' ?", 3},
        {"1 &", "Unknown operator '&', did you mean '&&' ?", 3},
        {"1 an 2", "Unknown operator 'an ', did you mean 'and' ?", 5},
        {"1 o 2", "Unknown operator 'o ', did you mean 'or' ?", 4},
        {"1 | 2", "Unknown operator '| ', did you mean '||' ?", 4},
        {"1 = 2", "Unknown operator '= ', did you mean '==' ?", 4},
        {"1 !2", "Unknown operator '!', did you mean '!=' ?", 3},
        {"1 e 2", "Unknown operator 'e ', did you mean 'eq' ?", 4},
        {"1 nx 2", "Unknown operator 'n', did you mean 'ne' ?", 3},
    };
    for (const auto& c : cases)
    {
        ArithmeticExpression::View view{c.text};
        try
        {
            ArithmeticExpression::Evaluate(view, Constants());
            ADD_FAILURE() << "no exception for: " << c.text;
        }
        catch (const Quilvane::CException& error)
        {
            const std::string expected = c.message + " in expression:\n" + c.text + "\n" + std::string(c.caret, ' ') +
                                         "^\n" + "(ArithmeticExpression.cpp:";
            const std::string what = error.what();
            EXPECT_EQ(expected, what.substr(0, expected.size())) << c.text;
            EXPECT_EQ(c.caret, view.position) << c.text;
        }
    }
}

TEST(ScanConstantName, Table)
{
    const struct
    {
        std::string text;
        std::string name;
        std::size_t read;
    } cases[] = {
        {"gain", "gain", 4},
        {"gain*2", "gain", 4},
        {"gain 2", "gain", 4},
        {"a.b,c^d_e:f}g h", "a.b,c^d_e:f}g", 13},
        {"${gain} * 2", "gain", 7},
        {"${a b}", "a b", 6},
        {"${open", "open", 2},
        {"a${b}c+1", "a${b}c", 6},
        {"a{b", "a{b", 3},
        {"a$b}c d", "a$b}c", 5},
        {"x\ty", "x\ty", 3},
        {"*x", "", 0},
        {" x", "", 0},
        {"$x", "$x", 2},
        {"$", "$", 1},
        {"{x}", "{x}", 3},
        {"{x y}+1", "{x y}", 5},
        {"{x+1", "{x", 2},
        {"", "", 0},
    };
    // "$" and "{" end no name: they carry it on (cases above).
    const std::string delimiters = " !%&()*+-/<=>\\|";
    for (const char d : delimiters)
        EXPECT_EQ(1u, Quilvane::ScanConstantName(std::string("n") + d + "x").read) << d;
    for (const auto& c : cases)
    {
        const Quilvane::ScannedConstantName scanned = Quilvane::ScanConstantName(c.text);
        EXPECT_EQ(c.name, scanned.name) << c.text;
        EXPECT_EQ(c.read, scanned.read) << c.text;
    }
}

TEST(ContentConstants, FindBracedNameReadsTheFirstReferenceFromAPosition)
{
    constexpr std::size_t npos = std::string_view::npos;
    const struct
    {
        std::string text;
        std::size_t from;
        std::size_t open;
        std::size_t close;
        std::string name;
    } cases[] = {
        {"", 0, npos, npos, ""},     {"plain", 0, npos, npos, ""},   {"$ {a}", 0, npos, npos, ""},
        {"{a}$", 0, npos, npos, ""}, {"${a}", 0, 0, 3, "a"},         {"x${ab}y", 0, 1, 5, "ab"},
        {"${}", 0, 0, 2, ""},        {"${open", 0, 0, npos, "open"}, {"${", 0, 0, npos, ""},
        {"${a}${b}", 0, 0, 3, "a"},  {"${a}${b}", 1, 4, 7, "b"},     {"${a}", 4, npos, npos, ""},
        {"$${a}", 0, 1, 4, "a"},     {"${a${b}c}", 0, 0, 6, "a${b"}, {"}${a}", 0, 1, 4, "a"},
        {"${a b}", 0, 0, 5, "a b"},
    };
    for (const auto& c : cases)
    {
        const Quilvane::BracedName braced = Quilvane::FindBracedName(c.text, c.from);
        EXPECT_EQ(c.open, braced.open) << c.text << " from " << c.from;
        EXPECT_EQ(c.close, braced.close) << c.text << " from " << c.from;
        EXPECT_EQ(c.name, braced.name) << c.text << " from " << c.from;
    }
}

TEST(ParseBoolWithConstants, ResolvesWholeBracedConstant)
{
    const struct
    {
        const char* text;
        double flag;
        bool value;
        const char* errorShows; // the text ParseBool sees, or null when accepted
    } cases[] = {
        {"${flag}", 0.6, true, nullptr},    {"${flag}", 0.5, true, nullptr}, {"${flag}", 0.49, false, nullptr},
        {"${flag}", -0.4, false, nullptr},  {"${flag}", 2.0, false, "2"},    {"${flag}", -0.5, false, "-1"},
        {"${nope}", 1.0, false, "${nope}"}, {"${}", 1.0, false, "${}"},      {"${flag", 1.0, false, "${flag"},
        {"true", 0.0, true, nullptr},
    };
    for (const auto& c : cases)
    {
        const ConstantsTable hashed = {{"flag", c.flag}};
        const std::map<std::string, double> ordered = {{"flag", c.flag}};
        if (!c.errorShows)
        {
            EXPECT_EQ(c.value, xml_tools::ParseBoolWithConstants(c.text, "node", "on", hashed)) << c.text;
            EXPECT_EQ(c.value, xml_tools::ParseBoolWithConstants(c.text, "node", "on", ordered)) << c.text;
            continue;
        }
        try
        {
            xml_tools::ParseBoolWithConstants(c.text, "node", "on", ordered);
            ADD_FAILURE() << "accepted: " << c.text << " with " << c.flag;
        }
        catch (const Quilvane::CException& error)
        {
            const std::string expected = std::string("Invalid argument for attribute on in node node: required one "
                                                     "of 0, false, 1, true instead of : ") +
                                         c.errorShows + "(";
            EXPECT_EQ(0u, std::string(error.what()).find(expected)) << error.what();
        }
    }
}
