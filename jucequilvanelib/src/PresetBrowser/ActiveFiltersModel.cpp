#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/BrowserFilterLists.h"

#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/IBrowserCore.h"

#include <algorithm>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace SearchFilters
{
namespace
{
/** The filter list a category's records toggle. */
SmartFilledController* ListOf(FiltersCategories category, IBrowserCore& controller)
{
    switch (category)
    {
    case FiltersCategories::Instrument:
        return &controller.Filters().GetVariationsFilter();
    case FiltersCategories::Type:
        return &controller.Filters().GetTypesFilter();
    case FiltersCategories::Subtype:
        return &controller.Filters().GetSubtypesFilter();
    case FiltersCategories::Style:
        return &controller.Filters().GetCharacteristicsFilter();
    case FiltersCategories::Bank:
        return &controller.Filters().GetPacksFilter();
    case FiltersCategories::Designer:
        return &controller.Filters().GetDesignersFilter();
    case FiltersCategories::Artist:
        return &controller.Filters().GetArtistsFilter();
    }
    return nullptr;
}

bool IsKnown(FiltersCategories category)
{
    return category >= FiltersCategories::Instrument && category <= FiltersCategories::Artist;
}
} // namespace

Filter::Filter(FiltersCategories filterCategory, std::string filterValue, IBrowserCore* owner)
    : category(filterCategory), value(std::move(filterValue)), controller(owner)
{
    if (!IsKnown(filterCategory))
        throw std::runtime_error("Filter callback not found");
    apply = [filterCategory](const std::string& text, IBrowserCore* target) {
        if (target == nullptr)
            return;
        if (SmartFilledController* list = ListOf(filterCategory, *target))
            list->ToggleValue(text, true, true, true);
    };
}
} // namespace SearchFilters

void ActiveFiltersModel::Update()
{
    if (mOwner == nullptr)
        return;
    using SearchFilters::FiltersCategories;
    const auto firstView = [](const SmartFilledController& list) {
        return list.mViews.empty() ? nullptr : list.mViews.front();
    };
    AddCategory(firstView(mOwner->Filters().GetTypesFilter()), FiltersCategories::Type);
    for (const auto& entry : mOwner->Filters().GetSubtypesFilter().mTypeViews)
        AddCategory(entry.second, FiltersCategories::Subtype);
    if (mOwner->IsVariationFilterShown())
        AddCategory(firstView(mOwner->Filters().GetVariationsFilter()), FiltersCategories::Instrument);
    for (const auto& entry : mOwner->Filters().GetCharacteristicsFilter().mTypeViews)
        AddCategory(entry.second, FiltersCategories::Style);
    AddCategory(firstView(mOwner->Filters().GetPacksFilter()), FiltersCategories::Bank);
    AddCategory(firstView(mOwner->Filters().GetDesignersFilter()), FiltersCategories::Designer);
    AddCategory(firstView(mOwner->Filters().GetArtistsFilter()), FiltersCategories::Artist);
    if (mView == nullptr)
        return;
    std::vector<std::string> values;
    for (const SearchFilters::Filter& filter : mFilters)
        values.push_back(filter.value);
    mView->SetItems(values, false, true);
}

void ActiveFiltersModel::AddCategory(FilterView* view, SearchFilters::FiltersCategories category)
{
    if (view == nullptr)
        return;
    const std::vector<std::string> selected = view->GetSelectedValues();
    const std::vector<std::string> offered = view->GetValues();
    std::vector<std::size_t> removals;
    std::vector<SearchFilters::Filter> deselections;
    for (std::size_t i = 0; i < mFilters.size(); ++i)
    {
        const SearchFilters::Filter& filter = mFilters[i];
        if (filter.category != category)
            continue;
        if (std::find(offered.begin(), offered.end(), filter.value) == offered.end())
            removals.push_back(i);
        else if (view->IsValueSelected(filter.value))
        {
            if (view->IsValueDisabled(filter.value))
                deselections.push_back(filter);
        }
        else
            removals.push_back(i);
    }
    for (auto index = removals.rbegin(); index != removals.rend(); ++index)
        RemoveAt(*index, false);
    for (const std::string& value : selected)
    {
        const bool present = std::any_of(mFilters.begin(), mFilters.end(), [&](const SearchFilters::Filter& filter) {
            return filter.category == category && filter.value == value;
        });
        if (!present)
            mFilters.emplace_back(category, value, mOwner);
    }
    // Only now, with this category's list complete: the callback re-enters Update.
    for (const SearchFilters::Filter& filter : deselections)
        filter.apply(filter.value, filter.controller);
}

void ActiveFiltersModel::RemoveAt(std::size_t index, bool apply)
{
    if (index >= mFilters.size())
        return;
    const std::string value = mFilters[index].value;
    const SearchFilters::FiltersCategories category = mFilters[index].category;
    if (apply)
    {
        const SearchFilters::Filter filter = mFilters[index];
        filter.apply(value, filter.controller);
    }
    if (index >= mFilters.size() || mFilters[index].value != value || mFilters[index].category != category)
        return;
    if (mFilters.size() == 1)
        mFilters.clear();
    else
        mFilters.erase(mFilters.begin() + static_cast<std::ptrdiff_t>(index));
}
} // namespace Quilvane::JuceQuilvaneLib
