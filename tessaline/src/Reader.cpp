#include "Reader.h"

#include <exception>
#include <system_error>

namespace sfz
{
namespace
{
// Look-ahead and put-back in the usual sizes never allocate.
constexpr std::size_t kReservedPutBack = 256;
constexpr std::size_t kReservedLineEnds = 256;
// Files are read this many bytes at a time.
constexpr std::size_t kFileChunkBytes = 64 * 1024;
} // namespace

Reader::Reader(const std::filesystem::path& path)
{
    mPosition.file = std::make_shared<const std::filesystem::path>(path);
    mPutBack.reserve(kReservedPutBack);
    mLineEndColumns.reserve(kReservedLineEnds);
}

int Reader::takeCharSlow()
{
    int c;
    if (!mPutBack.empty())
    {
        c = static_cast<unsigned char>(mPutBack.back());
        mPutBack.pop_back();
    }
    else
    {
        if (!refill())
            return -1;
        c = static_cast<unsigned char>(*mNext++);
    }
    advancePosition(static_cast<unsigned char>(c));
    return c;
}

int Reader::peekNextSlow()
{
    if (!mPutBack.empty())
        return static_cast<unsigned char>(mPutBack.back());
    if (!refill())
        return -1;
    return static_cast<unsigned char>(*mNext);
}

bool Reader::refill()
{
    while (mNext == mEnd)
    {
        const std::string_view chunk = nextChunk();
        if (chunk.empty())
            return false;
        mBegin = mNext = chunk.data();
        mEnd = chunk.data() + chunk.size();
    }
    return true;
}

void Reader::unreadChar(int c)
{
    if (c == -1)
        return;
    // What was just taken from the chunk is stepped back over instead of copied.
    if (mPutBack.empty() && mNext != mBegin && mNext[-1] == static_cast<char>(c))
        --mNext;
    else
        mPutBack.push_back(static_cast<char>(c));
    retreatPosition(static_cast<unsigned char>(c));
}

void Reader::unreadText(std::string_view text)
{
    const auto behind = static_cast<std::size_t>(mNext - mBegin);
    const bool justTaken =
        mPutBack.empty() && text.size() <= behind && std::string_view(mNext - text.size(), text.size()) == text;
    if (justTaken)
    {
        mNext -= text.size();
        // Within one line the column simply steps back.
        if (text.find('\n') == std::string_view::npos && mPosition.column >= text.size())
        {
            mPosition.column -= text.size();
            return;
        }
    }
    for (auto it = text.rbegin(); it != text.rend(); ++it)
    {
        if (!justTaken)
            mPutBack.push_back(*it);
        retreatPosition(static_cast<unsigned char>(*it));
    }
}

bool Reader::acceptChar(unsigned char c)
{
    if (peekNext() != c)
        return false;
    takeChar();
    return true;
}

std::size_t Reader::skipAnyOf(std::string_view set)
{
    return skipWhile([set](int c) { return set.find(static_cast<char>(c)) != std::string_view::npos; });
}

bool Reader::nextIsOneOf(std::string_view set)
{
    const int c = peekNext();
    return c != -1 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

void Reader::startLine()
{
    mLineEndColumns.push_back(static_cast<int64_t>(mPosition.column));
    ++mPosition.line;
    mPosition.column = 0;
}

void Reader::retreatPosition(unsigned char c)
{
    if (c == '\n')
    {
        // Only newlines that were taken come back, so a line end is on record;
        // a caller that breaks this rule gets column 0 rather than undefined behaviour.
        if (mPosition.line > 0)
            --mPosition.line;
        if (mLineEndColumns.empty())
        {
            mPosition.column = 0;
            return;
        }
        mPosition.column = static_cast<uint64_t>(mLineEndColumns.back());
        mLineEndColumns.pop_back();
    }
    else if (mPosition.column > 0)
    {
        --mPosition.column;
    }
}

FileReader::FileReader(const std::filesystem::path& path) : Reader(path)
{
    // Only regular files are read: a device, a pipe or a folder named by an
    // #include would block the caller or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    mStream.open(path, std::ios::in | std::ios::binary);
}

bool FileReader::openFailed() const
{
    return !mStream.is_open() || mStream.bad();
}

std::string_view FileReader::nextChunk()
{
    if (!mStream.is_open() || mReadFailed)
        return {};
    mChunk.resize(kFileChunkBytes);
    std::streamsize got = 0;
    try
    {
        got = mStream.rdbuf()->sgetn(mChunk.data(), static_cast<std::streamsize>(mChunk.size()));
    }
    catch (const std::exception&)
    {
        // The file buffer throws when the system refuses a read (a file of
        // /proc that opens but cannot be read, an I/O error): the source
        // ends here and the parser reports it.
        mReadFailed = true;
        got = 0;
    }
    return got > 0 ? std::string_view(mChunk.data(), static_cast<std::size_t>(got)) : std::string_view();
}

StringViewReader::StringViewReader(const std::filesystem::path& path, std::string_view text) : Reader(path), mText(text)
{
}

std::string_view StringViewReader::nextChunk()
{
    if (mHandedOver)
        return {};
    mHandedOver = true;
    return mText;
}
} // namespace sfz
