#pragma once
// The tutorial editor's work on whole files: folders named with a timestamp
// that stay unique within one second, the export of every tutorial with its
// presets into a folder and a zip beside it, and the import of tutorials
// through the outside parsing tool, with a backup of the previous files.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
/** Creates and returns the folder base, or base + "-2", "-3" ... when that
    exists: each call gets a folder of its own. Throws
    boost::filesystem::filesystem_error when none can be created. */
std::string CreateUniqueFolder(const std::string& base);

/** "Export All": chosen + "/export_tutorials_<timestamp>" (unique) with every
    tutorial file as "<name>.xml", the presets folder's files under
    "presets", and "<that folder>.zip" beside it. Returns the folder; throws
    on a file-system error. */
std::string ExportAllTutorials(const std::string& chosen,
                               const std::vector<std::pair<std::string, std::string>>& pathsAndNames,
                               const std::string& presetsFolder, const std::string& timestamp);

/** Where the import finds the parsing tool and writes the tutorials. */
struct ImportPaths
{
    /** The maker's "parse_tuto" folder of the program-data folder, with "/". */
    std::string toolFolder;
    std::string toolProgram;
    std::string tokenFile;
    /** The user's tutorials folder: the tool's output, which the tutorial
        action reads over the installed tutorials. */
    std::string tutorialFolder;
};

ImportPaths DefaultImportPaths(const std::string& programDataFolder, const std::string& userTutorialsFolder);

struct ImportResult
{
    bool success = false;
    /** The dialog's message. */
    std::string message;
    /** The backup of the previous tutorials, when one was made and kept. */
    std::string backupFolder;
};

/** Backs the tutorial folder's ".xml" files up, runs the tool with "-id",
    id, "-o", the folder, "-token", the token file as separate arguments (no
    shell), waiting at most timeLimitMs while pump keeps the GUI running, and
    judges it by the ".xml" files it wrote. A tool that wrote none, hung or
    could not start leaves the previous files back in place. Never throws. */
ImportResult ImportTutorials(const std::string& id, const ImportPaths& paths, const std::string& timestamp,
                             int timeLimitMs, const std::function<void()>& pump);

inline constexpr const char* kImportInternalError = "Error parsing the tutorial (internal).";
inline constexpr const char* kImportNoParser = "The parser hasn't been found in : ";
inline constexpr const char* kImportNoFile = "Error parsing the tutorial, no file were generated. Check the Tuto ID.";
inline constexpr const char* kImportSuccess = "Tutorials successfully parsed";
inline constexpr const char* kImportTimeOut = "Error parsing the tutorial, the parser did not end in time.";
} // namespace Quilvane::JuceQuilvaneLib::TutoEditor
