#include "Reader.h"

#include <system_error>

namespace sfz
{
namespace
{
// Look-ahead and put-back in the usual sizes never allocate.
constexpr std::size_t kReservedPutBack = 256;
constexpr std::size_t kReservedLineEnds = 256;
} // namespace

Reader::Reader(const std::filesystem::path& path)
{
    mPosition.file = std::make_shared<const std::filesystem::path>(path);
    mPutBack.reserve(kReservedPutBack);
    mLineEndColumns.reserve(kReservedLineEnds);
}

int Reader::takeChar()
{
    int c;
    if (!mPutBack.empty())
    {
        c = static_cast<unsigned char>(mPutBack.back());
        mPutBack.pop_back();
    }
    else
    {
        c = readSourceByte();
        if (c == -1)
            return -1;
    }
    advancePosition(static_cast<unsigned char>(c));
    return c;
}

int Reader::peekNext()
{
    if (!mPutBack.empty())
        return static_cast<unsigned char>(mPutBack.back());
    const int c = readSourceByte();
    if (c != -1)
        mPutBack.push_back(static_cast<char>(c));
    return c;
}

void Reader::unreadChar(int c)
{
    if (c == -1)
        return;
    mPutBack.push_back(static_cast<char>(c));
    retreatPosition(static_cast<unsigned char>(c));
}

void Reader::unreadText(std::string_view text)
{
    for (auto it = text.rbegin(); it != text.rend(); ++it)
    {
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
    std::size_t taken = 0;
    for (int c = peekNext(); c != -1 && set.find(static_cast<char>(c)) != std::string_view::npos; c = peekNext())
    {
        takeChar();
        ++taken;
    }
    return taken;
}

bool Reader::nextIsOneOf(std::string_view set)
{
    const int c = peekNext();
    return c != -1 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

void Reader::advancePosition(unsigned char c)
{
    if (c == '\n')
    {
        mLineEndColumns.push_back(static_cast<int64_t>(mPosition.column));
        ++mPosition.line;
        mPosition.column = 0;
    }
    else
    {
        ++mPosition.column;
    }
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

int FileReader::readSourceByte()
{
    if (!mStream.is_open())
        return -1;
    const auto c = mStream.rdbuf()->sbumpc();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<int>(static_cast<unsigned char>(c));
}

StringViewReader::StringViewReader(const std::filesystem::path& path, std::string_view text) : Reader(path), mText(text)
{
}

int StringViewReader::readSourceByte()
{
    if (mIndex >= mText.size())
        return -1;
    return static_cast<unsigned char>(mText[mIndex++]);
}
} // namespace sfz
