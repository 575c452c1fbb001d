#pragma once
// The names of the mapped parameters: a parameter's display name (a hardware control's
// is its destination's, a macro's its name), what a destination of the description
// stands for under its rules, and the description's families, pages and instrument
// records a name is read from. Message thread only.

#include "Macros/IMappingParams.h"
#include "Macros/MappingDescription.h"
#include "Macros/MappingRecords.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Quilvane::WrapperLib
{
/** What a destination of the description stands for now: the parameter and its range. */
struct ResolvedDestination
{
    std::string mName;
    MappingRange mRange;
};

class MappingNames
{
public:
    /** Names from the rows in `records` under `description`; the name parameters read in `params`. */
    MappingNames(const MappingRecords& records, const MappingDescription& description, IMappingParams* params);
    MappingNames(const MappingNames&) = delete;
    MappingNames& operator=(const MappingNames&) = delete;

    /** A destination's display name; empty for -1 or an unknown id. */
    std::string GetParamDisplayName(std::int32_t paramId) const;
    /** The link rules, names, display names and bipolar destinations of a catalog index; an
        empty record beyond the catalog. */
    const ParamMappingInstrumentData& GetInstrumentData(std::int32_t instrument) const;
    /** What a destination stands for in `slot` now: the target of its first rule that holds
        (or the else parameter of the first that fails and has one), with the rule's range; its
        own name and range when none applies. A tested parameter the slot lacks is logged and
        ends the walk with what was resolved. */
    ResolvedDestination ResolveConditionalItem(const DestinationDescription& destination, std::uint32_t slot) const;
    /** A parameter's display name: the descriptor's, or the instrument's conditional display
        name, or the text of its name parameter; a hardware control's is its destination's
        (the family's prefix of the destination's slot added to `prefix`), a macro's its name.
        `prefix` is only added to. */
    void BuildParamDisplayName(std::uint32_t paramId, std::string& name, std::string& prefix) const;
    /** BuildParamDisplayName's name, after the prefix with `withPrefix`; empty for -1 and for
        an empty name. */
    std::string GetParamDisplayName(std::int32_t paramId, bool withPrefix) const;
    /** The text without its trailing decimal digits; an empty text or one of digits only as it is. */
    static std::string TrimTrailingDigits(const std::string& text);
    /** Writes a parameter's mapping, for debugging: its name and whether it is mappable, then
        its single destination, that one's row count and whether it is mappable, and that
        one's own destination. */
    void DumpParamMapping(std::uint32_t paramId, std::ostream& out) const;
    void DumpParamMapping(std::uint32_t paramId) const;
    /** The page of a family of `mappingType` for `slot` (GetCurrentMappingPage's for that slot). */
    std::uint32_t PageForSlot(std::uint32_t mappingType, std::uint32_t slot) const;
    /** The first family of the description named as a source's family, or (with
        `orWithoutNumber`) as that name without its trailing row number; null for none. */
    const MappingFamilyDescriptor* FindSourceFamily(const std::string& family, bool orWithoutNumber) const;

private:
    const MappingRecords& mRecords;
    const MappingDescription& mDescription;
    IMappingParams* mParams;
};
} // namespace Quilvane::WrapperLib
