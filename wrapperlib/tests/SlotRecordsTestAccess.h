#pragma once
// The tests' door to the slot engines' records: a test puts a record in the
// state it checks (an instrument index, a transfer mode, a builder) the way
// the engines' own steps would.

#include "VST3/ControllerSlotEngines.h"

namespace Quilvane::WrapperLib
{
struct SlotRecordsTestAccess
{
    static SlotRecord& Record(ControllerSlotEngines& engines, std::int32_t slot)
    {
        return engines.WritableRecord(slot);
    }
    static SlotRecord& AlternateRecord(ControllerSlotEngines& engines, std::int32_t slot)
    {
        return engines.WritableRecord(slot, true);
    }
};
} // namespace Quilvane::WrapperLib
