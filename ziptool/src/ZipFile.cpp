#include "ZipFile.h"

#include "CException.h"
#include "CLog.h"

#include <boost/crc.hpp>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <istream>
#include <ostream>

namespace Quilvane
{
namespace
{
constexpr const char* kCategory = "common";

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndOfCentralDirSignature = 0x06054B50;

constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kMaxFieldValue32 = 0xFFFFFFFFu;
constexpr size_t kMaxRecords = 0xFFFF;
constexpr size_t kMaxNameLength = 0xFFFF;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
// The name (and comment) are UTF-8. Readers still take the names of an archive
// made on MS-DOS for its code page (IBM 437), so an entry whose name is not
// ASCII is also marked as made on Unix (version 2.0), with the Unix modes of a
// plain file or folder in its external attributes.
constexpr uint16_t kFlagUtf8Names = 0x0800;
constexpr uint16_t kVersionMadeOnUnix = (3 << 8) | 20;
constexpr uint32_t kUnixFileAttributes = 0100644u << 16;
constexpr uint32_t kUnixFolderAttributes = 040755u << 16;
// What reading may expand an archive to: each entry's plain size, the sum of
// them, and that sum against the archive's own size (archives holding less
// than kExpansionFloor are not held to the ratio).
constexpr uint64_t kMaxEntryBytes = uint64_t(512) << 20;
constexpr uint64_t kMaxTotalBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxExpansionRatio = 100;
constexpr uint64_t kExpansionFloor = uint64_t(1) << 20;
// Deflate options and the data-descriptor bit: meaningless for the stored
// entries we write, so they are cleared there.
constexpr uint16_t kFlagsNotWritten = 0x000E;
// "Version needed to extract" of a deflated entry, and the MS-DOS attribute
// that marks a folder entry.
constexpr uint16_t kVersionDeflate = 20;
constexpr uint32_t kFolderAttribute = 0x10;

/** Logs an error (category "common") and throws it with the same text. */
[[noreturn]] void Fail(const std::string& text)
{
    CLog::LogParts(kCategory, CLog::kError, text);
    QUILVANE_THROW(text);
}

uint32_t Crc32(const std::string& bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

/** False for a name that could leave the folder it is extracted into: an
    absolute name, a ".." component (either separator) or an embedded NUL. */
bool IsSafeEntryName(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return false;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string UnsafeNameText(const std::string& name)
{
    return "unsafe entry name in zip file (absolute or with a \"..\" component): " + name;
}

// ---- writing -----------------------------------------------------------------

void Put16(std::ostream& out, uint16_t value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    out.write(bytes, 2);
}

void Put32(std::ostream& out, uint32_t value)
{
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char(value >> 24)};
    out.write(bytes, 4);
}

void PutBytes(std::ostream& out, const std::string& bytes)
{
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

/** The fields shared by the local and central headers, from "version
    needed" to the uncompressed size. */
void PutCommonFields(std::ostream& out, const ZipFile::DirectoryEntry& entry)
{
    Put16(out, entry.mVersionNeeded);
    Put16(out, entry.mFlags);
    Put16(out, entry.mCompressionMethod);
    Put16(out, entry.mLastModTime);
    Put16(out, entry.mLastModDate);
    Put32(out, entry.mCrc32);
    Put32(out, entry.mCompressedSize);
    Put32(out, entry.mUncompressedSize);
}

/** The record as it is written: the entry's bytes stored plainly at the
    position where its local header goes. Records made by AddFile come out
    unchanged; records read from another archive (deflated, or laid out with
    local extra fields) are made to describe what is actually written. */
ZipFile::DirectoryEntry AsWritten(const ZipFile::DirectoryEntry& entry, const std::string& bytes, uint32_t offset)
{
    ZipFile::DirectoryEntry written = entry;
    written.mFlags = uint16_t(entry.mFlags & ~kFlagsNotWritten);
    written.mCompressionMethod = kMethodStored;
    written.mCrc32 = Crc32(bytes);
    written.mCompressedSize = uint32_t(bytes.size());
    written.mUncompressedSize = uint32_t(bytes.size());
    written.mLocalHeaderOffset = offset;
    return written;
}

/** The record of an entry added deflated, as it is written. */
ZipFile::DirectoryEntry AsWrittenDeflated(const ZipFile::DirectoryEntry& entry, const std::string& bytes,
                                          const std::string& deflated, uint32_t offset)
{
    ZipFile::DirectoryEntry written = AsWritten(entry, bytes, offset);
    written.mVersionNeeded = kVersionDeflate;
    written.mCompressionMethod = kMethodDeflated;
    written.mCompressedSize = uint32_t(deflated.size());
    return written;
}

/** Releases the deflater however deflation ends. */
struct DeflateStream
{
    z_stream mStream{};
    bool mOpen = false;
    ~DeflateStream()
    {
        if (mOpen)
            deflateEnd(&mStream);
    }
};

/** The bytes as a raw deflate stream at the highest compression level; false
    when zlib fails. */
bool Deflate(const std::string& bytes, std::string& deflated)
{
    DeflateStream deflater;
    if (deflateInit2(&deflater.mStream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    deflater.mOpen = true;
    z_stream& stream = deflater.mStream;
    deflated.assign(size_t(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = uInt(deflated.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return false;
    deflated.resize(size_t(stream.total_out));
    return true;
}

// ---- reading -----------------------------------------------------------------

/** Reads little-endian fields at checked positions: anything that would go
    past the end of the archive fails as a truncated archive instead of
    yielding zero bytes. */
class ArchiveReader
{
public:
    explicit ArchiveReader(std::istream& in) : mIn(in)
    {
        mIn.clear();
        mIn.seekg(0, std::ios::end);
        const std::streamoff end = mIn.tellg();
        mLength = end > 0 ? uint64_t(end) : 0;
        mIn.clear();
        mIn.seekg(0);
    }

    uint64_t Position() const { return mPosition; }
    uint64_t Length() const { return mLength; }

    void Seek(uint64_t position)
    {
        if (position > mLength)
            Truncated(position);
        mIn.seekg(std::streamoff(position));
        mPosition = position;
    }

    void Skip(uint64_t count) { Seek(mPosition + count); }

    std::string Bytes(uint64_t count)
    {
        if (count > mLength - mPosition)
            Truncated(mPosition + count);
        std::string bytes(size_t(count), '\0');
        mIn.read(bytes.data(), std::streamsize(count));
        if (uint64_t(mIn.gcount()) != count)
            Truncated(mPosition + count);
        mPosition += count;
        return bytes;
    }

    uint16_t U16() { return uint16_t(Number(2)); }
    uint32_t U32() { return Number(4); }

    /** The first signature: false, without failing, when the stream is
        shorter than four bytes. */
    bool TryU32(uint32_t& value)
    {
        if (mLength < 4)
            return false;
        value = U32();
        return true;
    }

private:
    uint32_t Number(int width)
    {
        const std::string bytes = Bytes(uint64_t(width));
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | uint8_t(bytes[size_t(i)]);
        return value;
    }

    [[noreturn]] void Truncated(uint64_t neededEnd) const
    {
        Fail("truncated zip file: it ends at offset " + std::to_string(mLength) + " but data is needed up to offset " +
             std::to_string(neededEnd));
    }

    std::istream& mIn;
    uint64_t mLength = 0;
    uint64_t mPosition = 0;
};

/** Releases the inflater however inflation ends. */
struct InflateStream
{
    z_stream mStream{};
    bool mOpen = false;
    ~InflateStream()
    {
        if (mOpen)
            inflateEnd(&mStream);
    }
};

/** Inflates a raw deflate stream that must give exactly the declared size.
    The output grows as it is produced, so a forged size cannot make us
    allocate more than the data really holds. */
std::string Inflate(const std::string& compressed, uint32_t declaredSize, const std::string& name)
{
    const std::string corrupted = "corrupted deflated data of " + name + " in zip file";
    InflateStream inflater;
    if (inflateInit2(&inflater.mStream, -MAX_WBITS) != Z_OK)
        Fail("could not start inflating " + name + " in zip file");
    inflater.mOpen = true;
    z_stream& stream = inflater.mStream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());

    std::string output;
    char chunk[64 * 1024];
    int result = Z_OK;
    while (result != Z_STREAM_END)
    {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR)
            Fail(corrupted + ": the deflated stream is cut short");
        if (result != Z_OK && result != Z_STREAM_END)
            Fail(corrupted);
        const size_t produced = sizeof(chunk) - stream.avail_out;
        if (output.size() + produced > declaredSize)
            Fail(corrupted + ": it inflates to more than its declared " + std::to_string(declaredSize) + " bytes");
        output.append(chunk, produced);
    }
    if (output.size() != declaredSize)
        Fail(corrupted + ": it inflates to " + std::to_string(output.size()) + " bytes instead of " +
             std::to_string(declaredSize));
    return output;
}

/** Encrypted entries cannot be read, and entries followed by a data
    descriptor cannot be walked over: both are refused by name. */
void RefuseUnsupportedFlags(uint16_t flags, const std::string& name)
{
    if (flags & kFlagEncrypted)
        Fail("encrypted entry " + name + " in zip file is not supported");
    if (flags & kFlagDataDescriptor)
        Fail("entry " + name + " in zip file is followed by a data descriptor, which is not supported");
}

/** The entry's plain bytes from its stored or deflated data, checked against
    its CRC-32; anything we cannot turn into plain bytes is refused. */
std::string PlainBytes(const ZipFile::DirectoryEntry& entry, std::string data)
{
    const std::string& name = entry.mFileName;
    RefuseUnsupportedFlags(entry.mFlags, name);
    if (entry.mCompressionMethod == kMethodDeflated)
        data = Inflate(data, entry.mUncompressedSize, name);
    else if (entry.mCompressionMethod != kMethodStored)
        Fail("unsupported compression method " + std::to_string(entry.mCompressionMethod) + " of " + name +
             " in zip file");
    else if (entry.mCompressedSize != entry.mUncompressedSize)
        Fail("stored entry " + name + " in zip file has a compressed size of " + std::to_string(entry.mCompressedSize) +
             " and an uncompressed size of " + std::to_string(entry.mUncompressedSize));

    const uint32_t crc = Crc32(data);
    if (crc != entry.mCrc32)
        Fail("crc32 mismatch of " + name + " in zip file: the data gives " + std::to_string(crc) +
             ", the header says " + std::to_string(entry.mCrc32));
    return data;
}

/** Reads a header's signature, which must be the expected one. */
void ExpectSignature(ArchiveReader& reader, uint32_t expected, const char* header)
{
    const uint32_t signature = reader.U32();
    if (signature != expected)
        Fail(std::string("incorrect file format, signature of ") + header + " in zip file is " +
             std::to_string(signature));
}

/** The fields shared by the local and central headers (see PutCommonFields). */
void ReadCommonFields(ArchiveReader& reader, ZipFile::DirectoryEntry& entry)
{
    entry.mVersionNeeded = reader.U16();
    entry.mFlags = reader.U16();
    entry.mCompressionMethod = reader.U16();
    entry.mLastModTime = reader.U16();
    entry.mLastModDate = reader.U16();
    entry.mCrc32 = reader.U32();
    entry.mCompressedSize = reader.U32();
    entry.mUncompressedSize = reader.U32();
}

ZipFile::DirectoryEntry ReadCentralHeader(ArchiveReader& reader)
{
    ExpectSignature(reader, kCentralHeaderSignature, "dir central");
    ZipFile::DirectoryEntry entry;
    entry.mVersionMadeBy = reader.U16();
    ReadCommonFields(reader, entry);
    const uint16_t nameLength = reader.U16();
    const uint16_t extraLength = reader.U16();
    const uint16_t commentLength = reader.U16();
    entry.mDiskNumberStart = reader.U16();
    entry.mInternalAttributes = reader.U16();
    entry.mExternalAttributes = reader.U32();
    entry.mLocalHeaderOffset = reader.U32();
    entry.mFileName = reader.Bytes(nameLength);
    entry.mExtraField = reader.Bytes(extraLength);
    entry.mFileComment = reader.Bytes(commentLength);
    if (!IsSafeEntryName(entry.mFileName))
        Fail(UnsafeNameText(entry.mFileName));
    return entry;
}

/** Refuses a record whose declared plain size, added to what the archive's
    records before it declare, goes past the size limits. Inflating never gives
    more than the declared size, so nothing past them is allocated. */
void CheckExpandedSize(const ZipFile::DirectoryEntry& entry, uint64_t& total)
{
    const std::string& name = entry.mFileName;
    const uint64_t size = entry.mUncompressedSize;
    if (size > kMaxEntryBytes)
        Fail("entry " + name + " in zip file expands to " + std::to_string(size) + " bytes, more than the " +
             std::to_string(kMaxEntryBytes) + " bytes allowed for one entry");
    total += size;
    if (total > kMaxTotalBytes)
        Fail("zip file expands to more than the " + std::to_string(kMaxTotalBytes) +
             " bytes allowed in total (at entry " + name + ")");
}

/** Refuses an archive whose records together declare far more than it holds. */
void CheckExpansionRatio(uint64_t total, uint64_t archiveLength)
{
    if (total > kExpansionFloor && total > archiveLength * kMaxExpansionRatio)
        Fail("zip file of " + std::to_string(archiveLength) + " bytes expands to " + std::to_string(total) +
             " bytes, more than " + std::to_string(kMaxExpansionRatio) + " times its size");
}

/** Reads the local header of a record and checks it against the record;
    leaves the reader at the entry's data. */
void ReadLocalHeader(ArchiveReader& reader, const ZipFile::DirectoryEntry& record)
{
    reader.Seek(record.mLocalHeaderOffset);
    ExpectSignature(reader, kLocalHeaderSignature, "local header");
    ZipFile::DirectoryEntry local;
    ReadCommonFields(reader, local);
    const uint16_t nameLength = reader.U16();
    const uint16_t extraLength = reader.U16();
    local.mFileName = reader.Bytes(nameLength);
    reader.Skip(extraLength);

    if (local.mCrc32 == record.mCrc32 && local.mCompressedSize == record.mCompressedSize &&
        local.mUncompressedSize == record.mUncompressedSize && local.mCompressionMethod == record.mCompressionMethod &&
        local.mFileName == record.mFileName)
        return;
    const auto line = [](const std::string& localValue, const std::string& recordValue) {
        return localValue + "[" + recordValue + "]\n";
    };
    const auto method = [](uint16_t value) { return std::to_string(int16_t(value)); };
    Fail("incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ') +
         "crc32, compressedsize, uncompressed, compressmethod, filename \n" +
         line(std::to_string(local.mCrc32), std::to_string(record.mCrc32)) +
         line(std::to_string(local.mCompressedSize), std::to_string(record.mCompressedSize)) +
         line(std::to_string(local.mUncompressedSize), std::to_string(record.mUncompressedSize)) +
         line(method(local.mCompressionMethod), method(record.mCompressionMethod)) +
         line(local.mFileName, record.mFileName));
}

/** Reads a stream whole; false when its length is unknown, does not fit the
    format's 32-bit sizes, or the stream delivers fewer bytes. */
bool ReadWholeStream(std::istream& input, std::string& bytes)
{
    input.seekg(0, std::ios::end);
    const std::streamoff length = input.tellg();
    if (length < 0 || uint64_t(length) > kMaxFieldValue32)
        return false;
    input.seekg(0, std::ios::beg);
    bytes.assign(size_t(length), '\0');
    input.read(bytes.data(), std::streamsize(length));
    return input.gcount() == std::streamsize(length);
}

void CurrentDosTimeAndDate(uint16_t& time, uint16_t& date)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    time = uint16_t(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    date = uint16_t(local.tm_mday + (local.tm_mon + 1) * 32 + (local.tm_year + 1900 - 1980) * 512);
}

void Warn(const std::string& text)
{
    CLog::LogParts(kCategory, CLog::kWarning, text);
}
} // namespace

bool ZipFile::AddFile(const std::string& name, std::istream& input)
{
    return AddFile(name, input, false);
}

bool ZipFile::AddFile(const std::string& name, std::istream& input, bool deflate)
{
    if (mDatas.count(name) != 0)
    {
        Warn("This file " + name + " is already in the ZipFile");
        return false;
    }
    if (!IsSafeEntryName(name))
    {
        Warn(UnsafeNameText(name));
        return false;
    }

    // Where the local header goes: after every entry already in the archive.
    uint64_t offset = 0;
    for (const DirectoryEntry& entry : mDirectoryEntries)
    {
        const auto data = mDatas.find(entry.mFileName);
        if (data == mDatas.end())
        {
            Warn("This file " + entry.mFileName + " is in the directories entry but not in the data map");
            return false;
        }
        const auto deflated = mDeflated.find(entry.mFileName);
        offset += kLocalHeaderSize + entry.mFileName.size() +
                  (deflated != mDeflated.end() ? deflated->second.size() : data->second.size());
    }

    std::string bytes;
    if (!ReadWholeStream(input, bytes))
    {
        Warn("This file " + name + " could not be read whole (or exceeds 4 GiB)");
        return false;
    }
    const bool folder = !name.empty() && name.back() == '/';
    if (folder && !bytes.empty())
    {
        Warn("This folder entry " + name + " cannot hold data");
        return false;
    }
    std::string deflated;
    const bool deflating = deflate && !folder;
    if (deflating && !Deflate(bytes, deflated))
    {
        Warn("This file " + name + " could not be deflated");
        return false;
    }
    const uint64_t end = offset + kLocalHeaderSize + name.size() + (deflating ? deflated.size() : bytes.size());
    if (mDirectoryEntries.size() >= kMaxRecords || name.size() > kMaxNameLength || end > kMaxFieldValue32)
    {
        Warn("This file " + name +
             " does not fit in the ZipFile (at most 65535 entries, names below 64 KiB, archive below 4 GiB)");
        return false;
    }

    DirectoryEntry entry;
    CurrentDosTimeAndDate(entry.mLastModTime, entry.mLastModDate);
    entry.mCrc32 = Crc32(bytes);
    entry.mCompressedSize = uint32_t(bytes.size());
    entry.mUncompressedSize = uint32_t(bytes.size());
    entry.mLocalHeaderOffset = uint32_t(offset);
    entry.mFileName = name;
    if (folder)
        entry.mExternalAttributes = kFolderAttribute;
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    {
        entry.mFlags |= kFlagUtf8Names;
        entry.mVersionMadeBy = kVersionMadeOnUnix;
        entry.mExternalAttributes |= folder ? kUnixFolderAttributes : kUnixFileAttributes;
    }
    if (deflating)
    {
        entry.mVersionNeeded = kVersionDeflate;
        entry.mCompressionMethod = kMethodDeflated;
        entry.mCompressedSize = uint32_t(deflated.size());
        mDeflated.emplace(name, std::move(deflated));
    }
    mDatas.emplace(name, std::move(bytes));
    mDirectoryEntries.push_back(std::move(entry));
    return true;
}

void ZipFile::Write(std::ostream& output) const
{
    std::vector<DirectoryEntry> written;
    written.reserve(mDirectoryEntries.size());
    for (const DirectoryEntry& entry : mDirectoryEntries)
    {
        const auto data = mDatas.find(entry.mFileName);
        if (data == mDatas.end())
            Fail("ZipFile is corrupted, a directory entry does not exist in datas");
        const auto deflated = mDeflated.find(entry.mFileName);
        const uint32_t offset = uint32_t(output.tellp());
        const DirectoryEntry header = deflated != mDeflated.end()
                                          ? AsWrittenDeflated(entry, data->second, deflated->second, offset)
                                          : AsWritten(entry, data->second, offset);
        Put32(output, kLocalHeaderSignature);
        PutCommonFields(output, header);
        Put16(output, uint16_t(header.mFileName.size()));
        Put16(output, 0); // local headers carry no extra field
        PutBytes(output, header.mFileName);
        PutBytes(output, deflated != mDeflated.end() ? deflated->second : data->second);
        written.push_back(header);
    }

    const std::streamoff centralStart = output.tellp();
    for (const DirectoryEntry& header : written)
    {
        Put32(output, kCentralHeaderSignature);
        Put16(output, header.mVersionMadeBy);
        PutCommonFields(output, header);
        Put16(output, uint16_t(header.mFileName.size()));
        Put16(output, uint16_t(header.mExtraField.size()));
        Put16(output, uint16_t(header.mFileComment.size()));
        Put16(output, header.mDiskNumberStart);
        Put16(output, header.mInternalAttributes);
        Put32(output, header.mExternalAttributes);
        Put32(output, header.mLocalHeaderOffset);
        PutBytes(output, header.mFileName);
        PutBytes(output, header.mExtraField);
        PutBytes(output, header.mFileComment);
    }
    const std::streamoff centralEnd = output.tellp();

    Put32(output, kEndOfCentralDirSignature);
    Put16(output, 0); // this disk
    Put16(output, 0); // disk where the central directory starts
    Put16(output, uint16_t(written.size()));
    Put16(output, uint16_t(written.size()));
    Put32(output, uint32_t(centralEnd - centralStart));
    Put32(output, uint32_t(centralStart));
    Put16(output, 0); // comment length
}

void ZipFile::Read(std::istream& input)
{
    ArchiveReader reader(input);
    uint32_t signature = 0;
    if (!reader.TryU32(signature) || signature != kLocalHeaderSignature)
    {
        Warn("there is no data in this zip, or it is corrupted");
        return;
    }

    // Walk the local headers to find where the central directory starts.
    uint64_t centralStart = 0;
    while (signature == kLocalHeaderSignature)
    {
        reader.Skip(2);
        const uint16_t flags = reader.U16();
        reader.Skip(10);
        const uint32_t compressedSize = reader.U32();
        reader.Skip(4);
        const uint16_t nameLength = reader.U16();
        const uint16_t extraLength = reader.U16();
        const std::string name = reader.Bytes(nameLength);
        RefuseUnsupportedFlags(flags, name);
        if (compressedSize == kMaxFieldValue32)
            Fail("entry " + name + " in zip file has ZIP64 sizes, which are not supported");
        reader.Skip(uint64_t(extraLength) + compressedSize);
        centralStart = reader.Position();
        signature = reader.U32();
    }

    // Walk the central headers to reach the end record.
    while (signature == kCentralHeaderSignature)
    {
        reader.Skip(24);
        const uint16_t nameLength = reader.U16();
        const uint16_t extraLength = reader.U16();
        const uint16_t commentLength = reader.U16();
        reader.Skip(12 + uint64_t(nameLength) + extraLength + commentLength);
        signature = reader.U32();
    }

    if (signature != kEndOfCentralDirSignature)
        Fail("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));
    const uint16_t disk = reader.U16();
    const uint16_t centralDisk = reader.U16();
    if (disk != 0 || centralDisk != 0)
        Fail("We dont support more than one disk, this disk id is " + std::to_string(disk) +
             "the central dir records start on disk " + std::to_string(centralDisk));
    const uint16_t recordsOnDisk = reader.U16();
    const uint16_t totalRecords = reader.U16();
    if (recordsOnDisk != totalRecords)
        Fail("We dont support more than one disk, this disk id is ");
    reader.Skip(4); // central directory size
    const uint32_t centralOffset = reader.U32();
    reader.Skip(reader.U16()); // the archive comment: must be there whole
    if (centralOffset != centralStart)
        CLog::LogParts(kCategory, CLog::kError,
                       "the position of the central directory computed by parsing the file and the one "
                       "using the end central dir are different");

    // Records already held (from an earlier read or AddFile) belong to other
    // archives: only this archive's records are looked up in this stream.
    const size_t firstRecord = mDirectoryEntries.size();
    reader.Seek(centralStart);
    uint64_t expanded = 0;
    for (uint16_t i = 0; i < totalRecords; ++i)
    {
        DirectoryEntry entry = ReadCentralHeader(reader);
        CheckExpandedSize(entry, expanded);
        mDirectoryEntries.push_back(std::move(entry));
    }
    CheckExpansionRatio(expanded, reader.Length());

    for (size_t i = firstRecord; i < mDirectoryEntries.size(); ++i)
    {
        const DirectoryEntry& record = mDirectoryEntries[i];
        ReadLocalHeader(reader, record);
        std::string bytes = PlainBytes(record, reader.Bytes(record.mCompressedSize));
        mDatas.emplace(record.mFileName, std::move(bytes));
    }
}

std::ostream& operator<<(std::ostream& output, const ZipFile& zip)
{
    zip.Write(output);
    return output;
}

ZipFile& operator<<(ZipFile& zip, std::istream& input)
{
    zip.Read(input);
    return zip;
}
} // namespace Quilvane
