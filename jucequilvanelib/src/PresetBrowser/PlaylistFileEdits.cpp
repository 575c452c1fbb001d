// The edits inside a playlist: songs renamed or deleted, copies renamed or
// removed, and the whole order rebuilt from the editor's rows. As everywhere
// in the playlist's folder, a path is acted on only once it is known to lie
// inside this playlist's folder.

#include "PresetBrowser/PlaylistFile.h"

#include "CLog.h"
#include "LogLocation.h"
#include "PresetBrowser/PresetBrowserModel.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
void PlaylistFile::RenameSong(const std::string& oldName, const std::string& newName)
{
    if (mRefused || !IsSafeName(oldName) || !IsSafeName(newName))
        throw std::invalid_argument("The song name \"" + newName + "\" cannot name a folder");
    const fs::path oldFolder = SongFolder(oldName);
    const fs::path newFolder = SongFolder(newName);
    if (fs::exists(oldFolder))
        fs::rename(oldFolder, newFolder);
    if (JsonData::Song* song = FindSong(oldName))
    {
        song->name = newName;
        for (JsonData::SongPreset& entry : song->presets)
        {
            const fs::path after = newFolder / entry.uuid / entry.name;
            mModel->UpdatePresetPath((oldFolder / entry.uuid / entry.name).string(), after.string());
            entry.path = mModel->GetRelativePath(after.string(), true);
        }
    }
    if (!mPlaylistKey.empty())
        mModel->TagRows().RenamePlaylistSong(mPlaylistKey, oldName, newName);
}

bool PlaylistFile::RenamePreset(const std::string& uuid, const std::string& newFileName)
{
    for (JsonData::Song& song : mData.songs)
        for (JsonData::SongPreset& entry : song.presets)
        {
            if (entry.uuid != uuid)
                continue;
            const fs::path folder = fs::path(mPresetRoot + entry.path).parent_path();
            const fs::path before = folder / entry.name;
            const fs::path after = folder / newFileName;
            if (!IsSafeName(newFileName) || !Holds(before.string()) || !Holds(after.string()))
                throw std::invalid_argument("The preset \"" + newFileName + "\" cannot be renamed there");
            fs::rename(before, after);
            entry.path = mModel->GetRelativePath(after.string(), true);
            entry.name = newFileName;
            mModel->UpdatePresetNameAndPath(before.string(), after.stem().string(), after.string());
            return true;
        }
    return false;
}

void PlaylistFile::DeleteSong(const std::string& songName)
{
    const auto song = std::find_if(mData.songs.begin(), mData.songs.end(),
                                   [&songName](const JsonData::Song& entry) { return entry.name == songName; });
    if (mRefused || song == mData.songs.end())
        return;
    for (const JsonData::SongPreset& entry : song->presets)
        RemovePresetFile(mPresetRoot + entry.path);
    if (!mPlaylistKey.empty())
        mModel->TagRows().DeletePlaylistSong(mPlaylistKey, songName);
    const fs::path folder = SongFolder(songName);
    if (IsSafeName(songName) && Holds(folder.string()))
        fs::remove_all(folder);
    const std::int32_t erased = song->idx;
    mData.songs.erase(song);
    for (JsonData::Song& other : mData.songs)
        if (other.idx > erased)
        {
            --other.idx;
            if (!mPlaylistKey.empty())
                mModel->TagRows().SetPlaylistSongIndex(mPlaylistKey, other.name, other.idx);
        }
}

void PlaylistFile::RemovePresets(const std::vector<std::string>& uuids)
{
    const std::set<std::string> gone(uuids.begin(), uuids.end());
    std::vector<std::string> paths;
    for (JsonData::Song& song : mData.songs)
    {
        auto& presets = song.presets;
        for (const JsonData::SongPreset& entry : presets)
            if (gone.count(entry.uuid) != 0)
                paths.push_back(mPresetRoot + entry.path);
        presets.erase(
            std::remove_if(presets.begin(), presets.end(),
                           [&gone](const JsonData::SongPreset& entry) { return gone.count(entry.uuid) != 0; }),
            presets.end());
        for (std::size_t i = 0; i < presets.size(); ++i)
            presets[i].idx = static_cast<std::int32_t>(i);
    }
    for (const std::string& path : paths)
        RemovePresetFile(path);
}

void PlaylistFile::RebuildFromItems(const std::vector<PlaylistRow>& rows)
{
    if (mRefused)
        return;
    std::vector<JsonData::Song> songs;
    for (const PlaylistRow& row : rows)
    {
        if (row.song)
        {
            songs.push_back({row.name, static_cast<std::int32_t>(songs.size()), {}});
            continue;
        }
        if (songs.empty())
            continue;
        JsonData::Song& song = songs.back();
        const fs::path current = fs::path(row.path).lexically_normal();
        const fs::path expected = fs::path(SongFolder(song.name)) / row.uuid / current.filename();
        // A copy lies at <song>/<uuid>/<file>: its entry folder is below a song folder.
        if (!IsUuid(row.uuid) || !Holds(current.string()) || !Holds(current.parent_path().parent_path().string()) ||
            !Holds(expected.string()))
        {
            QUILVANE_LOG_AT("playlists", CLog::kError, "RebuildFromItems",
                            "[PlaylistFile::RebuildFromItems] Refused a preset outside the playlist : ", row.path);
            continue;
        }
        if (current != expected)
        {
            // The copy now belongs to another song: it follows into that song's folder.
            fs::create_directories(expected.parent_path());
            fs::rename(current, expected);
            fs::remove_all(current.parent_path());
            mModel->UpdatePresetPath(current.string(), expected.string());
        }
        song.presets.push_back({current.filename().string(), row.uuid, mModel->GetRelativePath(expected.string(), true),
                                static_cast<std::int32_t>(song.presets.size())});
    }
    mData.songs = std::move(songs);
    if (!mPlaylistKey.empty())
        for (const JsonData::Song& song : mData.songs)
            mModel->TagRows().SetPlaylistSongIndex(mPlaylistKey, song.name, song.idx);
}
} // namespace Quilvane::JuceQuilvaneLib
