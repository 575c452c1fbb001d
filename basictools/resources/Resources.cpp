#include "Resources.h"

#include "CLog.h"
#include "stlutils.h"

#include <initializer_list>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace Quilvane
{
namespace
{
constexpr const char* kCategory = "description";
constexpr const char* kLibraryExtension = ".so";
// The bundle's executable folder, relative to the bundle folder.
constexpr std::string_view kBundleBinaryFolder = "Contents/x86_64-linux";

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

/** Only absolute locations are ever tried: a relative one would depend on the
    host's current folder. */
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

/** The path with GetParentPath applied `times` times. */
std::string Ancestor(std::string path, int times)
{
    for (int i = 0; i < times; ++i)
        path = stlutils::GetParentPath(path);
    return path;
}

/** `folder` followed by `rest`; "" when the folder is unknown, so that no
    candidate ends up relative to the current folder. */
std::string Under(const std::string& folder, const std::string& rest)
{
    return folder.empty() ? std::string() : folder + rest;
}

/** The first candidate that exists; "" when none does. */
std::string FirstExisting(std::initializer_list<std::string> candidates)
{
    for (const std::string& candidate : candidates)
    {
        if (IsAbsolute(candidate) && PathExists(candidate))
            return candidate;
    }
    return {};
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
} // namespace

Resources::Resources() : Resources(stlutils::GetModulePath())
{
}

Resources::Resources(const std::string& modulePath) : mModulePath(modulePath)
{
    if (stlutils::GetKnownFolder(0, mProgramDataFolder))
        CLog::LogParts(kCategory, CLog::kInfo, "[CONF] ProgramData Path : ", mProgramDataFolder);
    else
        CLog::LogParts(kCategory, CLog::kError, "[CONF] ProgramData not found - Path : ", mProgramDataFolder);
    const std::size_t lastKept = mProgramDataFolder.find_last_not_of("/\\");
    mProgramDataFolder.resize(lastKept == std::string::npos ? 0 : lastKept + 1);

    CLog::LogParts(kCategory, CLog::kNotice, "[CONF] GetDyLibFullPath filename:", mModulePath);
    if (mModulePath.empty())
    {
        CLog::LogParts(kCategory, CLog::kNotice, "[CONF] DyLibFullPath not found - Path : ", mModulePath);
        return;
    }
    mProductName = ModuleStem();
    // The product was renamed; its data keeps living under the new name.
    if (mProductName == "Patchwell 3")
        mProductName = "Patchwell 4";
    CLog::LogParts(kCategory, CLog::kNotice, "[CONF] productname:", mProductName);
}

Resources::~Resources() = default;

std::string Resources::ModuleStem() const
{
    return stlutils::RemoveExtension(stlutils::GetFileName(mModulePath));
}

void Resources::BuildSearchFolders()
{
    if (mFoldersBuilt.load(std::memory_order_acquire))
        return;

    const std::string p1 = Ancestor(mModulePath, 1);
    const std::string p2 = Ancestor(p1, 1);
    const std::string p3 = Ancestor(p2, 1);
    const std::string p4 = Ancestor(p3, 1);
    const std::string p6 = Ancestor(p4, 2);
    const std::string programData = mProgramDataFolder + "/Quilvane/" + mProductName + "/";

    // Each entry with the line announcing it ("" for none). The host's current
    // folder is deliberately not among them.
    const std::pair<std::string, const char*> entries[] = {
        {p1 + "/", "[CONF] Get Current Binary Folder absolute path:"},
        {p1 + "/resources/", ""},
        {p4 + "/", "[CONF] Get Current Bundle absolute path:"},
        {p4 + "/resources/", ""},
        {p2 + "/Resources/", "[CONF] Get Current Bundle Resources path:"},
        {p2 + "/Resources/resources/", ""},
        {p6 + "/data/resources/", "[CONF] Get Working copy resources folder:"},
        {p3 + "/data/resources/", "[CONF] Get Working copy resources folder:"},
        {programData, "[CONF] Get Program Data Product Absolute path:"},
        {programData + "resources/", ""},
    };

    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFoldersBuilt.load(std::memory_order_relaxed))
            return;
        for (const auto& entry : entries)
            mSearchFolders.push_back(entry.first);
        mFoldersBuilt.store(true, std::memory_order_release);
    }
    // Logged outside the lock: the logger may itself look files up.
    for (const auto& [folder, message] : entries)
    {
        if (message[0] != '\0')
            CLog::LogParts(kCategory, CLog::kNotice, message, folder);
    }
}

std::string Resources::GetResourcesFolder()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        CLog::LogParts(kCategory, CLog::kError, "Resources Folder not yet defined");
    return folder;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::string value = folder;
    if (!value.empty() && value.back() != '/')
        value += '/';
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = std::move(value);
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    CLog::LogParts(kCategory, CLog::kInfo, "AddNewResourcesPath : ", folder);
    BuildSearchFolders();
    if (folder.empty())
        return;
    std::string entry = folder;
    if (entry.back() != '/')
        entry += '/';

    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mSearchFolders.begin(); it != mSearchFolders.end(); ++it)
    {
        if (*it == entry)
        {
            mSearchFolders.erase(it);
            break;
        }
    }
    mSearchFolders.insert(mSearchFolders.begin(), entry);
    mResourcesFolder = entry;
}

bool Resources::FindFile(const std::string& fileName, std::string& outPath, bool warn, bool quiet)
{
    BuildSearchFolders();
    std::vector<std::string> folders;
    std::string base;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folders = mSearchFolders;
        base = mResourcesFolder;
    }
    // Without a resources folder the search folders alone are looked through:
    // that is how the product's own files, and with them the resources folder,
    // are found at start-up.
    std::string folder;
    if (!FindFileInFolders(fileName, folder, warn, base, folders, quiet))
        return false;
    outPath = folder + fileName;
    return true;
}

bool Resources::FindLogConf(std::string& confPath)
{
    return CSingleton<Resources>::GetInstance()->FindFile("log.conf", confPath, true, false);
}

bool Resources::FindFileInFolders(const std::string& fileName, std::string& outFolder, bool warn,
                                  const std::string& baseFolder, const std::vector<std::string>& folders, bool quiet)
{
    const int missingLevel = warn ? CLog::kWarning : CLog::kInfo;
    if (!fileName.empty() && (fileName[0] == '/' || fileName[0] == '~'))
    {
        // A path of its own. "~" is not expanded, and testing it as it stands
        // would look into the current folder, so such a name is never found.
        outFolder.clear();
        const bool found = fileName[0] == '/' && PathExists(fileName);
        if (!found && !quiet)
            CLog::LogParts(kCategory, missingLevel, "[CONF] File not found: ", fileName);
        return found;
    }

    std::string tried;
    auto tryFolder = [&](const std::string& folder) {
        if (!IsAbsolute(folder))
            return false;
        const std::string path = folder + fileName;
        if (!PathExists(path))
        {
            tried += path + "\n";
            return false;
        }
        outFolder = folder;
        if (!quiet)
            CLog::LogParts(kCategory, CLog::kInfo, "[CONF] File found on ", path);
        return true;
    };

    if (tryFolder(baseFolder))
        return true;
    tried.clear();
    for (const std::string& folder : folders)
    {
        if (tryFolder(folder))
            return true;
    }
    if (!quiet)
        CLog::LogParts(kCategory, missingLevel, "[CONF] File not found on ", tried);
    return false;
}

std::string Resources::GetWorkingCopyFolder()
{
    std::string folder = Ancestor(mModulePath, 1);
    if (EndsWith(folder, kBundleBinaryFolder) && folder.size() > kBundleBinaryFolder.size())
        folder = Ancestor(folder, 3);
    const std::size_t lastKept = folder.find_last_not_of("/\\");
    const std::string trimmed = folder.substr(0, lastKept == std::string::npos ? 0 : lastKept + 1);
    if (stlutils::GetFileName(trimmed) == "data")
        return Ancestor(folder, 1);
    return Ancestor(folder, 2);
}

std::string Resources::GetSharedFolder()
{
    const std::string found =
        FirstExisting({Under(GetWorkingCopyFolder(), "/data/Shared/"), Under(mProgramDataFolder, "/Quilvane/Shared/")});
    if (found.empty())
        throw std::runtime_error("ERROR : unable to find Shared folder");
    return found;
}

std::string Resources::FindLibraryIfInstalled(const std::string& name)
{
    const std::string file = name + kLibraryExtension;
    const std::string workingCopy = GetWorkingCopyFolder();
    const std::string resources = GetResourcesFolder();
    const std::string found = FirstExisting({
        resources.empty() ? Under(workingCopy, "/data/Shared/" + file) : resources + "../Shared/" + file,
        Under(workingCopy, "/Shared/" + file),
        Under(workingCopy, "/../../Shared/" + file),
        Under(GetResourcesFolder(), "../../Shared/" + file),
        Under(mProgramDataFolder, "/Quilvane/Shared/" + file),
    });
    return found.empty() ? std::string() : stlutils::GetParentPath(found) + "/" + file;
}

std::string Resources::GetLibraryFolder(const std::string& name)
{
    const std::string found = FindLibraryIfInstalled(name);
    if (found.empty())
        throw std::runtime_error("ERROR : unable to find " + name + " folder");
    return stlutils::GetParentPath(found);
}

std::string Resources::FindLibrary(const std::string& name)
{
    return GetLibraryFolder(name) + "/" + name + kLibraryExtension;
}

std::string Resources::GetPackImagesFolder()
{
    return GetSharedFolder() + "/images/qz8_images/packs";
}

bool Resources::GetDataRoot(const std::string& filePath, std::string& outFolder)
{
    const std::string folder = stlutils::GetParentPath(filePath);
    if (stlutils::GetFileName(folder) == "data")
    {
        outFolder = stlutils::GetParentPath(folder);
        return true;
    }
    outFolder = folder;
    return false;
}

bool Resources::IsJuceLibTestModule()
{
    const std::string stem = ModuleStem();
    return stem == "jucequilvanelibtests" || stem == "libjucequilvanelibtests";
}

bool Resources::IsWrapperLibTestModule()
{
    const std::string stem = ModuleStem();
    return stem == "wrapperlibtests" || stem == "libwrapperlibtests";
}
std::string Resources::GetUserTemporaryFolder(const std::string& folder)
{
    std::string dataFolder;
    stlutils::GetKnownFolder(0, dataFolder);
    while (dataFolder.size() > 1 && dataFolder.back() == '/')
        dataFolder.pop_back();
    const std::string parent = stlutils::GetParentPath(folder);
    const bool inside = !dataFolder.empty() && parent.compare(0, dataFolder.size(), dataFolder) == 0 &&
                        (parent.size() == dataFolder.size() || parent[dataFolder.size()] == '/');
    if (inside)
        return parent + "/tmp";
    std::string install = stlutils::GetFileName(parent);
    if (install == "Contents")
        install = stlutils::RemoveExtension(stlutils::GetFileName(stlutils::GetParentPath(parent)));
    return dataFolder + "/Quilvane" + (install.empty() ? std::string() : "/" + install) + "/tmp";
}

} // namespace Quilvane
