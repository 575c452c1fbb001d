#include "PresetBrowser/PlaylistFile.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagFile.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
// ---------------------------------------------------------------------------
// The playlist record in JSON

namespace JsonData
{
void ReadRecord(const nlohmann::json& document, Playlist& playlist)
{
    using namespace JsonKeys;
    using JsonFileIO::ArrayAt;
    using JsonFileIO::NumberAt;
    using JsonFileIO::TextAt;
    Playlist read;
    read.version = NumberAt(document, kVersion);
    read.name = TextAt(document, kName);
    read.instrument = TextAt(document, kInstrument);
    // Files before version 2 carry no position of their own.
    read.idx = read.version >= 2 ? NumberAt(document, kIdx) : 0;
    for (const nlohmann::json& songEntry : ArrayAt(document, kSongs))
    {
        Song song;
        song.name = TextAt(songEntry, kName);
        song.idx = NumberAt(songEntry, kIdx);
        for (const nlohmann::json& presetEntry : ArrayAt(songEntry, kPresets))
            song.presets.push_back({TextAt(presetEntry, kName), TextAt(presetEntry, kUuid), TextAt(presetEntry, kPath),
                                    NumberAt(presetEntry, kIdx)});
        read.songs.push_back(std::move(song));
    }
    playlist = std::move(read);
}

nlohmann::json WriteRecord(const Playlist& playlist)
{
    using namespace JsonKeys;
    nlohmann::json songs = nlohmann::json::array();
    for (const Song& song : playlist.songs)
    {
        nlohmann::json presets = nlohmann::json::array();
        for (const SongPreset& preset : song.presets)
            presets.push_back({{kIdx, preset.idx}, {kName, preset.name}, {kPath, preset.path}, {kUuid, preset.uuid}});
        songs.push_back({{kIdx, song.idx}, {kName, song.name}, {kPresets, std::move(presets)}});
    }
    return {{kIdx, playlist.idx},
            {kInstrument, playlist.instrument},
            {kName, playlist.name},
            {kSongs, std::move(songs)},
            {kVersion, 2}};
}
} // namespace JsonData

// ---------------------------------------------------------------------------
// PlaylistFile

std::string PlaylistFile::PathOf(const std::string& presetsFolder, const std::string& instrument,
                                 const std::string& playlistName)
{
    return (fs::path(presetsFolder) / instrument / "Playlists" / playlistName / (playlistName + ".json")).string();
}

PlaylistFile::PlaylistFile(const std::string& playlistName, const std::string& instrument, IBrowserCore* controller,
                           Database* /*database*/, bool isLocal, bool fixedSlots)
    : JsonFile(PathOf(controller->GetPresetsFolder(), instrument, playlistName), controller, &controller->GetModel()),
      mPresetRoot(controller->GetPresetsFolder()), mIsLocal(isLocal), mFixedSlots(fixedSlots)
{
    std::error_code error;
    const fs::path playlists = fs::weakly_canonical(fs::path(mPresetRoot) / instrument / "Playlists", error);
    // A playlist folder that is a link elsewhere is no folder of this playlists folder.
    if (!IsSafeName(playlistName) || !IsSafeName(instrument) || error ||
        fs::path(mPath).parent_path().parent_path() != playlists)
    {
        // The name would make a path outside the playlists folder (or no folder at all).
        QUILVANE_LOG_AT("playlists", CLog::kError, "PlaylistFile", "[PlaylistFile] Refused playlist name : \"",
                        playlistName, "\"");
        mRefused = true;
        mData = {};
        return;
    }
    const std::int32_t fileVersion = mData.version;
    mData.version = 2;
    mData.name = mName;
    mData.instrument = instrument;
    const std::string instrumentKey = std::to_string(InstrumentCatalog::IndexFromName(instrument));
    mPlaylistKey = mModel->TagRows().GetPlaylistKey(mData.name, instrumentKey);
    if (mPlaylistKey.empty())
    {
        if (mDocument.is_null() || fileVersion < 2)
        {
            std::uint64_t count = 0;
            mModel->GetDatabase().ExecuteBound("SELECT count(*) FROM Playlists_V2 WHERE instrument_key = ?",
                                               {instrumentKey}, Database::ReadSingleUnsigned, &count);
            mData.idx = static_cast<std::int32_t>(count);
        }
        mModel->TagRows().InsertPlaylist(mData.name, instrumentKey, mData.idx);
        mPlaylistKey = mModel->TagRows().GetPlaylistKey(mData.name, instrumentKey);
    }
    if (!mPlaylistKey.empty())
        for (const JsonData::Song& song : mData.songs)
            mModel->TagRows().InsertPlaylistSongs(mPlaylistKey, song.name, song.idx);
}

bool PlaylistFile::CheckPresets(const JsonData::SongPreset& entry, std::map<std::string, std::string>& keys)
{
    const std::string full = mPresetRoot + entry.path;
    const std::string key = mModel->GetPresetKeyFromPath(full);
    if (key.empty() || (mIsLocal && !JsonFileIO::Exists(full)))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "operator()",
                        "[PlaylistFile::CheckPresets] Couldn't find preset key or file : ", full);
        if (!key.empty())
            mController->DeletePreset(key, full);
        return true;
    }
    keys[entry.path] = key;
    return false;
}

bool PlaylistFile::SyncDatabase()
{
    std::map<std::string, std::string> keys;
    for (JsonData::Song& song : mData.songs)
    {
        auto& presets = song.presets;
        const std::size_t before = presets.size();
        presets.erase(std::remove_if(presets.begin(), presets.end(),
                                     [&](const JsonData::SongPreset& entry) { return CheckPresets(entry, keys); }),
                      presets.end());
        if (presets.size() != before && !presets.empty() && !mFixedSlots)
            for (std::size_t i = 0; i < presets.size(); ++i)
                presets[i].idx = static_cast<std::int32_t>(i);
    }
    SqlValues rows;
    for (const JsonData::Song& song : mData.songs)
    {
        const std::string songKey = mModel->TagRows().GetPlaylistSongKey(mPlaylistKey, song.name);
        for (const JsonData::SongPreset& entry : song.presets)
            rows.insert(rows.end(),
                        {keys[entry.path], mPlaylistKey, songKey, static_cast<std::int64_t>(entry.idx), entry.uuid});
    }
    return JsonFileIO::ReplaceMirrorRows(
        mModel->GetDatabase(), "DELETE FROM Playlist_Presets WHERE playlist_key = ?", mPlaylistKey,
        "INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, idx, uuid) VALUES ", 5, rows,
        "playlist " + mName);
}

void PlaylistFile::Save(bool syncDatabase)
{
    if (mRefused || (syncDatabase && !SyncDatabase()))
        return;
    CLog::LogParts("playlists", CLog::kInfo, "Saving playlist ", mData.name);
    if (!Write() || mStaleFile.empty())
        return;
    std::error_code error;
    fs::remove(mStaleFile, error);
    if (error)
        QUILVANE_LOG_AT("playlists", CLog::kWarning, "Save", "[PlaylistFile::Save] Couldn't remove ", mStaleFile, " : ",
                        error.message());
    mStaleFile.clear();
}

void PlaylistFile::AddExistingPresets(const std::string& songName,
                                      const std::vector<std::pair<std::string, std::string>>& presets)
{
    if (mRefused || !IsSafeName(songName))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "AddExistingPresets",
                        "[PlaylistFile::AddExistingPresets] Refused song name : \"", songName, "\"");
        return;
    }
    auto song = std::find_if(mData.songs.begin(), mData.songs.end(),
                             [&songName](const JsonData::Song& entry) { return entry.name == songName; });
    if (song == mData.songs.end())
    {
        mData.songs.push_back({songName, static_cast<std::int32_t>(mData.songs.size()), {}});
        song = mData.songs.end() - 1;
        if (!mPlaylistKey.empty())
            mModel->TagRows().InsertPlaylistSongs(mPlaylistKey, songName, song->idx);
    }
    for (const auto& [uuid, path] : presets)
    {
        if (!Holds(path))
        {
            QUILVANE_LOG_AT("playlists", CLog::kError, "AddExistingPresets",
                            "[PlaylistFile::AddExistingPresets] Refused a preset outside the playlist : ", path);
            continue;
        }
        const std::string relative = mModel->GetRelativePath(path, true);
        const bool held = std::any_of(mData.songs.begin(), mData.songs.end(), [&relative](const JsonData::Song& s) {
            return std::any_of(s.presets.begin(), s.presets.end(),
                               [&relative](const JsonData::SongPreset& p) { return p.path == relative; });
        });
        // A file taken into the playlist becomes a user preset of its instrument where it lies;
        // one left out (already held, or not convertible) only stops being a preset player's.
        if (relative.empty() || held || !ConvertPresetToPlaylistPreset(path, path))
        {
            ConvertPresetPlayerFileInPlace(path);
            continue;
        }
        song->presets.push_back(
            {fs::path(path).filename().string(), uuid, relative, static_cast<std::int32_t>(song->presets.size())});
    }
}
} // namespace Quilvane::JuceQuilvaneLib
