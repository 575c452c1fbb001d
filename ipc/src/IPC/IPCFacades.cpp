#include "IPC/IPCFacades.h"

#include "IPC/SocketClient.h"
#include "IPC/SocketServer.h"
#include "IPC/XPCTransport.h"

namespace Quilvane::IPC
{
IPCServer::IPCServer(const std::string& name, IPCKind kind) : IMessageServer(name)
{
    if (kind == IPCKind::Socket)
        mTransport = std::make_unique<SocketServer>(name);
    else
        mTransport = std::make_unique<XPCServer>(name);
}

IPCServer::~IPCServer()
{
    mTransport->StopServer();
}

IPCClient::IPCClient(const std::string& ownName, const std::string& serverName, IPCKind kind,
                     NotificationCallback callback, int timeoutMs, bool /*privileged*/, bool connectNow)
    : IMessageClient(ownName, serverName)
{
    if (kind == IPCKind::Socket)
        mTransport = std::make_unique<SocketClient>(ownName, serverName, std::move(callback), timeoutMs, connectNow);
    else
        mTransport = std::make_unique<XPCClient>(ownName, serverName);
    if (connectNow)
        mTransport->EnsureConnected();
}

IPCClient::~IPCClient() = default;

IPCErrorCode IPCClient::Send(const std::string& message, bool autoConnect)
{
    if (autoConnect)
    {
        if (auto connected = EnsureConnected(); connected.first != IPCErrorCode::Ok)
            return connected.first;
    }
    return mTransport->Send(message, false);
}

IPCErrorCode IPCClient::SendRequest(const std::string& message, bool autoConnect)
{
    if (autoConnect)
    {
        if (auto connected = EnsureConnected(); connected.first != IPCErrorCode::Ok)
            return connected.first;
    }
    return mTransport->SendRequest(message, false);
}
} // namespace Quilvane::IPC
