#include "VST3/ResourceFiles.h"

#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"

#include <filesystem>
#include <unistd.h>

namespace Quilvane::WrapperLib
{
namespace
{
/** True when a readable file system entry exists at the path. */
bool IsReadable(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error) && !error && ::access(path.c_str(), R_OK) == 0;
}

/** Finds a file of the product; "" when absent. */
std::string Find(const std::string& fileName, bool warn)
{
    std::string path;
    if (!Resources::GetInstance()->FindFile(fileName, path, warn, false))
        return {};
    return path;
}
} // namespace

std::string ModuleNameFromPath(const std::string& modulePath)
{
    const std::string file = stlutils::GetFileName(modulePath);
    if (file.compare(0, 3, "lib") == 0)
        return file.substr(3);
    return file;
}

std::string CurrentModuleName()
{
    return ModuleNameFromPath(stlutils::GetModulePath());
}

ResourceFiles LocateResourceFiles(const std::string& moduleName)
{
    ResourceFiles files;
    const std::string base = stlutils::RemoveExtension(moduleName);

    {
        const std::string filename = base + ".xml";
        files.mParamXML = Find(filename, true);
        const bool fileStatus = !files.mParamXML.empty();
        QUILVANE_CHECK(fileStatus, "description", "[XML] File not found, unlock and exit.", "\n", "[LOG] ## ",
                       "filename", " = ", filename, "\n", "[LOG] ## ", "mParamXML", " = ", files.mParamXML);
    }

    files.mParamActionsXML = Find(base + "_actions.xml", false);
    if (files.mParamActionsXML.empty())
        CLog::LogParts("description", CLog::kNotice, "There's no parameter actions XML.");

    const std::string dir = stlutils::GetParentPath(files.mParamXML);
    // Without a parameter XML there is no product folder: never look for the
    // description at the file system's root.
    for (const char* candidate :
         {"/controllers/controllers.prefmidi.xml", "/controllers/controllers-common.prefmidi.xml"})
    {
        if (!dir.empty() && IsReadable(dir + candidate))
        {
            files.mControllersXML = dir + candidate;
            break;
        }
    }

    {
        const std::string filename_gui = base + "_gui.xml";
        files.mGUIXML = Find(filename_gui, true);
        const bool fileStatus = !files.mGUIXML.empty();
        QUILVANE_CHECK(fileStatus, "description", "[XML] File not found, unlock and exit.", "\n", "[LOG] ## ",
                       "filename_gui", " = ", filename_gui, "\n", "[LOG] ## ", "mGUIXML", " = ", files.mGUIXML);
    }

    CLog::LogParts("description", CLog::kNotice, "Set Resources Folder to : ", dir);
    // Without a parameter XML there is no folder to point at: keep the folder
    // the resource lookup chose rather than making "" (the root) the resources.
    if (!dir.empty())
        Resources::GetInstance()->SetResourcesFolder(dir);
    files.mResourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    return files;
}
} // namespace Quilvane::WrapperLib
