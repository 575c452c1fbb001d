#pragma once
// What the controller's MIDI control (ControllerMidiControl.h) asks of its
// controller beyond the controller's face.

#include <cstdint>

namespace Quilvane::WrapperLib
{
/** What the MIDI control asks of its controller beyond the face: the reserved ids of the
    general and host tables and which thread is calling. */
class IMidiControlHost
{
public:
    virtual bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const = 0;
    virtual bool IsMessageThread() const = 0;

protected:
    ~IMidiControlHost() = default;
};
} // namespace Quilvane::WrapperLib
