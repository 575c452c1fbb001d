#pragma once
// The controller's mailbox on the GUI toolkit's message thread: operations
// called from any thread post a message here (or hand it over directly when
// already on the message thread), and the controller's small timers run here.
// What the messages and timers run goes through the parts it is handed: the
// operations the controller does (IControllerMessages), its state store (the
// restored state's MIDI configuration, the default preset of a bus layout), its
// lifecycle, its pending parameter values, its slot engines, its hardware controller's link
// and the SDK's edit controller.

#include "Params/ParamValue.h"
#include "VST3/IControllerMessages.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Steinberg::Vst
{
class EditController;
}

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;
class ControllerSlotEngines;
class ControllerStateStore;
class HardwareControllerLink;
class PendingParamValues;

class BaseControllerMessageListener : public juce::MessageListener, public juce::MultiTimer
{
public:
    /** Timer ids. */
    enum TimerId : int
    {
        kSwapTimer = 0,
        kBrowseValidationTimer = 1,
        kEditorFocusTimer = 2,
        kLongPressTimer = 3
    };

    /** One operation for the message thread. */
    class PostMessageToMessageQueue : public juce::Message
    {
    public:
        PostMessageToMessageQueue(std::int32_t kind, std::int32_t first, std::int32_t second);

        std::int32_t mKind;
        std::int32_t mFirst;
        std::int32_t mSecond;
        ParamValue mValue;
    };

    /** What the messages and timers work on. */
    struct Parts
    {
        IControllerMessages& mMessages;
        /** The state's MIDI configuration and the default preset of a bus layout. */
        ControllerStateStore& mStateStore;
        /** Its terminating flag: no pending value is applied once terminate has begun. */
        const ControllerLifecycle& mLifecycle;
        PendingParamValues& mPendingValues;
        ControllerSlotEngines& mSlotEngines;
        /** The hardware controller's long presses (the browse validation, a tab button). */
        HardwareControllerLink& mHardware;
        /** The host's component handler: it hears that every value changed. */
        Steinberg::Vst::EditController& mHostEdits;
    };

    explicit BaseControllerMessageListener(const Parts& parts);
    ~BaseControllerMessageListener() override;

    void handleMessage(const juce::Message& message) override;
    void timerCallback(int timerId) override;

    /** Runs the message's action now (message thread). */
    void Handle(const PostMessageToMessageQueue& message);

    /** Any thread but the audio thread: posts one pass over the controller's pending
        parameter values. */
    void RequestDrain();
    /** Message thread, under the gate: applies the controller's pending parameter values
        (none while the controller terminates); answers how many. */
    std::size_t DrainPendingValues();
    /** Message thread: takes the gate and applies the pending values when a pass is due (those
        the audio thread stores ask for no message: the process-data drain's ticks call this). */
    std::size_t DrainDuePendingValues();

    /** For a thread other than the message thread: keeps this listener's messages and
        timers, which write the parameter values, from running while the lock is held. */
    std::unique_lock<std::mutex> HoldMessagesAndTimers() { return std::unique_lock<std::mutex>(mGate); }
    /** Passes posted by RequestDrain so far. */
    std::int64_t GetDrainRequestCount() const { return mDrainRequests.load(std::memory_order_relaxed); }
    /** Messages handled so far (kinds 0 to 5). */
    std::int64_t GetHandledCount() const { return mHandled; }

    /** Destroys a listener on the message thread, so that no message or timer
        callback can run on it while it goes; the owner's pointer is empty after.
        Called elsewhere, it waits only for a callback of this listener that is
        running: the listener lets go of its parts at once, the owner's
        pointer is emptied only then (a running callback may read it), and the
        listener is deleted on the message thread later. */
    static void DestroyOnMessageThread(std::unique_ptr<BaseControllerMessageListener>& owner);

private:
    /** The controller hears nothing more from this listener. */
    void Detach();

    /** Held by the posted messages and timers while they run, and by Detach. */
    std::mutex mGate;
    Parts mParts;
    /** Cleared by Detach, under the gate: the parts are not reached any more. */
    bool mAttached = true;
    std::int64_t mHandled = 0;
    std::atomic<std::int64_t> mDrainRequests{0};
};
} // namespace Quilvane::WrapperLib
