#pragma once
// What the browser controller needs of the things around it that it does not
// own: the browser view and the toolbar (built with the editor), the hardware
// controller's output, and the small tree of filter categories that hardware
// browsing walks. Message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class FilterView;
class TagsController;
class SmartFilledController;
struct PresetData;

/** What the hardware screen shows of the browse position. */
struct HardwareDisplayInfo
{
    std::string mainText;
    std::string contextText;
    std::string favoriteMark;
    bool isCurrentPreset = false;
};

/** The connected hardware controller's output, as the browser drives it. */
class IOutputHWManager
{
public:
    virtual ~IOutputHWManager() = default;
    virtual void SendPresetData(const PresetData& preset, std::int32_t first, std::int32_t second) = 0;
    virtual void SendCurrentPreset(bool flag) = 0;
    virtual void ShowDisplayInfo(const HardwareDisplayInfo& info) = 0;
    virtual void SetBrowseMode(bool on) = 0;
    virtual void SelectPart(std::int32_t part) = 0;
    virtual void ReselectCurrentPart() = 0;
    virtual void AddOrReplacePart() = 0;
    virtual void ShowLikedList(bool on) = 0;
    virtual void RefreshDisplay(bool full) = 0;
    /** True when the controller keeps the category list on its own screen. */
    virtual bool KeepsCategoryList() const = 0;
    /** The mark the hardware screen shows before a liked preset. */
    virtual std::string GetFavoriteMark() const { return "F "; }
    /** The model of the hardware controller in use ("Pocora 3", ...); empty for none. */
    virtual std::string GetControllerModel() const { return std::string(); }
};

/** A view component of one browse category (highlighted while browsed). */
class IBrowseCategoryView
{
public:
    virtual ~IBrowseCategoryView() = default;
    virtual void SetHighlighted(bool on) = 0;
    virtual void RevealAndRefresh() = 0;
    virtual bool IsHidden() const { return false; }
};

/** The browser panel of the preset browser (built with the editor). */
class IPresetBrowserPanel
{
public:
    virtual ~IPresetBrowserPanel() = default;
    /** Shows the missing-file popup with its "Reinstall" and "Ok" buttons. */
    virtual void DisplayMissingFilePopup(const std::string& text) = 0;
    /** Whether the panel is on screen. */
    virtual bool IsPanelShowing() const { return false; }
    /** The hardware browsed while the panel was not on screen. */
    virtual void SignalHardwareBrowsing() {}
    /** Closes the panel's filter overlay (with its signal) when it is showing. */
    virtual void CloseFilterOverlay() {}
};

/** The browser view the controller binds (the preset browser panel). */
class IPresetBrowserView
{
public:
    virtual ~IPresetBrowserView() = default;
    /** Rebuilds the result list from the controller's rows; selects and reveals the current
        preset when asked. */
    virtual void RefreshResults(bool revealCurrent) = 0;
    /** Selects a result row (-1 none). */
    virtual void SelectRow(std::int32_t row, bool keepVisible) = 0;
    /** Selects the row of the preset now loaded, found by its file (none when the rows do not hold it). */
    virtual void ShowCurrentPreset() {}
    virtual std::vector<std::int32_t> GetSelectedRows() const = 0;
    /** The selection changed: the controller's selected rows and the information panel follow. */
    virtual void OnSelectionChanged() {}
    virtual void UpdateLikeMark(std::int32_t row, bool liked) { (void)row, (void)liked; }
    virtual void ClearSearchAndActiveFilters() {}
    virtual void RefreshHeaderCount(std::size_t selected, std::size_t total) { (void)selected, (void)total; }
    virtual void OnPresetChanged() {}
    virtual void OnBrowseUpdate() {}
    virtual void OnCategoryBrowsingEnded() {}
    virtual void UpdateFocusState() {}
    virtual void HighlightRow(std::int32_t row, float remainder) { (void)row, (void)remainder; }
    virtual void ScrollResultsToTop() {}
    /** The view component of a browse category by its kind; null when the view has none. */
    virtual IBrowseCategoryView* GetCategoryView(std::int32_t kind) const { return (void)kind, nullptr; }
    /** The named filter component ("List Packs Filter", "Active Filters", ...); null when the
        view has none of that name and class. */
    virtual FilterView* FindFilterView(const std::string& name) const { return (void)name, nullptr; }
    /** The label of the browsed category, and whether it shows. */
    virtual void ShowBrowsingCategory(const std::string& text, bool visible) { (void)text, (void)visible; }
    /** The browsing indicator, shown for a value of 1 or more. */
    virtual void ShowBrowsingIndicator(std::int32_t value) { (void)value; }
    virtual void NotifyBrowsingIndicator() {}
    /** Restores the result list's columns and sort from the stored preferences. */
    virtual void RestoreResultListPreferences() {}
    /** Closes the open filter panels. */
    virtual void CloseFilterPanels() {}
    /** Whether the banks or the liked presets are what the view shows (their buttons on screen and on). */
    virtual bool ShowsBanksOrLikedPresets() const { return false; }
    /** The view turns to its explore page. */
    virtual void OpenExplorePage() {}
    /** The controller's MIDI controller name or link-button flag changed. */
    virtual void OnMidiControllerChanged() {}
    /** The controller's MIDI focus state changed. */
    virtual void OnMidiFocusChanged() {}
    /** MIDI input arrived from the chosen controller. */
    virtual void FlashMidiLed() {}
    /** After a click on a filter value: 1 when the filter panel stays open, else 0. */
    virtual void ShowHideResultButton(std::int32_t staysOpen) { (void)staysOpen; }
    /** The result list takes the keyboard focus. */
    virtual void FocusResultList() {}
    /** The view comes on screen: the GUI brings the page that holds it forward. */
    virtual void ShowPanel() {}
    /** Chooses entry `index` of the view's selector (its modes); false when it has no such
        entry. */
    virtual bool SelectSelectorEntry(std::int32_t index) { return (void)index, false; }
    /** The search bar takes the keyboard focus, starting to edit when asked; false
        when the view has no search bar on screen. */
    virtual bool FocusSearchBar(bool startEditing) { return (void)startEditing, false; }
    /** A filter value is hovered: its list, the item's centre in top-level coordinates, its
        text and label, the scale, its description and image, and the list's two flags. */
    virtual void ShowFilterValueInfo(SmartFilledController* list, std::int32_t x, std::int32_t y,
                                     const std::string& text, juce::Component* label, float scale,
                                     const std::string& description, const std::string& image, bool first, bool second)
    {
        (void)list, (void)x, (void)y, (void)text, (void)label, (void)scale, (void)description, (void)image, (void)first,
            (void)second;
    }
    /** The tag panel's button; null when the view has no tag panel. */
    virtual juce::Component* GetTagPanelButton() const { return nullptr; }
    /** The tag panel's tags controller; null without one. */
    virtual TagsController* GetTagPanelTags() const { return nullptr; }
    /** Selects a row of the tag panel (-1 none). */
    virtual void SetTagPanelRow(std::int32_t row) { (void)row; }
    /** The view's change signal: a change the controller passes on to the view, whose
        answer comes back to the controller (by default the change as it came). */
    virtual std::string EmitViewChange(const std::string& change) { return change; }
};

/** The preset toolbar the controller keeps informed. */
/** What a save starts from: the part to save (0 the whole preset) and whether the save
    must go through "Save As" (set by the save rules). */
struct PresetSaveOptions
{
    std::int32_t part = 0;
    bool mustUseSaveAs = false;
};

class IBrowserToolbar
{
public:
    virtual ~IBrowserToolbar() = default;
    /** The toolbar's save action ("Save", or "Save As" with options.mustUseSaveAs). */
    virtual void RunSaveAction(PresetSaveOptions& options) { (void)options; }
    virtual void SetLikeButton(bool liked) { (void)liked; }
    virtual void OnPresetChanged() {}
    virtual void OnBrowse() {}
    /** Shows the controller's current preset and loads it after the toolbar's load delay. */
    virtual void ScheduleCurrentPresetLoad() {}
    /** True when one of the toolbar's two browser components is on screen. */
    virtual bool IsShowingBrowser() const { return false; }
    /** The button that lists the liked presets; null when the toolbar has none. */
    virtual juce::Component* GetLikedPresetsButton() const { return nullptr; }
};

/** The kinds of the browse tree's nodes. */
enum BrowseNodeKind : std::int32_t
{
    kBrowseInstruments = 0,
    kBrowseTypes = 1,
    kBrowseValueList = 2,
    kBrowseSoundBanks = 3,
    kBrowseCharacteristics = 4,
    kBrowsePresetList = 5,
    kBrowseFavorites = 6,
    kBrowseLiked = 7,
    kBrowseTag = 8,
    kBrowsePlaylists = 9,
    kBrowsePlaylist = 10,
    kBrowseArtists = 11
};

/** One node of the filter-category tree that hardware browsing walks. */
struct BrowseNode
{
    std::string mName;
    SmartFilledController* mFilter = nullptr;
    BrowseNode* mParent = nullptr;
    std::vector<std::unique_ptr<BrowseNode>> mChildren;
    std::int32_t mKind = kBrowsePresetList;
    IBrowseCategoryView* mComponent = nullptr;
    /** The selected entry (a filter value or a child); -1 none. */
    std::int32_t mIndex = 0;
    /** The entries are the filter's values, not the children. */
    bool mValuesFromFilter = false;
    bool mResetIndexOnEnter = true;
    /** The "Back" entry before the first value is selected. */
    bool mBack = false;
    /** Entering a node with one value or none: 0 nothing, 1 enter and apply, 2 enter only. */
    std::int32_t mAutoEnter = 0;

    BrowseNode* AddChild(const std::string& name, std::int32_t kind, SmartFilledController* filter,
                         IBrowseCategoryView* component);
    /** The first child of that kind and name, or a new one. */
    BrowseNode* FindOrAddChild(const std::string& name, std::int32_t kind);
    std::int32_t ValueCount() const;
};
} // namespace Quilvane::JuceQuilvaneLib
