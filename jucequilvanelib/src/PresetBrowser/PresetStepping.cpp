// The current preset among the result rows, the load requests, and stepping
// through the rows or the live playlist.

#include "PresetBrowser/PresetStepping.h"

#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/CategoryBrowsing.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"

#include "CLog.h"
#include "CTiming.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSteppingCategory = "preset";
constexpr const char* kSteppingTimingCategory = "timing";

bool IsPresetEntry(const std::vector<IPlaylistController::Entry>& entries, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < entries.size() &&
           !entries[static_cast<std::size_t>(index)].song;
}

/** The nearest preset entry from `from` in the direction; -1 when none. */
std::int32_t NextPresetEntry(const std::vector<IPlaylistController::Entry>& entries, std::int32_t from,
                             std::int32_t direction)
{
    for (std::int32_t i = from + direction; i >= 0 && static_cast<std::size_t>(i) < entries.size(); i += direction)
        if (IsPresetEntry(entries, i))
            return i;
    return -1;
}
/** Moves through the playlist's entries from its position, passing songs, and selects the
    first preset entry found. */
void StepPlaylist(IPlaylistController& playlist, std::int32_t direction)
{
    const auto entries = playlist.GetEntries();
    for (std::int32_t i = playlist.GetCurrentPosition() + direction;
         i >= 0 && static_cast<std::size_t>(i) < entries.size(); i += direction)
    {
        if (!entries[static_cast<std::size_t>(i)].song)
        {
            playlist.SelectEntry(i, true);
            return;
        }
    }
}
} // namespace

PresetStepping::PresetStepping(IPresetSteppingHost& host, PresetBrowserModel& model, BrowserViewState& view,
                               CategoryBrowsing& browsing, const std::string& presetsFolder,
                               const std::int32_t& instrumentKey)
    : mHost(host), mModel(model), mView(view), mBrowsing(browsing), mPresetsFolder(presetsFolder),
      mInstrumentKey(instrumentKey)
{
}

// ---------------------------------------------------------------------------
// The current preset

void PresetStepping::SetCurrentPreset(const PresetDataId& id, const std::string& path, std::int32_t row)
{
    if (!path.empty())
    {
        if (id.instrumentIndex == 0)
            return;
        mModel.mCurrentId = id;
        mModel.mCurrentPath = path;
        mModel.mCurrentRow = row;
        mModel.mPendingRow = -1;
        return;
    }
    mModel.mCurrentId = PresetDataId();
    mModel.mCurrentPath.clear();
    mModel.mCurrentRow = -1;
}

std::vector<std::string> PresetStepping::GetPresetPathsFromRows(const std::vector<std::int32_t>& rows) const
{
    std::vector<std::string> paths;
    for (const std::int32_t row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < mModel.mRows.size())
            paths.push_back(mModel.mRows[static_cast<std::size_t>(row)].mFilePath);
    return paths;
}

bool PresetStepping::SelectPresetByPath(const std::string& path)
{
    const auto& rows = mModel.mRows;
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&path](const auto& row) { return row.mFilePath == path; });
    if (found == rows.end())
    {
        ResetCurrentPresetSelection();
        return false;
    }
    const auto index = static_cast<std::int32_t>(found - rows.begin());
    SetCurrentPreset(found->mId, found->mFilePath, index);
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->SelectRow(index, mHost.KeepsSelectionVisible());
    return true;
}

void PresetStepping::ResetCurrentPresetSelection()
{
    mModel.mCurrentId = PresetDataId();
    mModel.mCurrentPath.clear();
    mModel.mCurrentRow = -1;
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->RefreshHeaderCount(mView.GetBrowserView()->GetSelectedRows().size(),
                                                   mModel.mRows.size());
}

PresetDataId PresetStepping::GetLoadedPresetId() const
{
    return mHost.GetPresetManager() != nullptr ? mHost.GetPresetManager()->GetCurrentPresetIdentity().id
                                               : PresetDataId();
}

// ---------------------------------------------------------------------------
// Loading

bool PresetStepping::LoadPresetAtIndex(std::int32_t index)
{
    const auto& rows = mModel.mRows;
    if (index < 0 || rows.empty() || static_cast<std::size_t>(index) >= rows.size() ||
        rows[static_cast<std::size_t>(index)].mFilePath.empty())
        return false;
    const PresetBrowserModel::ResultRow row = rows[static_cast<std::size_t>(index)];
    SetCurrentPreset(row.mId, row.mFilePath, index);
    if (mHost.GetPresetManager() == nullptr)
        return false;
    mHost.GetPresetManager()->NotifyBeforePresetStep();
    PresetToLoadInfo request;
    request.mPath = mModel.mCurrentPath;
    request.mSlot = 0;
    request.mInstrumentIndex = static_cast<std::uint32_t>(mInstrumentKey);
    request.mReadOptions = PresetToLoadInfo::kReconcileWithFile;
    request.mNotifyListeners = false;
    request.mAsync = 1;
    if (mHost.GetPlaylistController() != nullptr)
        mHost.GetPlaylistController()->SelectEntry(-1, false);
    mHost.OnPreLoadPreset(request.mPath);
    mHost.GetPresetManager()->RequestPresetLoad(request);
    if (mHost.GetPlaylistController() != nullptr)
        mHost.GetPlaylistController()->SelectEntry(-1, false);
    return true;
}

bool PresetStepping::LoadPresetFromPath(std::int32_t secondOption, std::int32_t playlistOption, const std::string& path,
                                        std::int32_t loadMode)
{
    if (playlistOption == 0 && path.empty())
        return false;
    CTiming timing("LoadPresetFromPath", kSteppingTimingCategory, CLog::kInfo);
    if (mHost.IsPresetInfoJustEdited())
    {
        CLog::LogParts(kSteppingCategory, CLog::kWarning,
                       "Do not load the preset when we changed its info through the info panel");
        return false;
    }
    std::string resolved = path;
    std::error_code error;
    if (!resolved.empty() && !fs::exists(resolved, error))
    {
        std::string root = mHost.GetPresetManagerFolder();
        if (root.empty())
            root = mPresetsFolder;
        resolved = (fs::path(root) / resolved).string();
    }
    if (mHost.GetPresetManager() == nullptr)
        return false;
    PresetToLoadInfo request;
    request.mPath = resolved;
    request.mSlot = playlistOption;
    request.mInstrumentIndex = static_cast<std::uint32_t>(mInstrumentKey);
    request.mReadOptions = loadMode & ~2;
    request.mNotifyListeners = false;
    request.mAsync = secondOption;
    if (playlistOption == 0 && mHost.GetPlaylistController() != nullptr)
        mHost.GetPlaylistController()->SelectEntry(-1, false);
    mHost.OnPreLoadPreset(resolved);
    mHost.GetPresetManager()->RequestPresetLoad(request);
    return true;
}

void PresetStepping::NotifyPresetLoaded(bool skip)
{
    CTiming timing("NotifyPresetLoaded", kSteppingTimingCategory, CLog::kInfo);
    if (!skip && mHost.GetPresetManager() != nullptr)
    {
        const std::string path =
            PresetBrowserModel::NormalizePath(mHost.GetPresetManager()->GetPresetLoader().GetLastLoadedPath());
        const PresetDataId loaded = mHost.GetPresetManager()->GetCurrentPresetData().id;
        if (loaded.playlistPreset != 0)
        {
            ResetCurrentPresetSelection();
            mModel.mLoadedEntryIndex = -1;
        }
        else
        {
            const auto& rows = mModel.mRows;
            const auto found = std::find_if(rows.begin(), rows.end(), [&path](const auto& row) {
                return PresetBrowserModel::NormalizePath(row.mFilePath) == path;
            });
            if (found == rows.end())
                ResetCurrentPresetSelection();
            else
                SetCurrentPreset(loaded, found->mFilePath, static_cast<std::int32_t>(found - rows.begin()));
            const auto& entries = mModel.mNamedPresetPaths;
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&path](const auto& named) { return named.second == path; });
            mModel.mLoadedEntryIndex = entry == entries.end() ? -1 : static_cast<std::int32_t>(entry - entries.begin());
        }
    }
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->OnPresetChanged();
    if (mView.GetToolbar() != nullptr)
    {
        mView.GetToolbar()->SetLikeButton(GetLoadedPresetId().isFavorite);
        mView.GetToolbar()->OnPresetChanged();
    }
}

// ---------------------------------------------------------------------------
// Stepping

PresetDataId PresetStepping::BrowseStep(std::int32_t steps, float fraction)
{
    if (mHost.IsPlaylistLive())
    {
        IPlaylistController& playlist = *mHost.GetPlaylistController();
        const auto entries = playlist.GetEntries();
        const std::int32_t position = playlist.GetCurrentPosition();
        if (steps == 0)
        {
            if (!IsPresetEntry(entries, position))
                playlist.SelectFirstPreset();
        }
        else
        {
            const std::int32_t next = NextPresetEntry(entries, position, steps < 0 ? -1 : 1);
            if (next >= 0)
                playlist.SelectEntry(next, false);
        }
        mView.Announce(playlist.GetItemDisplayName(playlist.GetCurrentPosition(), true));
        return GetBrowsedPresetId();
    }
    steps = mBrowsing.AccumulateEncoder(steps, fraction);
    std::int32_t start = mModel.mPendingRow;
    if (start < 0)
        start = std::max(mModel.FindRowIndex(mModel.mCurrentId, mModel.mCurrentRow), 0);
    const auto count = static_cast<std::int32_t>(mModel.mRows.size());
    if (count == 0)
        return PresetDataId();
    PresetDataId browsed;
    std::int32_t position = start;
    for (std::int32_t attempt = 0; attempt <= count; ++attempt)
    {
        position = (((position + steps) % count) + count) % count;
        mModel.mPendingRow = position;
        browsed = mModel.mRows[static_cast<std::size_t>(position)].mId;
        if (browsed.instrumentIndex != 0 || steps == 0)
            break;
    }
    if (mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->UpdateFocusState();
        mView.GetBrowserView()->HighlightRow(mModel.mPendingRow, mBrowsing.GetEncoderRemainder());
        if (mHost.GetPresetManager() != nullptr)
            mHost.GetPresetManager()->SetBrowseFeedback(1.0f);
        if (mView.GetToolbar() != nullptr)
            mView.GetToolbar()->OnBrowse();
    }
    if (mModel.mPendingRow != start)
        mHost.OnBrowseMoved();
    return browsed;
}

PresetDataId PresetStepping::ReturnToCurrentPreset(bool refreshView)
{
    const std::int32_t browsed = mModel.mPendingRow;
    if (mBrowsing.IsHardwareFilterBrowsing())
        mBrowsing.ExitCategoryBrowsing(false);
    mBrowsing.ResetEncoderRemainder();
    mModel.mPendingRow = browsed;
    const PresetDataId id = GetBrowsedPresetId();
    if (browsed >= 0 && !mHost.IsPlaylistLive())
        LoadSelectedPreset();
    mModel.mPendingRow = -1;
    if (refreshView && mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->OnBrowseUpdate();
    return id;
}

PresetDataId PresetStepping::GetBrowsedPresetId()
{
    if (mHost.IsPlaylistLive())
    {
        const auto entries = mHost.GetPlaylistController()->GetEntries();
        const std::int32_t position = mHost.GetPlaylistController()->GetCurrentPosition();
        PresetDataId id;
        if (position > 0 && static_cast<std::size_t>(position) < entries.size())
        {
            id.name = entries[static_cast<std::size_t>(position)].name;
            id.instrumentIndex = mInstrumentKey;
        }
        return id;
    }
    std::int32_t row = mModel.mPendingRow;
    if (row < 0)
        row = std::max(mModel.FindRowIndex(mModel.mCurrentId, mModel.mCurrentRow), 0);
    if (static_cast<std::size_t>(row) < mModel.mRows.size())
        return mModel.mRows[static_cast<std::size_t>(row)].mId;
    return PresetDataId();
}

void PresetStepping::LoadSelectedPreset()
{
    if (mHost.IsPlaylistLive())
    {
        const auto entries = mHost.GetPlaylistController()->GetEntries();
        const std::int32_t position = mHost.GetPlaylistController()->GetCurrentPosition();
        if (IsPresetEntry(entries, position))
            mHost.GetPlaylistController()->SelectEntry(position, true);
        return;
    }
    try
    {
        const std::int32_t pending = mModel.mPendingRow;
        if (pending == -1)
        {
            if (mModel.mCurrentRow != -1)
                LoadPresetAtIndex(mModel.mCurrentRow);
        }
        else if (pending >= 0 && static_cast<std::size_t>(pending) < mModel.mRows.size())
        {
            const PresetBrowserModel::ResultRow row = mModel.mRows[static_cast<std::size_t>(pending)];
            SetCurrentPreset(row.mId, row.mFilePath, pending);
            mModel.mPendingRow = -1;
            LoadPresetAtIndex(pending);
        }
        else
            mModel.mPendingRow = -1;
        if (mView.GetBrowserView() != nullptr && !mLoadingFirstRow)
            mView.GetBrowserView()->OnBrowseUpdate();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kSteppingCategory, CLog::kError, "Error during preset loading ! ", error.what());
        if (mHost.GetPresetManager() != nullptr)
            mHost.GetPresetManager()->SetPresetLoading(false, 0);
    }
    catch (...)
    {
        CLog::LogParts(kSteppingCategory, CLog::kError, "Error during preset loading !");
        if (mHost.GetPresetManager() != nullptr)
            mHost.GetPresetManager()->SetPresetLoading(false, 0);
    }
}

void PresetStepping::BrowseAndLoad(std::int32_t steps)
{
    mBrowsing.ResetEncoderRemainder();
    BrowseStep(steps, 0.0f);
    LoadSelectedPreset();
}

void PresetStepping::BrowseToFirstIfNone()
{
    if (mHost.IsPlaylistLive())
    {
        mHost.GetPlaylistController()->SelectFirstPreset();
        return;
    }
    if (mModel.mCurrentRow < 0 && !mModel.mRows.empty())
    {
        mModel.mPendingRow = 0;
        BrowseStep(0, 0.0f);
    }
}

void PresetStepping::HighlightFirstResult()
{
    if (mModel.mRows.empty())
        return;
    // Busy while the first row moves, as for a first-row load.
    mLoadingFirstRow = true;
    mModel.mPendingRow = 0;
    BrowseStep(0, 0.0f);
    mLoadingFirstRow = false;
}

void PresetStepping::LoadFirstResultRow()
{
    if (mModel.mRows.empty())
        return;
    mLoadingFirstRow = true;
    mModel.mPendingRow = 0;
    LoadSelectedPreset();
    mLoadingFirstRow = false;
}

std::int32_t PresetStepping::SelectNextPreset(bool wrap)
{
    if (mHost.IsPlaylistLive())
    {
        StepPlaylist(*mHost.GetPlaylistController(), 1);
        return -1;
    }
    const auto& rows = mModel.mRows;
    const auto count = static_cast<std::int32_t>(rows.size());
    const auto makeCurrentFrom = [this, &rows, count](std::int32_t from) {
        for (std::int32_t i = from; i < count; ++i)
        {
            const auto& row = rows[static_cast<std::size_t>(i)];
            if (!row.mFilePath.empty())
            {
                SetCurrentPreset(row.mId, row.mFilePath, i);
                return;
            }
        }
    };
    const std::int32_t current =
        mModel.mCurrentId.name.empty() ? -1 : mModel.FindRowIndex(mModel.mCurrentId, mModel.mCurrentRow);
    if (mModel.mCurrentId.name.empty() || current < 0)
    {
        if (count == 0)
            return -1;
        makeCurrentFrom(0);
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->SelectRow(0, mHost.KeepsSelectionVisible());
        return 0;
    }
    std::int32_t next = current + 1;
    if (next == count && wrap)
        next = 0;
    if (next >= count)
        return -1;
    makeCurrentFrom(next);
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->SelectRow(next, mHost.KeepsSelectionVisible());
    return mModel.mCurrentRow;
}

std::int32_t PresetStepping::SelectPreviousPreset(bool wrap)
{
    if (mHost.IsPlaylistLive())
    {
        StepPlaylist(*mHost.GetPlaylistController(), -1);
        return -1;
    }
    const auto& rows = mModel.mRows;
    const auto count = static_cast<std::int32_t>(rows.size());
    const auto makeFirstCurrent = [this, &rows]() {
        if (!rows.front().mFilePath.empty())
            SetCurrentPreset(rows.front().mId, rows.front().mFilePath, 0);
    };
    if (mModel.mCurrentId.name.empty())
    {
        if (count == 0)
            return -1;
        makeFirstCurrent();
        return 0;
    }
    std::int32_t current = mModel.FindRowIndex(mModel.mCurrentId, mModel.mCurrentRow);
    if (current < 0)
    {
        if (count == 0)
            return -1;
        makeFirstCurrent();
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->SelectRow(0, mHost.KeepsSelectionVisible());
        return 0;
    }
    if (current >= count)
        return -1;
    const bool atFirst = current == 0;
    if (atFirst && wrap)
        current = count;
    const std::int32_t previous = current - 1;
    if (current > 0)
    {
        for (std::int32_t i = previous; i >= 0; --i)
        {
            const auto& row = rows[static_cast<std::size_t>(i)];
            if (!row.mFilePath.empty())
            {
                SetCurrentPreset(row.mId, row.mFilePath, i);
                break;
            }
        }
    }
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->SelectRow(previous, mHost.KeepsSelectionVisible());
    return mModel.mCurrentRow;
}
} // namespace Quilvane::JuceQuilvaneLib
