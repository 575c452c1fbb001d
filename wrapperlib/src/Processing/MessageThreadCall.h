#pragma once
// Work that must not overlap the toolkit's message thread: timers, posted
// messages and the controller's teardown all touch the same objects, and the
// host may call in from a thread of its own while our message thread runs.

#include <functional>

namespace Quilvane::WrapperLib
{
/** Runs an action on the message thread and waits for it to finish: at once
    when called there (or when no message manager exists), otherwise through
    the message queue, so that no timer or message callback runs meanwhile.
    What the action throws is thrown again to the caller. */
void CallOnMessageThread(const std::function<void()>& action);
} // namespace Quilvane::WrapperLib
