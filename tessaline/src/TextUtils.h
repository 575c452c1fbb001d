#pragma once
// Byte classes and small text helpers shared by the parser and the opcode code.
// Every test works on bytes: bytes of 0x80 and above are never letters, digits
// or blanks.

#include <cstddef>
#include <string>
#include <string_view>

namespace sfz
{
constexpr bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

/** "A"-"Z", "a"-"z", "0"-"9" and "_". */
constexpr bool isIdentifierChar(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_';
}

/** Space or tab. */
constexpr bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

/** Line feed or carriage return. */
constexpr bool isLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

/** One or more identifier characters. */
constexpr bool isIdentifier(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isIdentifierChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

constexpr bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/** The text without leading and trailing space, tab, newline, vertical tab, form feed and carriage return. */
constexpr std::string_view trimWhiteSpace(std::string_view text)
{
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

/**
 * The start of a text for quoting in a message: at most `maxBytes` bytes, cut
 * before a UTF-8 sequence rather than inside it, and "..." when anything is left out.
 */
inline std::string excerpt(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // Bytes 10xxxxxx continue a sequence: the cut goes before its first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}
} // namespace sfz
