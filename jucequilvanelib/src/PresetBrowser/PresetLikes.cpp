// Likes in the preset files and the rows, and the write-back of the database's
// likes into the files.

#include "PresetBrowser/PresetLikes.h"
#include "PresetBrowser/BrowserHardwareOutput.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetLookups.h"
#include "PresetBrowser/PresetStepping.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"

#include "CLog.h"
#include "CTiming.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;
constexpr const char* kLikesCategory = "preset";
constexpr const char* kLikesTimingCategory = "timing";
} // namespace

PresetLikes::PresetLikes(IPresetLikesHost& host, PresetBrowserModel& model, BrowserViewState& view,
                         BrowserHardwareOutput& hardware, PresetStepping& stepping, PresetLookups& lookups)
    : mHost(host), mModel(model), mView(view), mHardware(hardware), mStepping(stepping), mLookups(lookups)
{
}

bool PresetLikes::SetFavorite(const std::string& key, bool liked, bool notify, std::int32_t row, bool updateDatabase)
{
    {
        CTiming timing("SetFavorite", kLikesTimingCategory, CLog::kInfo);
        if (key.empty())
            return false;
        std::string path;
        PresetData record;
        if (!ReadRecord(key, path, record))
            return false;
        mHost.RecordUsageEvent("Preset", liked ? "Liked" : "Unliked", record.id.name);
        std::int32_t index = row;
        if (!Store(key, path, record, liked, updateDatabase, index))
            return false;
        if (mView.GetBrowserView() != nullptr && index >= 0)
            mView.GetBrowserView()->UpdateLikeMark(index, liked);
        IPresetManager* manager = mHost.GetPresetManager();
        if (notify && manager != nullptr)
        {
            PresetData current = manager->GetCurrentPresetData();
            current.id.isFavorite = liked;
            manager->SetCurrentPresetData(current);
            if (mView.GetToolbar() != nullptr)
                mView.GetToolbar()->SetLikeButton(liked);
            if (IOutputHWManager* output = mHardware.GetOutputHWManager())
                output->RefreshDisplay(true);
        }
        mView.Announce(record.id.name + " : " + (liked ? "Liked" : "Unliked"));
    }
    if (updateDatabase && (mModel.mListMode == PresetBrowserModel::kListLiked || mModel.mLikedFirst))
        mHost.RunFilterQuery(true, true);
    return true;
}

void PresetLikes::SetCurrentPresetFavorite(bool liked)
{
    IPresetManager* manager = mHost.GetPresetManager();
    if (manager == nullptr)
        return;
    const PresetData loaded = manager->GetCurrentPresetData();
    PresetDataId id = loaded.id;
    const bool multiInstrument = id.instrumentIndex == 1 || id.instrumentIndex == 50 || id.instrumentIndex == 60;
    if (multiInstrument && id.mode == 0 && !loaded.parts.empty())
        id = loaded.parts.front();
    const std::string path = mHost.GetPresetPathByIdentity(id, true);
    if (path.empty())
        return;
    const std::string key = mModel.GetPresetKeyFromPath(path);
    if (!key.empty())
        SetFavorite(key, liked, true, -1, true);
}

bool PresetLikes::ToggleSelectedPresetFavorite()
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
    const bool notify =
        !loaded.name.empty() && mHost.GetPresetPathForId(loaded) == mHost.GetPresetPathForId(mModel.mCurrentId);
    const bool liked = !id.isFavorite;
    SetFavorite(key, liked, notify, mModel.mCurrentRow, true);
    return liked;
}

bool PresetLikes::ReadRecord(const std::string& key, std::string& path, PresetData& record) const
{
    path = mModel.GetPresetFilePath(key);
    if (!path.empty() && ReadPresetFile(record, path, 0))
        return true;
    CLog::LogParts(kLikesCategory, CLog::kError, "[PresetBrowserController::SetFavorite] Cannot read preset ", path);
    return false;
}

bool PresetLikes::Store(const std::string& key, const std::string& path, PresetData& record, bool liked,
                        bool updateDatabase, std::int32_t& row)
{
    if (!WriteLikeToFile(path, record, liked))
    {
        CLog::LogParts(kLikesCategory, CLog::kError, "[PresetBrowserController::SetFavorite] Cannot write preset ",
                       path);
        return false;
    }
    const std::int64_t number = std::atoll(key.c_str());
    if (updateDatabase)
        mModel.GetDatabase().Execute("UPDATE Preset_Id SET favorite = " + std::string(liked ? "1" : "0") +
                                     " WHERE key_id = " + std::to_string(number));
    auto& rows = mModel.mRows;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
    {
        const auto found =
            std::find_if(rows.begin(), rows.end(), [number](const auto& entry) { return entry.mKey == number; });
        row = found == rows.end() ? -1 : static_cast<std::int32_t>(found - rows.begin());
    }
    if (row >= 0)
        rows[static_cast<std::size_t>(row)].mId.isFavorite = liked;
    return true;
}

bool PresetLikes::WriteLikeToFile(const std::string& path, PresetData& record, bool liked)
{
    record.id.isFavorite = liked;
    try
    {
        if (record.id.isFactory)
            return PresetData::WriteFactoryFavorite(path, record.id);
        return WritePresetFile(path, record);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kLikesCategory, CLog::kError, "[PresetBrowserController::SetFavorite] Cannot write preset ",
                       path, ": ", error.what());
        return false;
    }
}

std::int32_t PresetLikes::WriteFavoritesToFiles(std::int32_t catalogIndex)
{
    std::vector<std::string> keys;
    mModel.GetDatabase().Execute("SELECT key_id FROM Preset_Id WHERE favorite = 1 and instrument_key = " +
                                     std::to_string(catalogIndex),
                                 Database::ReadFirstColumnTexts, &keys);
    std::int32_t written = 0;
    for (const std::string& key : keys)
    {
        const std::string path = mModel.GetPresetFilePath(key);
        PresetData record;
        if (path.empty() || !ReadPresetFile(record, path, 0))
            continue;
        if (WriteLikeToFile(path, record, true))
            ++written;
    }
    return written;
}

void PresetLikes::WriteFavoritesBack(const std::string& presetsFolder, std::int32_t catalogIndex)
{
    const fs::path marker = fs::path(presetsFolder) / "FactoryEdit" /
                            InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, true) / "info.txt";
    std::error_code error;
    if (fs::exists(marker, error))
        return;
    WriteFavoritesToFiles(catalogIndex);
    fs::create_directories(marker.parent_path(), error);
    std::ofstream created(marker);
    if (!created)
        CLog::LogParts(kLikesCategory, CLog::kError, "Could not create ", marker.string());
}
} // namespace Quilvane::JuceQuilvaneLib
