// The information panel's queries: the record of the selected presets with
// their shared and mixed fields, the key of the preset a record describes, the
// selection's characteristics and the writing of a characteristics edit.

#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetFillThread.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::int32_t kLastInfoField = kInfoComment;

const char* const kInfoQuery =
    "SELECT pi.key_id AS pID, pi.comment, pi.name AS pName, pack AS pack_id, i.key_id AS iName, sd.name AS sdName, "
    "COALESCE(a.name, '') AS artist, pi.type_v2 AS type_id, t.name AS typeName, p.name AS pkName, pi.favorite AS "
    "pFav, pi.file_path AS pPath, pi.subtype_v2 AS subtype_id, st.name AS subtype_name, p.factory FROM Preset_Id pi "
    "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER "
    "JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer LEFT JOIN Artists a ON a.key_id = pi.artist INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
    "pi.key_id IN (";

const char* const kCharacteristicsQuery =
    "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
    "c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id WHERE pc.preset_key IN ";

std::string* InfoField(PresetInfoRecord& record, std::int32_t field)
{
    switch (field)
    {
    case kInfoName:
        return &record.name;
    case kInfoTypeKey:
        return &record.typeKey;
    case kInfoTypeName:
        return &record.typeName;
    case kInfoSubtypeKey:
        return &record.subtypeKey;
    case kInfoSubtypeName:
        return &record.subtypeName;
    case kInfoPackKey:
        return &record.packKey;
    case kInfoPackName:
        return &record.packName;
    case kInfoSoundDesigner:
        return &record.soundDesigner;
    case kInfoArtist:
        return &record.artist;
    case kInfoInstrumentKey:
        return &record.instrumentKey;
    case kInfoFavourite:
        return &record.favourite;
    case kInfoFilePath:
        return &record.filePath;
    case kInfoComment:
        return &record.comment;
    default:
        return &record.spare;
    }
}

/** The information query's columns, by name, to their field numbers. */
struct InfoColumn
{
    const char* column;
    std::int32_t field;
};
constexpr InfoColumn kInfoColumns[] = {
    {"pName", kInfoName},
    {"type_id", kInfoTypeKey},
    {"typeName", kInfoTypeName},
    {"subtype_id", kInfoSubtypeKey},
    {"subtype_name", kInfoSubtypeName},
    {"pack_id", kInfoPackKey},
    {"pkName", kInfoPackName},
    {"sdName", kInfoSoundDesigner},
    {"artist", kInfoArtist},
    {"iName", kInfoInstrumentKey},
    {"pFav", kInfoFavourite},
    {"pPath", kInfoFilePath},
    {"comment", kInfoComment},
};

/** The record being loaded and how many rows it has merged. */
struct InfoRows
{
    PresetInfoRecord& record;
    std::size_t merged = 0;
};

/** Merges one row of the information query. After the first row an empty field that is not
    mixed means every earlier row had it empty, so a value arriving there is a difference too
    (MergeInfoField alone would take it as the first value and show it as shared). */
int ReadInfoRow(void* data, int columnCount, char** values, char** names)
{
    auto& rows = *static_cast<InfoRows*>(data);
    PresetInfoRecord& record = rows.record;
    for (int i = 0; i < columnCount; ++i)
    {
        const std::string value = values[i] != nullptr ? values[i] : "";
        if (std::strcmp(names[i], "pID") == 0)
            record.keys.push_back(value);
        else if (std::strcmp(names[i], "factory") == 0)
            record.factory = record.factory || value == "1";
        else
            for (const InfoColumn& column : kInfoColumns)
                if (std::strcmp(names[i], column.column) == 0)
                {
                    if (rows.merged > 0 && !value.empty() && !record.IsMixed(column.field) &&
                        InfoField(record, column.field)->empty())
                        record.mixed |= std::uint64_t(1) << column.field;
                    else
                        PresetBrowserModel::MergeInfoField(record, column.field, value);
                }
    }
    ++rows.merged;
    return 0;
}

int ReadCharacteristicRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 2 || values[0] == nullptr || values[1] == nullptr)
        return 0;
    (*static_cast<PresetBrowserModel::Characteristics*>(data))[values[1]].push_back(values[0]);
    return 0;
}

std::string Joined(const std::vector<std::string>& keys, const char* separator)
{
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : separator) + key;
    return text;
}

/** Keys come from the database; anything that is not a decimal number is left out of
    statement text. */
std::vector<std::string> DecimalKeys(const std::vector<std::string>& keys)
{
    std::vector<std::string> kept;
    for (const std::string& key : keys)
        if (!key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
            kept.push_back(key);
    return kept;
}
} // namespace

void PresetBrowserModel::MergeInfoField(PresetInfoRecord& record, std::int32_t field, const std::string& value)
{
    const bool known = field >= 0 && field <= kLastInfoField;
    if (known && record.IsMixed(field))
        return;
    std::string& text = *InfoField(record, field);
    if (text == value)
        return;
    if (text.empty())
    {
        text = value;
        return;
    }
    text.clear();
    if (known)
        record.mixed |= std::uint64_t(1) << field;
}

void PresetBrowserModel::LoadInfoForKeys(PresetInfoRecord& record, const std::vector<std::int32_t>& keys,
                                         Database& database)
{
    for (std::int32_t field = 0; field <= kLastInfoField; ++field)
        InfoField(record, field)->clear();
    record.keys.clear();
    record.characteristics.clear();
    record.factory = false;
    record.hidden = false;
    record.mixed &= ~((std::uint64_t(1) << (kLastInfoField + 1)) - 1);
    if (keys.empty())
        return;
    std::string sql = kInfoQuery;
    for (std::size_t i = 0; i < keys.size(); ++i)
        sql += (i == 0 ? "" : ",") + std::to_string(keys[i]);
    sql += ")";
    InfoRows rows{record};
    database.Execute(sql, ReadInfoRow, &rows);
}

void PresetBrowserModel::LoadInfoForKey(PresetInfoRecord& record, std::int32_t key, Database& database)
{
    record = PresetInfoRecord();
    LoadInfoForKeys(record, {key}, database);
}

void PresetBrowserModel::LoadInfoForRows(PresetInfoSelection& selection, const std::vector<std::int32_t>& indexes)
{
    if (selection.model == nullptr)
        return;
    const std::vector<ResultRow>& rows = selection.model->mRows;
    if (rows.empty() || indexes.empty())
        return;
    std::vector<std::int32_t> keys;
    for (const std::int32_t index : indexes)
        if (index >= 0 && static_cast<std::size_t>(index) < rows.size())
            keys.push_back(rows[static_cast<std::size_t>(index)].mKey);
    LoadInfoForKeys(selection.record, keys, selection.model->GetDatabase());
}

bool PresetBrowserModel::FindInfoPresetKey(PresetInfoSelection& destination, const PresetInfoRecord& source)
{
    destination.record = source;
    if (destination.model == nullptr)
        return true;
    std::string key;
    Database& database = destination.model->GetDatabase();
    if (!source.filePath.empty())
        database.ExecuteBound("SELECT pi.key_id FROM Preset_Id pi WHERE pi.file_path = ? AND pi.name = ?",
                              {source.filePath, source.name}, &Database::ReadSingleText, &key);
    else
    {
        char* end = nullptr;
        const long long instrument = std::strtoll(source.instrumentKey.c_str(), &end, 10);
        database.ExecuteBound(
            "SELECT pi.key_id FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack INNER JOIN Instruments i "
            "ON i.key_id = pi.instrument_key WHERE p.name = ? AND (i.key_id = ? OR pi.instrument_key_part1 = ? OR "
            "pi.instrument_key_part2 = ?) AND pi.name = ? AND p.factory = ? AND pi.hide_in_browser = ?",
            {source.packName, std::int64_t(instrument), std::int64_t(instrument), std::int64_t(instrument), source.name,
             std::int64_t(source.factory ? 1 : 0), std::int64_t(source.hidden ? 1 : 0)},
            &Database::ReadSingleText, &key);
    }
    if (!key.empty())
        destination.record.keys.push_back(key);
    return true;
}

void PresetBrowserModel::GetCharacteristicsList(PresetInfoSelection& selection, Characteristics& characteristics,
                                                std::int32_t index)
{
    if (selection.model == nullptr)
        return;
    const std::vector<std::string> keys = DecimalKeys(selection.record.keys);
    std::string list;
    if (index >= 0 && static_cast<std::size_t>(index) < selection.record.keys.size())
        list = "(" + Joined(DecimalKeys({selection.record.keys[static_cast<std::size_t>(index)]}), ", ") + ")";
    else
        list = "(" + Joined(keys, ", ") + ")";
    selection.model->GetDatabase().Execute(kCharacteristicsQuery + list + " ORDER BY c.name ASC", ReadCharacteristicRow,
                                           &characteristics);
}

bool PresetBrowserModel::ApplyCharacteristicsToSelection(
    PresetInfoSelection& selection, const Characteristics& edited,
    const std::map<std::string, std::vector<std::pair<std::string, bool>>>& choices)
{
    if (selection.model == nullptr || selection.rows == nullptr)
        return true;
    PresetBrowserModel& model = *selection.model;
    IPresetRowWrites& rows = *selection.rows;
    model.InsertPresetCharacteristics(edited);
    NamePairKeys lookup = model.GetCharacteristicKeys();
    const std::vector<std::string> keys = selection.record.keys;
    if (keys.size() == 1)
    {
        rows.LinkCharacteristics(edited, keys.front(), lookup, true);
        return true;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        Characteristics current;
        GetCharacteristicsList(selection, current, static_cast<std::int32_t>(i));
        Characteristics merged;
        for (const auto& [type, names] : current)
        {
            const auto chosen = choices.find(type);
            for (const std::string& name : names)
            {
                const bool unchecked =
                    chosen != choices.end() &&
                    std::any_of(chosen->second.begin(), chosen->second.end(),
                                [&name](const auto& choice) { return choice.first == name && !choice.second; });
                if (!unchecked)
                    merged[type].push_back(name);
            }
        }
        for (const auto& [type, names] : choices)
        {
            std::vector<std::string>& list = merged[type];
            for (const auto& [name, checked] : names)
                if (checked && std::find(list.begin(), list.end(), name) == list.end())
                    list.push_back(name);
        }
        rows.LinkCharacteristics(merged, keys[i], lookup, true);
    }
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
