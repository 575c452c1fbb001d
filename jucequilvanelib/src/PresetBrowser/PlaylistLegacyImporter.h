#pragma once
// The one-time import of the playlists that the older preset player left in
// projects: ".qplst" zip archives in the "projects" folder of the user's data
// folder. Each project is unpacked, its concert file read, its presets copied
// into the user presets folder below "Orvella/Playlists/<project>" (each file
// once per playlist and name, however often the concert names it; what the
// copies take is bounded and checked against the free space first); then the
// projects folder is streamed into "ProjectsBackup.zip" beside it (a numbered
// name when an earlier archive is there) and removed, so the import does not
// run again. Only regular files are opened, never waiting, each with a size
// bound; what cannot be read stays in the folder, which loses its marker.
// Runs on the database fill's thread; everything it meets goes to the log
// (category "init").

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** One preset of a legacy playlist. */
struct LegacyPresetInfo
{
    std::int32_t index = 0;
    /** As the concert file gives it (relative to the playlist's folder in the
        package), or the absolute path of the copy once it was found readable. */
    std::string path;
    /** The preset's name, and the file name of its copy. */
    std::string name;
    /** "xxxx-xxxx-xxxx-xxxx" in random lowercase hexadecimal digits. */
    std::string id;
};

/** One playlist of a legacy project. */
struct LegacyPlaylistInfo
{
    std::int32_t index = 0;
    std::string name;
    std::string notes;
    std::vector<LegacyPresetInfo> presets;
};

/** Project name (after it was made unique) to its playlists, in file order. */
using LegacyProjects = std::map<std::string, std::vector<LegacyPlaylistInfo>>;

class ImportLegacyPwv
{
public:
    /** `dataFolder` holds "projects" and gets "ProjectsBackup.zip"; presets are
        copied below `presetsFolder`, which must not be empty. */
    ImportLegacyPwv(std::string dataFolder, std::string presetsFolder);

    /** The user's data folder of the maker's products: $XDG_DATA_HOME/Quilvane/
        (by default ~/.local/share/Quilvane/), ending with "/". */
    static std::string UserDataFolder();

    /** Runs the whole import. True at once when the marker "project_info.xml"
        is absent; after a run that reached the backup, whether what it archived
        is gone. A file or folder that cannot be read is logged with the reason
        and stays in the projects folder, which loses its marker: the import
        does not run again for it. False when no project file was found, when
        the backup could not be written or read back whole (the folder is then
        kept and the copies of this run are removed again, `projects` left
        empty), and when the folder could not be removed. `projects` gets an
        entry per project whose copies were all made. */
    bool ImportProjects(LegacyProjects& projects);

    /** One unpacked project: `folder` holds "Playlist/plugin.concert.xml" and the presets it
        names. Its readable presets are copied below the playlists folder of `name` made
        unique, and `projects` gets that name with its playlists. False (logged, nothing
        added) when the concert cannot be read or holds no playlist, when no preset could be
        read or a copy failed. */
    bool ImportFolder(const std::string& name, const std::string& folder, LegacyProjects& projects) const;

    /** Removes the path and all below it; true when nothing is there afterwards.
        Removal failures are logged and give false; a status that cannot be read
        (other than a missing path) throws. */
    static bool ClearPath(const std::string& path);

    /** Whether anything exists at <presets folder>/<name>. */
    bool ExistsInPresetsFolder(const std::string& name) const;

    /** The folder that holds the projects. */
    std::string GetProjectsFolder() const;
    /** The backup archive's path: "ProjectsBackup.zip" in the data folder. An import
        never replaces an earlier archive: its own takes the first free name of
        "ProjectsBackup (1).zip", "ProjectsBackup (2).zip" and so on. */
    std::string GetBackupPath() const;

private:
    struct PresetToMove
    {
        std::string source;
        std::string folder;
        std::string file;
        /** The source's size in bytes. */
        std::uint64_t size = 0;
    };

    std::vector<std::string> GetAvailableProjectsPwv() const;
    bool UnzipAndRenameProject(const std::string& name) const;
    bool ParseFromFile(const std::string& path, std::vector<LegacyPlaylistInfo>& playlists) const;
    std::string MakeUniqueName(const std::string& name) const;
    bool UpdatePathPresetToMove(const std::string& project, const std::string& playlistFolder,
                                std::vector<LegacyPlaylistInfo>& playlists, std::vector<PresetToMove>& moves) const;
    bool CopyPlaylists(const std::vector<PresetToMove>& moves) const;
    bool BackupFolder() const;
    /** Gives the written archive the first free backup name; that path, or nothing (logged). */
    std::optional<std::string> PlaceBackup(const std::string& written) const;
    /** <presets folder>/Orvella/Playlists/<project>, where a project's copies go. */
    std::string PlaylistsFolderOf(const std::string& project) const;
    void ImportProject(const std::string& name, LegacyProjects& projects) const;

    std::string mDataFolder;
    std::string mPresetsFolder;
};
} // namespace Quilvane::JuceQuilvaneLib
