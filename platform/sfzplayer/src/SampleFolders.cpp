#include "sfzplayer/SampleFolders.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace Quilvane
{
namespace SfzPlayer
{
namespace
{
std::mutex gFoldersMutex;
bool gFoldersSet = false;
std::vector<fs::path> gFolders;

/** The program-data folder of the user: $XDG_DATA_HOME/Quilvane or ~/.local/share/Quilvane. */
fs::path DefaultFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "Quilvane";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home) / ".local" / "share" / "Quilvane";
    return {};
}

std::optional<fs::path> RealFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(real, ec))
        return std::nullopt;
    return real;
}

/** True when `file` lies below `folder` (both real, absolute paths). */
bool IsInside(const fs::path& file, const fs::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
    {
        if (d->empty())
            continue; // a trailing separator
        if (f == file.end() || *f != *d)
            return false;
    }
    return f != file.end();
}
} // namespace

void SetAllowedFolders(const std::vector<std::string>& folders)
{
    std::vector<fs::path> resolved;
    for (const std::string& folder : folders)
        if (auto real = RealFolder(folder))
            resolved.push_back(*real);
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gFolders = std::move(resolved);
    gFoldersSet = true;
}

std::optional<std::string> ResolveInsideSampleFolders(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec))
        return std::nullopt;

    std::vector<fs::path> folders;
    bool configured = false;
    {
        std::lock_guard<std::mutex> lock(gFoldersMutex);
        configured = gFoldersSet;
        folders = gFolders;
    }
    if (!configured)
        if (auto fallback = RealFolder(DefaultFolder()))
            folders.push_back(*fallback);

    for (const fs::path& folder : folders)
        if (IsInside(real, folder))
            return real.string();
    return std::nullopt;
}
} // namespace SfzPlayer
} // namespace Quilvane
