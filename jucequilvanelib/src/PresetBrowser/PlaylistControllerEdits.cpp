// The playlist controller's edits inside a playlist (songs, presets, their
// order, copy and paste) and the order of the playlists themselves. Each edit
// opens the playlist's file, changes it and writes it; the database follows
// through the file.

#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "LogLocation.h"
#include "Preset/PresetData.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserModel.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Brings the moved elements to just after afterRow (-1: the front), every other element
    keeping its order: those after afterRow move to its front, those up to it to its back. */
template <typename T, typename Moved>
void StableMoveSelection(std::vector<T>& elements, Moved moved, std::int32_t afterRow)
{
    const auto split = elements.begin() + (afterRow + 1);
    std::stable_partition(split, elements.end(), moved);
    if (afterRow >= 0)
        std::stable_partition(elements.begin(), split, [&moved](const T& element) { return !moved(element); });
}

/** Empty when the name can be a song's (one folder), else the text for the user. */
std::string SongNameProblem(const std::string& name)
{
    const int code = PresetNameRule::ValidateName(name);
    if (code != 0)
        return PresetNameRule::GetNameErrorMessage("Song", code);
    if (!PlaylistFile::IsSafeName(name))
        return "This Song name cannot contain \"/\", \"\\\" or control characters.";
    return std::string();
}

} // namespace

bool PlaylistController::EditPlaylistFile(const std::string& playlist, const char* operation,
                                          const std::function<bool(PlaylistFile&)>& edit, std::string* error)
{
    try
    {
        const std::unique_ptr<PlaylistFile> file = Open(playlist);
        return file->IsUsable() && edit(*file);
    }
    catch (const std::exception& failure)
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, operation, "[PlaylistController::", operation, "] ", failure.what());
        if (error != nullptr)
            *error = failure.what();
        return false;
    }
}

void PlaylistController::MovePlaylist(std::int32_t idx, std::int32_t afterRow)
{
    auto playlists = LoadPlaylists();
    if (afterRow < -1 || afterRow >= static_cast<std::int32_t>(playlists.size()))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "MovePlaylist", "Trying to move playlist to invalid index ",
                        afterRow);
        return;
    }
    StableMoveSelection(
        playlists, [idx](const std::pair<std::string, std::int32_t>& entry) { return entry.second == idx; }, afterRow);
    for (std::size_t i = 0; i < playlists.size(); ++i)
    {
        EditPlaylistFile(playlists[i].first, "MovePlaylist", [this, i](PlaylistFile& file) {
            file.GetData().idx = static_cast<std::int32_t>(i);
            mBrowser->GetModel().TagRows().SetPlaylistIndex(file.GetPlaylistKey(), static_cast<std::int32_t>(i));
            file.Save(false);
            return true;
        });
    }
    ReloadPlaylists();
}

bool PlaylistController::AddSong(const std::string& playlist, const std::string& song, std::string& error,
                                 bool makeUnique)
{
    if (error = SongNameProblem(song); !error.empty())
        return false;
    std::string name = song;
    PresetBrowserModel& model = mBrowser->GetModel();
    if (model.TagRows().SongExists(playlist, InstrumentKey(), name))
    {
        if (!makeUnique)
            return error = PresetNameRule::GetNameErrorMessage("Song", PresetNameRule::kNameExists), false;
        for (int n = 1; model.TagRows().SongExists(playlist, InstrumentKey(), name); ++n)
            name = song + " (" + std::to_string(n) + ")";
    }
    if (!PlaylistExists(playlist))
        return error = "This playlist does not exist", false;
    const bool added = EditPlaylistFile(
        playlist, "AddSong",
        [&name](PlaylistFile& file) {
            file.AddSong(name, -1);
            file.Save(false);
            return true;
        },
        &error);
    if (!added)
        return false;
    OnPlaylistModified(playlist);
    return true;
}

bool PlaylistController::RenameSong(const std::string& playlist, const std::string& oldName, const std::string& newName,
                                    std::string& error)
{
    if (oldName == newName)
        return true;
    if (!PlaylistExists(playlist))
        return error = "This song does not exist", false;
    PresetBrowserModel& model = mBrowser->GetModel();
    if (!model.TagRows().SongExists(playlist, InstrumentKey(), oldName))
        return error = "This song does not exist", false;
    if (model.TagRows().SongExists(playlist, InstrumentKey(), newName))
        return error = "This song already exists", false;
    if (error = SongNameProblem(newName); !error.empty())
        return false;
    const bool renamed = EditPlaylistFile(
        playlist, "RenameSong",
        [&](PlaylistFile& file) {
            file.RenameSong(oldName, newName);
            file.Save(false);
            return true;
        },
        &error);
    if (!renamed)
        return false;
    OnPlaylistModified(playlist);
    return true;
}

bool PlaylistController::RenamePreset(const std::string& playlist, const std::string& oldName, const std::string& uuid,
                                      const std::string& newName, std::string& error)
{
    if (oldName == newName)
        return true;
    if (!PlaylistExists(playlist))
        return error = "This preset does not exist.", false;
    if (const int code = PresetNameRule::ValidateName(newName); code != 0)
        return error = PresetNameRule::GetNameErrorMessage("Preset", code), false;
    if (!PlaylistFile::IsSafeName(newName))
        return error = "This Preset name cannot contain \"/\", \"\\\" or control characters.", false;
    error = "This preset does not exist.";
    const bool renamed = EditPlaylistFile(
        playlist, "RenamePreset",
        [&](PlaylistFile& file) {
            // The name the user sees is the file's without its extension, which the copy keeps.
            std::string fileName = newName;
            for (const JsonData::Song& song : file.GetData().songs)
                for (const JsonData::SongPreset& entry : song.presets)
                    if (entry.uuid == uuid)
                        fileName = newName + fs::path(entry.name).extension().string();
            if (!file.RenamePreset(uuid, fileName))
                return false;
            file.Save(false);
            return true;
        },
        &error);
    if (!renamed)
        return false;
    error.clear();
    OnPlaylistModified(playlist);
    return true;
}

void PlaylistController::DeleteSongs(const std::string& playlist, const std::vector<std::string>& songs)
{
    if (!PlaylistExists(playlist))
        return;
    EditPlaylistFile(playlist, "DeleteSongs", [&songs](PlaylistFile& file) {
        for (const std::string& song : songs)
            file.DeleteSong(song);
        file.Save(true);
        return true;
    });
    OnPlaylistModified(playlist);
}

std::vector<PlaylistController::Entry> PlaylistController::CollectRowPresets(const std::set<std::int32_t>& rows) const
{
    std::vector<Entry> presets;
    for (const std::int32_t row : rows)
        if (row >= 0 && row < static_cast<std::int32_t>(mRows.size()) && !mRows[static_cast<std::size_t>(row)].song)
            presets.push_back(mRows[static_cast<std::size_t>(row)]);
    return presets;
}

void PlaylistController::DeletePresets(const std::set<std::int32_t>& rows)
{
    std::vector<std::string> uuids;
    for (const Entry& preset : CollectRowPresets(rows))
        uuids.push_back(preset.uuid);
    if (uuids.empty() || mCurrentPlaylist.empty())
        return;
    mCopyBuffer.erase(std::remove_if(mCopyBuffer.begin(), mCopyBuffer.end(),
                                     [&uuids](const Entry& copied) {
                                         return std::find(uuids.begin(), uuids.end(), copied.uuid) != uuids.end();
                                     }),
                      mCopyBuffer.end());
    EditPlaylistFile(mCurrentPlaylist, "DeletePresets", [&uuids](PlaylistFile& file) {
        file.RemovePresets(uuids);
        file.Save(true);
        return true;
    });
}

void PlaylistController::OrderPresets(const std::string& playlist, std::vector<Entry>& rows,
                                      const std::vector<std::string>& moved, std::int32_t afterRow)
{
    CLog::LogParts("playlists", CLog::kInfo, "Order Presets in playlist ", playlist, " moving to index ", afterRow);
    if (!PlaylistExists(playlist))
        return;
    if (afterRow < -1 || afterRow >= static_cast<std::int32_t>(rows.size()))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "OrderPresets", "Trying to move presets to invalid index ",
                        afterRow);
        return;
    }
    StableMoveSelection(
        rows,
        [&moved](const Entry& row) {
            return !row.song && std::find(moved.begin(), moved.end(), row.uuid) != moved.end();
        },
        afterRow);
    EditPlaylistFile(playlist, "OrderPresets", [&rows](PlaylistFile& file) {
        file.RebuildFromItems(rows);
        file.Save(true);
        return true;
    });
}

void PlaylistController::OrderSongs(const std::string& playlist, std::vector<std::string>& songs,
                                    const std::vector<std::string>& moved, std::int32_t afterRow)
{
    if (!PlaylistExists(playlist))
        return;
    if (afterRow < -1 || afterRow >= static_cast<std::int32_t>(songs.size()))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "OrderSongs", "Trying to move songs to invalid index ", afterRow);
        return;
    }
    StableMoveSelection(
        songs, [&moved](const std::string& song) { return std::find(moved.begin(), moved.end(), song) != moved.end(); },
        afterRow);
    EditPlaylistFile(playlist, "OrderSongs", [this, &songs](PlaylistFile& file) {
        for (std::size_t i = 0; i < songs.size(); ++i)
            if (JsonData::Song* song = file.FindSong(songs[i]))
            {
                song->idx = static_cast<std::int32_t>(i);
                mBrowser->GetModel().TagRows().SetPlaylistSongIndex(file.GetPlaylistKey(), songs[i],
                                                                    static_cast<std::int32_t>(i));
            }
        auto& ordered = file.GetData().songs;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const JsonData::Song& a, const JsonData::Song& b) { return a.idx < b.idx; });
        file.Save(false);
        return true;
    });
}

void PlaylistController::CopyRows(const std::set<std::int32_t>& rows)
{
    std::vector<Entry> copied = CollectRowPresets(rows);
    if (copied.empty())
        return;
    mCopyBuffer = std::move(copied);
    mCopySource = mCurrentPlaylist;
}

bool PlaylistController::PasteCopiedElements(std::int32_t position, const std::string& targetName)
{
    const std::string target = targetName.empty() ? mCurrentPlaylist : targetName;
    if (mCopyBuffer.empty() || target.empty() || !PlaylistExists(target))
        return false;
    std::vector<Entry> rows = mRows;
    if (target != mCurrentPlaylist)
    {
        const std::string current = mCurrentPlaylist;
        const std::vector<Entry> currentRows = mRows;
        const std::vector<std::string> currentSongs = mSongs;
        mCurrentPlaylist = target;
        BuildRows();
        rows = mRows;
        mCurrentPlaylist = current;
        mRows = currentRows;
        mSongs = currentSongs;
    }
    const std::size_t insertAt = position == -2 ? rows.size() : static_cast<std::size_t>(std::max(position, 0)) + 1;
    if (insertAt > rows.size() || rows.empty())
        return false;
    try
    {
        const std::unique_ptr<PlaylistFile> file = Open(target);
        const std::unique_ptr<PlaylistFile> source = Open(mCopySource);
        // The song the pasted rows land in: the last heading before the insertion point.
        std::string song;
        for (std::size_t i = 0; i < insertAt; ++i)
            if (rows[i].song)
                song = rows[i].name;
        if (song.empty() || !file->IsUsable())
            return false;
        std::vector<Entry> pasted;
        PresetBrowserController* browser = mBrowser->AsController();
        ScopedTransaction transaction(mBrowser->GetModel().GetDatabase());
        for (Entry row : mCopyBuffer)
        {
            const std::string uuid = PlaylistFile::NewUuid();
            const fs::path destination = fs::path(file->Folder()) / song / uuid / fs::path(row.path).filename();
            if (!source->Holds(row.path) || !file->Holds(destination.string()))
            {
                QUILVANE_LOG_AT("playlists", CLog::kError, "PasteCopiedElements",
                                "[PlaylistController::PasteCopiedElements] Refused to copy : ", row.path);
                continue;
            }
            std::error_code error;
            fs::create_directories(destination.parent_path(), error);
            if (!error)
                fs::copy_file(row.path, destination, fs::copy_options::none, error);
            if (error)
            {
                QUILVANE_LOG_AT("playlists", CLog::kError, "PasteCopiedElements",
                                "[PlaylistController::PasteCopiedElements] Failed to copy file : ", row.path, " to ",
                                destination.string(), " : ", error.message());
                fs::remove_all(destination.parent_path(), error);
                if (!transaction.Commit())
                    transaction.Rollback();
                return false;
            }
            PresetData record;
            if (browser != nullptr && ReadPresetFile(record, boost::filesystem::path(destination.string()), 0))
                browser->Fill().AddPresetData(record.id, destination.string(), 0, false);
            row.uuid = uuid;
            row.path = destination.string();
            pasted.push_back(row);
        }
        if (!transaction.Commit())
            transaction.Rollback();
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(insertAt), pasted.begin(), pasted.end());
        file->RebuildFromItems(rows);
        file->Save(true);
    }
    catch (const std::exception& failure)
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "PasteCopiedElements", "[PlaylistController::PasteCopiedElements] ",
                        failure.what());
        return false;
    }
    return true;
}

std::string PlaylistController::GetCurrentPlaylistInfo() const
{
    if (mCurrentPlaylist.empty() || !PlaylistExists(mCurrentPlaylist))
        return std::string();
    PresetBrowserModel& model = mBrowser->GetModel();
    const std::string key = model.TagRows().GetPlaylistKey(mCurrentPlaylist, InstrumentKey());
    std::uint64_t count = 0;
    model.GetDatabase().ExecuteBound("SELECT count(*) FROM Playlist_Songs WHERE playlist_key = ?",
                                     {static_cast<std::int64_t>(std::atoll(key.c_str()))}, Database::ReadSingleUnsigned,
                                     &count);
    std::string info = std::to_string(count) + " " + (count != 1 ? "Songs" : "Song");
    const std::string stamp = model.TagRows().GetPlaylistLastChange(key);
    char* end = nullptr;
    const long long seconds = std::strtoll(stamp.c_str(), &end, 10);
    if (stamp.empty() || end == nullptr || *end != '\0')
        return info; // No change time recorded: the date is left out.
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&moment, &local) == nullptr || std::strftime(text, sizeof text, "%d/%m/%Y - %H:%M", &local) == 0)
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "GetCurrentPlaylistInfo",
                        "[PlaylistController] Error : GetCurrentPlaylistInfo() could not get the right time ", stamp);
        return info;
    }
    return info + " - Last updated on " + text;
}
} // namespace Quilvane::JuceQuilvaneLib
