#pragma once
// The filter values active in the preset browser, in the order they became
// active: one record per value, each able to toggle its value off again in
// its category's filter list. The chip list that shows them is a FilterView.
// Message thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class FilterView;
class IBrowserCore;

namespace SearchFilters
{
/** The filter categories, in display order. */
enum class FiltersCategories : std::uint64_t
{
    Instrument,
    Type,
    Subtype,
    Style,
    Bank,
    Designer,
    Artist
};

/** One value of one category and the callback that toggles it in the browser. */
struct Filter
{
    /** Throws std::runtime_error "Filter callback not found" for a category without a list. */
    Filter(FiltersCategories filterCategory, std::string filterValue, IBrowserCore* owner);

    FiltersCategories category;
    std::string value;
    std::function<void(const std::string& value, IBrowserCore* controller)> apply;
    IBrowserCore* controller = nullptr;
};
} // namespace SearchFilters

class ActiveFiltersModel
{
public:
    /** Rebuilds the records from the filter lists' first views and refreshes the chip list. */
    void Update();
    /** Reconciles the records of one category with the selection one view reports. */
    void AddCategory(FilterView* view, SearchFilters::FiltersCategories category);
    /** Removes the record at the index, applying its callback first when asked. */
    void RemoveAt(std::size_t index, bool apply);

    std::vector<SearchFilters::Filter> mFilters;
    IBrowserCore* mOwner = nullptr;
    FilterView* mView = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
