#pragma once
// The installed description of what the macros and hardware controls may
// drive ("mapping.pref.xml" in the resources folder): the mapping families with
// their selectable destinations, and the default macros of the instrument.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** A destination's range and envelope texts, kept as written (numbers or
    expressions over "_CUR_", the destination's current value). */
struct MappingRange
{
    std::string mMin;
    std::string mMax;
    std::string mEnvYMin;
    std::string mEnvXMid;
    std::string mEnvYMid;
    std::string mEnvYMax;
    std::vector<std::string> mEnvSteps;
};

/** A hardware control a destination is laid out on. */
struct ControllerLayoutEntry
{
    std::string mControllerName;
    std::string mControl;
};

/** One "dest" element: a destination a row may select. */
struct DestinationDescription
{
    std::string mName;
    std::string mDisplayName;
    std::string mDisplayParamName;
    bool mSelectable = true;
    MappingRange mRange;
    std::vector<ControllerLayoutEntry> mLayouts;
};

/** One mapping family: the rows sharing one family name. */
struct MappingFamilyDescriptor
{
    std::string mName;
    /** 0: one page; 1: one page per instrument; 2: one page per part slot. */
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

/** What one description file gives. */
struct MappingDescription
{
    std::vector<MappingFamilyDescriptor> mFamilies;
    std::vector<DefaultMacro> mDefaultMacros;
};

/** Reads a description file. A missing file is no error: one info line, an empty
    description, true. Throws CException with the file's name for a broken file, more
    than 31 envelope steps, or a controller name not in `controllerNames`. */
bool LoadMappingDescription(const std::string& path, const std::vector<std::string>& controllerNames,
                            MappingDescription& out);

/** The range text's value with "_CUR_" set to `current`; `fallback` for an empty text,
    -1 (logged "Invalid formula ...") for one that does not read. */
float EvaluateMappingFormula(const std::string& text, float current, float fallback);
} // namespace Quilvane::WrapperLib
