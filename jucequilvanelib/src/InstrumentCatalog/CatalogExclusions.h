#pragma once
// Catalog facts fixed once at start-up for the running product: its own
// category code, and the instruments whose presets the preset browser and the
// pack checks leave out.

#include <cstdint>
#include <set>

namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
{
/** The category code of the running product (7 here; 9 would be an effect product). */
std::int32_t CurrentProductCategory();
/** The catalog indexes whose presets are left out of the browser's queries; none in this
    product. */
const std::set<std::uint32_t>& ExcludedIndexes();
} // namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
