#include "Tutorials/editor/TutoEditorFiles.h"

#include "CLog.h"
#include "LogLocation.h"
#include "ZipFile.h"

#include <juce_core/juce_core.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
namespace
{
namespace fs = boost::filesystem;

bool IsTutorialFile(const fs::directory_entry& entry)
{
    boost::system::error_code ignored;
    return fs::is_regular_file(entry.status(ignored)) && entry.path().extension() == ".xml";
}

std::size_t CountTutorialFiles(const std::string& folder)
{
    std::size_t count = 0;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        count += IsTutorialFile(*it) ? 1 : 0;
    return count;
}

/** Moves every tutorial file of one folder into another (a rename; both lie
    side by side on one file system). */
void MoveTutorialFiles(const std::string& from, const std::string& to)
{
    std::vector<fs::path> files;
    for (fs::directory_iterator it(from), end; it != end; ++it)
        if (IsTutorialFile(*it))
            files.push_back(it->path());
    for (const fs::path& file : files)
        fs::rename(file, fs::path(to) / file.filename());
}

template <class... Parts>
void LogImport(int level, const Parts&... parts)
{
    QUILVANE_LOG_AT("TutoEditor", level, "ParseTutorials", parts...);
}
} // namespace

std::string CreateUniqueFolder(const std::string& base)
{
    for (int n = 1; n < 10000; ++n)
    {
        const std::string folder = n == 1 ? base : base + "-" + std::to_string(n);
        // create_directory is false for an existing folder: the name went to
        // an earlier call.
        if (fs::create_directory(folder))
            return folder;
    }
    throw fs::filesystem_error("no free folder name", base,
                               boost::system::errc::make_error_code(boost::system::errc::file_exists));
}

std::string ExportAllTutorials(const std::string& chosen,
                               const std::vector<std::pair<std::string, std::string>>& pathsAndNames,
                               const std::string& presetsFolder, const std::string& timestamp)
{
    const std::string exportFolder = CreateUniqueFolder(chosen + "/" + "export_tutorials_" + timestamp);
    const fs::path presets = fs::path(exportFolder) / "presets";
    fs::create_directory(presets);
    for (const auto& [path, name] : pathsAndNames)
        fs::copy_file(path, fs::path(exportFolder) / (name + ".xml"), fs::copy_options::overwrite_existing);
    boost::system::error_code missing;
    if (fs::is_directory(presetsFolder, missing))
        for (fs::directory_iterator it(presetsFolder), end; it != end; ++it)
            if (fs::is_regular_file(it->status()))
                fs::copy_file(it->path(), presets / it->path().filename());

    ZipFile zip;
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator it(exportFolder), end; it != end; ++it)
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries)
    {
        const std::string relative = fs::relative(entry, exportFolder).generic_string();
        if (fs::is_directory(entry))
        {
            std::istringstream none;
            zip.AddFile(relative + "/", none, false);
            continue;
        }
        std::ifstream input(entry.string(), std::ios::binary);
        if (!zip.AddFile(relative, input, true))
            throw fs::filesystem_error("cannot add to the zip file", entry,
                                       boost::system::errc::make_error_code(boost::system::errc::io_error));
    }
    std::ofstream output(exportFolder + ".zip", std::ios::binary | std::ios::trunc);
    zip.Write(output);
    output.close();
    if (!output)
        throw fs::filesystem_error("cannot write the zip file", exportFolder + ".zip",
                                   boost::system::errc::make_error_code(boost::system::errc::io_error));
    return exportFolder;
}

ImportPaths DefaultImportPaths(const std::string& programDataFolder, const std::string& userTutorialsFolder)
{
    ImportPaths paths;
    paths.toolFolder = programDataFolder + "/" + "Quilvane" + "/" + "parse_tuto" + "/";
    paths.toolProgram = paths.toolFolder + "parse_tuto";
    paths.tokenFile = paths.toolFolder + "token.json";
    paths.tutorialFolder = userTutorialsFolder;
    return paths;
}

ImportResult ImportTutorials(const std::string& id, const ImportPaths& paths, const std::string& timestamp,
                             int timeLimitMs, const std::function<void()>& pump)
{
    ImportResult result;
    if (id.empty())
    {
        result.message = kImportInternalError;
        return result;
    }
    boost::system::error_code error;
    if (!fs::exists(paths.toolFolder, error))
    {
        result.message = kImportNoParser + paths.toolFolder;
        return result;
    }
    std::string backup;
    try
    {
        if (!fs::exists(paths.tutorialFolder, error))
            fs::create_directories(paths.tutorialFolder);
        else if (CountTutorialFiles(paths.tutorialFolder) > 0)
        {
            backup = CreateUniqueFolder(fs::path(paths.tutorialFolder).parent_path().string() + "/" +
                                        "tutorials_backup_" + timestamp);
            MoveTutorialFiles(paths.tutorialFolder, backup);
        }
    }
    catch (const std::exception& failure)
    {
        LogImport(CLog::kError, "The previous tutorials could not be backed up: ", failure.what());
        result.message = std::string(kImportInternalError) + " " + failure.what();
        return result;
    }

    bool timedOut = false;
    {
        juce::ChildProcess tool;
        juce::StringArray arguments;
        for (const std::string& argument : {paths.toolProgram, std::string("-id"), id, std::string("-o"),
                                            paths.tutorialFolder, std::string("-token"), paths.tokenFile})
            arguments.add(juce::String::fromUTF8(argument.c_str()));
        if (tool.start(arguments, 0))
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            while (tool.isRunning())
            {
                if (juce::Time::getMillisecondCounterHiRes() - start > timeLimitMs)
                {
                    timedOut = true;
                    tool.kill();
                    tool.waitForProcessToFinish(2000);
                    break;
                }
                if (pump)
                    pump();
                else
                    juce::Thread::sleep(10);
            }
        }
        else
            LogImport(CLog::kError, "The parser could not be started: ", paths.toolProgram);
    }

    const std::size_t produced = CountTutorialFiles(paths.tutorialFolder);
    if (timedOut || produced == 0)
    {
        result.message = timedOut ? kImportTimeOut : kImportNoFile;
        if (!backup.empty())
        {
            try
            {
                // What a failed or stopped run left is set aside beside the
                // backup, and the previous tutorials come back.
                if (produced > 0)
                    MoveTutorialFiles(paths.tutorialFolder, CreateUniqueFolder(backup + "_failed_run"));
                MoveTutorialFiles(backup, paths.tutorialFolder);
                fs::remove(backup, error);
                backup.clear();
            }
            catch (const std::exception& failure)
            {
                LogImport(CLog::kError, "The previous tutorials stay in ", backup, ": ", failure.what());
            }
        }
        result.backupFolder = backup;
        return result;
    }
    result.success = true;
    result.message = kImportSuccess;
    result.backupFolder = backup;
    return result;
}
} // namespace Quilvane::JuceQuilvaneLib::TutoEditor
