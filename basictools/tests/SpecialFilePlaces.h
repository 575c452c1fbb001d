#pragma once
// Entries that are no regular file, put where code expects one (a FIFO, a link
// to /dev/zero, a folder, a link to nothing), and a bounded run of the code
// that reads them: a reader that waits on a FIFO is released and reported
// instead of hanging the test program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport
{
enum class SpecialEntry
{
    kFifo,
    kDeviceLink,
    kFolder,
    kDanglingLink
};

inline constexpr SpecialEntry kSpecialEntries[] = {SpecialEntry::kFifo, SpecialEntry::kDeviceLink,
                                                   SpecialEntry::kFolder, SpecialEntry::kDanglingLink};

inline const char* NameOf(SpecialEntry entry)
{
    switch (entry)
    {
    case SpecialEntry::kFifo:
        return "a FIFO";
    case SpecialEntry::kDeviceLink:
        return "a link to /dev/zero";
    case SpecialEntry::kFolder:
        return "a folder";
    case SpecialEntry::kDanglingLink:
        return "a link to nothing";
    }
    return "?";
}

/** The device a test's link leads to: the system's `system` (numbers `major`, `minor`), or,
    for a test run as root, a node of its own with the same numbers at `own`, so that code
    which wrongly writes or renames through the link can never replace the system's device. */
inline std::string DeviceToLinkTo(const std::string& own, const char* system, unsigned major, unsigned minor)
{
    if (::geteuid() == 0 && ::mknod(own.c_str(), S_IFCHR | 0600, makedev(major, minor)) == 0)
        return own;
    return system;
}

/** Replaces whatever is at `path` by the entry (its folder is made when missing). The device
    link of a test run as root leads to a device node of its own beside `path` (named
    `path` + ".zero"), never to the system's. */
inline void PlaceSpecialEntry(const std::string& path, SpecialEntry entry)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::remove_all(path, ignored);
    fs::remove(path + ".zero", ignored);
    fs::create_directories(fs::path(path).parent_path(), ignored);
    switch (entry)
    {
    case SpecialEntry::kFifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        break;
    case SpecialEntry::kDeviceLink:
    {
        const std::string device = DeviceToLinkTo(path + ".zero", "/dev/zero", 1, 5);
        ASSERT_EQ(::symlink(device.c_str(), path.c_str()), 0) << path;
        break;
    }
    case SpecialEntry::kFolder:
        ASSERT_TRUE(fs::create_directories(fs::path(path) / "inside")) << path;
        break;
    case SpecialEntry::kDanglingLink:
        ASSERT_EQ(::symlink((path + ".nowhere").c_str(), path.c_str()), 0) << path;
        break;
    }
}

/** Runs `work` on a thread of its own; true when it ends within `limit`. When it does not,
    every FIFO among `fifos` is opened for writing and closed again, which lets a reader
    stuck in its open (or read) go on; a run that still does not end within a few seconds
    ends the program with a message, as a test that hangs would only meet the runner's
    time-out. */
template <class Work>
bool EndsWithin(std::chrono::milliseconds limit, Work&& work, const std::vector<std::string>& fifos = {})
{
    std::future<void> run = std::async(std::launch::async, std::forward<Work>(work));
    if (run.wait_for(limit) == std::future_status::ready)
    {
        run.get();
        return true;
    }
    for (const std::string& fifo : fifos)
    {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    if (run.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    {
        std::fprintf(stderr, "a reader still waits on a special file; the test program ends here\n");
        std::_Exit(3);
    }
    run.get();
    return false;
}
} // namespace testsupport
