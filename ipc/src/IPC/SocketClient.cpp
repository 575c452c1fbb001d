#include "IPC/SocketClient.h"

#include "IPC/SocketEndpoint.h"
#include "IPC/SocketFrames.h"

#include "ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quilvane::IPC
{
namespace
{
constexpr int kStepMs = 50;
constexpr auto kIdleSleep = std::chrono::milliseconds(10);
/** What a caller waits beyond the worker's own limits: one of its waiting steps and some. */
constexpr auto kCallerMargin = std::chrono::milliseconds(200);

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
} // namespace

SocketClient::SocketClient(const std::string& ownName, const std::string& serverName, NotificationCallback callback,
                           int timeoutMs, bool connectNow)
    : IMessageClient(ownName, serverName), mCallback(std::move(callback)), mTimeout(std::max(timeoutMs, 0))
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0)
    {
        mWakeRead = ends[0];
        mWakeWrite = ends[1];
    }
    mWorker = std::thread([this] { WorkerLoop(); });
    if (connectNow)
        EnsureConnected();
}

SocketClient::~SocketClient()
{
    mStop = true;
    Wake();
    if (mOutstanding.valid())
        mOutstanding.wait_for(mTimeout * 2 + kCallerMargin);
    if (mWorker.joinable())
        mWorker.join();
    CloseSocket();
    if (mWakeRead >= 0)
        ::close(mWakeRead);
    if (mWakeWrite >= 0)
        ::close(mWakeWrite);
}

void SocketClient::Wake()
{
    if (mWakeWrite >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t put = ::write(mWakeWrite, &byte, 1);
    }
}

void SocketClient::CloseSocket()
{
    mClosing = true;
    Wake();
    std::lock_guard<std::mutex> lock(mIOLock);
    const int socket = mSocket.exchange(-1);
    if (socket >= 0)
        ::close(socket);
    mClosing = false;
}

IPCErrorCode SocketClient::ConnectLocked()
{
    CloseSocket();
    const SocketEndpoint endpoint = ResolveSocketEndpoint(GetServerName(), false);
    if (!endpoint.usable)
        return IPCErrorCode(IPCErrorCode::ConnectionError);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return IPCErrorCode(IPCErrorCode::ConnectionError);
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.addressLength) != 0 ||
        ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
    {
        // Only a server of this user is spoken to.
        ::close(socket);
        return IPCErrorCode(IPCErrorCode::ConnectionError);
    }
    mSocket = socket;
    return Success();
}

IPCErrorCode SocketClient::Connect()
{
    std::lock_guard<std::mutex> lock(mConnectionLock);
    return ConnectLocked();
}

std::pair<IPCErrorCode, bool> SocketClient::EnsureConnected()
{
    std::lock_guard<std::mutex> lock(mConnectionLock);
    const int socket = mSocket.load();
    if (socket >= 0)
    {
        char byte = 0;
        const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0 || (got < 0 && WouldBlock()))
            return {Success(), false};
    }
    return {ConnectLocked(), true};
}

void SocketClient::PostRequest(const std::string& message, bool replyExpected)
{
    std::lock_guard<std::mutex> lock(mRequestLock);
    Request request;
    request.source = GetOwnName();
    request.message = message;
    request.replyExpected = replyExpected;
    request.result = std::make_shared<std::promise<IPCErrorCode>>();
    request.reply = std::make_shared<std::string>();
    mOutstanding = request.result->get_future();
    mOutstandingReply = request.reply;
    mPending = std::move(request);
    mRequestPending = true;
    Wake();
}

IPCErrorCode SocketClient::AwaitOutstanding(std::chrono::milliseconds limit)
{
    std::future<IPCErrorCode> outstanding = std::move(mOutstanding);
    if (outstanding.wait_for(limit) == std::future_status::ready)
        return outstanding.get();
    // Given up: the worker drops a request it has not taken yet, and a result
    // it gives later reaches no one.
    std::lock_guard<std::mutex> lock(mRequestLock);
    mPending.reset();
    mRequestPending = false;
    return IPCErrorCode(IPCErrorCode::Timeout);
}

IPCErrorCode SocketClient::Send(const std::string& message, bool autoConnect)
{
    if (mOutstanding.valid())
        return IPCErrorCode(IPCErrorCode::RequestPending);
    if (autoConnect)
    {
        if (auto connected = EnsureConnected(); connected.first != IPCErrorCode::Ok)
            return connected.first;
    }
    PostRequest(message, false);
    mOutstandingReply.reset();
    return AwaitOutstanding(mTimeout + kCallerMargin);
}

IPCErrorCode SocketClient::SendRequest(const std::string& message, bool autoConnect)
{
    if (mOutstanding.valid())
        return IPCErrorCode(IPCErrorCode::RequestPending);
    if (autoConnect)
    {
        if (auto connected = EnsureConnected(); connected.first != IPCErrorCode::Ok)
            return connected.first;
    }
    PostRequest(message, true);
    return Success();
}

IPCErrorCode SocketClient::WaitForReply(std::string& reply)
{
    if (!mOutstanding.valid())
        return IPCErrorCode(IPCErrorCode::NoRequest);
    // The frame's writing and the reply's arrival each have the time-out.
    const IPCErrorCode result = AwaitOutstanding(mTimeout * 2 + kCallerMargin);
    if (result == IPCErrorCode::Ok && mOutstandingReply)
        reply = *mOutstandingReply;
    mOutstandingReply.reset();
    return result;
}

bool SocketClient::WaitReadable(int milliseconds) const
{
    const int socket = mSocket.load();
    if (socket < 0)
        return false;
    // poll, not select: a host holding more than FD_SETSIZE descriptors gives us higher ones.
    pollfd wait{socket, POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) > 0;
}

IPCErrorCode SocketClient::WriteFrame(const std::string& frame)
{
    const auto start = std::chrono::steady_clock::now();
    std::size_t written = 0;
    while (written < frame.size())
    {
        const int socket = mSocket.load();
        const ssize_t put = ::send(socket, frame.data() + written, frame.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0)
        {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put == 0 || !WouldBlock())
        {
            CloseSocket();
            return IPCErrorCode(IPCErrorCode::ConnectionError);
        }
        if (std::chrono::steady_clock::now() - start > mTimeout)
        {
            CloseSocket();
            return IPCErrorCode(IPCErrorCode::Timeout);
        }
        pollfd wait{socket, POLLOUT, 0};
        ::poll(&wait, 1, kStepMs);
    }
    return Success();
}

IPCErrorCode SocketClient::ReadFrame(std::string& text, bool& got, bool& pushed)
{
    got = false;
    pushed = false;
    const auto start = std::chrono::steady_clock::now();
    // Reads exactly `size` bytes once the first has come; `first` false when nothing was there.
    auto readExactly = [&](char* into, std::size_t size, bool mayFindNothing, bool& nothing) -> IPCErrorCode {
        nothing = false;
        std::size_t have = 0;
        while (have < size)
        {
            const ssize_t read =
                ::recv(mSocket.load(), into + have, std::min<std::size_t>(size - have, 1024), MSG_DONTWAIT);
            if (read > 0)
            {
                have += static_cast<std::size_t>(read);
                continue;
            }
            if (read < 0 && WouldBlock())
            {
                if (have == 0 && mayFindNothing)
                {
                    nothing = true;
                    return Success();
                }
                if (std::chrono::steady_clock::now() - start > mTimeout)
                {
                    CloseSocket();
                    return IPCErrorCode(IPCErrorCode::Timeout);
                }
                WaitReadable(kStepMs);
                continue;
            }
            CloseSocket();
            return IPCErrorCode(IPCErrorCode::ConnectionError);
        }
        return Success();
    };
    std::uint32_t length = 0;
    bool nothing = false;
    if (IPCErrorCode result = readExactly(reinterpret_cast<char*>(&length), sizeof length, true, nothing);
        result != IPCErrorCode::Ok || nothing)
        return result;
    if (length == 0)
        return Success();
    if (length > kMaxFrameLength)
    {
        CloseSocket();
        return IPCErrorCode(IPCErrorCode::BadFrame);
    }
    std::string frame(length, '\0');
    if (IPCErrorCode result = readExactly(frame.data(), length, false, nothing); result != IPCErrorCode::Ok)
        return result;
    FrameHeader header;
    if (!ParseFrameHeader(frame, header))
        return IPCErrorCode(IPCErrorCode::BadFrame);
    text = ReadFrameText(std::string_view(frame).substr(header.bodyOffset));
    got = true;
    pushed = header.notification;
    return Success();
}

void SocketClient::ServeRequest(Request& request)
{
    IPCErrorCode result =
        WriteFrame(WithLengthPrefix(ClientFrameText(request.source, request.replyExpected, request.message)));
    if (result != IPCErrorCode::Ok || !request.replyExpected)
    {
        request.result->set_value(result);
        return;
    }
    const auto written = std::chrono::steady_clock::now();
    while (true)
    {
        std::string text;
        bool got = false;
        bool pushed = false;
        result = ReadFrame(text, got, pushed);
        if (result != IPCErrorCode::Ok)
            break;
        if (got && !pushed)
        {
            *request.reply = std::move(text);
            break;
        }
        if (got && mCallback)
            mCallback(text);
        if (!got)
            WaitReadable(kStepMs);
        if (std::chrono::steady_clock::now() - written > mTimeout)
            break; // no reply: an empty one
    }
    request.result->set_value(result);
}

void SocketClient::ReadPushed()
{
    while (mSocket.load() >= 0)
    {
        std::string text;
        bool got = false;
        bool pushed = false;
        if (ReadFrame(text, got, pushed) != IPCErrorCode::Ok || !got)
            return;
        if (pushed && mCallback)
            mCallback(text);
    }
}

void SocketClient::WaitForActivity()
{
    std::lock_guard<std::mutex> lock(mIOLock);
    pollfd waits[2];
    nfds_t count = 0;
    if (const int socket = mSocket.load(); socket >= 0)
        waits[count++] = pollfd{socket, POLLIN, 0};
    if (mWakeRead >= 0)
        waits[count++] = pollfd{mWakeRead, POLLIN, 0};
    if (count > 0)
        ::poll(waits, count, kStepMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    char drain[8];
    while (mWakeRead >= 0 && ::read(mWakeRead, drain, sizeof drain) == static_cast<ssize_t>(sizeof drain))
    {
    }
}

void SocketClient::WorkerLoop()
{
    SetCurrentThreadName(std::string("SocketClient"));
    while (!mStop.load())
    {
        if (mClosing.load())
        {
            std::this_thread::sleep_for(kIdleSleep);
            continue;
        }
        {
            std::unique_lock<std::mutex> connection(mConnectionLock);
            std::optional<Request> request;
            if (mRequestPending.load())
            {
                std::lock_guard<std::mutex> lock(mRequestLock);
                request = std::move(mPending);
                mPending.reset();
                mRequestPending = false;
            }
            if (mSocket.load() < 0)
            {
                connection.unlock();
                // Nothing can be written while there is no connection.
                if (request)
                    request->result->set_value(IPCErrorCode(IPCErrorCode::ConnectionError));
                std::this_thread::sleep_for(kIdleSleep);
                continue;
            }
            if (request)
                ServeRequest(*request);
            else
                ReadPushed();
        }
        if (!mRequestPending.load())
            WaitForActivity();
    }
    std::lock_guard<std::mutex> lock(mRequestLock);
    if (mPending)
    {
        mPending->result->set_value(IPCErrorCode(IPCErrorCode::RequestPending));
        mPending.reset();
    }
}
} // namespace Quilvane::IPC
