#pragma once
// The installed description of what the macros and hardware controls may
// drive ("mapping.pref.xml" in the resources folder): the mapping families with
// their selectable destinations, and the default macros of the instrument.

#include "Macros/ParamMappingInstrumentData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** One mapping family: the rows sharing one family name. */
struct MappingFamilyDescriptor
{
    std::string mName;
    /** 0: one page; 1: one page per instrument catalog index (105); 2: one page per part slot. */
    std::uint32_t mMappingType = 0;
    std::vector<std::vector<DestinationDescription>> mPages;
    bool mDefaultMapping = true;
    std::string mSlotPrefixes[3];
    std::int32_t mMacroIndex = -1;
    /** -1: the slot being built; -2: destination ids carry their own slot; else that slot. */
    std::int32_t mSlotOffset = -1;
};

/** One "macro" element of the default macros. */
struct DefaultMacro
{
    std::vector<DestinationDescription> mDestinations;
    std::string mName;
    std::string mDisplayParamName;
};

/** The description's file name, in the resources folder. */
inline constexpr const char* kMappingDescriptionFile = "mapping.pref.xml";

/** The rows of the instrument catalog: an index of this or more names no instrument. */
inline constexpr std::size_t kMappingInstrumentCount = 105;

/** What the description files give. */
struct MappingDescription
{
    std::vector<MappingFamilyDescriptor> mFamilies;
    /** The default macros of each instrument catalog index. */
    std::array<std::vector<DefaultMacro>, kMappingInstrumentCount> mDefaultMacros;
    /** The link rules, names, display names and bipolar destinations of each catalog index. */
    std::array<ParamMappingInstrumentData, kMappingInstrumentCount> mInstrumentData;
};

/** Reads a description file for the instrument of catalog index `instrument` (its default
    macros are that index's; an instrument of several products, index 1, 50 or 60, also reads
    each product's own default macros from the folder named after it). The file's families are
    followed by one family for each of the instrument's `macroCount` macros ("Macro1_Mapped" ...,
    one empty page, destination ids of their own slot, no default rows), also when the file names
    one so, except for an instrument of several products. A missing file is no
    error: one info line, an empty description (no family at all), true. Throws CException naming
    the file and the line of the element at fault for a broken file, more than 31 envelope steps,
    or a controller name not in `controllerNames`; what was read before the fault stays in `out`. */
bool LoadMappingDescription(const std::string& path, const std::vector<std::string>& controllerNames,
                            MappingDescription& out, std::int32_t instrument = 101, std::size_t macroCount = 0);

/** The range text's value with "_CUR_" set to `current`; `fallback` for an empty text,
    -1 (logged "Invalid formula ...") for one that does not read. */
float EvaluateMappingFormula(const std::string& text, float current, float fallback);
} // namespace Quilvane::WrapperLib
