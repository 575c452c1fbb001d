#pragma once
// Waiting in a test for something the message thread brings about.

#include "Processing/MessageThreadCall.h"

#include <chrono>
#include <thread>

namespace controllertest
{

/** Waits (the message thread runs on its own) until the condition holds; false after the
    given time (5 s unless told). The condition is checked on the message thread, which owns
    what it reads. */
template <class Condition>
bool WaitFor(Condition condition, std::chrono::steady_clock::duration within = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    const auto holds = [&condition] {
        bool result = false;
        Quilvane::WrapperLib::CallOnMessageThread([&] { result = condition(); });
        return result;
    };
    while (!holds())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace controllertest
