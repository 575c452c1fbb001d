#pragma once
// Stand-in of the instrument catalog: the rows the controller's set-up reads.
// Only the product's own row (101, "Orvella", category 7) is filled; the other
// rows of the catalog come with its own subsystem.

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
{
/** Rows of the catalog (0 is "no instrument"). */
inline constexpr std::int32_t kRowCount = 105;
/** The product's row. */
inline constexpr std::int32_t kProductIndex = 101;

/** The display text of a row, with its version when asked; empty for 0 and unknown rows. */
std::string GetDisplayName(std::int32_t index, bool withVersion);
/** The run-together id of a row (its display text without blanks, used in file names);
    empty for 0 and unknown rows. */
std::string GetRunTogetherId(std::int32_t index);
/** The row whose display name with version equals the text; 0 when none. */
std::int32_t IndexFromName(const std::string& text);
/** The category code of a row (7 for the product); 0 for unknown rows. */
std::int32_t GetCategoryCode(std::int32_t index);
/** The version text of the product's own row. */
const char* GetProductVersion();
} // namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
