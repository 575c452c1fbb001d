#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
PlaylistController::PlaylistController(IPresetManager* presetManager, IBrowserCore* browser, bool ownedByBrowser)
    : mPresetManager(presetManager), mBrowser(browser), mOwnedByBrowser(ownedByBrowser)
{
}

bool PlaylistController::SelectItemByUuid(const std::string& /*uuid*/)
{
    // Entries carry no identifiers until playlist files exist.
    return false;
}

bool PlaylistController::SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool /*positionOnly*/)
{
    const std::vector<Entry> entries = GetEntries();
    std::int32_t songs = -1;
    for (std::size_t heading = 0; heading < entries.size(); ++heading)
    {
        if (!entries[heading].song || ++songs != song)
            continue;
        const std::size_t index = heading + 1 + static_cast<std::size_t>(std::max(preset, 0));
        if (index >= entries.size() || entries[index].song)
            return false;
        mPosition = mCursor = static_cast<std::int32_t>(index);
        mSelectedSong = song;
        return true;
    }
    return false;
}

std::vector<IPlaylistController::Entry> PlaylistController::GetEntries() const
{
    std::vector<Entry> entries;
    const auto playlist = mPlaylists.find(mCurrentPlaylist);
    if (playlist == mPlaylists.end())
        return entries;
    for (const Song& song : playlist->second)
    {
        entries.push_back({true, song.first, std::string()});
        for (const auto& [name, path] : song.second)
            entries.push_back({false, name, path});
    }
    return entries;
}

std::vector<std::string> PlaylistController::GetPlaylistNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : mPlaylists)
        names.push_back(entry.first);
    return names;
}

std::vector<std::string> PlaylistController::GetSongNames() const
{
    std::vector<std::string> names;
    const auto playlist = mPlaylists.find(mCurrentPlaylist);
    if (playlist != mPlaylists.end())
        for (const Song& song : playlist->second)
            names.push_back(song.first);
    return names;
}

void PlaylistController::SelectEntry(std::int32_t index, bool /*load*/)
{
    const std::vector<Entry> entries = GetEntries();
    if (index < 0 || index >= static_cast<std::int32_t>(entries.size()))
        return;
    mCursor = index;
    if (!entries[static_cast<std::size_t>(index)].song)
        mPosition = index;
    std::int32_t song = -1;
    for (std::int32_t i = 0; i <= index; ++i)
        if (entries[static_cast<std::size_t>(i)].song)
            ++song;
    mSelectedSong = song;
}

bool PlaylistController::OpenPlaylist(const std::string& name)
{
    if (!PlaylistExists(name))
        return false;
    mCurrentPlaylist = name;
    mPosition = mCursor = -1;
    mSelectedSong = GetEntries().empty() ? -1 : 0;
    return true;
}

void PlaylistController::SelectFirstPreset()
{
    const std::vector<Entry> entries = GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].song)
            return SelectEntry(static_cast<std::int32_t>(i), true);
}

bool PlaylistController::SelectAdjacentSong(std::int32_t direction)
{
    const auto songs = static_cast<std::int32_t>(GetSongNames().size());
    const std::int32_t next = mSelectedSong + (direction >= 0 ? 1 : -1);
    if (next < 0 || next >= songs)
        return false;
    mSelectedSong = next;
    SelectPresetOfSong(next, 0, true);
    return true;
}

std::string PlaylistController::GetCurrentSongName() const
{
    const std::vector<std::string> songs = GetSongNames();
    if (mSelectedSong < 0 || mSelectedSong >= static_cast<std::int32_t>(songs.size()))
        return std::string();
    return songs[static_cast<std::size_t>(mSelectedSong)];
}

std::string PlaylistController::GetItemDisplayName(std::int32_t entry, bool /*allowModifiedMark*/) const
{
    const std::vector<Entry> entries = GetEntries();
    if (entry < 0 || entry >= static_cast<std::int32_t>(entries.size()))
        return std::string();
    return entries[static_cast<std::size_t>(entry)].name;
}

void PlaylistController::ExitPlaylists()
{
    mCurrentPlaylist.clear();
    mPosition = mCursor = mSelectedSong = -1;
    mLive = false;
}

void PlaylistController::AddSong(const std::string& playlist, const std::string& song,
                                 const std::vector<std::pair<std::string, std::string>>& presets)
{
    std::vector<Song>& songs = mPlaylists[playlist];
    const auto existing =
        std::find_if(songs.begin(), songs.end(), [&song](const Song& entry) { return entry.first == song; });
    if (existing == songs.end())
        songs.emplace_back(song, presets);
    else
        existing->second.insert(existing->second.end(), presets.begin(), presets.end());
}

void PlaylistController::SaveImportedPlaylists(const LegacyProjects& projects)
{
    for (const auto& [project, playlists] : projects)
    {
        CLog::LogParts("init", CLog::kInfo, "Saving playlist ", project);
        for (const LegacyPlaylistInfo& playlist : playlists)
        {
            std::vector<std::pair<std::string, std::string>> presets;
            for (const LegacyPresetInfo& preset : playlist.presets)
                presets.emplace_back(preset.id, preset.path);
            AddSong(project, playlist.name, presets);
        }
    }
}

void PlaylistController::RemoveMissingPlaylists()
{
    if (mBrowser == nullptr || !mBrowser->GetModel().HasDatabase())
        return;
    PresetBrowserModel& model = mBrowser->GetModel();
    PresetBrowserModel::TextTriples rows;
    model.GetDatabase().Execute("SELECT key_id, name, instrument_key FROM Playlists_V2",
                                PresetBrowserModel::ReadTextTriples, &rows);
    for (const auto& [key, name, instrument] : rows)
    {
        const auto index = static_cast<std::uint32_t>(std::strtoul(instrument.c_str(), nullptr, 10));
        const std::string folder = InstrumentCatalog::GetDisplayName(index, true);
        if (folder.empty() || name.empty())
            continue;
        std::error_code error;
        if (std::filesystem::exists(PlaylistFile::PathOf(mBrowser->GetPresetsFolder(), folder, name), error) || error)
            continue;
        CLog::LogParts("playlists", CLog::kInfo, "The playlist file of ", name, " is gone: its rows are deleted");
        model.DeletePlaylist(key);
    }
}

void PlaylistController::AddPresetsToPlaylist(const std::vector<std::string>& paths, const std::string& playlist)
{
    if (paths.empty() || playlist.empty())
        return;
    std::vector<std::pair<std::string, std::string>> presets;
    for (const std::string& path : paths)
        presets.emplace_back(std::filesystem::path(path).parent_path().filename().string(), path);
    std::vector<Song>& songs = mPlaylists[playlist];
    if (songs.empty())
        songs.emplace_back(std::string(), std::move(presets));
    else
        songs.back().second.insert(songs.back().second.end(), presets.begin(), presets.end());
}

} // namespace Quilvane::JuceQuilvaneLib
