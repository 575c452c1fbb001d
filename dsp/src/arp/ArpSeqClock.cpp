// The arpeggiator's time base: the tempo clock, the cycle and repeat
// counters, realignment and the six lanes' movement. Audio thread only.

#include "arp/ArpSeq.h"

#include "arp/ArpSeqTables.h"

#include <algorithm>

namespace Quilvane::engine
{
void ArpSeq::ApplyModeAndClockParameters()
{
    const bool resetPass = resetPending;
    if (IsOwnChanged(kArpSeqMode))
    {
        const auto mode = static_cast<std::int32_t>(OwnValue(kArpSeqMode));
        if (mode != mArpSeqMode)
        {
            const std::int32_t previous = mArpSeqMode;
            mArpSeqMode = mode;
            if (previous == kModeOff && mode != kModeOff)
                mJustSwitchedOn = true;
            if (mode == kModeOff && !mHeld.Empty())
                mPassThroughPending = true;
            RestartSequence();
        }
    }
    if (IsOwnChanged(kArpMode))
        mArpMode = static_cast<std::int32_t>(OwnValue(kArpMode));
    if (IsOwnChanged(kPlayMode))
        mPlayMode = static_cast<std::int32_t>(OwnValue(kPlayMode));
    if (IsOwnChanged(kHold))
    {
        mHoldActive = OwnOn(kHold);
        if (!mHoldActive)
            mReleasePending = true;
    }
    if (IsOwnChanged(kPolyRhythm))
    {
        mPolyRhythm = OwnValue(kPolyRhythm) == 1.0f;
        // A reset pass restarts the sequence instead: the lanes keep the
        // positions the restart gave them.
        if (!resetPass)
        {
            for (std::uint32_t lane = 0; lane < kLaneCount; ++lane)
            {
                const std::uint32_t source = (lane == 0 || !mPolyRhythm) ? 0 : lane;
                mLanes[lane].step = static_cast<std::uint32_t>(OwnValue(kCurrentStep1 + source));
            }
        }
    }
    if (IsOwnChanged(kRealign))
        mRealignPeriod = arptables::RealignPeriod(static_cast<std::uint32_t>(OwnValue(kRealign)));
}

void ArpSeq::ApplyClockDividers()
{
    if (!resetPending)
    {
        // A new divider puts the lane where the running count says it would
        // be had it always run with that divider.
        const auto ticks = static_cast<std::uint32_t>(std::max(mRunningTicks, 0.0f));
        for (std::uint32_t lane = 0; lane < kLaneCount; ++lane)
        {
            if (!IsOwnChanged(kClockDivider1 + lane))
                continue;
            const auto divider =
                std::max<std::uint32_t>(1, static_cast<std::uint32_t>(OwnValue(kClockDivider1 + lane)));
            mLanes[lane].step = ticks / divider;
            mLanes[lane].dividerCount = ticks % divider;
        }
    }
    if (IsOwnChanged(kRandomizeRate))
        mRandomizePeriod = arptables::RandomizePeriod(static_cast<std::uint32_t>(OwnValue(kRandomizeRate)));
}

std::uint32_t ArpSeq::LaneLength(std::uint32_t lane)
{
    if (lane == 1 && mArpSeqMode == kModeArpeggiator)
        return std::max<std::uint32_t>(1, ArpPlayOrder::LengthFor(mExpanded.Size(), mArpMode));
    const std::uint32_t source = mPolyRhythm ? lane - 1 : 0;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(OwnValue(kSeqLength1 + source)));
}

void ArpSeq::RestartSequence()
{
    ArpSeqPhaseHelper& clock = Child<0>();
    clock.SetParameterValue(dsp::IGenerator::kGateIn, 0.0f);
    clock.SetParameterValue(dsp::IGenerator::kGateIn, 1.0f);
    mRestartPending = true;
    const bool backward = static_cast<std::int32_t>(OwnValue(kPlaybackMode)) == 1;
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
    {
        ArpLane& position = mLanes[lane - 1];
        const std::uint32_t source = mPolyRhythm ? lane - 1 : 0;
        const auto length = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(OwnValue(kSeqLength1 + source)));
        if (lane == 1 && mArpSeqMode == kModeArpeggiator)
            position.step = mHeld.Empty() ? ArpLane::kBeforeFirst : mHeld.Size() - 1;
        else
            position.step = backward ? length : length - 1;
        position.forward = true;
        position.suppressTurn = true;
        const auto divider =
            std::max<std::uint32_t>(1, static_cast<std::uint32_t>(OwnValue(kClockDivider1 + lane - 1)));
        position.dividerCount = divider - 1;
    }
    mClockPhase = 0.0f;
    mRealignCount = mRealignPeriod - 1;
    mRandomizeCount = mRandomizePeriod - 1;
    mStartPulsePending = true;
    mRunningTicks = 0.0f;
}

void ArpSeq::RunIdle(const dsp::ProcessContext& context)
{
    // The idle outputs follow from parameters alone: a repeat with none of
    // them changed (nor an output written since) would store the same values.
    if (!mIdleOutputsWritten || IsAnyOwnChanged())
    {
        const bool backward = static_cast<std::int32_t>(OwnValue(kPlaybackMode)) == 1;
        for (std::uint32_t lane = 0; lane < kLaneCount; ++lane)
        {
            const std::uint32_t source = mPolyRhythm ? lane : 0;
            const float length = OwnValue(kSeqLength1 + source);
            WriteOwn(kCurrentStep1 + lane, backward ? length - 1.0f : 0.0f);
        }
        WriteOwn(kRealignFeedback, 0.0f);
        WriteOwn(kGateClockOut, 0.0f);
        WriteOwn(kGateStartOut, 0.0f);
        WriteOwn(kCurrentStepIsOn, 0.0f);
        mIdleOutputsWritten = true;
    }
    if (context.playing != mLastTransport)
    {
        // The clock still learns that the transport moved.
        mLastTransport = context.playing;
        dsp::RunModule(Child<0>(), context.WithChannels(nullptr, 0, nullptr, 0));
    }
    mTickCount = -1;
    mCyclesPlayed = 0;
}

std::uint32_t ArpSeq::RunClock(const dsp::ProcessContext& context, std::uint32_t& firstTickFrame)
{
    ArpSeqPhaseHelper& clock = Child<0>();
    mLastTransport = context.playing;
    firstTickFrame = 0;
    if (!dsp::RunModule(clock, context.WithChannels(nullptr, 0, nullptr, 0)))
        return 0;
    const std::uint32_t frames = std::min(context.frameCount, clock.GetMaxFrames());
    const std::uint32_t points = clock.IsControlRate() ? std::min<std::uint32_t>(frames, 1) : frames;
    if (points == 0 || clock.PhaseBuffer() == nullptr)
        return 0;
    mRunningTicks = clock.CycleIndexBuffer()[points - 1];
    mClockPhase = clock.PhaseBuffer()[points - 1];
    std::uint32_t ticks = 0;
    const float* starts = clock.CycleStartBuffer();
    for (std::uint32_t i = 0; i < points; ++i)
    {
        if (starts[i] > 0.0f)
        {
            if (ticks == 0)
                firstTickFrame = points == frames ? i : 0;
            ++ticks;
        }
    }
    return ticks;
}

bool ArpSeq::AdvanceLanes(std::uint32_t ticks)
{
    if (mRealignPeriod != 0 && !mRealignNow)
    {
        const std::uint32_t sum = mRealignCount + ticks;
        mRealignCount = sum % mRealignPeriod;
        if (sum >= mRealignPeriod)
            mRealignNow = true;
        WriteOwn(kRealignFeedback, static_cast<float>(mRealignCount) / static_cast<float>(mRealignPeriod));
    }
    const auto mode = static_cast<PlaybackMode>(std::clamp(static_cast<std::int32_t>(OwnValue(kPlaybackMode)), 0, 3));
    bool drawn = false;
    std::uint32_t drawnStep = 0;
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
    {
        ArpLane& position = mLanes[lane - 1];
        const auto divider =
            std::max<std::uint32_t>(1, static_cast<std::uint32_t>(OwnValue(kClockDivider1 + lane - 1)));
        position.dividerCount += ticks;
        const std::uint32_t advance = position.dividerCount / divider;
        position.dividerCount = mRealignNow ? 0 : position.dividerCount % divider;
        const std::uint32_t length = LaneLength(lane);
        const bool moves = advance >= 1 || mRealignNow;
        if (mode == PlaybackMode::kRandom && moves && (mPolyRhythm || !drawn))
        {
            drawnStep = static_cast<std::uint32_t>(static_cast<float>(length) * mRandom.NextUnipolar());
            drawn = true;
        }
        const std::uint32_t step = position.Advance(advance, length, mode, mRealignNow, drawnStep);
        if (lane != 1 || mArpSeqMode != kModeArpeggiator)
            WriteOwn(kCurrentStep1 + lane - 1, static_cast<float>(std::min<std::uint32_t>(step, kStepCount - 1)));
        if (lane == kTriggerLane)
            mLane4Advanced = moves;
    }
    return mRealignNow;
}

void ArpSeq::WriteClockOutputs(bool startGate)
{
    WriteOwn(kGateClockOut, mClockPhase <= 0.5f ? 1.0f : 0.0f);
    WriteOwn(kGateStartOut, startGate ? 1.0f : 0.0f);
}
} // namespace Quilvane::engine
