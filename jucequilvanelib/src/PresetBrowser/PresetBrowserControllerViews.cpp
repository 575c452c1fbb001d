// The browser view's binding to the filter lists, the recount of every list
// and the values of each list that still lead to presets of the current
// result; the editor's browser shortcuts; the result rows' identities and the
// toolbar link.

#include "PresetBrowser/PresetBrowserController.h"

#include "PresetBrowser/PresetBrowserModelQueries.h"

#include "CException.h"
#include "CLog.h"
#include "CTiming.h"

#include <initializer_list>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTimingCategory = "timing";
namespace Q = PresetQueries;

/** The where text of the clauses' opening followed by the given conditions. */
std::string WhereWith(const FilterConditions& clauses, std::initializer_list<const std::string*> conditions)
{
    std::ostringstream where;
    where << clauses.where.str();
    for (const std::string* condition : conditions)
        PresetBrowserModel::AppendCondition(where, *condition);
    return where.str();
}
} // namespace

void PresetBrowserController::setBrowserComponent(IPresetBrowserView* view)
{
    if (view == nullptr)
        throw std::runtime_error("Failed to load preset browser");
    mView.SetBrowserView(view);
    if (FilterView* chips = view->FindFilterView("Active Filters"))
    {
        mActiveFilters.mOwner = this;
        mActiveFilters.mView = chips;
        chips->AttachActiveFilters(&mActiveFilters);
    }
    if (view->FindFilterView("List Packs Filter") == nullptr && view->FindFilterView("Grid Packs Filter") == nullptr)
        throw CException("SmartFilledComponent named \"List Packs Filter\" or \"Grid Packs Filter\" not found",
                         "setBrowserComponent", __LINE__);
    if (view->FindFilterView("List Types Filter") == nullptr && view->FindFilterView("Grid Types Filter") == nullptr)
        throw CException("SmartFilledComponent named \"List Types Filter\" or \"Grid Types Filter\" not found",
                         "setBrowserComponent", __LINE__);
    const std::pair<const char*, SmartFilledController*> views[] = {
        {"List Packs Filter", &mFilters.GetPacksFilter()},
        {"Grid Packs Filter", &mFilters.GetPacksFilter()},
        {"List Types Filter", &mFilters.GetTypesFilter()},
        {"Grid Types Filter", &mFilters.GetTypesFilter()},
        {"List Subtypes Filter", &mFilters.GetSubtypesFilter()},
        {"List Designers Filter", &mFilters.GetDesignersFilter()},
        {"Grid Designers Filter", &mFilters.GetDesignersFilter()},
        {"List Artists Filter", &mFilters.GetArtistsFilter()}};
    for (const auto& [name, list] : views)
        if (FilterView* found = view->FindFilterView(name))
            list->AddView(found);
    if (FilterView* banks = view->FindFilterView("Browser Sound Banks Filter"))
    {
        banks->ShowAsBankList();
        mFilters.GetBanksFilter().AddView(banks);
    }
    for (const char* category : {"Styles", "Genres", "Characteristics"})
        for (const char* kind : {"List", "Grid"})
            if (FilterView* found =
                    view->FindFilterView(std::string(kind) + " Characteristics " + category + " Filter"))
                mFilters.GetCharacteristicsFilter().AddTypeView(category, found);
    const std::pair<const char*, SmartFilledController*> homes[] = {
        {"Home Instruments Filter", &mFilters.GetVariationsFilter()},
        {"Home Types Filter", &mFilters.GetTypesFilter()},
        {"Home Designers Filter", &mFilters.GetDesignersFilter()},
        {"Home Banks Filter", &mFilters.GetPacksFilter()}};
    for (const auto& [name, list] : homes)
        if (FilterView* found = view->FindFilterView(name))
        {
            const bool banks = list == &mFilters.GetPacksFilter();
            if (banks)
                found->ShowAsBankList();
            list->mHomeView = found;
            found->AttachModel(list);
            if (banks)
                found->ShowSelection(mFilters.GetPacksFilter().GetHomeSelection());
            list->UpdateViews();
        }
    mBrowsing.BuildBrowseTree();
    mActiveFilters.Update();
}

void PresetBrowserController::UpdateSmartFilledControllers(bool refilter)
{
    ++mFilterRecounts;
    if (!mFilterListsEnabled)
        return;
    {
        CTiming timing(std::string("UpdateSmartFilledControllers") + (refilter ? " + Refilter" : ""), kTimingCategory,
                       CLog::kInfo);
        FilterConditions clauses;
        mFilterQuery.BuildConditions(clauses, true);
        const std::string shared = WhereWith(clauses, {&clauses.instrument});
        const std::string subtypesWhere = WhereWith(clauses, {&clauses.types});
        const std::string withVariations = Q::kPacksJoin + Q::kVariationsJoins;
        struct Recount
        {
            SmartFilledController* list;
            std::string joins;
            const std::string* where;
            bool prune;
        };
        const Recount recounts[] = {
            {&mFilters.GetTypesFilter(), Q::kTypesJoin + withVariations, &shared, true},
            {&mFilters.GetSubtypesFilter(), Q::kTypesJoin + Q::kSubtypesJoin + Q::kPacksJoin, &subtypesWhere, true},
            {&mFilters.GetCharacteristicsFilter(), withVariations, &shared, false},
            {&mFilters.GetVariationsFilter(), Q::kVariationsJoins + Q::kPacksJoin, &shared, true},
            {&mFilters.GetDesignersFilter(), Q::kDesignersJoin + withVariations, &shared, true},
            {&mFilters.GetArtistsFilter(), Q::kArtistsJoin + withVariations, &shared, true},
            {&mFilters.GetPacksFilter(), withVariations, &shared, false},
            {&mFilters.GetBanksFilter(), withVariations, &shared, false}};
        for (const Recount& recount : recounts)
        {
            SmartFilledController& list = *recount.list;
            list.Refresh(list.BuildListQuery(recount.joins + clauses.joins, *recount.where, list.GetSettings().mAlias,
                                             std::string(), clauses.withPrefix),
                         recount.prune);
        }
    }
    if (refilter)
        RunFilterQuery(true, true);
}

void PresetBrowserController::UpdateSmartFilledMatchingNames()
{
    SmartFilledController* const lists[] = {&mFilters.GetCharacteristicsFilter(), &mFilters.GetVariationsFilter(),
                                            &mFilters.GetArtistsFilter(),         &mFilters.GetTypesFilter(),
                                            &mFilters.GetPacksFilter(),           &mFilters.GetDesignersFilter()};
    bool wanted = false;
    for (SmartFilledController* list : lists)
        wanted = wanted || list->mTrackMatching;
    if (wanted)
    {
        CTiming timing("Time to UpdateSmartFilledMatchingNames", kTimingCategory, CLog::kInfo);
        FilterConditions clauses;
        mFilterQuery.BuildConditions(clauses, false);
        const std::string from = Q::kAllJoins + std::to_string(mInstrumentKey) + clauses.joins;
        SqlValues searchValues;
        const std::string search = PresetBrowserModel::BuildSearchRankColumn(mModel.mSearchText, searchValues);
        const auto match = [&](SmartFilledController& list, const char* log, const std::string& where,
                               bool withCharacteristics) {
            if (!list.mEnabled || !list.mTrackMatching)
                return;
            CLog::LogParts(kTimingCategory, CLog::kInfo, log);
            SqlValues values = searchValues;
            values.insert(values.end(), clauses.whereValues.begin(), clauses.whereValues.end());
            if (withCharacteristics)
                values.insert(values.end(), clauses.characteristicValues.begin(), clauses.characteristicValues.end());
            std::vector<std::string> names;
            GetDatabase().ExecuteBound(
                list.BuildListQuery(from, where, list.GetSettings().mAlias, search, clauses.withPrefix), values,
                Database::ReadFirstColumnTexts, &names);
            list.SetMatchingValues(std::set<std::string>(names.begin(), names.end()));
        };
        const std::string& packs = clauses.packs;
        const std::string& types = clauses.types;
        const std::string& characteristics = clauses.characteristics;
        const std::string& instrument = clauses.instrument;
        const std::string& variations = clauses.variations;
        const std::string& designers = clauses.designers;
        const std::string& artists = clauses.artists;
        const std::string& clause = clauses.search;
        match(mFilters.GetCharacteristicsFilter(), "Update Characteristics.", mFilterQuery.GetLastWhereClause(), true);
        match(mFilters.GetVariationsFilter(), "Update Variations.",
              WhereWith(clauses, {&packs, &types, &characteristics, &instrument, &designers, &artists, &clause}), true);
        const std::string typesWhere =
            WhereWith(clauses, {&packs, &characteristics, &instrument, &variations, &designers, &artists, &clause});
        if (mFilters.GetSubtypesFilter().mEnabled)
            match(mFilters.GetSubtypesFilter(), "Update Types & Subtypes.", typesWhere, true);
        match(mFilters.GetTypesFilter(), "Update Types & Subtypes.", typesWhere, true);
        match(mFilters.GetPacksFilter(), "Update Packs.",
              WhereWith(clauses, {&types, &characteristics, &instrument, &variations, &designers, &artists, &clause}),
              true);
        match(mFilters.GetDesignersFilter(), "Update Designers.",
              WhereWith(clauses, {&packs, &types, &characteristics, &instrument, &variations, &artists, &clause}),
              true);
        match(mFilters.GetArtistsFilter(), "Update Artists.",
              WhereWith(clauses, {&packs, &types, &characteristics, &instrument, &variations, &clause}), true);
    }
    if (IOutputHWManager* output = mHardware.GetOutputHWManager())
        output->RefreshDisplay(true);
}

void PresetBrowserController::ReapplyFilterDisplayFlags()
{
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*>{
             &mFilters.GetCharacteristicsFilter(), &mFilters.GetTypesFilter(), &mFilters.GetSubtypesFilter(),
             &mFilters.GetVariationsFilter(), &mFilters.GetDesignersFilter(), &mFilters.GetPacksFilter(),
             &mFilters.GetArtistsFilter(), &mFilters.GetBanksFilter()})
        list->SetEnabled(list->mEnabled);
}

void PresetBrowserController::RefreshFiltersInAllSoundsMode()
{
    if (mModel.mListMode == PresetBrowserModel::kListAll)
        UpdateSmartFilledControllers(true);
}
// ---------------------------------------------------------------------------
// The editor's shortcuts

bool PresetBrowserController::OpenSearch()
{
    if (mView.MakeBrowserView() == nullptr)
        return false;
    mView.GetBrowserView()->ShowPanel();
    return mView.GetBrowserView()->FocusSearchBar(true);
}

void PresetBrowserController::ClearSearchAndSelection()
{
    if (mCategory9Product)
        return;
    mModel.mSearchText.clear();
    mView.ClearSelectedRows();
    if (mView.MakeBrowserView() != nullptr)
    {
        mView.GetBrowserView()->ShowPanel();
        mView.GetBrowserView()->ClearSearchAndActiveFilters();
        mView.GetBrowserView()->SelectRow(-1, false);
    }
    RunFilterQuery(true, true);
}

void PresetBrowserController::SelectBrowserEntry(std::int32_t index)
{
    if (mView.MakeBrowserView() != nullptr)
    {
        mView.GetBrowserView()->ShowPanel();
        mView.GetBrowserView()->SelectSelectorEntry(index);
    }
    RunFilterQuery(true, true);
}

void PresetBrowserController::OnHardwareBrowse(bool backwards)
{
    mBrowsing.BrowseAdjacent(backwards ? -1 : 1, true);
}

void PresetBrowserController::ReloadTags(std::int32_t /*unused*/)
{
    if (mTagsReloaded)
        return;
    mTagsReloaded = true;
    // A fill still held reloads the tags when it is taken.
    if (mFill.HasFillJob())
        mFill.TakeFinishedFill();
    else
        mTagsController->Reload();
}

// ---------------------------------------------------------------------------
// The result rows and the toolbar

std::vector<PresetDataId> PresetBrowserController::GetResultRowIds() const
{
    std::vector<PresetDataId> ids;
    ids.reserve(mModel.mRows.size());
    for (const auto& row : mModel.mRows)
        ids.push_back(row.mId);
    return ids;
}

void PresetBrowserController::SetListMode(std::int32_t mode, bool resetFilters)
{
    const std::int32_t previous = mModel.mListMode;
    if (previous == mode)
        return;
    mModel.mListMode = mode;
    if (mode != PresetBrowserModel::kListUser)
    {
        if (mode == PresetBrowserModel::kListLiked || mode == PresetBrowserModel::kListTag)
            ResetFilters(false);
        else if (previous != PresetBrowserModel::kListUser && resetFilters)
            ResetFilters(true);
        else
            RunFilterQuery(true, true);
    }
    if (mode != PresetBrowserModel::kListAll)
    {
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->ScrollResultsToTop();
        RunFilterQuery(true, true);
    }
    if (IOutputHWManager* output = mHardware.GetOutputHWManager();
        output != nullptr && (previous == PresetBrowserModel::kListLiked || mode == PresetBrowserModel::kListLiked))
        output->ShowLikedList(mode == PresetBrowserModel::kListLiked);
    mBrowsing.OnListModeChanged();
    mHardware.ShowOnHardwareDisplay(mBrowsing.GetHardwareDisplayInfo());
    mStepping.SelectPresetByPath(mModel.mCurrentPath);
}

bool PresetBrowserController::IsBrowserShowing() const
{
    return mView.GetToolbar() != nullptr && mView.GetToolbar()->IsShowingBrowser();
}
} // namespace Quilvane::JuceQuilvaneLib
