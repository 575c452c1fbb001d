#pragma once
// The two faces of the IPC library: a message server that publishes an
// endpoint by name and hands every message to one callback, and a message
// client that connects to a server by name.

#include "IPC/IPCErrorCode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Quilvane::IPC
{
class IMessageServer
{
public:
    /** One client connection as the server shows it to its callback. */
    class Session
    {
    public:
        virtual ~Session() = default;
        /** Answers the message that asked for a reply; true when sent. */
        virtual bool Reply(const std::string& text) = 0;
        virtual bool HasPeer() const = 0;
        /** The "source" the peer sent with its latest message. */
        virtual std::string GetSource() const = 0;
        virtual std::int64_t GetId() const = 0;
    };

    /** The session of an injected message: no peer, nothing to reply to. */
    class DummySession : public Session
    {
    public:
        explicit DummySession(std::string source) : mSource(std::move(source)) {}
        bool Reply(const std::string&) override { return false; }
        bool HasPeer() const override { return false; }
        std::string GetSource() const override { return mSource; }
        std::int64_t GetId() const override { return -1; }

    private:
        std::string mSource;
    };

    using MessageCallback = std::function<void(std::shared_ptr<Session>, const std::string&, bool replyExpected)>;

    explicit IMessageServer(std::string name) : mName(std::move(name)) {}
    virtual ~IMessageServer() = default;
    IMessageServer(const IMessageServer&) = delete;
    IMessageServer& operator=(const IMessageServer&) = delete;

    const std::string& GetName() const { return mName; }

    virtual void SetThreadName(const std::string&) {}
    virtual void RunServer(const MessageCallback& callback) = 0;
    virtual bool IsRunning() const = 0;
    virtual bool StopServer() = 0;
    virtual void SendToSession(std::weak_ptr<Session> session, const std::string& message) = 0;
    virtual bool HasPendingMessages() const = 0;
    virtual bool IsListening() const = 0;
    virtual std::uint32_t GetSessionCount() const = 0;
    virtual void InjectMessage(const std::string& source, const std::string& message) = 0;

private:
    const std::string mName;
};

using MessageCallback = IMessageServer::MessageCallback;
using NotificationCallback = std::function<void(const std::string&)>;

class IMessageClient
{
public:
    IMessageClient(std::string ownName, std::string serverName)
        : mOwnName(std::move(ownName)), mServerName(std::move(serverName))
    {
    }
    virtual ~IMessageClient() = default;
    IMessageClient(const IMessageClient&) = delete;
    IMessageClient& operator=(const IMessageClient&) = delete;

    void SetName(const std::string& name) { mOwnName = name; }
    const std::string& GetOwnName() const { return mOwnName; }
    const std::string& GetServerName() const { return mServerName; }

    virtual IPCErrorCode Send(const std::string& message, bool autoConnect) = 0;
    virtual IPCErrorCode SendRequest(const std::string& message, bool autoConnect) = 0;
    virtual IPCErrorCode WaitForReply(std::string& reply) = 0;
    /** The result of connecting, and whether a connection was attempted. */
    virtual std::pair<IPCErrorCode, bool> EnsureConnected() = 0;
    virtual IPCErrorCode Connect() = 0;

private:
    std::string mOwnName;
    const std::string mServerName;
};
} // namespace Quilvane::IPC
