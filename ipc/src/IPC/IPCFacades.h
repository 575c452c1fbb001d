#pragma once
// The IPC library's two entry classes: each chooses a transport by kind,
// owns it and forwards every operation to it.

#include "IPC/MessageInterfaces.h"

#include <memory>

namespace Quilvane::IPC
{
enum class IPCKind
{
    XPC = 0,
    Socket = 1
};

class IPCServer : public IMessageServer
{
public:
    /** An unknown kind gives a server that never serves. */
    IPCServer(const std::string& name, IPCKind kind);
    ~IPCServer() override;

    void SetThreadName(const std::string& name) override { mTransport->SetThreadName(name); }
    void RunServer(const MessageCallback& callback) override { mTransport->RunServer(callback); }
    bool IsRunning() const override { return mTransport->IsRunning(); }
    bool StopServer() override { return mTransport->StopServer(); }
    void SendToSession(std::weak_ptr<Session> session, const std::string& message) override
    {
        mTransport->SendToSession(std::move(session), message);
    }
    bool HasPendingMessages() const override { return mTransport->HasPendingMessages(); }
    bool IsListening() const override { return mTransport->IsListening(); }
    std::uint32_t GetSessionCount() const override { return mTransport->GetSessionCount(); }
    void InjectMessage(const std::string& source, const std::string& message) override
    {
        mTransport->InjectMessage(source, message);
    }

private:
    std::unique_ptr<IMessageServer> mTransport;
};

class IPCClient : public IMessageClient
{
public:
    /** An unknown kind gives a client whose calls give the connection error. */
    IPCClient(const std::string& ownName, const std::string& serverName, IPCKind kind, NotificationCallback callback,
              int timeoutMs, bool privileged, bool connectNow);
    ~IPCClient() override;

    IPCErrorCode Send(const std::string& message, bool autoConnect) override;
    IPCErrorCode SendRequest(const std::string& message, bool autoConnect) override;
    IPCErrorCode WaitForReply(std::string& reply) override { return mTransport->WaitForReply(reply); }
    std::pair<IPCErrorCode, bool> EnsureConnected() override { return mTransport->EnsureConnected(); }
    IPCErrorCode Connect() override { return mTransport->Connect(); }

private:
    std::unique_ptr<IMessageClient> mTransport;
};
} // namespace Quilvane::IPC
