#pragma once
// The entry of a reserved parameter's list of value names that a value selects.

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
} // namespace Quilvane::WrapperLib
