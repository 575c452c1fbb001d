#include "PresetBrowser/PresetBrowserController.h"

#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "Preset/IPresetManager.h"

#include "CLog.h"
#include "InstrumentCatalog/CatalogExclusions.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/FactoryPacks.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/LegacyTaxonomy.h"
#include "InstrumentCatalog/PresetValidationTexts.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "LogLocation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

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
    // The folder that holds the database's name, its own links resolved; the
    // database's entry itself is not followed: a link there (to /dev/null, say,
    // or to nowhere) says nothing about where the presets are.
    std::error_code error;
    const fs::path absolute = fs::absolute(databasePath, error);
    const fs::path path = error ? fs::path(databasePath) : absolute;
    if (!path.has_parent_path() || path.parent_path() == path)
        return std::string();
    const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    return error ? path.parent_path().string() : folder.string();
}

/** Whether the product's instruments' list (its variations) shows in the browser. */
bool IsVariationListVisible(std::int32_t instrumentKey)
{
    const auto& variations = InstrumentVariationTable();
    const auto entry = variations.find(static_cast<std::uint32_t>(instrumentKey));
    return entry != variations.end() && entry->second.visibleInBrowser;
}

IPresetMenuSource* BrowserOf(IPresetManager& manager)
{
    return manager.GetBrowserController();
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
                                                 std::vector<std::string> instruments, DatabaseOpening opening)
    : mPresetManager(presetManager), mInstrumentNames(std::move(instruments)), mDatabaseFile(databasePath),
      mBrowsing(*this, mModel, mView, mHardware, mActiveFilters,
                BrowseFilterLists{mFilters.GetVariationsFilter(), mFilters.GetTypesFilter(),
                                  mFilters.GetSubtypesFilter(), mFilters.GetCharacteristicsFilter(),
                                  mFilters.GetPacksFilter(), mFilters.GetArtistsFilter()},
                mStepping),
      mStepping(*this, mModel, mView, mBrowsing, mPresetsFolder, mInstrumentKey),
      mSaves(*this, mModel, mLookups, mView),
      mBanks(mModel, mLists, mLookups, *this, mFill, presetManager, ParentFolderOf(databasePath), mInstrumentKey),
      mLikes(*this, mModel, mView, mHardware, mStepping, mLookups), mLookups(mModel), mLists(mModel, mLookups, *this),
      mInfoEdits(mModel, mLookups, mStepping, mView, *this, mFill), mFillStatus(mModel),
      mFilterQuery(mModel, mLookups,
                   FilterQueryLists{mFilters.GetPacksFilter(), mFilters.GetTypesFilter(),
                                    mFilters.GetCharacteristicsFilter(), mFilters.GetVariationsFilter(),
                                    mFilters.GetArtistsFilter(), mFilters.GetDesignersFilter()},
                   *this, *this),
      mFill(*this, mModel, mLookups, mFillStatus, databasePath,
            opening == DatabaseOpening::kOnItsOwnThread && !databasePath.empty(), mPresetsFolder, mInstrumentKey)
{
    const bool opensOnItsOwnThread = mFill.AwaitsItsOwnOpening();
    if (opensOnItsOwnThread)
        mModel.NameDatabase(databasePath);
    else if (!databasePath.empty())
        mModel.OpenDatabase(databasePath, PresetBrowserModel::kBusyTimeoutMs);
    mPresetsFolder = ParentFolderOf(databasePath);
    // The catalog's checks hold at once; the rows wait for the database where it opens later.
    mLookups.RegisterInstruments(mInstrumentNames, !opensOnItsOwnThread);
    mTagsController = std::make_unique<TagsController>(this);
    mCategory9Product = InstrumentCatalog::GetCategoryCode(kProductKey) == InstrumentCatalog::kEffectCategory;
    SetPresetMenuSourceLookup(&BrowserOf);
}

PresetBrowserController::~PresetBrowserController()
{
    mFill.Unlist();
    stopTimer(0);
    mFill.StopFill();
    mPlaylistController = nullptr;
    mOwnedPlaylists.reset();
    mTagsController.reset();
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
    mFill.SetFillRunning(inBackground);
    if (mFill.AwaitsItsOwnOpening())
    {
        if (inBackground && checkAndFill)
        {
            // Nothing here waits for the file, its lock or the disk: the database's own
            // thread opens it, decides and fills; the lists read it once it has arrived.
            // A write made meanwhile waits for the opening and goes to the opened database.
            // The lists are built before the timer starts: its first tick on the message
            // thread builds them again once the database has arrived.
            mModel.ExpectOpenedDatabase();
            mFill.StartDatabaseJob(writeFavorites);
            mVariationFilterShown = IsVariationListVisible(mInstrumentKey);
            mFilters.Configure(*this, mVariationFilterShown);
            mBrowsing.BuildBrowseTree();
            startTimer(0, kFirstTickWhileWaitingMs);
            return;
        }
        // Asked to decide (or fill) on this thread: the database opens on it too.
        PresetBrowserModel opener;
        opener.ShareStopOf(mModel);
        opener.OpenDatabase(mDatabaseFile, PresetBrowserModel::kBusyTimeoutMs);
        mModel.TakeOpenedDatabase(opener);
        mModel.ShareOpenedDatabase();
        mLookups.WriteInstrumentRows();
        mFill.MarkOpenedHere();
    }
    if (writeFavorites)
        WriteFavoritesBack();
    int firstTickMs = 0;
    if (checkAndFill)
    {
        if (!mFill.DecideToFill(inBackground, writeFavorites))
            firstTickMs = kFirstTickWhileWaitingMs;
        else if (inBackground)
        {
            mFill.StartFillJob();
            firstTickMs = kFirstTickAfterFillMs;
        }
        else
            mFill.populateDatabase();
    }
    mVariationFilterShown = IsVariationListVisible(mInstrumentKey);
    mFilters.Configure(*this, mVariationFilterShown);
    mBrowsing.BuildBrowseTree();
    // The timer's ticks run on the message thread: they start once this thread is done
    // with the lists.
    if (firstTickMs > 0)
        startTimer(0, firstTickMs);
}

void PresetBrowserController::WriteFavoritesBack()
{
    if (!mDatabaseFile.empty())
        mLikes.WriteFavoritesBack(mPresetsFolder, kProductKey);
}

void PresetBrowserController::OnDatabaseTaken()
{
    mVariationFilterShown = IsVariationListVisible(mInstrumentKey);
    mFilters.Configure(*this, mVariationFilterShown);
    mBrowsing.BuildBrowseTree();
    mTagsController->Reload();
    NotifyDatabaseChanged();
    if (mFilterListsEnabled)
        UpdateSmartFilledControllers(true);
}

void PresetBrowserController::SetBrowserShown(bool shown)
{
    mBrowserShown = shown;
    if (!shown)
    {
        // The views go with the editor; the selections stay for the next one.
        mActiveFilters.mView = nullptr;
        mFilters.ClearViews();
        return;
    }
    EnsureFilterListsEnabled();
}

void PresetBrowserController::EnsureFilterListsEnabled()
{
    if (mFilterListsEnabled)
        return;
    mFilterListsEnabled = true;
    if (mFill.IsDatabaseOpened())
        mFill.TakeArrivedDatabase();
    if (mFill.HasFinishedFill(std::chrono::seconds(0)))
        mFill.TakeFinishedFill();
    else
        UpdateSmartFilledControllers(true);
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
    if (timerId != 0 || mTicksHeld.load(std::memory_order_acquire))
        return;
    startTimer(0, kHeartbeatMs);
    try
    {
        if (!mFill.HasDatabaseArrived())
        {
            if (!mFill.IsDatabaseOpened())
            {
                // The database's thread still opens it (or waits for another process's lock).
                startTimer(0, kFirstTickWhileWaitingMs);
                return;
            }
            mFill.TakeArrivedDatabase();
        }
        if (mFill.HasFinishedFill(std::chrono::nanoseconds(1000000)))
        {
            mFill.TakeFinishedFill();
            return;
        }
        if (mFill.IsRefreshRequested())
        {
            UpdateSmartFilledControllers(false);
            mFill.ClearRefreshRequest();
            RunFilterQuery(true, true);
            return;
        }
        if (mFill.HasFillJob())
            return;
        const PresetFillStatus::Change change = mFillStatus.Poll();
        if (change == PresetFillStatus::Change::kFillFinished)
        {
            mFill.SetFillRunning(false);
            NotifyDatabaseChanged();
        }
        else if (change == PresetFillStatus::Change::kCounterChanged)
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

std::string PresetBrowserController::GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory)
{
    return mModel.GetPresetPathByIdentity(id, matchFactory);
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

bool PresetBrowserController::GetVariationKey(std::int32_t& key) const
{
    key = mVariationKey;
    return mHasVariation;
}

std::string PresetBrowserController::GetListedTag() const
{
    return mTagsController != nullptr ? mTagsController->GetCurrentTag() : std::string();
}

bool PresetBrowserController::IsSoundDesignMode() const
{
    return mPresetManager != nullptr && mPresetManager->IsSoundDesignMode();
}

std::string PresetBrowserController::GetVisibilityCondition(bool /*unused*/)
{
    return PresetQueries::kVisibilityCondition;
}

// ---------------------------------------------------------------------------
// Single presets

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
        mModel.DeletePreset(key, !GetDatabase().InTransactionOnThisThread());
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
    return mLists.GetPresetsByTypesAndPacks(kAnyMode, pack, factorySelection, "", kAllInstruments, "", {}, true);
}

void PresetBrowserController::OnBanksChanged(bool activeFilters)
{
    UpdateSmartFilledControllers(true);
    if (activeFilters)
        mActiveFilters.Update();
    RunFilterQuery(true, true);
}
} // namespace Quilvane::JuceQuilvaneLib
