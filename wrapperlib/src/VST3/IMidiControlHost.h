#pragma once
// What the controller's MIDI control (ControllerMidiControl.h) asks of its
// controller beyond the controller's face.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class ParameterDescriptor;
struct SlotData;

/** What the MIDI control asks of its controller beyond the face: slot contexts, the
    reserved ids of the general and host tables, a slot parameter's descriptor and
    which thread is calling. */
class IMidiControlHost
{
public:
    /** The slot context of slot 0 to 2. */
    virtual SlotData GetSlotContext(std::int32_t slot) = 0;
    /** The slot context of an id's slot (empty for -1). */
    virtual SlotData GetSlotContextForParamId(std::uint32_t id) = 0;
    virtual bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    /** The descriptor of an id in its slot's instrument (a default one past the slots). */
    virtual ParameterDescriptor& DescriptorOfSlotParam(std::uint32_t id) = 0;
    virtual bool IsMessageThread() const = 0;

protected:
    ~IMidiControlHost() = default;
};
} // namespace Quilvane::WrapperLib
