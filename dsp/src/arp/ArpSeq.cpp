#include "arp/ArpSeq.h"

#include "arp/ArpSeqTables.h"
#include "arp/NoteEvents.h"
#include "framework/ModuleParam.h"

#include <atomic>
#include <chrono>
#include <string>
#include <utility>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::engine::ArpSeqPhaseHelper>;

namespace Quilvane::engine
{
namespace
{
using dsp::ModuleParam;

/** The linear mapping's type number. */
constexpr std::uint32_t kLinearMapping = 1;
/** The exponential mapping's type number. */
constexpr std::uint32_t kExponentialMapping = 4;
/** Curvature of "GateLength": position 0.5 reads one step. */
constexpr float kGateCurve = 2.2998f;

/** A seed for a new instance: the wall clock in microseconds, mixed with a
    process-wide instance count so that instances created in the same
    microsecond draw different sequences. Never 0 (xorshift would stay 0). */
std::uint32_t MakeSeed()
{
    static std::atomic<std::uint32_t> instances{0};
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::uint32_t count = instances.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t seed = static_cast<std::uint32_t>(micros) ^ (count * 0x9E3779B9u);
    return seed != 0 ? seed : 0x6C8E9CF5u;
}

ModuleParam Stepped(std::string name, std::uint32_t count, float first)
{
    return ModuleParam::InitStepped(std::move(name), count, first, 1.0f);
}

ModuleParam Continuous(std::string name)
{
    return ModuleParam::InitContinuous(std::move(name));
}

ModuleParam Linear(std::string name, float minimum, float maximum)
{
    return ModuleParam::InitMapped(std::move(name), kLinearMapping, false, minimum, maximum, 1.0f, 0.5f);
}

/** A record whose start state is the given plain value (position follows). */
ModuleParam WithValue(ModuleParam param, float value)
{
    param.StoreValue(value);
    param.GetNormalized();
    return param;
}

/** A record whose start state is the given position (value follows). */
ModuleParam WithPosition(ModuleParam param, float position)
{
    param.StorePosition(position);
    param.GetValue();
    return param;
}

std::string Numbered(const char* stem, std::uint32_t n, const char* suffix = "")
{
    return stem + std::to_string(n) + suffix;
}
} // namespace

ArpSeq::ArpSeq(INoteHelper* noteHelper)
    : dsp::ModuleContainer<ArpSeqPhaseHelper>("ArpSeq", 2, 0), mNoteHelper(noteHelper), mSeed(MakeSeed()),
      mRandom(mSeed)
{
    BuildOwnParameters();
    ConfigureClock();
}

ArpSeq::~ArpSeq() = default;

void ArpSeq::BuildOwnParameters()
{
    AddOwnParameter(Stepped("ArpSeqMode", 3, 0.0f));
    AddOwnParameter(Stepped("ArpMode", 7, 0.0f));
    AddOwnParameter(Stepped("PlayMode", 3, 0.0f));
    AddOwnParameter(Stepped("PlaybackMode", 4, 0.0f));
    AddOwnParameter(WithValue(Stepped("AllowDuplicatedNotes", 2, 0.0f), 1.0f));
    AddOwnParameter(Continuous("GateClockOut"));
    AddOwnParameter(Continuous("GateStartOut"));
    AddOwnParameter(Stepped("Hold", 2, 0.0f));
    AddOwnParameter(Stepped("PitchScale", arptables::kScaleCount, 0.0f));
    AddOwnParameter(Continuous("PitchScaleTranspose"));
    AddOwnParameter(Stepped("UserScale", 4096, 0.0f));
    for (std::uint32_t pitchClass = 1; pitchClass <= 12; ++pitchClass)
        AddOwnParameter(WithValue(Stepped(Numbered("UserScaleWeight", pitchClass), 6, 1.0f), 1.0f));
    AddOwnParameter(WithPosition(Continuous("VelocityAmount"), 1.0f));
    AddOwnParameter(Stepped("PolyRhythm", 2, 0.0f));
    AddOwnParameter(Stepped("Realign", 6, 0.0f));
    AddOwnParameter(Continuous("RealignFeedback"));
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        AddOwnParameter(WithPosition(Stepped(Numbered("SeqLength", lane), 16, 1.0f), 1.0f));
    AddOwnParameter(Stepped("Randomize", 2, 0.0f));
    AddOwnParameter(Stepped("Apply", 2, 0.0f));
    AddOwnParameter(Stepped("RandomizeRate", 9, 0.0f));
    AddOwnParameter(Stepped("RandomizeMode", 2, 0.0f));
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        AddOwnParameter(Continuous(Numbered("Random", lane, "_Amount")));
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        AddOwnParameter(WithValue(Stepped(Numbered("ClockDivider", lane), 16, 1.0f), 1.0f));
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        AddOwnParameter(Stepped(Numbered("CurrentStep", lane), 16, 0.0f));
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        AddOwnParameter(Continuous(Numbered("Generate", lane)));

    const auto perStep = [this](auto&& make) {
        for (std::uint32_t step = 1; step <= kStepCount; ++step)
            AddOwnParameter(make(step));
    };
    const auto deviation = [](const char* stem) {
        return [stem](std::uint32_t step) { return WithPosition(Linear(Numbered(stem, step), -1.0f, 1.0f), 0.0f); };
    };
    perStep([](std::uint32_t s) { return Stepped(Numbered("Pitch", s), 12, 0.0f); });
    perStep(deviation("PitchDev"));
    perStep([](std::uint32_t s) { return WithValue(Linear(Numbered("Octave", s), -1.0f, 1.0f), 0.0f); });
    perStep(deviation("OctaveDev"));
    perStep([](std::uint32_t s) { return WithValue(Stepped(Numbered("Velocity", s), 127, 1.0f), 1.0f); });
    perStep(deviation("VelocityDev"));
    perStep([](std::uint32_t s) { return WithPosition(Continuous(Numbered("TrigProba", s)), 1.0f); });
    perStep(deviation("TrigProbaDev"));
    perStep([](std::uint32_t s) {
        return ModuleParam::InitMapped(Numbered("GateLength", s), kExponentialMapping, false, 0.05f, 4.0f, kGateCurve,
                                       0.5f);
    });
    perStep(deviation("GateLengthDev"));
    perStep([](std::uint32_t s) { return Continuous(Numbered("Slide", s)); });
    perStep(deviation("SlideDev"));
    AddOwnParameter(WithValue(Stepped("OctaveRepeat", 4, 1.0f), 1.0f));
    perStep([](std::uint32_t s) { return Continuous(Numbered("ColumnLocked", s)); });
    perStep([](std::uint32_t s) { return WithValue(Continuous(Numbered("Chord", s)), 0.0f); });
    perStep([](std::uint32_t s) { return WithValue(Continuous(Numbered("OnOff", s)), 1.0f); });
    AddOwnParameter(Stepped("CurrentStepIsOn", 2, 0.0f));
    AddOwnParameter(Continuous("StepOnOffRandom"));
    AddOwnParameter(Continuous("ScaleLock"));
    AddOwnParameter(Linear("Spread", 0.0f, 0.6f));
    perStep([](std::uint32_t s) { return Stepped(Numbered("PitchGen", s), 12, 0.0f); });
    AddOwnParameter(Continuous("ClearPitch"));
    AddOwnParameter(Continuous("ClearRandomize"));
    AddOwnParameter(Stepped("SequenceLoading", 2, 0.0f));
    AddOwnParameter(Stepped("RepeatCycles", 7, 0.0f));
}

void ArpSeq::ConfigureClock()
{
    ArpSeqPhaseHelper& clock = Child<0>();
    clock.SetTableParams(arptables::ClockRates(), {});
    clock.SetParameterValue(dsp::IGenerator::kMode, 1.0f);
    clock.SetParameterValue(dsp::IGenerator::kSppHardFollow, 1.0f);
}

void ArpSeq::PrepareImpl(std::uint32_t, float)
{
}

void ArpSeq::ResetImpl(bool)
{
    RestartSequence();
    mFlush = !mHeld.Empty() || !mSounding.Empty() || !mKeysDown.Empty();
    mArrival = 0;
    mIdleOutputsWritten = false;
}

bool ArpSeq::RestsIdle(std::int32_t playing) const
{
    const bool idle = mSounding.Empty() && (mArpSeqMode == kModeOff || mHeld.Empty() || mSequenceDone);
    return idle && mIdleOutputsWritten && !mJustSwitchedOn && !mFlush && !mRestartPending && !mReleasePending &&
           !mPassThroughPending && !mTransposeModulated && static_cast<std::int32_t>(mLastTransport) == playing;
}

bool ArpSeq::ControlPass(const dsp::ProcessContext& context)
{
    const bool resetPass = resetPending;
    if (IsOwnChanged(kSequenceLoading) && !resetPass && OwnOn(kSequenceLoading))
        mLoading = true;
    ApplyModeAndClockParameters();

    for (std::uint32_t k = 0; k < 12; ++k)
    {
        if (!IsOwnChanged(kUserScaleWeight1 + k))
            continue;
        mWeights[k] = static_cast<std::int32_t>(OwnValue(kUserScaleWeight1 + k));
        mWeightsChanged = true;
        mDistributionStale = true;
    }
    if (IsOwnChanged(kPitchScale) || IsOwnChanged(kUserScale))
        ApplyScale();
    else if (mWeightsChanged && mDistributionStale && mQuantizer.degreeCount > 0)
    {
        RebuildDistribution();
        mDistributionStale = false;
    }

    ApplyPatternTriggers(context);
    UpdateStepValues(context);
    ApplyColumnLocks();
    ApplyClockDividers();
    if (IsOwnChanged(kOctaveRepeat))
        RebuildExpandedList();

    if (IsOwnChanged(kSequenceLoading) && !resetPass && !OwnOn(kSequenceLoading))
    {
        // The loaded "Pitch" and "PitchGen" become the pitch lane again.
        mLoading = false;
        mPostLoadPitch = OwnPosition(kRandomAmount1) > 0.0f && OwnValue(kRandomizeRate) == 0.0f;
        for (std::uint32_t s = 0; s < kStepCount; ++s)
        {
            mBase[s] = OwnValue(kPitch1 + s);
            mGenerated[s] = OwnValue(kPitchGen1 + s);
            RecomputePitch(s);
        }
    }
    if (IsOwnChanged(kRepeatCycles))
        mCycleLimit = arptables::CycleLimit(static_cast<std::uint32_t>(OwnValue(kRepeatCycles)));
    return true;
}

bool ArpSeq::AudioPass(const dsp::ProcessContext& context)
{
    // Switch-on and flush: what was passing through or held ends.
    if (mJustSwitchedOn || mFlush)
    {
        for (std::uint32_t i = 0; i < mHeld.Size(); ++i)
            EmitNoteOff(context, mHeld[i], 0);
        if (mFlush)
        {
            mHeld.Clear();
            mKeysDown.Clear();
            mExpanded.Clear();
        }
    }
    mJustSwitchedOn = false;

    HandleIncoming(context);

    if (mRestartPending || mFlush)
    {
        ReleaseSounding(context, 0);
        mRestartPending = false;
    }
    if (mReleasePending)
        ReleaseUnheld(context);
    if (mPassThroughPending && !mFlush)
    {
        for (std::uint32_t i = 0; i < mHeld.Size(); ++i)
            notes::Append(context.midiOut, static_cast<std::uint8_t>(0x90 | (mHeld[i].channel & 0x0F)),
                          mHeld[i].note & 0x7F, mHeld[i].velocity & 0x7F, 0);
    }
    mPassThroughPending = false;
    mFlush = false;

    const bool idle = mSounding.Empty() && (mArpSeqMode == kModeOff || mHeld.Empty() || mSequenceDone);
    if (idle)
    {
        RunIdle(context);
        return true;
    }
    mIdleOutputsWritten = false;

    std::uint32_t firstTick = 0;
    const std::uint32_t ticks = RunClock(context, firstTick);
    bool realigned = false;
    bool startPulse = false;
    if (ticks > 0)
    {
        // Every sounding gate loses one tick, once per block.
        for (std::uint32_t i = 0; i < mSounding.Size(); ++i)
            mSounding[i].fieldB -= 1.0f;
        mTickCount += static_cast<std::int32_t>(ticks);
        const auto cycle = static_cast<std::uint32_t>(OwnValue(mPolyRhythm ? kSeqLength1 + 2 : kSeqLength1));
        if (mTickCount >= static_cast<std::int32_t>(cycle))
        {
            mTickCount -= static_cast<std::int32_t>(cycle);
            ++mCyclesPlayed;
        }
        if (mCyclesPlayed >= mCycleLimit)
            mSequenceDone = true;
        if (!mSequenceDone && mArpSeqMode != kModeOff && !mHeld.Empty())
        {
            realigned = AdvanceLanes(ticks);
            if (mStartPulsePending && mLanes[0].step == 0)
            {
                startPulse = true;
                mStartPulsePending = false;
            }
            AdvanceRandomize(ticks, context);
            const bool fired = DrawTrigger();
            if (mLane4Advanced && fired && mArpSeqMode != kModeOff && !mHeld.Empty())
                StartStepNotes(context, static_cast<std::int32_t>(firstTick));
            mRealignNow = false;
        }
    }
    WriteClockOutputs(realigned || startPulse);
    ExpireGates(context, mClockPhase);
    return true;
}
} // namespace Quilvane::engine
