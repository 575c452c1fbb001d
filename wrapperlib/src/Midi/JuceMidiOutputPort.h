#pragma once
// Output ports over the toolkit's MIDI output: the ports of every system when
// the maker's MIDI-output library is not installed (on Linux, the ALSA
// sequencer's ports). The operations only that library offers answer as a
// present device would: locked, unlocked, speaking, lock state 0.

#include "Midi/MidiOutputPort.h"

#include <memory>

namespace juce
{
class MidiOutput;
}

namespace Quilvane::WrapperLib
{
class JuceMidiOutputPort : public IMidiOutputPort
{
public:
    /** Owns the device; throws std::runtime_error "Couldn't open port" without one. */
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> device);
    /** Closes the device. */
    ~JuceMidiOutputPort() override;

    bool LockPort() override;
    bool UnlockPort() override;
    /** Sends the bytes at once; answers whether a device is open, not whether they arrived. */
    bool SendMessageNow(const MidiBytes& message) override;
    bool SendBlockNow(const std::vector<MidiBytes>& messages) override;
    /** Sends nothing. */
    bool SendSoftDisconnect() override;
    bool CanSpeak() override;
    std::int32_t GetLockState() override { return 0; }

private:
    std::unique_ptr<juce::MidiOutput> mDevice;
};

class JuceMidiOutputPortFactory : public IMidiOutputPortFactory
{
public:
    /** The device at that place of the toolkit's MIDI outputs; none (logged in "midi")
        for a place outside the list. */
    std::unique_ptr<IMidiOutputPort> OpenPort(std::int32_t index) override;
    /** The device of that identifier; none (logged in "midi") when there is none. */
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) override;
    std::string GetOpenFailureMessage(const std::string& portName) override
    {
        return "Couldn't open port " + portName + ".";
    }
    /** The toolkit's MIDI output devices by name, in the order OpenPort numbers them. */
    std::vector<std::string> GetDeviceNames() override;
};
} // namespace Quilvane::WrapperLib
