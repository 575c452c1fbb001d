#include "Processing/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <exception>

namespace Quilvane::WrapperLib
{
namespace
{
struct Call
{
    const std::function<void()>* mAction = nullptr;
    std::exception_ptr mError;
};

void* RunCall(void* parameter)
{
    auto* call = static_cast<Call*>(parameter);
    // An exception must not leave the toolkit's callback: the waiting caller
    // would never be released.
    try
    {
        (*call->mAction)();
    }
    catch (...)
    {
        call->mError = std::current_exception();
    }
    return nullptr;
}
} // namespace

void CallOnMessageThread(const std::function<void()>& action)
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        action();
        return;
    }
    Call call;
    call.mAction = &action;
    manager->callFunctionOnMessageThread(RunCall, &call);
    if (call.mError)
        std::rethrow_exception(call.mError);
}
} // namespace Quilvane::WrapperLib
