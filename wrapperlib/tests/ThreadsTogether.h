#pragma once
// Threads that start a piece of work at once: each waits until all have
// started, so that they reach a lazily made thing together.

#include <atomic>
#include <thread>
#include <vector>

namespace wrappertest
{
/** Runs `body(t)` for t = 0 .. count - 1 on as many threads started together, and waits
    for them all. */
template <class Body>
void RunTogether(int count, Body&& body)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            body(t);
        });
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace wrappertest
