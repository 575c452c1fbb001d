#pragma once
// A whole file image held in memory, served to libsndfile through its virtual
// I/O callbacks so that a file can be decoded without touching the disk again.

#include "SndFileTypes.h"

#include <string>

namespace Quilvane
{
class MemoryFile
{
public:
    /** Takes over the bytes of a file image; reading starts at its beginning. */
    explicit MemoryFile(std::string data);

    // libsndfile keeps the address of this object while a file is open on it.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    /** The callback table for sf_open_virtual; pass this object as its user data. */
    SF_VIRTUAL_IO* GetVirtualIO() { return &mCallbacks; }

    const std::string& GetData() const { return mData; }
    sf_count_t GetPosition() const { return mPosition; }

    /** The libsndfile callbacks; `userData` is the MemoryFile. */
    static sf_count_t GetLength(void* userData);
    /** whence 0: from the start, 1: from the position, 2: from the end; any
        other whence keeps the position. The position is not clamped (reads
        outside the image return nothing). Answers the new position. */
    static sf_count_t Seek(sf_count_t offset, int whence, void* userData);
    /** Copies up to `count` bytes from the position and advances it. */
    static sf_count_t Read(void* destination, sf_count_t count, void* userData);
    /** The image is read-only: writes nothing. */
    static sf_count_t Write(const void* source, sf_count_t count, void* userData);
    static sf_count_t Tell(void* userData);

private:
    SF_VIRTUAL_IO mCallbacks;
    std::string mData;
    sf_count_t mPosition = 0;
};
} // namespace Quilvane
