#include "Midi/JuceMidiOutputPort.h"

#include "CLog.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <unistd.h>

#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
/** Whether the ALSA sequencer, through which the toolkit reaches every MIDI
    device on Linux, can be opened. Without it there are no devices; asking the
    toolkit then would only have ALSA read and keep its configuration. */
bool HasSequencer()
{
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

/** The port of the device; none, logged, when it is missing (the port's own refusal). */
std::unique_ptr<IMidiOutputPort> PortOf(std::unique_ptr<juce::MidiOutput> device)
{
    try
    {
        return std::make_unique<JuceMidiOutputPort>(std::move(device));
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, error.what());
    }
    return nullptr;
}
} // namespace

JuceMidiOutputPort::JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> device) : mDevice(std::move(device))
{
    if (mDevice == nullptr)
        throw std::runtime_error("Couldn't open port");
}

JuceMidiOutputPort::~JuceMidiOutputPort() = default;

bool JuceMidiOutputPort::LockPort()
{
    return mDevice != nullptr;
}

bool JuceMidiOutputPort::UnlockPort()
{
    return mDevice != nullptr;
}

bool JuceMidiOutputPort::SendMessageNow(const MidiBytes& message)
{
    if (mDevice == nullptr)
        return false;
    // A message of no bytes is no message: there is nothing to send.
    if (!message.empty())
        mDevice->sendMessageNow(juce::MidiMessage(message.data(), static_cast<int>(message.size())));
    return true;
}

bool JuceMidiOutputPort::SendBlockNow(const std::vector<MidiBytes>& messages)
{
    if (mDevice == nullptr)
        return false;
    juce::MidiBuffer buffer;
    for (const MidiBytes& message : messages)
        if (!message.empty())
            buffer.addEvent(message.data(), static_cast<int>(message.size()), 0);
    mDevice->sendBlockOfMessagesNow(buffer);
    return true;
}

bool JuceMidiOutputPort::SendSoftDisconnect()
{
    return mDevice != nullptr;
}

bool JuceMidiOutputPort::CanSpeak()
{
    return mDevice != nullptr;
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPortFactory::OpenPort(std::int32_t index)
{
    if (!HasSequencer())
        return PortOf(nullptr);
    const juce::Array<juce::MidiDeviceInfo> devices = juce::MidiOutput::getAvailableDevices();
    // A place outside the list (a negative one too) opens the empty identifier: no device.
    const juce::String identifier = index >= 0 && index < devices.size() ? devices[index].identifier : juce::String();
    return PortOf(juce::MidiOutput::openDevice(identifier));
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPortFactory::OpenPortByIdentifier(const std::string& identifier)
{
    if (!HasSequencer())
        return PortOf(nullptr);
    return PortOf(juce::MidiOutput::openDevice(juce::String::fromUTF8(identifier.c_str())));
}

std::vector<std::string> JuceMidiOutputPortFactory::GetDeviceNames()
{
    std::vector<std::string> names;
    if (!HasSequencer())
        return names;
    for (const juce::MidiDeviceInfo& device : juce::MidiOutput::getAvailableDevices())
        names.push_back(device.name.toStdString());
    return names;
}
} // namespace Quilvane::WrapperLib
