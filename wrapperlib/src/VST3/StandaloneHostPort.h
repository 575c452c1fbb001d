#pragma once
// The maker's standalone host's link to the controller, for a host that loads
// the bundle as any VST3 host does and reaches the controller through its
// queryInterface: the host hands over its receiver of the plug-in's
// notifications (the MIDI the text console plays among them) and sends its own
// typed messages (a port name, the request for the text console, the keyboard
// focus). A host that does not know the interface's private id never reaches
// it, and the plug-in then sees no standalone host. Nothing but the SDK's base
// types, so that a host includes it as it stands.

#include "pluginterfaces/base/funknown.h"

namespace Quilvane::WrapperLib
{
/** The link's interface id. */
inline const Steinberg::FUID kStandaloneHostPortIid(0x3D61A2C4, 0x7E0B4F58, 0xA1C93E27, 0x5B88D014);

/** The standalone host's receiver of the plug-in's notifications. Called on the plug-in's
    message thread; the host never releases it while it is connected. */
class IStandaloneHostSink
{
public:
    /** Passed as `size` when the plug-in gives no byte count (the type tells the layout). */
    static constexpr Steinberg::int64 kNoSize = -1;

    virtual ~IStandaloneHostSink() = default;
    /** One notification: its type (3 with a byte count: one MIDI message for the host to
        play into the instrument) and its data, valid for the call only (null when empty). */
    virtual void PLUGIN_API Receive(Steinberg::int32 type, const void* data, Steinberg::int64 size) = 0;
};

class IStandaloneHostPort : public Steinberg::FUnknown
{
public:
    /** Connects the host's receiver, which at once gets what the plug-in kept for a host
        (null disconnects it). Runs on the plug-in's message thread; kResultFalse when that
        thread did not take it up in time (nothing changed: the host may try again). */
    virtual Steinberg::tresult PLUGIN_API ConnectHost(IStandaloneHostSink* sink) = 0;
    /** One message of the host: 0 the chosen MIDI input port's name and 1 the output's (each
        a zero-terminated text), 2 the request for the text console (no data), 4 the keyboard
        focus for the first-start notice (no data). The data is read during the call only.
        kResultFalse as for ConnectHost. */
    virtual Steinberg::tresult PLUGIN_API SendToPlugIn(Steinberg::int32 type, const void* data) = 0;
};
} // namespace Quilvane::WrapperLib
