#pragma once
// The socket transport's server: one thread accepts the connections of
// local peers of this user, reads their frames, hands each message to the
// callback and writes replies and pushed messages, all without blocking.

#include "IPC/MessageInterfaces.h"
#include "IPC/SocketEndpoint.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>

namespace Quilvane::IPC
{
enum class SessionState
{
    Idle = 0,
    ReadingBody = 1,
    ReadingLength = 2,
    Writing = 3,
    Closed = 4
};

class SocketSession : public IMessageServer::Session, public std::enable_shared_from_this<SocketSession>
{
public:
    SocketSession(std::int64_t id, std::string serverName, MessageCallback callback);
    ~SocketSession() override;

    bool Reply(const std::string& text) override;
    bool HasPeer() const override { return true; }
    std::string GetSource() const override { return mSource; }
    std::int64_t GetId() const override { return mId; }

    /** Takes a connection accepted on the listening socket; false (the connection
        closed and the refusal logged) when its peer is not a process of this user. */
    bool Adopt(int descriptor);
    /** Reads what has arrived, calling the callback for every whole frame. */
    void HandleRead();
    /** Writes a frame; with `wait`, until it is written (at most `waitLimit`). */
    void SendFrame(const char* key, const std::string& text, bool wait);
    /** Goes on writing the output buffer without waiting. */
    void SendPending() { WritePending(false); }
    void Close();

    SessionState GetState() const { return mState; }
    int GetDescriptor() const { return mDescriptor; }
    /** True when a frame has been arriving for longer than `limit`. */
    bool FrameOverdue(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) const;

private:
    void WritePending(bool wait);

    const std::int64_t mId;
    int mDescriptor = -1;
    SessionState mState = SessionState::Closed;
    const std::string mServerName;
    std::string mSource;
    MessageCallback mCallback;
    bool mReplyExpected = false;
    std::uint32_t mRemaining = 0;
    unsigned char mLengthBytes[4] = {};
    unsigned mLengthHave = 0;
    std::chrono::steady_clock::time_point mFrameStart;
    std::string mInput;
    std::string mOutput;
    std::size_t mWritten = 0;
};

class SocketServer : public IMessageServer
{
public:
    explicit SocketServer(const std::string& name);
    ~SocketServer() override;

    void SetThreadName(const std::string& name) override;
    void RunServer(const MessageCallback& callback) override;
    bool IsRunning() const override;
    bool StopServer() override;
    void SendToSession(std::weak_ptr<Session> session, const std::string& message) override;
    bool HasPendingMessages() const override;
    bool IsListening() const override;
    std::uint32_t GetSessionCount() const override;
    void InjectMessage(const std::string& source, const std::string& message) override;

    /** How long a frame may take to arrive whole before its connection is closed (default 5 s). */
    void SetIncompleteFrameLimit(std::chrono::milliseconds limit) { mFrameLimit = limit; }

    /** At most this many connections are served at once; a connection beyond them is
        accepted and closed at once, and the refusal logged. */
    static constexpr std::size_t kMaxSessions = 256;
    /** Connections the kernel holds for the serving thread between two passes. */
    static constexpr int kListenBacklog = 512;

private:
    void Serve();
    void OpenListener();
    void CloseListener();
    /** Accepts every connection waiting on the listening socket (at most a few hundred a pass). */
    void AcceptPending();
    /** Takes one waiting connection; false when none was waiting. */
    bool AcceptOne();
    void LogRefusals(bool flush);
    void FlushOutgoing(bool wait);
    void DeliverInjected();
    void ServeSessions();

    std::string mThreadName;
    std::atomic<int> mListening{-1};
    int mLockDescriptor = -1;
    SocketEndpoint mEndpoint;
    MessageCallback mCallback;
    std::vector<std::shared_ptr<SocketSession>> mSessions;
    mutable std::mutex mSessionLock;
    std::list<std::pair<std::weak_ptr<Session>, std::string>> mOutgoing;
    mutable std::mutex mOutgoingLock;
    std::deque<std::pair<std::string, std::string>> mInjected;
    std::mutex mInjectedLock;
    std::int64_t mSessionCounter = 0;
    std::atomic<bool> mStop{true};
    std::atomic<bool> mReady{false};
    std::atomic<bool> mStarted{false};
    std::chrono::milliseconds mFrameLimit{5000};
    /** The descriptors of the pass and the sessions they belong to (the listening socket first). */
    std::vector<pollfd> mWaits;
    std::vector<std::shared_ptr<SocketSession>> mWaitingSessions;
    std::uint64_t mRefused = 0;
    std::chrono::steady_clock::time_point mRefusalLogged{};
    std::future<void> mThread;
};
} // namespace Quilvane::IPC
