// Likes shown (stored by the library's PresetLikes), previous/next through the
// result rows or the live playlist, and the deletion of the selected presets.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/IPresetManager.h"

#include "CLog.h"
#include "CTiming.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTimingCategory = "timing";
} // namespace

bool PresetBrowserController::SetFavorite(const std::string& key, bool liked, bool notify, std::int32_t row,
                                          bool updateDatabase)
{
    {
        CTiming timing("SetFavorite", kTimingCategory, CLog::kInfo);
        if (key.empty())
            return false;
        std::string path;
        PresetData record;
        if (!mLikes.ReadRecord(key, path, record))
            return false;
        RecordUsageEvent("Preset", liked ? "Liked" : "Unliked", record.id.name);
        std::int32_t index = row;
        if (!mLikes.Store(key, path, record, liked, updateDatabase, index))
            return false;
        if (mView.GetBrowserView() != nullptr && index >= 0)
            mView.GetBrowserView()->UpdateLikeMark(index, liked);
        if (notify && mPresetManager != nullptr)
        {
            PresetData current = mPresetManager->GetCurrentPresetData();
            current.id.isFavorite = liked;
            mPresetManager->SetCurrentPresetData(current);
            if (mView.GetToolbar() != nullptr)
                mView.GetToolbar()->SetLikeButton(liked);
            if (IOutputHWManager* output = mHardware.GetOutputHWManager())
                output->RefreshDisplay(true);
        }
        mView.Announce(record.id.name + " : " + (liked ? "Liked" : "Unliked"));
    }
    if (updateDatabase && (mModel.mListMode == PresetBrowserModel::kListLiked || mModel.mLikedFirst))
        RunFilterQuery(true, true);
    return true;
}

void PresetBrowserController::SetCurrentPresetFavorite(bool liked)
{
    if (mPresetManager == nullptr)
        return;
    const PresetData loaded = mPresetManager->GetCurrentPresetData();
    PresetDataId id = loaded.id;
    const bool multiInstrument = id.instrumentIndex == 1 || id.instrumentIndex == 50 || id.instrumentIndex == 60;
    if (multiInstrument && id.mode == 0 && !loaded.parts.empty())
        id = loaded.parts.front();
    const std::string path = GetPresetPathByIdentity(id, true);
    if (path.empty())
        return;
    const std::string key = mModel.GetPresetKeyFromPath(path);
    if (!key.empty())
        SetFavorite(key, liked, true, -1, true);
}

bool PresetBrowserController::ToggleSelectedPresetFavorite()
{
    const std::int32_t pending = mModel.mPendingRow;
    if (pending >= 0 && static_cast<std::size_t>(pending) < mModel.mRows.size())
    {
        const PresetBrowserModel::ResultRow row = mModel.mRows[static_cast<std::size_t>(pending)];
        mStepping.SetCurrentPreset(row.mId, row.mFilePath, pending);
        mModel.mPendingRow = -1;
    }
    if (mModel.mCurrentPath.empty())
        return false;
    const PresetDataId id = mLookups.GetPresetInfoByPath(mModel.mCurrentPath);
    std::string key = mModel.GetPresetKeyFromPath(mModel.mCurrentPath);
    if (key.empty())
        key = mModel.GetPresetKeyFromPath(PresetBrowserModel::NormalizePath(mModel.mCurrentPath));
    const PresetDataId loaded = mStepping.GetLoadedPresetId();
    const bool notify = !loaded.name.empty() && GetPresetPathForId(loaded) == GetPresetPathForId(mModel.mCurrentId);
    const bool liked = !id.isFavorite;
    SetFavorite(key, liked, notify, mModel.mCurrentRow, true);
    return liked;
}

bool PresetBrowserController::IsPlaylistLive() const
{
    return mPlaylistController != nullptr && mPlaylistController->IsLive();
}

std::int32_t PresetBrowserController::DeleteSelectedPresets()
{
    if (mView.GetSelectedRows().empty())
        return 0;
    const std::vector<std::string> paths = mStepping.GetPresetPathsFromRows(mView.GetSelectedRows());
    std::int32_t index = mModel.mCurrentRow;
    std::int32_t deleted = 0;
    for (const std::string& path : paths)
    {
        const std::string key = mModel.GetPresetKeyFromPath(path);
        if (DeletePreset(key, path))
            ++deleted;
    }
    mView.ClearSelectedRows();
    RunFilterQuery(true, true);
    const auto count = static_cast<std::int32_t>(mModel.mRows.size());
    if (index == count)
        --index;
    if (index >= 0 && index < count)
    {
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->SelectRow(index, KeepsSelectionVisible());
        mStepping.LoadPresetAtIndex(index);
    }
    return deleted;
}
} // namespace Quilvane::JuceQuilvaneLib
