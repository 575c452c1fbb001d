// The socket transport end to end: frames, the endpoint's files and lock, one
// server per name, hostile peers (oversized, garbled, slow, vanishing, of
// another user) and the client's bounded waits.

#include "IPC/IPCFacades.h"
#include "IPC/SocketClient.h"
#include "IPC/SocketEndpoint.h"
#include "IPC/SocketFrames.h"
#include "IPC/SocketServer.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/HeldDescriptors.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quilvane::IPC;

namespace
{
/** A name of this test case and process: no two runs share an endpoint. */
std::string UniqueName(const std::string& suffix = {})
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->name()).substr(0, 24) + "." + std::to_string(::getpid()) + suffix;
}

/** Polls `condition` every 10 ms for at most `limit`. */
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/** A peer that writes whatever bytes a test wants, as a hostile client would. */
class RawPeer
{
public:
    explicit RawPeer(const std::string& serverName)
    {
        const SocketEndpoint endpoint = ResolveSocketEndpoint(serverName, false);
        mSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A server whose queue is full makes the connect wait: never for long.
        timeval wait{5, 0};
        ::setsockopt(mSocket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (!endpoint.usable ||
            ::connect(mSocket, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.addressLength) != 0)
        {
            ::close(mSocket);
            mSocket = -1;
        }
    }
    ~RawPeer()
    {
        if (mSocket >= 0)
            ::close(mSocket);
    }
    bool Connected() const { return mSocket >= 0; }
    int Descriptor() const { return mSocket; }
    void Write(const std::string& bytes) const
    {
        ASSERT_EQ(::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void WriteUnchecked(const std::string& bytes) const { ::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    /** True when the server has closed the connection (end of stream within the limit). */
    bool SeesEndOfStream(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const
    {
        timeval wait{static_cast<long>(limit.count() / 1000), static_cast<long>((limit.count() % 1000) * 1000)};
        ::setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte = 0;
        const ssize_t got = ::recv(mSocket, &byte, 1, 0);
        // Closed with our bytes unread, the connection is reset rather than ended.
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }
    /** Reads one whole frame text (blocking, at most 5 s). */
    std::string ReadFrame() const
    {
        timeval wait{5, 0};
        ::setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::uint32_t length = 0;
        if (::recv(mSocket, &length, 4, MSG_WAITALL) != 4)
            return "<none>";
        std::string text(length, '\0');
        if (::recv(mSocket, text.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length))
            return "<cut>";
        return text;
    }

private:
    int mSocket = -1;
};

/** A server on this test's own runtime folder, answering every message with "echo:" and the text. */
class SocketTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRuntime = testsupport::ShortScratchFolder();
        ::setenv("XDG_RUNTIME_DIR", mRuntime.c_str(), 1);
        mName = UniqueName();
    }
    void TearDown() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(mRuntime);
    }

    MessageCallback Echo()
    {
        return [this](std::shared_ptr<IMessageServer::Session> session, const std::string& text, bool reply) {
            {
                std::lock_guard<std::mutex> lock(mLock);
                mReceived.push_back(text);
                mSources.push_back(session->GetSource());
            }
            if (reply)
                session->Reply("echo:" + text);
        };
    }
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mReceived;
    }

    std::string mRuntime;
    std::string mName;
    std::mutex mLock;
    std::vector<std::string> mReceived;
    std::vector<std::string> mSources;
};

std::string Frame(const std::string& text)
{
    return WithLengthPrefix(text);
}

} // namespace

TEST(SocketFramesTest, HeadersAreReadOrRefused)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* source;
        bool reply;
        bool notif;
        const char* body;
    };
    const Case cases[] = {
        {"source:cli\nreply:1\nmessage:help", true, "cli", true, false, "help"},
        {"source:cli\nreply:0\nmessage:a:b", true, "cli", false, false, "a:b"},
        {"source:srv\nmessage:", true, "srv", false, false, ""},
        {"source:srv\nnotif:pushed", true, "srv", false, true, "pushed"},
        {"source:\nmessage:x", true, "", false, false, "x"},
        {"sourc:cli\nmessage:x", false, "", false, false, ""},
        {"origin:cli\nmessage:x", false, "", false, false, ""},
        {"source:cli\nreply:2\nmessage:x", false, "", false, false, ""},
        {"source:cli\nreply:11\nmessage:x", false, "", false, false, ""},
        {"source:cli\ntext:x", false, "", false, false, ""},
        {"source:cli\nmessage", false, "", false, false, ""},
        {"source:cli", false, "", false, false, ""},
        {"", false, "", false, false, ""},
    };
    for (const Case& c : cases)
    {
        FrameHeader header;
        const std::string text = c.text;
        ASSERT_EQ(ParseFrameHeader(text, header), c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(header.source, c.source) << c.text;
        EXPECT_EQ(header.replyExpected, c.reply) << c.text;
        EXPECT_EQ(header.notification, c.notif) << c.text;
        EXPECT_EQ(text.substr(header.bodyOffset), c.body) << c.text;
    }
}

TEST(SocketFramesTest, MessageTextIsRebuiltLineByLine)
{
    const std::pair<const char*, const char*> cases[] = {{"a\n\nb", "a\n\nb"}, {"\nb", "b"}, {"a\n", "a"},
                                                         {"\n\n a", " a"},     {"", ""},     {"a\n\n", "a\n"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ReadFrameText(in), out) << '"' << in << '"';
}

TEST_F(SocketTransportTest, RequestGetsItsReplyAndPlainMessagesArrive)
{
    IPCServer server(mName, IPCKind::Socket);
    server.RunServer(Echo());
    ASSERT_TRUE(server.IsListening());
    IPCClient client("cli", mName, IPCKind::Socket, nullptr, 2000, false, true);
    ASSERT_EQ(client.SendRequest("help\nme", true).code, IPCErrorCode::Ok);
    EXPECT_EQ(client.SendRequest("again", true).code, IPCErrorCode::RequestPending);
    std::string reply;
    ASSERT_EQ(client.WaitForReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "echo:help\nme");
    reply = "unchanged";
    EXPECT_EQ(client.WaitForReply(reply).code, IPCErrorCode::NoRequest);
    EXPECT_EQ(reply, "unchanged");
    ASSERT_EQ(client.Send("plain", true).code, IPCErrorCode::Ok);
    ASSERT_TRUE(WaitUntil([&] { return Received().size() == 2; }));
    EXPECT_EQ(Received()[1], "plain");
    EXPECT_EQ(mSources[0], "cli");
    EXPECT_EQ(server.GetSessionCount(), 1u);
}

TEST_F(SocketTransportTest, EndpointFilesArePrivateAndTheLockIsHeld)
{
    const bool ci = std::getenv("CI") != nullptr;
    if (!testsupport::HaveTool("flock"))
    {
        if (ci)
            FAIL() << "flock is missing";
        GTEST_SKIP() << "flock is not installed";
    }
    const std::string socketPath = mRuntime + "/Quilvane." + mName;
    const std::string lockPath = socketPath + ".lock";
    {
        SocketServer server(mName);
        server.RunServer(Echo());
        ASSERT_TRUE(server.IsListening());
        struct stat socketStatus
        {
        };
        struct stat lockStatus
        {
        };
        ASSERT_EQ(::lstat(socketPath.c_str(), &socketStatus), 0);
        ASSERT_EQ(::lstat(lockPath.c_str(), &lockStatus), 0);
        EXPECT_TRUE(S_ISSOCK(socketStatus.st_mode));
        EXPECT_EQ(socketStatus.st_mode & 07777, 0600u);
        EXPECT_TRUE(S_ISREG(lockStatus.st_mode));
        EXPECT_EQ(lockStatus.st_mode & 07777, 0600u);
        // As a listing shows them to the user.
        const std::pair<const std::string*, const char*> listings[] = {{&socketPath, "srw------- "},
                                                                       {&lockPath, "-rw------- "}};
        for (const auto& [path, mode] : listings)
        {
            const std::string listing = testsupport::CommandOutput("ls -l " + testsupport::ShellQuote(*path));
            EXPECT_EQ(listing.rfind(mode, 0), 0u) << listing;
        }
        EXPECT_NE(testsupport::RunCommand("flock -n " + testsupport::ShellQuote(lockPath) + " true"), 0);
        EXPECT_TRUE(server.StopServer());
        EXPECT_FALSE(server.StopServer());
    }
    EXPECT_FALSE(std::filesystem::exists(socketPath));
    EXPECT_TRUE(std::filesystem::exists(lockPath));
    EXPECT_EQ(testsupport::RunCommand("flock -n " + testsupport::ShellQuote(lockPath) + " true"), 0);
}

TEST_F(SocketTransportTest, WithoutRuntimeFolderThePrivateTemporaryFolderIsUsedAndALinkIsRefused)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string temporary = mRuntime + "/t";
    std::filesystem::create_directory(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const std::string folder = temporary + "/Quilvane-" + std::to_string(::geteuid());
    {
        SocketServer server(mName);
        server.RunServer(Echo());
        EXPECT_TRUE(server.IsListening());
        struct stat status
        {
        };
        ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_TRUE(std::filesystem::is_socket(folder + "/Quilvane." + mName));
        SocketClient client("cli", mName, nullptr, 2000, false);
        ASSERT_EQ(client.SendRequest("x", true).code, IPCErrorCode::Ok);
        std::string reply;
        EXPECT_EQ(client.WaitForReply(reply).code, IPCErrorCode::Ok);
        EXPECT_EQ(reply, "echo:x");
    }
    // A link in the folder's place, to a folder someone else could have made.
    std::filesystem::remove_all(folder);
    const std::string elsewhere = testsupport::FreshScratchFolder(UniqueName("-elsewhere"));
    std::filesystem::create_directory_symlink(elsewhere, folder);
    {
        SocketServer server(mName);
        server.RunServer(Echo());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(server.IsListening());
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
    ::unsetenv("TMPDIR");
}

TEST_F(SocketTransportTest, PathTooLongForTheAddressIsRefusedNotCut)
{
    const std::string longName(120, 'n');
    EXPECT_FALSE(ResolveSocketEndpoint(longName, false).usable);
    SocketServer server(longName);
    server.RunServer(Echo());
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_FALSE(server.IsListening());
    SocketClient client("cli", longName, nullptr, 500, false);
    EXPECT_EQ(client.Send("x", true).code, IPCErrorCode::ConnectionError);
}

TEST_F(SocketTransportTest, SecondServerWaitsAndTakesOverOnceTheFirstStops)
{
    SocketServer first(mName);
    first.RunServer(Echo());
    ASSERT_TRUE(first.IsListening());
    std::atomic<int> secondCalls{0};
    SocketServer second(mName);
    second.RunServer([&](std::shared_ptr<IMessageServer::Session> session, const std::string&, bool reply) {
        ++secondCalls;
        if (reply)
            session->Reply("second");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(second.IsListening());
    first.StopServer();
    ASSERT_TRUE(WaitUntil([&] { return second.IsListening(); }));
    SocketClient client("cli", mName, nullptr, 2000, false);
    ASSERT_EQ(client.SendRequest("who", true).code, IPCErrorCode::Ok);
    std::string reply;
    EXPECT_EQ(client.WaitForReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "second");
}

TEST_F(SocketTransportTest, HostileFramesCloseOnlyTheirOwnConnection)
{
    SocketServer server(mName);
    server.SetIncompleteFrameLimit(std::chrono::milliseconds(300));
    server.RunServer(Echo());
    RawPeer good(mName);
    ASSERT_TRUE(good.Connected());
    std::string huge(4, '\xff'); // a length of 4 GiB - 1
    std::string justOver(4, '\0');
    const std::uint32_t over = kMaxFrameLength + 1;
    std::memcpy(justOver.data(), &over, 4);
    const std::string hostile[] = {huge,
                                   justOver,
                                   std::string(4, '\0'),
                                   Frame("sourc:cli\nmessage:x"),
                                   Frame("source:cli\nreply:2\nmessage:x"),
                                   Frame("source:cli\nbody:x"),
                                   Frame("\xff\xfe garbage \x01")};
    for (const std::string& bytes : hostile)
    {
        RawPeer peer(mName);
        ASSERT_TRUE(peer.Connected());
        peer.Write(bytes);
        EXPECT_TRUE(peer.SeesEndOfStream()) << testing::PrintToString(bytes);
    }
    // A frame begun and never finished, and a peer that vanishes mid-frame.
    {
        RawPeer slow(mName);
        slow.Write(Frame("source:cli\nreply:1\nmessage:never ends").substr(0, 12));
        EXPECT_TRUE(slow.SeesEndOfStream());
        RawPeer vanishing(mName);
        vanishing.Write(Frame("source:cli\nreply:1\nmessage:cut").substr(0, 9));
    }
    good.Write(Frame("source:good\nreply:1\nmessage:still here"));
    EXPECT_EQ(good.ReadFrame(), "source:" + mName + "\nmessage:echo:still here");
    EXPECT_EQ(Received(), std::vector<std::string>{"still here"});
}

TEST_F(SocketTransportTest, FrameSentByteByByteArrivesWholeAndTwoFramesInOneWriteBothArrive)
{
    SocketServer server(mName);
    server.RunServer(Echo());
    RawPeer peer(mName);
    ASSERT_TRUE(peer.Connected());
    const std::string frame = Frame("source:cli\nreply:1\nmessage:one byte\nat a time");
    for (const char byte : frame)
    {
        peer.Write(std::string(1, byte));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(peer.ReadFrame(), "source:" + mName + "\nmessage:echo:one byte\nat a time");
    peer.Write(Frame("source:cli\nreply:0\nmessage:first") + Frame("source:cli\nreply:0\nmessage:second"));
    ASSERT_TRUE(WaitUntil([&] { return Received().size() == 3; }));
    EXPECT_EQ(Received(), (std::vector<std::string>{"one byte\nat a time", "first", "second"}));
}

TEST_F(SocketTransportTest, ConnectionsBeyondTheLimitAreRefusedAndTheOthersServedAboveTheSelectLimit)
{
    constexpr std::size_t kHeld = 1100;
    constexpr std::size_t kPeers = 1300;
    if (!testsupport::AllowDescriptors(kHeld + kPeers * 2 + 256))
        GTEST_SKIP() << "the hard limit of open descriptors is too low";
    testsupport::LogLinesCapture log({"qrc"});
    // Everything the server opens lies above the numbers a select set could hold.
    testsupport::HeldDescriptors held(kHeld);
    ASSERT_EQ(held.Count(), kHeld);
    SocketServer server(mName);
    server.RunServer(Echo());
    ASSERT_TRUE(server.IsListening());
    // A burst of connections far beyond the limit: the server takes all that wait at each
    // pass, keeps the first ones and closes the others at once.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (std::size_t i = 0; i < kPeers; ++i)
    {
        peers.push_back(std::make_unique<RawPeer>(mName));
        ASSERT_TRUE(peers.back()->Connected()) << i;
        ASSERT_GT(peers.back()->Descriptor(), static_cast<int>(FD_SETSIZE));
    }
    const std::size_t extra = kPeers - SocketServer::kMaxSessions;
    std::vector<int> connections;
    for (const auto& peer : peers)
        connections.push_back(peer->Descriptor());
    const std::vector<bool> closed = testsupport::ClosedByPeer(connections, extra, std::chrono::milliseconds(20000));
    EXPECT_EQ(static_cast<std::size_t>(std::count(closed.begin(), closed.end(), true)), extra);
    EXPECT_EQ(server.GetSessionCount(), SocketServer::kMaxSessions);
    // Every kept connection is served, the last one first.
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < kPeers; ++i)
        if (!closed[i])
            kept.push_back(i);
    ASSERT_EQ(kept.size(), SocketServer::kMaxSessions);
    for (auto at = kept.rbegin(); at != kept.rend(); ++at)
    {
        const std::string text = "peer " + std::to_string(*at);
        peers[*at]->Write(Frame("source:cli\nreply:1\nmessage:" + text));
        ASSERT_EQ(peers[*at]->ReadFrame(), "source:" + mName + "\nmessage:echo:" + text);
    }
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("clients are connected already").empty());
    }
    // Connections that leave make room for new ones.
    for (std::size_t i = 0; i < 10; ++i)
        peers[kept[i]].reset();
    ASSERT_TRUE(WaitUntil([&] { return server.GetSessionCount() == SocketServer::kMaxSessions - 10; }));
    RawPeer later(mName);
    later.Write(Frame("source:cli\nreply:1\nmessage:room again"));
    EXPECT_EQ(later.ReadFrame(), "source:" + mName + "\nmessage:echo:room again");
    server.StopServer();
}

TEST_F(SocketTransportTest, ConcurrentClientsAllGetTheirRepliesInAProcessHoldingManyDescriptors)
{
    constexpr std::size_t kHeld = 1100;
    constexpr int kClients = 40;
    if (!testsupport::AllowDescriptors(kHeld + 512))
        GTEST_SKIP() << "the hard limit of open descriptors is too low";
    testsupport::HeldDescriptors held(kHeld);
    ASSERT_EQ(held.Count(), kHeld);
    SocketServer server(mName);
    server.RunServer(Echo());
    ASSERT_TRUE(server.IsListening());
    // All clients connect at once and ask three times each; their sockets and wake-up pipes
    // are above the select limit as well.
    std::atomic<int> answered{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            while (!go.load())
                std::this_thread::yield();
            SocketClient client("cli" + std::to_string(c), mName, nullptr, 5000, true);
            for (int round = 0; round < 3; ++round)
            {
                const std::string text = std::to_string(c) + "/" + std::to_string(round);
                std::string reply;
                if (client.SendRequest(text, true).code != IPCErrorCode::Ok ||
                    client.WaitForReply(reply).code != IPCErrorCode::Ok || reply != "echo:" + text)
                {
                    failures[static_cast<std::size_t>(c)] = text + " -> '" + reply + "'";
                    return;
                }
                ++answered;
            }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), kClients * 3);
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    server.StopServer();
}

TEST_F(SocketTransportTest, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // A runtime folder the other user may pass through, and a socket it may
    // write to: only the server's own check of its peer is left.
    const std::string open = mRuntime;
    ::chmod(open.c_str(), 0711);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    SocketServer server(mName);
    server.RunServer(Echo());
    ASSERT_TRUE(server.IsListening());
    ::chmod((open + "/Quilvane." + mName).c_str(), 0666);
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        RawPeer peer(mName);
        if (!peer.Connected())
            ::_exit(11);
        const std::string frame = Frame("source:other\nreply:1\nmessage:let me in");
        peer.WriteUnchecked(frame);
        ::_exit(peer.SeesEndOfStream() ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Received().empty());
    server.StopServer();
}

TEST_F(SocketTransportTest, ClientWaitsAreBounded)
{
    // No server: nothing is sent.
    {
        SocketClient client("cli", mName, nullptr, 300, false);
        EXPECT_EQ(client.Send("x", true).code, IPCErrorCode::ConnectionError);
        EXPECT_EQ(client.SendRequest("x", true).code, IPCErrorCode::ConnectionError);
    }
    IPCClient both("cli", mName, IPCKind::Socket, nullptr, 300, false, true);
    // A server that never replies: an empty reply after the time-out.
    SocketServer server(mName);
    server.RunServer([](std::shared_ptr<IMessageServer::Session>, const std::string&, bool) {});
    SocketClient client("cli", mName, nullptr, 300, false);
    ASSERT_EQ(client.SendRequest("anyone?", true).code, IPCErrorCode::Ok);
    std::string reply = "unset";
    EXPECT_EQ(client.WaitForReply(reply).code, IPCErrorCode::Ok);
    EXPECT_EQ(reply, "");
    // The server goes away: the next call fails and does not wait without end.
    server.StopServer();
    ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(mRuntime + "/Quilvane." + mName); }));
    const IPCErrorCode sent = client.SendRequest("gone?", false);
    if (sent.code == IPCErrorCode::Ok)
    {
        EXPECT_NE(client.WaitForReply(reply).code, IPCErrorCode::Ok);
    }
    EXPECT_EQ(client.EnsureConnected().first.code, IPCErrorCode::ConnectionError);
}

TEST_F(SocketTransportTest, PushedMessagesAndInjectedMessages)
{
    std::mutex lock;
    std::shared_ptr<IMessageServer::Session> last;
    std::vector<std::pair<std::int64_t, bool>> seen;
    SocketServer server(mName);
    server.RunServer([&](std::shared_ptr<IMessageServer::Session> session, const std::string& text, bool reply) {
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(session->GetId(), session->HasPeer());
        if (session->HasPeer())
            last = session;
        else
            EXPECT_FALSE(session->Reply("no"));
        if (reply)
            session->Reply("ok:" + text);
    });
    std::vector<std::string> pushed;
    std::mutex pushedLock;
    SocketClient client(
        "cli", mName,
        [&](const std::string& text) {
            std::lock_guard<std::mutex> guard(pushedLock);
            pushed.push_back(text);
        },
        2000, true);
    ASSERT_EQ(client.Send("hello", true).code, IPCErrorCode::Ok);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return last != nullptr;
    }));
    server.SendToSession(last, "news");
    server.InjectMessage("inside", "injected");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(pushedLock);
        return pushed.size() == 1;
    }));
    EXPECT_EQ(pushed[0], "news");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return seen.size() == 2;
    }));
    EXPECT_EQ(seen[0], std::make_pair(std::int64_t{1}, true));
    EXPECT_EQ(seen[1], std::make_pair(std::int64_t{-1}, false));
    server.StopServer();
    server.InjectMessage("inside", "never");
    EXPECT_EQ(seen.size(), 2u);
}

TEST(IPCFacadeTest, XPCKindNeverServesAndItsClientCannotConnect)
{
    IPCServer server("xpc.kind", IPCKind::XPC);
    server.RunServer([](std::shared_ptr<IMessageServer::Session>, const std::string&, bool) {});
    EXPECT_FALSE(server.IsListening());
    EXPECT_FALSE(server.StopServer());
    IPCClient client("cli", "xpc.kind", IPCKind::XPC, nullptr, 100, false, true);
    EXPECT_EQ(client.Send("x", true).code, IPCErrorCode::ConnectionError);
    EXPECT_EQ(client.SendRequest("x", false).code, IPCErrorCode::ConnectionError);
    EXPECT_EQ(client.Connect().code, IPCErrorCode::ConnectionError);
}
