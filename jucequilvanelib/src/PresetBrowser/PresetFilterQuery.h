#pragma once
// The browser's result list query: its clauses, assembled from the filter lists'
// selections, the search text, the list mode and the product's conditions, the
// one statement over them, and its run into the model's result rows (shuffled
// when asked). Every name and text from outside is a bound value; only the
// filter lists' placeholders and the browser's own numbers enter the SQL text.

#include "PresetBrowser/Database.h"

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class FilterCharacteristicsController;
class FilterDesignersController;
class FilterTypesController;
class FilterVariationsController;
class IPresetListsHost;
class PacksController;
class PresetBrowserModel;
class PresetLookups;
class SmartFilledController;

/** The clauses every browser query is assembled from; names are `?` placeholders whose
    values are kept beside them. */
struct FilterConditions
{
    /** The shared opening: visibility, list mode and variation. */
    std::ostringstream where;
    SqlValues whereValues;
    std::string packs;
    std::string types;
    std::string characteristics;
    SqlValues characteristicValues;
    std::string instrument;
    std::string variations;
    std::string artists;
    std::string designers;
    std::string search;
    std::string joins;
    std::string withPrefix;
};

/** The filter lists whose selections narrow the results (owned by the browser). */
struct FilterQueryLists
{
    PacksController& packs;
    FilterTypesController& types;
    FilterCharacteristicsController& characteristics;
    FilterVariationsController& variations;
    SmartFilledController& artists;
    FilterDesignersController& designers;
};

/** What the query asks of the browser that owns it besides the lists' host. */
class IPresetFilterQueryHost
{
public:
    virtual ~IPresetFilterQueryHost() = default;
    /** The condition that hides the presets the browser does not show. */
    virtual std::string GetVisibilityCondition(bool unused) = 0;
    /** A product may add conditions of its own. */
    virtual void AppendProductConditions(std::ostringstream& where, std::string& instrument,
                                         std::string& variations) = 0;
    /** The tag the tag list mode shows; empty without tags. */
    virtual std::string GetListedTag() const = 0;
    /** The catalog key the result rows' instrument join is made for. */
    virtual std::int32_t GetResultInstrumentKey() const = 0;
};

class PresetFilterQuery
{
public:
    /** The model, the lookups, the lists and both hosts outlive the query. */
    PresetFilterQuery(PresetBrowserModel& model, const PresetLookups& lookups, const FilterQueryLists& lists,
                      IPresetListsHost& listsHost, IPresetFilterQueryHost& host);

    /** The clauses of the whole filter state; with skipFilters only those the filter lists'
        own recounts share (no selections, no list mode). */
    void BuildConditions(FilterConditions& clauses, bool skipFilters);
    /** The statement and its bound values; `where` receives the WHERE part. */
    std::string BuildQuery(SqlValues& values, std::string& where);
    /** Runs the statement into the model's result rows. A failing statement keeps the
        previous rows (logged) and answers false; so does a first-row-only run, which leaves
        the last WHERE part as it was. True when the whole list was replaced. */
    bool Run();
    /** The WHERE part of the last whole list run. */
    const std::string& GetLastWhereClause() const { return mLastWhereClause; }
    bool IsShuffle() const { return mShuffle; }
    void SetShuffle(bool shuffle) { mShuffle = shuffle; }

private:
    PresetBrowserModel& mModel;
    const PresetLookups& mLookups;
    FilterQueryLists mLists;
    IPresetListsHost& mListsHost;
    IPresetFilterQueryHost& mHost;
    bool mShuffle = false;
    std::string mLastWhereClause;
    std::mt19937 mRandom;
};
} // namespace Quilvane::JuceQuilvaneLib
