// Likes in the preset files and the rows, and the write-back of the database's
// likes into the files.

#include "PresetBrowser/PresetLikes.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "Preset/PresetData.h"

#include "CLog.h"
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
} // namespace

PresetLikes::PresetLikes(PresetBrowserModel& model) : mModel(model)
{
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
