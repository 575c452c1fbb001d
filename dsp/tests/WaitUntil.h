#pragma once
// Waiting in a test for what another thread does: a generous deadline on a
// loaded machine under a sanitizer, never a timing check.

#include <chrono>
#include <thread>

namespace waittest
{
/** Asks `done` every `pollMs` milliseconds until it answers true or `seconds`
    have passed; whether it answered true. */
template <class Done>
bool WaitUntil(Done&& done, double seconds, int pollMs = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}
} // namespace waittest
