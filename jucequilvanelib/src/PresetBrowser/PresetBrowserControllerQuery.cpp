// The result list: the filter query's runs (PresetFilterQuery's statement) and
// the view they refresh, the current preset and the pending row, stepping
// through the rows and the load requests handed to the preset manager.

#include "PresetBrowser/PresetBrowserController.h"

#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"

#include "CLog.h"
#include "CTiming.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kPresetCategory = "preset";
constexpr const char* kTimingCategory = "timing";
} // namespace

// ---------------------------------------------------------------------------
// The reset

void PresetBrowserController::ResetFilters(bool rerun)
{
    const bool severalSelected = !HasAtMostOneSelectedRow();
    mModel.mSearchText.clear();
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*>{
             &mPacksFilter, &mTypesFilter, &mSubtypesFilter, &mCharacteristicsFilter, &mVariationsFilter,
             &mArtistsFilter, &mDesignersFilter})
        list->SetSelection({}, false);
    if (rerun)
        mBanksFilter.SetSelection({}, false);
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->ClearSearchAndActiveFilters();
    if (rerun)
        RunFilterQuery(true, true);
    if (mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->SelectRow(mModel.mCurrentRow, KeepsSelectionVisible());
        if (severalSelected)
            mView.GetBrowserView()->OnSelectionChanged();
    }
}

bool PresetBrowserController::HasNonTypeFilter() const
{
    return !mPacksFilter.mSelection.empty() || !mSubtypesFilter.mSelection.empty() ||
           !mCharacteristicsFilter.mSelection.empty() || !mVariationsFilter.mSelection.empty() ||
           !mDesignersFilter.mSelection.empty() || !mArtistsFilter.mSelection.empty() || !mModel.mSearchText.empty();
}

bool PresetBrowserController::HasNarrowingFilter() const
{
    return mTypesFilter.mSelection.size() > 1 || HasNonTypeFilter();
}

bool PresetBrowserController::HasAtMostOneSelectedRow() const
{
    return mView.GetBrowserView() == nullptr || mView.GetBrowserView()->GetSelectedRows().size() <= 1;
}

void PresetBrowserController::RestoreResultListPreferences()
{
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->RestoreResultListPreferences();
}

// ---------------------------------------------------------------------------
// The filter query

void PresetBrowserController::RunFilterQuery(bool runQuery, bool revealCurrent)
{
    ++mFilterQueries;
    if (mRunningFilterQuery)
        return;
    mRunningFilterQuery = true;
    const bool severalSelected = !HasAtMostOneSelectedRow();
    if (runQuery)
    {
        CTiming timing("Time to filterPresetList", kTimingCategory, CLog::kInfo);
        if (mFilterQuery.Run())
            UpdateSmartFilledMatchingNames();
    }
    if (mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->RefreshResults(revealCurrent);
        if (severalSelected)
            mView.GetBrowserView()->OnSelectionChanged();
    }
    mRunningFilterQuery = false;
}

// ---------------------------------------------------------------------------
// The current preset

void PresetBrowserController::SetCurrentPreset(const PresetDataId& id, const std::string& path, std::int32_t row)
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

std::vector<std::string> PresetBrowserController::GetPresetPathsFromRows(const std::vector<std::int32_t>& rows) const
{
    std::vector<std::string> paths;
    for (const std::int32_t row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < mModel.mRows.size())
            paths.push_back(mModel.mRows[static_cast<std::size_t>(row)].mFilePath);
    return paths;
}

bool PresetBrowserController::SelectPresetByPath(const std::string& path)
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
        mView.GetBrowserView()->SelectRow(index, KeepsSelectionVisible());
    return true;
}

void PresetBrowserController::ResetCurrentPresetSelection()
{
    mModel.mCurrentId = PresetDataId();
    mModel.mCurrentPath.clear();
    mModel.mCurrentRow = -1;
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->RefreshHeaderCount(mView.GetBrowserView()->GetSelectedRows().size(),
                                                   mModel.mRows.size());
}

PresetDataId PresetBrowserController::GetLoadedPresetId() const
{
    return mPresetManager != nullptr ? mPresetManager->GetCurrentPresetIdentity().id : PresetDataId();
}

std::string PresetBrowserController::GetInstrumentDisplayName(std::int32_t index) const
{
    if (index < 0)
        return std::string();
    const auto catalogIndex = static_cast<std::uint32_t>(index);
    const auto& overrides = InstrumentCatalog::ShortNames();
    const auto found = overrides.find(catalogIndex);
    if (found != overrides.end())
        return found->second;
    return catalogIndex < InstrumentCatalog::kRowCount ? InstrumentCatalog::GetDisplayName(catalogIndex, false)
                                                       : std::string();
}

std::string PresetBrowserController::GetPresetPathForId(const PresetDataId& id) const
{
    std::string root = GetPresetManagerFolder();
    if (root.empty())
        root = mPresetsFolder;
    const fs::path folder = fs::path(root) / InstrumentCatalog::GetDisplayName(
                                                 static_cast<std::uint32_t>(std::max(id.instrumentIndex, 0)), true);
    const auto path = PresetData::GetPresetFilePath(folder.string(), id, id.isFactory);
    return PresetBrowserModel::NormalizePath(path.string());
}

// ---------------------------------------------------------------------------
// Loading

bool PresetBrowserController::LoadPresetAtIndex(std::int32_t index)
{
    const auto& rows = mModel.mRows;
    if (index < 0 || rows.empty() || static_cast<std::size_t>(index) >= rows.size() ||
        rows[static_cast<std::size_t>(index)].mFilePath.empty())
        return false;
    const PresetBrowserModel::ResultRow row = rows[static_cast<std::size_t>(index)];
    SetCurrentPreset(row.mId, row.mFilePath, index);
    if (mPresetManager == nullptr)
        return false;
    mPresetManager->NotifyBeforePresetStep();
    PresetToLoadInfo request;
    request.mPath = mModel.mCurrentPath;
    request.mSlot = 0;
    request.mInstrumentIndex = static_cast<std::uint32_t>(mInstrumentKey);
    request.mReadOptions = PresetToLoadInfo::kReconcileWithFile;
    request.mNotifyListeners = false;
    request.mAsync = 1;
    if (mPlaylistController != nullptr)
        mPlaylistController->SelectEntry(-1, false);
    OnPreLoadPreset(request.mPath);
    mPresetManager->RequestPresetLoad(request);
    if (mPlaylistController != nullptr)
        mPlaylistController->SelectEntry(-1, false);
    return true;
}

bool PresetBrowserController::LoadPresetFromPath(std::int32_t secondOption, std::int32_t playlistOption,
                                                 const std::string& path, std::int32_t loadMode)
{
    if (playlistOption == 0 && path.empty())
        return false;
    CTiming timing("LoadPresetFromPath", kTimingCategory, CLog::kInfo);
    if (IsPresetInfoJustEdited())
    {
        CLog::LogParts(kPresetCategory, CLog::kWarning,
                       "Do not load the preset when we changed its info through the info panel");
        return false;
    }
    std::string resolved = path;
    std::error_code error;
    if (!resolved.empty() && !fs::exists(resolved, error))
    {
        std::string root = GetPresetManagerFolder();
        if (root.empty())
            root = mPresetsFolder;
        resolved = (fs::path(root) / resolved).string();
    }
    if (mPresetManager == nullptr)
        return false;
    PresetToLoadInfo request;
    request.mPath = resolved;
    request.mSlot = playlistOption;
    request.mInstrumentIndex = static_cast<std::uint32_t>(mInstrumentKey);
    request.mReadOptions = loadMode & ~2;
    request.mNotifyListeners = false;
    request.mAsync = secondOption;
    if (playlistOption == 0 && mPlaylistController != nullptr)
        mPlaylistController->SelectEntry(-1, false);
    OnPreLoadPreset(resolved);
    mPresetManager->RequestPresetLoad(request);
    return true;
}

void PresetBrowserController::NotifyPresetLoaded(bool skip)
{
    CTiming timing("NotifyPresetLoaded", kTimingCategory, CLog::kInfo);
    if (!skip && mPresetManager != nullptr)
    {
        const std::string path =
            PresetBrowserModel::NormalizePath(mPresetManager->GetPresetLoader().GetLastLoadedPath());
        const PresetDataId loaded = mPresetManager->GetCurrentPresetData().id;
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

namespace
{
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
} // namespace

PresetDataId PresetBrowserController::BrowseStep(std::int32_t steps, float fraction)
{
    if (IsPlaylistLive())
    {
        IPlaylistController& playlist = *mPlaylistController;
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
        mView.GetBrowserView()->HighlightRow(mModel.mPendingRow, mBrowsing.mEncoderRemainder);
        if (mPresetManager != nullptr)
            mPresetManager->SetBrowseFeedback(1.0f);
        if (mView.GetToolbar() != nullptr)
            mView.GetToolbar()->OnBrowse();
    }
    if (mModel.mPendingRow != start)
        OnBrowseMoved();
    return browsed;
}

PresetDataId PresetBrowserController::ReturnToCurrentPreset(bool refreshView)
{
    const std::int32_t browsed = mModel.mPendingRow;
    if (mBrowsing.IsHardwareFilterBrowsing())
        mBrowsing.ExitCategoryBrowsing(false);
    mBrowsing.mEncoderRemainder = 0.0f;
    mModel.mPendingRow = browsed;
    const PresetDataId id = GetBrowsedPresetId();
    if (browsed >= 0 && !IsPlaylistLive())
        LoadSelectedPreset();
    mModel.mPendingRow = -1;
    if (refreshView && mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->OnBrowseUpdate();
    return id;
}

PresetDataId PresetBrowserController::GetBrowsedPresetId()
{
    if (IsPlaylistLive())
    {
        const auto entries = mPlaylistController->GetEntries();
        const std::int32_t position = mPlaylistController->GetCurrentPosition();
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

void PresetBrowserController::LoadSelectedPreset()
{
    if (IsPlaylistLive())
    {
        const auto entries = mPlaylistController->GetEntries();
        const std::int32_t position = mPlaylistController->GetCurrentPosition();
        if (IsPresetEntry(entries, position))
            mPlaylistController->SelectEntry(position, true);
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
        CLog::LogParts(kPresetCategory, CLog::kError, "Error during preset loading ! ", error.what());
        if (mPresetManager != nullptr)
            mPresetManager->SetPresetLoading(false, 0);
    }
    catch (...)
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "Error during preset loading !");
        if (mPresetManager != nullptr)
            mPresetManager->SetPresetLoading(false, 0);
    }
}

void PresetBrowserController::BrowseAndLoad(std::int32_t steps)
{
    mBrowsing.mEncoderRemainder = 0.0f;
    BrowseStep(steps, 0.0f);
    LoadSelectedPreset();
}

void PresetBrowserController::BrowseToFirstIfNone()
{
    if (IsPlaylistLive())
    {
        mPlaylistController->SelectFirstPreset();
        return;
    }
    if (mModel.mCurrentRow < 0 && !mModel.mRows.empty())
    {
        mModel.mPendingRow = 0;
        BrowseStep(0, 0.0f);
    }
}

void PresetBrowserController::HighlightFirstResult()
{
    if (mModel.mRows.empty())
        return;
    // Busy while the first row moves, as for a first-row load.
    mLoadingFirstRow = true;
    mModel.mPendingRow = 0;
    BrowseStep(0, 0.0f);
    mLoadingFirstRow = false;
}

void PresetBrowserController::LoadFirstResultRow()
{
    if (mModel.mRows.empty())
        return;
    mLoadingFirstRow = true;
    mModel.mPendingRow = 0;
    LoadSelectedPreset();
    mLoadingFirstRow = false;
}
} // namespace Quilvane::JuceQuilvaneLib
