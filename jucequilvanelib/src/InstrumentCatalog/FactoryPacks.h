#pragma once
// The names that tell an instrument's factory packs from user packs: the main
// and the older factory pack, and for each catalog index the pack names that
// count as its factory packs. Names compare exactly.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::FactoryPacks
{
using PackList = std::vector<std::string>;

/** The main factory pack. */
inline constexpr const char* FactoryPackName = "Factory";
/** The older factory pack; a preset folder of this name counts as "Factory". */
inline constexpr const char* VintageFactoryPackName = "Rivavar Ivurevi";

/** The factory packs of an instrument without a list of its own. */
const PackList& InstrumentDefault();
/** The factory packs of an effect without a list of its own. */
const PackList& EffectDefault();

/** The factory packs of a catalog index. */
const PackList& ForCatalogIndex(std::uint32_t index);
/** The default factory packs of this product's family. */
const PackList& ForProduct();
/** Whether the list holds the pack name. */
bool IsFactoryPack(const std::string& packName, const PackList& packs);
} // namespace Quilvane::JuceQuilvaneLib::FactoryPacks
