#include "FileWindow.h"
#include "VirtualFileSeek.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Quilvane
{
namespace
{
FileWindow& WindowOf(void* userData)
{
    return *static_cast<FileWindow*>(userData);
}

/** Reads up to `count` bytes at `offset`, going on after short reads; the bytes read, -1 on an error. */
ssize_t ReadAt(int fd, char* destination, size_t count, sf_count_t offset)
{
    size_t done = 0;
    while (done < count)
    {
        const ssize_t got = ::pread(fd, destination + done, count - done, static_cast<off_t>(offset) + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}
} // namespace

FileWindow::FileWindow()
    : mCallbacks{&FileWindow::GetLength, &FileWindow::Seek, &FileWindow::Read, &FileWindow::Write, &FileWindow::Tell}
{
}

FileWindow::FileWindow(char* buffer, size_t bytes) : FileWindow()
{
    if (buffer != nullptr && bytes > 0)
    {
        mWindow = buffer;
        mCallersBytes = bytes;
    }
}

void FileWindow::SetWindowBytes(size_t bytes)
{
    mWindowBytes = bytes > 0 ? bytes : kDefaultWindowBytes;
    if (mCallersBytes > 0)
        mWindowBytes = std::min(mWindowBytes, mCallersBytes);
}

FileWindow::~FileWindow()
{
    Close();
}

bool FileWindow::Open(const char* path, size_t firstWindowBytes)
{
    Close();
    if (path == nullptr || path[0] == '\0')
        return false;
    // O_NONBLOCK: opening a FIFO or device must not wait; it is refused below.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        return false;
    }
    mFd = fd;
    mStatus = status;
    SetWindowBytes(firstWindowBytes);
    return true;
}

void FileWindow::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mStatus = {};
    mWindowStart = 0;
    mWindowFilled = 0;
    mPosition = 0;
    mFileReads = 0;
}

bool FileWindow::Refill(size_t count)
{
    // A read longer than the window goes straight to its destination: `count` fits the window.
    const size_t bytes = std::max(mWindowBytes, count);
    if (mCallersBytes == 0)
    {
        if (mOwnWindow.size() < bytes)
            mOwnWindow.resize(bytes);
        mWindow = mOwnWindow.data();
    }
    ++mFileReads;
    const ssize_t got = ReadAt(mFd, mWindow, bytes, mPosition);
    mWindowStart = mPosition;
    mWindowFilled = got > 0 ? static_cast<size_t>(got) : 0;
    return mWindowFilled > 0;
}

sf_count_t FileWindow::GetLength(void* userData)
{
    return static_cast<sf_count_t>(WindowOf(userData).mStatus.st_size);
}

sf_count_t FileWindow::Seek(sf_count_t offset, int whence, void* userData)
{
    FileWindow& file = WindowOf(userData);
    file.mPosition = SeekedPosition(file.mPosition, static_cast<sf_count_t>(file.mStatus.st_size), offset, whence);
    return file.mPosition;
}

sf_count_t FileWindow::Read(void* destination, sf_count_t count, void* userData)
{
    FileWindow& file = WindowOf(userData);
    // At or past the end as opened there is nothing to read (and no call of the system to make).
    if (file.mFd < 0 || count <= 0 || file.mPosition < 0 ||
        file.mPosition >= static_cast<sf_count_t>(file.mStatus.st_size))
        return 0;
    char* out = static_cast<char*>(destination);
    auto wanted = static_cast<size_t>(count);
    size_t copied = 0;
    while (copied < wanted)
    {
        const sf_count_t into = file.mPosition - file.mWindowStart;
        if (into >= 0 && static_cast<size_t>(into) < file.mWindowFilled)
        {
            const size_t piece = std::min(wanted - copied, file.mWindowFilled - static_cast<size_t>(into));
            std::memcpy(out + copied, file.mWindow + into, piece);
            copied += piece;
            file.mPosition += static_cast<sf_count_t>(piece);
            continue;
        }
        const size_t rest = wanted - copied;
        if (rest > file.mWindowBytes)
        {
            // A long read goes straight to its destination.
            ++file.mFileReads;
            const ssize_t got = ReadAt(file.mFd, out + copied, rest, file.mPosition);
            if (got > 0)
            {
                copied += static_cast<size_t>(got);
                file.mPosition += got;
            }
            break;
        }
        if (!file.Refill(rest))
            break;
    }
    return static_cast<sf_count_t>(copied);
}

sf_count_t FileWindow::Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t FileWindow::Tell(void* userData)
{
    return WindowOf(userData).mPosition;
}
} // namespace Quilvane
