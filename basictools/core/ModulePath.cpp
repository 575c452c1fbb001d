// Where the running code lives: the module holding this code, the host's
// executable and the host application's name.

#include "stlutils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace Quilvane::stlutils
{
std::string GetModulePath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GetModulePath), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
    {
        std::fputs("dladdr failed\n", stderr);
        return {};
    }
    std::string path = info.dli_fname;
    if (path[0] != '/' && path == program_invocation_name)
    {
        // The loader names the main program by the text it was started with,
        // which may be a bare name found through PATH: ask the system instead.
        const std::string executable = GetHostFullPath();
        if (!executable.empty())
            path = executable;
    }
    // A relative name is made absolute; a module reached through a symbolic link (a VST2
    // host's folder linking to the installed bundle) lives where the link points, beside
    // its resources and libraries.
    {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            path = resolved;
    }
    // Repeat until none is left: "/././" becomes "/./" after one pass.
    while (ReplaceAll(path, "/./", "/"))
    {
    }
    return path;
}

std::string GetHostFullPath()
{
    char buffer[8192];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer))
    {
        std::fputs("GetHostFullPath failed\n", stderr);
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string GetHostApplicationName()
{
    const std::string hostPath = GetHostFullPath();
    return hostPath.empty() ? std::string() : GetFileName(hostPath);
}
} // namespace Quilvane::stlutils
