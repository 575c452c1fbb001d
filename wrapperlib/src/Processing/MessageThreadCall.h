#pragma once
// Work that must not overlap the toolkit's message thread: timers, posted
// messages and the controller's teardown all touch the same objects, and the
// host may call in from a thread of its own while our message thread runs.

#include <chrono>
#include <functional>

namespace Quilvane::WrapperLib
{
/** The longest a thread waits for the message thread to take up its work, or
    the message thread for the audio thread to let go of a lock word. An audio
    block of even the largest host buffer ends well within it, so only a stalled
    thread makes it expire, and it is short enough that the host's thread is
    never seen to hang. */
inline constexpr std::chrono::milliseconds kMessageThreadWaitLimit{500};

/** True on the toolkit's message thread, and on any thread while no message manager exists
    (nothing then runs on a message thread: the caller acts at once). */
bool IsMessageThread();

/** Runs an action on the message thread and waits for it to finish: at once
    when called there or by a thread that holds the message manager's lock (or
    when no message manager exists), otherwise through
    the message queue, so that no timer or message callback runs meanwhile.
    What the action throws is thrown again to the caller. */
void CallOnMessageThread(const std::function<void()>& action);

/** What becomes of an action the message thread did not take up in time. */
enum class LateCall
{
    kWithdraw, ///< it never runs
    kRunLater  ///< it stays in the queue and runs when the message thread is free
};

/** CallOnMessageThread for a thread of the host: it waits at most
    kMessageThreadWaitLimit for the message thread to start the action. An
    action started in time is waited for to its end (its own waits are
    bounded) and what it throws is thrown again; true. One not started in time
    is withdrawn or left to run later, as `late` says, the wait is logged as an
    error naming `what`, and the answer is false. A late action that runs
    later must keep alive what it uses; what it throws then is logged. */
bool CallOnMessageThreadWithin(std::function<void()> action, const char* what, LateCall late);

/** True while a thread waits in CallOnMessageThread or CallOnMessageThreadWithin for the
    message thread to take up its action (such a thread may hold a lock of the host's). */
bool AThreadWaitsForTheMessageThread();
} // namespace Quilvane::WrapperLib
