#pragma once
// Where the system's files lie: the maker's program-data folder, the product's
// name, the resources folder chosen at run time, the ordered list of folders in
// which data files are searched, the "Shared" folder and the folders from which
// run-time libraries are loaded. Everything derives from the path of the module
// holding this code, so a development build, the installed bundle and the
// program-data folder all work alike. Nothing is ever looked up relative to the
// host's current folder.

#include "CSingleton.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Quilvane
{
class Resources : public CSingleton<Resources>
{
public:
    /** Derives everything from the path of the module holding this code. */
    Resources();
    /** Derives everything from the given module path (a module found otherwise). */
    explicit Resources(const std::string& modulePath);
    ~Resources() override;

    /** A copy of the resources folder; logs an error and answers "" while unset. */
    std::string GetResourcesFolder();
    /** Sets the resources folder ("/" appended when missing). */
    void SetResourcesFolder(const std::string& folder);
    /** Puts the folder first in the search list and makes it the resources folder. */
    void AddNewResourcesPath(const std::string& folder);

    /** Looks a data file up in the resources folder, then the search list. True
        when found; `outPath` receives the full path. `warn` raises the level of
        the "not found" line; `quiet` silences the lookup. */
    bool FindFile(const std::string& fileName, std::string& outPath, bool warn, bool quiet);

    /** The logger's configuration finder (CLog::AddUser): "log.conf" looked up
        with FindFile, a missing file logged as a warning. */
    static bool FindLogConf(std::string& confPath);

    /** Looks `fileName` up in `baseFolder`, then in each of `folders`; `outFolder`
        receives the folder where it was found ("" for an absolute name). */
    bool FindFileInFolders(const std::string& fileName, std::string& outFolder, bool warn,
                           const std::string& baseFolder, const std::vector<std::string>& folders, bool quiet);

    /** The Shared folder of the maker's products, ending with "/"; throws
        std::runtime_error when there is none. */
    std::string GetSharedFolder();
    /** The root folder of the development working copy. */
    std::string GetWorkingCopyFolder();
    /** The folder holding "<name>.so"; throws std::runtime_error when none does. */
    std::string GetLibraryFolder(const std::string& name);
    /** The full path of "<name>.so" in the folder from GetLibraryFolder. */
    std::string FindLibrary(const std::string& name);
    /** As FindLibrary, "" when no folder holds it (a missing private copy is
        the usual case, not an error). */
    std::string FindLibraryIfInstalled(const std::string& name);
    /** The maker's program-data folder, without a trailing "/". */
    const std::string& GetProgramDataFolder() const { return mProgramDataFolder; }
    /** The folder of the packs' images inside the Shared folder. */
    std::string GetPackImagesFolder();
    /** The "tmp" folder that belongs to a folder (normally the resources folder), without a
        trailing "/": beside it when it lies in the user's data folder, else (an installed
        bundle, which may be read-only) in $XDG_DATA_HOME/Quilvane/<install name>/, the
        install name being the bundle's name for ".../<Name>.vst3/Contents/Resources". */
    static std::string GetUserTemporaryFolder(const std::string& folder);

    /** True when the file lies in a folder named "data"; `outFolder` receives that
        folder's parent, otherwise the file's own folder. */
    bool GetDataRoot(const std::string& filePath, std::string& outFolder);

    /** True inside the maker's GUI library test program. */
    bool IsJuceLibTestModule();
    /** True inside the maker's wrapper library test program. */
    bool IsWrapperLibTestModule();

private:
    void BuildSearchFolders();
    std::string ModuleStem() const;

    std::string mProgramDataFolder;
    std::string mProductName;
    std::string mModulePath;
    std::vector<std::string> mSearchFolders;
    std::string mResourcesFolder;
    std::mutex mMutex;
    std::atomic<bool> mFoldersBuilt{false};
};
} // namespace Quilvane
