#include "ArithmeticExpression.h"

#include "CException.h"
#include "ContentConstants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace Quilvane
{
namespace
{
/** Exceptions name this source by its base name. */
const char* SourceName()
{
    const char* slash = std::strrchr(__FILE__, '/');
    return slash ? slash + 1 : __FILE__;
}

double Truth(bool value)
{
    return value ? 1.0 : 0.0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** A recursive-descent reader working directly on the text, from the lowest
    precedence (or) to the highest (unary operands). */
class Evaluator
{
public:
    Evaluator(ArithmeticExpression::View& view, const void* table,
              bool (*lookUp)(const void*, std::string_view, double&))
        : mText(view.text), mPos(view.position), mTable(table), mLookUp(lookUp)
    {
    }

    double Run()
    {
        mPos = 0;
        const double value = Or();
        SkipSpaces();
        if (mPos < mText.size())
            Fail("Unknown character or missing operator", __LINE__);
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& message, int line) const
    {
        std::string text = message;
        text += " in expression:\n";
        text.append(mText);
        text += '\n';
        text.append(mPos, ' ');
        text += "^\n";
        throw CException(text, SourceName(), line);
    }

    void SkipSpaces()
    {
        while (mPos < mText.size() && mText[mPos] == ' ')
            ++mPos;
    }

    /** The next character after spaces, or '\0' at the end. */
    char Next()
    {
        SkipSpaces();
        return mPos < mText.size() ? mText[mPos] : '\0';
    }

    /** Reads the rest of a word operator whose first character stands at the
        position; spaces may separate its characters ("& &" is "&&"). */
    void Expect(std::string_view op)
    {
        const std::size_t start = mPos++;
        for (std::size_t i = 1; i < op.size(); ++i)
        {
            SkipSpaces();
            if (mPos >= mText.size() || mText[mPos] != op[i])
            {
                const std::string_view read = mText.substr(start, std::max<std::size_t>(mPos - start, 1));
                Fail("Unknown operator '" + std::string(read) + "', did you mean '" + std::string(op) + "' ?",
                     __LINE__);
            }
            ++mPos;
        }
    }

    double Or() { return Logical(&Evaluator::And, "||", "or", false); }

    double And() { return Logical(&Evaluator::Equality, "&&", "and", true); }

    /** Operands joined by a symbol operator ("||") or its word ("or"); both sides
        are always evaluated. */
    double Logical(double (Evaluator::*operand)(), std::string_view symbol, std::string_view word, bool both)
    {
        double value = (this->*operand)();
        for (;;)
        {
            const char c = Next();
            if (c == symbol[0])
                Expect(symbol);
            else if (c == word[0])
                Expect(word);
            else
                return value;
            const double right = (this->*operand)();
            value = Truth(both ? (value != 0.0 && right != 0.0) : (value != 0.0 || right != 0.0));
        }
    }

    double Equality()
    {
        double value = Relational();
        for (;;)
        {
            bool equal = true;
            switch (Next())
            {
            case '=':
                Expect("==");
                break;
            case 'e':
                Expect("eq");
                break;
            case '!':
                Expect("!=");
                equal = false;
                break;
            case 'n':
                Expect("ne");
                equal = false;
                break;
            default:
                return value;
            }
            const double right = Relational();
            const bool same = !(value < right) && !(value > right);
            value = Truth(same == equal);
        }
    }

    enum class Relation
    {
        kLess,
        kLessEqual,
        kGreater,
        kGreaterEqual
    };

    /** Reads a relational operator at the position, or answers false. */
    bool ReadRelation(Relation& relation)
    {
        const char c = Next();
        if (c == '<' || c == '>')
        {
            ++mPos;
            const bool orEqual = Next() == '=';
            if (orEqual)
                ++mPos;
            relation = c == '<' ? (orEqual ? Relation::kLessEqual : Relation::kLess)
                                : (orEqual ? Relation::kGreaterEqual : Relation::kGreater);
            return true;
        }
        if (c != 'l' && c != 'g')
            return false;
        ++mPos;
        const char second = Next();
        if (second != 't' && second != 'e')
        {
            std::string read(1, c);
            if (second != '\0')
                read += second;
            Fail("Unknown operator '" + read + "', did you mean " + (c == 'l' ? "'lt' or 'le'" : "'gt' or 'ge'") + " ?",
                 __LINE__);
        }
        ++mPos;
        const bool orEqual = second == 'e';
        relation = c == 'l' ? (orEqual ? Relation::kLessEqual : Relation::kLess)
                            : (orEqual ? Relation::kGreaterEqual : Relation::kGreater);
        return true;
    }

    double Relational()
    {
        double value = Additive();
        Relation relation;
        while (ReadRelation(relation))
        {
            const double right = Additive();
            switch (relation)
            {
            case Relation::kLess:
                value = Truth(value < right);
                break;
            case Relation::kLessEqual:
                value = Truth(value <= right);
                break;
            case Relation::kGreater:
                value = Truth(value > right);
                break;
            case Relation::kGreaterEqual:
                value = Truth(value >= right);
                break;
            }
        }
        return value;
    }

    double Additive()
    {
        double value = Multiplicative();
        for (;;)
        {
            const char c = Next();
            if (c != '+' && c != '-')
                return value;
            ++mPos;
            const double right = Multiplicative();
            value = c == '+' ? value + right : value - right;
        }
    }

    double Multiplicative()
    {
        double value = Unary();
        for (;;)
        {
            const char c = Next();
            if (!c || !std::strchr("*/%\\^mM", c))
                return value;
            ++mPos;
            const double right = Unary();
            switch (c)
            {
            case '*':
                value *= right;
                break;
            case '/':
                value /= right;
                break;
            case '%':
                value = std::fmod(value, right);
                break;
            case '\\':
                value = std::floor(value / right);
                break;
            case '^':
                value = std::pow(value, right);
                break;
            case 'm':
                value = std::fmin(value, right);
                break;
            case 'M':
                value = std::fmax(value, right);
                break;
            }
        }
    }

    double Unary()
    {
        // Prefix operators are gathered first and applied innermost first, so a
        // long run of them needs no recursion.
        std::vector<char> prefixes;
        for (;;)
        {
            const char c = Next();
            if (c == '+')
                ++mPos;
            else if (c == '-' || c == '!')
            {
                prefixes.push_back(c);
                ++mPos;
            }
            else
                break;
        }
        double value = Operand();
        for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
            value = *it == '-' ? -value : Truth(value == 0.0);
        return value;
    }

    double Operand()
    {
        SkipSpaces();
        if (mPos >= mText.size())
            Fail("Unexpected end", __LINE__);
        const char c = mText[mPos];
        if (c == '(')
        {
            ++mPos;
            const double value = Or();
            if (Next() != ')')
                Fail("Mismatched parentheses", __LINE__);
            ++mPos;
            return value;
        }
        if (IsDigit(c) || c == '.')
            return Number();
        if (mText.compare(mPos, 6, "count(") == 0)
            return Count();
        return Constant();
    }

    /** Digits, optionally "." and more digits; spaces between digits are skipped.
        The digits are converted as one decimal number, correctly rounded. */
    double Number()
    {
        std::string digits;
        double accumulated = 0.0; // kept for texts too long or odd for the converter
        for (; Next() != '\0' && IsDigit(mText[mPos]); ++mPos)
        {
            digits += mText[mPos];
            accumulated = accumulated * 10.0 + (mText[mPos] - '0');
        }
        if (Next() == '.')
        {
            digits += '.';
            ++mPos;
            double scale = 0.1;
            for (; Next() != '\0' && IsDigit(mText[mPos]); ++mPos, scale *= 0.1)
            {
                digits += mText[mPos];
                accumulated += (mText[mPos] - '0') * scale;
            }
        }
        double value = 0.0;
        const char* const first = digits.data();
        const auto result = std::from_chars(first, first + digits.size(), value, std::chars_format::fixed);
        return result.ec == std::errc() ? value : accumulated;
    }

    /** count(a, b, c) counts its arguments without reading them. */
    double Count()
    {
        mPos += 6;
        const std::size_t close = mText.find(')', mPos);
        if (close == std::string_view::npos)
            Fail("Mismatched parentheses for count().", __LINE__);
        const std::string_view inside = mText.substr(mPos, close - mPos);
        mPos = close + 1;
        if (inside.empty())
            return 0.0;
        return static_cast<double>(std::count(inside.begin(), inside.end(), ',') + 1);
    }

    double Constant()
    {
        const ScannedConstantName scanned = ScanConstantName(mText.substr(mPos));
        if (scanned.name.empty())
            Fail("Missing operand", __LINE__);
        double value = 0.0;
        if (!mLookUp(mTable, scanned.name, value))
            Fail("Unknown constant: " + std::string(scanned.name), __LINE__);
        mPos += scanned.read;
        return value;
    }

    std::string_view mText;
    std::size_t& mPos; // the caller's position, advanced as the text is read
    const void* mTable;
    bool (*mLookUp)(const void*, std::string_view, double&);
};
} // namespace

double ArithmeticExpression::Evaluate(View& expression, const void* table, LookUpFunction lookUp)
{
    return Evaluator(expression, table, lookUp).Run();
}
} // namespace Quilvane
