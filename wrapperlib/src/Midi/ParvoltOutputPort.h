#pragma once
// Output ports over the maker's MIDI-output library, bound at run time by the
// names of its nine C functions. Besides sending, the library locks a port for
// the plug-in, reports its lock state and speaking state, sends a soft
// disconnect and notifies state changes.

#include "DynamicLibrary.h"
#include "Midi/MidiOutputPort.h"

#include <functional>

namespace Quilvane::WrapperLib
{
class ParvoltOutputPortFactory;

class ParvoltOutputPort : public IMidiOutputPort
{
public:
    ParvoltOutputPort(std::int32_t index, ParvoltOutputPortFactory& factory) : mIndex(index), mFactory(&factory) {}
    /** Closes the library's port (when it was opened). */
    ~ParvoltOutputPort() override;

    bool LockPort() override;
    bool UnlockPort() override;
    bool SendMessageNow(const MidiBytes& message) override;
    bool SendBlockNow(const std::vector<MidiBytes>& messages) override;
    bool SendSoftDisconnect() override;
    bool CanSpeak() override;
    std::int32_t GetLockState() override;

private:
    friend class ParvoltOutputPortFactory;
    std::int32_t mIndex;
    std::int32_t mConnection = -1;
    ParvoltOutputPortFactory* mFactory;
};

class ParvoltOutputPortFactory : public IMidiOutputPortFactory
{
public:
    using StateCallback = std::function<void(std::int32_t)>;
    using Notification = void (*)(void* context, bool state);

    /** Loads the library of the shared folders; throws std::runtime_error when it is missing,
        does not load or lacks one of the functions. */
    explicit ParvoltOutputPortFactory(StateCallback callback);
    /** The same with the library file given. */
    ParvoltOutputPortFactory(StateCallback callback, const std::string& libraryPath);

    std::unique_ptr<IMidiOutputPort> OpenPort(std::int32_t index) override;
    /** The library opens ports by number only: always none. */
    std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string& identifier) override;
    std::string GetOpenFailureMessage(const std::string& portName) override;

    /** The library's notification: hands the state to the callback (1 for true, 0 for false). */
    static void Notify(void* context, bool state);

private:
    friend class ParvoltOutputPort;
    void Bind(const std::string& libraryPath);

    StateCallback mStateCallback;
    std::int32_t (*mOpenPort)(std::int32_t, Notification, void*) = nullptr;
    bool (*mIsPortOpened)(std::int32_t) = nullptr;
    bool (*mClosePort)(std::int32_t, std::int32_t) = nullptr;
    bool (*mSendDataNowToPort)(std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t) = nullptr;
    bool (*mSendSoftDisconnect)(std::int32_t, std::int32_t) = nullptr;
    bool (*mCanSpeak)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*mGetLockState)(std::int32_t, std::int32_t) = nullptr;
    bool (*mLockPort)(std::int32_t, std::int32_t) = nullptr;
    bool (*mUnlockPort)(std::int32_t, std::int32_t) = nullptr;
    DynamicLibrary mLibrary;
};
} // namespace Quilvane::WrapperLib
