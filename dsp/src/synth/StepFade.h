#pragma once
// A linear gain fade between 0 and 1 that counts whole frames, so that a
// full swing takes exactly round(seconds × sample rate) frames at any sample
// rate and block size, and always lands exactly on 0 or 1.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quilvane::Processor
{
/** The gain is position / length, with position a whole number of frames
    between 0 and length; each frame moves it one step towards its target.
    A float accumulator would drift by a frame depending on the rate and the
    block size; counting cannot. Allocation-free; one thread at a time. */
class StepFade
{
public:
    /** `seconds` is the time of a full swing between 0 and 1. */
    explicit StepFade(float seconds) : mSeconds(seconds) {}

    /** The frames of a full swing at this rate (at least 1); the gain keeps
        its end (0 or 1) as the target and jumps there. */
    void Prepare(float sampleRate)
    {
        const double frames =
            static_cast<double>(std::lround(static_cast<double>(mSeconds) * static_cast<double>(sampleRate)));
        mLength = static_cast<std::uint32_t>(std::max(1.0, frames));
        Jump(Target());
    }

    /** Target and current gain both become 0 (below 0.5) or 1. */
    void Jump(float gain)
    {
        mTargetSteps = gain >= 0.5f ? mLength : 0;
        mSteps = mTargetSteps;
    }

    /** Starts moving towards 0 (below 0.5) or 1; the current gain stays. */
    void SetTarget(float gain) { mTargetSteps = gain >= 0.5f ? mLength : 0; }

    bool Moving() const { return mSteps != mTargetSteps; }
    float Current() const { return Gain(mSteps); }
    float Target() const { return Gain(mTargetSteps); }
    std::uint32_t Length() const { return mLength; }

    /** The next n gains (one frame each) into out; the fade advances by n. */
    void Fill(float* out, std::uint32_t n)
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            if (mSteps < mTargetSteps)
                ++mSteps;
            else if (mSteps > mTargetSteps)
                --mSteps;
            out[i] = Gain(mSteps);
        }
    }

private:
    float Gain(std::uint32_t steps) const
    {
        return static_cast<float>(static_cast<double>(steps) / static_cast<double>(mLength));
    }

    float mSeconds;
    /** Frames of a full swing; 1 until prepared (changes then jump). */
    std::uint32_t mLength = 1;
    std::uint32_t mSteps = 0;
    std::uint32_t mTargetSteps = 0;
};
} // namespace Quilvane::Processor
