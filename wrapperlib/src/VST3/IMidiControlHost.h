#pragma once
// What the controller's MIDI control (ControllerMidiControl.h) asks of its
// controller beyond the controller's face.

#include <cstdint>

namespace Quilvane::WrapperLib
{
/** What the MIDI control asks of its controller beyond the face: which thread is calling
    (the reserved ids it looks up are the slot engines', IReservedIds.h). */
class IMidiControlHost
{
public:
    virtual bool IsMessageThread() const = 0;

protected:
    ~IMidiControlHost() = default;
};
} // namespace Quilvane::WrapperLib
