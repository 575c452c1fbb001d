// The lookups of single presets and names, and the registration of the
// browser's instruments.

#include "PresetBrowser/PresetLookups.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetBrowserModelQueries.h"

#include "CException.h"
#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kDatabaseCategory = "database";

int ReadPathInstrumentRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 2 || values[0] == nullptr)
        return 0;
    const char* key = values[1] != nullptr ? values[1] : "";
    char* end = nullptr;
    const long number = std::strtol(key, &end, 10);
    if (end == key || *end != '\0')
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError,
                       "[FindPresetsByName] Row dropped, its instrument key is no "
                       "number: ",
                       values[0], " -> ", key);
        return 0;
    }
    static_cast<std::vector<std::pair<std::string, std::int32_t>>*>(data)->emplace_back(
        values[0], static_cast<std::int32_t>(number));
    return 0;
}

int ReadNameRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount >= 1 && values[0] != nullptr)
        static_cast<std::vector<std::string>*>(data)->emplace_back(values[0]);
    return 0;
}

int ReadCharacteristicPair(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 2 || values[0] == nullptr || values[1] == nullptr)
        return 0;
    auto& characteristics = static_cast<PresetDataId*>(data)->characteristics;
    characteristics[values[1]].emplace_back(values[0]);
    return 0;
}

int ReadNameValueRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount == 2 && values[0] != nullptr)
        static_cast<std::map<std::string, std::string>*>(data)->emplace(values[0],
                                                                        values[1] != nullptr ? values[1] : "");
    return 0;
}

struct PresetInfoTarget
{
    PresetDataId* id;
    std::string key;
};

int ReadPresetInfoRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 18)
        return 0;
    auto* target = static_cast<PresetInfoTarget*>(data);
    PresetBrowserModel::ReadPresetIdRow(*target->id, values);
    target->key = values[0] != nullptr ? values[0] : "";
    return 0;
}
} // namespace

PresetLookups::PresetLookups(PresetBrowserModel& model) : mModel(model)
{
}

void PresetLookups::RegisterInstruments(const std::vector<std::string>& names, bool writeRows)
{
    mInstrumentKeys.clear();
    mRegistered.clear();
    if (names.empty())
        return;
    CLog::LogParts(kDatabaseCategory, CLog::kNotice, "Adding Instruments : ");
    const auto& rows = InstrumentCatalog::Entries();
    for (const std::string& name : names)
    {
        std::uint32_t index = InstrumentCatalog::IndexFromName(name);
        for (std::uint32_t row = 0; index == 0 && row < InstrumentCatalog::kRowCount; ++row)
        {
            if (rows[row].name == name)
                index = row;
        }
        if (index == 0)
        {
            CLog::LogParts(kDatabaseCategory, CLog::kNotice, "No valid instrument id found for instrument: ", name);
            continue;
        }
        if (name.empty())
            throw CException("ERROR: Instrument name is not defined", "PresetBrowserModel", 642);
        const InstrumentCatalogEntry& entry = rows[index];
        if (entry.majorVersion == 0)
            throw CException("ERROR: Instrument major version will never be 0", "PresetBrowserModel", 645);
        if (writeRows)
            WriteInstrumentRow(index, name);
        mRegistered.emplace_back(index, name);
        mInstrumentKeys.push_back(std::to_string(index));
    }
}

void PresetLookups::WriteInstrumentRows()
{
    for (const auto& [index, name] : mRegistered)
        WriteInstrumentRow(index, name);
}

void PresetLookups::WriteInstrumentRow(std::uint32_t index, const std::string& name)
{
    const InstrumentCatalogEntry& entry = InstrumentCatalog::Entries()[index];
    const auto& overrides = InstrumentCatalog::ShortNames();
    const auto shortName = overrides.find(index);
    const std::string displayName = shortName != overrides.end() ? shortName->second : entry.name;
    const std::string version = std::to_string(entry.majorVersion);
    // A row that already reads so is left alone: each instance's start writes these rows, and
    // a write takes the database's write lock and waits for the disk at its commit.
    TextsWithCount stored;
    if (mModel.GetDatabase().ExecuteBound(
            "SELECT name, display_name, version, category_id FROM Instruments WHERE key_id = ?",
            {static_cast<std::int64_t>(index)}, Database::ReadAllTexts, &stored) == 0 &&
        stored.texts == std::vector<std::string>{name, displayName, version, std::to_string(entry.category)})
        return;
    mModel.GetDatabase().ExecuteBound(
        "INSERT OR REPLACE INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, "
        "?, ?)",
        {static_cast<std::int64_t>(index), name, displayName, version, static_cast<std::int64_t>(entry.category)});
}

PresetDataId PresetLookups::QueryPresetInfo(const std::string& condition, const SqlValues& values)
{
    PresetDataId id;
    PresetInfoTarget target{&id, std::string()};
    std::string sql = PresetQueries::kPresetInfoHead;
    if (!condition.empty())
        sql += " WHERE " + condition;
    mModel.GetDatabase().ExecuteBound(sql, values, ReadPresetInfoRow, &target);
    std::string variation;
    mModel.GetDatabase().Execute("SELECT variation_idx FROM Variations WHERE key_id = " +
                                     std::to_string(id.variationIndex),
                                 Database::ReadSingleText, &variation);
    id.variationIndex = std::atoi(variation.c_str());
    id.characteristics.clear();
    id.metadata.clear();
    if (target.key.empty())
        return id;
    const std::string key = std::to_string(std::atoll(target.key.c_str()));
    mModel.GetDatabase().Execute("SELECT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                                 "ct.key_id = c.type_key  WHERE c.key_id IN (SELECT Characteristic_key FROM "
                                 "Preset_Characteristics WHERE preset_key IN (" +
                                     key + ") )",
                                 ReadCharacteristicPair, &id);
    mModel.GetDatabase().Execute("SELECT name,value FROM Preset_Metadata WHERE preset_key = " + key, ReadNameValueRow,
                                 &id.metadata);
    return id;
}

PresetDataId PresetLookups::GetPresetInfoByKey(std::uint32_t key)
{
    return QueryPresetInfo("pi.key_id=" + std::to_string(key));
}

PresetDataId PresetLookups::GetPresetInfoByPath(const std::string& path)
{
    return QueryPresetInfo("pi.file_path = ?", {PresetBrowserModel::NormalizePath(path)});
}

bool PresetLookups::PresetExists(const PresetDataId& id, bool checkFactory)
{
    std::string sql = "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name = ? "
                      "AND pi.instrument_key = " +
                      std::to_string(id.instrumentIndex) + " AND pi.hide_in_browser = 0 AND p.name = ?";
    if (checkFactory)
        sql += std::string(" AND p.factory = ") + (id.isFactory ? "1" : "0");
    std::uint64_t count = 0;
    mModel.GetDatabase().ExecuteBound(sql, {id.name, id.packName}, Database::ReadSingleUnsigned, &count);
    return count != 0;
}

bool PresetLookups::PresetNameExists(const std::string& name)
{
    std::string path;
    mModel.GetDatabase().ExecuteBound("SELECT file_path FROM Preset_Id WHERE name = ?", {name},
                                      Database::ReadSingleText, &path);
    return !path.empty();
}

bool PresetLookups::PackNameExists(const std::string& name)
{
    std::string found;
    mModel.GetDatabase().ExecuteBound("SELECT name FROM Packs WHERE name = ?", {name}, Database::ReadSingleText,
                                      &found);
    return !found.empty();
}

bool PresetLookups::InstrumentRestriction(std::int32_t instrumentKey, const std::string& column,
                                          std::string& condition) const
{
    if (instrumentKey != 0)
    {
        const std::string key = std::to_string(instrumentKey);
        if (std::find(mInstrumentKeys.begin(), mInstrumentKeys.end(), key) == mInstrumentKeys.end())
            return false;
        condition = column + " = " + key;
        return true;
    }
    std::string list;
    for (const std::string& key : mInstrumentKeys)
        list += (list.empty() ? "" : ", ") + std::to_string(std::atoi(key.c_str()));
    condition = column + " IN (" + list + ")";
    return true;
}

void PresetLookups::FindPresetsByName(std::vector<std::pair<std::string, std::int32_t>>& found, const std::string& name,
                                      const std::string& pack, std::int32_t instrumentKey)
{
    found.clear();
    std::string restriction;
    if (!InstrumentRestriction(instrumentKey, "pi.instrument_key", restriction))
        return;
    std::string sql = "SELECT pi.file_path, pi.instrument_key FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = "
                      "pi.pack WHERE pi.name = ? AND " +
                      restriction;
    SqlValues values{name};
    if (!pack.empty())
    {
        sql += " AND p.name = ?";
        values.emplace_back(pack);
    }
    mModel.GetDatabase().ExecuteBound(sql, values, ReadPathInstrumentRow, &found);
}

void PresetLookups::SuggestPresetNames(std::vector<std::string>& names, const std::string& prefix,
                                       const std::string& pack, std::int32_t instrumentKey)
{
    names.clear();
    std::string restriction;
    if (InstrumentRestriction(instrumentKey, "pi.instrument_key", restriction))
        ReadSuggestions(names, "Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack", "pi.name", prefix, restriction,
                        {{" AND p.name = ?", &pack}});
}

void PresetLookups::SuggestPackNames(std::vector<std::string>& names, const std::string& prefix,
                                     const std::string& preset, std::int32_t instrumentKey)
{
    names.clear();
    std::string restriction;
    if (InstrumentRestriction(instrumentKey, "pi.instrument_key", restriction))
        ReadSuggestions(names, "Packs p INNER JOIN Preset_Id pi ON pi.pack = p.key_id", "p.name", prefix, restriction,
                        {{" AND pi.name = ?", &preset}});
}

void PresetLookups::SuggestInstrumentNames(std::vector<std::string>& names, const std::string& prefix,
                                           const std::string& preset, const std::string& pack)
{
    names.clear();
    std::string restriction;
    InstrumentRestriction(0, "i.key_id", restriction);
    ReadSuggestions(names,
                    "Instruments i INNER JOIN Preset_Id pi ON i.key_id = pi.instrument_key INNER JOIN Packs p ON "
                    "p.key_id = pi.pack",
                    "i.name", prefix, restriction, {{" AND pi.name = ?", &preset}, {" AND p.name = ?", &pack}});
}

void PresetLookups::ReadSuggestions(std::vector<std::string>& names, const std::string& from, const std::string& column,
                                    const std::string& prefix, const std::string& restriction,
                                    std::initializer_list<NamedCondition> named)
{
    std::string sql = "SELECT DISTINCT " + column + " FROM " + from + " WHERE " + column + " LIKE ? AND " + restriction;
    SqlValues values{prefix + "%"};
    for (const NamedCondition& condition : named)
        if (!condition.second->empty())
        {
            sql += condition.first;
            values.emplace_back(*condition.second);
        }
    mModel.GetDatabase().ExecuteBound(sql + " ORDER BY " + column, values, ReadNameRow, &names);
}

void PresetLookups::UpdateTimeLastOpen(const std::string& path)
{
    const auto now = static_cast<std::uint64_t>(IBrowserCore::NowSeconds());
    const std::string key = mModel.GetPresetKeyFromPath(PresetBrowserModel::NormalizePath(path));
    if (std::atoll(key.c_str()) <= 0)
        return;
    mModel.GetDatabase().ExecuteBound("UPDATE Preset_Id SET time_last_open = ? WHERE key_id = " +
                                          std::to_string(std::atoll(key.c_str())),
                                      {std::to_string(now)});
}
} // namespace Quilvane::JuceQuilvaneLib
