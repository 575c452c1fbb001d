#pragma once
// The preset browser's logic over the preset database. One controller per
// plug-in instance: it owns the database (through its model), the eight filter
// lists (BrowserFilterLists), the tags and the playlists. Initialize decides, from the status
// rows that every instance sharing "db.db3" reads and writes, whether this
// instance fills the database from the preset folders; the fill runs on a
// thread of its own with its own connection (PresetFillThread), and timer 0
// picks up its end and the changes of other instances on the message thread.

#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/BrowserHardwareOutput.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/BrowserMidiRequests.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/CategoryBrowsing.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBanks.h"
#include "PresetBrowser/PresetFillStatus.h"
#include "PresetBrowser/PresetFillThread.h"
#include "PresetBrowser/PresetFilterQuery.h"
#include "PresetBrowser/PresetInfoEdits.h"
#include "PresetBrowser/PresetLikes.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/PresetLookups.h"
#include "PresetBrowser/PresetSaveRules.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetMenuSource.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;

class PresetBrowserController : public juce::MultiTimer,
                                public IPresetMenuSource,
                                public IPresetLibrary,
                                public IBrowserCore,
                                private IPresetBanksHost,
                                private IPresetListsHost,
                                private IPresetInfoEditsHost,
                                private IPresetFilterQueryHost,
                                private ICategoryBrowsingHost,
                                private IPresetFillThreadHost,
                                private IPresetSteppingHost,
                                private IPresetSaveRulesHost,
                                private IPresetLikesHost
{
public:
    static constexpr std::uint64_t kAbandonedFillSeconds = PresetFillStatus::kAbandonedFillSeconds;
    static constexpr std::uint64_t kRecentFillSeconds = PresetFillStatus::kRecentFillSeconds;
    static constexpr int kHeartbeatMs = 5000;
    static constexpr int kFirstTickAfterFillMs = 1000;
    static constexpr int kFirstTickWhileWaitingMs = 500;
    /** The status rows every instance sharing the database reads (PresetFillStatus). */
    static constexpr const char* kFillStatus = PresetFillStatus::kFillStatus;
    static constexpr const char* kFillOwnerStatus = PresetFillStatus::kFillOwnerStatus;
    static constexpr const char* kUpdateCounterStatus = PresetFillStatus::kUpdateCounterStatus;
    /** When the database is opened: at construction, on the constructing thread, or by
        the database's own thread, which Initialize starts (in the background). */
    enum class DatabaseOpening
    {
        kAtOnce,
        kOnItsOwnThread,
    };
    /** Opens the database at the path (a path that cannot be opened leaves an empty browser,
        logged) and registers the instruments by name. Throws CException for a catalog row
        whose major version is 0. With kOnItsOwnThread nothing of the database is touched
        here: until its own thread has opened it, the browser reads an empty database. */
    PresetBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                            std::vector<std::string> instruments, DatabaseOpening opening = DatabaseOpening::kAtOnce);
    /** Stops the timer and, when a fill runs, asks it to stop and waits for its end. */
    ~PresetBrowserController() override;

    /** Creates the playlists, decides whether to fill (and fills, in the background or not)
        and configures the filter lists. */
    void Initialize(bool checkAndFill, bool inBackground, bool writeFavorites) override;
    // ---- Timer 0
    void timerCallback(int timerId) override;
    /** Held, a tick of timer 0 does nothing and comes again at its interval:
        while a plug-in's initialize (on the host's thread) still builds what
        the ticks touch, the message thread already runs the timer. */
    void HoldTicks(bool held) { mTicksHeld.store(held, std::memory_order_release); }

    // ---- Lookups
    std::string GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory) override;
    std::string GetDefaultBankName() override { return "Default"; }
    virtual std::string GetDefaultBankFolder();

    // ---- Instrument conditions and name lookups
    InstrumentCondition GetInstrumentCondition(const std::vector<std::string>& keys, bool skipSubstituted) override;
    std::string GetVisibilityCondition(bool unused) override;
    /** The name lookups and the single presets' rows (the library's PresetLookups). */
    PresetLookups& GetLookups() override { return mLookups; }
    /** The bank commands (each bank name must be one safe folder name). */
    PresetBanks& Banks() override { return mBanks; }
    /** The lists the menus, the search and the counts read (the menus' list source). */
    PresetLists& Lists() override { return mLists; }
    /** The information panel's edits of presets. */
    PresetInfoEdits& InfoEdits() override { return mInfoEdits; }
    /** The likes: written into the preset files and the rows, and shown. */
    PresetLikes& Likes() override { return mLikes; }
    /** The bound view, toolbar and panel, and what the view shows of the browser. */
    BrowserViewState& View() override { return mView; }
    const BrowserViewState& View() const override { return mView; }
    /** What the browser sends to the hardware controller's output. */
    BrowserHardwareOutput& Hardware() override { return mHardware; }
    /** Category browsing from the hardware: the filter-category tree, the encoder and the buttons. */
    CategoryBrowsing& Browsing() override { return mBrowsing; }
    const CategoryBrowsing& Browsing() const { return mBrowsing; }

    // ---- Single presets
    /** The LIKE operand that finds texts containing `text`, ignoring case. */
    static std::string MakeContainsPattern(const std::string& text);
    void SelectVariation(const std::string& name) override;
    /** Removes the file, then the rows; false (logged) when the file stays. */
    bool DeletePreset(const std::string& key, const std::string& path) override;

    // ---- The browser view's state
    /** True when the browser view has built its children, false when the editor's views go. */
    void SetBrowserShown(bool shown) override;
    /** Lets the filter lists be counted before hardware browsing (once per controller). */
    void EnsureFilterListsEnabled() override;
    void SetSearchText(const std::string& text) override;
    const std::string& GetSearchText() const override { return mModel.mSearchText; }
    bool IsBrowserShown() const override { return mBrowserShown; }

    // ---- The editor's shortcuts (message thread)
    /** Opens the browser on its search bar, editing its text; false when the view has no
        search bar on screen. */
    bool OpenSearch() override;
    /** Unless the product is an effect: opens the browser, empties its search text and its
        selection and runs the filter query again. */
    void ClearSearchAndSelection() override;
    /** Opens the browser, chooses entry `index` of its selector (when it has one) and runs the
        filter query again. */
    void SelectBrowserEntry(std::int32_t index) override;
    /** One step through the presets, loading as it goes: the next one, the previous one with
        `backwards`. */
    void OnHardwareBrowse(bool backwards) override;
    /** The first call waits for a running fill and reads the tags again; later calls return
        at once. */
    void ReloadTags(std::int32_t unused) override;
    bool AreFilterListsEnabled() const { return mFilterListsEnabled; }

    // ---- What the filter lists use
    Database& GetDatabase() override { return mModel.GetDatabase(); }
    ActiveFiltersModel& GetActiveFilters() override { return mActiveFilters; }
    /** The filter lists: their values, selections and views. */
    BrowserFilterLists& Filters() override { return mFilters; }
    const BrowserFilterLists& Filters() const { return mFilters; }
    /** Rebuilds the result rows from the whole filter state (one statement); with runQuery
        false only the view is refreshed. A failing statement keeps the previous rows. */
    void RunFilterQuery(bool runQuery, bool revealCurrent) override;
    /** Recounts the filter lists (their grids come with the filter panels). */
    void UpdateSmartFilledControllers(bool refilter) override;
    bool IsVariationFilterShown() const override
    {
        return mFilters.GetVariationsFilter().mEnabled && mVariationFilterShown;
    }
    virtual std::unique_ptr<IPlaylistController> CreatePlaylistController();
    /** Called after the fill or an import changed presets. */
    void OnPresetsChanged() override {}

    // ---- The filter query (the library's PresetFilterQuery)
    /** The result list query over this browser's filter state. */
    PresetFilterQuery& GetFilterQuery() override { return mFilterQuery; }
    /** A product may add conditions of its own (none here). */
    void AppendProductConditions(std::ostringstream& where, std::string& instrument, std::string& variations) override
    {
        (void)where, (void)instrument, (void)variations;
    }
    /** Empties every filter and the search text; with rerun also the banks, and runs the query. */
    void ResetFilters(bool rerun) override;
    virtual void RefreshResults() { RunFilterQuery(true, true); }
    /** Recomputes the values of the filter lists that still lead to presets. */
    void UpdateSmartFilledMatchingNames() override;
    bool HasNarrowingFilter() const;
    bool HasNonTypeFilter() const;
    bool HasMoreThanOneActiveFilter() const override { return HasNarrowingFilter(); }
    bool HasSelectedTypes() const override { return !mFilters.GetTypesFilter().mSelection.empty(); }
    bool HasSelectedSubtypes() const override { return !mFilters.GetSubtypesFilter().mSelection.empty(); }
    std::int32_t GetListMode() const override { return mModel.mListMode; }
    std::vector<PresetDataId> GetResultRowIds() const override;
    /** True when no view is bound or it has at most one selected row. */
    bool HasAtMostOneSelectedRow() const;
    bool KeepsSelectionVisible() const override { return true; }
    /** The view restores its result list's columns and sort. */
    void RestoreResultListPreferences() override;

    // ---- The current preset, stepping and loading (the rest is Stepping()'s)
    /** The current preset among the rows, stepping through them and the load requests. */
    PresetStepping& Stepping() override { return mStepping; }
    const PresetStepping& Stepping() const { return mStepping; }
    std::string GetInstrumentDisplayName(std::int32_t index) const override;
    std::string GetPresetPathForId(const PresetDataId& id) const override;

    // ---- The playlist's playback and deletes
    bool IsPlaylistLive() const override;
    /** Once per presets folder (a marker file under "FactoryEdit" says it was done): the
        product's likes of the database go into its preset files. */
    void WriteFavoritesBack() override;
    /** Deletes the presets of the selected rows (files, then rows) and runs the query again;
        the number deleted. */
    std::int32_t DeleteSelectedPresets() override;

    // ---- Hardware browsing (the rest is Browsing()'s)
    /** 0 all, 1 liked, 2 one tag, 3 user presets. */
    void SetListMode(std::int32_t mode, bool resetFilters) override;
    /** The part an add or replace of a part targets (1 or 2), which is also the part slot
        being edited; 0 for none. This browser adds no parts: always 0. */
    virtual std::int32_t GetTargetPart() const { return 0; }
    /** A hardware control asks to show part slot `slot` (coming from `fromSlot`): whether
        the edited slot changes. This browser edits no part slots: never. */
    virtual bool SelectSlotFromHardware(std::int32_t fromSlot, std::int32_t slot)
    {
        (void)fromSlot;
        (void)slot;
        return false;
    }
    virtual bool IsBrowserShowing() const;

    // ---- Save and move rules (asked before the GUI saves or moves anything)
    /** The rules asked before a save or a move, and the saves that follow them. */
    PresetSaveRules& Saves() override { return mSaves; }
    bool HasUserPack(const std::string& name) override { return mLists.PackExists(name); }
    std::int32_t AddImportedPreset(const PresetDataId& id, const std::string& path) override
    {
        return mFill.AddPresetData(id, path, 0, true);
    }
    void RefreshAfterSave(bool revealCurrent) override { RunFilterQuery(true, revealCurrent); }

    // ---- Counts and the toolbar
    /** Binds the browser view and its named filter components to the filter lists; throws
        std::runtime_error without a view, CException without a packs or a types list. */
    void setBrowserComponent(IPresetBrowserView* view) override;
    /** Lays the filter lists' views out again. */
    void ReapplyFilterDisplayFlags();
    /** Recounts the lists and re-runs the query, in the all-presets mode only. */
    void RefreshFiltersInAllSoundsMode();
    bool mRunningFilterQuery = false;
    bool mTagsReloaded = false;
    /** A ready condition over the `metadata` alias; empty unless a product sets it. */
    std::string mExtraCondition;

    // ---- The preset manager's side (counted here as well, for the controller's own checks)
    /** Tells the preset manager that the database changed. */
    void NotifyDatabaseChanged() override;
    /** Records a usage event with the preset manager. */
    void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& value) override;
    /** The preset manager's presets folder; empty when there is no manager. */
    std::string GetPresetManagerFolder() const override;

    // ---- State read by the plug-in controller
    const std::string& GetDatabasePath() const { return mDatabaseFile; }
    PresetBrowserModel& GetModel() override { return mModel; }
    const PresetBrowserModel& GetModel() const { return mModel; }
    const std::vector<std::string>& GetInstruments() const { return mInstrumentNames; }
    const std::string& GetPresetsFolder() const override { return mPresetsFolder; }
    PresetBrowserController* AsController() override { return this; }
    IPresetMenuSource& AsMenuSource() override { return *this; }
    TagsController* GetTags() const override { return mTagsController.get(); }
    IPresetManager* GetPresetManager() const override { return mPresetManager; }
    bool IsCategory9Product() const override { return mCategory9Product; }
    void NoteDatabaseExisted(bool existed) override
    {
        mDatabaseExisted = existed;
        mFillStatus.SetDefersUpdateCounter(existed);
    }
    bool IsInitialized() const override { return mInitialized; }
    bool WasPopulated() const { return mPopulate; }
    /** The background thread: the fill, the database's own opening, their stop and take-over. */
    PresetFillThread& Fill() override { return mFill; }
    const PresetFillThread& Fill() const { return mFill; }

    /** Whether the database file was present before this controller opened it. */
    bool mDatabaseExisted = false;

    /** The playlists: the controller's own after Initialize. */
    IPlaylistController* GetPlaylistController() const override { return mPlaylistController; }
    /** Leaves playlist playback and returns to the filtered results: the identity of the
        preset to show next; the reserved filter-mode parameter is set to 1. With
        `refreshPanel`, the view closes its filter panels and, unless it shows the banks or
        the liked presets, turns to its explore page. */
    PresetDataId SwitchToFilterMode(bool refreshPanel) override;
    /** MIDI bank and program selections in the current playlist, and controller activity. */
    BrowserMidiRequests& MidiRequests() override { return mMidiRequests; }

    IPlaylistController* mPlaylistController = nullptr;

    // ---- Members the filter lists and the fill share with the message thread
    IPresetManager* mPresetManager;
    PresetBrowserModel mModel;
    ActiveFiltersModel mActiveFilters;
    BrowserFilterLists mFilters;

    std::string mVariationName;
    std::int32_t mVariationKey = 0;
    bool mHasVariation = false;

    std::atomic<bool> mTicksHeld{false};
    std::unique_ptr<TagsController> mTagsController;
    std::int32_t mInstrumentKey = kProductKey;
    bool mCategory9Product = false;

    /** Database-changed notices sent (while the preset manager does not take them). */
    std::int32_t mDatabaseChangedNotices = 0;
    /** Usage events recorded (category, action, value). */
    std::vector<std::tuple<std::string, std::string, std::string>> mUsageEvents;
    /** Times the filter lists were recounted and the filter query run. */
    std::int32_t mFilterRecounts = 0;
    std::int32_t mFilterQueries = 0;
    std::int32_t GetFilterQueryCount() const override { return mFilterQueries; }

    /** True unless the browser's rules refuse loading that preset file (none refuse here). */
    bool IsPathLoadable(const std::string& path) const override { return !path.empty(); }
    /** At most one filter narrows the results. */
    bool HasAtMostOneActiveFilter() const override { return !HasMoreThanOneActiveFilter(); }

private:
    /** The opened database has been taken over: the filter lists, the browse tree and the
        tags read it, and the manager hears of it. */
    void OnDatabaseTaken() override;
    IBrowserCore& FilesCore() override { return *this; }

    // ---- What the bank commands ask of the browser
    std::vector<PresetDataId> GetPresetsOfPack(const std::string& pack, std::int32_t factorySelection) override;
    void OnBanksChanged(bool activeFilters) override;

    // ---- What the lists ask of the browser
    bool GetVariationKey(std::int32_t& key) const override;
    const std::string& GetExtraCondition() const override { return mExtraCondition; }
    bool IsSoundDesignMode() const override;

    // ---- What the filter query asks of the browser
    std::string GetListedTag() const override;
    std::int32_t GetResultInstrumentKey() const override { return mInstrumentKey; }

    std::vector<std::string> mInstrumentNames;
    std::string mDatabaseFile;
    std::string mPresetsFolder;
    BrowserViewState mView;
    BrowserHardwareOutput mHardware;
    CategoryBrowsing mBrowsing;
    PresetStepping mStepping;
    PresetSaveRules mSaves;
    BrowserMidiRequests mMidiRequests;
    PresetBanks mBanks;
    PresetLikes mLikes;
    PresetLookups mLookups;
    PresetLists mLists;
    PresetInfoEdits mInfoEdits;
    PresetFillStatus mFillStatus;
    PresetFilterQuery mFilterQuery;
    PresetFillThread mFill;

    std::unique_ptr<IPlaylistController> mOwnedPlaylists;
    bool mVariationFilterShown = false;
    bool mBrowserShown = false;
    bool mFilterListsEnabled = false;
    bool mInitialized = false;
    bool mPopulate = false;
};
} // namespace Quilvane::JuceQuilvaneLib
