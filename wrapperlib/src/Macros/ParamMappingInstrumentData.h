#pragma once
// What the mapping description tells of one instrument beyond its destinations: the rules
// that set other parameters when one changes, the parameters whose text names another, the
// display names that depend on another parameter's step, and the bipolar destinations.

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** One "link" element: a change of the trigger parameter sets up to two other parameters. */
struct LinkRule
{
    /** The parameter whose change triggers the rule ("name"). */
    std::string mName;
    /** The first parameter set ("linked_param"), the value it takes ("linked_value") and the
        value it must hold for that ("linked_if_value", -1 unconditional). */
    std::string mLinkedParam;
    float mLinkedValue = 1.0f;
    float mLinkedIfValue = -1.0f;
    /** The second, the same way (an empty name: none). */
    std::string mLinkedParam2;
    float mLinkedValue2 = 1.0f;
    float mLinkedIfValue2 = -1.0f;
};

/** A parameter whose display text another (data) parameter holds. */
struct ParamNameEntry
{
    std::string mParamName;
    std::string mDisplayParamName;
};

/** A display name that applies while a condition parameter stands on a step (-1: always). */
struct DisplayNameRule
{
    std::string mParamName;
    std::string mDisplayName;
    std::string mConditionParam;
    std::int32_t mConditionStep = -1;
};

/** The instrument-wide sections of one instrument's description. */
struct ParamMappingInstrumentData
{
    std::vector<LinkRule> mLinks;
    std::vector<ParamNameEntry> mParamNames;
    std::vector<DisplayNameRule> mDisplayNames;
    std::vector<std::string> mBipolarNames;
};
} // namespace Quilvane::WrapperLib
