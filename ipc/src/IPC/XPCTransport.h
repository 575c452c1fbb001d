#pragma once
// The XPC kind. XPC mach services exist on macOS only: here its server never
// listens and its client's calls give the connection error.

#include "IPC/MessageInterfaces.h"

namespace Quilvane::IPC
{
class XPCServer : public IMessageServer
{
public:
    explicit XPCServer(const std::string& name) : IMessageServer(name) {}

    void RunServer(const MessageCallback&) override {}
    bool IsRunning() const override { return false; }
    bool StopServer() override { return false; }
    void SendToSession(std::weak_ptr<Session>, const std::string&) override {}
    bool HasPendingMessages() const override { return false; }
    bool IsListening() const override { return false; }
    std::uint32_t GetSessionCount() const override { return 0; }
    void InjectMessage(const std::string&, const std::string&) override {}
};

class XPCClient : public IMessageClient
{
public:
    XPCClient(const std::string& ownName, const std::string& serverName) : IMessageClient(ownName, serverName) {}

    IPCErrorCode Send(const std::string&, bool) override { return IPCErrorCode(IPCErrorCode::ConnectionError); }
    IPCErrorCode SendRequest(const std::string&, bool) override { return IPCErrorCode(IPCErrorCode::ConnectionError); }
    IPCErrorCode WaitForReply(std::string&) override { return IPCErrorCode(IPCErrorCode::NoRequest); }
    std::pair<IPCErrorCode, bool> EnsureConnected() override
    {
        return {IPCErrorCode(IPCErrorCode::ConnectionError), true};
    }
    IPCErrorCode Connect() override { return IPCErrorCode(IPCErrorCode::ConnectionError); }
};
} // namespace Quilvane::IPC
