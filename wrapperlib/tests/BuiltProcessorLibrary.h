#pragma once
// The real processor library of the build folder the test runs from.

#include <unistd.h>

#include <string>

namespace testsupport
{
/** build/<folder>/processorlib/liborvellaProcessor.so next to the test's own
    folder, or empty when it is not built. */
inline std::string BuiltProcessorLibrary()
{
    char buffer[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    std::string folder(buffer, static_cast<std::size_t>(length));
    folder = folder.substr(0, folder.rfind('/'));
    folder = folder.substr(0, folder.rfind('/'));
    const std::string path = folder + "/processorlib/liborvellaProcessor.so";
    return ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}
} // namespace testsupport
