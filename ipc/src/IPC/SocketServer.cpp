#include "IPC/SocketServer.h"

#include "IPC/SocketFrames.h"

#include "CLog.h"
#include "ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quilvane::IPC
{
namespace
{
constexpr const char* kLogCategory = "qrc";
constexpr auto kPassWait = std::chrono::milliseconds(50);
/** How long the final delivery at stop waits for a peer that does not read. */
constexpr auto kFinalWriteLimit = std::chrono::milliseconds(1000);
constexpr std::size_t kReadChunk = 1024;
/** Connections taken in one pass at most, so that a flood of them never starves the others. */
constexpr std::size_t kAcceptsPerPass = 512;
/** Refused connections are logged at most this often (with their count). */
constexpr auto kRefusalLogInterval = std::chrono::seconds(10);

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
} // namespace

// ---------------------------------------------------------------- session

SocketSession::SocketSession(std::int64_t id, std::string serverName, MessageCallback callback)
    : mId(id), mServerName(std::move(serverName)), mCallback(std::move(callback))
{
}

SocketSession::~SocketSession()
{
    Close();
}

bool SocketSession::Adopt(int descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
    {
        ::close(descriptor);
        CLog::LogParts(kLogCategory, CLog::kWarning, "Refused a connection to ", mServerName,
                       ": its peer is not a process of this user");
        return false;
    }
    mDescriptor = descriptor;
    mState = SessionState::Idle;
    return true;
}

void SocketSession::Close()
{
    if (mState == SessionState::Closed && mDescriptor < 0)
        return;
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    mDescriptor = -1;
    mState = SessionState::Closed;
}

bool SocketSession::FrameOverdue(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) const
{
    const bool arriving = mState == SessionState::ReadingLength || mState == SessionState::ReadingBody;
    return arriving && now - mFrameStart > limit;
}

bool SocketSession::Reply(const std::string& text)
{
    if (!mReplyExpected)
        return false;
    mReplyExpected = false;
    SendFrame(kMessageKey, text, false);
    return true;
}

void SocketSession::HandleRead()
{
    char buffer[kReadChunk];
    while (mState != SessionState::Closed && mState != SessionState::Writing)
    {
        if (mState == SessionState::Idle)
        {
            mState = SessionState::ReadingLength;
            mLengthHave = 0;
            mInput.clear();
        }
        if (mState == SessionState::ReadingLength)
        {
            const ssize_t got = ::recv(mDescriptor, mLengthBytes + mLengthHave, 4 - mLengthHave, MSG_DONTWAIT);
            if (got < 0 && WouldBlock())
            {
                if (mLengthHave == 0)
                    mState = SessionState::Idle;
                return;
            }
            if (got <= 0)
                return Close();
            if (mLengthHave == 0)
                mFrameStart = std::chrono::steady_clock::now();
            mLengthHave += static_cast<unsigned>(got);
            if (mLengthHave < 4)
                continue;
            std::uint32_t length = 0;
            std::memcpy(&length, mLengthBytes, sizeof length);
            // A frame of length 0 has no header; one above the limit is no frame of ours.
            if (length == 0 || length > kMaxFrameLength)
                return Close();
            mRemaining = length;
            mInput.reserve(length);
            mState = SessionState::ReadingBody;
        }
        while (mRemaining > 0)
        {
            const ssize_t got =
                ::recv(mDescriptor, buffer, std::min<std::size_t>(kReadChunk, mRemaining), MSG_DONTWAIT);
            if (got < 0 && WouldBlock())
                return;
            if (got <= 0)
                return Close();
            mInput.append(buffer, static_cast<std::size_t>(got));
            mRemaining -= static_cast<std::uint32_t>(got);
        }
        FrameHeader header;
        if (!ParseFrameHeader(mInput, header))
            return Close();
        mSource = header.source;
        mReplyExpected = header.replyExpected;
        mState = SessionState::Idle;
        if (mCallback)
        {
            const std::string text = ReadFrameText(std::string_view(mInput).substr(header.bodyOffset));
            mCallback(shared_from_this(), text, mReplyExpected);
        }
    }
}

void SocketSession::SendFrame(const char* key, const std::string& text, bool wait)
{
    if (mState == SessionState::Closed)
        return;
    mOutput = WithLengthPrefix(ServerFrameText(mServerName, key, text));
    mWritten = 0;
    WritePending(wait);
}

void SocketSession::WritePending(bool wait)
{
    mState = SessionState::Writing;
    const auto start = std::chrono::steady_clock::now();
    while (mWritten < mOutput.size())
    {
        const ssize_t put =
            ::send(mDescriptor, mOutput.data() + mWritten, mOutput.size() - mWritten, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0)
        {
            mWritten += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && WouldBlock())
        {
            if (!wait)
                return;
            if (std::chrono::steady_clock::now() - start > kFinalWriteLimit)
                return Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        return Close();
    }
    mOutput.clear();
    mWritten = 0;
    mState = SessionState::Idle;
}

// ---------------------------------------------------------------- server

SocketServer::SocketServer(const std::string& name) : IMessageServer(name)
{
}

SocketServer::~SocketServer()
{
    StopServer();
}

void SocketServer::SetThreadName(const std::string& name)
{
    if (!IsRunning())
        mThreadName = name;
}

bool SocketServer::IsRunning() const
{
    return mStarted.load() && !mStop.load();
}

void SocketServer::RunServer(const MessageCallback& callback)
{
    if (IsRunning())
        return;
    if (mThread.valid())
        StopServer();
    mReady = false;
    {
        std::lock_guard<std::mutex> lock(mSessionLock);
        mSessions.clear();
        mSessions.reserve(5);
    }
    mSessionCounter = 0;
    mStop = false;
    mCallback = callback;
    mThread = std::async(std::launch::async, [this] { Serve(); });
    mStarted = true;
    while (!mReady.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool SocketServer::StopServer()
{
    mStop = true;
    if (mThread.valid())
    {
        try
        {
            mThread.get();
        }
        catch (...)
        {
            // The serving thread's end is all that matters here.
        }
    }
    mStarted = false;
    return mReady.exchange(false);
}

void SocketServer::SendToSession(std::weak_ptr<Session> session, const std::string& message)
{
    if (!IsRunning() || session.expired())
        return;
    std::lock_guard<std::mutex> lock(mOutgoingLock);
    mOutgoing.emplace_back(std::move(session), message);
}

bool SocketServer::HasPendingMessages() const
{
    std::lock_guard<std::mutex> lock(mOutgoingLock);
    return !mOutgoing.empty();
}

bool SocketServer::IsListening() const
{
    return mListening.load() >= 0;
}

std::uint32_t SocketServer::GetSessionCount() const
{
    std::lock_guard<std::mutex> lock(mSessionLock);
    return static_cast<std::uint32_t>(std::count_if(mSessions.begin(), mSessions.end(), [](const auto& session) {
        return session && session->GetState() != SessionState::Closed;
    }));
}

void SocketServer::InjectMessage(const std::string& source, const std::string& message)
{
    if (!IsRunning())
        return;
    std::lock_guard<std::mutex> lock(mInjectedLock);
    mInjected.emplace_back(source, message);
}

void SocketServer::OpenListener()
{
    if (!mEndpoint.usable)
        return;
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listening < 0)
        return;
    // The lock is never followed through a link: whoever holds it owns the name.
    mLockDescriptor = ::open(mEndpoint.lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mLockDescriptor < 0 || ::flock(mLockDescriptor, LOCK_EX | LOCK_NB) != 0)
    {
        if (mLockDescriptor >= 0)
            ::close(mLockDescriptor);
        mLockDescriptor = -1;
        ::close(listening);
        return;
    }
    ::unlink(mEndpoint.socketPath.c_str());
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&mEndpoint.address), mEndpoint.addressLength) != 0 ||
        ::chmod(mEndpoint.socketPath.c_str(), 0600) != 0 || ::listen(listening, kListenBacklog) != 0)
    {
        ::close(listening);
        CloseListener();
        return;
    }
    mListening = listening;
}

void SocketServer::CloseListener()
{
    const int listening = mListening.exchange(-1);
    if (listening >= 0)
        ::close(listening);
    if (mLockDescriptor >= 0)
    {
        ::unlink(mEndpoint.socketPath.c_str());
        ::close(mLockDescriptor);
        mLockDescriptor = -1;
    }
}

bool SocketServer::AcceptOne()
{
    const int descriptor = ::accept4(mListening.load(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0)
        // Nothing waits any more; or a peer that left before it was taken, which ends nothing.
        return errno == ECONNABORTED || errno == EINTR;
    std::lock_guard<std::mutex> lock(mSessionLock);
    const std::size_t open =
        static_cast<std::size_t>(std::count_if(mSessions.begin(), mSessions.end(), [](const auto& session) {
            return session && session->GetState() != SessionState::Closed;
        }));
    if (open >= kMaxSessions)
    {
        // Full: the connection is closed at once, so that its peer sees the end instead of a wait.
        ::close(descriptor);
        ++mRefused;
        return true;
    }
    auto session = std::make_shared<SocketSession>(mSessionCounter + 1, GetName(), mCallback);
    if (!session->Adopt(descriptor))
        return true;
    ++mSessionCounter;
    auto place = std::find_if(mSessions.begin(), mSessions.end(),
                              [](const auto& entry) { return !entry || entry->GetState() == SessionState::Closed; });
    if (place != mSessions.end())
        *place = std::move(session);
    else
        mSessions.push_back(std::move(session));
    return true;
}

void SocketServer::AcceptPending()
{
    for (std::size_t taken = 0; taken < kAcceptsPerPass; ++taken)
        if (!AcceptOne())
            break;
    LogRefusals(false);
}

void SocketServer::LogRefusals(bool flush)
{
    const auto now = std::chrono::steady_clock::now();
    if (mRefused == 0 || (!flush && now - mRefusalLogged < kRefusalLogInterval))
        return;
    CLog::LogParts(kLogCategory, CLog::kWarning, "Refused ", mRefused, mRefused == 1 ? " connection" : " connections",
                   " to ", GetName(), ": ", kMaxSessions, " clients are connected already");
    mRefused = 0;
    mRefusalLogged = now;
}

void SocketServer::FlushOutgoing(bool wait)
{
    std::lock_guard<std::mutex> queueLock(mOutgoingLock);
    for (auto entry = mOutgoing.begin(); entry != mOutgoing.end();)
    {
        auto session = std::dynamic_pointer_cast<SocketSession>(entry->first.lock());
        std::lock_guard<std::mutex> lock(mSessionLock);
        const bool known = session && std::find(mSessions.begin(), mSessions.end(), session) != mSessions.end();
        if (!known || session->GetState() == SessionState::Closed)
        {
            entry = mOutgoing.erase(entry);
            continue;
        }
        if (session->GetState() == SessionState::Idle)
        {
            session->SendFrame(kNotifKey, entry->second, wait);
            entry = mOutgoing.erase(entry);
            continue;
        }
        ++entry;
    }
}

void SocketServer::DeliverInjected()
{
    std::lock_guard<std::mutex> lock(mInjectedLock);
    while (!mInjected.empty())
    {
        auto [source, message] = std::move(mInjected.front());
        mInjected.pop_front();
        mCallback(std::make_shared<DummySession>(source), message, false);
    }
}

void SocketServer::ServeSessions()
{
    // poll, not select: in a host that holds many files, descriptors pass FD_SETSIZE.
    mWaits.clear();
    mWaitingSessions.clear();
    mWaits.push_back(pollfd{mListening.load(), POLLIN, 0});
    {
        std::lock_guard<std::mutex> lock(mSessionLock);
        for (const auto& session : mSessions)
        {
            const int descriptor = session ? session->GetDescriptor() : -1;
            if (descriptor < 0 || session->GetState() == SessionState::Closed)
                continue;
            const short events = session->GetState() == SessionState::Writing ? POLLOUT : POLLIN;
            mWaits.push_back(pollfd{descriptor, events, 0});
            mWaitingSessions.push_back(session);
        }
    }
    const int ready = ::poll(mWaits.data(), static_cast<nfds_t>(mWaits.size()), static_cast<int>(kPassWait.count()));
    if (ready < 0)
    {
        mWaitingSessions.clear();
        return;
    }
    if ((mWaits.front().revents & POLLIN) != 0)
        AcceptPending();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mSessionLock);
    for (std::size_t i = 0; i < mWaitingSessions.size(); ++i)
    {
        const std::shared_ptr<SocketSession>& session = mWaitingSessions[i];
        const short seen = mWaits[i + 1].revents;
        // A session closed meanwhile (or whose place went to a new one) has no descriptor of this pass.
        if (session->GetState() == SessionState::Closed || session->GetDescriptor() != mWaits[i + 1].fd)
            continue;
        // An error or hang-up shows on the next read or write, which then closes the session.
        const bool failed = (seen & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (session->GetState() == SessionState::Writing)
        {
            if ((seen & POLLOUT) != 0 || failed)
                session->SendPending();
        }
        else if ((seen & POLLIN) != 0 || failed)
            session->HandleRead();
        // A peer that starts a frame and never ends it holds no connection for long.
        if (session->FrameOverdue(now, mFrameLimit))
            session->Close();
    }
    mWaitingSessions.clear();
}

void SocketServer::Serve()
{
    SetCurrentThreadName(mThreadName.empty() ? std::string("SocketServer") : mThreadName);
    mEndpoint = ResolveSocketEndpoint(GetName(), true);
    if (!mEndpoint.usable)
        CLog::LogParts(kLogCategory, CLog::kError, "The message server ", GetName(),
                       " does not start: ", mEndpoint.problem);
    OpenListener();
    mReady = true;
    while (!mStop.load())
    {
        if (!IsListening())
            OpenListener();
        FlushOutgoing(false);
        DeliverInjected();
        if (!IsListening())
        {
            std::this_thread::sleep_for(kPassWait);
            continue;
        }
        ServeSessions();
    }
    FlushOutgoing(true);
    LogRefusals(true);
    {
        std::lock_guard<std::mutex> lock(mSessionLock);
        mSessions.clear();
    }
    CloseListener();
}
} // namespace Quilvane::IPC
