#pragma once
// Where a socket server's endpoint lies: $XDG_RUNTIME_DIR/Quilvane.<name>, or,
// without that variable, the same name in a folder "Quilvane-<uid>" of the
// temporary folder that only this user may enter. The lock file is the
// socket's path followed by ".lock".

#include <string>

#include <sys/un.h>

namespace Quilvane::IPC
{
struct SocketEndpoint
{
    /** False when no endpoint can be used; `problem` then says why. */
    bool usable = false;
    std::string problem;
    std::string socketPath;
    std::string lockPath;
    sockaddr_un address{};
    unsigned addressLength = 0;
};

/** The endpoint of a server name. With `createFolder` (the server), the
    fallback folder is made (mode 0700) when missing; a folder that is not a
    real folder of this user, or a path longer than the socket address holds,
    gives an unusable endpoint. */
SocketEndpoint ResolveSocketEndpoint(const std::string& serverName, bool createFolder);

/** The folder the endpoints lie in (without creating or checking it). */
std::string SocketFolder();
} // namespace Quilvane::IPC
