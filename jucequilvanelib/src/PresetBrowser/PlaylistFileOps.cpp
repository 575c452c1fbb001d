// The operations that change a playlist's folder: new songs, private preset
// copies, renames, new identifiers, removals and duplicates. Every path an
// operation copies, moves or deletes is made canonical first and must lie
// inside the playlist's own folder; anything else is refused and logged.

#include "PresetBrowser/PlaylistFile.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "stlutils.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The catalog index of the preset player, whose multi presets a playlist copy turns into
    presets of its own instrument. */
constexpr std::int32_t kPresetPlayerInstrument = 60;
} // namespace

bool PlaylistFile::IsSafeName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return PresetNameRule::ValidateName(name) == 0;
}

std::string PlaylistFile::NewUuid()
{
    return stlutils::RandomHexId("%%%%-%%%%-%%%%-%%%%");
}

bool PlaylistFile::IsUuid(const std::string& text)
{
    static const std::regex pattern("^[0-9a-f]{4}(-[0-9a-f]{4}){3}$");
    return std::regex_match(text, pattern);
}

std::string PlaylistFile::Folder() const
{
    return fs::path(mPath).parent_path().string();
}

bool PlaylistFile::Holds(const std::string& path) const
{
    if (mRefused || path.empty())
        return false;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(Folder(), error);
    if (error)
        return false;
    const fs::path candidate = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path relative = candidate.lexically_relative(folder);
    if (relative.empty() || relative == ".")
        return false;
    return *relative.begin() != "..";
}

std::string PlaylistFile::SongFolder(const std::string& song) const
{
    return (fs::path(Folder()) / song).string();
}

JsonData::Song* PlaylistFile::FindSong(const std::string& song)
{
    const auto found = std::find_if(mData.songs.begin(), mData.songs.end(),
                                    [&song](const JsonData::Song& entry) { return entry.name == song; });
    return found == mData.songs.end() ? nullptr : &*found;
}

JsonData::Song& PlaylistFile::AddSong(const std::string& song, std::int32_t idx)
{
    if (mRefused || !IsSafeName(song))
        throw std::invalid_argument("The song name \"" + song + "\" cannot name a folder");
    if (idx < 0)
        idx = static_cast<std::int32_t>(mData.songs.size());
    mData.songs.push_back({song, idx, {}});
    fs::create_directories(SongFolder(song));
    if (!mPlaylistKey.empty())
        mModel->TagRows().InsertPlaylistSongs(mPlaylistKey, song, idx);
    return mData.songs.back();
}

bool PlaylistFile::ConvertPresetToPlaylistPreset(const std::string& source, const std::string& destination) const
{
    PresetData record;
    if (!ReadPresetFile(record, boost::filesystem::path(source), 0))
    {
        QUILVANE_LOG_AT("internal", CLog::kError, "ConvertPresetToPlaylistPreset", "Preset ", source,
                        " could not be read");
        return false;
    }
    PresetDataId& id = record.id;
    if (id.isFactory)
    {
        id.originalFactory = true;
        id.originalPackName = id.packName;
        id.originalPresetName = id.name;
    }
    id.isFactory = false;
    id.isFavorite = false;
    id.packName = "User";
    id.playlistPreset = 1;
    if (id.instrumentIndex == kPresetPlayerInstrument)
    {
        for (PresetDataId& part : record.parts)
        {
            part.isFactory = false;
            part.packName = "User";
            part.playlistPreset = 1;
        }
        QUILVANE_LOG_AT("playlists", CLog::kWarning, "ConvertPresetToPlaylistPreset", "[Playlist] Convert preset ",
                        id.name, " from a (by mistake) Patchwell preset to a ", mData.instrument, " preset.");
        // The conversion reads nothing of the manager: without one (a scan of the folder) the
        // process's default does it.
        IPresetManager* manager = mController != nullptr ? mController->GetPresetManager() : nullptr;
        (manager != nullptr ? *manager : BasicPresetManager::Default())
            .ConvertPatchwellSlotToPluginSingle(record, 1, false);
    }
    std::error_code error;
    fs::create_directories(fs::path(destination).parent_path(), error);
    if (error || !WritePresetFile(boost::filesystem::path(destination), record))
    {
        QUILVANE_LOG_AT("internal", CLog::kError, "ConvertPresetToPlaylistPreset", "Preset ", destination,
                        " could not be written");
        return false;
    }
    return true;
}

void PlaylistFile::ConvertPresetPlayerFileInPlace(const std::string& path) const
{
    PresetDataId id;
    if (PresetData::ReadPresetId(boost::filesystem::path(path), id, 0) &&
        id.instrumentIndex == kPresetPlayerInstrument &&
        mData.instrument !=
            InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(kPresetPlayerInstrument), true))
        ConvertPresetToPlaylistPreset(path, path);
}

bool PlaylistFile::AddPreset(const std::string& source, JsonData::Song& song, std::int32_t idx)
{
    if (mRefused)
        return false;
    const std::string fileName = fs::path(source).filename().string();
    const std::string uuid = NewUuid();
    const std::string destination = (fs::path(SongFolder(song.name)) / uuid / fileName).string();
    if (!Holds(destination) || !ConvertPresetToPlaylistPreset(source, destination))
    {
        std::error_code error;
        fs::remove_all(fs::path(SongFolder(song.name)) / uuid, error);
        return false;
    }
    PresetData record;
    if (ReadPresetFile(record, boost::filesystem::path(destination), 0))
        if (PresetBrowserController* browser = mController->AsController())
            browser->Fill().AddPresetData(record.id, destination, 0, true);
    const auto count = static_cast<std::int32_t>(song.presets.size());
    const std::int32_t position = idx < 0 ? count : std::min(idx, count);
    song.presets.insert(song.presets.begin() + position,
                        {fileName, uuid, mModel->GetRelativePath(destination, true), position});
    for (std::size_t i = 0; i < song.presets.size(); ++i)
        song.presets[i].idx = static_cast<std::int32_t>(i);
    return true;
}

bool PlaylistFile::AddPresetToLastSong(const std::string& source, const std::string& firstSongName)
{
    if (mRefused)
        return false;
    if (mData.songs.empty())
        AddSong(firstSongName, -1);
    return AddPreset(source, mData.songs.back(), -1);
}

void PlaylistFile::Rename(const std::string& newName)
{
    if (mRefused || !IsSafeName(newName))
        throw std::invalid_argument("The playlist name \"" + newName + "\" cannot name a folder");
    const fs::path oldFolder = Folder();
    const fs::path newFolder = oldFolder.parent_path() / newName;
    const std::string oldName = mData.name;
    // The folder moves first: when that fails, the playlist stays whole under its old name.
    if (newName != oldName && fs::exists(oldFolder))
        fs::rename(oldFolder, newFolder);
    if (newName != oldName)
        mStaleFile = (newFolder / (oldName + ".json")).string();
    mPath = (newFolder / (newName + ".json")).string();
    mName = newName;
    mData.name = newName;
    if (!mPlaylistKey.empty())
        mModel->TagRows().RenamePlaylist(mPlaylistKey, newName);
    for (JsonData::Song& song : mData.songs)
        for (JsonData::SongPreset& entry : song.presets)
        {
            const std::string before = (oldFolder / song.name / entry.uuid / entry.name).string();
            const std::string after = (newFolder / song.name / entry.uuid / entry.name).string();
            mModel->UpdatePresetPath(before, after);
            entry.path = mModel->GetRelativePath(after, true);
        }
}

bool PlaylistFile::UpdateUUID(const std::string& song, const std::string& oldUuid, const std::string& newUuid)
{
    for (JsonData::Song& each : mData.songs)
        for (JsonData::SongPreset& entry : each.presets)
        {
            if (entry.uuid != oldUuid)
                continue;
            const fs::path oldDir = fs::path(SongFolder(song)) / oldUuid;
            const fs::path newDir = fs::path(SongFolder(song)) / newUuid;
            if (!IsSafeName(song) || !IsUuid(newUuid) || !Holds(oldDir.string()) || !Holds(newDir.string()))
            {
                QUILVANE_LOG_AT("playlists", CLog::kError, "UpdateUUID",
                                "[PlaylistFile::UpdateUUID] Refused : ", oldDir.string(), " to ", newDir.string());
                return false;
            }
            std::error_code error;
            fs::rename(oldDir, newDir, error);
            if (error)
            {
                QUILVANE_LOG_AT("playlists", CLog::kError, "UpdateUUID",
                                "[PlaylistFile::UpdateUUID] Failed to rename  : ", oldDir.string(), " to ",
                                newDir.string(), " ", error.message());
                return false;
            }
            entry.path = mModel->GetRelativePath((newDir / entry.name).string(), true);
            entry.uuid = newUuid;
            mModel->UpdatePresetPath((oldDir / entry.name).string(), (newDir / entry.name).string());
            return true;
        }
    QUILVANE_LOG_AT("playlists", CLog::kError, "UpdateUUID", "[PlaylistFile::UpdateUUID] Preset not found : ", oldUuid);
    return false;
}

void PlaylistFile::RemovePresetFile(const std::string& path)
{
    const fs::path entryFolder = fs::path(path).parent_path();
    // The copy lies at <song>/<uuid>/<file>: its entry folder is below a song folder.
    if (!Holds(path) || !Holds(entryFolder.string()) || !Holds(entryFolder.parent_path().string()))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "RemovePresetFile",
                        "[PlaylistFile::RemovePresetFile] Refused a path outside the playlist : ", path);
        return;
    }
    const std::string key = mModel->GetPresetKeyFromPath(path);
    if (!key.empty())
        mController->DeletePreset(key, path);
    fs::remove_all(entryFolder);
}

void PlaylistFile::DeleteFiles()
{
    if (mRefused)
        return;
    for (const JsonData::Song& song : mData.songs)
        for (const JsonData::SongPreset& entry : song.presets)
            RemovePresetFile(mPresetRoot + entry.path);
    if (!mPlaylistKey.empty())
        mModel->TagRows().DeletePlaylist(mPlaylistKey);
    fs::remove_all(Folder());
}

std::unique_ptr<PlaylistFile> PlaylistFile::Duplicate(const std::string& newName) const
{
    if (mRefused || !IsSafeName(newName))
        throw std::invalid_argument("The playlist name \"" + newName + "\" cannot name a folder");
    auto copy = std::make_unique<PlaylistFile>(newName, mData.instrument, mController, nullptr, true, false);
    ScopedTransaction transaction(mModel->GetDatabase());
    for (const JsonData::Song& song : mData.songs)
    {
        JsonData::Song& added = copy->AddSong(song.name, song.idx);
        for (const JsonData::SongPreset& entry : song.presets)
        {
            const std::string source = mPresetRoot + entry.path;
            if (!Holds(source))
            {
                QUILVANE_LOG_AT("playlists", CLog::kError, "Duplicate",
                                "[PlaylistFile::Duplicate] Refused a preset outside the playlist : ", source);
                continue;
            }
            const std::string uuid = NewUuid();
            const std::string destination = (fs::path(copy->SongFolder(song.name)) / uuid / entry.name).string();
            if (!copy->Holds(destination) || !ConvertPresetToPlaylistPreset(source, destination))
                continue;
            PresetData record;
            if (ReadPresetFile(record, boost::filesystem::path(destination), 0))
                if (PresetBrowserController* browser = mController->AsController())
                    browser->Fill().AddPresetData(record.id, destination, 0, false);
            added.presets.push_back({entry.name, uuid, mModel->GetRelativePath(destination, true), entry.idx});
        }
    }
    if (!transaction.Commit())
        transaction.Rollback();
    return copy;
}
} // namespace Quilvane::JuceQuilvaneLib
