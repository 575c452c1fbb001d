#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"
#include "Preset/PresetData.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserModel.h"

#include <boost/filesystem.hpp>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kPlaylistWord = "Playlist";
constexpr const char* kSongWord = "Song";

/** Rows of four texts. */
using TextRows = std::vector<std::vector<std::string>>;
int ReadTextRows(void* data, int columnCount, char** values, char** /*names*/)
{
    std::vector<std::string> row;
    for (int i = 0; i < columnCount; ++i)
        row.emplace_back(values[i] != nullptr ? values[i] : "");
    static_cast<TextRows*>(data)->push_back(std::move(row));
    return 0;
}
} // namespace

PlaylistController::PlaylistController(IPresetManager* presetManager, IBrowserCore* browser, bool localPlaylists)
    : mPresetManager(presetManager), mBrowser(browser), mLocalPlaylists(localPlaylists)
{
    if (mBrowser == nullptr)
        throw std::runtime_error("Creating a PlaylistController without a PresetBrowserController is not allowed !");
}

PlaylistController::~PlaylistController()
{
    *mMenu = nullptr;
}

void PlaylistController::AddView(IView* view)
{
    if (view != nullptr && std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
}

void PlaylistController::RemoveView(IView* view)
{
    mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
}

void PlaylistController::NotifyViews(const std::function<void(IView&)>& call)
{
    const std::vector<IView*> views = mViews;
    for (IView* view : views)
        if (std::find(mViews.begin(), mViews.end(), view) != mViews.end())
            call(*view);
}

void PlaylistController::SetMenu(IMenu* menu)
{
    *mMenu = menu;
}

void PlaylistController::PostToMenu(std::function<void(IMenu&)> job)
{
    juce::MessageManager::callAsync([slot = mMenu, job = std::move(job)] {
        if (IMenu* menu = *slot)
            job(*menu);
    });
}

void PlaylistController::ReloadPlaylists()
{
    const std::int32_t highlighted = mHighlighted;
    PostToMenu([highlighted](IMenu& menu) {
        menu.RefreshPlaylists(true);
        menu.HighlightPlaylist(highlighted);
    });
}

std::string PlaylistController::InstrumentKey() const
{
    return std::to_string(InstrumentCatalog::IndexFromName(mInstrumentName));
}

std::unique_ptr<PlaylistFile> PlaylistController::Open(const std::string& name) const
{
    if (!mBrowser->GetModel().HasDatabase())
        throw std::runtime_error("The preset database is not open");
    return std::make_unique<PlaylistFile>(name, mInstrumentName, mBrowser, nullptr, mLocalPlaylists, false);
}

std::string PlaylistController::NameError(const std::string& name)
{
    const int code = PresetNameRule::ValidateName(name);
    if (code != 0)
        return PresetNameRule::GetNameErrorMessage(kPlaylistWord, code);
    if (!PlaylistFile::IsSafeName(name))
        return std::string("This ") + kPlaylistWord + " name cannot contain \"/\", \"\\\" or control characters.";
    return std::string();
}

bool PlaylistController::PlaylistExists(const std::string& name) const
{
    return mBrowser->GetModel().HasDatabase() &&
           !mBrowser->GetModel().TagRows().GetPlaylistKey(name, InstrumentKey()).empty();
}

std::vector<std::pair<std::string, std::int32_t>> PlaylistController::LoadPlaylists() const
{
    std::vector<std::pair<std::string, std::int32_t>> playlists;
    if (!mBrowser->GetModel().HasDatabase())
        return playlists;
    TextRows rows;
    mBrowser->GetModel().GetDatabase().ExecuteBound(
        "SELECT name, idx FROM Playlists_V2 WHERE instrument_key = ? ORDER BY idx", {InstrumentKey()}, ReadTextRows,
        &rows);
    for (const auto& row : rows)
        if (row.size() >= 2)
            playlists.emplace_back(row[0], std::atoi(row[1].c_str()));
    return playlists;
}

std::vector<std::string> PlaylistController::GetPlaylistNames() const
{
    std::vector<std::string> names;
    for (const auto& playlist : LoadPlaylists())
        names.push_back(playlist.first);
    return names;
}

std::vector<std::string> PlaylistController::GetSongNames() const
{
    return mSongs;
}

void PlaylistController::BuildRows()
{
    mRows.clear();
    mSongs.clear();
    if (mCurrentPlaylist.empty() || !mBrowser->GetModel().HasDatabase())
        return;
    Database& database = mBrowser->GetModel().GetDatabase();
    TextRows songs;
    database.ExecuteBound("SELECT s.key_id, s.name FROM Playlist_Songs s JOIN Playlists_V2 p ON s.playlist_key = "
                          "p.key_id WHERE p.name = ? AND p.instrument_key = ? ORDER BY s.idx",
                          {mCurrentPlaylist, InstrumentKey()}, ReadTextRows, &songs);
    for (const auto& song : songs)
    {
        if (song.size() < 2)
            continue;
        mSongs.push_back(song[1]);
        mRows.push_back({true, song[1], std::string(), std::string(), std::string()});
        TextRows presets;
        database.ExecuteBound("SELECT pi.name, pi.file_path, pp.uuid, COALESCE(t.name, '') FROM Playlist_Presets pp "
                              "JOIN Preset_Id pi ON pi.key_id = pp.preset_key LEFT JOIN Types_V2 t ON t.key_id = "
                              "pi.type_v2 WHERE pp.song_key = ? ORDER BY pp.idx",
                              {static_cast<std::int64_t>(std::atoll(song[0].c_str()))}, ReadTextRows, &presets);
        for (const auto& preset : presets)
            if (preset.size() >= 4)
                mRows.push_back({false, preset[0], preset[1], preset[2], preset[3]});
    }
}

bool PlaylistController::SelectItemByUuid(const std::string& uuid)
{
    if (uuid.empty())
        return false;
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (!mRows[i].song && mRows[i].uuid == uuid)
        {
            SelectEntry(static_cast<std::int32_t>(i), false);
            return true;
        }
    return false;
}

bool PlaylistController::SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly)
{
    std::int32_t songs = -1;
    for (std::size_t heading = 0; heading < mRows.size(); ++heading)
    {
        if (!mRows[heading].song || ++songs != song)
            continue;
        const std::size_t index = heading + 1 + static_cast<std::size_t>(std::max(preset, 0));
        if (index >= mRows.size() || mRows[index].song)
            return false;
        SelectEntry(static_cast<std::int32_t>(index), !positionOnly);
        return true;
    }
    return false;
}

bool PlaylistController::LoadEntry(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(mRows.size()) || mLoadingEntry)
        return false;
    // A preset that cannot be loaded leaves the position as it was; the load may have changed
    // the rows meanwhile.
    if (!mRows[static_cast<std::size_t>(index)].song)
    {
        mLoadingEntry = true;
        bool loaded = false;
        try
        {
            loaded = mBrowser->Stepping().LoadPresetFromPath(1, 0, mRows[static_cast<std::size_t>(index)].path, 2);
        }
        catch (...)
        {
            mLoadingEntry = false;
            throw;
        }
        mLoadingEntry = false;
        if (!loaded)
            return false;
    }
    if (index >= static_cast<std::int32_t>(mRows.size()))
        return false;
    MarkEntry(index);
    return true;
}

void PlaylistController::SelectEntry(std::int32_t index, bool load)
{
    if (load)
        LoadEntry(index);
    else
        MarkEntry(index);
}

void PlaylistController::MarkEntry(std::int32_t index)
{
    if (index == -1)
    {
        // A preset from elsewhere: the playlist no longer names what is loaded.
        mPosition = -1;
        mCurrentUuid.clear();
        return;
    }
    if (index < 0 || index >= static_cast<std::int32_t>(mRows.size()))
        return;
    mCursor = index;
    const bool preset = !mRows[static_cast<std::size_t>(index)].song;
    if (preset)
    {
        mPosition = index;
        mCurrentUuid = mRows[static_cast<std::size_t>(index)].uuid;
    }
    std::int32_t song = -1;
    for (std::int32_t i = 0; i <= index; ++i)
        if (mRows[static_cast<std::size_t>(i)].song)
            ++song;
    mSelectedSong = song;
    NotifyViews([preset, index](IView& view) {
        if (preset)
            view.SetCurrentIndex(index);
        view.SetSelectedIndex(index);
        view.AutoScrollToIndex(index);
    });
}

void PlaylistController::SetPlaylist(const std::string& name)
{
    if (name.empty())
    {
        mCurrentPlaylist.clear();
        mRows.clear();
        mSongs.clear();
        mPosition = mCursor = mSelectedSong = -1;
        NotifyViews([](IView& view) { view.UpdateContent(); });
        return;
    }
    OpenPlaylist(name);
}

bool PlaylistController::OpenPlaylist(const std::string& name)
{
    if (!PlaylistExists(name))
        return false;
    if (name != mCurrentPlaylist)
        mPosition = mCursor = -1;
    mCurrentPlaylist = name;
    BuildRows();
    mSelectedSong = mSongs.empty() ? -1 : 0;
    NotifyViews([](IView& view) { view.UpdateContent(); });
    PostToMenu([](IMenu& menu) {
        menu.RefreshPlaylists(false);
        menu.ShowCurrentPlaylist();
    });
    if (!mCurrentUuid.empty())
        SelectItemByUuid(mCurrentUuid);
    return true;
}

void PlaylistController::OnPlaylistModified(const std::string& name)
{
    mBrowser->GetModel().TagRows().TouchPlaylist(name);
    if (name != mCurrentPlaylist)
        return;
    const std::int32_t position = mPosition;
    BuildRows();
    NotifyViews([](IView& view) { view.UpdateContent(); });
    if (!SelectItemByUuid(mCurrentUuid))
        mPosition = position < static_cast<std::int32_t>(mRows.size()) ? position : -1;
}

void PlaylistController::SelectFirstPreset()
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (!mRows[i].song)
            return SelectEntry(static_cast<std::int32_t>(i), false);
}

bool PlaylistController::SelectAdjacentSong(std::int32_t direction)
{
    const auto songs = static_cast<std::int32_t>(mSongs.size());
    if (songs < 2)
        return false;
    // The songs' heading rows, and the song of the current position.
    std::vector<std::size_t> headings;
    std::int32_t from = -1;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        if (mRows[i].song)
            headings.push_back(i);
        if (static_cast<std::int32_t>(i) == mPosition)
            from = static_cast<std::int32_t>(headings.size()) - 1;
    }
    const auto hasPresets = [this, &headings](std::int32_t song) {
        const std::size_t first = headings[static_cast<std::size_t>(song)] + 1;
        return first < mRows.size() && !mRows[first].song;
    };
    const std::int32_t step = direction >= 0 ? 1 : -1;
    const auto wrap = [songs](std::int32_t song) { return song >= songs ? 0 : song < 0 ? songs - 1 : song; };
    // Around the playlist from the current song, passing the songs without presets.
    std::int32_t song = wrap(from + step);
    for (std::int32_t tried = 1; !hasPresets(song); ++tried)
    {
        song = wrap(song + step);
        if (song == from || tried >= songs)
            return false;
    }
    return LoadEntry(static_cast<std::int32_t>(headings[static_cast<std::size_t>(song)]) + 1);
}

void PlaylistController::HighlightEntry(std::int32_t row)
{
    mCursor = row;
    std::int32_t song = -1;
    for (std::int32_t i = 0; i <= row && i < static_cast<std::int32_t>(mRows.size()); ++i)
        if (mRows[static_cast<std::size_t>(i)].song)
            ++song;
    mSelectedSong = row < 0 ? -1 : song;
    const auto count = static_cast<std::int32_t>(mRows.size());
    NotifyViews([row, count](IView& view) {
        view.SetSelectedIndex(row);
        if (row >= 0 && row <= count)
            view.AutoScrollToIndex(row);
    });
}

std::int32_t PlaylistController::AdjacentSongTarget(std::int32_t step, bool toFirstPreset) const
{
    const auto count = static_cast<std::int32_t>(mRows.size());
    const std::string name = GetCurrentSongName();
    for (std::int32_t i = mCursor + step; i >= 0 && i < count; i += step)
    {
        const Entry& row = mRows[static_cast<std::size_t>(i)];
        if (!row.song || row.name == name)
            continue;
        if (!toFirstPreset)
            return i;
        // A song without presets is passed over.
        if (i + 1 < count && !mRows[static_cast<std::size_t>(i + 1)].song)
            return i + 1;
    }
    return -1;
}

void PlaylistController::SelectNextSong(bool toFirstPreset)
{
    const auto count = static_cast<std::int32_t>(mRows.size());
    std::int32_t lastHeading = -1;
    for (std::int32_t i = 0; i < count; ++i)
        if (mRows[static_cast<std::size_t>(i)].song)
            lastHeading = i;
    if (count == 0 || mCursor >= lastHeading)
        return;
    const std::int32_t target = AdjacentSongTarget(1, toFirstPreset);
    if (target >= 0 || !toFirstPreset)
        HighlightEntry(target);
}

void PlaylistController::SelectPriorSong(bool toFirstPreset)
{
    if (mCursor < 2 || mCursor > static_cast<std::int32_t>(mRows.size()))
        return;
    HighlightEntry(AdjacentSongTarget(-1, toFirstPreset));
}

bool PlaylistController::SetSongCursor(std::int32_t song)
{
    if (song < -1 || song >= static_cast<std::int32_t>(mSongs.size()))
        return false;
    mSongCursor = song;
    return true;
}

bool PlaylistController::LoadPresetAtSongCursor(std::int32_t presetNumber)
{
    const auto songs = static_cast<std::int32_t>(mSongs.size());
    if (presetNumber < 0 || mSongCursor >= songs)
        return false;
    if (mSongCursor == -1)
        mSongCursor = 0;
    // From the cursor's heading, counting presets only: each heading passed on the way adds a row.
    std::vector<std::int32_t> headings;
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].song)
            headings.push_back(static_cast<std::int32_t>(i));
    if (mSongCursor < 0 || mSongCursor >= static_cast<std::int32_t>(headings.size()))
        return false;
    const std::int32_t start = headings[static_cast<std::size_t>(mSongCursor)];
    std::int32_t target = presetNumber + start;
    std::int32_t passed = 0;
    for (const std::int32_t heading : headings)
        if (heading >= start && heading <= target)
            target = presetNumber + start + ++passed;
    if (target >= static_cast<std::int32_t>(mRows.size()))
        return false;
    return LoadEntry(target);
}

std::string PlaylistController::GetCurrentSongName() const
{
    if (mSelectedSong < 0 || mSelectedSong >= static_cast<std::int32_t>(mSongs.size()))
        return std::string();
    return mSongs[static_cast<std::size_t>(mSelectedSong)];
}

std::string PlaylistController::GetItemDisplayName(std::int32_t entry, bool withNumber) const
{
    if (entry < 0 || entry >= static_cast<std::int32_t>(mRows.size()))
        return std::string();
    const Entry& row = mRows[static_cast<std::size_t>(entry)];
    if (row.song)
        return row.name;
    // The loaded entry is marked while it is the highlighted one too: before its number
    // ("3 *Pad"), before everything on the "Pocora 3" ("*3 Pad"), not at all on the
    // essential edition's screen ("3 Pad").
    const IOutputHWManager* hardware = mBrowser->Hardware().GetOutputHWManager();
    const std::string model = hardware != nullptr ? hardware->GetControllerModel() : std::string();
    const bool pocora = model == "Pocora 3";
    const bool essential = model == "Talvex Essential mk3";
    const bool marked = mPosition == mCursor;
    std::string text = marked && pocora ? "*" : "";
    if (withNumber)
    {
        std::int32_t number = 0;
        for (std::int32_t i = entry; i >= 0 && !mRows[static_cast<std::size_t>(i)].song; --i)
            ++number;
        text += std::to_string(number) + " ";
        if (marked && !pocora && !essential)
            text += "*";
    }
    return text + row.name;
}

std::pair<std::string, std::string> IPlaylistController::GetCurrentSongAndPreset() const
{
    const std::vector<Entry> rows = GetEntries();
    const std::int32_t position = GetCurrentPosition();
    if (position < 0 || position >= static_cast<std::int32_t>(rows.size()))
        return {};
    // The song heading at or before the position.
    std::int32_t heading = position;
    while (heading >= 0 && !rows[static_cast<std::size_t>(heading)].song)
        --heading;
    if (heading < 0)
        return {};
    const Entry& entry = rows[static_cast<std::size_t>(position)];
    return {rows[static_cast<std::size_t>(heading)].name, entry.song ? std::string("No preset") : entry.name};
}

std::pair<std::string, std::string> IPlaylistController::GetHardwareTexts(bool notLoaded, bool selectedEntry) const
{
    const std::vector<Entry> rows = GetEntries();
    const auto entryText = [this, &rows](std::int32_t row) {
        if (row < 0 || row >= static_cast<std::int32_t>(rows.size()) || rows[static_cast<std::size_t>(row)].song)
            return std::string();
        return GetItemDisplayName(row, true);
    };
    if (notLoaded)
        return {GetCurrentSongName(), entryText(GetCursor())};
    const auto [song, preset] = GetCurrentSongAndPreset();
    return {song, selectedEntry ? entryText(GetCurrentPosition()) : preset};
}

void PlaylistController::ExitPlaylists()
{
    mCurrentPlaylist.clear();
    mRows.clear();
    mSongs.clear();
    mPosition = mCursor = mSelectedSong = -1;
    mLive = false;
    mPlaylistOpen = false;
    PostToMenu([](IMenu& menu) { menu.RefreshPlaylists(false); });
}

std::string PlaylistController::MakeUniquePlaylistName() const
{
    for (int n = 1;; ++n)
    {
        const std::string candidate = std::string(kPlaylistWord) + " " + std::to_string(n);
        if (!PlaylistExists(candidate))
            return candidate;
    }
}

std::string PlaylistController::MakeUniqueSongName(const std::string& playlist) const
{
    for (int n = 1;; ++n)
    {
        const std::string candidate = std::string(kSongWord) + " " + std::to_string(n);
        if (!mBrowser->GetModel().TagRows().SongExists(playlist, InstrumentKey(), candidate))
            return candidate;
    }
}

bool PlaylistController::CreatePlaylist(std::string& name, std::string& error, bool makeUnique,
                                        const std::vector<std::string>& presets)
{
    error = NameError(name);
    if (!error.empty())
        return false;
    if (PlaylistExists(name))
    {
        if (!makeUnique)
        {
            error = PresetNameRule::GetNameErrorMessage(kPlaylistWord, PresetNameRule::kNameExists);
            return false;
        }
        std::string candidate;
        for (int n = 1; candidate.empty() || PlaylistExists(candidate); ++n)
            candidate = name + " (" + std::to_string(n) + ")";
        name = candidate;
    }
    try
    {
        mBrowser->RecordUsageEvent("Playlist", "Add", name);
        const std::unique_ptr<PlaylistFile> file = Open(name);
        if (!file->IsUsable())
        {
            error = "This " + std::string(kPlaylistWord) + " cannot be written in the playlists folder.";
            return false;
        }
        for (const std::string& preset : presets)
            file->AddPresetToLastSong(preset, MakeUniqueSongName(name));
        file->Save(true);
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        QUILVANE_LOG_AT("playlists", CLog::kError, "CreatePlaylist", "[PlaylistController::CreatePlaylist] ", error);
        return false;
    }
    ReloadPlaylists();
    return true;
}

bool PlaylistController::RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error)
{
    if (oldName != newName)
    {
        if (!PlaylistExists(oldName))
            return error = "This playlist does not exist", false;
        if (PlaylistExists(newName))
            return error = "This playlist already exists", false;
        if (error = NameError(newName); !error.empty())
            return false;
    }
    try
    {
        const std::unique_ptr<PlaylistFile> file = Open(oldName);
        file->Rename(newName);
        file->Save(false);
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        QUILVANE_LOG_AT("playlists", CLog::kError, "RenamePlaylist", "[PlaylistController::RenamePlaylist] ", error);
        return false;
    }
    mBrowser->GetModel().TagRows().TouchPlaylist(newName);
    ReloadPlaylists();
    if (oldName == mCurrentPlaylist)
    {
        mCurrentPlaylist.clear();
        OpenPlaylist(newName);
    }
    return true;
}

bool PlaylistController::DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error)
{
    if (source == newName)
        return error = "You must select a different name", false;
    if (!PlaylistExists(source))
        return error = "This playlist you try to duplicate does not exist", false;
    if (PlaylistExists(newName))
        return error = "This playlist already exists", false;
    if (error = NameError(newName); !error.empty())
        return false;
    try
    {
        const std::unique_ptr<PlaylistFile> copy = Open(source)->Duplicate(newName);
        copy->Save(true);
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        QUILVANE_LOG_AT("playlists", CLog::kError, "DuplicatePlaylist", "[PlaylistController::DuplicatePlaylist] ",
                        error);
        return false;
    }
    ReloadPlaylists();
    OpenPlaylist(newName);
    return true;
}

bool PlaylistController::DeletePlaylist(const std::string& name)
{
    const auto playlists = LoadPlaylists();
    const auto found = std::find_if(playlists.begin(), playlists.end(),
                                    [&name](const auto& playlist) { return playlist.first == name; });
    if (found == playlists.end())
        QUILVANE_LOG_AT("playlists", CLog::kError, "GetPlaylist",
                        "[PlaylistController] Error : GetPlaylist() called with argument ", name,
                        " which does not exist.");
    if (found == playlists.end() || (name.empty() && found->second == -1))
    {
        QUILVANE_LOG_AT("playlists", CLog::kWarning, "DeletePlaylist", "Error: The playlist ", name, " does not exist");
        return false;
    }
    const std::int32_t deletedIdx = found->second;
    try
    {
        if (name.empty())
        {
            // A damaged list: a row without a name. Its rows go, and the file such a playlist
            // would have been written to, directly in the playlists folder.
            QUILVANE_LOG_AT("playlists", CLog::kWarning, "DeletePlaylist",
                            "Cleaning an empty playlist. That should not be possible.");
            mBrowser->GetModel().TagRows().DeletePlaylist(
                mBrowser->GetModel().TagRows().GetPlaylistKey(name, InstrumentKey()));
            RemoveNamelessPlaylistFile();
        }
        else if (const std::unique_ptr<PlaylistFile> file = Open(name); file->IsUsable())
            file->DeleteFiles();
        else // Its folder is not one of the playlists folder's own: only its rows go.
            mBrowser->GetModel().TagRows().DeletePlaylist(
                mBrowser->GetModel().TagRows().GetPlaylistKey(name, InstrumentKey()));
    }
    catch (const std::exception& failure)
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "DeletePlaylist", "[PlaylistController::DeletePlaylist] ",
                        failure.what());
        return false;
    }
    if (name == mCurrentPlaylist)
        SetPlaylist(std::string());
    for (const auto& [other, idx] : LoadPlaylists())
    {
        if (idx <= deletedIdx)
            continue;
        const std::unique_ptr<PlaylistFile> file = Open(other);
        file->GetData().idx = idx - 1;
        mBrowser->GetModel().TagRows().SetPlaylistIndex(file->GetPlaylistKey(), idx - 1);
        file->Save(false);
    }
    ReloadPlaylists();
    return true;
}

void PlaylistController::RemoveNamelessPlaylistFile() const
{
    if (!PlaylistFile::IsSafeName(mInstrumentName))
        return;
    const fs::path path = fs::path(mBrowser->GetPresetsFolder()) / mInstrumentName / "Playlists" / ".json";
    std::error_code error;
    // Only a file (or a link, which alone goes): never a folder or a special file.
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (!error && (type == fs::file_type::regular || type == fs::file_type::symlink) && !fs::remove(path, error))
        QUILVANE_LOG_AT("playlists", CLog::kWarning, "DeletePlaylist", "Could not remove ", path.string(), ": ",
                        error.message());
}

void PlaylistController::RecordUsageEvent(const std::string& category, const std::string& action,
                                          const std::string& value)
{
    mBrowser->RecordUsageEvent(category, action, value);
}

void PlaylistController::AddPresetsToPlaylist(const std::vector<std::string>& paths, const std::string& playlist)
{
    if (paths.empty() || !PlaylistExists(playlist))
        return;
    try
    {
        const std::unique_ptr<PlaylistFile> file = Open(playlist);
        for (const std::string& path : paths)
            file->AddPresetToLastSong(path, MakeUniqueSongName(playlist));
        file->Save(true);
    }
    catch (const std::exception& failure)
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "AddPresetsToPlaylist",
                        "[PlaylistController::AddPresetsToPlaylist] ", failure.what());
    }
    OnPlaylistModified(playlist);
}

void PlaylistController::SaveImportedPlaylists(const LegacyProjects& projects)
{
    PresetBrowserController* browser = mBrowser->AsController();
    for (const auto& [project, playlists] : projects)
    {
        const std::unique_ptr<PlaylistFile> file = Open(project);
        if (!file->IsUsable())
            continue;
        for (const LegacyPlaylistInfo& playlist : playlists)
        {
            std::vector<std::pair<std::string, std::string>> presets;
            for (const LegacyPresetInfo& preset : playlist.presets)
            {
                if (!file->Holds(preset.path))
                    continue;
                presets.emplace_back(preset.id, preset.path);
                PresetData record;
                if (browser != nullptr && mBrowser->GetModel().GetPresetKeyFromPath(preset.path).empty() &&
                    ReadPresetFile(record, boost::filesystem::path(preset.path), 0))
                    browser->Fill().AddPresetData(record.id, preset.path, 0, true);
            }
            file->AddExistingPresets(playlist.name, presets);
        }
        file->Save(true);
    }
}

void PlaylistController::RemoveMissingPlaylists()
{
    if (!mBrowser->GetModel().HasDatabase())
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
        if (fs::exists(PlaylistFile::PathOf(mBrowser->GetPresetsFolder(), folder, name), error) || error)
            continue;
        CLog::LogParts("playlists", CLog::kInfo, "The playlist file of ", name, " is gone: its rows are deleted");
        model.TagRows().DeletePlaylist(key);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
