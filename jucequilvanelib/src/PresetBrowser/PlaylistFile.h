#pragma once
// A playlist as a file: "<presets>/<instrument>/Playlists/<name>/<name>.json"
// beside its song folders, each song folder holding one folder per entry
// (named by the entry's identifier) with the entry's preset. Constructing one
// reads the file and registers the playlist and its songs in the database;
// Save mirrors the entries into Playlist_Presets and writes the file.

#include "PresetBrowser/JsonFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Database;

namespace JsonData
{
struct SongPreset
{
    std::string name;
    std::string uuid;
    /** Below the presets folder, starting with the separator. */
    std::string path;
    std::int32_t idx = 0;
};

struct Song
{
    std::string name;
    std::int32_t idx = 0;
    std::vector<SongPreset> presets;
};

struct Playlist
{
    std::int32_t version = 2;
    std::string name;
    std::string instrument;
    std::int32_t idx = 0;
    std::vector<Song> songs;
};

void ReadRecord(const nlohmann::json& document, Playlist& playlist);
nlohmann::json WriteRecord(const Playlist& playlist);
} // namespace JsonData

/** One line of an open playlist as its views show it: a song heading, or a preset with the
    full path of its copy and the copy's identifier. */
struct PlaylistRow
{
    bool song = false;
    std::string name;
    std::string path;
    /** The entry's identifier (empty on a song heading). */
    std::string uuid;
    /** The preset's type, as the browser names it (empty when it has none). */
    std::string typeName;
};

class PlaylistFile : public JsonFile<JsonData::Playlist>
{
public:
    /** Reads the playlist of that name of the instrument (the folder below the presets folder
        that holds "Playlists") and registers it and its songs in the database. */
    PlaylistFile(const std::string& playlistName, const std::string& instrument, IBrowserCore* controller,
                 Database* database, bool isLocal, bool fixedSlots);

    static std::string PathOf(const std::string& presetsFolder, const std::string& instrument,
                              const std::string& playlistName);

    /** Mirrors the entries into the database first when asked (nothing is written when that
        fails), then writes the file. */
    void Save(bool syncDatabase) override;
    /** Drops the entries without a preset row (or, local, without a file), renumbers what is
        left and rewrites the playlist's Playlist_Presets rows in one transaction. */
    bool SyncDatabase() override;

    /** Adds the song, or extends it when it exists, with the preset files already lying in their
        entry folders: (entry identifier, preset file) pairs; a file some entry holds already,
        or one outside this playlist's folder, is not added. */
    void AddExistingPresets(const std::string& song, const std::vector<std::pair<std::string, std::string>>& presets);

    /** Whether the name can be a playlist's or a song's folder: one path component, none of
        "/", "\\", ".", "..", no control character, and a valid preset-database name. */
    static bool IsSafeName(const std::string& name);
    /** A new entry identifier: four groups of four lower-case hexadecimal digits. */
    static std::string NewUuid();
    static bool IsUuid(const std::string& text);
    /** Whether the path, made canonical, lies inside this playlist's folder (below it, not it). */
    bool Holds(const std::string& path) const;
    /** The playlist's folder, canonical. */
    std::string Folder() const;
    /** False when the name could not be a folder: nothing of this object touches disk or rows. */
    bool IsUsable() const { return !mRefused; }

    /** Appends a song (idx negative: at the end) and creates its folder (throws on failure). */
    JsonData::Song& AddSong(const std::string& song, std::int32_t idx);
    JsonData::Song* FindSong(const std::string& song);
    /** A private, converted copy of the preset in a new entry folder of the song, recorded in
        the database, at the position (negative: the end). False when it could not be copied. */
    bool AddPreset(const std::string& source, JsonData::Song& song, std::int32_t idx);
    /** Into the last song; a song of the given name is made first when there is none. */
    bool AddPresetToLastSong(const std::string& source, const std::string& firstSongName);
    /** The playlist's folder and file follow the new name: the folder is moved first (throws
        when that fails, leaving everything as it was); the old file goes at the next Save. */
    void Rename(const std::string& newName);
    /** Gives an entry a new identifier and moves its folder; false (logged) when it cannot. */
    bool UpdateUUID(const std::string& song, const std::string& oldUuid, const std::string& newUuid);
    /** Deletes an entry's copy, its rows and its entry folder; refused (logged) outside the folder. */
    void RemovePresetFile(const std::string& path);
    /** Deletes the copies, the rows and the folder of the playlist. */
    void DeleteFiles();
    /** The song's folder is moved first (throws when that fails), then its entries and row follow. */
    void RenameSong(const std::string& oldName, const std::string& newName);
    /** The copy with that identifier gets the new file name; false when no entry has it. */
    bool RenamePreset(const std::string& uuid, const std::string& newFileName);
    /** The song with its copies, row and folder; the later songs move up one place. */
    void DeleteSong(const std::string& song);
    /** The entries with these identifiers leave every song, their copies deleted. */
    void RemovePresets(const std::vector<std::string>& uuids);
    /** The songs and entries in the order of the rows; a copy that now sits under another song
        moves into that song's folder. Rows before the first song, or whose copy is not this
        playlist's, are dropped (logged). */
    void RebuildFromItems(const std::vector<PlaylistRow>& rows);
    /** A copy under the new name with copies of every preset and new identifiers, unsaved. */
    std::unique_ptr<PlaylistFile> Duplicate(const std::string& newName) const;

    const std::string& GetPlaylistKey() const { return mPlaylistKey; }
    const std::string& GetInstrument() const { return mData.instrument; }

private:
    bool CheckPresets(const JsonData::SongPreset& entry, std::map<std::string, std::string>& keys);
    std::string SongFolder(const std::string& song) const;
    /** Copies the preset as a user preset of this playlist's instrument; false (logged) when not. */
    bool ConvertPresetToPlaylistPreset(const std::string& source, const std::string& destination) const;
    /** Converts the file in place when it is a preset of the preset player and this playlist
        belongs to another instrument (a copy not taken into the playlist is left as no player
        preset either). */
    void ConvertPresetPlayerFileInPlace(const std::string& path) const;

    std::string mPlaylistKey;
    std::string mPresetRoot;
    /** The file of the old name, removed once the file of the new name is written. */
    std::string mStaleFile;
    bool mIsLocal;
    bool mFixedSlots;
    bool mRefused = false;
};
} // namespace Quilvane::JuceQuilvaneLib
