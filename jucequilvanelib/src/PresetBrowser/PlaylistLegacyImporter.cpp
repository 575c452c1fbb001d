#include "PresetBrowser/PlaylistLegacyImporter.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"
#include "Preset/PresetData.h"
#include "ZipFile.h"
#include "ZipStreamWriter.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <boost/filesystem/path.hpp>
#include <rapidxml/rapidxml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>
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
/** What an import reads and writes is bounded: a project archive, a concert and its
    presets, one preset, the copies of one project, what the copies leave free
    on the disk, one file of the backup. */
constexpr std::uint64_t kMaxProjectFileBytes = 256ull << 20;
constexpr std::size_t kMaxPresetEntries = 10000;
constexpr std::uint64_t kMaxConcertBytes = 16ull << 20;
constexpr std::uint64_t kMaxPresetBytes = 64ull << 20;
constexpr std::uint64_t kMaxProjectCopyBytes = 1ull << 30;
constexpr std::uint64_t kFreeSpaceMargin = 256ull << 20;
constexpr std::uint64_t kMaxBackedUpFileBytes = 1ull << 30;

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
/** Why `bytes` more do not fit in the folder (where it would be made, the nearest
    folder of its way that exists) with the margin left free; empty when they do. */
std::string NoRoomFor(const std::string& folder, std::uint64_t bytes)
{
    std::error_code error;
    fs::path existing = fs::absolute(fs::path(folder), error);
    while (!fs::exists(existing, error) && existing.has_parent_path() && existing.parent_path() != existing)
        existing = existing.parent_path();
    const fs::space_info space = fs::space(existing, error);
    if (error)
        return "the free space of " + folder + " is unknown (" + error.message() + ")";
    if (space.available < bytes + kFreeSpaceMargin)
        return std::to_string(space.available) + " bytes are free in " + folder;
    return {};
}

/** Reads bytes held elsewhere in place, seekable: an archive read whole is not copied again. */
class BytesReader : public std::streambuf
{
public:
    explicit BytesReader(std::string& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode) override
    {
        const off_type size = egptr() - eback();
        const off_type at = from == std::ios_base::beg   ? offset
                            : from == std::ios_base::cur ? (gptr() - eback()) + offset
                                                         : size + offset;
        if (at < 0 || at > size)
            return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos_type(at);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

/** A descriptor, closed when it goes. */
struct Descriptor
{
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/** Opens a regular file for reading without waiting (a FIFO or a device is never
    read), checked on the opened descriptor, at most `maxBytes` long; its size, or
    nothing with the reason. `follow`: whether a link at the path is followed. */
std::optional<std::uint64_t> OpenRegular(const std::string& path, std::uint64_t maxBytes, bool follow, Descriptor& file,
                                         std::string& reason)
{
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    struct stat status
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0)
    {
        reason = errno == ELOOP && !follow ? "it is a link" : std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode))
    {
        reason = S_ISDIR(status.st_mode) ? "it is a folder" : "it is no regular file";
        return std::nullopt;
    }
    if (std::uint64_t(status.st_size) > maxBytes)
    {
        reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    return std::uint64_t(status.st_size);
}

/** The whole of a regular file of at most `maxBytes`, or nothing with the reason. */
std::optional<std::string> ReadRegular(const std::string& path, std::uint64_t maxBytes, std::string& reason)
{
    Descriptor file;
    const std::optional<std::uint64_t> size = OpenRegular(path, maxBytes, true, file, reason);
    if (!size)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(std::size_t(*size));
    char chunk[64 * 1024];
    for (;;)
    {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
        {
            reason = std::string("reading failed: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        if (bytes.size() + std::size_t(got) > maxBytes)
        {
            reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        bytes.append(chunk, std::size_t(got));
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
        std::string reason;
        std::optional<std::string> archive = ReadRegular(projectFile, kMaxProjectFileBytes, reason);
        if (!archive)
            throw std::runtime_error("the archive cannot be read: " + reason);
        BytesReader reader(*archive);
        std::istream in(&reader);
        zip.Read(in);
        // What the archive unpacks to must fit on the disk beside the projects.
        std::uint64_t unpacked = 0;
        for (const auto& entry : zip.GetDatas())
            unpacked += entry.second.size();
        if (const std::string noRoom = NoRoomFor(GetProjectsFolder(), unpacked); !noRoom.empty())
            throw std::runtime_error("it unpacks to " + std::to_string(unpacked) + " bytes, but " + noRoom);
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
        // A concert is a short list: one larger than any set list makes is not read.
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(fs::path(path), sizeError);
        if (sizeError || size > kMaxConcertBytes)
        {
            LEGACY_LOG(CLog::kError, "ParseFromFile", "[ImportLegacyPwv::ParseFromFile] The playlist file ", path,
                       sizeError
                           ? " cannot be read: " + sizeError.message()
                           : " is larger than " + std::to_string(kMaxConcertBytes) + " bytes; it is not imported");
            return false;
        }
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
        // A concert that names more presets than any set list holds is refused before
        // anything of it is read: each entry would cost a read and a copy.
        std::size_t entries = 0;
        for (rapidxml::xml_node<>* node = root->first_node("playlist"); node != nullptr;
             node = node->next_sibling("playlist"))
            for (rapidxml::xml_node<>* item = node->first_node("preset"); item != nullptr;
                 item = item->next_sibling("preset"))
                if (++entries > kMaxPresetEntries)
                {
                    LEGACY_LOG(CLog::kError, "ParseFromFile", "[ImportLegacyPwv::ParseFromFile] The playlist file ",
                               path, " names more than ", kMaxPresetEntries, " presets; it is not imported");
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
    // A file is read once however often the concert names it (its size, or nothing
    // when it cannot be read), and copied once per playlist and name: the entries
    // that name it again share that copy and its id.
    std::map<std::string, std::optional<std::uint64_t>> sources;
    std::map<std::tuple<std::string, std::string, std::string>, std::pair<std::string, std::string>> copies;
    for (LegacyPlaylistInfo& playlist : playlists)
        for (LegacyPresetInfo& preset : playlist.presets)
        {
            const std::string source = playlistFolder + "/" + playlist.name + "/" + preset.path;
            // Names become folder and file names of the copy, and the concert's
            // path must name a file of the package itself.
            std::error_code error;
            const std::string real = fs::weakly_canonical(fs::path(source), error).string();
            const bool named = IsOneComponent(playlist.name) && IsOneComponent(preset.name) && !error &&
                               StaysInside(source, packageFolder);
            const auto key = std::make_tuple(playlist.name, real, preset.name);
            if (const auto copy = copies.find(key); named && copy != copies.end())
            {
                preset.id = copy->second.first;
                preset.path = copy->second.second;
                continue;
            }
            auto known = named ? sources.find(real) : sources.end();
            if (named && known == sources.end())
            {
                std::string reason;
                Descriptor file;
                std::optional<std::uint64_t> size = OpenRegular(source, kMaxPresetBytes, true, file, reason);
                if (size && !IsReadablePreset(source))
                    size.reset();
                known = sources.emplace(real, size).first;
            }
            if (!named || !known->second)
            {
                LEGACY_LOG(CLog::kWarning, "UpdatePathPresetToMove",
                           "[ImportLegacyPwv::UpdatePathPresetToMove] Preset ", source, " could not be read");
                continue;
            }
            const std::string folder = PlaylistsFolderOf(project) + "/" + playlist.name + "/" + preset.id;
            const std::string file = folder + "/" + preset.name;
            moves.push_back({source, folder, file, *known->second});
            copies.emplace(key, std::make_pair(preset.id, file));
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
    // What the copies take is known before the first is made: more than a project
    // may write, or more than the disk can spare, and none is made.
    std::uint64_t needed = 0;
    for (const PresetToMove& move : moves)
        needed += move.size;
    if (needed > kMaxProjectCopyBytes)
    {
        LEGACY_LOG(CLog::kError, "CopyPlaylists", "[ImportLegacyPwv::CopyPlaylists] The copies would take ", needed,
                   " bytes, more than an import may write (", kMaxProjectCopyBytes, "): the project is not imported");
        return false;
    }
    if (const std::string noRoom = NoRoomFor(mPresetsFolder, needed); !noRoom.empty())
    {
        LEGACY_LOG(CLog::kError, "CopyPlaylists", "[ImportLegacyPwv::CopyPlaylists] The copies would take ", needed,
                   " bytes, but ", noRoom, ": the project is not imported");
        return false;
    }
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
/** The backup of the projects folder as it is written: the entries archived, each
    with the path it came from, and what could not be read, with the reason. */
struct FolderBackup
{
    ZipStreamWriter writer;
    std::vector<fs::path> archived;
    std::vector<std::pair<fs::path, std::string>> unreadable;
};

/** Streams the folder's entries into the archive, links never followed: a file is
    read through a descriptor of its own in pieces, and anything that is no folder
    or regular file (a link, a FIFO, a device) is left where it is, unread. */
void BackUpFolder(const fs::path& root, const fs::path& folder, FolderBackup& backup)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
    {
        backup.unreadable.emplace_back(folder, error.message());
        return;
    }
    const std::string prefix = kProjectsFolder + "/";
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
    {
        const fs::path path = entries->path();
        const std::string name = prefix + path.lexically_relative(root).generic_string();
        std::error_code statusError;
        const fs::file_status status = fs::symlink_status(path, statusError);
        std::string reason;
        if (fs::is_directory(status))
        {
            if (!backup.writer.AddFolder(name + "/", reason))
            {
                backup.unreadable.emplace_back(path, reason);
                continue;
            }
            backup.archived.push_back(path);
            BackUpFolder(root, path, backup);
            continue;
        }
        Descriptor file;
        if (statusError)
            reason = statusError.message();
        else if (fs::is_symlink(status))
            reason = "it is a link";
        else if (!fs::is_regular_file(status))
            reason = "it is no regular file";
        else if (OpenRegular(path.string(), kMaxBackedUpFileBytes, false, file, reason) &&
                 backup.writer.AddFile(name, file.fd, kMaxBackedUpFileBytes, reason))
        {
            backup.archived.push_back(path);
            continue;
        }
        backup.unreadable.emplace_back(path, reason);
    }
    if (error)
        backup.unreadable.emplace_back(folder, error.message());
}

/** The archive's name with a number: "ProjectsBackup (n).zip"; the plain name for 0. */
std::string NumberedBackupName(int number)
{
    if (number == 0)
        return kBackupName;
    const std::string stem = kBackupName.substr(0, kBackupName.size() - 4);
    return stem + " (" + std::to_string(number) + ").zip";
}
} // namespace

std::optional<std::string> ImportLegacyPwv::PlaceBackup(const std::string& written) const
{
    // An archive of an earlier import is never replaced: the new one takes the first
    // free name, taken at once (a link fails where anything is already).
    for (int number = 0; number < 1000; ++number)
    {
        const std::string target = Join(mDataFolder, NumberedBackupName(number));
        if (::link(written.c_str(), target.c_str()) == 0)
        {
            ::unlink(written.c_str());
            return target;
        }
        const int linkError = errno;
        if (linkError == EEXIST)
            continue;
        // A file system without hard links: renamed where nothing is.
        struct stat status
        {
        };
        if ((linkError == EPERM || linkError == ENOTSUP || linkError == EOPNOTSUPP) &&
            ::lstat(target.c_str(), &status) != 0 && errno == ENOENT && ::rename(written.c_str(), target.c_str()) == 0)
            return target;
        LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] Cannot name the archive ",
                   Quoted(target), ": ", std::strerror(linkError));
        return std::nullopt;
    }
    LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] No free name for the archive in ",
               Quoted(mDataFolder));
    return std::nullopt;
}

bool ImportLegacyPwv::BackupFolder() const
{
    const std::string projects = GetProjectsFolder();
    const std::string written = Join(mDataFolder, kBackupName + ".partial-" + stlutils::RandomHexId("%%%%%%%%"));
    const auto failed = [&](const std::string& reason) {
        ::unlink(written.c_str());
        LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] Couldn't archive : \n",
                   GetBackupPath(), " (", reason, ")");
        return false;
    };
    FolderBackup backup;
    std::string reason;
    if (!backup.writer.Create(written, reason) || !backup.writer.AddFolder(kProjectsFolder + "/", reason))
        return failed(reason);
    BackUpFolder(fs::path(projects), fs::path(projects), backup);
    // What cannot be read cannot be kept in the archive either: it stays where
    // it is, and the rest is archived and cleared as usual.
    for (const auto& [path, why] : backup.unreadable)
        LEGACY_LOG(CLog::kError, "BackupFolder", "[ImportLegacyPwv::BackupFolder] Cannot archive ",
                   Quoted(path.string()), ": ", why, "; it stays in the projects folder");
    // The folder goes only when the archive on disk reads back with every entry intact.
    const std::size_t entries = backup.writer.GetEntryCount();
    if (!backup.writer.Finish(reason))
        return failed(reason);
    if (!ZipStreamWriter::Verify(written, entries, reason))
        return failed("it does not read back: " + reason);
    const std::optional<std::string> archive = PlaceBackup(written);
    if (!archive)
        return failed("it cannot take its name");
    LEGACY_LOG(CLog::kNotice, "BackupFolder", "[ImportLegacyPwv::BackupFolder] The projects are archived in ",
               Quoted(*archive));
    if (backup.unreadable.empty())
        return ClearPath(projects);

    // The archived files go, then the folders they leave empty (deepest first);
    // the marker goes in any case (only its presence counts), so that the
    // import does not run again for what is left.
    bool cleared = true;
    for (auto path = backup.archived.rbegin(); path != backup.archived.rend(); ++path)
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
