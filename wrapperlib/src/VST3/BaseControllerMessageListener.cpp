#include "VST3/BaseControllerMessageListener.h"

#include "VST3/ControllerStateStore.h"

#include "VST3/BaseController.h"

#include "Processing/MessageThreadCall.h"

#include "CLog.h"
#include "VST3/PendingParamValues.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/HardwareControllerLink.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <exception>
#include <memory>

namespace Quilvane::WrapperLib
{
namespace
{
/** Runs an action of the message thread; what it throws is logged, never passed on. */
template <class Action>
void RunGuarded(const char* what, Action&& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("message", CLog::kError, what, " failed: ", error.what());
    }
    catch (...)
    {
        CLog::LogParts("message", CLog::kError, what, " failed");
    }
}
/** Asks the message thread for one pass over the pending parameter values. */
class DrainRequest : public juce::Message
{
};
} // namespace

BaseControllerMessageListener::PostMessageToMessageQueue::PostMessageToMessageQueue(std::int32_t kind,
                                                                                    std::int32_t first,
                                                                                    std::int32_t second)
    : mKind(kind), mFirst(first), mSecond(second)
{
}

BaseControllerMessageListener::BaseControllerMessageListener(const Parts& parts) : mParts(parts)
{
}

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    for (const int timer : {kSwapTimer, kBrowseValidationTimer, kEditorFocusTimer, kLongPressTimer})
        stopTimer(timer);
}

void BaseControllerMessageListener::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    std::lock_guard<std::mutex> gate(mGate);
    // Values set before this message was handled come first: the pending ones are applied
    // before any posted operation (and they are all a drain request asks for).
    DrainPendingValues();
    if (posted != nullptr)
        RunGuarded("Controller message", [&] { Handle(*posted); });
}

void BaseControllerMessageListener::RequestDrain()
{
    mDrainRequests.fetch_add(1, std::memory_order_relaxed);
    postMessage(new DrainRequest());
}

std::size_t BaseControllerMessageListener::DrainPendingValues()
{
    // Nothing is applied once terminate has begun: the controller may be on its way out.
    if (!mAttached || mParts.mLifecycle.IsTerminating())
        return 0;
    IControllerMessages& messages = mParts.mMessages;
    return mParts.mPendingValues.Drain([&messages](std::uint32_t id, float value, std::int32_t source) {
        RunGuarded("Parameter change", [&] { messages.SetParamData(source, id, ParamValue(value)); });
    });
}

std::size_t BaseControllerMessageListener::DrainDuePendingValues()
{
    std::lock_guard<std::mutex> gate(mGate);
    if (!mAttached || !mParts.mPendingValues.IsDrainDue())
        return 0;
    return DrainPendingValues();
}

void BaseControllerMessageListener::Handle(const PostMessageToMessageQueue& message)
{
    if (!mAttached || message.mKind < BaseController::eSetParamData ||
        message.mKind > BaseController::eNotifyParamValuesChanged)
        return;
    ++mHandled;
    switch (message.mKind)
    {
    case BaseController::eSetParamData:
        mParts.mMessages.SetParamData(message.mFirst, static_cast<std::uint32_t>(message.mSecond), message.mValue);
        break;
    case BaseController::eSetParamDataIfChanged:
        mParts.mMessages.SetParamValueIfChanged(message.mFirst, static_cast<std::uint32_t>(message.mSecond),
                                                message.mValue);
        break;
    case BaseController::eRestoreMidiConfig:
        mParts.mStateStore.RestoreMidiConfig();
        break;
    case BaseController::eResetSlots:
        mParts.mMessages.ResetSlots(message.mSecond, message.mFirst, {});
        break;
    case BaseController::eNotifySamplerateUnsupported:
        mParts.mMessages.NotifySamplerateUnsupported();
        break;
    case BaseController::eLoadMonoStereoDefaultPreset:
        mParts.mStateStore.LoadMonoStereoDefaultPreset(message.mValue);
        break;
    case BaseController::eNotifyParamValuesChanged:
        // The host reads every parameter's value again.
        if (Steinberg::Vst::IComponentHandler* handler = mParts.mHostEdits.getComponentHandler())
            handler->restartComponent(Steinberg::Vst::kParamValuesChanged);
        break;
    default:
        break;
    }
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    std::lock_guard<std::mutex> gate(mGate);
    if (!mAttached)
        return;
    RunGuarded("Controller timer", [&] {
        switch (timerId)
        {
        case kSwapTimer:
            if (!mParts.mSlotEngines.CompleteSlotSwaps())
                stopTimer(kSwapTimer);
            break;
        case kBrowseValidationTimer:
            mParts.mHardware.OnValidateLongPress();
            break;
        case kEditorFocusTimer:
            // No editor in this build: nothing to focus.
            stopTimer(kEditorFocusTimer);
            break;
        case kLongPressTimer:
            stopTimer(kLongPressTimer);
            mParts.mHardware.OnTabLongPress();
            break;
        default:
            break;
        }
    });
}

void BaseControllerMessageListener::Detach()
{
    std::lock_guard<std::mutex> gate(mGate);
    mAttached = false;
}

void BaseControllerMessageListener::DestroyOnMessageThread(std::unique_ptr<BaseControllerMessageListener>& owner)
{
    if (!owner)
        return;
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        owner.reset();
        return;
    }
    // A busy message thread does not hold up the host's thread: what is still
    // queued for the listener finds it detached, and the object goes there later.
    // A callback that runs reaches the controller, which reads its pointer to the
    // listener: the pointer is emptied once that callback has ended.
    owner->Detach();
    std::shared_ptr<BaseControllerMessageListener> owned(std::move(owner));
    CallOnMessageThreadWithin([owned = std::move(owned)]() mutable { owned.reset(); },
                              "releasing the controller's message listener", LateCall::kRunLater);
}
} // namespace Quilvane::WrapperLib
