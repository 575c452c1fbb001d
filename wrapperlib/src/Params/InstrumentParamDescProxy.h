#pragma once
// A controller's slot-aware access to the descriptor registry: it knows how many
// slots the controller runs and answers a default descriptor where the registry
// has nothing.

#include "Params/ParameterDescriptor.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
class InstrumentParamDescProxy
{
public:
    /** Stores the slot count and makes sure the instrument has a (possibly
        still empty) descriptor set for the contents reader to fill. */
    InstrumentParamDescProxy(std::int32_t slotCount, std::uint32_t instrumentIndex);

    /** The descriptor of a slot-free id in the instrument's set (which logs and
        answers its default for an id out of range), or this proxy's default
        descriptor when the instrument has no set. */
    const ParameterDescriptor& GetDescriptor(std::uint32_t instrument, std::uint32_t slotFreeId) const;

    /** Writes the slot of a full id; true when it is below the slot count, else
        logs (category "internal") and answers false. */
    bool GetSlotIdFromParamId(std::uint32_t id, std::uint32_t& outSlot) const;

    /** True, after a log line (category "parameters"), when the index is beyond
        the instrument's VST or internal list. An unknown instrument throws
        std::out_of_range. */
    static bool IsParamIndexOutOfRange(std::uint32_t instrument, std::uint32_t index, bool isVst);

    std::int32_t mSlotNb;
    ParameterDescriptor mDefaultDescriptor;
};
} // namespace Quilvane::WrapperLib
