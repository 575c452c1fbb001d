// The streamed archive on real files: read back by unzip and by ZipFile, an
// entry that fails leaving the archive as it was, a file that streams from a
// pipe, a damaged archive found by Verify, and nothing written over what is there.

#include "ZipFile.h"
#include "ZipStreamWriter.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

using Quilvane::ZipFile;
using Quilvane::ZipStreamWriter;
using testsupport::CommandOutput;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace
{
std::string NoiseBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

/** A descriptor of the file, closed when it goes. */
struct OpenFile
{
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};
} // namespace

TEST(ZipStreamWriter, FoldersAndFilesReadBackWithUnzipAndZipFile)
{
    SKIP_WITHOUT_TOOL("unzip");
    const std::string folder = testsupport::FreshScratchFolder("zip-stream");
    const std::map<std::string, std::string> files{
        {"top/empty", ""},
        {"top/text", std::string(100000, 'a') + "end"},
        {"top/inner/noise", NoiseBytes(3 * 1024 * 1024 + 17, 5)},
    };
    const std::string archive = folder + "/out.zip";
    {
        ZipStreamWriter writer;
        std::string reason;
        ASSERT_TRUE(writer.Create(archive, reason)) << reason;
        ASSERT_TRUE(writer.AddFolder("top", reason)) << reason;
        ASSERT_TRUE(writer.AddFolder("top/inner/", reason)) << reason;
        for (const auto& [name, bytes] : files)
        {
            const std::string source = folder + "/" + std::to_string(writer.GetEntryCount());
            WriteFileBytes(source, bytes);
            OpenFile input(source);
            ASSERT_TRUE(writer.AddFile(name, input.fd, 1u << 30, reason)) << name << ": " << reason;
        }
        EXPECT_EQ(writer.GetPlainBytes(), 100003u + 3 * 1024 * 1024 + 17);
        ASSERT_TRUE(writer.Finish(reason)) << reason;
        ASSERT_TRUE(ZipStreamWriter::Verify(archive, 5, reason)) << reason;
        EXPECT_FALSE(ZipStreamWriter::Verify(archive, 4, reason));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(archive)) << "a finished archive stays";
    ASSERT_EQ(RunCommand("unzip -tq " + ShellQuote(archive)), 0);
    const std::string unpacked = folder + "/unpacked";
    ASSERT_EQ(RunCommand("unzip -q " + ShellQuote(archive) + " -d " + ShellQuote(unpacked)), 0);
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(ReadFileBytes(unpacked + "/" + name) == bytes) << name;
    EXPECT_TRUE(std::filesystem::is_directory(unpacked + "/top/inner"));

    ZipFile back;
    std::ifstream in(archive, std::ios::binary);
    back.Read(in);
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(back.GetDatas().at(name) == bytes) << name;
    EXPECT_EQ(back.GetDatas().count("top/"), 1u);
}

TEST(ZipStreamWriter, AnEntryThatFailsLeavesTheArchiveAsItWas)
{
    SKIP_WITHOUT_TOOL("unzip");
    const std::string folder = testsupport::FreshScratchFolder("zip-stream-fail");
    const std::string archive = folder + "/out.zip";
    WriteFileBytes(folder + "/small", "small");
    WriteFileBytes(folder + "/large", NoiseBytes(300000, 9));
    ZipStreamWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Create(archive, reason)) << reason;
    OpenFile small(folder + "/small");
    ASSERT_TRUE(writer.AddFile("a", small.fd, 1000, reason)) << reason;
    const auto sizeAfterFirst = std::filesystem::file_size(archive);
    // Over its bound, unreadable (a folder's descriptor), an unsafe name.
    OpenFile large(folder + "/large");
    EXPECT_FALSE(writer.AddFile("b", large.fd, 1000, reason));
    EXPECT_NE(reason.find("larger than 1000 bytes"), std::string::npos) << reason;
    EXPECT_EQ(std::filesystem::file_size(archive), sizeAfterFirst);
    OpenFile folderFd(folder);
    EXPECT_FALSE(writer.AddFile("c", folderFd.fd, 1000, reason));
    EXPECT_NE(reason.find("reading failed"), std::string::npos) << reason;
    for (const char* unsafe : {"../up", "/abs", "x/../../y", ""})
    {
        OpenFile again(folder + "/small");
        EXPECT_FALSE(writer.AddFile(unsafe, again.fd, 1000, reason)) << unsafe;
    }
    OpenFile last(folder + "/small");
    ASSERT_TRUE(writer.AddFile("d", last.fd, 1000, reason)) << reason;
    ASSERT_TRUE(writer.Finish(reason)) << reason;
    ASSERT_TRUE(ZipStreamWriter::Verify(archive, 2, reason)) << reason;
    ASSERT_EQ(RunCommand("unzip -tq " + ShellQuote(archive)), 0);
    EXPECT_EQ(CommandOutput("unzip -Z1 " + ShellQuote(archive)), "a\nd\n");
}

TEST(ZipStreamWriter, AFileStreamsFromAPipe)
{
    SKIP_WITHOUT_TOOL("unzip");
    const std::string folder = testsupport::FreshScratchFolder("zip-stream-pipe");
    const std::string archive = folder + "/out.zip";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string bytes = NoiseBytes(1 << 20, 3);
    std::thread writerThread([&] {
        for (std::size_t at = 0; at < bytes.size();)
        {
            const ssize_t put = ::write(ends[1], bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
            if (put <= 0)
                break;
            at += std::size_t(put);
        }
        ::close(ends[1]);
    });
    ZipStreamWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Create(archive, reason)) << reason;
    const bool added = writer.AddFile("piped", ends[0], 1u << 30, reason);
    writerThread.join();
    ::close(ends[0]);
    ASSERT_TRUE(added) << reason;
    ASSERT_TRUE(writer.Finish(reason)) << reason;
    EXPECT_TRUE(CommandOutput("unzip -p " + ShellQuote(archive) + " piped") == bytes);
}

TEST(ZipStreamWriter, NothingIsWrittenOverAPathAndDamageIsFound)
{
    const std::string folder = testsupport::FreshScratchFolder("zip-stream-damage");
    const std::string taken = folder + "/taken.zip";
    WriteFileBytes(taken, "someone's");
    std::string reason;
    {
        ZipStreamWriter writer;
        EXPECT_FALSE(writer.Create(taken, reason));
        EXPECT_NE(reason.find("File exists"), std::string::npos) << reason;
    }
    EXPECT_EQ(ReadFileBytes(taken), "someone's");
    std::filesystem::create_symlink(folder + "/elsewhere.zip", folder + "/link.zip");
    {
        ZipStreamWriter writer;
        EXPECT_FALSE(writer.Create(folder + "/link.zip", reason));
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/elsewhere.zip"));

    // An archive never finished goes with its writer.
    {
        ZipStreamWriter writer;
        ASSERT_TRUE(writer.Create(folder + "/unfinished.zip", reason)) << reason;
        ASSERT_TRUE(writer.AddFolder("a", reason));
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/unfinished.zip"));

    const std::string archive = folder + "/out.zip";
    WriteFileBytes(folder + "/text", std::string(5000, 'x') + NoiseBytes(5000, 1));
    {
        ZipStreamWriter writer;
        ASSERT_TRUE(writer.Create(archive, reason)) << reason;
        OpenFile input(folder + "/text");
        ASSERT_TRUE(writer.AddFile("text", input.fd, 1u << 20, reason)) << reason;
        ASSERT_TRUE(writer.Finish(reason)) << reason;
    }
    const std::string good = ReadFileBytes(archive);
    ASSERT_TRUE(ZipStreamWriter::Verify(archive, 1, reason)) << reason;
    const struct
    {
        const char* what;
        std::size_t at;
    } damages[] = {
        {"in the data", 40 + 2000}, {"in the local header's CRC", 14}, {"in the end record", good.size() - 10}};
    for (const auto& damage : damages)
    {
        std::string bytes = good;
        bytes[damage.at] = char(bytes[damage.at] ^ 0x5A);
        WriteFileBytes(archive, bytes);
        EXPECT_FALSE(ZipStreamWriter::Verify(archive, 1, reason)) << damage.what;
    }
    WriteFileBytes(archive, good.substr(0, good.size() / 2));
    EXPECT_FALSE(ZipStreamWriter::Verify(archive, 1, reason)) << "cut short";
}
