#pragma once
// The text forms of parameter names that cross the system: a parameter of slot
// N > 0 is named "_Slot" + N + "_" + its name; in slot 0 it keeps its bare name.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib::ParamNames
{
/** The prefix of a slot's parameter names: "_Slot<N>_" for N > 0, else empty
    (the instrument catalog's slot prefix for this product's type). */
std::string GetSlotParamPrefix(std::uint32_t slot);

/** The slot-prefixed name of a parameter. */
std::string MakeSlotParamName(std::uint32_t slot, std::string_view name);
} // namespace Quilvane::WrapperLib::ParamNames
