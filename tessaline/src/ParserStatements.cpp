// The statements of SFZ text as the parser's main loop meets them: comments,
// headers, #define and #include, opcodes with their values, and the `$`
// variables inside them. Every rule works on bytes.

#include "Parser.h"

#include "ParserListener.h"
#include "TextUtils.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace sfz
{
namespace
{

/** Takes characters while `keep` holds for the next one. */
template <class Predicate>
[[gnu::always_inline]] inline std::string takeWhile(Reader& reader, Predicate keep)
{
    // Mostly the run ends in the chunk at hand: the string is made from it at once.
    const Reader::Run run = reader.takeRunInChunk(keep);
    std::string text(run.bytes);
    if (!run.ended)
        reader.takeWhileInto(text, keep);
    return text;
}

/** Whether `text` holds a "$". */
bool holdsDollar(std::string_view text)
{
    return !text.empty() && std::memchr(text.data(), '$', text.size()) != nullptr;
}

/** Sets `to` to `from`; the file name is shared again only when it changed. */
void markPosition(SourcePosition& to, const SourcePosition& from)
{
    if (to.file != from.file)
        to.file = from.file;
    to.line = from.line;
    to.column = from.column;
}

bool isIdentifierOrDollar(int c)
{
    return isIdentifierChar(c) || c == '$';
}

/** Whether the next characters open a line or block comment; takes nothing. */
bool nextStartsComment(Reader& reader)
{
    const std::string_view ahead = reader.chunkAhead();
    if (ahead.size() >= 2)
        return ahead[0] == '/' && (ahead[1] == '/' || ahead[1] == '*');
    if (reader.peekNext() != '/')
        return false;
    reader.takeChar();
    const int next = reader.peekNext();
    reader.unreadChar('/');
    return next == '/' || next == '*';
}

/** True when the next character ends a value: the end, a line end, or a comment. */
bool atValueTerminator(Reader& reader)
{
    const int c = reader.peekNext();
    return c == -1 || isLineEnd(c) || nextStartsComment(reader);
}

/**
 * A #define value: one word, up to a blank, a line end, a comment or the end.
 * What follows it on the line is left to be read as ordinary text.
 */
std::string takeDefineValue(Reader& reader)
{
    std::string value;
    while (!atValueTerminator(reader) && !isBlank(reader.peekNext()))
        value.push_back(static_cast<char>(reader.takeChar()));
    return value;
}

/**
 * Whether a run of blanks, already taken, ends the value: it does when what
 * follows is the end of the value, a "<", "#include"/"#define", or another
 * opcode's name and its "=". Only looks: everything after the run stays.
 */
bool blanksEndValue(Reader& reader)
{
    if (atValueTerminator(reader))
        return true;
    const int next = reader.peekNext();
    if (next == '<')
        return true;
    // Decided from the chunk's bytes ahead where the word ends inside them;
    // otherwise by taking the word and putting it back.
    const std::string_view ahead = reader.chunkAhead();
    if (next == '#' && !ahead.empty())
    {
        std::size_t end = 1;
        while (end < ahead.size() && isIdentifierChar(static_cast<unsigned char>(ahead[end])))
            ++end;
        if (end < ahead.size())
        {
            const std::string_view word = ahead.substr(1, end - 1);
            return word == "include" || word == "define";
        }
    }
    if (isIdentifierChar(next) && !ahead.empty())
    {
        std::size_t end = 0;
        while (end < ahead.size() && isIdentifierOrDollar(static_cast<unsigned char>(ahead[end])))
            ++end;
        if (end < ahead.size())
            return ahead[end] == '=';
    }
    if (next == '#')
    {
        reader.takeChar();
        const std::string word = takeWhile(reader, isIdentifierChar);
        reader.unreadText(word);
        reader.unreadChar('#');
        return word == "include" || word == "define";
    }
    if (isIdentifierChar(next))
    {
        const std::string name = takeWhile(reader, isIdentifierOrDollar);
        const bool opcodeFollows = reader.peekNext() == '=';
        reader.unreadText(name);
        return opcodeFollows;
    }
    return false;
}

/** A value byte that can end neither the value nor the line: no blank, line end, "<" or "/". */
bool isPlainValueChar(int c)
{
    return !isBlank(c) && !isLineEnd(c) && c != '<' && c != '/';
}

/**
 * An opcode value, ended so that opcodes, a header or a directive can share a
 * line: at a line end, a comment or the end of the source; at the first "<";
 * or at a run of blanks that ends the value (blanksEndValue). Trailing blanks
 * are never part of it. What ends the value stays in the source, so every
 * byte of a line is read once however many opcodes it holds.
 */
/** Where blanksEndValue would answer from `rest`, the bytes after a run of
    blanks: whether they end the value, or nothing when `rest` ends before
    that is known. */
std::optional<bool> blanksEndValueAhead(std::string_view rest)
{
    if (rest.empty())
        return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(rest[0]);
    if (isLineEnd(c) || c == '<')
        return true;
    if (c == '/')
    {
        if (rest.size() < 2)
            return std::nullopt;
        return rest[1] == '/' || rest[1] == '*';
    }
    if (c == '#' || isIdentifierChar(c))
    {
        const bool directive = c == '#';
        std::size_t end = directive ? 1 : 0;
        while (end < rest.size() && (directive ? isIdentifierChar(static_cast<unsigned char>(rest[end]))
                                               : isIdentifierOrDollar(static_cast<unsigned char>(rest[end]))))
            ++end;
        if (end == rest.size())
            return std::nullopt;
        if (!directive)
            return rest[end] == '=';
        const std::string_view word = rest.substr(1, end - 1);
        return word == "include" || word == "define";
    }
    return false;
}

/** The length of the opcode value at the start of `ahead` by the rule of
    takeOpcodeValue, or nothing when `ahead` ends before the value is known
    to: then the value is read byte by byte. */
std::optional<std::size_t> opcodeValueLengthAhead(std::string_view ahead)
{
    std::size_t i = 0;
    while (i < ahead.size())
    {
        const unsigned char c = static_cast<unsigned char>(ahead[i]);
        if (isLineEnd(c) || c == '<')
            return i;
        if (c == '/')
        {
            if (i + 1 == ahead.size())
                return std::nullopt;
            if (ahead[i + 1] == '/' || ahead[i + 1] == '*')
                return i;
            ++i;
            continue;
        }
        if (!isBlank(c))
        {
            ++i;
            continue;
        }
        std::size_t after = i;
        while (after < ahead.size() && isBlank(static_cast<unsigned char>(ahead[after])))
            ++after;
        const std::optional<bool> ends = blanksEndValueAhead(ahead.substr(after));
        if (!ends)
            return std::nullopt;
        if (*ends)
            return i;
        i = after;
    }
    return std::nullopt;
}

std::string takeOpcodeValue(Reader& reader)
{
    // Mostly the whole value lies in the chunk at hand: measured there and
    // taken at once.
    const std::string_view ahead = reader.chunkAhead();
    if (const std::optional<std::size_t> length = opcodeValueLengthAhead(ahead))
    {
        std::string value(ahead.substr(0, *length));
        reader.takeAheadInLine(*length);
        return value;
    }
    std::string value;
    while (!atValueTerminator(reader) && reader.peekNext() != '<')
    {
        if (!isBlank(reader.peekNext()))
        {
            // Plain value bytes a run at a time; a "/" that opens no comment is taken alone.
            if (reader.takeWhileInto(value, isPlainValueChar) == 0)
                value.push_back(static_cast<char>(reader.takeChar()));
            continue;
        }
        const std::string blanks = takeWhile(reader, isBlank);
        if (blanksEndValue(reader))
        {
            reader.unreadText(blanks);
            break;
        }
        value += blanks;
    }
    return value;
}
} // namespace

void Parser::skipToLineEnd(Reader& reader)
{
    // Only a line feed ends the skip; it stays in the source.
    reader.skipWhile([](int c) { return c != '\n'; });
}

bool Parser::consumeComment(Reader& reader)
{
    if (reader.peekNext() != '/')
        return false;
    const SourcePosition start = reader.position();
    reader.takeChar();
    const int next = reader.peekNext();
    if (next == '/')
    {
        reader.takeChar();
        // Up to and with the line end.
        reader.skipWhile([](int c) { return !isLineEnd(c); });
        reader.takeChar();
        return true;
    }
    if (next == '*')
    {
        reader.takeChar();
        // The "*" of the opening does not count: "/*/" does not close.
        int previous = -1;
        for (;;)
        {
            // A run without "*" cannot close: skipped at once.
            if (previous != '*' && reader.skipWhile([](int c) { return c != '*'; }) > 0)
                previous = 0;
            const int c = reader.takeChar();
            if (c == -1)
            {
                reportError({start, reader.position()}, "Unterminated block comment.");
                return true;
            }
            if (previous == '*' && c == '/')
                return true;
            previous = c;
        }
    }
    reader.unreadChar('/');
    return false;
}

void Parser::handleHeader(Reader& reader)
{
    const SourcePosition start = reader.position();
    reader.takeChar(); // "<"
    std::string name = takeWhile(reader, [](int c) { return c != '>' && !isLineEnd(c); });
    if (!reader.acceptChar('>'))
    {
        reportError({start, reader.position()}, "Expected `>` at end of header.");
        skipToLineEnd(reader);
        return;
    }
    const SourceSpan span{start, reader.position()};
    if (!isIdentifier(name))
    {
        // The current header stays: the opcodes that follow belong to the one before.
        reportError(span, "The header name `" + name + "` is not a valid identifier.");
        skipToLineEnd(reader);
        return;
    }
    finishBlock();
    mCurrentHeader = std::move(name);
    if (mListener != nullptr)
        mListener->onHeader(span, *mCurrentHeader);
}

void Parser::handleDirective(Reader& reader)
{
    const SourcePosition start = reader.position();
    reader.takeChar(); // "#"
    const std::string word = takeWhile(reader, isIdentifierChar);
    if (word == "define")
        handleDefine(reader, start);
    else if (word == "include")
        handleInclude(reader, start);
    else
    {
        reportError({start, reader.position()}, "Unrecognized directive `" + word + "`");
        skipToLineEnd(reader);
    }
}

void Parser::handleDefine(Reader& reader, const SourcePosition& start)
{
    reader.skipWhile(isBlank);
    std::string name;
    if (reader.acceptChar('$'))
        name = takeWhile(reader, isIdentifierChar);
    if (name.empty())
    {
        reportError({start, reader.position()}, "Expected $identifier after #define.");
        skipToLineEnd(reader);
        return;
    }
    reader.skipWhile(isBlank);
    defineVariable(name, takeDefineValue(reader));
}

void Parser::handleInclude(Reader& reader, const SourcePosition& start)
{
    reader.skipWhile(isBlank);
    std::optional<std::string> path;
    SourceSpan pathSpan;
    if (reader.acceptChar('"'))
    {
        pathSpan.start = reader.position();
        std::string text = takeWhile(reader, [](int c) { return c != '"' && !isLineEnd(c); });
        pathSpan.end = reader.position();
        if (reader.acceptChar('"'))
            path = std::move(text);
    }
    if (!path)
    {
        reportError({start, reader.position()}, "Expected \"file.sfz\" after #include.");
        skipToLineEnd(reader);
        return;
    }
    const SourceSpan span{start, reader.position()};
    std::optional<std::string> substituted = substituteVariables(*path, pathSpan);
    if (!substituted)
    {
        skipToLineEnd(reader);
        return;
    }
    std::replace(substituted->begin(), substituted->end(), '\\', '/');
    // What follows the closing quote is read once the included file has ended.
    pushInclude(std::filesystem::path(*substituted), nullptr, &span);
}

void Parser::handleOpcode(Reader& reader)
{
    SourceSpan& nameSpan = mOpcodeName;
    SourceSpan& valueSpan = mOpcodeValue;
    markPosition(nameSpan.start, reader.position());
    std::string name = takeWhile(reader, isIdentifierOrDollar);
    markPosition(nameSpan.end, reader.position());
    if (name.empty())
    {
        reportError(nameSpan, "Expected opcode name.");
        skipToLineEnd(reader);
        return;
    }
    if (reader.peekNext() != '=')
    {
        reportError(nameSpan, "Expected `=` after opcode name.");
        skipToLineEnd(reader);
        return;
    }
    if (!substituteInPlace(name, nameSpan))
    {
        skipToLineEnd(reader);
        return;
    }
    if (!isIdentifier(name))
    {
        reportError(nameSpan, "The opcode name `" + name + "` is not a valid identifier.");
        skipToLineEnd(reader);
        return;
    }
    reader.takeChar(); // "="

    markPosition(valueSpan.start, reader.position());
    std::string value;
    if (std::string_view(name) == "base64data")
    {
        // Binary-safe payload: everything up to the next header or directive, as is.
        value = takeWhile(reader, [](int c) { return c != '<' && c != '#'; });
        markPosition(valueSpan.end, reader.position());
    }
    else
    {
        value = takeOpcodeValue(reader);
        markPosition(valueSpan.end, reader.position());
        if (!mCurrentHeader)
            reportWarning({nameSpan.start, valueSpan.end}, "The opcode is not under any header.");
        if (!substituteInPlace(value, valueSpan))
        {
            skipToLineEnd(reader);
            return;
        }
    }
    mPendingOpcodes.emplace_back(name, value);
    if (mListener != nullptr)
        mListener->onOpcode(nameSpan, valueSpan, name, value);
}

bool Parser::substituteInPlace(std::string& text, const SourceSpan& span)
{
    if (!holdsDollar(text))
        return true;
    std::optional<std::string> substituted = substituteVariables(text, span);
    if (!substituted)
        return false;
    text = std::move(*substituted);
    return true;
}

std::optional<std::string> Parser::substituteVariables(std::string_view text, const SourceSpan& span)
{
    if (text.find('$') == std::string_view::npos)
        return std::string(text);

    const auto fail = [&](const std::string& problem) {
        reportError(span, "The variables in `" + excerpt(text, kMessageExcerpt) + "` " + problem);
        return std::optional<std::string>();
    };
    // The texts earlier passes started from: meeting one again means the passes go round for ever.
    absl::flat_hash_set<std::string> earlier;
    std::string current(text);
    std::size_t produced = 0;
    for (;;)
    {
        std::string output;
        const std::size_t n = current.size();
        for (std::size_t i = 0; i < n;)
        {
            const std::size_t dollar = std::min(current.find('$', i), n);
            output.append(current, i, dollar - i);
            if (dollar == n)
                break;
            const std::size_t nameStart = dollar + 1;
            const std::string_view rest(current.data() + nameStart, n - nameStart);
            // The shortest defined name wins: $abc with "a" defined is $a then "bc".
            const std::size_t definedLength = mDefinedNames.shortestPrefix(rest, isIdentifierChar);
            const auto found = definedLength > 0
                                   ? mCurrentDefinitions.find(absl::string_view(rest.data(), definedLength))
                                   : mCurrentDefinitions.end();
            i = nameStart;
            if (found != mCurrentDefinitions.end())
            {
                i += definedLength;
                output.append(found->second);
            }
            else
            {
                while (i < n && isIdentifierChar(static_cast<unsigned char>(current[i])))
                    ++i;
                if (i == nameStart)
                    reportWarning(span, "Expected variable name after $.");
                else
                    reportWarning(span,
                                  "The variable `" + current.substr(nameStart, i - nameStart) + "` is not defined.");
            }
            if (produced + output.size() > kMaxSubstitutionOutput)
                return fail("expand to more than " + std::to_string(kMaxSubstitutionOutput) + " bytes.");
        }
        // Definitions may hold `$` references of their own: expand again. A
        // text without "$" would come out of another pass as it is.
        if (output.find('$') == std::string::npos)
            return output;
        produced += output.size();
        earlier.insert(std::move(current));
        if (earlier.contains(output))
            return fail("do not resolve: a definition refers back to itself.");
        current = std::move(output);
    }
}
} // namespace sfz
