#pragma once
// A playlist as a file: "<presets>/<instrument>/Playlists/<name>/<name>.json"
// beside its song folders, each song folder holding one folder per entry
// (named by the entry's identifier) with the entry's preset. Constructing one
// reads the file and registers the playlist and its songs in the database;
// Save mirrors the entries into Playlist_Presets and writes the file.

#include "PresetBrowser/JsonFile.h"

#include <cstdint>
#include <map>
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
        entry folders: (entry identifier, preset file) pairs; a file some entry holds already
        is not added again. */
    void AddSong(const std::string& song, const std::vector<std::pair<std::string, std::string>>& presets);

    const std::string& GetPlaylistKey() const { return mPlaylistKey; }

private:
    bool CheckPresets(const JsonData::SongPreset& entry, std::map<std::string, std::string>& keys);

    std::string mPlaylistKey;
    std::string mPresetRoot;
    bool mIsLocal;
    bool mFixedSlots;
};
} // namespace Quilvane::JuceQuilvaneLib
