#include "RegularFile.h"

#include "CLog.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quilvane::stlutils
{
namespace
{
const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "no regular file";
}

FileRead Skip(const std::string& path, const std::string& why)
{
    CLog::LogParts("file", CLog::kWarning, "Skipped ", path, ": ", why);
    return FileRead::kSkipped;
}
} // namespace

FileRead ReadRegularFile(const std::string& path, std::string& content, std::size_t limit)
{
    content.clear();
    // Non-blocking: the open of a FIFO would wait for a writer, that of some devices for the device.
    int descriptor = -1;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        const int error = errno;
        struct stat entry;
        if (error == ELOOP)
            return Skip(path, "a link that leads round in a loop");
        if (error == ENOENT && ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return Skip(path, "a link to nothing");
        if (error == ENXIO)
            return Skip(path, "a socket or a device that is not there");
        return error == ENOENT || error == ENOTDIR ? FileRead::kMissing : FileRead::kFailed;
    }
    struct Closer
    {
        int mDescriptor;
        ~Closer() { ::close(mDescriptor); }
    } closer{descriptor};
    // What counts is what was opened, not what a path looked like a moment before.
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return FileRead::kFailed;
    if (!S_ISREG(info.st_mode))
        return Skip(path, std::string(KindOf(info.st_mode)) + ", not a regular file");
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit)
        return Skip(path, std::to_string(info.st_size) + " bytes, more than the " + std::to_string(limit) +
                              " a file of this kind may hold");
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < content.size())
    {
        const ssize_t step = ::read(descriptor, content.data() + got, content.size() - got);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
        {
            CLog::LogParts("description", CLog::kError,
                           step == 0 ? "Unexpected end of file while reading: " : "Error reading: ", path);
            content.clear();
            return FileRead::kFailed;
        }
        got += static_cast<std::size_t>(step);
    }
    return FileRead::kRead;
}

} // namespace Quilvane::stlutils
