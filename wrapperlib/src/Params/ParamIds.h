#pragma once
// Parameter ids. A slot's VST (host-visible) parameter is named by
// slot x 1000000 + its index in the slot's VST list; an internal parameter by
// the same number with the top bit set. Inside one descriptor set ids are
// slot-free: the index, or the index with the top bit for internal parameters.

#include <cstdint>

namespace Quilvane::WrapperLib
{
/** The bit that marks an internal parameter's id. */
inline constexpr std::uint32_t kInternalParamFlag = 0x80000000u;
/** The id distance between two slots. */
inline constexpr std::uint32_t kSlotIdStride = 1000000u;
/** The answer of lookups that find no parameter. */
inline constexpr std::uint32_t kInvalidParamId = 0xFFFFFFFFu;

/** True when the id names an internal parameter. */
constexpr bool IsInternalParamId(std::uint32_t id)
{
    return (id & kInternalParamFlag) != 0;
}

/** The slot of a full id. */
constexpr std::uint32_t SlotOfParamId(std::uint32_t id)
{
    return (id & ~kInternalParamFlag) / kSlotIdStride;
}

/** The index of a full id in its slot's VST or internal list. */
constexpr std::uint32_t IndexOfParamId(std::uint32_t id)
{
    return (id & ~kInternalParamFlag) % kSlotIdStride;
}

/** The slot-free id of a full id (index, keeping the internal mark). */
constexpr std::uint32_t SlotFreeParamId(std::uint32_t id)
{
    return IndexOfParamId(id) | (id & kInternalParamFlag);
}

/** The full id of a slot-free id in a slot (the internal mark is kept). */
constexpr std::uint32_t ParamIdInSlot(std::uint32_t slotFreeId, std::uint32_t slot)
{
    return ((slotFreeId & ~kInternalParamFlag) + slot * kSlotIdStride) | (slotFreeId & kInternalParamFlag);
}

/** The full id of a slot's VST parameter. */
constexpr std::uint32_t MakeVstParamId(std::uint32_t slot, std::uint32_t index)
{
    return slot * kSlotIdStride + index;
}

/** The full id of a slot's internal parameter. */
constexpr std::uint32_t MakeInternalParamId(std::uint32_t slot, std::uint32_t index)
{
    return kInternalParamFlag | (slot * kSlotIdStride + index);
}
} // namespace Quilvane::WrapperLib
