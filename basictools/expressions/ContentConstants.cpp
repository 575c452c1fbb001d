#include "ContentConstants.h"

namespace Quilvane
{
namespace
{
bool IsNameDelimiter(char c)
{
    switch (c)
    {
    case ' ':
    case '!':
    case '$':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '\\':
    case '{':
    case '|':
        return true;
    default:
        return false;
    }
}
} // namespace

BracedName FindBracedName(std::string_view text, std::size_t from)
{
    BracedName braced;
    braced.open = text.find("${", from);
    if (braced.open == std::string_view::npos)
        return braced;
    const std::size_t start = braced.open + 2;
    braced.close = text.find('}', start);
    braced.name =
        text.substr(start, braced.close == std::string_view::npos ? std::string_view::npos : braced.close - start);
    return braced;
}

ScannedConstantName ScanConstantName(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '$' && text[1] == '{')
    {
        const BracedName braced = FindBracedName(text);
        if (braced.close == std::string_view::npos)
            return {braced.name, 2}; // unterminated: only "${" counts as read
        return {braced.name, braced.close + 1};
    }

    std::size_t end = 0;
    while (end < text.size())
    {
        const char c = text[end];
        if (c == '$' || c == '{')
        {
            // A group in braces ("a${b}c", "{x y}") belongs to the name, reserved
            // characters and all; without a "}" the name just goes on.
            const std::size_t close = text.find('}', end + 1);
            end = close == std::string_view::npos ? end + 1 : close + 1;
            continue;
        }
        if (IsNameDelimiter(c))
            break;
        ++end;
    }
    return {text.substr(0, end), end};
}
} // namespace Quilvane
