#include "Processing/MessageThreadCall.h"

#include "CLog.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace Quilvane::WrapperLib
{
namespace
{
std::atomic<int> gWaiting{0};

/** Counts the calling thread as waiting for the message thread for its lifetime. */
struct Waiting
{
    Waiting() { gWaiting.fetch_add(1); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    ~Waiting() { gWaiting.fetch_sub(1); }
};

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

/** One bounded call, shared by the caller and the posted message (which may outlive the caller's wait). */
struct BoundedCall
{
    enum class Stage
    {
        kPosted,
        kRunning,
        kFinished,
        kWithdrawn
    };
    std::mutex mMutex;
    std::condition_variable mChanged;
    Stage mStage = Stage::kPosted;
    bool mCallerWaits = true;
    std::function<void()> mAction;
    std::exception_ptr mError;
    const char* mWhat = "";
};

void RunBoundedCall(const std::shared_ptr<BoundedCall>& call)
{
    {
        std::lock_guard<std::mutex> lock(call->mMutex);
        if (call->mStage == BoundedCall::Stage::kWithdrawn)
            return;
        call->mStage = BoundedCall::Stage::kRunning;
    }
    std::exception_ptr error;
    try
    {
        call->mAction();
    }
    catch (...)
    {
        error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(call->mMutex);
    call->mStage = BoundedCall::Stage::kFinished;
    // The error goes to the call's record under its lock, and this thread keeps
    // no reference of its own: the caller takes it out and is the one that frees
    // it (the exception's own count, kept in the uninstrumented C++ runtime, is
    // no hand-over a thread checker can follow).
    call->mError = std::move(error);
    if (!call->mCallerWaits && call->mError)
    {
        try
        {
            std::exception_ptr late = std::move(call->mError);
            std::rethrow_exception(late);
        }
        catch (const std::exception& caught)
        {
            CLog::LogParts("internal", CLog::kError, call->mWhat, " failed on the message thread: ", caught.what());
        }
        catch (...)
        {
            CLog::LogParts("internal", CLog::kError, call->mWhat, " failed on the message thread");
        }
    }
    call->mChanged.notify_all();
}
} // namespace

bool IsMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

void CallOnMessageThread(const std::function<void()>& action)
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    // A thread that holds the message manager's lock stands for the message thread, which
    // waits for it: posting there would never be taken up.
    if (manager == nullptr || manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager())
    {
        action();
        return;
    }
    Call call;
    call.mAction = &action;
    {
        const Waiting waiting;
        manager->callFunctionOnMessageThread(RunCall, &call);
    }
    if (call.mError)
        std::rethrow_exception(call.mError);
}

bool CallOnMessageThreadWithin(std::function<void()> action, const char* what, LateCall late)
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager())
    {
        action();
        return true;
    }
    auto call = std::make_shared<BoundedCall>();
    call->mAction = std::move(action);
    call->mWhat = what;
    // Counted before the post: a learn's drain that runs at once already sees this thread wait.
    const Waiting waiting;
    if (!juce::MessageManager::callAsync([call] { RunBoundedCall(call); }))
    {
        CLog::LogParts("internal", CLog::kError, what, ": the message thread takes no work");
        return false;
    }
    std::unique_lock<std::mutex> lock(call->mMutex);
    const bool started = call->mChanged.wait_for(lock, kMessageThreadWaitLimit,
                                                 [&] { return call->mStage != BoundedCall::Stage::kPosted; });
    if (!started)
    {
        call->mCallerWaits = false;
        if (late == LateCall::kWithdraw)
            call->mStage = BoundedCall::Stage::kWithdrawn;
        CLog::LogParts("internal", CLog::kError, "Timeout waiting for the message thread: ", what,
                       late == LateCall::kWithdraw ? " withdrawn after " : " left to run later after ",
                       kMessageThreadWaitLimit.count(), " ms");
        return false;
    }
    call->mChanged.wait(lock, [&] { return call->mStage == BoundedCall::Stage::kFinished; });
    std::exception_ptr error = std::move(call->mError);
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return true;
}

bool AThreadWaitsForTheMessageThread()
{
    return gWaiting.load() > 0;
}
} // namespace Quilvane::WrapperLib
