#include "Undo/TemporaryPresetFile.h"

#include "CLog.h"
#include "SafeFileName.h"
#include "stlutils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Quilvane::WrapperLib::TemporaryPresetFile
{
namespace
{
void LogWriteError(const std::string& path, const std::string& reason)
{
    CLog::LogParts("undo", CLog::kError, "Cannot write temporary preset file ", path, ": ", reason);
}
} // namespace

std::string SafeFileNameComponent(const std::string& name, const std::string& extension)
{
    return stlutils::SafeFileNameComponent(name, extension, kFallbackName);
}

std::string PathInFolder(const std::string& folder, const std::string& name, const std::string& extension)
{
    return (std::filesystem::path(folder) / (SafeFileNameComponent(name, extension) + extension)).string();
}

bool Write(const std::string& folder, const std::string& name, const std::string& extension, const std::string& bytes,
           std::string& outPath)
{
    namespace fs = std::filesystem;
    outPath = PathInFolder(folder, name, extension);

    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
    {
        LogWriteError(outPath, error.message());
        return false;
    }
    // The component holds no separator, so the file's parent is the folder itself; a link of
    // that name (from an earlier writer) is taken away instead of being written through.
    if (fs::is_symlink(fs::symlink_status(outPath, error)))
        fs::remove(outPath, error);

    const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        LogWriteError(outPath, std::strerror(errno));
        return false;
    }
    if (!stlutils::WriteAll(fd, bytes.data(), bytes.size()))
    {
        LogWriteError(outPath, std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0)
    {
        LogWriteError(outPath, std::strerror(errno));
        return false;
    }
    return true;
}
} // namespace Quilvane::WrapperLib::TemporaryPresetFile
