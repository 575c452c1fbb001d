#pragma once
// The ids the slots' reserved names resolve to, for the collaborators that look
// them up by kind (the MIDI control, the lifecycle's start-up).

#include <cstdint>

namespace Quilvane::WrapperLib
{
/** The reserved ids of the general and host tables in the set the calling thread works on:
    true and `id` set when slot `slot` holds one of kind `kind`. */
class IReservedIds
{
public:
    virtual bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;

protected:
    ~IReservedIds() = default;
};
} // namespace Quilvane::WrapperLib
