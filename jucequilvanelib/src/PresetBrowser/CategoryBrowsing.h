#pragma once
// Category browsing from a hardware controller: the filter-category tree the
// encoder walks (a turn steps through a node's entries, a push enters the
// selected entry and applies it as a filter, back goes up), the summary the
// hardware screen shows, the hardware's button states and capabilities, the
// playlist and type buttons. It owns the tree and the browsing position; the
// browser's filtering, stepping and loading it asks of its host.

#include "PresetBrowser/BrowserInterfaces.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ActiveFiltersModel;
class BrowserHardwareOutput;
class BrowserViewState;
class FilterCharacteristicsController;
class FilterSubtypesController;
class FilterTypesController;
class FilterVariationsController;
class IPlaylistController;
class IPresetManager;
class PacksController;
class PresetBrowserModel;
class PresetStepping;

/** What category browsing asks of the browser it belongs to. */
class ICategoryBrowsingHost
{
public:
    virtual ~ICategoryBrowsingHost() = default;
    /** Empties every filter and the search text; with rerun also the banks, and runs the query. */
    virtual void ResetFilters(bool rerun) = 0;
    virtual void RunFilterQuery(bool runQuery, bool revealCurrent) = 0;
    /** 0 all, 1 liked, 2 one tag, 3 user presets. */
    virtual void SetListMode(std::int32_t mode, bool resetFilters) = 0;
    virtual bool IsPlaylistLive() const = 0;
    /** The tags; null until the browser is initialised. */
    virtual TagsController* GetTags() const = 0;
    virtual IPlaylistController* GetPlaylistController() const = 0;
    /** The preset manager the browser answers to; null without one. */
    virtual IPresetManager* GetPresetManager() const = 0;
    /** Hooks of a product: a category was entered (reason), the encoder stepped. */
    virtual void OnCategoryEntered(std::int32_t reason) { (void)reason; }
    virtual void OnCategoryStep() {}
};

/** The filter lists the tree's categories walk. */
struct BrowseFilterLists
{
    FilterVariationsController& variations;
    FilterTypesController& types;
    FilterSubtypesController& subtypes;
    FilterCharacteristicsController& characteristics;
    PacksController& packs;
    SmartFilledController& artists;
};

class CategoryBrowsing
{
public:
    /** `stepping` moves through the results the tree filters. */
    CategoryBrowsing(ICategoryBrowsingHost& host, PresetBrowserModel& model, BrowserViewState& view,
                     BrowserHardwareOutput& hardware, ActiveFiltersModel& activeFilters, BrowseFilterLists filters,
                     PresetStepping& stepping);
    CategoryBrowsing(const CategoryBrowsing&) = delete;
    CategoryBrowsing& operator=(const CategoryBrowsing&) = delete;

    // ---- The tree
    /** Builds the tree from the shown and enabled filter lists; browsing starts again from the root. */
    void BuildBrowseTree();
    /** The tags changed: the favorites branch is built again. */
    void RefreshTagsMenu();
    void RefreshPlaylistsMenu();
    /** Applies the current node's selected value as the only filter. */
    void ApplyBrowseSelection();
    /** The list mode changed: the browsed node stays on an offered entry. */
    void OnListModeChanged();

    // ---- The hardware's screen and announcements
    HardwareDisplayInfo GetHardwareDisplayInfo();
    /** Speaks where the browser is ("Browsing " context ", " main). */
    void AnnounceBrowsingStatus(const HardwareDisplayInfo& info);

    // ---- The encoder and the buttons
    /** Encoder turn in category browsing; the record for the hardware screen. */
    HardwareDisplayInfo BrowseCategoryStep(std::int32_t steps, float fraction);
    /** Encoder push: enters the selected entry. */
    HardwareDisplayInfo BrowseCategoryPush(bool apply);
    void ExitCategoryBrowsing(bool refreshView);
    /** The browse button: category browsing from the root. */
    void ToggleBrowseMode();
    void BrowseSoundBanks() { SetCurrentFilterCategory(kBrowseSoundBanks, false); }
    void BrowseBack();
    /** Previous (-1) or next (1): presets, or the values of the browsed category. */
    void BrowseAdjacent(std::int32_t direction, bool forcePresets);
    void BrowsePrevious(bool forcePresets) { BrowseAdjacent(-1, forcePresets); }
    void BrowseNext(bool forcePresets) { BrowseAdjacent(1, forcePresets); }
    void SetCurrentFilterCategory(std::int32_t kind, bool reset);
    void HighlightBrowseSelection();
    /** Adds an encoder fraction to the remainder: a whole step once it reaches 0.55 either way. */
    std::int32_t AccumulateEncoder(std::int32_t steps, float fraction);
    /** The type buttons (1-8 the types, 9 the multis, again the same one: none). */
    bool SelectTypeCategory(std::int32_t previousButton, std::int32_t button);

    // ---- The playlists from the hardware and the keyboard
    bool OpenPlaylistAt(std::int32_t index);
    bool SelectPlaylistSong(std::int32_t index);
    /** Selects an item of the selected song of the live playlist; false without items. */
    bool SelectPlaylistItem(std::int32_t position);
    bool HandlePlaylistKey(std::int32_t keyCode);

    /** The hardware browses the filters: the category view, or a filter level it chose. */
    bool IsHardwareFilterBrowsing() const { return mCategoryBrowsing || mCurrentBrowseNode != nullptr; }
    /** The category view is browsed (the browse button). */
    bool IsCategoryBrowsing() const { return mCategoryBrowsing; }
    void SetCategoryBrowsing(bool browsing) { mCategoryBrowsing = browsing; }
    /** The end of the editor's filter page: the filter level it browsed and the category
        view end with it, and the browser shows the presets again. */
    void LeaveFilterView();
    const BrowseNode& GetBrowseTreeRoot() const { return mBrowseTreeRoot; }
    /** The node the hardware browses (a node of the tree); null when it browses none. */
    BrowseNode* GetCurrentBrowseNode() const { return mCurrentBrowseNode; }
    void SetCurrentBrowseNode(BrowseNode* node) { mCurrentBrowseNode = node; }
    /** The encoder's fraction of a step not yet taken. */
    float GetEncoderRemainder() const { return mEncoderRemainder; }
    void ResetEncoderRemainder() { mEncoderRemainder = 0.0f; }
    /** The hardware lists the presets as entries of the tree's preset lists. */
    void SetHardwarePresetList(bool listed) { mHardwarePresetList = listed; }
    /** The value lists get a back entry. */
    void SetBackEntry(bool backEntry) { mBackEntry = backEntry; }
    /** Records the status spoken last; true when it is another than before (the first of a
        run of announcements says it, the later ones only the names). */
    bool NoteAnnouncedStatus(const std::string& status);

    // ---- The hardware controller's navigation: its SHIFT button held (its encoder then
    //      browses the filters), its previous, next and preset validate buttons pressed,
    //      and its three tab buttons (live, part 1, part 2) pressed.
    void SetHardwareShift(bool held) { mHardwareShift = held; }
    bool IsHardwareShiftHeld() const { return mHardwareShift; }
    /** Previous (`previous`) or next pressed or released. */
    void SetAdjacentPressed(bool previous, bool pressed) { (previous ? mPreviousPressed : mNextPressed) = pressed; }
    void SetValidatePressed(bool pressed) { mValidatePressed = pressed; }
    bool IsValidatePressed() const { return mValidatePressed; }
    void SetTabPressed(std::size_t tab, bool pressed) { mTabPressed[tab] = pressed; }
    const std::array<bool, 3>& GetTabsPressed() const { return mTabPressed; }

    /** The browsing capabilities of the selected hardware controller (its description's
        flags); all clear until a controller is chosen. */
    struct HardwareCapabilities
    {
        bool mCanSelectFilteringMode = false;
        bool mLockInCategory = false;
        bool mAddBackButtonInCategory = false;
        bool mSelectFirstPresetOnCategoryChange = false;
        bool mDontDisplayLikeAnimation = false;
        bool mIncludeAllTypeSubtypeOnlyOnController = false;
        bool mSingleInstanceLink = false;
    };
    void SetHardwareCapabilities(const HardwareCapabilities& capabilities) { mHardwareCapabilities = capabilities; }
    const HardwareCapabilities& GetHardwareCapabilities() const { return mHardwareCapabilities; }

private:
    bool mHardwareShift = false;
    bool mPreviousPressed = false;
    bool mNextPressed = false;
    bool mValidatePressed = false;
    std::array<bool, 3> mTabPressed{};
    HardwareCapabilities mHardwareCapabilities;
    float mEncoderRemainder = 0.0f;
    BrowseNode mBrowseTreeRoot;
    BrowseNode* mCurrentBrowseNode = nullptr;
    bool mCategoryBrowsing = false;
    bool mHardwarePresetList = false;
    bool mTypeOnPresetLevel = false;
    bool mBackEntry = false;
    bool mPushLoadsFirstPreset = false;
    bool mStayAtFirstValue = false;
    std::string mLastAnnouncedStatus;

    void StepInBrowseNode(std::int32_t steps, std::int32_t reason, bool wrap);
    void EnterBrowseNode(std::int32_t reason, bool apply);
    void GoUpBrowseNode(bool reset);
    static void RevealBrowseNode(BrowseNode* node);

    ICategoryBrowsingHost& mHost;
    PresetBrowserModel& mModel;
    BrowserViewState& mView;
    BrowserHardwareOutput& mHardware;
    ActiveFiltersModel& mActiveFilters;
    BrowseFilterLists mFilters;
    PresetStepping& mStepping;
};
} // namespace Quilvane::JuceQuilvaneLib
