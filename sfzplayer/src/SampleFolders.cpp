#include "sfzplayer/SampleFolders.h"

#include "CLog.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdlib>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Quilvane
{
namespace SfzPlayer
{
namespace
{
constexpr const char* kBankFileEntry = "folderpath";

std::mutex gFoldersMutex;
bool gFoldersSet = false;
std::vector<fs::path> gFolders;

/** The folders of the bank file as last read, and what the file was then. */
struct UserFolders
{
    fs::path mFile;
    bool mRead = false;
    bool mExisted = false;
    fs::file_time_type mTime;
    std::uintmax_t mSize = 0;
    std::vector<fs::path> mFolders;
};
UserFolders gUserFolders;

/** The program-data folder of the user: $XDG_DATA_HOME/Quilvane or ~/.local/share/Quilvane. */
fs::path DefaultFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "Quilvane";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home) / ".local" / "share" / "Quilvane";
    return {};
}

/** The sample root folder: "Samples" in the maker's data folder. */
fs::path SamplesFolder()
{
    const fs::path maker = DefaultFolder();
    return maker.empty() ? fs::path() : maker / "Samples";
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
/** The absolute folder paths listed in a bank file, in file order: the
    elements of its "rootnode" from the first "folderpath" on, each by its
    first "path" attribute. A missing or empty file lists none; a malformed one
    is logged and lists none. */
std::vector<std::string> ReadBankFile(const fs::path& file)
{
    std::vector<std::string> folders;
    rapidxml::xml_document<> document;
    std::string buffer;
    try
    {
        const rapidxml::xml_node<>* root = xml_tools::ReadXmlRoot(file.string(), document, buffer, false);
        if (root == nullptr)
            return folders;
        for (const rapidxml::xml_node<>* entry = root->first_node(kBankFileEntry); entry != nullptr;
             entry = entry->next_sibling())
        {
            if (entry->type() != rapidxml::node_element)
                continue;
            const rapidxml::xml_attribute<>* path = entry->first_attribute("path");
            folders.emplace_back(path != nullptr ? std::string(path->value(), path->value_size()) : std::string());
        }
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("internal", CLog::kError, "Cannot parse ", kBankFileName, " file. File is corupted. (",
                       file.string(), ": ", error.what(), ")");
        folders.clear();
    }
    return folders;
}

/** The real folders the user added to the sample browser (the bank file of
    the samples folder), read again whenever the file changed. Call with
    gFoldersMutex held. */
const std::vector<fs::path>& UserAddedFolders()
{
    const fs::path file = SamplesFolder() / kBankFileName;
    std::error_code ec;
    const bool exists = !SamplesFolder().empty() && fs::is_regular_file(file, ec);
    const fs::file_time_type time = exists ? fs::last_write_time(file, ec) : fs::file_time_type();
    const std::uintmax_t size = exists ? fs::file_size(file, ec) : 0;
    UserFolders& cached = gUserFolders;
    if (cached.mRead && cached.mFile == file && cached.mExisted == exists && cached.mTime == time &&
        cached.mSize == size)
        return cached.mFolders;
    cached = UserFolders{file, true, exists, time, size, {}};
    if (exists)
        for (const std::string& folder : ReadBankFile(file))
            // Only absolute paths: a relative one would depend on the host's current folder.
            if (fs::path(folder).is_absolute())
                if (auto real = RealFolder(folder))
                    cached.mFolders.push_back(*real);
    return cached.mFolders;
}
} // namespace

std::vector<std::string> ReadSampleBankFile(const std::string& file)
{
    return ReadBankFile(file);
}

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

void ClearAllowedFolders()
{
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gFolders.clear();
    gFoldersSet = false;
}

namespace
{
/** The allowed folders as they stand now. */
std::vector<fs::path> CurrentFolders()
{
    std::vector<fs::path> folders;
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    if (gFoldersSet)
        return gFolders;
    if (auto maker = RealFolder(DefaultFolder()))
        folders.push_back(*maker);
    const std::vector<fs::path>& added = UserAddedFolders();
    folders.insert(folders.end(), added.begin(), added.end());
    return folders;
}

std::optional<std::string> InsideOneOf(const fs::path& real, const std::vector<fs::path>& folders)
{
    for (const fs::path& folder : folders)
        if (IsInside(real, folder))
            return real.string();
    return std::nullopt;
}

std::optional<std::string> ResolveAgainst(const std::string& path, const std::vector<fs::path>& folders)
{
    if (path.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec))
        return std::nullopt;
    return InsideOneOf(real, folders);
}
} // namespace

std::optional<std::string> ResolveInsideSampleFolders(const std::string& path)
{
    return ResolveAgainst(path, CurrentFolders());
}

struct SampleFolderView::Held
{
    std::vector<fs::path> mFolders = CurrentFolders();
    /** A folder's path as asked, to its real path (empty: it has none). */
    std::map<std::string, fs::path> mRealFolders;
};

SampleFolderView::SampleFolderView() : mHeld(std::make_unique<Held>())
{
}

SampleFolderView::~SampleFolderView() = default;

std::optional<std::string> SampleFolderView::Resolve(const std::string& path)
{
    const fs::path asked(path);
    const fs::path name = asked.filename();
    struct stat status
    {
    };
    // A regular file (no link) under an absolute folder is that folder's real path and its name:
    // the folder is resolved once for all its files. Anything else is resolved whole.
    if (!asked.is_absolute() || name.empty() || name == "." || name == ".." || ::lstat(path.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return ResolveAgainst(path, mHeld->mFolders);
    const std::string folder = asked.parent_path().string();
    auto found = mHeld->mRealFolders.find(folder);
    if (found == mHeld->mRealFolders.end())
    {
        std::error_code ec;
        fs::path real = fs::canonical(folder, ec);
        if (ec || !fs::is_directory(real, ec))
            real.clear();
        found = mHeld->mRealFolders.emplace(folder, std::move(real)).first;
    }
    if (found->second.empty())
        return std::nullopt;
    return InsideOneOf(found->second / name, mHeld->mFolders);
}
} // namespace SfzPlayer
} // namespace Quilvane
