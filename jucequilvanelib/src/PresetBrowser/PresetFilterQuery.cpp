// The result list query: the clauses from the filter state, the statement over
// them and its run into the model's rows.

#include "PresetBrowser/PresetFilterQuery.h"

#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/PresetLookups.h"

#include "CLog.h"
#include "LogLocation.h"

#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kFilterQueryCategory = "database";

void AppendBoundValues(SqlValues& values, const SqlValues& more)
{
    values.insert(values.end(), more.begin(), more.end());
}
} // namespace

PresetFilterQuery::PresetFilterQuery(PresetBrowserModel& model, const PresetLookups& lookups,
                                     const FilterQueryLists& lists, IPresetListsHost& listsHost,
                                     IPresetFilterQueryHost& host)
    : mModel(model), mLookups(lookups), mLists(lists), mListsHost(listsHost), mHost(host)
{
    std::random_device device("/dev/urandom");
    mRandom.seed(device());
}

void PresetFilterQuery::BuildConditions(FilterConditions& clauses, bool skipFilters)
{
    clauses.search.clear();
    if (!skipFilters)
    {
        std::vector<std::string> names;
        mLists.characteristics.GetFilterClause(clauses.characteristics, clauses.joins, names);
        clauses.characteristicValues.assign(names.begin(), names.end());
        mLists.packs.GetFilterClause(" OR ", clauses.packs);
        mLists.types.GetFilterClause(" OR ", clauses.types);
        mLists.variations.GetFilterClause(" OR ", clauses.variations);
        mLists.artists.GetFilterClause(" OR ", clauses.artists);
        mLists.designers.GetFilterClause(" OR ", clauses.designers);
    }
    else
        clauses.types.clear();
    const InstrumentCondition instruments = mListsHost.GetInstrumentCondition(mLookups.GetInstrumentKeys(), true);
    clauses.withPrefix = instruments.withPrefix;
    clauses.instrument = instruments.condition;
    if (!mModel.mSearchText.empty())
        clauses.search = " search_found ";
    const std::string& extraCondition = mListsHost.GetExtraCondition();
    if (!extraCondition.empty())
    {
        clauses.joins += PresetQueries::kMetadataJoin;
        if (!clauses.search.empty())
            clauses.search += " AND ";
        clauses.search += " " + extraCondition;
    }
    PresetBrowserModel::AppendCondition(clauses.where, mHost.GetVisibilityCondition(skipFilters));
    if (!skipFilters)
    {
        switch (mModel.mListMode)
        {
        case PresetBrowserModel::kListLiked:
            PresetBrowserModel::AppendCondition(clauses.where, " (pi.favorite = 1) ");
            break;
        case PresetBrowserModel::kListTag:
            PresetBrowserModel::AppendCondition(clauses.where, " (tags.name = ?) ");
            clauses.whereValues.emplace_back(mHost.GetListedTag());
            break;
        case PresetBrowserModel::kListUser:
            PresetBrowserModel::AppendCondition(clauses.where, " (p.factory = 0) ");
            break;
        default:
            break;
        }
    }
    std::int32_t variationKey = 0;
    if (mListsHost.GetVariationKey(variationKey))
        PresetBrowserModel::AppendCondition(clauses.where,
                                            "pi.instrument_variation_key_id = " + std::to_string(variationKey));
    if (!skipFilters && mModel.mListMode == PresetBrowserModel::kListTag)
        clauses.joins += PresetQueries::kTagsJoins;
    mHost.AppendProductConditions(clauses.where, clauses.instrument, clauses.variations);
}

std::string PresetFilterQuery::BuildQuery(SqlValues& values, std::string& whereText)
{
    FilterConditions clauses;
    BuildConditions(clauses, false);
    std::ostringstream where;
    where << clauses.where.str();
    for (const std::string* condition : {&clauses.packs, &clauses.types, &clauses.characteristics, &clauses.instrument,
                                         &clauses.variations, &clauses.artists, &clauses.designers, &clauses.search})
        PresetBrowserModel::AppendCondition(where, *condition);
    const std::size_t characteristics = mLists.characteristics.mSelection.size();
    if (!mModel.mFirstRowOnly && mLists.characteristics.mEnabled && characteristics > 0)
        where << " GROUP BY pi.key_id HAVING COUNT(pi.key_id) = " << characteristics << " ";
    std::int32_t variationKey = 0;
    if (mListsHost.GetVariationKey(variationKey))
        PresetBrowserModel::AppendCondition(where, " pi.instrument_variation_key_id = " + std::to_string(variationKey));
    whereText = where.str();

    values.clear();
    std::string sql = clauses.withPrefix + PresetBrowserModel::BuildResultSelect(mModel.mSearchText, values) +
                      PresetQueries::kAllJoins + std::to_string(mHost.GetResultInstrumentKey()) + clauses.joins +
                      whereText +
                      PresetBrowserModel::BuildOrderBy(mModel.mLikedFirst, mModel.mFeaturedFirst, mModel.mSortColumn,
                                                       mModel.mSortDescending, mModel.mSecondSortColumn,
                                                       mModel.mSecondSortDescending, !mModel.mSearchText.empty());
    if (mModel.mFirstRowOnly)
        sql += " LIMIT 1 ";
    // The placeholders appear in this order: the search column, the list mode, the characteristics.
    AppendBoundValues(values, clauses.whereValues);
    AppendBoundValues(values, clauses.characteristicValues);
    return sql;
}

bool PresetFilterQuery::Run()
{
    SqlValues values;
    std::string where;
    const std::string sql = BuildQuery(values, where);
    CLog::LogParts(kFilterQueryCategory, CLog::kDebug, "[Filter Query] ", sql);
    std::vector<PresetBrowserModel::ResultRow> rows;
    const int result = mModel.GetDatabase().ExecuteBound(sql, values, PresetBrowserModel::ReadResultRow, &rows);
    if (result != 0)
    {
        // The list keeps what it showed: an empty list would read as "nothing matches".
        QUILVANE_LOG_AT(kFilterQueryCategory, CLog::kError, "RunFilterQuery",
                        "The filter query failed with error code ", result, "; the previous ", mModel.mRows.size(),
                        " result rows stay");
        return false;
    }
    mModel.mRows = std::move(rows);
    mModel.mPendingRow = -1;
    if (mShuffle)
    {
        auto& list = mModel.mRows;
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
        {
            std::uniform_int_distribution<std::size_t> draw(0, list.size() - 1 - i);
            const std::size_t j = draw(mRandom);
            if (j != 0)
                std::swap(list[i], list[i + j]);
        }
    }
    if (mModel.mFirstRowOnly)
        return false;
    mLastWhereClause = where;
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
