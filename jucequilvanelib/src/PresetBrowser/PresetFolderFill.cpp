// The background fill of the preset database: the folder walk (each file's
// decision, the names and the rows are PresetScan's), reconciliation with the
// files on disk, featured presets and descriptions. Runs on the fill job's
// thread with that thread's connection (or on the calling thread when the fill
// is not in the background). Also the preset rows' writes that join its transaction.

#include "PresetBrowser/PresetFillThread.h"

#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetFillStatus.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/PresetLookups.h"
#include "PresetBrowser/PresetScan.h"
#include "PresetBrowser/TagFile.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "CTiming.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/FactoryPacks.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"
#include "PresetBrowser/PlaylistLegacyImporter.h"
#include "Resources.h"
#include "XMLReader.h"
#include "xml_tools.h"

#include <boost/filesystem/path.hpp>
#include <juce_core/juce_core.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kDatabaseCategory = "database";
constexpr const char* kPresetCategory = "preset";
const std::string kProductFolder = "Orvella";
const std::string kPlaylistsFolder = "Playlists";
const std::vector<std::string> kSkippedFolders = {"Orvella", "FactoryEdit", "tmp", "Shared"};
// Presets re-read per commit when presets without type are repaired.
constexpr std::int32_t kRepairsPerCommit = 30;

/** A given time, or for 0 the file's last write, or now when the file cannot be examined. */
std::int64_t StampOrNow(const std::string& path, std::int64_t stamp)
{
    if (stamp != 0)
        return stamp;
    try
    {
        return PresetScan::LastWriteSeconds(path);
    }
    catch (const fs::filesystem_error&)
    {
        return IBrowserCore::NowSeconds();
    }
}

/** The playlists of legacy projects, imported once into the presets folder. A
    failure is logged and the fill goes on: the projects then stay for the next
    fill. Without a presets folder nothing is imported. */
void ImportLegacyProjects(const std::string& presetsFolder, IPlaylistController* playlists)
{
    if (presetsFolder.empty())
        return;
    try
    {
        LegacyProjects projects;
        ImportLegacyPwv importer(ImportLegacyPwv::UserDataFolder(), presetsFolder);
        if (!importer.ImportProjects(projects))
            QUILVANE_LOG_AT("init", CLog::kError, "populateDatabase",
                            "[PresetBrowserController::populateDatabase] Couldn't parse legacy playlists");
        else if (!projects.empty() && playlists != nullptr)
            playlists->SaveImportedPlaylists(projects);
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT("init", CLog::kError, "populateDatabase",
                        "[PresetBrowserController::populateDatabase] Couldn't parse legacy playlists: ", error.what());
    }
}

struct UntypedPreset
{
    std::string key;
    std::string path;
    bool hidden = false;
};

int ReadUntypedPresetRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 3 || values[0] == nullptr || values[1] == nullptr || values[2] == nullptr)
        return 0;
    static_cast<std::vector<UntypedPreset>*>(data)->push_back({values[0], values[1], std::string(values[2]) == "1"});
    return 0;
}

/** Reads a whole preset file; false (logged) when it cannot be read. */
bool ReadWholePreset(const std::string& path, PresetData& record)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "Could not read preset. File not found: ", path);
        return false;
    }
    try
    {
        PresetData::ReadFromArchiveStream(record, in);
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "Could not read preset ", path, ": ", error.what());
        return false;
    }
}

/** Commits a guard that began, and rolls back when the commit fails. */
void CommitOrRollBack(ScopedTransaction& transaction)
{
    if (transaction.Began() && !transaction.Commit())
        transaction.Rollback();
}
} // namespace

// ---------------------------------------------------------------------------
// The fill

std::unique_ptr<ScopedTransaction> PresetFillThread::OwnTransaction(bool wanted)
{
    // Inside a transaction of this thread (the fill's) the writes join it; any other
    // thread's writes are a transaction of their own, which waits for the fill's part.
    if (!wanted || mModel.GetDatabase().InTransactionOnThisThread())
        return nullptr;
    return std::make_unique<ScopedTransaction>(mModel.GetDatabase());
}

void PresetFillThread::populateDatabase()
{
    CTiming timing("populateDatabase", "timing", CLog::kInfo);
    try
    {
        if (!mAbortFill)
        {
            IPlaylistController* playlists = mHost.GetPlaylistController();
            ImportLegacyProjects(mPresetsFolder, playlists);
            if (playlists != nullptr)
                playlists->RemoveMissingPlaylists();
            RemoveMissingPresets();
            if (!mPresetsFolder.empty())
            {
                UpdateVariations();
                PresetStampMap stamps;
                GetPresetFileStamps(stamps, IBrowserCore::kAllInstruments);
                std::error_code error;
                const fs::path root(mPresetsFolder);
                if (fs::is_directory(root / kProductFolder, error))
                {
                    if (processPresetsFiles((root / kProductFolder).string(), stamps, std::string(), false))
                    {
                        mStatus.AdvanceUpdateCounter();
                        mRefreshRequested = true;
                    }
                    FixVariationsAndModes();
                    mHost.OnPresetsChanged();
                }
                bool anyChanged = false;
                for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
                {
                    if (mAbortFill)
                        break;
                    const std::string name = entry.path().filename().string();
                    if (std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) != kSkippedFolders.end())
                        continue;
                    std::error_code statusError;
                    if (!fs::is_directory(entry.path(), statusError))
                        continue;
                    if (!processPresetsFiles(entry.path().string(), stamps, std::string(), false))
                        continue;
                    anyChanged = true;
                    if (!mStatus.DefersUpdateCounter())
                    {
                        mRefreshRequested = true;
                        mStatus.AdvanceUpdateCounter();
                    }
                }
                if (anyChanged)
                {
                    mRefreshRequested = true;
                    if (mStatus.DefersUpdateCounter())
                        mStatus.AdvanceUpdateCounter();
                }
                MarkRenamedInstruments();
                RereadUntypedPresets();
                ReadFeaturedPresets();
                FixVariationsAndModes();
                ReadDescriptions();
                FinishTags();
            }
        }
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError,
                       "Exception caught in PresetBrowserController::populateDatabase: ", error.what());
    }
    catch (...)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError,
                       "Unknown Exception caught in PresetBrowserController::populateDatabase");
    }
    // Every end of a fill, early ones included, tells the other instances that none runs.
    mStatus.Finish(mAbortFill.load());
}

void PresetFillThread::UpdateVariations()
{
    ScopedTransaction transaction(mModel.GetDatabase());
    const auto& table = InstrumentVariationTable();
    for (std::uint32_t index = 0; index < InstrumentCatalog::kRowCount; ++index)
    {
        const auto entry = table.find(index);
        const auto instrument = static_cast<std::int32_t>(index);
        if (entry == table.end())
        {
            mModel.InsertOrUpdateVariation(0, instrument, true);
            continue;
        }
        for (std::size_t variation = 0; variation < entry->second.names.size(); ++variation)
            mModel.InsertOrUpdateVariation(static_cast<std::int32_t>(variation), instrument, true);
    }
    CommitOrRollBack(transaction);
}

void PresetFillThread::MarkRenamedInstruments()
{
    std::string conditions;
    SqlValues values;
    for (const auto& [formerName, currentName] : InstrumentCatalog::FormerDisplayNames())
    {
        const std::uint32_t index = InstrumentCatalog::IndexFromName(currentName);
        const FactoryPacks::PackList& packs = FactoryPacks::ForCatalogIndex(index);
        if (packs.empty())
            continue;
        std::string placeholders;
        for (const std::string& pack : packs)
        {
            placeholders += placeholders.empty() ? "?" : ", ?";
            values.emplace_back(pack);
        }
        values.emplace_back("%preset/" + formerName + "/Factory/%");
        conditions += std::string(conditions.empty() ? "" : " OR ") + "(instrument_key = " + std::to_string(index) +
                      " AND pack IN (SELECT key_id FROM Packs WHERE name IN (" + placeholders +
                      ")) AND file_path LIKE ?)";
    }
    if (!conditions.empty())
        mModel.GetDatabase().ExecuteBound("UPDATE Preset_Id SET instrument_renamed = 1 WHERE " + conditions, values);
}

void PresetFillThread::RereadUntypedPresets()
{
    std::vector<UntypedPreset> rows;
    mModel.GetDatabase().Execute(
        "SELECT pi.key_id, pi.file_path, pi.hide_in_browser FROM Preset_Id pi  WHERE (pi.type_v2 = "
        "0 OR pi.subtype_v2 = 0)",
        ReadUntypedPresetRow, &rows);
    if (rows.empty())
        return;
    PresetScan scan(mModel);
    std::vector<std::pair<UntypedPreset, PresetDataId>> readable;
    for (const UntypedPreset& row : rows)
    {
        if (mAbortFill)
            break;
        PresetDataId id;
        if (scan.ReadIdentity(row.path, id, false))
            readable.emplace_back(row, std::move(id));
    }
    scan.WriteNames();
    PresetBrowserModel::LookupTables tables(mModel);
    ScopedTransaction transaction(mModel.GetDatabase());
    std::int32_t written = 0;
    for (const auto& [row, id] : readable)
    {
        updatePresetFromFile(id, row.key, tables, PresetScan::LastWriteSeconds(row.path), row.hidden);
        if (++written % kRepairsPerCommit == 0 && transaction.Began())
            transaction.CommitAndRestart();
    }
    CommitOrRollBack(transaction);
}

void PresetFillThread::FinishTags()
{
    std::error_code error;
    fs::create_directories(fs::path(mPresetsFolder) / "Shared" / "Tags", error);
    SqlValues builtIn;
    std::string marks;
    for (const JsonData::Tag& tag : DefaultTags())
    {
        TagFile file(tag.name, &mHost.FilesCore());
        if (file.SyncDatabase())
            file.Write();
        builtIn.emplace_back(tag.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    mModel.GetDatabase().ExecuteBound("DELETE FROM Tags_V2 WHERE name NOT IN (" + marks + ")", builtIn);
    mModel.GetDatabase().Execute("UPDATE Types_V2 SET name = 'Lead' WHERE name = 'Synth Lead'");
    mHost.OnPresetsChanged();
}

// ---------------------------------------------------------------------------
// The folder scan

bool PresetFillThread::processPresetsFiles(const std::string& root, PresetStampMap& stamps,
                                           const std::string& bankFilter, bool hideAll)
{
    std::error_code error;
    if (!fs::is_directory(root, error))
    {
        QUILVANE_LOG_AT(kPresetCategory, CLog::kError, "processPresetsFiles", "[DIR NOT FOUND] Cannot process presets ",
                        "\"", root, "\"");
        return false;
    }
    if (mAbortFill.load())
        return false;
    const std::string rootName = fs::path(root).filename().string();
    PresetScan scan(mModel);
    std::deque<PlaylistFile> playlists;
    const auto folders = [](const fs::path& folder) {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_directory())
                found.push_back(entry.path());
        return found;
    };
    const auto scanFolder = [&](const fs::path& folder, bool insidePlaylists,
                                std::vector<std::pair<std::string, std::string>>* song) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            // A destroyed controller waits for the fill: stop between files, not after thousands.
            if (mAbortFill.load())
                return;
            const std::string path = entry.path().string();
            if (scan.Consider(path, insidePlaylists, stamps) && song != nullptr)
                song->emplace_back(folder.filename().string(), path);
        }
    };
    for (const fs::directory_entry& first : fs::directory_iterator(root))
    {
        if (mAbortFill.load())
            break;
        if (!first.is_directory())
            continue;
        if (first.path().filename().string() == kPlaylistsFolder)
        {
            for (const fs::directory_entry& playlist : fs::directory_iterator(first.path()))
            {
                if (!playlist.is_directory())
                {
                    // Not a playlist: left where it is; the user may keep anything there.
                    CLog::LogParts(
                        kPresetCategory, CLog::kWarning,
                        "A file that is no playlist lies in the playlists folder, skipped: ", playlist.path().string());
                    continue;
                }
                // The playlist keeps its own copies of its presets (local), in free slots.
                playlists.emplace_back(playlist.path().filename().string(), rootName, &mHost.FilesCore(),
                                       &mModel.GetDatabase(), true, false);
                for (const fs::path& song : folders(playlist.path()))
                {
                    std::vector<std::pair<std::string, std::string>> presets;
                    for (const fs::path& presetFolder : folders(song))
                        scanFolder(presetFolder, true, &presets);
                    playlists.back().AddExistingPresets(song.filename().string(), presets);
                }
            }
            continue;
        }
        for (const fs::path& bank : folders(first.path()))
        {
            if (!bankFilter.empty() &&
                !juce::String(bank.filename().string()).equalsIgnoreCase(juce::String(bankFilter)))
                continue;
            scanFolder(bank, false, nullptr);
        }
    }

    {
        ScopedTransaction transaction(mModel.GetDatabase());
        scan.WriteNames();
        CommitOrRollBack(transaction);
    }
    PresetBrowserModel::LookupTables tables(mModel);
    {
        ScopedTransaction transaction(mModel.GetDatabase());
        std::int32_t counter = 0;
        const auto afterEach = [&] {
            if (counter == kPresetsPerCommit - 1)
            {
                counter = 0;
                if (transaction.Began())
                    transaction.CommitAndRestart();
            }
            else
                ++counter;
        };
        for (const PresetScanRecord& record : scan.Updates())
        {
            if (mAbortFill.load())
                break;
            updatePresetFromFile(record.id, record.target, tables, record.stamp, record.hidden || hideAll);
            afterEach();
        }
        for (const PresetScanRecord& record : scan.Additions())
        {
            if (mAbortFill.load())
                break;
            addPresetFromFile(record.id, record.target, tables, record.stamp, false, record.hidden || hideAll);
            afterEach();
        }
        CommitOrRollBack(transaction);
    }
    for (PlaylistFile& playlist : playlists)
        playlist.Save(true);
    return !scan.Updates().empty() || !scan.Additions().empty();
}

void PresetFillThread::updatePresetFromFile(const PresetDataId& id, const std::string& key,
                                            PresetBrowserModel::LookupTables& tables, std::int64_t stamp, bool hidden)
{
    try
    {
        PresetScan::WriteChangedRow(mModel, id, key, tables, stamp, hidden);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError, "Error on updatePresetFromFile ", id.packName, "/", id.name,
                       ": ", error.what());
    }
}

std::int32_t PresetFillThread::addPresetFromFile(const PresetDataId& id, const std::string& path,
                                                 PresetBrowserModel::LookupTables& tables, std::int64_t stamp,
                                                 bool useTransaction, bool hidden)
{
    std::unique_ptr<ScopedTransaction> transaction;
    try
    {
        transaction = OwnTransaction(useTransaction);
        stamp = StampOrNow(path, stamp);
        const std::int32_t key = PresetScan::WriteNewRow(mModel, id, path, tables, stamp, hidden);
        if (transaction)
            CommitOrRollBack(*transaction);
        return key;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError, "Error on addPresetFromFile ", id.packName, "/", id.name, ": ",
                       error.what());
        if (transaction && transaction->Began() && !transaction->Committed())
            transaction->Rollback();
        return -1;
    }
}

std::int32_t PresetFillThread::AddPresetData(const PresetDataId& id, const std::string& path, std::int64_t stamp,
                                             bool useTransaction)
{
    std::unique_ptr<ScopedTransaction> transaction = OwnTransaction(useTransaction);
    stamp = StampOrNow(path, stamp);
    const std::int32_t key = mModel.AddOrUpdatePreset(id, path, static_cast<std::uint64_t>(stamp));
    PresetBrowserModel::NamePairKeys characteristics = mModel.GetCharacteristicKeys();
    mModel.LinkPresetToCharacteristics(id.characteristics, std::to_string(key), characteristics);
    if (transaction)
        CommitOrRollBack(*transaction);
    return key;
}

void PresetFillThread::LinkCharacteristics(const PresetBrowserModel::Characteristics& characteristics,
                                           const std::string& key, PresetBrowserModel::NamePairKeys& lookup,
                                           bool useTransaction)
{
    std::unique_ptr<ScopedTransaction> transaction = OwnTransaction(useTransaction);
    mModel.LinkPresetToCharacteristics(characteristics, key, lookup);
    if (transaction)
        CommitOrRollBack(*transaction);
}

// ---------------------------------------------------------------------------
// Reconciliation

void PresetFillThread::RemoveMissingPresets()
{
    const InstrumentCondition instruments = mHost.GetInstrumentCondition(mLookups.GetInstrumentKeys(), true);
    if (!instruments.condition.empty())
    {
        PresetBrowserModel::TextPairs rows;
        mModel.GetDatabase().Execute(
            instruments.withPrefix +
                "SELECT pi.key_id, pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = "
                "pi.pack WHERE " +
                instruments.condition + " ORDER BY pi.file_path",
            PresetBrowserModel::ReadTextPairs, &rows);
        std::string missing;
        for (const auto& [key, path] : rows)
        {
            std::error_code error;
            const fs::file_status status = fs::symlink_status(path, error);
            if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
                throw fs::filesystem_error("preset file", path, error);
            if (!fs::exists(status))
                missing += (missing.empty() ? "" : ", ") + std::to_string(std::atoll(key.c_str()));
        }
        if (!missing.empty())
        {
            std::unique_ptr<ScopedTransaction> transaction = OwnTransaction(true);
            mModel.GetDatabase().Execute("DELETE FROM `Preset_Id` WHERE key_id IN (" + missing + ")");
            if (transaction)
                CommitOrRollBack(*transaction);
        }
    }
    RemoveOrphanRows(true);
    mStatus.AdvanceUpdateCounter();
}

void PresetFillThread::RemoveOrphanRows(bool useOwnTransaction)
{
    std::unique_ptr<ScopedTransaction> transaction = OwnTransaction(useOwnTransaction);
    struct Orphans
    {
        const char* table;
        const char* column;
        const char* referencedColumn;
        const char* referencedTable;
        const char* condition;
    };
    static const Orphans kOrphans[] = {
        {"Packs", "key_id", "pack", "Preset_Id", "factory = 0"},
        {"Types", "key_id", "type", "Preset_Id", ""},
        {"Types_V2", "key_id", "type_v2", "Preset_Id", ""},
        {"Subtypes_V2", "key_id", "subtype_v2", "Preset_Id", ""},
        {"Sound_designers", "key_id", "sound_designer", "Preset_Id", ""},
        {"Artists", "key_id", "artist", "Preset_Id", ""},
        {"Characteristics", "key_id", "characteristic_key", "Preset_Characteristics", ""},
        {"Characteristics_Types", "key_id", "type_key", "Characteristics", ""},
        {"Preset_Tags_V2", "tag_key", "key_id", "Tags_V2", ""},
        {"Preset_Metadata", "preset_key", "key_id", "Preset_Id", ""},
        {"Preset_Characteristics", "preset_key", "key_id", "Preset_Id", ""},
        {"Variations", "instrument_id", "key_id", "Instruments", ""},
    };
    for (const Orphans& orphans : kOrphans)
        mModel.DeleteOrphans(orphans.table, orphans.referencedColumn, orphans.referencedTable, orphans.condition,
                             orphans.column);
    if (transaction)
        CommitOrRollBack(*transaction);
}

void PresetFillThread::GetPresetFileStamps(PresetStampMap& stamps, std::int32_t instrumentKey)
{
    std::string sql = "SELECT file_path, COALESCE(time_last_save, ''), key_id FROM Preset_Id";
    if (instrumentKey != IBrowserCore::kAllInstruments)
        sql += " WHERE instrument_key = " + std::to_string(instrumentKey);
    mModel.GetDatabase().Execute(sql, PresetBrowserModel::ReadPathStamps, &stamps);
}

void PresetFillThread::FixVariationsAndModes()
{
    const auto& table = InstrumentVariationTable();
    for (const auto& [index, variations] : table)
    {
        TextsWithCount paths;
        mModel.GetDatabase().Execute("SELECT file_path FROM Preset_Id WHERE instrument_key = '" +
                                         std::to_string(index) + "' AND instrument_variation_key_id = '1'",
                                     Database::ReadAllTexts, &paths);
        for (const std::string& path : paths.texts)
        {
            PresetData record;
            if (!ReadWholePreset(path, record))
                continue;
            const std::int32_t instrument = record.id.instrumentIndex;
            std::int32_t variation = 0;
            const auto entry = instrument >= 0 ? table.find(static_cast<std::uint32_t>(instrument)) : table.end();
            if (entry != table.end())
            {
                const auto value = record.values.find(entry->second.parameterName);
                const auto count = static_cast<std::int32_t>(entry->second.names.size());
                if (value != record.values.end() && count >= 1)
                    variation =
                        std::clamp(static_cast<std::int32_t>(value->second * static_cast<float>(count)), 0, count - 1);
            }
            const std::int32_t key = mModel.InsertOrUpdateVariation(variation, instrument, false);
            mModel.GetDatabase().ExecuteBound(
                "UPDATE Preset_Id SET instrument_variation_key_id = " + std::to_string(key) + " WHERE file_path = ?",
                {path});
            if (instrument == 7)
                mModel.GetDatabase().ExecuteBound(std::string("UPDATE Preset_Id SET mode = ") +
                                                      (variation != 0 ? "1" : "0") + " WHERE file_path = ?",
                                                  {path});
        }
    }
}

// ---------------------------------------------------------------------------
// Featured presets and descriptions

void PresetFillThread::ReadFeaturedPresets()
{
    const std::string file =
        (fs::path(mPresetsFolder) /
         InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(mInstrumentKey), true) / "presets.featured.xml")
            .string();
    // Whatever lies there is handed to the reader, which skips and logs what is no regular file.
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error)))
        return;
    XMLReader reader(file);
    if (!reader.IsOpen())
        return;
    std::vector<std::pair<std::string, bool>> items;
    for (rapidxml::xml_node<>* item = reader.GetRoot()->first_node("item"); item != nullptr;
         item = item->next_sibling("item"))
    {
        const std::string path = xml_tools::GetRequiredAttributeText(item, "path");
        bool ignoreMissing = false;
        if (rapidxml::xml_attribute<>* ignore = item->first_attribute("ignore-not-existing"))
            ignoreMissing =
                xml_tools::ParseBool(std::string(ignore->value(), ignore->value_size()), "item", "ignore-not-existing");
        items.emplace_back(mPresetsFolder + path, ignoreMissing);
    }
    // The old list goes in the transaction that writes the new one: a failure keeps it.
    ScopedTransaction transaction(mModel.GetDatabase());
    mModel.GetDatabase().Execute("DELETE FROM Featured WHERE instrument_key = " + std::to_string(mInstrumentKey));
    std::int32_t position = 1;
    for (const auto& [path, ignoreMissing] : items)
    {
        const std::string key = mModel.GetPresetKeyFromPath(path);
        if (!key.empty())
            mModel.GetDatabase().Execute("INSERT INTO Featured (instrument_key, preset_key, featured_idx) VALUES (" +
                                         std::to_string(mInstrumentKey) + ", " +
                                         std::to_string(std::atoll(key.c_str())) + ", " + std::to_string(position) +
                                         ")");
        else if (!ignoreMissing)
            CLog::LogParts(kDatabaseCategory, CLog::kError, "Preset ", path,
                           " from presets.featured.xml not found in db.");
        ++position;
    }
    CommitOrRollBack(transaction);
}

void PresetFillThread::ReadDescriptions()
{
    const std::string folder = Resources::GetInstance()->GetResourcesFolder();
    if (folder.empty())
        return;
    std::error_code error;
    const fs::path file = fs::weakly_canonical(fs::absolute(folder, error), error) / "descriptions.xml";
    if (!fs::exists(file, error))
        return;
    XMLReader reader(file.string());
    if (!reader.IsOpen())
        return;
    ScopedTransaction transaction(mModel.GetDatabase());
    std::vector<std::string> rows;
    SqlValues values;
    for (rapidxml::xml_node<>* item = reader.GetRoot()->first_node("item"); item != nullptr;
         item = item->next_sibling("item"))
    {
        const std::string table = xml_tools::GetRequiredAttributeText(item, "table_display_name");
        const std::string name = xml_tools::GetRequiredAttributeText(item, "name");
        const std::string description = xml_tools::GetRequiredAttributeText(item, "description");
        std::string found;
        mModel.GetDatabase().ExecuteBound("SELECT name FROM Descriptions WHERE table_display_name = ? AND name = ?",
                                          {table, name}, Database::ReadSingleText, &found);
        if (!found.empty())
        {
            mModel.GetDatabase().ExecuteBound(
                "UPDATE Descriptions SET description = ? WHERE table_display_name = ? AND name = ?",
                {description, table, name});
            continue;
        }
        rows.emplace_back("(?, ?, ?)");
        values.insert(values.end(), {table, name, description});
    }
    if (!rows.empty())
    {
        std::string sql = "INSERT OR IGNORE INTO Descriptions (table_display_name, name, description) VALUES ";
        for (std::size_t i = 0; i < rows.size(); ++i)
            sql += (i == 0 ? "" : ", ") + rows[i];
        mModel.GetDatabase().ExecuteBound(sql, values);
    }
    CommitOrRollBack(transaction);
}
} // namespace Quilvane::JuceQuilvaneLib
