#include "MultiColumnBrowser/MCBScrollAnimation.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
bool MCBScrollAnimation::ScrollTo(int target, int currentOffset, std::int64_t nowNs)
{
    if (mDurationMs == 0)
        return false;
    mTargetOffset = target;
    if (!mRunning)
    {
        mRunning = true;
        mStartTime = nowNs;
        mEndTime = nowNs + static_cast<std::int64_t>(mDurationMs) * 1000000;
        mStartOffset = currentOffset;
    }
    return true;
}

MCBScrollAnimation::Step MCBScrollAnimation::Tick(std::int64_t nowNs)
{
    Step step;
    if (!mRunning)
        return step;
    if (nowNs > mEndTime)
    {
        mRunning = false;
        step.move = true;
        step.offset = mTargetOffset;
        step.finished = true;
        return step;
    }
    if (nowNs < mStartTime)
        return step;
    const float t =
        static_cast<float>(static_cast<double>(nowNs - mStartTime) * 1e-6) / static_cast<float>(mDurationMs);
    const float eased = Easing::Apply(mEasing, t);
    step.move = true;
    step.offset = static_cast<int>(
        std::floor(eased * static_cast<float>(mTargetOffset - mStartOffset) + static_cast<float>(mStartOffset)));
    return step;
}
} // namespace Quilvane::JuceQuilvaneLib
