#pragma once
// Keeps every shared background runner (BackgroundTask) busy, as other
// instances' long loads would: no other task's step, the modulation
// scheduler's computation included, runs until the runners are let go.

#include "framework/BackgroundTask.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace runnersheld
{
class RunnersHeld
{
public:
    /** Holds the runners until Release, or by itself once `seconds` have
        passed (so that a test that waits for them cannot hang). */
    explicit RunnersHeld(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (Quilvane::dsp::BackgroundTask& task : mTasks)
            task.StartOnDemand(
                [this, until] {
                    mHolding.fetch_add(1);
                    while (!mReleased.load() && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    mHolding.fetch_sub(1);
                    return false;
                },
                std::chrono::milliseconds(10));
        for (int attempt = 0; attempt < 5000 && mHolding.load() < kRunners; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RunnersHeld() { Release(); }
    RunnersHeld(const RunnersHeld&) = delete;
    RunnersHeld& operator=(const RunnersHeld&) = delete;

    /** Whether every runner is held now. */
    bool Holding() const { return mHolding.load() == kRunners; }

    /** Lets the runners go and waits until they are. */
    void Release()
    {
        mReleased.store(true);
        for (Quilvane::dsp::BackgroundTask& task : mTasks)
            task.Stop();
    }

private:
    static constexpr int kRunners = Quilvane::dsp::BackgroundTask::kRunnerCount;
    std::atomic<int> mHolding{0};
    std::atomic<bool> mReleased{false};
    std::array<Quilvane::dsp::BackgroundTask, kRunners> mTasks;
};
} // namespace runnersheld
