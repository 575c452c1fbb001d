#include "PresetBrowser/PlaylistLegacyImporter.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"
#include "Preset/PresetData.h"
#include "ZipFile.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <boost/filesystem/path.hpp>
#include <rapidxml/rapidxml.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kCategory = "init";
const std::string kProjectsFolder = "projects";
const std::string kMarker = "project_info.xml";
const std::string kProjectExtension = ".qplst";
const std::string kPackageExtension = ".pwconcert";
const std::string kConcertFile = "plugin.concert.xml";
const std::string kBackupName = "ProjectsBackup.zip";
const std::string kDemoProject = "Demo Playlist";
constexpr std::uint32_t kCatalogSize = 105;

#define LEGACY_LOG(level, tag, ...) QUILVANE_LOG_AT(kCategory, (level), (tag), __VA_ARGS__)

/** The quoted form of a path: between double quotes, '"' and '&' escaped by '&'. */
std::string Quoted(const std::string& path)
{
    std::ostringstream text;
    text << std::quoted(path, '"', '&');
    return text.str();
}

/** "a" + "/" + "b", the separator added only where none is. */
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

/** Whether something is at the path (following links); a missing path is no
    error, any other failure to read its status throws. */
bool Exists(const std::string& path)
{
    return fs::exists(fs::path(path));
}

/** A filesystem error's code as "<category>:<number>". */
std::string CodeText(const std::error_code& code)
{
    return std::string(code.category().name()) + ":" + std::to_string(code.value());
}

/** True for a name that stays one folder entry: not empty, ".", "..", and
    without separators or NUL. */
bool IsOneComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

/** Whether the path, links and ".." resolved, lies inside the folder. */
bool StaysInside(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const fs::path inside = fs::weakly_canonical(fs::path(folder), error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(fs::path(path), error);
    if (error)
        return false;
    const fs::path relative = target.lexically_relative(inside);
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

/** Whether the preset file reads as a preset (its content is not kept). */
bool IsReadablePreset(const std::string& path)
{
    try
    {
        PresetData record;
        return ReadPresetFile(record, boost::filesystem::path(path), 3);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

ImportLegacyPwv::ImportLegacyPwv(std::string dataFolder, std::string presetsFolder)
    : mDataFolder(std::move(dataFolder)), mPresetsFolder(std::move(presetsFolder))
{
}

std::string ImportLegacyPwv::UserDataFolder()
{
    std::string folder;
    stlutils::GetKnownFolder(0, folder);
    return Join(folder, "Quilvane/");
}

std::string ImportLegacyPwv::GetProjectsFolder() const
{
    return Join(mDataFolder, kProjectsFolder);
}

std::string ImportLegacyPwv::GetBackupPath() const
{
    return Join(mDataFolder, kBackupName);
}

bool ImportLegacyPwv::ClearPath(const std::string& path)
{
    if (!Exists(path))
    {
        LEGACY_LOG(CLog::kNotice, "ClearPath",
                   "[ImportLegacyPwv::ClearPath] The directory doesn't exist : ", Quoted(path));
        return true;
    }
    try
    {
        fs::remove_all(fs::path(path));
    }
    catch (const fs::filesystem_error& error)
    {
        LEGACY_LOG(CLog::kError, "ClearPath",
                   "[ImportLegacyPwv::ClearPath] Failed to delete old playlist directory : ", path, ": ", error.what());
        return false;
    }
    catch (...)
    {
        LEGACY_LOG(
            CLog::kError, "ClearPath",
            "[ImportLegacyPwv::ClearPath] Failed to delete old playlist directory (Unknown Error) : ", Quoted(path));
        return false;
    }
    if (!Exists(path))
        return true;
    LEGACY_LOG(CLog::kError, "ClearPath",
               "[ImportLegacyPwv::ClearPath] Failed to delete old playlist directory : ", Quoted(path));
    return false;
}

bool ImportLegacyPwv::ExistsInPresetsFolder(const std::string& name) const
{
    return Exists(mPresetsFolder + "/" + name);
}

std::vector<std::string> ImportLegacyPwv::GetAvailableProjectsPwv() const
{
    const std::string folder = GetProjectsFolder();
    std::vector<std::string> names;
    try
    {
        if (!Exists(folder))
            LEGACY_LOG(CLog::kError, "GetAvailableProjectsPwv",
                       " [ImportLegacyPwv::GetAvailableProjectsPwv] Project folder does not exist.");
        else
            for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder)))
            {
                const std::string fileName = entry.path().filename().string();
                if (entry.path().extension().string() == kProjectExtension)
                    names.push_back(fileName.substr(0, fileName.size() - kProjectExtension.size()));
            }
    }
    catch (const fs::filesystem_error& error)
    {
        LEGACY_LOG(
            CLog::kError, "GetAvailableProjectsPwv",
            " [ImportLegacyPwv::GetAvailableProjectsPwv] Failed to find/create project directory: ", error.what());
    }
    return names;
}

bool ImportLegacyPwv::UnzipAndRenameProject(const std::string& name) const
{
    const std::string projectFile = Join(GetProjectsFolder(), name + kProjectExtension);
    const std::string extraction = GetProjectsFolder() + "/" + name;
    try
    {
        // The whole archive is read and checked (names that would leave the
        // extraction folder refused) before any of it is written.
        ZipFile zip;
        std::ifstream in(projectFile, std::ios::binary);
        if (!in.is_open())
            throw std::runtime_error(std::string("the archive cannot be opened: ") + std::strerror(errno));
        zip.Read(in);
        for (const auto& [entryName, bytes] : zip.GetDatas())
        {
            const fs::path target = fs::path(extraction) / entryName;
            if (!entryName.empty() && entryName.back() == '/')
            {
                fs::create_directories(target);
                continue;
            }
            fs::create_directories(target.parent_path());
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            out.close();
            if (!out)
            {
                std::error_code ignored;
                fs::remove(target, ignored); // an incomplete file is not kept
                throw std::runtime_error("cannot write " + target.string());
            }
        }
    }
    catch (const std::exception& error)
    {
        LEGACY_LOG(CLog::kError, "UnzipAndRenameProject", " [ImportLegacyPwv::UnzipAndRenameProject] Failed to unzip ",
                   projectFile, " ERROR CODE : ", error.what());
        return false;
    }

    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(extraction)))
    {
        const std::string extension = entry.path().extension().string();
        if (extension != kProjectExtension && extension != kPackageExtension)
            continue;
        const fs::path renamed = entry.path().parent_path() / (name + kProjectExtension);
        LEGACY_LOG(CLog::kNotice, "UnzipAndRenameProject", " [ImportLegacyPwv::UnzipAndRenameProject] Renaming ",
                   entry.path().string(), " To ", Quoted(renamed.string()));
        std::error_code error;
        fs::rename(entry.path(), renamed, error);
        if (error)
        {
            LEGACY_LOG(CLog::kNotice, "UnzipAndRenameProject",
                       " [ImportLegacyPwv::UnzipAndRenameProject] Cannot rename imported project folder from ",
                       entry.path().string(), " to ", renamed.string(), error.message());
            break;
        }
    }
    return true;
}

bool ImportLegacyPwv::ParseFromFile(const std::string& path, std::vector<LegacyPlaylistInfo>& playlists) const
{
    LEGACY_LOG(CLog::kInfo, "ParseFromFile", " [ImportLegacyPwv::ParseFromFile] Opening playlist XML file : ", path);
    if (!Exists(path))
    {
        LEGACY_LOG(CLog::kInfo, "ParseFromFile", " [ImportLegacyPwv::ParseFromFile] File not found : ", path);
        return false;
    }
    try
    {
        rapidxml::xml_document<> document;
        std::string buffer;
        const bool parsed = xml_tools::ReadXmlFile(path, document, buffer, false);
        rapidxml::xml_node<>* root = parsed ? document.first_node("rootnode") : nullptr;
        if (root == nullptr)
        {
            LEGACY_LOG(CLog::kError, "ParseFromFile",
                       " [ImportLegacyPwv::ParseFromFile] Error on opening playlist XML file : ", path);
            return false;
        }
        std::int32_t playlistIndex = 0;
        for (rapidxml::xml_node<>* node = root->first_node("playlist"); node != nullptr;
             node = node->next_sibling("playlist"))
        {
            LegacyPlaylistInfo playlist;
            playlist.index = playlistIndex++;
            playlist.name = xml_tools::GetRequiredAttributeText(node, "name");
            if (const rapidxml::xml_attribute<>* notes = node->first_attribute("notes"))
                playlist.notes = std::string(notes->value(), notes->value_size());
            std::int32_t presetIndex = 0;
            for (rapidxml::xml_node<>* item = node->first_node("preset"); item != nullptr;
                 item = item->next_sibling("preset"))
            {
                LegacyPresetInfo preset;
                preset.index = presetIndex++;
                preset.path = xml_tools::GetRequiredAttributeText(item, "path");
                if (const rapidxml::xml_attribute<>* presetName = item->first_attribute("name"))
                    preset.name = std::string(presetName->value(), presetName->value_size());
                else
                {
                    const std::size_t slash = preset.path.find_last_of('/');
                    preset.name = slash == std::string::npos ? preset.path : preset.path.substr(slash + 1);
                }
                preset.id = stlutils::RandomHexId("%%%%-%%%%-%%%%-%%%%");
                playlist.presets.push_back(std::move(preset));
            }
            playlists.push_back(std::move(playlist));
        }
    }
    catch (const std::exception& error)
    {
        LEGACY_LOG(CLog::kError, "ParseFromFile", "[ImportLegacyPwv::ParseFromFile][XML] Error on parse playlist file ",
                   path, " : ", error.what());
        return false;
    }
    catch (...)
    {
        LEGACY_LOG(CLog::kError, "ParseFromFile", "[ImportLegacyPwv::ParseFromFile][XML] Error on parse playlist file ",
                   path);
        return false;
    }
    if (playlists.empty())
    {
        LEGACY_LOG(CLog::kError, "ParseFromFile",
                   "[ImportLegacyPwv::ParseFromFile] Failed to parse playlist file, outInfo is empty", path);
        return false;
    }
    return true;
}

std::string ImportLegacyPwv::MakeUniqueName(const std::string& name) const
{
    std::string current = name;
    std::int32_t counter = 0;
    bool changed = true;
    while (changed)
    {
        changed = false;
        for (std::uint32_t index = 0; index < kCatalogSize; ++index)
        {
            const std::string prefix = InstrumentCatalog::GetDisplayName(index, true) + "/Playlists/";
            if (!ExistsInPresetsFolder(prefix + current))
                continue;
            std::string candidate;
            do
                candidate = current + " (" + std::to_string(++counter) + ")";
            while (ExistsInPresetsFolder(prefix + candidate));
            current = candidate;
            changed = true;
        }
    }
    return current;
}

bool ImportLegacyPwv::UpdatePathPresetToMove(const std::string& project, const std::string& playlistFolder,
                                             std::vector<LegacyPlaylistInfo>& playlists,
                                             std::vector<PresetToMove>& moves) const
{
    const std::string packageFolder = fs::path(playlistFolder).parent_path().string();
    for (LegacyPlaylistInfo& playlist : playlists)
        for (LegacyPresetInfo& preset : playlist.presets)
        {
            const std::string source = playlistFolder + "/" + playlist.name + "/" + preset.path;
            // Names become folder and file names of the copy, and the concert's
            // path must name a file of the package itself.
            if (!IsOneComponent(playlist.name) || !IsOneComponent(preset.name) || !StaysInside(source, packageFolder) ||
                !IsReadablePreset(source))
            {
                LEGACY_LOG(CLog::kWarning, "UpdatePathPresetToMove",
                           "[ImportLegacyPwv::UpdatePathPresetToMove] Preset ", source, " could not be read");
                continue;
            }
            const std::string folder = PlaylistsFolderOf(project) + "/" + playlist.name + "/" + preset.id;
            const std::string file = folder + "/" + preset.name;
            moves.push_back({source, folder, file});
            preset.path = file;
        }
    if (!moves.empty())
        return true;
    LEGACY_LOG(CLog::kWarning, "UpdatePathPresetToMove",
               "[ImportLegacyPwv::UpdatePathPresetToMove] No preset to move from playlists ");
    return false;
}

bool ImportLegacyPwv::CopyPlaylists(const std::vector<PresetToMove>& moves) const
{
    for (const PresetToMove& move : moves)
    {
        std::error_code error;
        if (!fs::exists(fs::path(move.folder), error))
        {
            fs::create_directories(fs::path(move.folder), error);
            if (error)
            {
                LEGACY_LOG(CLog::kError, "CopyPlaylists",
                           "[ImportLegacyPwv::CopyPlaylists] Couldn't create directory : ", move.folder, " ",
                           CodeText(error));
                return false;
            }
        }
        fs::copy_file(fs::path(move.source), fs::path(move.file), fs::copy_options::overwrite_existing, error);
        if (error)
        {
            LEGACY_LOG(CLog::kError, "CopyPlaylists", "[ImportLegacyPwv::CopyPlaylists] Couldn't copy file : \n",
                       move.source, " to \n", move.file, " ", CodeText(error));
            return false;
        }
    }
    for (const PresetToMove& move : moves)
        if (!Exists(move.file))
        {
            LEGACY_LOG(CLog::kError, "CopyPlaylists", "[ImportLegacyPwv::CopyPlaylists] File doesn't exist : \n",
                       move.file);
            return false;
        }
    return true;
}

void ImportLegacyPwv::ImportProject(const std::string& name, LegacyProjects& projects) const
{
    const std::string projectFile = Join(GetProjectsFolder(), name + kProjectExtension);
    if (name == kDemoProject)
        return;
    if (!IsOneComponent(name))
    {
        // "..qplst" would make the projects folder itself the extraction folder.
        LEGACY_LOG(CLog::kError, "ImportProjects", "[ImportLegacyPwv] Can't load project ", name,
                   ". Its name is no folder name: ", projectFile);
        return;
    }
    if (!Exists(projectFile))
    {
        LEGACY_LOG(CLog::kError, "ImportProjects", "[ImportLegacyPwv] Can't load project ", name,
                   ". File not found: ", projectFile);
        return;
    }
    const std::string extraction = GetProjectsFolder() + "/" + name;
    ClearPath(extraction);
    if (!UnzipAndRenameProject(name))
        return;
    const std::string concertFile = Join(extraction + "/" + name + kProjectExtension + "/Playlist", kConcertFile);
    if (!Exists(concertFile))
    {
        LEGACY_LOG(CLog::kError, "ImportProjects", "[ImportLegacyPwv] Can't find ", kConcertFile,
                   " For project: ", projectFile);
        return;
    }
    if (ImportFolder(name, extraction + "/" + name + kProjectExtension, projects))
        ClearPath(extraction);
}

bool ImportLegacyPwv::ImportFolder(const std::string& name, const std::string& folder, LegacyProjects& projects) const
{
    const std::string playlistFolder = folder + "/Playlist";
    std::vector<LegacyPlaylistInfo> playlists;
    if (!ParseFromFile(Join(playlistFolder, kConcertFile), playlists))
        return false;
    const std::string unique = MakeUniqueName(name);
    std::vector<PresetToMove> moves;
    if (!UpdatePathPresetToMove(unique, playlistFolder, playlists, moves) || !CopyPlaylists(moves))
        return false;
    projects[unique] = std::move(playlists);
    return true;
}

namespace
{
/** What the backup reads of the projects folder: the archive's entries, each
    with the path it came from, and what could not be read, with the reason. */
struct FolderReading
{
    ZipFile zip;
    std::vector<fs::path> archived;
    std::vector<std::pair<fs::path, std::string>> unreadable;
};

/** The whole file, or the reason it cannot be read. */
std::optional<std::string> ReadWhole(const fs::path& path, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
    {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        reason = "reading failed";
        return std::nullopt;
    }
    return bytes;
}

void ReadFolder(const fs::path& root, const fs::path& folder, FolderReading& reading)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
    {
        reading.unreadable.emplace_back(folder, error.message());
        return;
    }
    const std::string prefix = kProjectsFolder + "/";
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
    {
        const fs::path path = entries->path();
        const std::string name = prefix + path.lexically_relative(root).generic_string();
        std::error_code statusError;
        if (fs::is_directory(fs::symlink_status(path, statusError)))
        {
            std::istringstream none;
            reading.zip.AddFile(name + "/", none, true);
            reading.archived.push_back(path);
            ReadFolder(root, path, reading);
            continue;
        }
        std::string reason;
        const std::optional<std::string> bytes = ReadWhole(path, reason);
        std::istringstream in(bytes.value_or(std::string()));
        if (!bytes || !reading.zip.AddFile(name, in, true))
        {
            reading.unreadable.emplace_back(path, bytes ? std::string("it cannot be archived") : reason);
            continue;
        }
        reading.archived.push_back(path);
    }
    if (error)
        reading.unreadable.emplace_back(folder, error.message());
}
} // namespace

bool ImportLegacyPwv::BackupFolder() const
{
    const std::string projects = GetProjectsFolder();
    const std::string archivePath = GetBackupPath();
    FolderReading reading;
    std::istringstream none;
    reading.zip.AddFile(kProjectsFolder + "/", none, true);
    ReadFolder(fs::path(projects), fs::path(projects), reading);
    // What cannot be read cannot be kept in the archive either: it stays where
    // it is, and the rest is archived and cleared as usual.
    for (const auto& [path, reason] : reading.unreadable)
        LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] Cannot archive ",
                   Quoted(path.string()), ": ", reason, "; it stays in the projects folder");
    {
        std::ofstream out(archivePath, std::ios::binary | std::ios::trunc);
        reading.zip.Write(out);
    }

    // The folder goes only when the archive on disk reads back with every entry intact.
    bool intact = false;
    try
    {
        ZipFile back;
        std::ifstream in(archivePath, std::ios::binary);
        if (in.is_open())
        {
            back.Read(in);
            intact = back.GetDatas() == reading.zip.GetDatas();
        }
    }
    catch (const std::exception& error)
    {
        LEGACY_LOG(CLog::kError, "BackupFolder",
                   "[ImportLegacyPwv::BackupFolder] The archive does not read back: ", error.what());
    }
    if (!intact)
    {
        LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] Couldn't archive : \n", archivePath);
        return false;
    }
    if (reading.unreadable.empty())
        return ClearPath(projects);

    // The archived files go, then the folders they leave empty (deepest first);
    // the marker goes in any case (only its presence counts), so that the
    // import does not run again for what is left.
    bool cleared = true;
    for (auto path = reading.archived.rbegin(); path != reading.archived.rend(); ++path)
    {
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(*path, error)))
        {
            if (fs::is_empty(*path, error))
                fs::remove(*path, error);
        }
        else
            fs::remove(*path, error);
        if (error)
        {
            LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] Failed to delete ",
                       Quoted(path->string()), ": ", error.message());
            cleared = false;
        }
    }
    std::error_code error;
    fs::remove(fs::path(projects) / kMarker, error);
    return cleared && !error && !Exists(Join(projects, kMarker));
}

bool ImportLegacyPwv::ImportProjects(LegacyProjects& projects)
{
    if (!Exists(Join(GetProjectsFolder(), kMarker)))
        return true;
    if (mPresetsFolder.empty())
    {
        LEGACY_LOG(CLog::kError, "ImportProjects",
                   "[ImportLegacyPwv] No presets folder to copy the projects' presets to");
        return false;
    }
    const std::vector<std::string> names = GetAvailableProjectsPwv();
    if (names.empty())
    {
        LEGACY_LOG(CLog::kError, "GetAvailableProjectsPwv",
                   " [ImportLegacyPwv::GetAvailableProjectsPwv] No project detected ", GetProjectsFolder());
        return false;
    }
    for (const std::string& name : names)
        ImportProject(name, projects);
    if (BackupFolder())
        return true;
    // The projects stay for the next fill, which imports them again: the copies
    // of this run go, so that they come back under the same names, once.
    for (const auto& project : projects)
        ClearPath(PlaylistsFolderOf(project.first));
    projects.clear();
    return false;
}

std::string ImportLegacyPwv::PlaylistsFolderOf(const std::string& project) const
{
    return mPresetsFolder + "/Orvella/Playlists/" + project;
}
} // namespace Quilvane::JuceQuilvaneLib
