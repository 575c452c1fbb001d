#pragma once
// Per-instrument knowledge keyed by catalog index: the variations an instrument
// comes in (stereo, mono, ...), the parameter-name prefixes of the slots and
// parts of multi-instrument presets, and the default effect-selector positions.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The variations of one instrument. */
struct InstrumentVariations
{
    /** The preset parameter whose normalised value selects the variation. */
    std::string parameterName;
    /** The name of each variation, variation 0 first. */
    std::vector<std::string> names;
    /** Whether the browser shows each variation as a position of its own. */
    bool visibleInBrowser = false;
};

/** A browser position and the label shown there. */
struct VariationPosition
{
    std::int32_t position = 0;
    std::string label;
};

namespace InstrumentCatalog
{
using VariationTable = std::map<std::uint32_t, InstrumentVariations>;

/** Catalog index to its variations; indexes without an entry have none. */
const VariationTable& Variations();

/** The number of browser positions of a list of decimal catalog indexes; index 0 always
    counts, listed or not. Throws std::invalid_argument for a text that is no number. */
std::int32_t CountVariations(const std::vector<std::string>& indexes);
/** The browser position and label of an index's variation within the list (position 0
    belongs to index 0); position 0 and an empty label for an index the list does not name. */
VariationPosition GetVariationPosition(const std::vector<std::string>& indexes, std::uint32_t index,
                                       std::int32_t variation);
/** The parameter-name prefix and the user label of slot or part n of an instrument; two empty
    texts for an instrument without slots and for slot 0 of a multi preset. */
std::pair<std::string, std::string> GetSlotParamPrefix(std::uint32_t n, std::uint32_t index);
/** The default positions of the two effect selectors of a multi preset whose first part plays
    the instrument. */
std::pair<std::int32_t, std::int32_t> GetDefaultFxSelectors(std::uint32_t index);
} // namespace InstrumentCatalog

/** The variation table under the name the preset layer reads it by. */
inline const InstrumentCatalog::VariationTable& InstrumentVariationTable()
{
    return InstrumentCatalog::Variations();
}
} // namespace Quilvane::JuceQuilvaneLib
