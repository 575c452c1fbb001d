#pragma once
// The socket transport's client: one worker thread writes the caller's frames
// and reads the server's replies and pushed messages; the caller waits for a
// request's result at most the client's time-out.

#include "IPC/MessageInterfaces.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Quilvane::IPC
{
class SocketClient : public IMessageClient
{
public:
    SocketClient(const std::string& ownName, const std::string& serverName, NotificationCallback callback,
                 int timeoutMs, bool connectNow);
    ~SocketClient() override;

    IPCErrorCode Send(const std::string& message, bool autoConnect) override;
    IPCErrorCode SendRequest(const std::string& message, bool autoConnect) override;
    IPCErrorCode WaitForReply(std::string& reply) override;
    std::pair<IPCErrorCode, bool> EnsureConnected() override;
    IPCErrorCode Connect() override;

private:
    struct Request
    {
        std::string source;
        std::string message;
        bool replyExpected = false;
        std::shared_ptr<std::promise<IPCErrorCode>> result;
        std::shared_ptr<std::string> reply;
    };

    void PostRequest(const std::string& message, bool replyExpected);
    /** Waits for the outstanding request at most `limit`; gives it up when it has not ended by then. */
    IPCErrorCode AwaitOutstanding(std::chrono::milliseconds limit);
    void WorkerLoop();
    void ServeRequest(Request& request);
    void ReadPushed();
    void WaitForActivity();
    IPCErrorCode ConnectLocked();
    void CloseSocket();
    void Wake();
    IPCErrorCode WriteFrame(const std::string& frame);
    /** Reads one frame: `got` false when nothing was there. */
    IPCErrorCode ReadFrame(std::string& text, bool& got, bool& pushed);
    bool WaitReadable(int milliseconds) const;

    NotificationCallback mCallback;
    const std::chrono::milliseconds mTimeout;
    std::atomic<int> mSocket{-1};
    int mWakeRead = -1;
    int mWakeWrite = -1;
    std::mutex mRequestLock;
    std::optional<Request> mPending;
    std::future<IPCErrorCode> mOutstanding;
    std::shared_ptr<std::string> mOutstandingReply;
    std::atomic<bool> mRequestPending{false};
    std::mutex mConnectionLock;
    std::mutex mIOLock;
    std::atomic<bool> mClosing{false};
    std::atomic<bool> mStop{false};
    std::thread mWorker;
};
} // namespace Quilvane::IPC
