#pragma once
// The entry of a reserved parameter's list of value names that a value selects,
// the value of an entry, and a reserved value read as a float.

#include "Params/ParamValue.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Quilvane::WrapperLib
{
/** The position of a value in a list of `count` names: min(count - 1, truncate(value × count)),
    not below 0; 0 without names. */
inline std::size_t ReservedStepIndex(std::size_t count, float value)
{
    if (count == 0)
        return 0;
    const float scaled = std::trunc(value * static_cast<float>(count));
    const std::size_t index = scaled <= 0.0f ? 0 : static_cast<std::size_t>(scaled);
    return std::min(count - 1, index);
}

/** The value of entry `index` of a list of `count` names: index / (count - 1), 0 for one name. */
inline float ReservedEntryValue(std::size_t index, std::size_t count)
{
    return count <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
}

/** A reserved value as a float; a value that holds data counts as 0 (logged). */
inline float ReservedFloat(const ParamValue& value)
{
    if (value.IsFloat())
        return value.GetFloat();
    CLog::LogParts("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
    return 0.0f;
}
} // namespace Quilvane::WrapperLib
