#include "Undo/TemporaryPresetFile.h"

#include "CLog.h"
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
bool IsUnsafeByte(unsigned char c)
{
    return c < 0x20 || c == 0x7f || c == '/' || c == '\\';
}

bool IsUtf8Continuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

void LogWriteError(const std::string& path, const std::string& reason)
{
    CLog::LogParts("undo", CLog::kError, "Cannot write temporary preset file ", path, ": ", reason);
}
} // namespace

std::string SafeFileNameComponent(const std::string& name, const std::string& extension)
{
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name)
        safe += IsUnsafeByte(static_cast<unsigned char>(c)) ? '_' : c;

    // No hidden file, and never "." or "..".
    for (char& c : safe)
    {
        if (c != '.')
            break;
        c = '_';
    }

    const std::size_t safeExtensionBytes = std::min(extension.size(), kMaxComponentBytes / 2);
    const std::size_t limit = kMaxComponentBytes - safeExtensionBytes;
    if (safe.size() > limit)
    {
        std::size_t cut = limit;
        while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(safe[cut])))
            --cut;
        safe.resize(cut);
    }
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '\t'))
        safe.pop_back();
    if (safe.empty() || safe.find_first_not_of('_') == std::string::npos)
        return kFallbackName;
    return safe;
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
