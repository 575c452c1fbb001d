#pragma once
// Runs output actions: picks the message builder of the action's type and
// protocol version and sends what it composes through the output port, under
// the port lock that guards every use of the port.

#include "Midi/ControllerDescription.h"
#include "Midi/MidiOutputPort.h"
#include "Params/ParamValue.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace Quilvane::WrapperLib
{
class ActionSender
{
public:
    ActionSender();
    virtual ~ActionSender();

    /** Replaces (or, with none, drops) the port, under the port lock. */
    void SetPort(std::unique_ptr<IMidiOutputPort> port);
    bool HasPort() const { return mPort != nullptr; }
    IMidiOutputPort* GetPort() const { return mPort.get(); }

    /** The device bytes of the current controller (value messages, global messages). */
    void SetDeviceBytes(std::int32_t setValues, std::int32_t global)
    {
        mPatchIdSetValues = setValues;
        mPatchIdGlobal = global;
    }
    std::uint8_t GetPatchIdSetValues() const { return static_cast<std::uint8_t>(mPatchIdSetValues); }
    std::uint8_t GetPatchIdGlobal() const { return static_cast<std::uint8_t>(mPatchIdGlobal); }
    /** RPN and NRPN actions send nothing while set (always, in this system). */
    bool IsRpnOutputSuppressed() const { return mRpnOutputSuppressed; }

    /** Runs one action with one value (message thread). Bad versions or types are logged. */
    virtual void ExecuteAction(const ActionEntry& action, const ParamValue& value);
    /** Sends one system-exclusive message (the port lock is held by the caller). */
    void SendMessage(const MidiBytes& message);

    /** What "send_current_values" runs. */
    std::function<void()> mSendCurrentValues;
    /** The last value an action sent, by parameter id (-1 for actions without one). */
    std::map<std::int32_t, ParamValue> lastSentValues;

    /** Holds the port lock for a scope. */
    class PortLock
    {
    public:
        explicit PortLock(const ActionSender& sender);
        ~PortLock();
        PortLock(const PortLock&) = delete;
        PortLock& operator=(const PortLock&) = delete;

    private:
        std::atomic<bool>& mFlag;
    };

private:
    std::unique_ptr<IMidiOutputPort> mPort;
    mutable std::atomic<bool> mPortLock{false};
    std::int32_t mPatchIdSetValues = 0;
    std::int32_t mPatchIdGlobal = 0;
    bool mRpnOutputSuppressed = true;
};

/** A message builder: composes and sends the messages of one action type in one protocol version. */
using ActionBuilder = void (*)(IMidiOutputPort& port, const ActionEntry& action, const ParamValue& value,
                               ActionSender& sender);
/** The builder of a type (row) and protocol version (column version - 1), null where none. */
extern const ActionBuilder ActionBuilderTable[kActionTypeCount][kHighestProtocolVersion];
} // namespace Quilvane::WrapperLib
