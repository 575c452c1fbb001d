#include "PresetBrowser/PresetBrowserModelQueries.h"

namespace Quilvane::JuceQuilvaneLib::PresetQueries
{
const std::string kTypesJoin = "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 ";
const std::string kSubtypesJoin = "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 ";
const std::string kInstrumentsJoin = "INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
const std::string kPacksJoin = "INNER JOIN Packs p ON p.key_id = pi.pack ";
const std::string kVariationsJoins =
    "INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations v1 ON v1.key_id "
    "= pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
    "pi.instrument_variation_part2_key_id ";
const std::string kDesignersJoin = "INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";
const std::string kArtistsJoin = "LEFT JOIN Artists a ON a.key_id = pi.artist ";
const std::string kFeaturedJoinHead = "LEFT OUTER JOIN Featured f ON f.preset_key = pi.key_id AND f.instrument_key = ";
const std::string kAllJoins = kTypesJoin + kSubtypesJoin + kInstrumentsJoin + kPacksJoin + kVariationsJoins +
                              kArtistsJoin + kDesignersJoin + kFeaturedJoinHead;
const std::string kTagsJoins =
    " LEFT JOIN Preset_Tags_V2 pt ON pt.preset_key = pi.key_id LEFT JOIN Tags_V2 tags ON tags.key_id = pt.tag_key ";
const std::string kAllowedJoin = " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = 1 ";
const std::string kMetadataJoin = " LEFT OUTER JOIN Preset_Metadata metadata ON metadata.preset_key = pi.key_id ";
const std::string kCharacteristicsJoin = " JOIN Preset_Characteristics pc ON pi.key_id = pc.preset_key JOIN "
                                         "Characteristics c ON pc.characteristic_key = c.key_id ";

const std::string kResultColumns =
    " pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, pi.key_id AS pID, pi.instrument_key, "
    "pi.favorite, p.factory, pi.mode, f.featured_idx, v.variation_idx, pi.instrument_key_part1, "
    "pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, pi.instrument_version, pi.instrument_version_part1, "
    "pi.instrument_version_part2, pi.patchwell_factory, a.name AS artistName";
const std::string kDistinctResultHead = "SELECT DISTINCT(pi.key_id)," + kResultColumns;
const std::string kResultHead = "SELECT pi.key_id," + kResultColumns;
const std::string kVariationHead = "SELECT v.instrument_id, pi.instrument_key_part1, pi.instrument_key_part2";
const std::string kFromPreset = " FROM Preset_Id pi ";
const std::string kCountQuery = "SELECT count(DISTINCT pi.key_id) FROM Preset_Id pi " + kAllJoins;
const std::string kCharacteristicsHead = "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN "
                                         "Characteristics_Types ct ON ct.key_id = c.type_key ";
const std::string kCharacteristicsJoins =
    "INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id INNER JOIN Preset_Id pi ON pi.key_id = "
    "pc.preset_key INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
const std::string kPresetCharacteristicsQuery =
    kCharacteristicsHead + kCharacteristicsJoins + " WHERE pc.preset_key = ";
const std::string kPackNameQuery = "SELECT name FROM Packs WHERE key_id = ";
const std::string kPresetInfoColumns =
    "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name AS sdName, "
    "t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, pi.mode, "
    "pi.time_last_save, pi.instrument_variation_key_id,pi.hide_in_browser, st.name AS subtypeName, "
    "COALESCE(a.name, '') AS artistName,pi.instrument_key_part1, pi.instrument_key_part2";
const std::string kPresetInfoJoins =
    "INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER "
    "JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
    "INNER JOIN Packs p ON p.key_id = pi.pack LEFT JOIN Artists a ON a.key_id = pi.artist ";
const std::string kPresetInfoHead = kPresetInfoColumns + kFromPreset + kPresetInfoJoins;
const std::string kVisibilityCondition = "(pi.hide_in_browser = 0)";
} // namespace Quilvane::JuceQuilvaneLib::PresetQueries
