#include "IPC/SocketEndpoint.h"

#include "IPC/IPCErrorCode.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quilvane::IPC
{
namespace
{
bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

std::string TemporaryFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = IsSet(tmpdir) ? tmpdir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

/** Checks (and with `create` makes) the private fallback folder; an empty text when it may be used. */
std::string CheckPrivateFolder(const std::string& folder, bool create)
{
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create the folder " + folder + ": " + std::strerror(errno);
    struct stat status
    {
    };
    if (::lstat(folder.c_str(), &status) != 0)
        return "cannot read the folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return folder + " is not a folder";
    if (status.st_uid != ::geteuid())
        return folder + " belongs to another user";
    return {};
}
} // namespace

std::string SocketFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsSet(runtime))
        return runtime;
    return TemporaryFolder() + "/Quilvane-" + std::to_string(::geteuid());
}

SocketEndpoint ResolveSocketEndpoint(const std::string& serverName, bool createFolder)
{
    SocketEndpoint endpoint;
    const std::string folder = SocketFolder();
    if (!IsSet(std::getenv("XDG_RUNTIME_DIR")))
    {
        endpoint.problem = CheckPrivateFolder(folder, createFolder);
        if (!endpoint.problem.empty())
            return endpoint;
    }
    endpoint.socketPath = folder + "/" + kSocketNamePrefix + serverName;
    endpoint.lockPath = endpoint.socketPath + ".lock";
    // A path is never cut: two long names would meet on one endpoint.
    if (endpoint.socketPath.size() >= sizeof(endpoint.address.sun_path))
    {
        endpoint.problem = "the socket path " + endpoint.socketPath + " is longer than a socket address holds";
        return endpoint;
    }
    if (serverName.empty() || serverName.find('/') != std::string::npos)
    {
        endpoint.problem = "the server name '" + serverName + "' is not a file name";
        return endpoint;
    }
    endpoint.address.sun_family = AF_UNIX;
    std::memcpy(endpoint.address.sun_path, endpoint.socketPath.c_str(), endpoint.socketPath.size() + 1);
    endpoint.addressLength = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + endpoint.socketPath.size());
    endpoint.usable = true;
    return endpoint;
}
} // namespace Quilvane::IPC
