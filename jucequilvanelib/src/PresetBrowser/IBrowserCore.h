#pragma once
// The browser controller as the parts around it use it: the tags, the playlists,
// their files, the filter lists, the browser's GUI and the plug-in's controller
// reach the model, the database, the controller's commands and the parts that do a
// job of their own (the banks, the lists, the edits, the view's state) through
// it. A header of declarations and small records only (the preset record is
// declared, not included), so those parts include it instead of the whole
// controller (which implements it).

#include "PresetBrowser/BrowserInterfaces.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ActiveFiltersModel;
class Database;
class FilterCharacteristicsController;
class FilterDesignersController;
class FilterSubtypesController;
class FilterTypesController;
class FilterVariationsController;
class IBrowserMidiRequests;
class IPlaylistController;
class IPresetManager;
class IPresetMenuSource;
class PacksController;
class PresetBrowserController;
class BrowserFilterLists;
class BrowserHardwareOutput;
class BrowserViewState;
class CategoryBrowsing;
class PresetBanks;
class PresetBrowserModel;
class PresetInfoEdits;
class PresetLikes;
class PresetLists;
class PresetLookups;
class PresetFilterQuery;
class PresetFillThread;
class PresetStepping;
class PresetSaveRules;
struct PresetDataId;
struct PresetInfoRecord;

class IBrowserCore
{
public:
    virtual ~IBrowserCore() = default;

    /** The product's catalog index and the key meaning every instrument. */
    static constexpr std::int32_t kProductKey = 101;
    static constexpr std::int32_t kAllInstruments = 105;
    /** The system clock in whole seconds since 1970. */
    static std::int64_t NowSeconds();
    /** The factory banks that are never renamed and get no bank menu: "Factory", the product's
        second factory bank and the preset player's ("<its display name> Factory"). */
    static bool IsProtectedPack(const std::string& name);

    /** The controller itself, for the parts that hand it to the browser's GUI. */
    virtual PresetBrowserController* AsController() = 0;
    /** The controller as the preset menus and the toolbar's lists read it. */
    virtual IPresetMenuSource& AsMenuSource() = 0;

    // ---- The controller's parts
    virtual PresetBrowserModel& GetModel() = 0;
    virtual Database& GetDatabase() = 0;
    virtual ActiveFiltersModel& GetActiveFilters() = 0;
    /** The bank commands: copies into a user bank, "+ New Bank", renames, deletes. */
    virtual PresetBanks& Banks() = 0;
    /** The pack, type and characteristic lists, the search's name queries and the counts. */
    virtual PresetLists& Lists() = 0;
    /** The information panel's edits and their checks. */
    virtual PresetInfoEdits& InfoEdits() = 0;
    /** The bound view, toolbar and panel, and what the view shows of the browser. */
    virtual BrowserViewState& View() = 0;
    virtual const BrowserViewState& View() const = 0;
    /** What the browser sends to the hardware controller's output. */
    virtual BrowserHardwareOutput& Hardware() = 0;
    /** Category browsing from the hardware (the filter-category tree, its tag and playlist
        branches, the encoder and the buttons). */
    virtual CategoryBrowsing& Browsing() = 0;
    /** The tags; null until Initialize. */
    virtual TagsController* GetTags() const = 0;
    /** The playlists: the controller's own after Initialize. */
    virtual IPlaylistController* GetPlaylistController() const = 0;
    /** The preset manager the controller answers to; null without one. */
    virtual IPresetManager* GetPresetManager() const = 0;
    virtual const std::string& GetPresetsFolder() const = 0;
    virtual bool IsInitialized() const = 0;
    /** Starts the controller: playlists, the fill decision (and the fill) and the filter lists. */
    virtual void Initialize(bool checkAndFill, bool inBackground, bool writeFavorites) = 0;
    /** Whether the database file was present before the controller opened it: with it, the
        fill advances "UpdateCounter" once at its end instead of once per changed folder. */
    virtual void NoteDatabaseExisted(bool existed) = 0;

    // ---- The filter lists
    /** The filter lists: banks, types, subtypes, characteristics, instruments, artists,
        sound designers and the bank menu's packs. */
    virtual BrowserFilterLists& Filters() = 0;
    virtual bool IsVariationFilterShown() const = 0;
    /** Lets the filter lists be counted before hardware browsing (once per controller). */
    virtual void EnsureFilterListsEnabled() = 0;
    /** Recounts the filter lists (their grids come with the filter panels). */
    virtual void UpdateSmartFilledControllers(bool refilter) = 0;
    /** Recomputes the values of the filter lists that still lead to presets. */
    virtual void UpdateSmartFilledMatchingNames() = 0;
    /** Empties every filter and the search text; with rerun also the banks, and runs the query. */
    virtual void ResetFilters(bool rerun) = 0;
    virtual bool HasAtMostOneActiveFilter() const = 0;
    /** 0 all, 1 liked, 2 one tag, 3 user presets. */
    virtual void SetListMode(std::int32_t mode, bool resetFilters) = 0;
    virtual void SetSearchText(const std::string& text) = 0;
    virtual const std::string& GetSearchText() const = 0;
    virtual void SelectVariation(const std::string& name) = 0;
    /** Rebuilds the result rows (runQuery) and refreshes the view. */
    virtual void RunFilterQuery(bool runQuery, bool revealCurrent) = 0;
    /** How often the filter query was asked for (RunFilterQuery's calls). */
    virtual std::int32_t GetFilterQueryCount() const = 0;
    /** The result list query over the filter state (its shuffle among it). */
    virtual PresetFilterQuery& GetFilterQuery() = 0;

    // ---- The browser's GUI
    /** Binds the browser view and its named filter components to the filter lists. */
    virtual void setBrowserComponent(IPresetBrowserView* view) = 0;
    virtual void SetBrowserShown(bool shown) = 0;
    virtual bool IsBrowserShown() const = 0;
    virtual void RestoreResultListPreferences() = 0;
    virtual bool KeepsSelectionVisible() const = 0;
    virtual bool IsPathLoadable(const std::string& path) const = 0;
    virtual bool IsCategory9Product() const = 0;
    /** Records a usage event with the preset manager. */
    virtual void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& value) = 0;
    virtual PresetDataId SwitchToFilterMode(bool refreshPanel) = 0;

    // ---- The database's arrival
    /** The background thread: what needs the database's rows runs through its
        RunWhenDatabaseArrives (at once when the database is open, else once it has arrived);
        the fill, and the preset rows' writes that join its transaction. */
    virtual PresetFillThread& Fill() = 0;

    // ---- The editor's shortcuts and MIDI
    virtual bool OpenSearch() = 0;
    virtual void ClearSearchAndSelection() = 0;
    virtual void SelectBrowserEntry(std::int32_t index) = 0;
    virtual void OnHardwareBrowse(bool backwards) = 0;
    virtual void ReloadTags(std::int32_t unused) = 0;
    /** What MIDI asks: playlist, song and preset selections, controller activity. */
    virtual IBrowserMidiRequests& MidiRequests() = 0;

    // ---- Lookups
    virtual std::string GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory) = 0;
    /** The name lookups and the rows of single presets: which presets exist, by path. */
    virtual PresetLookups& GetLookups() = 0;
    virtual std::string GetDefaultBankName() = 0;
    virtual std::string GetPresetPathForId(const PresetDataId& id) const = 0;
    virtual std::string GetInstrumentDisplayName(std::int32_t index) const = 0;

    // ---- The current preset, stepping, loading and likes
    /** The current preset among the result rows, stepping through them and the load requests. */
    virtual PresetStepping& Stepping() = 0;
    /** The likes: written into the preset files and the rows, and shown. */
    virtual PresetLikes& Likes() = 0;

    // ---- Edits, saves, deletes and banks
    /** Removes the file, then the rows; false (logged) when the file stays. */
    virtual bool DeletePreset(const std::string& key, const std::string& path) = 0;
    virtual std::int32_t DeleteSelectedPresets() = 0;
    /** The rules asked before a save or a move, and the saves that follow them. */
    virtual PresetSaveRules& Saves() = 0;
};

/** A controller of the library's own class over the database at the path (as
    PresetBrowserController's constructor), for owners that need no more than its core. */
std::unique_ptr<IBrowserCore> MakeBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                                                    std::vector<std::string> instruments);
/** The controller as its core; null for null (for callers that know the controller only by
    name). */
IBrowserCore* CoreOf(PresetBrowserController* controller);
/** The manager's browser controller as its core; null for a null manager or without one. */
IBrowserCore* BrowserCoreOf(const IPresetManager* manager);
/** The manager's browser controller as its core; throws std::runtime_error when none exists. */
IBrowserCore& RequireBrowserCore(const IPresetManager& manager);
} // namespace Quilvane::JuceQuilvaneLib
