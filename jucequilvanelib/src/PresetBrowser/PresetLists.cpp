// The read-only lists that menus, the toolbar and the console ask for (packs,
// types, presets by pack, type, subtype and characteristics) and the preset
// counts. Names are always bound values.

#include "PresetBrowser/PresetLists.h"

#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "PresetBrowser/PresetLookups.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kDatabaseCategory = "database";
constexpr std::int32_t kAnyMode = 2;
constexpr std::int32_t kMultiOnlyInstrument = 26;
constexpr std::int32_t kInstrumentList = 60;

std::string Joined(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ",") + std::to_string(std::atoll(key.c_str()));
    return text;
}

std::vector<std::string> ReadNames(Database& database, const std::string& sql, const SqlValues& values)
{
    std::vector<std::string> names;
    database.ExecuteBound(sql, values, Database::ReadFirstColumnTexts, &names);
    return names;
}

/** Appends "condition" with its one bound name, for a non-empty name only. */
void AppendNamed(std::ostringstream& where, SqlValues& values, const char* condition, const std::string& name)
{
    if (name.empty())
        return;
    PresetBrowserModel::AppendCondition(where, condition);
    values.emplace_back(name);
}

/** The factory condition on the packs of the alias for a selection (0 factory, 1 user). */
std::string FactoryCondition(const std::string& alias, std::int32_t selection)
{
    if (selection == 0)
        return " " + alias + ".factory = 1";
    if (selection == 1)
        return " " + alias + ".factory = 0";
    return std::string();
}
} // namespace

PresetLists::PresetLists(PresetBrowserModel& model, const PresetLookups& lookups, IPresetListsHost& host)
    : mModel(model), mLookups(lookups), mHost(host)
{
}

std::vector<std::string> PresetLists::GetPackNames(std::int32_t factorySelection)
{
    std::string condition;
    if (factorySelection == 1)
        condition = " p.factory = 0";
    else
    {
        if (factorySelection == 0)
            condition = " p.factory = 1";
        if (!condition.empty())
            condition += " AND ";
        condition += " (pi.instrument_key IS NULL OR NOT(pi.instrument_key = " + std::to_string(kMultiOnlyInstrument) +
                     " AND pi.mode = 0))";
    }
    if (mHost.IsCategory9Product())
    {
        if (!condition.empty())
            condition += " AND ";
        condition += " pi.instrument_key IN (" + Joined(InstrumentCatalog::GetIndexesOfCategory9()) + ")";
        std::int32_t variation = 0;
        if (mHost.GetVariationKey(variation))
            condition += " AND pi.instrument_variation_key_id = " + std::to_string(variation);
    }
    std::string sql = "SELECT DISTINCT(p.name) FROM Packs p LEFT OUTER JOIN Preset_Id pi ON pi.pack = p.key_id ";
    if (!condition.empty())
        sql += " WHERE " + condition;
    return ReadNames(mModel.GetDatabase(), sql + " ORDER BY p.key_id", {});
}

std::vector<std::string> PresetLists::GetPackNamesForInstrument(std::int32_t factorySelection, std::int32_t mode,
                                                                std::int32_t instrumentKey)
{
    std::ostringstream where;
    if (mode != kAnyMode)
        PresetBrowserModel::AppendCondition(where, " pi.mode =" + std::to_string(mode));
    PresetBrowserModel::AppendCondition(where, " (pi.hide_in_browser = 0) ");
    if (instrumentKey != IBrowserCore::kAllInstruments)
        PresetBrowserModel::AppendCondition(where, " pi.instrument_key =" + std::to_string(instrumentKey));
    PresetBrowserModel::AppendCondition(where, FactoryCondition("t", factorySelection));
    return ReadNames(mModel.GetDatabase(),
                     "SELECT DISTINCT(t.name) FROM Packs t  INNER JOIN Preset_Id pi ON pi.pack = t.key_id " +
                         where.str() + " ORDER BY LOWER(t.name) ASC",
                     {});
}

bool PresetLists::PackExists(const std::string& name)
{
    for (const std::string& pack : GetPackNames(1))
        if (pack == name)
            return true;
    return false;
}

std::vector<std::string> PresetLists::GetTypesForInstrument(std::int32_t mode, const std::string& pack,
                                                            std::int32_t factorySelection, std::int32_t instrumentKey)
{
    std::string sql = "SELECT DISTINCT(t.name) FROM Types_V2 t INNER JOIN Preset_Id pi ON pi.type_v2 = t.key_id "
                      "INNER JOIN Packs p ON p.key_id = pi.pack ";
    if (instrumentKey != IBrowserCore::kAllInstruments)
        sql += PresetQueries::kInstrumentsJoin;
    if (!mHost.GetExtraCondition().empty())
        sql += PresetQueries::kMetadataJoin;
    std::ostringstream where;
    SqlValues values;
    AppendNamed(where, values, " p.name = ?", pack);
    PresetBrowserModel::AppendCondition(where, FactoryCondition("p", factorySelection));
    if (mode != kAnyMode)
        PresetBrowserModel::AppendCondition(where, " pi.mode = " + std::to_string(mode));
    if (instrumentKey != IBrowserCore::kAllInstruments)
        PresetBrowserModel::AppendCondition(where, " pi.instrument_key = " + std::to_string(instrumentKey));
    if (std::int32_t variation = 0; mHost.GetVariationKey(variation))
        PresetBrowserModel::AppendCondition(where, " pi.instrument_variation_key_id = " + std::to_string(variation));
    PresetBrowserModel::AppendCondition(where, " (pi.hide_in_browser = 0) ");
    PresetBrowserModel::AppendCondition(where, mHost.GetExtraCondition());
    return ReadNames(mModel.GetDatabase(), sql + where.str() + " ORDER BY LOWER(t.name) ASC", values);
}

namespace
{
struct InstrumentClauses
{
    std::string withPrefix;
    std::string condition;
};
} // namespace

std::vector<PresetDataId> PresetLists::GetPresets(std::int32_t mode, std::int32_t instrumentKey)
{
    return GetPresetsByTypesAndPacks(mode, std::string(), 2, std::string(), instrumentKey, std::string(), {}, true);
}

std::vector<PresetDataId> PresetLists::GetPresetsByTypesAndPacks(std::int32_t mode, const std::string& pack,
                                                                 std::int32_t factorySelection, const std::string& type,
                                                                 std::int32_t instrumentKey, const std::string& subtype,
                                                                 const std::vector<std::string>& characteristics,
                                                                 bool instrumentList)
{
    InstrumentClauses instrument;
    if (instrumentKey == kInstrumentList && instrumentList)
    {
        const InstrumentCondition list = mHost.GetInstrumentCondition(mLookups.GetInstrumentKeys(), false);
        instrument = {list.withPrefix, list.condition};
    }
    else if (instrumentKey != IBrowserCore::kAllInstruments)
        instrument.condition = " pi.instrument_key =" + std::to_string(instrumentKey);

    std::ostringstream where;
    SqlValues values;
    AppendNamed(where, values, " p.name = ?", pack);
    PresetBrowserModel::AppendCondition(where, FactoryCondition("p", factorySelection));
    AppendNamed(where, values, " t.name = ?", type);
    AppendNamed(where, values, " st.name = ?", subtype);
    if (!characteristics.empty())
    {
        std::string placeholders;
        for (const std::string& name : characteristics)
        {
            placeholders += placeholders.empty() ? "?" : ",?";
            values.emplace_back(name);
        }
        PresetBrowserModel::AppendCondition(where, " c.name IN (" + placeholders + ")");
    }
    if (mode != kAnyMode)
        PresetBrowserModel::AppendCondition(where, "  pi.mode =" + std::to_string(mode));
    if (std::int32_t variation = 0; mHost.GetVariationKey(variation))
        PresetBrowserModel::AppendCondition(where, " pi.instrument_variation_key_id = " + std::to_string(variation));
    PresetBrowserModel::AppendCondition(where, " (pi.hide_in_browser = 0) ");
    PresetBrowserModel::AppendCondition(where, mHost.GetExtraCondition());
    PresetBrowserModel::AppendCondition(where, instrument.condition);

    std::string tail = characteristics.empty() ? std::string() : ", COUNT(DISTINCT c.name) AS nbCharacs ";
    tail += PresetQueries::kFromPreset + PresetQueries::kPresetInfoJoins;
    if (!mHost.GetExtraCondition().empty())
        tail += PresetQueries::kMetadataJoin;
    if (!characteristics.empty())
        tail += PresetQueries::kCharacteristicsJoin;
    tail += where.str();
    if (!characteristics.empty())
        tail += " GROUP BY pi.name HAVING nbCharacs = " + std::to_string(characteristics.size());
    const std::string orderBy =
        PresetBrowserModel::BuildOrderBy(mModel.mLikedFirst, false, mModel.mSortColumn, mModel.mSortDescending,
                                         mModel.mSecondSortColumn, mModel.mSecondSortDescending, false);

    std::vector<PresetDataId> presets;
    if (characteristics.empty())
    {
        std::uint64_t count = 0;
        mModel.GetDatabase().ExecuteBound(instrument.withPrefix + "SELECT COUNT(pi.key_id) " + tail, values,
                                          Database::ReadSingleUnsigned, &count);
        presets.reserve(static_cast<std::size_t>(count));
    }
    const std::string sql = instrument.withPrefix + PresetQueries::kPresetInfoColumns + tail + orderBy;
    CLog::LogParts(kDatabaseCategory, CLog::kDebug, "[GetPresetsByTypesAndPacks] ", sql);
    mModel.GetDatabase().ExecuteBound(sql, values, PresetBrowserModel::AppendPresetIdRow, &presets);
    return presets;
}

void PresetLists::GetCharacteristicsByType(std::map<std::string, std::vector<std::string>>& byType)
{
    const SoundTaxonomy::WordTable& taxonomy =
        SoundTaxonomy::GetDescriptorTable(mHost.IsCategory9Product() ? SoundFamily::Effect : SoundFamily::Instrument);
    if (mHost.IsSoundDesignMode())
    {
        byType = taxonomy;
        return;
    }
    PresetBrowserModel::TextPairs rows;
    mModel.GetDatabase().Execute(PresetQueries::kCharacteristicsHead + PresetQueries::kCharacteristicsJoins +
                                     " WHERE i.key_id " + (mHost.IsCategory9Product() ? "" : " NOT") + " IN (" +
                                     Joined(InstrumentCatalog::GetIndexesOfCategory9()) +
                                     ") ORDER BY c.name == 'Rivavar Ivurevi' DESC, LOWER(c.name) ASC",
                                 PresetBrowserModel::ReadTextPairs, &rows);
    for (const auto& [name, type] : rows)
        if (!name.empty() && !type.empty())
            byType[type].push_back(name);
    for (const auto& [type, names] : taxonomy)
    {
        std::vector<std::string>& list = byType[type];
        for (const std::string& name : names)
            if (std::find(list.begin(), list.end(), name) == list.end())
                list.push_back(name);
    }
}

void PresetLists::GetCharacteristicNames(std::vector<std::string>& names)
{
    std::map<std::string, std::vector<std::string>> byType;
    GetCharacteristicsByType(byType);
    names.clear();
    for (const auto& [type, list] : byType)
        names.insert(names.end(), list.begin(), list.end());
}

std::string PresetLists::BuildNameLikeQuery(const std::string& table, const std::string& column)
{
    // Only the search's own categories: the names become statement text.
    static const std::set<std::pair<std::string, std::string>> categories{
        {"Types_V2", "type_v2"},
        {"Subtypes_V2", "subtype_v2"},
        {"Characteristics", "characteristic_key"},
        {"Packs", "pack"},
        {"Sound_Designers", "sound_designer"},
        {"Artists", "artist"},
        {"Variations", "instrument_variation_key_id"}};
    if (categories.count({table, column}) == 0)
        return std::string();
    std::string sql = "SELECT DISTINCT t.name FROM " + table + " t ";
    if (table == "Characteristics")
        sql += "JOIN Preset_Characteristics pc ON pc." + column +
               " = t.key_id LEFT JOIN Preset_Id pi ON pi.key_id = pc.preset_key ";
    else
        sql += "LEFT JOIN Preset_Id pi ON pi." + column + " = t.key_id ";
    sql += "WHERE pi.hide_in_browser = 0 AND pi.instrument_key = " + std::to_string(IBrowserCore::kProductKey);
    if (std::int32_t variation = 0; mHost.GetVariationKey(variation))
        sql += " AND pi.instrument_variation_key_id = " + std::to_string(variation);
    return sql + " AND LOWER(t.name) LIKE ?";
}

// ---------------------------------------------------------------------------
// Counts

std::uint64_t PresetLists::GetPresetCount()
{
    std::uint64_t count = 0;
    mModel.GetDatabase().Execute("SELECT COUNT(key_id) FROM Preset_Id", Database::ReadSingleUnsigned, &count);
    return count;
}

std::uint64_t PresetLists::GetInstrumentPresetCount()
{
    const InstrumentCondition instruments = mHost.GetInstrumentCondition(mLookups.GetInstrumentKeys(), true);
    if (instruments.condition.empty())
        return 0;
    std::uint64_t count = 0;
    mModel.GetDatabase().Execute(
        instruments.withPrefix +
            "SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE " +
            instruments.condition,
        Database::ReadSingleUnsigned, &count);
    return count;
}

std::vector<std::string> PresetLists::GetSoundTypeNames()
{
    return SoundTaxonomy::GetTypeNames(SoundTaxonomy::ProductFamily());
}

std::vector<std::string> PresetLists::GetSubtypeNames(const std::string& type, std::int32_t instrumentKey)
{
    return mModel.GetSubtypesOfType(type, instrumentKey);
}
} // namespace Quilvane::JuceQuilvaneLib
