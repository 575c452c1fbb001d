#pragma once
// Character sources of the SFZ parser: the input one byte at a time, with one
// byte of look-ahead, any number of bytes put back, and the position of the
// next byte kept up to date. Sources hand over their bytes in chunks; taking
// and looking at a byte of the current chunk is inline.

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
    int takeChar()
    {
        if (mPutBack.empty() && mNext != mEnd)
        {
            const auto c = static_cast<unsigned char>(*mNext++);
            advancePosition(c);
            return c;
        }
        return takeCharSlow();
    }
    /** The next character, left in place. */
    int peekNext()
    {
        if (mPutBack.empty() && mNext != mEnd)
            return static_cast<unsigned char>(*mNext);
        return peekNextSlow();
    }
    /** Puts one character back (-1 does nothing) and moves the position back over it. */
    void unreadChar(int c);
    /** Puts a text back so that its first byte is the next one taken. */
    void unreadText(std::string_view text);
    /** Takes the next character when it is `c`; tells whether it did. */
    bool acceptChar(unsigned char c);
    /** Takes bytes while they belong to `set`; returns how many. */
    std::size_t skipAnyOf(std::string_view set);
    /** Appends to `out` the characters that follow while `keep` holds for them and takes them;
        returns how many. Runs inside the current chunk are copied at once. */
    template <class Keep>
    std::size_t takeWhileInto(std::string& out, Keep keep)
    {
        return advanceWhile(&out, keep);
    }
    /** Takes the characters that follow while `keep` holds for them; returns how many. */
    template <class Keep>
    std::size_t skipWhile(Keep keep)
    {
        return advanceWhile(nullptr, keep);
    }
    /** What takeRunInChunk took: the bytes, and whether the run ended there
        (the next byte, in the same chunk, does not belong to it). */
    struct Run
    {
        std::string_view bytes;
        bool ended = false;
    };
    /** Takes the bytes of the current chunk that follow while `keep` holds
        for them. Nothing when bytes are put back; a run that reaches the
        chunk's end goes on with takeWhileInto. */
    template <class Keep>
    Run takeRunInChunk(Keep keep)
    {
        if (!mPutBack.empty())
            return {};
        const char* run = mNext;
        const char* lineStart = mNext;
        for (; run != mEnd && keep(static_cast<unsigned char>(*run)); ++run)
            if (*run == '\n')
            {
                mPosition.column += static_cast<std::uint64_t>(run - lineStart);
                startLine();
                lineStart = run + 1;
            }
        mPosition.column += static_cast<std::uint64_t>(run - lineStart);
        const Run taken{std::string_view(mNext, static_cast<std::size_t>(run - mNext)), run != mEnd};
        mNext = run;
        return taken;
    }
    /** Takes the first `count` bytes of chunkAhead(), which hold no line feed. */
    void takeAheadInLine(std::size_t count)
    {
        mNext += count;
        mPosition.column += count;
    }
    /** The bytes that follow, as far as the current chunk holds them: empty
        when bytes are put back or the chunk is used up (then take or peek
        to go on). For looking ahead without taking. */
    std::string_view chunkAhead() const
    {
        return mPutBack.empty() ? std::string_view(mNext, static_cast<std::size_t>(mEnd - mNext)) : std::string_view();
    }
    /** True when no character is left. */
    bool atEnd() { return peekNext() == -1; }
    /** True when the next character is one of `set`. */
    bool nextIsOneOf(std::string_view set);
    /** True once reading the source failed (its bytes up to there were handed over). */
    virtual bool readFailed() const { return false; }

protected:
    /** The next bytes of the underlying source, valid until the next call; empty when it has no more. */
    virtual std::string_view nextChunk() = 0;

private:
    /** takeWhileInto, appending to `out` when it is not null. */
    template <class Keep>
    std::size_t advanceWhile(std::string* out, Keep keep)
    {
        std::size_t taken = 0;
        for (;;)
        {
            if (!mPutBack.empty())
            {
                const int c = peekNext();
                if (c == -1 || !keep(c))
                    return taken;
                const int t = takeChar();
                if (out != nullptr)
                    out->push_back(static_cast<char>(t));
                ++taken;
                continue;
            }
            if (mNext == mEnd && !refill())
                return taken;
            const Run run = takeRunInChunk(keep);
            if (out != nullptr)
                out->append(run.bytes.data(), run.bytes.size());
            taken += run.bytes.size();
            if (run.ended)
                return taken;
        }
    }
    int takeCharSlow();
    int peekNextSlow();
    /** Moves to the source's next chunk; false when the source has ended. */
    bool refill();
    void advancePosition(unsigned char c)
    {
        if (c == '\n')
            startLine();
        else
            ++mPosition.column;
    }
    void startLine();
    void retreatPosition(unsigned char c);

    /** The current chunk, and the bytes of it not taken yet from mNext on. */
    const char* mBegin = nullptr;
    const char* mNext = nullptr;
    const char* mEnd = nullptr;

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
    /** True once a read of the opened file failed: the source ended there. */
    bool readFailed() const override { return mReadFailed; }

protected:
    std::string_view nextChunk() override;

private:
    std::ifstream mStream;
    std::vector<char> mChunk;
    bool mReadFailed = false;
};

/** Reads text held in memory by the caller, who keeps it alive while the reader exists. */
class StringViewReader final : public Reader
{
public:
    StringViewReader(const std::filesystem::path& path, std::string_view text);

protected:
    std::string_view nextChunk() override;

private:
    std::string_view mText;
    bool mHandedOver = false;
};
} // namespace sfz
