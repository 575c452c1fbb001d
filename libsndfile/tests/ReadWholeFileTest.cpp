// Reading a whole file into memory: exact bytes, and what a missing, unreadable
// or unsuitable path gives.

#include "ReadWholeFile.h"

#include "SndFileTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace Quilvane;
namespace fs = std::filesystem;

namespace
{
using ReadWholeFileTest = sndtest::ScratchTest;

std::string BinaryPattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}
} // namespace

TEST_F(ReadWholeFileTest, ReadsEveryByteAndReplacesTheContents)
{
    for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(1 << 20) + 3})
    {
        const std::string path = sndtest::ScratchPath("whole.bin");
        const std::string bytes = BinaryPattern(size);
        sndtest::WriteBytes(path, bytes);
        std::string contents = "left over from before, longer than small files";
        ReadWholeFile(path, contents);
        EXPECT_EQ(contents.size(), size);
        EXPECT_TRUE(contents == bytes) << "size " << size;
    }
}

TEST_F(ReadWholeFileTest, MissingFileLeavesTheStringAndLogsNothing)
{
    sndtest::LogCapture log;
    std::string contents = "unchanged";
    ReadWholeFile(sndtest::ScratchPath("no/such/file.wav"), contents);
    EXPECT_EQ(contents, "unchanged");
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ReadWholeFileTest, FolderRaisesTheFileSystemError)
{
    std::string contents = "unchanged";
    EXPECT_THROW(ReadWholeFile(sndtest::ScratchFolder(), contents), fs::filesystem_error);
    EXPECT_EQ(contents, "unchanged");
}

TEST_F(ReadWholeFileTest, UnreadableFileIsNotReadAndIsReported)
{
    const std::string path = sndtest::ScratchPath("locked.bin");
    sndtest::WriteBytes(path, "secret bytes");
    fs::permissions(path, fs::perms::none);
    // The file itself must be what refuses the reader, not the folders above it.
    fs::permissions(sndtest::ScratchFolder(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);

    // Read in a child process, which gives up root first: root could read the file.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        sndtest::LogCapture log;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        std::string contents = "unchanged";
        ReadWholeFile(path, contents);
        if (contents != "unchanged")
            _exit(1);
        if (log.Enabled() && log.Text().find("Unable to open for reading: " + path) == std::string::npos)
            _exit(2);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(path, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not give up root";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the string was changed";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the failure was not logged";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReadWholeFileTest, FileShorterThanItsSizeKeepsOnlyRealBytes)
{
    // sysfs files claim a whole page but hold a few bytes: the same as a file
    // that shrinks while it is read.
    const std::string path = "/sys/devices/system/cpu/online";
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) <= sndtest::ReadBytes(path).size())
        GTEST_SKIP() << "no file here claims more bytes than it holds";
    const std::string actual = sndtest::ReadBytes(path);
    sndtest::LogCapture log;
    std::string contents;
    ReadWholeFile(path, contents);
    EXPECT_EQ(contents, actual);
    if (log.Enabled())
    {
        EXPECT_NE(log.Text().find("Unexpected end of file while reading: " + path), std::string::npos) << log.Text();
    }
}
