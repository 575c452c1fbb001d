// The tags' and the playlists' rows of the preset database.

#include "PresetBrowser/TagAndPlaylistRows.h"

#include "PresetBrowser/Database.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetSqlText.h"

namespace Quilvane::JuceQuilvaneLib
{
std::string TagAndPlaylistRows::GetTagKey(const std::string& name)
{
    return name.empty() ? std::string() : mModel.QueryText("SELECT key_id FROM Tags_V2 WHERE name = ?", {name});
}

std::string TagAndPlaylistRows::GetTagNameFromDisplayName(const std::string& displayName)
{
    return displayName.empty() ? std::string()
                               : mModel.QueryText("SELECT name FROM Tags_V2 WHERE display_name = ?", {displayName});
}

std::string TagAndPlaylistRows::GetPlaylistKey(const std::string& name, const std::string& instrumentKey)
{
    return mModel.QueryText("SELECT key_id FROM Playlists_V2 WHERE name = ? AND instrument_key = " +
                                PresetSql::SqlKey(instrumentKey),
                            {name});
}

std::string TagAndPlaylistRows::GetPlaylistLastChange(const std::string& playlistKey)
{
    std::string text;
    mModel.GetDatabase().Execute("SELECT last_change FROM Playlists_V2 WHERE key_id = " +
                                     PresetSql::SqlKey(playlistKey),
                                 Database::ReadSingleText, &text);
    return text;
}

std::string TagAndPlaylistRows::GetPlaylistSongKey(const std::string& playlistKey, const std::string& song)
{
    if (song.empty())
        return std::string();
    return mModel.QueryText("SELECT key_id FROM Playlist_Songs WHERE playlist_key = " + PresetSql::SqlKey(playlistKey) +
                                " AND name = ?",
                            {song});
}

bool TagAndPlaylistRows::SongExists(const std::string& playlist, const std::string& instrumentKey,
                                    const std::string& song)
{
    TextsWithCount rows;
    mModel.GetDatabase().ExecuteBound("SELECT ps.key_id FROM Playlist_Songs ps INNER JOIN Playlists_V2 p ON p.key_id = "
                                      "ps.playlist_key WHERE p.name = ? AND p.instrument_key = " +
                                          PresetSql::SqlKey(instrumentKey) + " AND ps.name = ?",
                                      {playlist, song}, Database::ReadAllTexts, &rows);
    return !rows.texts.empty();
}

std::vector<PresetTagRow> TagAndPlaylistRows::GetTags(bool shownOnly)
{
    PresetBrowserModel::TextTriples triples;
    mModel.GetDatabase().Execute(std::string("SELECT name, display_name, color FROM Tags_V2 ") +
                                     (shownOnly ? "WHERE show_in_menu = 1 " : "") + "ORDER BY idx",
                                 PresetBrowserModel::ReadTextTriples, &triples);
    std::vector<PresetTagRow> tags;
    tags.reserve(7);
    for (auto& [name, displayName, colour] : triples)
        tags.push_back({std::move(name), std::move(displayName), std::move(colour)});
    return tags;
}

std::vector<std::string> TagAndPlaylistRows::GetPresetTags(const std::string& path)
{
    TextsWithCount rows;
    mModel.GetDatabase().ExecuteBound(
        "SELECT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id "
        "INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path = ?",
        {path}, Database::ReadAllTexts, &rows);
    return rows.texts;
}

std::set<std::string> TagAndPlaylistRows::GetTagsOfPresets(const std::vector<std::string>& paths)
{
    std::set<std::string> names;
    if (paths.empty())
        return names;
    mModel.GetDatabase().ExecuteBound(
        "SELECT DISTINCT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = "
        "t.key_id INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path IN (" +
            PresetSql::Placeholders(paths.size()) + ")",
        SqlValues(paths.begin(), paths.end()), PresetBrowserModel::ReadTextSet, &names);
    return names;
}

std::vector<std::string> TagAndPlaylistRows::GetPlaylistNames(const std::string& instrumentKey)
{
    TextsWithCount rows;
    mModel.GetDatabase().Execute(
        "SELECT name FROM Playlists_V2 WHERE instrument_key = " + PresetSql::SqlKey(instrumentKey) + " ORDER BY idx",
        Database::ReadAllTexts, &rows);
    return rows.texts;
}

void TagAndPlaylistRows::SetTagDisplayName(const std::string& tagKey, const std::string& displayName)
{
    mModel.GetDatabase().ExecuteBound("UPDATE Tags_V2 SET display_name = ? WHERE key_id = " + PresetSql::SqlKey(tagKey),
                                      {displayName});
}

void TagAndPlaylistRows::InsertTag(const std::string& name, const std::string& displayName, std::int32_t idx,
                                   bool shown, const std::string& colour)
{
    mModel.GetDatabase().ExecuteBound(
        "INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) VALUES (?, ?, " + std::to_string(idx) +
            ", " + PresetSql::Flag(shown) + ", ?)",
        {name, displayName, colour});
}

void TagAndPlaylistRows::UpdateTag(const std::string& tagKey, const std::string& name, const std::string& displayName,
                                   std::int32_t idx, bool shown, const std::string& colour)
{
    mModel.GetDatabase().ExecuteBound("UPDATE Tags_V2 SET name = ?, display_name = ?, idx = " + std::to_string(idx) +
                                          ", show_in_menu = " + PresetSql::Flag(shown) +
                                          ", color = ? WHERE key_id = " + PresetSql::SqlKey(tagKey),
                                      {name, displayName, colour});
}

void TagAndPlaylistRows::SetTagShownInMenu(const std::string& tagKey, bool shown)
{
    mModel.GetDatabase().Execute("UPDATE Tags_V2 SET show_in_menu = " + PresetSql::Flag(shown) +
                                 " WHERE key_id = " + PresetSql::SqlKey(tagKey));
}

void TagAndPlaylistRows::InsertPlaylist(const std::string& name, const std::string& instrumentKey, std::int32_t idx)
{
    mModel.GetDatabase().ExecuteBound(
        "INSERT OR IGNORE INTO Playlists_V2 (name, instrument_key, idx, last_change) VALUES (?, " +
            PresetSql::SqlKey(instrumentKey) + ", " + std::to_string(idx) + ", " +
            std::to_string(PresetSql::NowSeconds()) + ")",
        {name});
}

void TagAndPlaylistRows::TouchPlaylist(const std::string& name)
{
    mModel.GetDatabase().ExecuteBound("UPDATE Playlists_V2 SET last_change = '" +
                                          std::to_string(PresetSql::NowSeconds()) + "' WHERE name = ?",
                                      {name});
}

void TagAndPlaylistRows::RenamePlaylist(const std::string& playlistKey, const std::string& name)
{
    mModel.GetDatabase().ExecuteBound(
        "UPDATE Playlists_V2 SET name = ? WHERE key_id = " + PresetSql::SqlKey(playlistKey), {name});
}

void TagAndPlaylistRows::SetPlaylistIndex(const std::string& playlistKey, std::int32_t idx)
{
    mModel.GetDatabase().Execute("UPDATE Playlists_V2 SET idx = " + std::to_string(idx) +
                                 " WHERE key_id = " + PresetSql::SqlKey(playlistKey));
}

void TagAndPlaylistRows::DeletePlaylist(const std::string& playlistKey)
{
    const std::string key = PresetSql::SqlKey(playlistKey);
    mModel.GetDatabase().Execute("DELETE FROM Playlists_V2 WHERE key_id = " + key);
    mModel.GetDatabase().Execute("DELETE FROM Playlist_Songs WHERE playlist_key = " + key);
    mModel.GetDatabase().Execute("DELETE FROM Playlist_Presets WHERE playlist_key = " + key);
}

void TagAndPlaylistRows::InsertPlaylistSongs(const std::string& playlistKey, const std::string& song, std::int32_t idx)
{
    mModel.GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Playlist_Songs (playlist_key, name, idx) VALUES (" +
                                          PresetSql::SqlKey(playlistKey) + ", ?, " + std::to_string(idx) + ")",
                                      {song});
}

void TagAndPlaylistRows::RenamePlaylistSong(const std::string& playlistKey, const std::string& oldName,
                                            const std::string& newName)
{
    mModel.GetDatabase().ExecuteBound("UPDATE Playlist_Songs SET name = ? WHERE name = ? AND playlist_key = " +
                                          PresetSql::SqlKey(playlistKey),
                                      {newName, oldName});
}

void TagAndPlaylistRows::SetPlaylistSongIndex(const std::string& playlistKey, const std::string& song, std::int32_t idx)
{
    mModel.GetDatabase().ExecuteBound("UPDATE Playlist_Songs SET idx = " + std::to_string(idx) +
                                          " WHERE playlist_key = " + PresetSql::SqlKey(playlistKey) + " AND name = ?",
                                      {song});
}

void TagAndPlaylistRows::DeletePlaylistSong(const std::string& playlistKey, const std::string& song)
{
    mModel.GetDatabase().ExecuteBound(
        "DELETE FROM Playlist_Songs WHERE name = ? AND playlist_key = " + PresetSql::SqlKey(playlistKey), {song});
}
} // namespace Quilvane::JuceQuilvaneLib
