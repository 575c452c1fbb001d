#include "ZipStreamWriter.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

namespace Quilvane
{
namespace
{
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint64_t kFieldLimit = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxEntries = 65535;
/** The most the central directory of the largest archive can take. */
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t(kMaxEntries) * (kCentralHeaderSize + 65535);

void Put16(std::string& out, std::uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

std::uint16_t Get16(const unsigned char* at)
{
    return std::uint16_t(at[0] | (at[1] << 8));
}

std::uint32_t Get32(const unsigned char* at)
{
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

std::string ErrorText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

/** Reads up to `size` bytes, again after an interruption; -1 on failure. */
ssize_t ReadSome(int input, char* data, std::size_t size)
{
    for (;;)
    {
        const ssize_t got = ::read(input, data, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool ReadAt(int file, std::uint64_t offset, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0)
    {
        const ssize_t got = ::pread(file, bytes, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= std::size_t(got);
        offset += std::uint64_t(got);
    }
    return true;
}

/** Closes a descriptor when it goes. */
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct Deflater
{
    z_stream stream{};
    bool open = false;
    ~Deflater()
    {
        if (open)
            deflateEnd(&stream);
    }
};

struct Inflater
{
    z_stream stream{};
    bool open = false;
    ~Inflater()
    {
        if (open)
            inflateEnd(&stream);
    }
};
} // namespace

ZipStreamWriter::~ZipStreamWriter()
{
    if (mFile >= 0)
    {
        ::close(mFile);
        if (!mFinished)
            ::unlink(mPath.c_str());
    }
}

bool ZipStreamWriter::Create(const std::string& path, std::string& reason)
{
    if (mFile >= 0)
    {
        reason = "the archive is already open";
        return false;
    }
    mFile = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mFile < 0)
    {
        reason = ErrorText("cannot create the archive");
        return false;
    }
    mPath = path;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int year = local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900;
    mTime = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    mDate = std::uint16_t(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return true;
}

bool ZipStreamWriter::CheckName(const std::string& name, std::string& reason) const
{
    if (mFile < 0 || mFinished)
        reason = "the archive is not open";
    else if (name.empty() || name.front() == '/' || name.size() > 65535 || name.find('\0') != std::string::npos)
        reason = "the entry name is unsafe";
    else if (("/" + name + "/").find("/../") != std::string::npos)
        reason = "the entry name is unsafe";
    else if (mEntries.size() >= kMaxEntries)
        reason = "the archive holds as many entries as it can";
    else
        return true;
    return false;
}

bool ZipStreamWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& reason)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t put = ::pwrite(mFile, bytes, size, off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            reason = ErrorText("cannot write the archive");
            return false;
        }
        bytes += put;
        size -= std::size_t(put);
        offset += std::uint64_t(put);
    }
    return true;
}

bool ZipStreamWriter::Append(const void* data, std::size_t size, std::string& reason)
{
    if (!WriteAt(mEnd, data, size, reason))
        return false;
    mEnd += size;
    return true;
}

void ZipStreamWriter::PutSharedFields(std::string& out, const Entry& entry) const
{
    // From "version needed" to the extra field's length, the local header and the
    // directory record hold the same fields.
    Put16(out, kVersionNeeded);
    Put16(out, 0);
    Put16(out, entry.method);
    Put16(out, mTime);
    Put16(out, mDate);
    Put32(out, entry.crc);
    Put32(out, entry.compressedSize);
    Put32(out, entry.plainSize);
    Put16(out, std::uint16_t(entry.name.size()));
    Put16(out, 0);
}

bool ZipStreamWriter::WriteLocalHeader(const Entry& entry, std::string& reason)
{
    std::string header;
    Put32(header, kLocalSignature);
    PutSharedFields(header, entry);
    header += entry.name;
    return WriteAt(entry.offset, header.data(), header.size(), reason);
}

void ZipStreamWriter::Rewind(std::uint64_t offset)
{
    mEnd = offset;
    // Should the file not shrink, the next entry or the directory writes over what is left.
    const int truncated = ::ftruncate(mFile, off_t(offset));
    (void)truncated;
}

bool ZipStreamWriter::AddFolder(std::string name, std::string& reason)
{
    if (!name.empty() && name.back() != '/')
        name += '/';
    if (!CheckName(name, reason))
        return false;
    if (mEnd + kLocalHeaderSize + name.size() > kFieldLimit)
    {
        reason = "the archive would grow past 4 GiB";
        return false;
    }
    Entry entry;
    entry.name = name;
    entry.method = kStored;
    entry.offset = std::uint32_t(mEnd);
    entry.attributes = (std::uint32_t(S_IFDIR | 0755) << 16) | 0x10;
    const std::uint64_t start = mEnd;
    if (!WriteLocalHeader(entry, reason))
    {
        Rewind(start);
        return false;
    }
    mEnd += kLocalHeaderSize + name.size();
    mEntries.push_back(std::move(entry));
    return true;
}

bool ZipStreamWriter::AddFile(const std::string& name, int input, std::uint64_t maxBytes, std::string& reason)
{
    if (!CheckName(name, reason))
        return false;
    const std::uint64_t start = mEnd;
    Entry entry;
    entry.name = name;
    entry.method = kDeflated;
    entry.offset = std::uint32_t(start);
    entry.attributes = std::uint32_t(S_IFREG | 0644) << 16;
    const auto fail = [&](std::string why) {
        reason = std::move(why);
        Rewind(start);
        return false;
    };
    if (start + kLocalHeaderSize + name.size() > kFieldLimit)
        return fail("the archive would grow past 4 GiB");
    if (!WriteLocalHeader(entry, reason))
        return fail(reason);
    mEnd = start + kLocalHeaderSize + name.size();

    Deflater deflater;
    if (deflateInit2(&deflater.stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail("zlib cannot deflate");
    deflater.open = true;
    const std::unique_ptr<char[]> in(new char[kChunk]);
    const std::unique_ptr<char[]> out(new char[kChunk]);
    std::uint64_t plain = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint64_t dataStart = mEnd;
    bool atEnd = false;
    while (!atEnd)
    {
        const ssize_t got = ReadSome(input, in.get(), kChunk);
        if (got < 0)
            return fail(ErrorText("reading failed"));
        atEnd = got == 0;
        plain += std::uint64_t(got);
        if (plain > maxBytes || plain > kFieldLimit)
            return fail("it is larger than " + std::to_string(plain > maxBytes ? maxBytes : kFieldLimit) + " bytes");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(in.get()), uInt(got));
        deflater.stream.next_in = reinterpret_cast<Bytef*>(in.get());
        deflater.stream.avail_in = uInt(got);
        do
        {
            deflater.stream.next_out = reinterpret_cast<Bytef*>(out.get());
            deflater.stream.avail_out = uInt(kChunk);
            const int result = deflate(&deflater.stream, atEnd ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                return fail("zlib cannot deflate");
            const std::size_t produced = kChunk - deflater.stream.avail_out;
            if (mEnd + produced > kFieldLimit)
                return fail("the archive would grow past 4 GiB");
            if (!Append(out.get(), produced, reason))
                return fail(reason);
        } while (deflater.stream.avail_out == 0);
    }
    entry.crc = std::uint32_t(crc);
    entry.plainSize = std::uint32_t(plain);
    entry.compressedSize = std::uint32_t(mEnd - dataStart);
    if (!WriteLocalHeader(entry, reason))
        return fail(reason);
    mPlainBytes += plain;
    mEntries.push_back(std::move(entry));
    return true;
}

bool ZipStreamWriter::Finish(std::string& reason)
{
    if (mFile < 0 || mFinished)
    {
        reason = "the archive is not open";
        return false;
    }
    std::string directory;
    for (const Entry& entry : mEntries)
    {
        Put32(directory, kCentralSignature);
        Put16(directory, kMadeByUnix);
        PutSharedFields(directory, entry);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, entry.attributes);
        Put32(directory, entry.offset);
        directory += entry.name;
    }
    const std::uint64_t directoryOffset = mEnd;
    if (directoryOffset + directory.size() + kEndSize > kFieldLimit)
    {
        reason = "the archive would grow past 4 GiB";
        return false;
    }
    const std::uint32_t recordsSize = std::uint32_t(directory.size());
    Put32(directory, kEndSignature);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, std::uint16_t(mEntries.size()));
    Put16(directory, std::uint16_t(mEntries.size()));
    Put32(directory, recordsSize);
    Put32(directory, std::uint32_t(directoryOffset));
    Put16(directory, 0);
    if (!Append(directory.data(), directory.size(), reason))
        return false;
    if (::fsync(mFile) != 0)
    {
        reason = ErrorText("cannot sync the archive");
        return false;
    }
    const int file = mFile;
    mFile = -1;
    if (::close(file) != 0)
    {
        reason = ErrorText("cannot close the archive");
        ::unlink(mPath.c_str());
        return false;
    }
    mFinished = true;
    return true;
}

bool ZipStreamWriter::Verify(const std::string& path, std::size_t expectedEntries, std::string& reason)
{
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat status
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0)
    {
        reason = ErrorText("cannot open the archive");
        return false;
    }
    if (!S_ISREG(status.st_mode) || std::uint64_t(status.st_size) < kEndSize)
    {
        reason = "it is no archive";
        return false;
    }
    const std::uint64_t length = std::uint64_t(status.st_size);
    unsigned char end[kEndSize];
    if (!ReadAt(file.fd, length - kEndSize, end, kEndSize) || Get32(end) != kEndSignature)
    {
        reason = "its end record is missing";
        return false;
    }
    const std::size_t count = Get16(end + 10);
    const std::uint64_t directorySize = Get32(end + 12);
    const std::uint64_t directoryOffset = Get32(end + 16);
    if (count != expectedEntries || directorySize > kMaxDirectoryBytes ||
        directoryOffset + directorySize + kEndSize != length)
    {
        reason = "its directory holds " + std::to_string(count) + " entries, not " + std::to_string(expectedEntries);
        return false;
    }
    std::string directory(std::size_t(directorySize), '\0');
    if (!ReadAt(file.fd, directoryOffset, directory.data(), directory.size()))
    {
        reason = "its directory cannot be read";
        return false;
    }
    const std::unique_ptr<char[]> in(new char[kChunk]);
    const std::unique_ptr<char[]> out(new char[kChunk]);
    std::size_t at = 0;
    for (std::size_t index = 0; index < count; ++index)
    {
        const auto* record = reinterpret_cast<const unsigned char*>(directory.data()) + at;
        if (at + kCentralHeaderSize > directory.size() || Get32(record) != kCentralSignature)
        {
            reason = "its directory is damaged";
            return false;
        }
        const std::uint16_t method = Get16(record + 10);
        const std::uint32_t crc = Get32(record + 16);
        const std::uint64_t compressed = Get32(record + 20);
        const std::uint64_t plain = Get32(record + 24);
        const std::size_t nameSize = Get16(record + 28);
        const std::size_t extra = std::size_t(Get16(record + 30)) + Get16(record + 32);
        const std::uint64_t offset = Get32(record + 42);
        if (at + kCentralHeaderSize + nameSize + extra > directory.size())
        {
            reason = "its directory is damaged";
            return false;
        }
        const std::string name(directory.data() + at + kCentralHeaderSize, nameSize);
        at += kCentralHeaderSize + nameSize + extra;
        unsigned char local[kLocalHeaderSize];
        std::string localName(nameSize, '\0');
        if (offset + kLocalHeaderSize + nameSize > directoryOffset || !ReadAt(file.fd, offset, local, sizeof local) ||
            Get32(local) != kLocalSignature || Get16(local + 26) != nameSize ||
            !ReadAt(file.fd, offset + kLocalHeaderSize, localName.data(), nameSize) || localName != name ||
            Get32(local + 14) != crc || Get32(local + 18) != compressed || Get32(local + 22) != plain)
        {
            reason = "the local header of " + name + " does not match its directory record";
            return false;
        }
        std::uint64_t position = offset + kLocalHeaderSize + nameSize + Get16(local + 28);
        if (position + compressed > directoryOffset)
        {
            reason = "the data of " + name + " runs past the directory";
            return false;
        }
        uLong sum = crc32(0L, Z_NULL, 0);
        std::uint64_t produced = 0;
        if (method == kStored)
        {
            for (std::uint64_t left = compressed; left > 0;)
            {
                const std::size_t part = std::size_t(left < kChunk ? left : kChunk);
                if (!ReadAt(file.fd, position, in.get(), part))
                {
                    reason = "the data of " + name + " cannot be read";
                    return false;
                }
                sum = crc32(sum, reinterpret_cast<const Bytef*>(in.get()), uInt(part));
                produced += part;
                position += part;
                left -= part;
            }
        }
        else if (method == kDeflated)
        {
            Inflater inflater;
            if (inflateInit2(&inflater.stream, -MAX_WBITS) != Z_OK)
            {
                reason = "zlib cannot inflate";
                return false;
            }
            inflater.open = true;
            int result = Z_OK;
            for (std::uint64_t left = compressed; result != Z_STREAM_END;)
            {
                if (inflater.stream.avail_in == 0)
                {
                    const std::size_t part = std::size_t(left < kChunk ? left : kChunk);
                    if (part == 0 || !ReadAt(file.fd, position, in.get(), part))
                    {
                        reason = "the data of " + name + " ends early";
                        return false;
                    }
                    position += part;
                    left -= part;
                    inflater.stream.next_in = reinterpret_cast<Bytef*>(in.get());
                    inflater.stream.avail_in = uInt(part);
                }
                inflater.stream.next_out = reinterpret_cast<Bytef*>(out.get());
                inflater.stream.avail_out = uInt(kChunk);
                result = inflate(&inflater.stream, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END)
                {
                    reason = "the data of " + name + " does not inflate";
                    return false;
                }
                const std::size_t made = kChunk - inflater.stream.avail_out;
                sum = crc32(sum, reinterpret_cast<const Bytef*>(out.get()), uInt(made));
                produced += made;
                if (produced > plain)
                    break;
            }
        }
        else
        {
            reason = "the method of " + name + " is not ours";
            return false;
        }
        if (produced != plain || std::uint32_t(sum) != crc)
        {
            reason = "the data of " + name + " does not match its size and CRC";
            return false;
        }
    }
    return true;
}
} // namespace Quilvane
