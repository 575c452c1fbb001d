#pragma once
// The instrument catalog: every instrument and effect of the product line, and
// this product itself, by a small index that presets, the preset database, the
// browsers and the tools store and compare. Index 0 is "no instrument"; index
// 101 is this product. The tables are built on first use and never change, so
// any thread reads them without a lock; no lookup fails or throws.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** One row of the catalog. */
struct InstrumentCatalogEntry
{
    /** Product name without any version mark ("Patchwell", "Orvella"). */
    std::string name;
    /** Major version of that product generation; 0 in the empty row. */
    std::int32_t majorVersion = 0;
    /** Compact lower-case identifier; names the instrument's folder at the head of its sample paths. */
    std::string id;
    /** Category code; 9 marks an audio effect. */
    std::int32_t category = 0;
    /** Text placed right after the name in display names (" V", a blank, or nothing). */
    std::string suffix;
    /** Lower-case identifier with dashes between words (the product's slug). */
    std::string altId;
};

namespace InstrumentCatalog
{
/** Number of rows; an index of this or more is invalid. */
inline constexpr std::uint32_t kRowCount = 105;
/** This product's own row. */
inline constexpr std::uint32_t kProductIndex = 101;
/** The category code of audio effects. */
inline constexpr std::int32_t kEffectCategory = 9;

using Rows = std::array<InstrumentCatalogEntry, kRowCount>;

/** Every row, index 0 to 104: direct access for readers of the version, category and ids
    (callers check the index against kRowCount). */
const Rows& Entries();
/** The row of an index by value; the empty row for an invalid index. */
InstrumentCatalogEntry GetEntry(std::uint32_t index);
/** The category code of a row; 0 for an invalid index. */
std::int32_t GetCategoryCode(std::uint32_t index);

/** Index to short display name, for the ten rows that have one. */
const std::map<std::uint32_t, std::string>& ShortNames();
/** Superseded product generation to the one that replaces it (one step only). Its keys are
    the superseded instruments, whose presets the browser's variation filter leaves out. */
const std::map<std::uint32_t, std::uint32_t>& Successors();
/** Former display name to the current display name of the same product. */
const std::map<std::string, std::string>& FormerDisplayNames();

/** The row's name; empty for an invalid index. */
std::string GetName(std::uint32_t index);
/** The name users see: name and suffix, then the major version when asked for, it is 2 or
    more and the row is not versionless; empty for 0 and invalid indexes. */
std::string GetDisplayName(std::uint32_t index, bool withVersion);
/** Whether the row's display name never carries its version. */
bool HasVersionlessName(std::uint32_t index);
/** The first row whose display name with version equals the text exactly; 0 when none. */
std::uint32_t IndexFromName(const std::string& text);
/** The indexes of all effect rows in decimal, ascending. */
std::vector<std::string> GetIndexesOfCategory9();
/** Whether the index is a valid row of category 9. */
bool IsEffect(std::uint32_t index);
/** The short name of the index when it has one, else its name. */
std::string GetShortName(std::uint32_t index);
/** The row name of the first row whose short name equals the text; the text itself when none. */
std::string FindByAlias(const std::string& text);
/** The index of the generation that replaces the index's product, if any. */
std::optional<std::uint32_t> GetSuccessor(std::uint32_t index);
} // namespace InstrumentCatalog

/** Whether the instrument of a catalog index plays samples the user chooses
    (this product does). */
bool UsesSamples(std::uint32_t catalogIndex);
} // namespace Quilvane::JuceQuilvaneLib
