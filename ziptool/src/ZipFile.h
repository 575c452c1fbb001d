#pragma once
// A small zip archive held whole in memory: the preset manager exports presets
// and banks into one archive and imports them again with it.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Quilvane
{
/** An in-memory zip archive. It writes stored (uncompressed) or deflated
    entries on a single disk, without data descriptors, ZIP64 or encryption,
    and reads stored or deflated entries, keeping every entry's plain bytes.
    A plain value: no locking, one owner. */
class ZipFile
{
public:
    /** One central directory record, its fields in the order of the central
        directory header. */
    struct DirectoryEntry
    {
        uint16_t mVersionMadeBy = 0;
        uint16_t mVersionNeeded = 0;
        uint16_t mFlags = 0;
        uint16_t mCompressionMethod = 0;
        uint16_t mLastModTime = 0; // MS-DOS form
        uint16_t mLastModDate = 0; // MS-DOS form
        uint32_t mCrc32 = 0;
        uint32_t mCompressedSize = 0;
        uint32_t mUncompressedSize = 0;
        uint16_t mDiskNumberStart = 0;
        uint16_t mInternalAttributes = 0;
        uint32_t mExternalAttributes = 0;
        uint32_t mLocalHeaderOffset = 0;
        std::string mFileName;
        std::string mExtraField;
        std::string mFileComment;
    };

    /** Entry name to the entry's plain bytes. */
    using DataMap = std::map<std::string, std::string>;

    /** Adds the whole content of the stream as a stored entry; false (with a
        warning) for a name already present, an unsafe name, an unreadable
        stream or an archive that would outgrow the format's limits. */
    bool AddFile(const std::string& name, std::istream& input);
    /** AddFile, the entry deflated at the highest compression level when
        `deflate` is set. A name ending with "/" is a folder entry (it holds no
        bytes, and is stored). */
    bool AddFile(const std::string& name, std::istream& input, bool deflate);

    /** Writes the whole archive at the stream's current position. Throws
        CException when a directory record has no data. */
    void Write(std::ostream& output) const;

    /** Fills the archive from a zip read from the stream's start. A stream
        that does not start with a local header is only logged; any other
        malformed, truncated, unsafe or unsupported content throws CException,
        keeping what was read before. So does an archive that would expand
        past the reading limits: 512 MiB for one entry, 1 GiB in all, and
        (beyond 1 MiB) 100 times the archive's own size. */
    void Read(std::istream& input);

    /** The entries' bytes by name. */
    const DataMap& GetDatas() const { return mDatas; }
    /** The central directory records, in archive order. */
    const std::vector<DirectoryEntry>& GetDirectoryEntries() const { return mDirectoryEntries; }

private:
    DataMap mDatas;
    std::vector<DirectoryEntry> mDirectoryEntries;
    /** The deflated bytes of the entries added deflated, by name. */
    DataMap mDeflated;
};

/** Writes the archive (ZipFile::Write) and returns the stream. */
std::ostream& operator<<(std::ostream& output, const ZipFile& zip);
/** Reads an archive into the zip (ZipFile::Read) and returns the zip. */
ZipFile& operator<<(ZipFile& zip, std::istream& input);
} // namespace Quilvane
