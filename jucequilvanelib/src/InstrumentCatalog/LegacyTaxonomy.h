#pragma once
// The older sound vocabulary of stored presets and the current words it maps
// onto: type renames, subtype renames per type, descriptor renames (some old
// descriptors are dropped) and the subtype that an old characteristic suggests
// for five old types. The preset conversion consults them; words compare exactly.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::LegacyTaxonomy
{
using WordMap = std::map<std::string, std::string>;
using WordMapByKey = std::map<std::string, WordMap>;

/** Old type to current type. */
const WordMap& TypeRenames();
/** Current type to (old subtype to current subtype). */
const WordMapByKey& SubtypeRenames();
/** Old descriptor to current descriptor; an empty current descriptor means it is dropped. */
const WordMap& DescriptorRenames();
/** Old type to (old characteristic to the subtype it suggests). */
const WordMapByKey& SubtypeFromCharacteristic();

/** The current type of an old type; the type itself when it has no rename. */
std::string RenameType(const std::string& type);
/** The current subtype of an old subtype of a current type; the subtype itself when none. */
std::string RenameSubtype(const std::string& type, const std::string& subtype);
/** The current descriptor of an old one: itself when it has no rename, none when it is dropped. */
std::optional<std::string> RenameDescriptor(const std::string& descriptor);
/** The subtype suggested by the first of the characteristics, in their order, that the old
    type's table knows; none when the type has no table or no characteristic is known. */
std::optional<std::string> FindSubtypeFromCharacteristics(const std::string& oldType,
                                                          const std::vector<std::string>& characteristics);
} // namespace Quilvane::JuceQuilvaneLib::LegacyTaxonomy
