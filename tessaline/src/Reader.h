#pragma once
// Character sources of the SFZ parser: the input one byte at a time, with one
// byte of look-ahead, any number of bytes put back, and the position of the
// next byte kept up to date.

#include "SourcePosition.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace sfz
{
/** An abstract source of bytes. A character is a byte 0-255, or -1 at the end. */
class Reader
{
public:
    explicit Reader(const std::filesystem::path& path);
    virtual ~Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /** The position of the next character. */
    const SourcePosition& position() const { return mPosition; }
    /** Takes the next character, advancing the position (-1 at the end, position unchanged). */
    int takeChar();
    /** The next character, left in place. */
    int peekNext();
    /** Puts one character back (-1 does nothing) and moves the position back over it. */
    void unreadChar(int c);
    /** Puts a text back so that its first byte is the next one taken. */
    void unreadText(std::string_view text);
    /** Takes the next character when it is `c`; tells whether it did. */
    bool acceptChar(unsigned char c);
    /** Takes bytes while they belong to `set`; returns how many. */
    std::size_t skipAnyOf(std::string_view set);
    /** True when no character is left. */
    bool atEnd() { return peekNext() == -1; }
    /** True when the next character is one of `set`. */
    bool nextIsOneOf(std::string_view set);

protected:
    /** The next byte of the underlying source as 0-255, or -1 when it has no more. */
    virtual int readSourceByte() = 0;

private:
    void advancePosition(unsigned char c);
    void retreatPosition(unsigned char c);

    /** Bytes put back or looked ahead at; the last byte is the next character. */
    std::vector<char> mPutBack;
    SourcePosition mPosition;
    /** The column at which each taken line ended, so a put-back newline restores it. */
    std::vector<int64_t> mLineEndColumns;
};

/** Reads a file from disk, bytes exactly as stored. */
class FileReader final : public Reader
{
public:
    explicit FileReader(const std::filesystem::path& path);

    /** True when the file could not be opened for reading (also for anything but a regular file). */
    bool openFailed() const;

protected:
    int readSourceByte() override;

private:
    std::ifstream mStream;
};

/** Reads text held in memory by the caller, who keeps it alive while the reader exists. */
class StringViewReader final : public Reader
{
public:
    StringViewReader(const std::filesystem::path& path, std::string_view text);

protected:
    int readSourceByte() override;

private:
    std::string_view mText;
    std::size_t mIndex = 0;
};
} // namespace sfz
