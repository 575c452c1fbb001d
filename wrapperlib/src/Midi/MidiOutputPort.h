#pragma once
// The output port every message to a hardware controller leaves through, and
// the factory that opens it by the device's place in the list of MIDI outputs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** One MIDI message's bytes (a system-exclusive message may be long). */
using MidiBytes = std::vector<std::uint8_t>;

class IMidiOutputPort
{
public:
    virtual bool LockPort() = 0;
    virtual bool UnlockPort() = 0;
    /** Sends one message at once. */
    virtual bool SendMessageNow(const MidiBytes& message) = 0;
    /** Sends the messages in order, stopping at the first refused one. */
    virtual bool SendBlockNow(const std::vector<MidiBytes>& messages) = 0;
    virtual bool SendSoftDisconnect() = 0;
    virtual bool CanSpeak() = 0;
    virtual std::int32_t GetLockState() = 0;
    virtual ~IMidiOutputPort() = default;
};

class IMidiOutputPortFactory
{
public:
    /** The port of the device at that place of the MIDI output list, or none (logged). */
    virtual std::unique_ptr<IMidiOutputPort> OpenPort(std::int32_t index) = 0;
    virtual std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) = 0;
    /** The text shown when the port of that device cannot be opened. */
    virtual std::string GetOpenFailureMessage(const std::string& portName) = 0;
    /** The names of the MIDI output devices, in the order OpenPort numbers them. */
    virtual std::vector<std::string> GetDeviceNames() { return {}; }
    virtual ~IMidiOutputPortFactory() = default;
};
} // namespace Quilvane::WrapperLib
