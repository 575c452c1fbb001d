#pragma once
// The sound vocabulary that classifies presets: sound types with their
// subtypes, and descriptor values in the groups "Characteristics", "Genres"
// and "Styles", once for instruments and once for audio effects. Every word is
// compared exactly (byte for byte, case-sensitive, no trimming).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The two halves of the vocabulary. */
enum class SoundFamily
{
    Instrument,
    Effect
};

namespace SoundTaxonomy
{
/** Key to an ordered list of words: type to subtypes, or descriptor group to values. */
using WordTable = std::map<std::string, std::vector<std::string>>;

/** Instrument type to its subtypes. */
const WordTable& InstrumentTypes();
/** Effect type to its subtypes. */
const WordTable& EffectTypes();
/** The instrument types in display order. */
const std::vector<std::string>& InstrumentTypeOrder();
/** Descriptor group to the values allowed for instruments. */
const WordTable& InstrumentDescriptors();
/** Descriptor group to the values allowed for effects. */
const WordTable& EffectDescriptors();

/** Effect for a catalog index of an effect row, else Instrument. */
SoundFamily FamilyOf(std::uint32_t catalogIndex);
/** The family of this product's own catalog row. */
SoundFamily ProductFamily();
/** The type table of a family. */
const WordTable& GetTypeTable(SoundFamily family);
/** The descriptor table of a family. */
const WordTable& GetDescriptorTable(SoundFamily family);
/** The type names of a family in key order. */
std::vector<std::string> GetTypeNames(SoundFamily family);
/** The subtypes of a type; empty when the family has no such type. */
std::vector<std::string> GetSubtypes(SoundFamily family, const std::string& type);
/** The first type, in key order, of the catalog index's family that owns the subtype. */
std::optional<std::string> FindTypeOfSubtype(std::uint32_t catalogIndex, const std::string& subtype);
/** The instrument types of the list in display order, each once; other names are dropped. */
std::vector<std::string> SortTypesForDisplay(const std::vector<std::string>& types);
/** The first group of the family that holds the value; "Characteristics" when none does. */
std::string GetDescriptorGroup(SoundFamily family, const std::string& value);
/** The descriptors with every value the family does not allow in its group removed; groups the
    family does not know stay as they are. */
WordTable KeepAllowedDescriptors(SoundFamily family, WordTable descriptors);
} // namespace SoundTaxonomy
} // namespace Quilvane::JuceQuilvaneLib
