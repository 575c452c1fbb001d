#include "PresetBrowser/FilterControllers.h"

#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/IBrowserCore.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::string kFactoryBank = "Factory";
// The preset player whose variation stands for the presets that combine two instruments.
const std::string kMultiEntry = "Multi";
const std::string kPlayerName = "Patchwell";

std::string TextOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

int ReadDescriptionRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount >= 2 && values[0] != nullptr && values[1] != nullptr)
        (*static_cast<std::map<std::string, std::string>*>(data))[values[0]] = values[1];
    return 0;
}

int ReadValueRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount >= 1 && values[0] != nullptr)
        static_cast<std::vector<std::string>*>(data)->emplace_back(values[0]);
    return 0;
}

int ReadKeyRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount != 1)
        return 1;
    static_cast<std::vector<std::string>*>(data)->push_back(TextOf(values[0]));
    return 0;
}

struct CharacteristicRows
{
    std::vector<std::string>* values;
    std::map<std::string, std::vector<std::string>>* groups;
};

int ReadCharacteristicRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 1 || values[0] == nullptr)
        return 0;
    auto* rows = static_cast<CharacteristicRows*>(data);
    rows->values->emplace_back(values[0]);
    if (columnCount >= 2 && values[1] != nullptr)
        (*rows->groups)[values[1]].emplace_back(values[0]);
    return 0;
}

int ReadSubtypeRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 2 || values[0] == nullptr || values[1] == nullptr)
        return 0;
    auto* groups = static_cast<std::vector<std::pair<std::string, std::vector<std::string>>>*>(data);
    const std::string type = values[1];
    const auto group =
        std::find_if(groups->begin(), groups->end(), [&type](const auto& entry) { return entry.first == type; });
    if (group != groups->end())
        group->second.emplace_back(values[0]);
    else
        groups->push_back({type, {values[0]}});
    return 0;
}

int ReadDesignerRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount >= 2 && values[0] != nullptr && values[1] != nullptr)
        static_cast<std::vector<std::pair<std::string, std::int32_t>>*>(data)->emplace_back(values[0],
                                                                                            std::atoi(values[1]));
    return 0;
}

Database* DatabaseOf(IBrowserCore* browser)
{
    return browser != nullptr ? &browser->GetDatabase() : nullptr;
}

/** The part of a grid's type name after its last blank ("List Characteristics Styles" -> "Styles"). */
std::string LastWord(const std::string& text)
{
    const std::size_t blank = text.rfind(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}
} // namespace

bool CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t count = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto upperA = static_cast<signed char>(std::toupper(static_cast<unsigned char>(a[i])));
        const auto upperB = static_cast<signed char>(std::toupper(static_cast<unsigned char>(b[i])));
        // Bytes of 0x80 and above stay themselves and compare as negative numbers.
        const auto left = static_cast<unsigned char>(a[i]) >= 0x80 ? static_cast<signed char>(a[i]) : upperA;
        const auto right = static_cast<unsigned char>(b[i]) >= 0x80 ? static_cast<signed char>(b[i]) : upperB;
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

// ---------------------------------------------------------------------------
// SmartFilledController

SmartFilledController::~SmartFilledController()
{
    mBrowserController = nullptr;
}

void SmartFilledController::Initialize(const FilterListSettings& settings, IBrowserCore* browser)
{
    mSettings = settings;
    mBrowserController = browser;
    if (Database* database = DatabaseOf(browser))
        database->ExecuteBound("SELECT name, description FROM Descriptions WHERE table_display_name=?",
                               {settings.mDisplayName}, ReadDescriptionRow, &mDescriptions);
}

void SmartFilledController::RemoveView(FilterView* /*view*/)
{
}

void SmartFilledController::ClearViews()
{
    mViews.clear();
    mHomeView = nullptr;
}

std::string SmartFilledController::BuildListQuery(const std::string& joins, const std::string& where,
                                                  const std::string& alias, const std::string& extraColumns,
                                                  const std::string& prefix)
{
    return prefix + "SELECT DISTINCT " + alias + "." + (mUseDisplayName ? "display_name" : "name") + " " +
           extraColumns + " FROM Preset_Id pi " + joins + where;
}

void SmartFilledController::Refresh(const std::string& query, bool prune)
{
    mValues.clear();
    if (ShowsAllEntry())
        mValues.emplace_back(kAllEntry);
    if (Database* database = DatabaseOf(mBrowserController))
        database->Execute(query, ReadValueRow, &mValues);
    SortValues(mValues);
    ResetMatchingValues(mValues);
    if (!prune)
        return;
    for (auto selected = mSelection.begin(); selected != mSelection.end();)
    {
        if (std::find(mValues.begin(), mValues.end(), *selected) == mValues.end())
            selected = mSelection.erase(selected);
        else
            ++selected;
    }
}

void SmartFilledController::SortValues(std::vector<std::string>& names)
{
    if (mSettings.mSorted)
        std::stable_sort(names.begin(), names.end(), CompareNoCase);
}

std::string SmartFilledController::GetValueImage(const std::string& name)
{
    for (FilterView* view : mViews)
    {
        if (view == nullptr)
            continue;
        std::string image = view->GetItemImage(name);
        if (!image.empty())
            return image;
    }
    return std::string();
}

void SmartFilledController::UpdateViews()
{
    for (FilterView* view : mViews)
        if (view != nullptr)
            view->SetItems(mValues, false, true);
    if (mHomeView != nullptr)
        mHomeView->SetItems(mValues, false, true);
}

void SmartFilledController::NotifySelectionChanged()
{
    if (mBrowserController != nullptr)
        mBrowserController->RunFilterQuery(true, true);
}

std::vector<std::int32_t> SmartFilledController::GetActiveIndices()
{
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (IsValueActive(mValues[i], mAllowEmptyValue))
            indices.push_back(static_cast<std::int32_t>(i));
    return indices;
}

std::vector<std::string> SmartFilledController::GetActiveValues()
{
    std::vector<std::string> values;
    for (const std::int32_t index : GetActiveIndices())
        values.push_back(GetValueAt(index));
    return values;
}

std::vector<std::int32_t> SmartFilledController::GetMatchingIndices()
{
    std::vector<std::int32_t> indices;
    if (mBrowserController == nullptr)
        return indices;
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (mMatching.count(mValues[i]) != 0)
            indices.push_back(static_cast<std::int32_t>(i));
    return indices;
}

std::int32_t SmartFilledController::GetNextActiveIndex(std::int32_t from, std::int32_t step, bool unitStep)
{
    const auto count = static_cast<std::int32_t>(mValues.size());
    if (step == 0 || count == 0)
        return from;
    if (unitStep)
        step = step > 0 ? 1 : -1;
    std::int32_t k = from + step;
    for (; k >= 0 && k < count; k += step)
    {
        const std::string& name = mValues[static_cast<std::size_t>(k)];
        if (IsValueActive(name, mAllowEmptyValue) || (mHasAllEntry && name == kAllEntry))
            return k;
    }
    const std::string current = from >= 0 && from < count ? mValues[static_cast<std::size_t>(from)] : std::string();
    if (IsValueActive(current, mAllowEmptyValue))
        return from;
    return std::clamp(k, 0, count - 1);
}

std::string SmartFilledController::GetValueAt(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        return std::string();
    return mValues[static_cast<std::size_t>(index)];
}

std::int32_t SmartFilledController::IndexOf(const std::string& name)
{
    const auto found = std::find(mValues.begin(), mValues.end(), name);
    return found == mValues.end() ? -1 : static_cast<std::int32_t>(found - mValues.begin());
}

std::vector<std::string> SmartFilledController::LookUpKeys(const std::vector<std::string>& names)
{
    std::vector<std::string> ids;
    Database* database = DatabaseOf(mBrowserController);
    if (database == nullptr || names.empty())
        return ids;
    std::string placeholders;
    SqlValues values;
    for (const std::string& name : names)
    {
        placeholders += placeholders.empty() ? "?" : ",?";
        values.emplace_back(name);
    }
    database->ExecuteBound("SELECT key_id FROM " + mSettings.mTable + " WHERE " +
                               (mUseDisplayName ? "display_name" : "name") + " IN(" + placeholders + ")",
                           values, ReadKeyRow, &ids);
    return ids;
}

std::string SmartFilledController::BuildKeyClause(const std::string& column, const std::vector<std::string>& ids,
                                                  const std::string& separator)
{
    if (ids.empty())
        return std::string();
    return "(" + JoinEscaped(separator, ids, [&column](const std::string& id) { return column + "=" + id; }) + ")";
}

void SmartFilledController::GetFilterClause(const std::string& separator, std::string& clause)
{
    clause.clear();
    std::vector<std::string> names;
    for (const std::string& name : mSelection)
        if (!name.empty())
            names.push_back(name);
    if (names.empty())
        return;
    clause = BuildKeyClause(mSettings.mKeyColumn, LookUpKeys(names), separator);
}

void SmartFilledController::AddView(FilterView* view)
{
    if (view == nullptr || std::find(mViews.begin(), mViews.end(), view) != mViews.end())
        return;
    mViews.push_back(view);
    view->AttachModel(this);
    view->SetItems(mValues, false, true);
}

void SmartFilledController::ToggleValue(const std::string& name, bool keepOthers, bool notify, bool updateActiveFilters)
{
    if (mSelection.erase(name) == 0)
    {
        if (!mSettings.mMultipleSelection && !keepOthers)
        {
            mSelection.clear();
            OnSelectionReplaced();
        }
        mSelection.insert(name);
        if (mBrowserController != nullptr)
            mBrowserController->RecordUsageEvent("Filter", mSettings.mDisplayName, name);
    }
    UpdateViews();
    if (notify)
        NotifySelectionChanged();
    if (updateActiveFilters && mBrowserController != nullptr)
        mBrowserController->GetActiveFilters().Update();
}

void SmartFilledController::SetSelection(const std::vector<std::string>& names, bool notify)
{
    if (names.empty() && mSelection.empty())
        return;
    mSelection = std::set<std::string>(names.begin(), names.end());
    if (mHasAllEntry && mSelection.count(kAllEntry) != 0)
        mSelection.clear();
    UpdateViews();
    if (notify)
        NotifySelectionChanged();
}

bool SmartFilledController::IsValueActive(const std::string& name, bool allowEmpty) const
{
    if (name.empty() && !allowEmpty)
        return false;
    if (mSelection.count(name) != 0)
        return true;
    return mEnabled && mMatching.count(name) != 0;
}

void SmartFilledController::SetAllEntry(bool hasAll, bool hide)
{
    if (hasAll == mHasAllEntry)
        return;
    if (hasAll && !hide)
    {
        mValues.insert(mValues.begin(), kAllEntry);
        mMatching.insert(kAllEntry);
    }
    else
    {
        if (!mValues.empty() && mValues.front() == kAllEntry)
            mValues.erase(mValues.begin());
        mMatching.erase(kAllEntry);
    }
    mHasAllEntry = hasAll;
    mHideAllEntry = hide;
    UpdateViews();
}

void SmartFilledController::SetMatchingValues(const std::set<std::string>& names)
{
    mMatching = names;
    if (ShowsAllEntry())
        mMatching.insert(kAllEntry);
    UpdateViews();
}

void SmartFilledController::ResetMatchingValues(const std::vector<std::string>& names)
{
    SetMatchingValues(std::set<std::string>(names.begin(), names.end()));
}

// ---------------------------------------------------------------------------
// Banks

std::string PacksController::BuildListQuery(const std::string& joins, const std::string& where,
                                            const std::string& alias, const std::string& extraColumns,
                                            const std::string& prefix)
{
    return prefix + "SELECT DISTINCT p.name AS packname " + extraColumns + " FROM Preset_Id pi " + joins + where +
           " ORDER BY packname = '" + kFactoryBank + "' ASC, LOWER(" + alias + ".factory) DESC, LOWER(p.name) ASC";
}

void PacksController::UpdateViews()
{
    for (FilterView* view : mViews)
        if (view != nullptr)
            view->SetItems(mValues, false, true);
    if (mHomeView != nullptr)
    {
        mHomeView->ShowSelection(GetHomeSelection());
        const bool onlyFactory = mValues.size() == 1 && mValues.front() == kFactoryBank;
        mHomeView->SetItems(onlyFactory ? std::vector<std::string>() : mValues, false, true);
    }
}

// ---------------------------------------------------------------------------
// Types

void FilterTypesController::SortValues(std::vector<std::string>& names)
{
    const SoundFamily family = SoundTaxonomy::ProductFamily();
    std::vector<std::string> ordered;
    for (const std::string& type : SoundTaxonomy::GetTypeNames(family))
        if (std::find(names.begin(), names.end(), type) != names.end())
            ordered.push_back(type);
    names = std::move(ordered);
}

void FilterTypesController::UpdateViews()
{
    SmartFilledController::UpdateViews();
    if (mSubtypes != nullptr)
        mSubtypes->UpdateViews();
}

void FilterTypesController::OnSelectionReplaced()
{
    if (mBrowserController == nullptr || mSubtypes == nullptr)
        return;
    mSubtypes->SetSelection({}, false);
    mSubtypes->mFocusedIndex = 0;
}

void FilterTypesController::GetFilterClause(const std::string& separator, std::string& clause)
{
    clause.clear();
    std::vector<std::string> types;
    for (const std::string& type : mSelection)
    {
        if (type.empty())
            continue;
        bool dropped = false;
        if (mBrowserController != nullptr && mSubtypes != nullptr)
        {
            for (const std::string& subtype : mSubtypes->GetSubtypesOf(type))
            {
                if (mSubtypes->mSelection.count(subtype) == 0)
                    continue;
                dropped = !(subtype == kAllEntry && mSubtypes->mHasAllEntry);
                break;
            }
        }
        if (!dropped)
            types.push_back(type);
    }
    std::string typesClause =
        types.empty() ? std::string() : BuildKeyClause(mSettings.mKeyColumn, LookUpKeys(types), separator);
    std::string subtypesClause;
    if (mBrowserController != nullptr && mSubtypes != nullptr)
        mSubtypes->GetFilterClause(" OR ", subtypesClause);
    if (!typesClause.empty() && !subtypesClause.empty())
        clause = typesClause.substr(0, typesClause.size() - 1) + " OR " + subtypesClause.substr(1);
    else
        clause = typesClause.empty() ? subtypesClause : typesClause;
}

// ---------------------------------------------------------------------------
// Subtypes

void FilterSubtypesController::RemoveView(FilterView* view)
{
    for (auto& entry : mTypeViews)
    {
        if (entry.second == view)
        {
            entry.second = nullptr;
            return;
        }
    }
}

void FilterSubtypesController::ClearViews()
{
    SmartFilledController::ClearViews();
    mTypeViews.clear();
}

void FilterSubtypesController::Refresh(const std::string& query, bool prune)
{
    SmartFilledController::Refresh(query, prune);
    mGroups.clear();
    std::string groupQuery = query;
    const std::string from = " FROM Preset_Id pi";
    if (const std::size_t at = groupQuery.find(from); at != std::string::npos)
        groupQuery.insert(at, " , t.name ");
    if (Database* database = DatabaseOf(mBrowserController))
        database->Execute(groupQuery, ReadSubtypeRow, &mGroups);
    for (auto& group : mGroups)
        SortValues(group.second);
    UpdateViews();
}

std::string FilterSubtypesController::SelectedType() const
{
    if (mBrowserController == nullptr || mTypes == nullptr || mTypes->mSelection.empty())
        return std::string();
    return *mTypes->mSelection.begin();
}

std::vector<std::string> FilterSubtypesController::GetSubtypesOf(const std::string& type) const
{
    std::vector<std::string> names;
    const auto group =
        std::find_if(mGroups.begin(), mGroups.end(), [&type](const auto& entry) { return entry.first == type; });
    if (group != mGroups.end())
        names = group->second;
    if (mHasAllEntry)
        names.insert(names.begin(), kAllEntry);
    return names;
}

void FilterSubtypesController::UpdateViews()
{
    if (mBrowserController == nullptr || mTypes == nullptr)
        return;
    for (const std::string& type : mTypes->mValues)
    {
        for (const auto& [name, view] : mTypeViews)
        {
            if (name == type && view != nullptr)
            {
                view->SetItems(GetSubtypesOf(type), false, true);
                break;
            }
        }
    }
    const SoundFamily family = SoundTaxonomy::ProductFamily();
    for (FilterView* view : mViews)
    {
        if (view == nullptr)
            continue;
        std::vector<std::string> shownTypes(mTypes->mSelection.begin(), mTypes->mSelection.end());
        for (const std::string& subtype : mSelection)
        {
            for (const std::string& type : SoundTaxonomy::GetTypeNames(family))
            {
                const std::vector<std::string> subtypes = SoundTaxonomy::GetSubtypes(family, type);
                if (std::find(subtypes.begin(), subtypes.end(), subtype) == subtypes.end())
                    continue;
                if (std::find(shownTypes.begin(), shownTypes.end(), type) == shownTypes.end())
                    shownTypes.push_back(type);
                break;
            }
        }
        std::vector<std::string> items;
        for (const std::string& type : shownTypes)
        {
            const std::vector<std::string> subtypes = GetSubtypesOf(type);
            items.insert(items.end(), subtypes.begin(), subtypes.end());
        }
        view->SetItems(items, false, true);
    }
}

std::vector<std::int32_t> FilterSubtypesController::GetActiveIndices()
{
    if (mBrowserController == nullptr)
        return {};
    const std::string type = SelectedType();
    if (type.empty())
        return SmartFilledController::GetActiveIndices();
    std::vector<std::int32_t> indices;
    const std::vector<std::string> subtypes = GetSubtypesOf(type);
    for (std::size_t i = 0; i < subtypes.size(); ++i)
        if (IsValueActive(subtypes[i], mAllowEmptyValue))
            indices.push_back(static_cast<std::int32_t>(i));
    return indices;
}

std::int32_t FilterSubtypesController::GetNextActiveIndex(std::int32_t from, std::int32_t step, bool unitStep)
{
    const std::string type = SelectedType();
    if (type.empty())
        return SmartFilledController::GetNextActiveIndex(from, step, unitStep);
    // The same walk over the selected type's group.
    std::vector<std::string> all = GetSubtypesOf(type);
    std::swap(all, mValues);
    const std::int32_t index = SmartFilledController::GetNextActiveIndex(from, step, unitStep);
    std::swap(all, mValues);
    return index;
}

std::string FilterSubtypesController::GetValueAt(std::int32_t index)
{
    const std::string type = SelectedType();
    if (type.empty())
        return SmartFilledController::GetValueAt(index);
    const std::vector<std::string> subtypes = GetSubtypesOf(type);
    if (subtypes.empty())
        return std::string();
    return subtypes[static_cast<std::size_t>(std::clamp(index, 0, static_cast<std::int32_t>(subtypes.size()) - 1))];
}

// ---------------------------------------------------------------------------
// Characteristics

void FilterCharacteristicsController::ClearViews()
{
    SmartFilledController::ClearViews();
    mTypeViews.clear();
}

std::string FilterCharacteristicsController::BuildListQuery(const std::string& joins, const std::string& where,
                                                            const std::string& alias, const std::string& extraColumns,
                                                            const std::string& prefix)
{
    return prefix + "SELECT DISTINCT " + alias + ".name, ct.name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey " +
           extraColumns + " FROM Preset_Id pi " + joins + where +
           ") AS res JOIN Preset_Characteristics pc ON res.pKey = pc.preset_key JOIN Characteristics " + alias +
           " ON pc.characteristic_key = " + alias + ".key_id JOIN Characteristics_Types ct ON ct.key_id = " + alias +
           ".type_key ";
}

void FilterCharacteristicsController::Refresh(const std::string& query, bool /*prune*/)
{
    mValues.clear();
    if (ShowsAllEntry())
        mValues.emplace_back(kAllEntry);
    mValuesByType.clear();
    if (Database* database = DatabaseOf(mBrowserController))
    {
        CharacteristicRows rows{&mValues, &mValuesByType};
        database->Execute(query, ReadCharacteristicRow, &rows);
    }
    for (auto& [type, names] : mValuesByType)
        std::stable_sort(names.begin(), names.end(), CompareNoCase);
    ResetMatchingValues(mValues);
}

std::vector<std::string> FilterCharacteristicsController::NamesForView(const std::string& typeName) const
{
    const auto found = mValuesByType.find(LastWord(typeName));
    return found == mValuesByType.end() ? std::vector<std::string>() : found->second;
}

void FilterCharacteristicsController::UpdateViews()
{
    for (const auto& [type, names] : mValuesByType)
        for (const auto& [name, view] : mTypeViews)
            if (name == type && view != nullptr)
                view->SetItems(NamesForView(name), false, true);
}

void FilterCharacteristicsController::AddTypeView(const std::string& typeName, FilterView* view)
{
    if (view == nullptr)
        return;
    const auto same = std::find_if(mTypeViews.begin(), mTypeViews.end(), [&](const auto& entry) {
        return entry.first == typeName && entry.second != nullptr && entry.second->GetViewName() == view->GetViewName();
    });
    if (same != mTypeViews.end())
        mTypeViews.erase(same);
    mTypeViews.emplace_back(typeName, view);
    view->AttachModel(this);
    view->SetItems(NamesForView(typeName), false, true);
}

std::int32_t FilterCharacteristicsController::IndexOf(const std::string& name)
{
    const std::vector<std::string> active = GetActiveValues();
    const auto found = std::find(active.begin(), active.end(), name);
    return found == active.end() ? 0 : static_cast<std::int32_t>(found - active.begin());
}

void FilterCharacteristicsController::GetFilterClause(const std::string& /*separator*/, std::string& clause)
{
    clause.clear();
}

void FilterCharacteristicsController::GetFilterClause(std::string& clause, std::string& joins,
                                                      std::vector<std::string>& values)
{
    clause.clear();
    if (mSelection.empty())
        return;
    joins += " JOIN Preset_Characteristics pc0 ON pi.key_id = pc0.preset_key JOIN Characteristics c0 ON "
             "pc0.characteristic_key = c0.key_id JOIN Characteristics_Types ct0 ON c0.type_key = ct0.key_id ";
    clause = "c0.name IN (" + JoinEscaped(",", mSelection, [](const std::string&) { return std::string("?"); }) + ")";
    values.insert(values.end(), mSelection.begin(), mSelection.end());
}

// ---------------------------------------------------------------------------
// Instruments

std::vector<std::string> FilterVariationsController::ExcludedInstrumentKeys()
{
    std::vector<std::string> keys;
    for (const auto& [superseded, successor] : InstrumentCatalog::Successors())
        keys.push_back(std::to_string(superseded));
    return keys;
}

std::string FilterVariationsController::BuildListQuery(const std::string& joins, const std::string& where,
                                                       const std::string& alias, const std::string& extraColumns,
                                                       const std::string& prefix)
{
    // The keys are the catalog's own numbers, written as they stand.
    const std::string excluded = JoinEscaped(",", ExcludedInstrumentKeys(), [](const std::string& key) { return key; });
    std::string query = prefix + "SELECT DISTINCT " + alias + ".display_name as name0 " + extraColumns +
                        " FROM Preset_Id pi " + joins + where;
    if (!excluded.empty())
        query += " AND pi.instrument_key NOT IN (" + excluded + ")";
    return query;
}

std::string FilterVariationsController::GetValueImage(const std::string& name)
{
    return SmartFilledController::GetValueImage(InstrumentCatalog::FindByAlias(name));
}

void FilterVariationsController::GetFilterClause(const std::string& separator, std::string& clause)
{
    SmartFilledController::GetFilterClause(separator, clause);
    if (mSelection.size() == 1 && *mSelection.begin() == kMultiEntry)
        clause = "(v.name='" + kPlayerName + "' AND pi.instrument_key_part1 != 0 AND pi.instrument_key_part2 != 0)";
}

// ---------------------------------------------------------------------------
// Sound designers

void FilterDesignersController::Refresh(const std::string& query, bool prune)
{
    mPresetCounts.clear();
    if (Database* database = DatabaseOf(mBrowserController))
        database->Execute("SELECT sd.name, count(pi.key_id) FROM Sound_Designers sd JOIN Preset_Id pi ON "
                          "pi.sound_designer = sd.key_id GROUP BY sd.name ORDER BY count(pi.key_id) DESC;",
                          ReadDesignerRow, &mPresetCounts);
    SmartFilledController::Refresh(query, prune);
}

void FilterDesignersController::SortValues(std::vector<std::string>& names)
{
    std::vector<std::string> ordered;
    for (const auto& [designer, count] : mPresetCounts)
        if (count >= kMinimumPresets && std::find(names.begin(), names.end(), designer) != names.end())
            ordered.push_back(designer);
    for (const std::string& name : names)
    {
        const bool counted = std::any_of(mPresetCounts.begin(), mPresetCounts.end(),
                                         [&name](const auto& entry) { return entry.first == name; });
        if (!counted)
            ordered.push_back(name);
    }
    names = std::move(ordered);
}
} // namespace Quilvane::JuceQuilvaneLib
