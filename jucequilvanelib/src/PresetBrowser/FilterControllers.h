#pragma once
// The models of the preset browser's filter lists: the names each list offers
// (banks, types, subtypes, characteristics, instruments, artists, sound
// designers), read from the preset database by SQL, the user's selection, the
// names that still lead to presets, a description per name, and the clause the
// selection adds to the preset query. The grids that show a list register as
// FilterView; the models never own them. Message thread only.

#include "PresetBrowser/IBrowserCore.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
class ActiveFiltersModel;
class SmartFilledController;

/** What a filter list model asks of the GUI toolkit, which this library does not include:
    the keys held and where an item lies in its window. The views' library gives it. */
class IToolkitInput
{
public:
    virtual ~IToolkitInput() = default;
    /** True while the command key is held, as the toolkit last saw the keys. */
    virtual bool IsCommandKeyDown() const = 0;
    /** The centre of the component's bounds in its top-level component (integer halves). */
    virtual std::pair<std::int32_t, std::int32_t> GetCentreInWindow(const juce::Component& item) const = 0;
};

/** What a filter list model needs of a view that shows it. */
class FilterView
{
public:
    virtual ~FilterView() = default;
    /** Replaces the view's items by one item per name, in order. */
    virtual void SetItems(const std::vector<std::string>& names, bool first, bool second) = 0;
    /** All values the view offers. */
    virtual std::vector<std::string> GetValues() const = 0;
    /** The selected values, sorted and without duplicates. */
    virtual std::vector<std::string> GetSelectedValues() const = 0;
    virtual bool IsValueSelected(const std::string& value) const = 0;
    /** True when the view's item of that text, or one of its parents, is disabled. */
    virtual bool IsValueDisabled(const std::string& value) const = 0;
    /** The view's image of a name; empty when it has none. */
    virtual std::string GetItemImage(const std::string& name) const { return (void)name, std::string(); }
    /** The view's component name. */
    virtual std::string GetViewName() const { return std::string(); }
    /** The model that the view shows from now on (null: none); told before the first SetItems. */
    virtual void AttachModel(SmartFilledController* model) { (void)model; }
    /** The active-filter model, for the view that shows the active filters. */
    virtual void AttachActiveFilters(ActiveFiltersModel* model) { (void)model; }
    /** Selects the items whose text is one of the names (the others are deselected),
        without telling the view's listeners. */
    virtual void SelectValues(const std::vector<std::string>& names) { (void)names; }
    /** Selects or deselects the item of that text, without telling the view's listeners. */
    virtual void SetValueSelected(const std::string& name, bool selected) { (void)name, (void)selected; }
    /** The text of the item through which a new name is typed. */
    virtual std::string GetAddItemName() const { return " + "; }
    /** Marks the item of that index as the keyboard focus (-1 none), at the layout scale. */
    virtual void ShowFocusedValue(std::int32_t index, float scale) { (void)index, (void)scale; }
    /** Scrolls the item of that index into sight. */
    virtual void RevealValue(std::int32_t index) { (void)index; }
    /** Redraws the item of that index from the model's state. */
    virtual void RefreshValue(std::int32_t index) { (void)index; }
    /** True when the view takes input: it and its parents are enabled, or it reacts to the
        mouse while disabled. */
    virtual bool ReactsToInput() const { return true; }
    /** Shows or hides the view as its list is enabled or not; with `selectedOnly` only the
        selected items stay; every item is redrawn and the view laid out again. */
    virtual void ShowListState(bool shown, bool visible, bool selectedOnly)
    {
        (void)shown, (void)visible, (void)selectedOnly;
    }
    /** Shows its items as a list of banks; the view is laid out again at the size it reports. */
    virtual void ShowAsBankList() {}
    /** The text of one of the view's items; empty when the component is none of them. */
    virtual std::string GetItemText(const juce::Component* item) const { return (void)item, std::string(); }
    /** The selection the view shows instead of its model's (the home bank grid). */
    virtual void ShowSelection(const std::vector<std::string>& names) { (void)names; }
};

/** The settings that make a filter list model the list of one category. */
struct FilterListSettings
{
    FilterListSettings() = default;
    /** Sorted and single-selection. */
    FilterListSettings(std::string table, std::string keyColumn, std::string displayName, std::string alias)
        : mTable(std::move(table)), mKeyColumn(std::move(keyColumn)), mDisplayName(std::move(displayName)),
          mAlias(std::move(alias))
    {
    }
    std::string mTable;
    std::string mKeyColumn;
    /** The list's name as the user sees it; key of its descriptions and usage events. */
    std::string mDisplayName;
    std::string mAlias;
    bool mSorted = true;
    bool mMultipleSelection = false;
};

/** The case-insensitive order of filter values: bytes upper-cased in the C locale and
    compared as signed bytes (UTF-8 letters sort first); a prefix sorts first. */
bool CompareNoCase(const std::string& a, const std::string& b);

/** The names joined by the separator, each passed through the escape function. */
template <typename Range, typename Escape>
std::string JoinEscaped(const std::string& separator, const Range& names, Escape escape)
{
    std::string joined;
    bool first = true;
    for (const std::string& name : names)
    {
        if (!first)
            joined += separator;
        joined += escape(name);
        first = false;
    }
    return joined;
}

/** The model of one filter list; also the artists list as it stands. */
class SmartFilledController
{
public:
    static constexpr const char* kAllEntry = "All";

    SmartFilledController() = default;
    virtual ~SmartFilledController();
    SmartFilledController(const SmartFilledController&) = delete;
    SmartFilledController& operator=(const SmartFilledController&) = delete;

    /** Copies the settings, keeps the browser controller and loads the list's descriptions. */
    virtual void Initialize(const FilterListSettings& settings, IBrowserCore* browser);
    virtual void RemoveView(FilterView* view);
    virtual void ClearViews();
    /** The query that lists the names under the browser state the fragments describe. */
    virtual std::string BuildListQuery(const std::string& joins, const std::string& where, const std::string& alias,
                                       const std::string& extraColumns, const std::string& prefix);
    /** Re-reads the names with the query; with prune, drops selected names no longer listed. */
    virtual void Refresh(const std::string& query, bool prune);
    virtual void SortValues(std::vector<std::string>& names);
    virtual std::string GetValueImage(const std::string& name);
    virtual void ClearSelection(bool notify) { SetSelection({}, notify); }
    virtual void UpdateViews();
    /** Asks the browser controller to run its filter query again. */
    virtual void NotifySelectionChanged();
    virtual std::vector<std::int32_t> GetActiveIndices();
    virtual std::vector<std::string> GetActiveValues();
    virtual std::vector<std::int32_t> GetMatchingIndices();
    virtual std::int32_t GetNextActiveIndex(std::int32_t from, std::int32_t step, bool unitStep);
    virtual std::string GetValueAt(std::int32_t index);
    /** Called when a single-selection click replaces the selection. */
    virtual void OnSelectionReplaced() {}
    /** After a click on a value: closes the browser's filter panel unless the list keeps it open. */
    virtual void OnValueClicked(bool mayClosePanel);
    /** Hands the hovered item's name, description and image to the browser panel. */
    virtual void ShowValueInfo(juce::Component* item, bool first, bool second, float scale);
    /** Stores the keyboard focus and shows it in every view. */
    virtual void SetFocusedIndex(std::int32_t index, float scale);
    /** Toggles the focused name; the preset query is left to the caller. */
    virtual void ToggleFocusedValue();
    virtual std::int32_t IndexOf(const std::string& name);
    /** The SQL clause of the selected names ("(key=1 OR key=2)"), empty without selection. */
    virtual void GetFilterClause(const std::string& separator, std::string& clause);

    /** The toolkit's answers (not owned); a grid gives it when it takes the model. Without
        it no key counts as held and an item's centre is (0, 0). */
    void SetToolkit(const IToolkitInput* toolkit) { mToolkit = toolkit; }
    /** Registers a view (not null, once) and gives it the names at once. */
    void AddView(FilterView* view);
    void ToggleValue(const std::string& name, bool keepOthers, bool notify, bool updateActiveFilters);
    void SetSelection(const std::vector<std::string>& names, bool notify);
    bool IsValueActive(const std::string& name, bool allowEmpty) const;
    void SetAllEntry(bool hasAll, bool hide);
    /** Stores the flag and shows, hides or narrows the views that take input accordingly. */
    void SetEnabled(bool enabled);
    void SetMatchingValues(const std::set<std::string>& names);
    void ResetMatchingValues(const std::vector<std::string>& names);
    const FilterListSettings& GetSettings() const { return mSettings; }
    PresetBrowserController* GetBrowserController() const
    {
        return mBrowserController != nullptr ? mBrowserController->AsController() : nullptr;
    }
    bool ShowsAllEntry() const { return mHasAllEntry && !mHideAllEntry; }

    IBrowserCore* mBrowserController = nullptr;
    std::vector<FilterView*> mViews;
    FilterView* mHomeView = nullptr;
    FilterListSettings mSettings;
    bool mVisible = true;
    bool mEnabled = true;
    bool mTrackMatching = true;
    bool mAllowEmptyValue = true;
    bool mHasAllEntry = false;
    bool mHideAllEntry = false;
    std::int32_t mFocusedIndex = -1;
    bool mUseDisplayName = false;
    std::vector<std::string> mValues;
    std::set<std::string> mSelection;
    std::set<std::string> mMatching;
    std::map<std::string, std::string> mDescriptions;

protected:
    const IToolkitInput* mToolkit = nullptr;
    /** The key ids of the names in the list's table ("display_name" or "name" column). */
    std::vector<std::string> LookUpKeys(const std::vector<std::string>& names);
    /** "(" column "=" id, separator, ... ")"; empty without ids. */
    static std::string BuildKeyClause(const std::string& column, const std::vector<std::string>& ids,
                                      const std::string& separator);
};

/** The bank lists: factory banks first, then user banks, the bank "Factory" last. */
class PacksController : public SmartFilledController
{
public:
    std::string BuildListQuery(const std::string& joins, const std::string& where, const std::string& alias,
                               const std::string& extraColumns, const std::string& prefix) override;
    void UpdateViews() override;
    /** The selection the home view shows: none when it is the lone bank "Factory". */
    std::vector<std::string> GetHomeSelection() const;
};

class FilterSubtypesController;

/** The types list: taxonomy order; one clause for types and subtypes. */
class FilterTypesController : public SmartFilledController
{
public:
    void SortValues(std::vector<std::string>& names) override;
    void UpdateViews() override;
    void OnSelectionReplaced() override;
    void GetFilterClause(const std::string& separator, std::string& clause) override;
    /** The subtypes list this one works with (the browser controller's). */
    FilterSubtypesController* mSubtypes = nullptr;
    /** Set from the selected hardware controller: it offers every type and subtype. */
    bool mIncludeAllTypesAndSubtypes = false;
};

/** The subtypes list, grouped by type. */
class FilterSubtypesController : public SmartFilledController
{
public:
    FilterSubtypesController() { mAllowEmptyValue = false; }
    void RemoveView(FilterView* view) override;
    void ClearViews() override;
    void Refresh(const std::string& query, bool prune) override;
    void UpdateViews() override;
    void SetFocusedIndex(std::int32_t index, float scale) override;
    std::vector<std::int32_t> GetActiveIndices() override;
    std::int32_t GetNextActiveIndex(std::int32_t from, std::int32_t step, bool unitStep) override;
    std::string GetValueAt(std::int32_t index) override;
    /** The subtypes of a type, "All" first when the list has that entry. */
    std::vector<std::string> GetSubtypesOf(const std::string& type) const;

    /** The types list this one works with (the browser controller's). */
    FilterTypesController* mTypes = nullptr;
    std::vector<std::pair<std::string, FilterView*>> mTypeViews;
    std::vector<std::pair<std::string, std::vector<std::string>>> mGroups;

private:
    std::string SelectedType() const;
};

/** The characteristics, grouped by characteristic type; several may be selected. */
class FilterCharacteristicsController : public SmartFilledController
{
public:
    void ClearViews() override;
    std::string BuildListQuery(const std::string& joins, const std::string& where, const std::string& alias,
                               const std::string& extraColumns, const std::string& prefix) override;
    void Refresh(const std::string& query, bool prune) override;
    void UpdateViews() override;
    std::int32_t IndexOf(const std::string& name) override;
    /** Leaves the clause empty: the characteristics clause needs the query's joins and values. */
    void GetFilterClause(const std::string& separator, std::string& clause) override;
    /** The clause on the selected names; extends the joins and appends the names to `values`. */
    void GetFilterClause(std::string& clause, std::string& joins, std::vector<std::string>& values);
    /** Registers a grid of one characteristic type ("Styles", "Genres", "Characteristics"). */
    void AddTypeView(const std::string& typeName, FilterView* view);

    std::vector<std::pair<std::string, FilterView*>> mTypeViews;
    std::map<std::string, std::vector<std::string>> mValuesByType;

private:
    std::vector<std::string> NamesForView(const std::string& typeName) const;
};

/** The instrument variations, under their display names. */
class FilterVariationsController : public SmartFilledController
{
public:
    FilterVariationsController() { mUseDisplayName = true; }
    std::string BuildListQuery(const std::string& joins, const std::string& where, const std::string& alias,
                               const std::string& extraColumns, const std::string& prefix) override;
    std::string GetValueImage(const std::string& name) override;
    void GetFilterClause(const std::string& separator, std::string& clause) override;
    /** The instrument keys the list leaves out, bound to the query in this order. */
    static std::vector<std::string> ExcludedInstrumentKeys();
};

/** The sound designers, most presets first; designers with fewer than 15 presets are left out. */
class FilterDesignersController : public SmartFilledController
{
public:
    static constexpr std::int32_t kMinimumPresets = 15;
    void Refresh(const std::string& query, bool prune) override;
    void SortValues(std::vector<std::string>& names) override;

    std::vector<std::pair<std::string, std::int32_t>> mPresetCounts;
};
} // namespace Quilvane::JuceQuilvaneLib
