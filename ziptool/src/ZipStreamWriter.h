#pragma once
// A zip archive written to a file entry by entry, each file's bytes streamed from
// an open descriptor through deflate: what it holds in memory stays a few buffers
// whatever the files' sizes. For archives of folders that may be large (the
// backup of the older player's projects); ZipFile keeps small archives whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane
{
/** Writes deflated file entries and folder entries on a single disk, without
    data descriptors, ZIP64 or encryption: an entry or an archive that would
    outgrow 4 GiB or 65,535 entries is refused. An entry that fails leaves the
    archive as it was before it. A plain value: one owner, no locking. */
class ZipStreamWriter
{
public:
    ZipStreamWriter() = default;
    /** An archive not finished is removed. */
    ~ZipStreamWriter();
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    /** Creates the archive file (mode 0600, never over anything at the path);
        false with the reason. */
    bool Create(const std::string& path, std::string& reason);
    /** A folder entry; the name ends with "/" (one is added when it does not). */
    bool AddFolder(std::string name, std::string& reason);
    /** An entry with the bytes read from `input` until its end, deflated at the
        highest level; a read that fails, or more than `maxBytes`, drops the
        entry (false, with the reason). */
    bool AddFile(const std::string& name, int input, std::uint64_t maxBytes, std::string& reason);
    /** Writes the central directory and syncs the file to the disk; false when
        that fails (the file is then removed). */
    bool Finish(std::string& reason);

    std::size_t GetEntryCount() const { return mEntries.size(); }
    /** The bytes of the file entries as read. */
    std::uint64_t GetPlainBytes() const { return mPlainBytes; }

    /** Reads the archive at the path back: the central directory, and every
        entry inflated, its size and CRC checked, `expectedEntries` of them.
        Memory stays bounded. False with the reason. */
    static bool Verify(const std::string& path, std::size_t expectedEntries, std::string& reason);

private:
    struct Entry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t plainSize = 0;
        std::uint32_t offset = 0;
        std::uint32_t attributes = 0;
    };

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& reason);
    bool Append(const void* data, std::size_t size, std::string& reason);
    bool WriteLocalHeader(const Entry& entry, std::string& reason);
    /** The fields the local header and the directory record share, in their order. */
    void PutSharedFields(std::string& out, const Entry& entry) const;
    /** Takes the archive back to the start of a dropped entry. */
    void Rewind(std::uint64_t offset);
    bool CheckName(const std::string& name, std::string& reason) const;

    std::string mPath;
    int mFile = -1;
    bool mFinished = false;
    std::uint64_t mEnd = 0;
    std::uint64_t mPlainBytes = 0;
    std::uint16_t mTime = 0;
    std::uint16_t mDate = 0;
    std::vector<Entry> mEntries;
};
} // namespace Quilvane
