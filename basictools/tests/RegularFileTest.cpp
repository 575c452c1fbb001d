// Reading a user's or an installed file: only a regular file within its bound is
// read; whatever else lies at the path is skipped at once and logged.

#include "RegularFile.h"
#include "stlutils.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace su = Quilvane::stlutils;
using su::FileRead;

namespace
{
/** A listening local socket at a path, for its life. */
class SocketFile
{
public:
    explicit SocketFile(const std::string& path) : mPath(path)
    {
        mSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return;
        path.copy(address.sun_path, path.size());
        mBound = ::bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(mSocket, 1) == 0;
    }
    ~SocketFile()
    {
        ::close(mSocket);
        ::unlink(mPath.c_str());
    }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool Bound() const { return mBound; }

private:
    std::string mPath;
    int mSocket = -1;
    bool mBound = false;
};
} // namespace

TEST(RegularFile, OnlyARegularFileWithinItsBoundIsReadAndAnythingElseIsSkippedAtOnceAndLogged)
{
    namespace fs = std::filesystem;
    testsupport::LogLinesCapture log({"file"});
    const std::string folder = testsupport::FreshScratchFolder("RegularFile");
    const std::string shortFolder = testsupport::ShortScratchFolder();
    testsupport::WriteFileBytes(folder + "/plain.xml", "<rootnode/>");
    testsupport::WriteFileBytes(folder + "/empty.xml", "");
    testsupport::WriteFileBytes(folder + "/ten.bin", "0123456789");
    testsupport::WriteFileBytes(folder + "/eleven.bin", "0123456789A");
    fs::create_symlink(folder + "/plain.xml", folder + "/link.xml");
    fs::create_symlink(folder + "/loop-b", folder + "/loop-a");
    fs::create_symlink(folder + "/loop-a", folder + "/loop-b");
    std::vector<std::string> fifos;
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        const std::string path = folder + "/special-" + std::to_string(static_cast<int>(entry)) + ".xml";
        testsupport::PlaceSpecialEntry(path, entry);
        fifos.push_back(path);
    }
    const SocketFile socket(shortFolder + "/socket.xml");
    ASSERT_TRUE(socket.Bound());

    struct Case
    {
        std::string mPath;
        std::size_t mLimit;
        FileRead mRead;
        std::string mContent;
        std::string mLogged; ///< the reason logged after the path; empty: nothing logged
    };
    const std::size_t kDefault = su::kReadFileLimit;
    const Case cases[] = {
        {folder + "/plain.xml", kDefault, FileRead::kRead, "<rootnode/>", ""},
        {folder + "/link.xml", kDefault, FileRead::kRead, "<rootnode/>", ""},
        {folder + "/empty.xml", kDefault, FileRead::kRead, "", ""},
        {folder + "/ten.bin", 10, FileRead::kRead, "0123456789", ""},
        {folder + "/eleven.bin", 10, FileRead::kSkipped, "", "11 bytes, more than the 10 a file of this kind may hold"},
        {folder + "/missing.xml", kDefault, FileRead::kMissing, "", ""},
        {folder + "/missing/inside.xml", kDefault, FileRead::kMissing, "", ""},
        {folder + "/plain.xml/inside.xml", kDefault, FileRead::kMissing, "", ""},
        {fifos[0], kDefault, FileRead::kSkipped, "", "a FIFO, not a regular file"},
        {fifos[1], kDefault, FileRead::kSkipped, "", "a character device, not a regular file"},
        {fifos[2], kDefault, FileRead::kSkipped, "", "a folder, not a regular file"},
        {fifos[3], kDefault, FileRead::kSkipped, "", "a link to nothing"},
        {folder + "/loop-a", kDefault, FileRead::kSkipped, "", "a link that leads round in a loop"},
        {shortFolder + "/socket.xml", kDefault, FileRead::kSkipped, "", "a socket or a device that is not there"},
        {"/dev/null", kDefault, FileRead::kSkipped, "", "a character device, not a regular file"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        std::string content = "left over";
        FileRead read = FileRead::kFailed;
        ASSERT_TRUE(testsupport::EndsWithin(
            std::chrono::seconds(3), [&] { read = su::ReadRegularFile(c.mPath, content, c.mLimit); }, fifos))
            << c.mPath;
        EXPECT_EQ(read, c.mRead) << c.mPath;
        EXPECT_EQ(content, c.mContent) << c.mPath;
        if (log.Active())
        {
            const std::vector<std::string> skipped = log.LinesWith("Skipped " + c.mPath + ": ");
            EXPECT_EQ(skipped.size(), c.mLogged.empty() ? 0u : 1u) << c.mPath;
            if (!skipped.empty())
            {
                EXPECT_NE(skipped[0].find(c.mLogged), std::string::npos) << skipped[0];
            }
        }
        // The whole-file reader answers the same, empty for anything it does not read.
        if (c.mLimit == kDefault)
        {
            EXPECT_TRUE(testsupport::EndsWithin(
                std::chrono::seconds(3), [&] { content = su::ReadFile(c.mPath); }, fifos))
                << c.mPath;
            EXPECT_EQ(content, c.mContent) << c.mPath;
        }
    }
    // What lay there stays as it was.
    EXPECT_TRUE(fs::is_fifo(fifos[0]));
    EXPECT_TRUE(fs::is_directory(fifos[2]));
    fs::remove_all(shortFolder);
}

TEST(RegularFile, AFileThatCannotBeOpenedFailsWithoutBeingCalledSkipped)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens a file without permissions";
    const std::string folder = testsupport::FreshScratchFolder("RegularFileLocked");
    const std::string path = folder + "/locked.xml";
    testsupport::WriteFileBytes(path, "<rootnode/>");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    std::string content = "left over";
    EXPECT_EQ(su::ReadRegularFile(path, content), FileRead::kFailed);
    EXPECT_EQ(content, "");
}
