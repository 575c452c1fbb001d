#pragma once
// The SQL texts the preset browser's queries are assembled from: joins, query
// heads, column lists and conditions. Constant for the life of the process and
// read without a lock by every thread; the model and the browser controller
// share them. Joins end with a blank so that they concatenate.

#include <string>

namespace Quilvane::JuceQuilvaneLib::PresetQueries
{
extern const std::string kTypesJoin;
extern const std::string kSubtypesJoin;
extern const std::string kInstrumentsJoin;
extern const std::string kPacksJoin;
extern const std::string kVariationsJoins;
extern const std::string kDesignersJoin;
extern const std::string kArtistsJoin;
/** Completed by the product's instrument key in decimal. */
extern const std::string kFeaturedJoinHead;
/** Types, subtypes, instruments, packs, variations, artists, designers and the featured join head. */
extern const std::string kAllJoins;
extern const std::string kTagsJoins;
/** Names the table "Booleans", which the schema does not create: a statement that uses it fails. */
extern const std::string kAllowedJoin;
extern const std::string kMetadataJoin;
extern const std::string kCharacteristicsJoin;

/** The 25 result columns of the result list, in the order its row reader reads them. */
extern const std::string kResultColumns;
/** "SELECT DISTINCT(pi.key_id)," and the result columns. */
extern const std::string kDistinctResultHead;
/** "SELECT pi.key_id," and the result columns. */
extern const std::string kResultHead;
extern const std::string kVariationHead;
extern const std::string kFromPreset;
extern const std::string kCountQuery;
extern const std::string kCharacteristicsHead;
extern const std::string kCharacteristicsJoins;
/** Completed by a preset key in decimal. */
extern const std::string kPresetCharacteristicsQuery;
extern const std::string kPackNameQuery;
/** The 18 preset information columns, read by PresetBrowserModel::AppendPresetIdRow. */
extern const std::string kPresetInfoColumns;
extern const std::string kPresetInfoJoins;
/** The information columns, " FROM Preset_Id pi " and the information joins. */
extern const std::string kPresetInfoHead;
extern const std::string kVisibilityCondition;
} // namespace Quilvane::JuceQuilvaneLib::PresetQueries
