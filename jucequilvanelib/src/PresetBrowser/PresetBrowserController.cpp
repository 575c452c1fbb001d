#include "PresetBrowser/PresetBrowserController.h"

#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "Preset/IPresetManager.h"

#include "CException.h"
#include "CLog.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kDatabaseCategory = "database";
constexpr const char* kPresetCategory = "preset";
// The product whose presets combine two instruments only in their multi form.
constexpr std::int32_t kMultiOnlyInstrument = 26;

std::string ParentFolderOf(const std::string& databasePath)
{
    if (databasePath.empty())
        return std::string();
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(databasePath, error), error);
    if (error)
        canonical = fs::path(databasePath);
    if (!canonical.has_parent_path() || canonical.parent_path() == canonical)
        return std::string();
    return canonical.parent_path().string();
}

IPresetMenuSource* BrowserOf(IPresetManager& manager)
{
    return manager.GetBrowserController();
}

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

// ---------------------------------------------------------------------------
// Construction and destruction

std::int64_t IBrowserCore::NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<IBrowserCore> MakeBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                                                    std::vector<std::string> instruments)
{
    return std::make_unique<PresetBrowserController>(databasePath, presetManager, std::move(instruments));
}

IBrowserCore* CoreOf(PresetBrowserController* controller)
{
    return controller;
}

IBrowserCore* BrowserCoreOf(const IPresetManager* manager)
{
    return manager != nullptr ? manager->GetBrowserController() : nullptr;
}

IBrowserCore& RequireBrowserCore(const IPresetManager& manager)
{
    return manager.GetPresetBrowserController();
}

PresetBrowserController::PresetBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                                                 std::vector<std::string> instruments)
    : mPresetManager(presetManager), mInstrumentNames(std::move(instruments)), mDatabaseFile(databasePath),
      mBanks(mModel, *this, presetManager, ParentFolderOf(databasePath), mInstrumentKey), mLikes(mModel)
{
    if (!databasePath.empty())
        mModel.OpenDatabase(databasePath, PresetBrowserModel::kBusyTimeoutMs);
    mPresetsFolder = ParentFolderOf(databasePath);
    std::random_device device("/dev/urandom");
    mRandom.seed(device());
    RegisterInstruments(mInstrumentNames);
    mTypesFilter.mSubtypes = &mSubtypesFilter;
    mSubtypesFilter.mTypes = &mTypesFilter;
    mTagsController = std::make_unique<TagsController>(this);
    mCategory9Product = InstrumentCatalog::GetCategoryCode(kProductKey) == InstrumentCatalog::kEffectCategory;
    SetPresetMenuSourceLookup(&BrowserOf);
    mBrowseTreeRoot.mName = "Root";
    mBrowseTreeRoot.mKind = kBrowsePresetList;
}

PresetBrowserController::~PresetBrowserController()
{
    stopTimer(0);
    StopFill();
    mPlaylistController = nullptr;
    mOwnedPlaylists.reset();
    mTagsController.reset();
}

void PresetBrowserController::StopFill()
{
    if (mFillFuture.valid())
    {
        mAbortFill = true;
        try
        {
            mFillFuture.get();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts(kDatabaseCategory, CLog::kError, "The preset database fill ended with: ", error.what());
        }
    }
}

void PresetBrowserController::RegisterInstruments(const std::vector<std::string>& names)
{
    mInstrumentKeys.clear();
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
        const auto& overrides = InstrumentCatalog::ShortNames();
        const auto shortName = overrides.find(index);
        const std::string displayName = shortName != overrides.end() ? shortName->second : entry.name;
        GetDatabase().ExecuteBound(
            "INSERT OR REPLACE INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, "
            "?, ?)",
            {static_cast<std::int64_t>(index), name, displayName, std::to_string(entry.majorVersion),
             static_cast<std::int64_t>(entry.category)});
        mInstrumentKeys.push_back(std::to_string(index));
    }
}

std::unique_ptr<IPlaylistController> PresetBrowserController::CreatePlaylistController()
{
    return std::make_unique<PlaylistController>(mPresetManager, this, true);
}

// ---------------------------------------------------------------------------
// Initialisation

void PresetBrowserController::Initialize(bool checkAndFill, bool inBackground, bool writeFavorites)
{
    mInitialized = true;
    mPopulate = inBackground;
    mOwnedPlaylists = CreatePlaylistController();
    mPlaylistController = mOwnedPlaylists.get();
    mFillRunning.exchange(inBackground);
    if (writeFavorites)
        WriteFavoritesBack();
    if (checkAndFill)
    {
        if (!DecideToFill(inBackground, writeFavorites))
            startTimer(0, kFirstTickWhileWaitingMs);
        else if (inBackground)
        {
            mFillFuture = std::async(std::launch::async, [this] { RunFillJob(); });
            startTimer(0, kFirstTickAfterFillMs);
        }
        else
            populateDatabase();
    }
    ConfigureFilterLists();
    BuildBrowseTree();
}

void PresetBrowserController::WriteFavoritesBack()
{
    if (!mDatabaseFile.empty())
        mLikes.WriteFavoritesBack(mPresetsFolder, kProductKey);
}

namespace
{
/** This process as the fill's owner row names it: "<host name>:<process id>". */
std::string ThisFillOwner()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(host) + ":" + std::to_string(::getpid());
}

/** True when the owner row names a process of this host that no longer runs (a fill cut
    short by a crash or a kill). A process of another host, or one that may still run, is
    not taken for gone. */
bool FillOwnerIsGone(const std::string& owner)
{
    const std::string self = ThisFillOwner();
    const std::size_t colon = owner.rfind(':');
    if (colon == std::string::npos || owner.compare(0, colon, self, 0, self.rfind(':')) != 0 ||
        owner.size() - colon < 2 || owner.size() - colon > 10 ||
        owner.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return false;
    const long pid = std::strtol(owner.c_str() + colon + 1, nullptr, 10);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

bool PresetBrowserController::DecideToFill(bool inBackground, bool writeFavorites)
{
    Database& database = GetDatabase();
    std::string previous;
    std::uint64_t timestamp = 0;
    bool fill = false;
    bool released = false;
    std::string owner;
    const auto fillIsDue = [&] {
        const auto now = static_cast<std::uint64_t>(NowSeconds());
        const std::uint64_t age = now > timestamp ? now - timestamp : timestamp - now;
        if (previous.empty())
            return true;
        if (previous == "0")
            return !(timestamp != 0 && !writeFavorites && inBackground && age < kRecentFillSeconds);
        return age >= kAbandonedFillSeconds || FillOwnerIsGone(owner);
    };
    database.WalCheckpoint(1);
    {
        ScopedTransaction transaction(database);
        const bool read = mModel.GetStatus(kFillStatus, previous, timestamp) == 0;
        std::uint64_t ownerStamp = 0;
        if (read && previous != "0")
            mModel.GetStatus(kFillOwnerStatus, owner, ownerStamp);
        if (!read)
        {
            transaction.Commit();
            previous = "1";
        }
        else if (previous == "0" && !fillIsDue())
        {
            // Nothing to fill: the row goes straight back to "0" with the time of
            // this check, in the same transaction, which is what claiming it ("1")
            // and releasing it again would leave, with one commit instead of two
            // commits and a checkpoint.
            mModel.SetStatus(kFillStatus, "0");
            transaction.Commit();
            released = true;
        }
        else
        {
            const bool due = fillIsDue();
            const bool written = mModel.SetStatus(kFillStatus, "1") == 0 &&
                                 (!due || mModel.SetStatus(kFillOwnerStatus, ThisFillOwner()) == 0);
            transaction.Commit();
            database.WalCheckpoint(1);
            fill = written && due;
        }
        if (transaction.Began() && !transaction.Committed())
            transaction.Rollback();
    }
    mWaitingForUpdate = true;
    if (fill)
        return true;
    if (previous == "0")
    {
        if (!released)
            mModel.SetStatus(kFillStatus, "0");
        mFillRunning.exchange(false);
    }
    return false;
}

void PresetBrowserController::RunFillJob()
{
    struct ThreadConnection
    {
        Database& mDatabase;
        explicit ThreadConnection(Database& database) : mDatabase(database) { mDatabase.OpenThreadConnection(); }
        ~ThreadConnection() { mDatabase.CloseThreadConnection(); }
    };
    ThreadConnection connection(GetDatabase());
    populateDatabase();
    mFillRunning.exchange(false);
}

void PresetBrowserController::ConfigureFilterLists()
{
    const auto settings = [](const char* table, const char* column, const char* display, const char* alias, bool sorted,
                             bool multiple) {
        FilterListSettings record(table, column, display, alias);
        record.mSorted = sorted;
        record.mMultipleSelection = multiple;
        return record;
    };
    const FilterListSettings packs = settings("Packs", "pack", "Banks", "p", false, false);
    mPacksFilter.Initialize(packs, this);
    mTypesFilter.Initialize(settings("Types_V2", "type_v2", "Types", "t", true, false), this);
    mSubtypesFilter.Initialize(settings("Subtypes_V2", "subtype_v2", "Subtypes", "st", true, false), this);
    mVariationsFilter.Initialize(settings("Variations", "instrument_variation_key_id", "Instruments", "v", true, false),
                                 this);
    const auto& variations = InstrumentVariationTable();
    const auto entry = variations.find(static_cast<std::uint32_t>(mInstrumentKey));
    mVariationFilterShown = entry != variations.end() && entry->second.visibleInBrowser;
    mVariationsFilter.mVisible = mVariationFilterShown;
    mArtistsFilter.Initialize(settings("Artists", "artist", "Artists", "a", true, false), this);
    mCharacteristicsFilter.Initialize(settings("Characteristics", "", "Styles", "c", true, true), this);
    mDesignersFilter.Initialize(settings("Sound_Designers", "sound_designer", "Sound Designers", "sd", false, false),
                                this);
    mBanksFilter.Initialize(packs, this);
}

void PresetBrowserController::SetBrowserShown(bool shown)
{
    mBrowserShown = shown;
    if (!shown)
    {
        // The views go with the editor; the selections stay for the next one.
        mActiveFilters.mView = nullptr;
        for (SmartFilledController* list : std::initializer_list<SmartFilledController*>{
                 &mPacksFilter, &mTypesFilter, &mSubtypesFilter, &mCharacteristicsFilter, &mVariationsFilter,
                 &mArtistsFilter, &mDesignersFilter, &mBanksFilter})
            list->ClearViews();
        return;
    }
    EnsureFilterListsEnabled();
}

void PresetBrowserController::EnsureFilterListsEnabled()
{
    if (mFilterListsEnabled)
        return;
    mFilterListsEnabled = true;
    if (mFillFuture.valid() && mFillFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        TakeFinishedFill();
    else
        UpdateSmartFilledControllers(true);
}

void PresetBrowserController::TakeFinishedFill()
{
    std::future<void> finished = std::move(mFillFuture);
    finished.get();
    NotifyDatabaseChanged();
    mTagsController->Reload();
    mRefreshRequested.exchange(false);
}

void PresetBrowserController::SetSearchText(const std::string& text)
{
    mModel.mSearchText = text;
    if (!text.empty())
        RecordUsageEvent("Filter", "Search", text);
}

void PresetBrowserController::RecordUsageEvent(const std::string& category, const std::string& action,
                                               const std::string& value)
{
    mUsageEvents.emplace_back(category, action, value);
    if (mPresetManager != nullptr)
        mPresetManager->RecordUsageEvent(category, action, value, false);
}

void PresetBrowserController::NotifyDatabaseChanged()
{
    ++mDatabaseChangedNotices;
    if (mPresetManager != nullptr)
        mPresetManager->NotifyDatabaseChanged();
}

std::string PresetBrowserController::GetPresetManagerFolder() const
{
    return mPresetManager != nullptr ? mPresetManager->GetPresetFolder() : std::string();
}

// ---------------------------------------------------------------------------
// Timer 0

void PresetBrowserController::timerCallback(int timerId)
{
    if (timerId != 0)
        return;
    startTimer(0, kHeartbeatMs);
    try
    {
        if (mFillFuture.valid() &&
            mFillFuture.wait_until(std::chrono::steady_clock::now() + std::chrono::nanoseconds(1000000)) ==
                std::future_status::ready)
        {
            TakeFinishedFill();
            return;
        }
        if (mRefreshRequested.load(std::memory_order_acquire))
        {
            UpdateSmartFilledControllers(false);
            mRefreshRequested.exchange(false);
            RunFilterQuery(true, true);
            return;
        }
        if (mFillFuture.valid())
            return;
        std::string counter;
        std::uint64_t stamp = 0;
        const bool counterRead = mModel.GetStatus(kUpdateCounterStatus, counter, stamp) == 0;
        const bool changed = counterRead && counter != mLastUpdateCounter;
        bool finished = false;
        if (mWaitingForUpdate)
        {
            std::string update;
            finished = mModel.GetStatus(kFillStatus, update, stamp) == 0 && update == "0";
        }
        if (!changed && !finished)
            return;
        mLastUpdateCounter = counterRead ? counter : std::string();
        if (finished)
        {
            mWaitingForUpdate = false;
            mFillRunning.exchange(false);
            NotifyDatabaseChanged();
        }
        else
            UpdateSmartFilledControllers(false);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError,
                       "Exception caught in PresetBrowserController::timerCallback: ", error.what());
    }
    catch (...)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError,
                       "Unknown Exception caught in PresetBrowserController::timerCallback");
    }
}

// ---------------------------------------------------------------------------
// Lookups

PresetDataId PresetBrowserController::QueryPresetInfo(const std::string& condition, const SqlValues& values)
{
    PresetDataId id;
    PresetInfoTarget target{&id, std::string()};
    std::string sql = PresetQueries::kPresetInfoHead;
    if (!condition.empty())
        sql += " WHERE " + condition;
    GetDatabase().ExecuteBound(sql, values, ReadPresetInfoRow, &target);
    std::string variation;
    GetDatabase().Execute("SELECT variation_idx FROM Variations WHERE key_id = " + std::to_string(id.variationIndex),
                          Database::ReadSingleText, &variation);
    id.variationIndex = std::atoi(variation.c_str());
    id.characteristics.clear();
    id.metadata.clear();
    if (target.key.empty())
        return id;
    const std::string key = std::to_string(std::atoll(target.key.c_str()));
    GetDatabase().Execute("SELECT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                          "ct.key_id = c.type_key  WHERE c.key_id IN (SELECT Characteristic_key FROM "
                          "Preset_Characteristics WHERE preset_key IN (" +
                              key + ") )",
                          ReadCharacteristicPair, &id);
    GetDatabase().Execute("SELECT name,value FROM Preset_Metadata WHERE preset_key = " + key, ReadNameValueRow,
                          &id.metadata);
    return id;
}

PresetDataId PresetBrowserController::GetPresetInfoByKey(std::uint32_t key)
{
    return QueryPresetInfo("pi.key_id=" + std::to_string(key));
}

PresetDataId PresetBrowserController::GetPresetInfoByPath(const std::string& path)
{
    return QueryPresetInfo("pi.file_path = ?", {PresetBrowserModel::NormalizePath(path)});
}

std::string PresetBrowserController::GetPresetFilePath(const std::string& key)
{
    return mModel.GetPresetFilePath(key);
}

bool PresetBrowserController::PresetExists(const PresetDataId& id, bool checkFactory)
{
    std::string sql = "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name = ? "
                      "AND pi.instrument_key = " +
                      std::to_string(id.instrumentIndex) + " AND pi.hide_in_browser = 0 AND p.name = ?";
    if (checkFactory)
        sql += std::string(" AND p.factory = ") + (id.isFactory ? "1" : "0");
    std::uint64_t count = 0;
    GetDatabase().ExecuteBound(sql, {id.name, id.packName}, Database::ReadSingleUnsigned, &count);
    return count != 0;
}

std::string PresetBrowserController::GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory)
{
    return mModel.GetPresetPathByIdentity(id, matchFactory);
}

bool PresetBrowserController::PresetNameExists(const std::string& name)
{
    std::string path;
    GetDatabase().ExecuteBound("SELECT file_path FROM Preset_Id WHERE name = ?", {name}, Database::ReadSingleText,
                               &path);
    return !path.empty();
}

bool PresetBrowserController::PackNameExists(const std::string& name)
{
    std::string found;
    GetDatabase().ExecuteBound("SELECT name FROM Packs WHERE name = ?", {name}, Database::ReadSingleText, &found);
    return !found.empty();
}

std::string PresetBrowserController::GetDefaultBankFolder()
{
    fs::path folder = GetPresetManagerFolder();
    if (folder.empty())
        folder = mPresetsFolder;
    folder /= InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, true);
    folder /= "Factory";
    folder /= mCategory9Product && !mVariationName.empty() ? mVariationName : std::string("Factory");
    folder /= GetDefaultBankName();
    return folder.string();
}

// ---------------------------------------------------------------------------
// Instrument conditions and name lookups

InstrumentCondition PresetBrowserController::GetInstrumentCondition(const std::vector<std::string>& keys,
                                                                    bool skipSubstituted)
{
    InstrumentCondition result;
    const auto& substituted = InstrumentCatalog::Successors();
    const auto skipped = [&](std::int32_t key) {
        return skipSubstituted && key >= 0 && substituted.count(static_cast<std::uint32_t>(key)) != 0;
    };
    std::vector<std::int32_t> any;
    std::vector<std::int32_t> multi;
    for (const std::string& text : keys)
    {
        const std::int32_t key = std::atoi(text.c_str());
        if (skipped(key))
            continue;
        (key == kMultiOnlyInstrument ? multi : any).push_back(key);
    }
    if (any.empty() && multi.empty())
        return result;
    const auto join = [](const std::vector<std::int32_t>& list, const std::string& separator) {
        std::string joined;
        for (std::size_t i = 0; i < list.size(); ++i)
            joined += (i == 0 ? "" : separator) + std::to_string(list[i]);
        return joined;
    };
    if (keys.size() == 1)
    {
        const std::int32_t key = any.empty() ? multi.front() : any.front();
        result.condition = key == kMultiOnlyInstrument ? "(pi.mode=1 AND pi.instrument_key=" + std::to_string(key) + ")"
                                                       : "(pi.instrument_key=" + std::to_string(key) + ")";
        return result;
    }
    if (!any.empty())
        result.withPrefix = "WITH insts_any AS (VALUES (" + join(any, "),(") + ")) ";
    if (!multi.empty())
        result.withPrefix +=
            std::string(any.empty() ? "WITH " : ", ") + "insts_multi AS (VALUES (" + join(multi, "),(") + ")) ";
    result.condition = "((";
    if (!any.empty())
        result.condition += " (pi.instrument_key IN insts_any) ";
    if (!multi.empty())
        result.condition += std::string(any.empty() ? "" : "OR") + " (pi.mode=1 AND pi.instrument_key IN insts_multi) ";
    result.condition += "))";
    return result;
}

std::string PresetBrowserController::GetVisibilityCondition(bool /*unused*/)
{
    return PresetQueries::kVisibilityCondition;
}

bool PresetBrowserController::InstrumentRestriction(std::int32_t instrumentKey, const std::string& column,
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

void PresetBrowserController::FindPresetsByName(std::vector<std::pair<std::string, std::int32_t>>& found,
                                                const std::string& name, const std::string& pack,
                                                std::int32_t instrumentKey)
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
    GetDatabase().ExecuteBound(sql, values, ReadPathInstrumentRow, &found);
}

void PresetBrowserController::SuggestPresetNames(std::vector<std::string>& names, const std::string& prefix,
                                                 const std::string& pack, std::int32_t instrumentKey)
{
    names.clear();
    std::string restriction;
    if (!InstrumentRestriction(instrumentKey, "pi.instrument_key", restriction))
        return;
    std::string sql = "SELECT DISTINCT pi.name FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
                      "pi.name LIKE ? AND " +
                      restriction;
    SqlValues values{prefix + "%"};
    if (!pack.empty())
    {
        sql += " AND p.name = ?";
        values.emplace_back(pack);
    }
    GetDatabase().ExecuteBound(sql + " ORDER BY pi.name", values, ReadNameRow, &names);
}

void PresetBrowserController::SuggestPackNames(std::vector<std::string>& names, const std::string& prefix,
                                               const std::string& preset, std::int32_t instrumentKey)
{
    names.clear();
    std::string restriction;
    if (!InstrumentRestriction(instrumentKey, "pi.instrument_key", restriction))
        return;
    std::string sql = "SELECT DISTINCT p.name FROM Packs p INNER JOIN Preset_Id pi ON pi.pack = p.key_id WHERE "
                      "p.name LIKE ? AND " +
                      restriction;
    SqlValues values{prefix + "%"};
    if (!preset.empty())
    {
        sql += " AND pi.name = ?";
        values.emplace_back(preset);
    }
    GetDatabase().ExecuteBound(sql + " ORDER BY p.name", values, ReadNameRow, &names);
}

void PresetBrowserController::SuggestInstrumentNames(std::vector<std::string>& names, const std::string& prefix,
                                                     const std::string& preset, const std::string& pack)
{
    names.clear();
    std::string restriction;
    InstrumentRestriction(0, "i.key_id", restriction);
    std::string sql = "SELECT DISTINCT i.name FROM Instruments i INNER JOIN Preset_Id pi ON i.key_id = "
                      "pi.instrument_key INNER JOIN Packs p ON p.key_id = pi.pack WHERE i.name LIKE ? AND " +
                      restriction;
    SqlValues values{prefix + "%"};
    if (!preset.empty())
    {
        sql += " AND pi.name = ?";
        values.emplace_back(preset);
    }
    if (!pack.empty())
    {
        sql += " AND p.name = ?";
        values.emplace_back(pack);
    }
    GetDatabase().ExecuteBound(sql + " ORDER BY i.name", values, ReadNameRow, &names);
}

// ---------------------------------------------------------------------------
// Single presets

void PresetBrowserController::UpdateTimeLastOpen(const std::string& path)
{
    const auto now = static_cast<std::uint64_t>(NowSeconds());
    const std::string key = mModel.GetPresetKeyFromPath(PresetBrowserModel::NormalizePath(path));
    if (std::atoll(key.c_str()) <= 0)
        return;
    GetDatabase().ExecuteBound("UPDATE Preset_Id SET time_last_open = ? WHERE key_id = " +
                                   std::to_string(std::atoll(key.c_str())),
                               {std::to_string(now)});
}

std::string PresetBrowserController::MakeContainsPattern(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "%" + lower + "%";
}

void PresetBrowserController::SelectVariation(const std::string& name)
{
    const bool changed = name != mVariationName;
    mVariationName = name;
    mVariationKey = 0;
    mHasVariation = false;
    if (!name.empty())
    {
        std::string key;
        GetDatabase().ExecuteBound("SELECT key_id FROM Variations WHERE name = ? AND instrument_id = " +
                                       std::to_string(mInstrumentKey),
                                   {name}, Database::ReadSingleText, &key);
        if (!key.empty())
        {
            mVariationKey = std::atoi(key.c_str());
            mHasVariation = true;
        }
        else
            QUILVANE_LOG_AT(kPresetCategory, CLog::kError, "SelectVariation", "Could not find variation ", name,
                            " in database !");
    }
    if (!changed)
        return;
    UpdateSmartFilledControllers(true);
    RunFilterQuery(true, true);
}

bool PresetBrowserController::DeletePreset(const std::string& key, const std::string& path)
{
    // The file goes first: rows of a file that stays would hide a preset that still exists.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!path.empty() && fs::exists(status))
    {
        // A link is removed itself; a file reached through a linked folder lies elsewhere
        // and is not the browser's to delete.
        if (!fs::is_symlink(status) && !mPresetsFolder.empty())
        {
            std::error_code folderError;
            const fs::path folder = fs::weakly_canonical(mPresetsFolder, folderError);
            const fs::path real = fs::weakly_canonical(fs::path(path).parent_path(), error);
            const fs::path inside = real.lexically_relative(folder);
            if (error || folderError || inside.empty() || *inside.begin() == "..")
            {
                QUILVANE_LOG_AT(kPresetCategory, CLog::kError, "DeletePreset", "Failed to remove preset ", key,
                                " with error : ", path, " lies outside the presets folder through a link");
                return false;
            }
        }
        fs::remove(path, error);
        std::error_code stillThere;
        if (error || fs::exists(fs::symlink_status(path, stillThere)))
        {
            QUILVANE_LOG_AT(kPresetCategory, CLog::kError, "DeletePreset", "Failed to remove preset ", key,
                            " with error : ", error ? error.message() : std::string("the file is still there"));
            return false;
        }
    }
    try
    {
        mModel.DeletePreset(key, !mFillRunning.load());
    }
    catch (const std::runtime_error& failure)
    {
        QUILVANE_LOG_AT(kPresetCategory, CLog::kError, "DeletePreset", "Failed to remove preset ", key,
                        " with error : ", failure.what());
        return false;
    }
    return true;
}

bool IBrowserCore::IsProtectedPack(const std::string& name)
{
    return PresetBanks::IsProtectedPack(name);
}

std::vector<PresetDataId> PresetBrowserController::GetPresetsOfPack(const std::string& pack,
                                                                     std::int32_t factorySelection)
{
    // Presets of every mode.
    constexpr std::int32_t kAnyMode = 2;
    return GetPresetsByTypesAndPacks(kAnyMode, pack, factorySelection, "", kAllInstruments, "", {}, true);
}

void PresetBrowserController::OnBanksChanged(bool activeFilters)
{
    UpdateSmartFilledControllers(true);
    if (activeFilters)
        mActiveFilters.Update();
    RunFilterQuery(true, true);
}
} // namespace Quilvane::JuceQuilvaneLib
