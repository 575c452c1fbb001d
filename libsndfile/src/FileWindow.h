#pragma once
// A regular file opened for reading and served to libsndfile through its
// virtual I/O callbacks from a window of its bytes read ahead: libsndfile's
// header reads, seeks and first frames, many small calls on a file opened by
// name, take one or two reads of the file here. Seeking only moves the
// position; a read outside the window reads the next window at it.
//
// The file is opened without following a final link and without waiting on a
// FIFO or device, and anything but a regular file is refused, so a special
// file in a sample's place never blocks its reader.

#include "SndFileTypes.h"

#include <sys/stat.h>

#include <cstddef>
#include <vector>

namespace Quilvane
{
class FileWindow
{
public:
    /** Bytes of the first window when nothing else is asked (a header and a little more). */
    static constexpr size_t kDefaultWindowBytes = 4096;

    /** The window's bytes lie in a buffer of its own. */
    FileWindow();
    /** The window's bytes lie in the caller's `bytes` bytes at `buffer` (a
        caller reading file after file keeps one warm); no window is larger. */
    FileWindow(char* buffer, size_t bytes);
    /** Closes the file. */
    ~FileWindow();

    // libsndfile keeps the address of this object while a file is open on it.
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    /** Opens `path` for reading (closing the file held before); false unless
        it is a regular file that could be opened. Reads nothing yet: the
        first read reads `firstWindowBytes` (at least the read's own bytes). */
    bool Open(const char* path, size_t firstWindowBytes = kDefaultWindowBytes);
    void Close();
    bool IsOpen() const { return mFd >= 0; }

    /** The file's status as it was opened (its size is the length libsndfile sees). */
    const struct stat& Status() const { return mStatus; }

    /** Bytes each later window reads (at least the read's own bytes, at most the caller's buffer). */
    void SetWindowBytes(size_t bytes);

    /** Reads of the file made so far (for tests). */
    size_t FileReads() const { return mFileReads; }

    /** The callback table for sf_open_virtual; pass this object as its user data. */
    SF_VIRTUAL_IO* GetVirtualIO() { return &mCallbacks; }

    /** The libsndfile callbacks; `userData` is the FileWindow. */
    static sf_count_t GetLength(void* userData);
    /** whence 0: from the start, 1: from the position, 2: from the end; any
        other whence keeps the position. Answers the new position. */
    static sf_count_t Seek(sf_count_t offset, int whence, void* userData);
    /** Copies up to `count` bytes from the position and advances it; fewer
        at the file's end or when the file cannot be read. */
    static sf_count_t Read(void* destination, sf_count_t count, void* userData);
    /** Read-only: writes nothing. */
    static sf_count_t Write(const void* source, sf_count_t count, void* userData);
    static sf_count_t Tell(void* userData);

private:
    /** Reads the window of at least `count` bytes at the position; false at the end or on an error. */
    bool Refill(size_t count);

    SF_VIRTUAL_IO mCallbacks;
    int mFd = -1;
    struct stat mStatus
    {
    };
    /** The window's bytes: the caller's buffer, or mOwnWindow's. */
    char* mWindow = nullptr;
    size_t mCallersBytes = 0;
    std::vector<char> mOwnWindow;
    /** The file's offset of the window's first byte, and the bytes it holds. */
    sf_count_t mWindowStart = 0;
    size_t mWindowFilled = 0;
    size_t mWindowBytes = kDefaultWindowBytes;
    sf_count_t mPosition = 0;
    size_t mFileReads = 0;
};
} // namespace Quilvane
