#include "PresetBrowser/TagFile.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "RegularFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
// ---------------------------------------------------------------------------
// File helpers shared by the JSON files

namespace JsonFileIO
{
bool Exists(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status);
}

bool ReadText(const std::string& path, std::string& text)
{
    // A FIFO, a device or a folder in its place is skipped (and logged) by the reader.
    const stlutils::FileRead read = stlutils::ReadRegularFile(path, text);
    if (read == stlutils::FileRead::kFailed)
        LogInvalidFile(path, "cannot be opened");
    return read == stlutils::FileRead::kRead;
}

std::size_t LineOfOffset(const std::string& text, std::size_t offset)
{
    const std::size_t end = std::min(offset, text.size());
    return 1 +
           static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

bool ReplaceFile(const std::string& path, const std::string& text)
{
    std::error_code error;
    const fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    // One temporary per write: two writers of one file never share it.
    static std::atomic<std::uint32_t> writes{0};
    const fs::path temporary =
        target.string() + ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(++writes);
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << text;
        stream.flush();
        if (!stream)
        {
            stream.close();
            fs::remove(temporary, error);
            QUILVANE_LOG_AT("preset", CLog::kError, "SerializeJsonFile", "Cannot write ", temporary.string());
            return false;
        }
    }
    fs::rename(temporary, target, error);
    if (error)
    {
        QUILVANE_LOG_AT("preset", CLog::kError, "SerializeJsonFile", "Cannot replace ", path, ": ", error.message());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool KeepUnreadable(const std::string& path)
{
    if (!Exists(path))
        return true;
    std::string kept = path + ".unreadable";
    for (int number = 1; Exists(kept); ++number)
        kept = path + ".unreadable." + std::to_string(number);
    std::error_code error;
    fs::rename(path, kept, error);
    if (error)
    {
        QUILVANE_LOG_AT("preset", CLog::kError, "SerializeJsonFile", "Cannot keep the unreadable file ", path, ": ",
                        error.message());
        return false;
    }
    QUILVANE_LOG_AT("preset", CLog::kWarning, "SerializeJsonFile", "The unreadable file ", path, " is kept as ", kept);
    return true;
}

void LogInvalidFile(const std::string& path, const std::string& detail)
{
    QUILVANE_LOG_AT("preset", CLog::kError, "ParseJsonFile", "[INVALID JSON] The json file is not valid ", path, ": ",
                    detail);
}

void LogInvalidData(const std::string& path, const std::string& detail)
{
    QUILVANE_LOG_AT("preset", CLog::kError, "SerializeJsonFile", "[INVALID JSON] The json data is not valid ", path,
                    detail);
}

std::string WeaklyCanonical(const std::string& path)
{
    std::error_code error;
    const fs::path result = fs::weakly_canonical(path, error);
    return error ? path : result.string();
}

std::string FilePlace(const std::string& path)
{
    const fs::path place(path);
    if (!place.has_parent_path())
        return path;
    return (fs::path(WeaklyCanonical(place.parent_path().string())) / place.filename()).string();
}

std::string StemOf(const std::string& path)
{
    return fs::path(path).stem().string();
}

bool ReplaceMirrorRows(Database& database, const std::string& deleteSql, const std::string& ownerKey,
                       const std::string& insertHead, std::size_t columns, const SqlValues& rows,
                       const std::string& what)
{
    // Rows per statement: well below SQLite's limit of bound values.
    constexpr std::size_t kRowsPerStatement = 300;
    std::string marks = "(";
    for (std::size_t column = 0; column < columns; ++column)
        marks += column == 0 ? "?" : ", ?";
    marks += ")";
    ScopedTransaction transaction(database);
    bool succeeded = true;
    try
    {
        database.ExecuteBound(deleteSql, {ownerKey});
        const std::size_t count = columns == 0 ? 0 : rows.size() / columns;
        for (std::size_t first = 0; first < count && succeeded; first += kRowsPerStatement)
        {
            const std::size_t last = std::min(count, first + kRowsPerStatement);
            std::string sql = insertHead;
            for (std::size_t row = first; row < last; ++row)
                sql += (row == first ? "" : ", ") + marks;
            const SqlValues values(rows.begin() + static_cast<std::ptrdiff_t>(first * columns),
                                   rows.begin() + static_cast<std::ptrdiff_t>(last * columns));
            succeeded = database.ExecuteBound(sql, values) == 0;
        }
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT("database", CLog::kError, "SyncDatabase", "Cannot write the rows of ", what, ": ",
                        error.what());
        succeeded = false;
    }
    if (succeeded)
    {
        if (transaction.Began() && !transaction.Commit())
            transaction.Rollback();
    }
    else if (transaction.Began())
        transaction.Rollback();
    return succeeded;
}

std::int32_t NumberAt(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = object.at(key);
    if (!value.is_number() && !value.is_boolean())
        throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" is not a number", &value);
    return value.get<std::int32_t>();
}

std::string TextAt(const nlohmann::json& object, const char* key)
{
    return object.at(key).get<std::string>();
}

const nlohmann::json& ArrayAt(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = object.at(key);
    if (!value.is_array())
        throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" is not an array", &value);
    return value;
}
} // namespace JsonFileIO

// ---------------------------------------------------------------------------
// The tag record in JSON

namespace JsonData
{
using JsonFileIO::ArrayAt;
using JsonFileIO::NumberAt;
using JsonFileIO::TextAt;

void ReadRecord(const nlohmann::json& document, Tag& tag)
{
    using namespace JsonKeys;
    Tag read;
    read.version = NumberAt(document, kVersion);
    read.idx = NumberAt(document, kIdx);
    read.name = TextAt(document, kName);
    read.display_name = TextAt(document, kDisplayName);
    read.color = TextAt(document, kColor);
    read.show_in_menu = document.at(kShowInMenu).get<bool>();
    for (const nlohmann::json& entry : ArrayAt(document, kPresets))
    {
        TaggedPreset preset;
        preset.name = TextAt(entry, kName);
        preset.path = TextAt(entry, kPath);
        const nlohmann::json& added = entry.at(kDateAdded);
        if (!added.is_number())
            throw nlohmann::json::type_error::create(302, "\"date_added\" is not a number", &added);
        preset.date_added = added.get<std::uint64_t>();
        read.presets.push_back(std::move(preset));
    }
    tag = std::move(read);
}

nlohmann::json WriteRecord(const Tag& tag)
{
    using namespace JsonKeys;
    nlohmann::json presets = nlohmann::json::array();
    for (const TaggedPreset& preset : tag.presets)
        presets.push_back({{kDateAdded, preset.date_added}, {kName, preset.name}, {kPath, preset.path}});
    return {{kColor, tag.color}, {kDisplayName, tag.display_name}, {kIdx, tag.idx},
            {kName, tag.name},   {kPresets, std::move(presets)},   {kShowInMenu, tag.show_in_menu},
            {kVersion, 1}};
}
} // namespace JsonData

const std::array<JsonData::Tag, 7>& DefaultTags()
{
    static const std::array<JsonData::Tag, 7> tags{{
        {1, 0, "Red", "Red", "E41D1D", true, {}},
        {1, 1, "Orange", "Orange", "CE6300", true, {}},
        {1, 2, "Yellow", "Yellow", "FFB628", true, {}},
        {1, 3, "Green", "Green", "2C8F06", false, {}},
        {1, 4, "Blue", "Blue", "0087CC", false, {}},
        {1, 5, "Purple", "Purple", "A751FF", false, {}},
        {1, 6, "Gray", "Gray", "888888", false, {}},
    }};
    return tags;
}

// ---------------------------------------------------------------------------
// TagFile

namespace
{
/** The folder's path with a stored path (starting with the separator, or not) after it. */
std::string JoinStored(const std::string& folder, const std::string& stored)
{
    if (stored.empty())
        return folder;
    if (!folder.empty() && (folder.back() == '/' || stored.front() == '/'))
        return folder + stored;
    return folder + "/" + stored;
}

std::uint64_t NowInSeconds()
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<std::uint64_t>(micros.count()) / 1000000U;
}

} // namespace

std::string TagFile::PathOf(const std::string& presetsFolder, const std::string& tagName)
{
    return JoinStored(JoinStored(JoinStored(presetsFolder, "Shared"), "Tags"), tagName + ".json");
}

TagFile::TagFile(const std::string& tagName, IBrowserCore* controller)
    : JsonFile(PathOf(controller->GetPresetsFolder(), tagName), controller, &controller->GetModel())
{
    Init();
}

void TagFile::Init()
{
    mKey.clear();
    const auto& defaults = DefaultTags();
    const auto entry =
        std::find_if(defaults.begin(), defaults.end(), [this](const JsonData::Tag& tag) { return tag.name == mName; });
    if (entry == defaults.end())
    {
        CLog::LogParts("init", CLog::kError, " [TagFile::Init] Failed to init tag ", mName);
        QUILVANE_THROW("Tag " + mName + " not defined.");
    }
    if (mDocument.is_null() || mData.name != mName || mData.display_name.empty() || mData.color.empty())
    {
        // Only a file that exists and holds something else is kept aside at the next write.
        if (!mUnreadable)
            MarkUnreadable();
        mData = *entry;
    }
    mData.version = 1;
    mData.color = entry->color;

    mKey = mModel->TagRows().GetTagKey(mName);
    if (mKey.empty())
    {
        mModel->TagRows().InsertTag(mName, mData.display_name, mData.idx, mData.show_in_menu, mData.color);
        mKey = mModel->TagRows().GetTagKey(mName);
    }
    else
        mModel->TagRows().UpdateTag(mKey, mName, mData.display_name, mData.idx, mData.show_in_menu, mData.color);
}

std::string TagFile::RelativePath(const std::string& presetPath) const
{
    return mModel->GetRelativePath(presetPath, true);
}

bool TagFile::HasStoredPath(const std::string& storedPath) const
{
    return std::any_of(mData.presets.begin(), mData.presets.end(),
                       [&storedPath](const JsonData::TaggedPreset& preset) { return preset.path == storedPath; });
}

void TagFile::AddPreset(const std::string& presetPath)
{
    const std::string relative = RelativePath(presetPath);
    if (relative.empty() || HasStoredPath(relative))
        return;
    const bool wasEmpty = mData.presets.empty();
    mData.presets.push_back({fs::path(presetPath).filename().string(), relative, NowInSeconds()});
    if (wasEmpty && !mData.show_in_menu)
    {
        mModel->TagRows().SetTagShownInMenu(mKey, true);
        mData.show_in_menu = true;
    }
}

void TagFile::RemovePreset(const std::string& presetPath)
{
    const std::string relative = RelativePath(presetPath);
    auto& presets = mData.presets;
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [&relative](const JsonData::TaggedPreset& preset) { return preset.path == relative; }),
                  presets.end());
}

void TagFile::MovePreset(const std::string& oldPath, const std::string& newPath)
{
    const std::string oldRelative = RelativePath(oldPath);
    const std::string newRelative = RelativePath(newPath);
    for (JsonData::TaggedPreset& preset : mData.presets)
        if (preset.path == oldRelative)
            preset.path = newRelative;
}

void TagFile::CheckPresets(std::vector<std::string>& presetKeys)
{
    const std::string root = mController->GetPresetsFolder();
    std::unordered_map<std::string, std::string> keys;
    auto& presets = mData.presets;
    presets.erase(
        std::remove_if(presets.begin(), presets.end(),
                       [&](const JsonData::TaggedPreset& preset) {
                           const std::string full = JsonFileIO::WeaklyCanonical(JoinStored(root, preset.path));
                           const std::string key = mModel->GetPresetKeyFromPath(full);
                           if (JsonFileIO::Exists(full))
                           {
                               keys[preset.path] = key;
                               return false;
                           }
                           CLog::LogParts("GUI", CLog::kError,
                                          "[TagFile::CheckPresets] Couldn't find preset key or file : ", preset.path);
                           if (!key.empty())
                               mController->DeletePreset(key, full);
                           return true;
                       }),
        presets.end());
    presetKeys.clear();
    for (const JsonData::TaggedPreset& preset : presets)
        presetKeys.push_back(keys[preset.path]);
}

bool TagFile::SyncDatabase()
{
    std::vector<std::string> presetKeys;
    CheckPresets(presetKeys);
    SqlValues rows;
    for (std::size_t i = 0; i < mData.presets.size(); ++i)
        if (!presetKeys[i].empty())
            rows.insert(rows.end(), {presetKeys[i], mKey, std::to_string(mData.presets[i].date_added)});
    return JsonFileIO::ReplaceMirrorRows(mModel->GetDatabase(), "DELETE FROM Preset_Tags_V2 WHERE tag_key = ?", mKey,
                                         "INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES ", 3,
                                         rows, "tag " + mName);
}

void TagFile::Save(bool syncDatabase)
{
    if (syncDatabase && !SyncDatabase())
        return;
    Write();
}
} // namespace Quilvane::JuceQuilvaneLib
