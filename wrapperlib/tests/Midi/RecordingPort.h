#pragma once
// An output port that keeps what it is asked to send, and a factory that
// reports scripted device names and opens recording ports for them.

#include "Midi/MidiOutputPort.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class RecordingPort : public IMidiOutputPort
{
public:
    /** With a sink, what the port sends is also appended there. */
    explicit RecordingPort(std::vector<MidiBytes>* sink = nullptr) : mSink(sink) {}

    bool LockPort() override { return ++mLocks, true; }
    bool UnlockPort() override { return ++mUnlocks, true; }
    bool SendMessageNow(const MidiBytes& message) override
    {
        mSent.push_back(message);
        if (mSink != nullptr)
            mSink->push_back(message);
        return true;
    }
    bool SendBlockNow(const std::vector<MidiBytes>& messages) override
    {
        for (const MidiBytes& message : messages)
            SendMessageNow(message);
        return true;
    }
    bool SendSoftDisconnect() override { return ++mSoftDisconnects, true; }
    bool CanSpeak() override { return mCanSpeak; }
    std::int32_t GetLockState() override { return mLockState; }

    std::vector<MidiBytes> mSent;
    int mLocks = 0;
    int mUnlocks = 0;
    int mSoftDisconnects = 0;
    bool mCanSpeak = true;
    std::int32_t mLockState = 0;
    std::vector<MidiBytes>* mSink;
};

/** Opens recording ports for the scripted devices; everything they send lands in mSent. */
class LoopbackPortFactory : public IMidiOutputPortFactory
{
public:
    explicit LoopbackPortFactory(std::vector<std::string> devices) : mDevices(std::move(devices)) {}
    std::unique_ptr<IMidiOutputPort> OpenPort(std::int32_t index) override
    {
        mOpened.push_back(index);
        if (index < 0 || index >= static_cast<std::int32_t>(mDevices.size()) || mFailing)
            return nullptr;
        auto port = std::make_unique<RecordingPort>(&mSent);
        port->mLockState = mLockState;
        return port;
    }
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string&) override { return nullptr; }
    std::string GetOpenFailureMessage(const std::string& portName) override
    {
        return "Couldn't open port " + portName + ".";
    }
    std::vector<std::string> GetDeviceNames() override { return mDevices; }

    std::vector<std::string> mDevices;
    std::vector<std::int32_t> mOpened;
    std::vector<MidiBytes> mSent;
    bool mFailing = false;
    /** The lock state the device reports to the ports opened next. */
    std::int32_t mLockState = 0;
};
} // namespace Quilvane::WrapperLib
