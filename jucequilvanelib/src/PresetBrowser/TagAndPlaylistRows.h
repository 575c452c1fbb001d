#pragma once
// The rows of the tags and the playlists in the preset database: the tags, the
// presets' tags, the playlists and their songs, read and written in the
// database the model holds at the time of the call.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;

/** One row of the tag list. */
struct PresetTagRow
{
    std::string name;
    std::string display_name;
    std::string color;
};

class TagAndPlaylistRows
{
public:
    /** The model owns the rows' part and outlives it. */
    explicit TagAndPlaylistRows(PresetBrowserModel& model) : mModel(model) {}

    // ---- Keys and lookups
    std::string GetTagKey(const std::string& name);
    std::string GetTagNameFromDisplayName(const std::string& displayName);
    std::string GetPlaylistKey(const std::string& name, const std::string& instrumentKey);
    std::string GetPlaylistLastChange(const std::string& playlistKey);
    std::string GetPlaylistSongKey(const std::string& playlistKey, const std::string& song);
    bool SongExists(const std::string& playlist, const std::string& instrumentKey, const std::string& song);

    // ---- Lists
    std::vector<PresetTagRow> GetTags(bool shownOnly);
    std::vector<std::string> GetPresetTags(const std::string& path);
    std::set<std::string> GetTagsOfPresets(const std::vector<std::string>& paths);
    std::vector<std::string> GetPlaylistNames(const std::string& instrumentKey);

    // ---- Tag writes
    void SetTagDisplayName(const std::string& tagKey, const std::string& displayName);
    void InsertTag(const std::string& name, const std::string& displayName, std::int32_t idx, bool shown,
                   const std::string& colour);
    void UpdateTag(const std::string& tagKey, const std::string& name, const std::string& displayName, std::int32_t idx,
                   bool shown, const std::string& colour);
    void SetTagShownInMenu(const std::string& tagKey, bool shown);

    // ---- Playlist writes
    void InsertPlaylist(const std::string& name, const std::string& instrumentKey, std::int32_t idx);
    void TouchPlaylist(const std::string& name);
    void RenamePlaylist(const std::string& playlistKey, const std::string& name);
    void SetPlaylistIndex(const std::string& playlistKey, std::int32_t idx);
    void DeletePlaylist(const std::string& playlistKey);
    void InsertPlaylistSongs(const std::string& playlistKey, const std::string& song, std::int32_t idx);
    void RenamePlaylistSong(const std::string& playlistKey, const std::string& oldName, const std::string& newName);
    void SetPlaylistSongIndex(const std::string& playlistKey, const std::string& song, std::int32_t idx);
    void DeletePlaylistSong(const std::string& playlistKey, const std::string& song);

private:
    PresetBrowserModel& mModel;
};
} // namespace Quilvane::JuceQuilvaneLib
