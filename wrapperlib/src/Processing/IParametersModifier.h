#pragma once
// The face of the controller that processor hosting uses to read the current
// parameter state of a slot, and the slot parameter record it reads it from.
// Only the operations the plug-ins manager calls are declared here; the
// controller implements them.

#include "Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Quilvane::WrapperLib
{
/** The value holder of one parameter: its value and whether a value was ever stored. */
struct ParamValueHolder
{
    ParamValue mValue;
    bool mValueSet = false;
};

/** The controller's per-slot parameter state as processor hosting reads it. */
struct SlotParameterRecord
{
    /** The slot's instrument (key of the descriptor registry). */
    std::uint32_t mInstrumentId = 0;
    std::uint32_t mSlot = 0;
    /** Holders by index in the instrument's internal and host lists. */
    std::vector<ParamValueHolder> mInternalValues;
    std::vector<ParamValueHolder> mHostValues;

    /** The holder of a full parameter id of this slot, or null. */
    const ParamValueHolder* FindHolder(std::uint32_t paramId) const;
};

class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;

    /** The current float of a parameter's holder; absent when the holder is
        missing or holds bytes. */
    virtual std::optional<float> GetCurrentFloatValue(std::uint32_t paramId, const SlotParameterRecord& record) = 0;
    /** The current bytes of a parameter's holder; false when there is none. */
    virtual bool GetCurrentData(std::uint32_t paramId, std::uint32_t& size, const std::uint8_t*& bytes) = 0;
    /** Whether the editor of the slot is open. */
    virtual bool IsSlotEditorOpen(std::uint32_t slot) = 0;
    /** The host parameter id of the slot's loading-flag parameter; -1 when none. */
    virtual std::int32_t GetPresetLoadingParamId(std::uint32_t slot) = 0;
    /** The parameters to send to a processor just set up in the slot; null for a slot above 2. */
    virtual const std::vector<std::uint32_t>* GetParamsToSendOnSetUp(std::uint32_t slot) = 0;
};
} // namespace Quilvane::WrapperLib
