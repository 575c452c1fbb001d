#pragma once
// The eased horizontal scroll of a column browser's row of columns, on a
// clock the caller passes in (steady nanoseconds). A new target while the
// scroll runs keeps its start and end times.

#include "widgets/common/Easing.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class MCBScrollAnimation
{
public:
    /** The period of the timer that drives the scroll. */
    static constexpr int kTickMs = 20;

    struct Step
    {
        bool move = false;
        int offset = 0;
        bool finished = false;
    };

    MCBScrollAnimation(std::uint64_t durationMs, Easing::EasingType easing) : mDurationMs(durationMs), mEasing(easing)
    {
    }

    /** Scrolls from `currentOffset` towards `target`; false when the
        duration is 0 and the view jumps to the target at once. */
    bool ScrollTo(int target, int currentOffset, std::int64_t nowNs);
    /** One timer tick: where the view goes, and whether the scroll ended. */
    Step Tick(std::int64_t nowNs);

    bool IsRunning() const { return mRunning; }
    int GetTarget() const { return mTargetOffset; }
    std::int64_t GetEndTime() const { return mEndTime; }

private:
    std::uint64_t mDurationMs;
    Easing::EasingType mEasing;
    bool mRunning = false;
    int mStartOffset = 0;
    int mTargetOffset = 0;
    std::int64_t mStartTime = 0;
    std::int64_t mEndTime = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
