#include "modsources/IGenerator.h"

#include "modsources/ClockBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
/** The straight, triplet and dotted multipliers, by "RateSyncedType". */
constexpr float kRateTypeMultipliers[3] = {1.0f, 2.0f / 3.0f, 1.5f};
/** The phase a held one-cycle generator rests at, just below its start. */
constexpr double kJustBelowOne = 0.999999;
/** The largest float below 1: written phases never reach 1. */
constexpr float kBelowOne = 0.99999994f;
/** Swing fractions are kept inside (0, 1), where both shares of a pair of
    cycles stay positive and no increment is divided by zero. */
constexpr float kMinSwingFraction = 0.01f;
constexpr float kMaxSwingFraction = 0.99f;

using clockbatch::BatchStep;
using clockbatch::BeatSums;
using clockbatch::BlocksBeforeCycleStart;
using clockbatch::Frac;
using clockbatch::PhaseSums;
using clockbatch::Trunc;

inline double Floor(double v)
{
    const double truncated = Trunc(v);
    return truncated > v ? truncated - 1.0 : truncated;
}

inline float Frac(float v)
{
    return v - static_cast<float>(Trunc(v));
}

/** The phase of a beat count, below beat 0 too (a count-in): what Frac
    gives from 0 on, and one less the distance below the whole number
    under it, never 1, for a negative count. */
inline double BeatPhase(double v)
{
    if (!(v < 0.0))
        return Frac(v);
    const double phase = v - Floor(v);
    return phase < 1.0 ? phase : 0.0;
}

/** Cycles per beat of a synced duration in whole notes, times `scale`. A
    duration that is not positive gives no progress instead of a division by
    zero. */
inline double CyclesPerBeat(float duration, double scale)
{
    return duration > 0.0f ? scale / (4.0 * static_cast<double>(duration)) : 0.0;
}

/** The table holding exactly `table`'s floats (bit for bit), kept for the
    rest of the process: each distinct table once, however many generators
    use it. Takes a lock: not for the audio thread. */
const std::vector<float>* SharedRateTable(const std::vector<float>& table)
{
    // Never freed: generators read the tables in place, and one may still
    // do so after static destruction has begun (an instance held by a static
    // made before the first table, or rendering while the process exits or
    // the library is unloaded). A deque keeps every table where it was made
    // as more are added.
    static auto* const mutex = new std::mutex();
    static auto* const tables = new std::deque<std::vector<float>>();
    const std::lock_guard<std::mutex> lock(*mutex);
    for (const std::vector<float>& kept : *tables)
        if (kept.size() == table.size() &&
            (table.empty() || std::memcmp(kept.data(), table.data(), table.size() * sizeof(float)) == 0))
            return &kept;
    tables->push_back(table);
    tables->back().shrink_to_fit();
    return &tables->back();
}

/** SharedRateTable of the all-rates table built from `source`. */
const std::vector<float>* SharedAllRateTable(const std::vector<float>& source)
{
    std::vector<float> all;
    IGenerator::BuildAllRateTable(source, all);
    return SharedRateTable(all);
}
} // namespace

IGenerator::IGenerator(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       const std::vector<std::string>& extraParameterNames)
    : UnitModule(std::move(moduleName), inputCount, outputCount,
                 static_cast<std::uint32_t>(kBaseParamCount + extraParameterNames.size()))
{
    BuildBase();
    for (const std::string& extra : extraParameterNames)
        AddParameter(ModuleParam::InitContinuous(extra));
}

IGenerator::IGenerator(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                       std::uint32_t parameterCount)
    : UnitModule(std::move(moduleName), inputCount, outputCount,
                 std::max<std::uint32_t>(parameterCount, kBaseParamCount))
{
    BuildBase();
}

IGenerator::~IGenerator() = default;

const std::vector<float>& IGenerator::DefaultSyncedRates()
{
    static const std::vector<float> table = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
    return table;
}

void IGenerator::BuildAllRateTable(const std::vector<float>& source, std::vector<float>& out)
{
    out.clear();
    out.reserve(source.size() * 3);
    for (const float duration : source)
    {
        out.push_back(1.5f * duration);
        out.push_back(duration);
        out.push_back(0.6666667f * duration);
    }
    std::sort(out.begin(), out.end(), std::greater<float>());
}

void IGenerator::BuildBase()
{
    static const std::vector<float>* const defaultSynced = SharedRateTable(DefaultSyncedRates());
    static const std::vector<float>* const defaultAll = SharedAllRateTable(DefaultSyncedRates());
    mSyncedRates = defaultSynced;
    mAllRates = defaultAll;
    // Every generator starts from the same records (the rate tables are the
    // default ones here), made once per process.
    static const std::vector<ModuleParam> base = [](std::uint32_t synced, std::uint32_t all) {
        return std::vector<ModuleParam>{ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f),
                                        ModuleParam::InitContinuous("MidiSync"),
                                        ModuleParam::InitContinuous("RateUnSynced"),
                                        ModuleParam::InitStepped("RateSynced", synced, 0.0f, 1.0f),
                                        ModuleParam::InitStepped("AllRateSynced", all, 0.0f, 1.0f),
                                        ModuleParam::InitStepped("RateSyncedType", 3, 0.0f, 1.0f),
                                        MappedLinear("PhaseInit", 0.0f, 360.0f),
                                        ModuleParam::InitContinuous("KbTracking"),
                                        ModuleParam::InitContinuous("KbTrackingAmount"),
                                        MappedLinear("KbTrackingFreq", 1.0f, 40000.0f),
                                        ModuleParam::InitContinuous("GateIn"),
                                        ModuleParam::InitContinuous("ControlRate"),
                                        ModuleParam::InitContinuous("SppHardFollow"),
                                        MappedLinear("Swing", 50.0f, 75.0f)};
    }(static_cast<std::uint32_t>(mSyncedRates->size()), static_cast<std::uint32_t>(mAllRates->size()));
    for (const ModuleParam& record : base)
        AddParameter(ModuleParam(record));
    SetParameter(kControlRate, 0.0f);
    SetParameter(kKbTracking, 0.0f);
    SetParameter(kSwing, 0.0f);
}

void IGenerator::SetTableParams(const std::vector<float>& table, const std::vector<float>& allRatesSource)
{
    mSyncedRates = SharedRateTable(table);
    SetParamStepped(kRateSynced, static_cast<std::uint32_t>(mSyncedRates->size()), 0.0f, 1.0f);
    mAllRates = SharedAllRateTable(allRatesSource.empty() ? table : allRatesSource);
    SetParamStepped(kAllRateSynced, static_cast<std::uint32_t>(mAllRates->size()), 0.0f, 1.0f);
}

float IGenerator::ProcessControl()
{
    const std::uint32_t index = params[kMidiSync].GetNormalized() > 0.5f ? kRateSynced : kRateUnSynced;
    return params[index].GetNormalized();
}

void IGenerator::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    SettleRest();
    mSampleRate = sampleRate;
    mMaxFrames = maxFrames;
    // Without a sample rate no beat passes (rather than an infinite rate).
    mMinutesPerSample = sampleRate > 0.0f ? 0.016666666666666666 / sampleRate : 0.0;
    mBeatsPerSample = mTempo * mMinutesPerSample;
    const std::size_t quarter = RoundUpToFour(maxFrames);
    ResizeZeroed(mPoints, 4 * quarter);
    float* base = quarter > 0 ? mPoints.data() : nullptr;
    mRate = base;
    mRateHeldCount = 0;
    mPhase = base != nullptr ? base + quarter : nullptr;
    mCycleStart = base != nullptr ? base + 2 * quarter : nullptr;
    mCycleZeroFrom = 0;
    mCycleZeroTo = 0;
    mCycleIndex = base != nullptr ? base + 3 * quarter : nullptr;
    mRowsWritten = false;
    mQuietState = false;
    mPrepared = true;
}

void IGenerator::ResetImpl(bool)
{
    ForgetTransport();
    Restart();
}

void IGenerator::Restart()
{
    SettleRest();
    // Rows no audio pass wrote since they were zeroed stay unwritten: a
    // generator that never plays keeps them out of memory.
    if (mPhase != nullptr && mRowsWritten)
    {
        std::fill(mPhase, mPhase + mMaxFrames, 0.0f);
        std::fill(mCycleIndex, mCycleIndex + mMaxFrames, 0.0f);
    }
    mRowsWritten = false;
    mQuietState = false;
    mCycleCounter = -1.0f;
    mBeatClock = 0.0;
    mReferenceBeat = 0.0;
    mResyncPending = true;
}

float IGenerator::RateTypeMultiplier()
{
    if (!(params[kMidiSync].GetNormalized() > 0.5f))
        return 1.0f;
    const float type = std::trunc(params[kRateSyncedType].GetValue());
    const int index = type >= 2.0f ? 2 : (type >= 1.0f ? 1 : 0);
    return kRateTypeMultipliers[index];
}

float IGenerator::SyncedDuration(float index) const
{
    const std::vector<float>& rates = *mSyncedRates;
    if (rates.empty())
        return 0.0f;
    const std::size_t last = rates.size() - 1;
    const std::size_t entry =
        index >= 1.0f ? std::min(static_cast<std::size_t>(std::min(index, 1.0e9f)), last) : std::size_t{0};
    return mRateTypeMultiplier * rates[entry];
}

void IGenerator::UpdateRate()
{
    mQuietState = false;
    mControlRateValue = mSynced ? SyncedDuration(params[kRateSynced].GetValue()) : params[kRateUnSynced].GetValue();
}

bool IGenerator::ControlPass(const ProcessContext& context)
{
    SettleRest();
    if (context.tempo != mTempo)
    {
        mTempo = context.tempo;
        mBeatsPerSample = mTempo * mMinutesPerSample;
    }
    if (!anyChanged)
        return true;
    mQuietState = false;

    if (changed[kMode])
    {
        mMode = ModeOf(params[kMode].GetValue());
        if (mMode == 2)
            mReferenceBeat = 0.0;
    }

    if (changed[kMidiSync])
    {
        mSynced = params[kMidiSync].GetNormalized() >= 0.5f;
        Restart();
        mRateTypeMultiplier = RateTypeMultiplier();
        UpdateRate();
    }
    else if (changed[kRateUnSynced] || changed[kRateSynced] || changed[kAllRateSynced] || changed[kRateSyncedType])
    {
        if (changed[kRateSyncedType])
            mRateTypeMultiplier = RateTypeMultiplier();
        UpdateRate();
    }

    if (changed[kPhaseInit])
    {
        const float start = params[kPhaseInit].GetValue() * 0.0027777778f;
        const float shift = 1.0f + start - mStartPhase;
        mSyncedPhase = Frac(static_cast<float>(mSyncedPhase) + shift);
        mFreePhase = Frac(static_cast<float>(mFreePhase) + shift);
        mStartPhase = start;
        mStartPhaseD = start;
        mOneMinusStart = 1.0 - static_cast<double>(start);
    }

    if (changed[kGateIn] && params[kGateIn].GetValue() > 0.5f && mMode != 2)
    {
        mOneCycleDone = false;
        Restart();
    }
    if (changed[kControlRate])
        mControlRate = params[kControlRate].GetValue() >= 0.5f;
    if (changed[kSppHardFollow])
        mHardFollow = params[kSppHardFollow].GetValue() >= 0.5f;
    if (changed[kSwing])
    {
        mSwingOn = params[kSwing].GetNormalized() > 0.0f;
        mSwingFraction = std::min(std::max(params[kSwing].GetValue() * 0.01f, kMinSwingFraction), kMaxSwingFraction);
    }
    return true;
}

void IGenerator::FillRateBlock(const ProcessContext& context)
{
    const std::uint32_t count = context.frameCount;
    const bool modulated = (rateModulationMode == kPerBlock || rateModulationMode == kPerPoint) &&
                           context.IsInputLive(rateModulationInput);
    // One rate for the whole block: rows that already hold it stay.
    const auto fillWith = [&](float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (mRateHeldCount >= count && mRateHeld == bits)
            return;
        std::fill(mRate, mRate + count, value);
        mRateHeld = bits;
        mRateHeldCount = count;
    };
    if (!modulated)
    {
        fillWith(mControlRateValue);
        return;
    }
    ModuleParam& rate = params[RateParam()];
    if (rateModulationMode == kPerBlock)
    {
        float value = rate.GetModulatedValue(context, rateModulationInput);
        if (mSynced)
            value = SyncedDuration(value);
        fillWith(value);
        return;
    }
    mRateHeldCount = 0;
    rate.FillModulatedBlock(context, rateModulationInput, mRate);
    // The block form stops at a multiple of four; the last few by value.
    const float* modulation = context.inputs[rateModulationInput];
    const float position = rate.GetNormalized();
    for (std::uint32_t k = count & ~3u; k < count; ++k)
        mRate[k] = rate.ValueOf(std::min(std::max(position + modulation[k], 0.0f), 1.0f));
    if (mSynced)
        for (std::uint32_t k = 0; k < count; ++k)
            mRate[k] = SyncedDuration(mRate[k]);
}

double IGenerator::KeyboardFactor(const ProcessContext& context)
{
    if (!(params[kKbTracking].GetNormalized() > 0.5f))
        return 1.0;
    const float amount =
        (amountModulationMode == kPerBlock ? params[kKbTrackingAmount].GetModulatedValue(context, amountModulationInput)
                                           : params[kKbTrackingAmount].GetValue()) *
        0.01f;
    const float frequency = params[kKbTrackingFreq].GetValue();
    // A note frequency that is not positive has no octave to track.
    if (!(frequency > 0.0f))
        return 1.0;
    double octaves = amount * std::log2(frequency * 0.003822256f);
    if (mSynced)
        octaves = std::round(octaves);
    return std::exp2(octaves);
}

double IGenerator::SwingDivisor(double index) const
{
    const double fraction = mSwingFraction;
    return 2.0 * BeatPhase(index * 0.5) < 1.0 ? 2.0 * fraction : 2.0 - 2.0 * fraction;
}

void IGenerator::Resynchronise(double beatNow, double step, double k, bool playing, bool transportChanged)
{
    const float r0 = mRate[0];
    mPreviousRate = r0;
    const double swingDivisor = mSwingOn ? 0.5 / mSwingFraction : 1.0;
    const bool holding = mMode == 0 && mOneCycleDone;
    const double cyclesPerBeat = CyclesPerBeat(r0, 1.0);
    if (mSynced && !(mMode == 2 && playing))
    {
        mReferenceBeat = mHardFollow && playing ? 0.0 : beatNow;
        mBeatClock = beatNow - k * mBeatsPerSample * step;
        mSyncedPhase =
            holding ? Frac(mStartPhaseD + kJustBelowOne)
                    : static_cast<float>(mStartPhase - swingDivisor * mBeatsPerSample * k * step * cyclesPerBeat);
    }
    else if (mSynced)
    {
        mReferenceBeat = 0.0;
        mBeatClock = beatNow - k * mBeatsPerSample * step;
        mSyncedPhase = BeatPhase(mStartPhase + beatNow * k * cyclesPerBeat) -
                       swingDivisor * mBeatsPerSample * k * step * cyclesPerBeat;
    }
    else if (!playing || mMode != 2 || transportChanged)
    {
        const double increment = mSampleRate > 0.0f ? r0 * swingDivisor * k * step / mSampleRate : 0.0;
        mFreePhase = holding ? Frac(mStartPhaseD + kJustBelowOne) : mStartPhase - increment;
    }
    mResyncPending = false;
}

void IGenerator::SyncedOneCycleStep(std::uint32_t i, double step, double k, float& cycleStart)
{
    const double increment = CyclesPerBeat(mRate[i], step * k) * mBeatsPerSample;
    double p = mSyncedPhase;
    const double shifted = p - mStartPhaseD + 1.0;
    if (Trunc(shifted) != Trunc(shifted + increment))
    {
        cycleStart = 1.0f;
        mCycleCounter += 1.0f;
        mCycleIndex[i] = mCycleCounter;
        if (mCycleCounter > 0.0f)
        {
            mOneCycleDone = true;
            p = Frac(mStartPhaseD + kJustBelowOne);
            cycleStart = 0.0f;
            mCycleIndex[i] = 0.0f;
        }
        else
        {
            p = Frac(p + increment);
        }
    }
    else
    {
        p = Frac(p + increment);
    }
    mSyncedPhase = p;
    mPointPhase = p;
}

void IGenerator::SyncedBeatStep(std::uint32_t i, double beat, double prev, double step, double k, float& cycleStart)
{
    const double cyclesPerBeat = CyclesPerBeat(mRate[i], k);
    double x = (beat - mReferenceBeat) * cyclesPerBeat;
    double xp = (prev - mReferenceBeat) * cyclesPerBeat;
    if (mSwingOn)
    {
        // Each pair of cycles keeps its length; the first takes s2 / 2 of it.
        const double s2 = 2.0 * static_cast<double>(mSwingFraction);
        const auto warp = [s2](double v) {
            const double f = 2.0 * BeatPhase(v / 2.0);
            const double g = f < s2 ? f / s2 : 1.0 + (f - s2) / (2.0 - s2);
            return v - f + g;
        };
        x = warp(x);
        xp = warp(xp);
    }
    const double index = Floor(x);
    mCycleIndex[i] = static_cast<float>(index);
    if (index != Floor(xp))
    {
        cycleStart = 1.0f;
        mSyncedPhase = BeatPhase(x + mStartPhaseD);
        if (index > 0.0)
            mOneCycleDone = true;
    }
    else if (mMode == 2 && mHardFollow)
    {
        mSyncedPhase = BeatPhase(x + mStartPhaseD);
    }
    else
    {
        double increment = CyclesPerBeat(mRate[i], step * k) * mBeatsPerSample;
        if (mSwingOn)
            increment /= SwingDivisor(index);
        mSyncedPhase = Frac(mSyncedPhase + increment);
    }
    mPointPhase = mSyncedPhase;
}

inline void IGenerator::FreeStep(std::uint32_t i, float& cycleStart)
{
    double increment = mPreviousRate * mFreeScale;
    if (mSwingOn)
        increment /= SwingDivisor(mCycleCounter);
    double p = mFreePhase;
    if (Trunc(mOneMinusStart + p) != Trunc(mOneMinusStart + p + increment))
    {
        cycleStart = 1.0f;
        mCycleCounter += 1.0f;
        if (mCycleCounter > 0.0f)
            mOneCycleDone = true;
    }
    if (mMode == 0 && mOneCycleDone)
    {
        p = Frac(mStartPhaseD + kJustBelowOne);
        cycleStart = 0.0f;
    }
    else
    {
        p = Frac(p + increment + 1.0);
    }
    mFreePhase = p;
    mCycleIndex[i] = mCycleCounter;
    mPreviousRate = mRate[i];
    mPointPhase = p;
}

bool IGenerator::AdvancesByArithmetic(std::uint32_t frames) const
{
    // A free clock that runs on (not one held cycle), without swing, whose
    // rows hold one rate for the block and whose increment stays below a
    // cycle per point.
    if (mSynced || mMode == 0 || mSwingOn || mRateHeldCount < frames)
        return false;
    const double increment = static_cast<double>(mRate[0]) * mFreeScale;
    return increment >= 0.0 && increment < 1.0;
}

bool IGenerator::AdvanceFreeClock(std::uint32_t steps)
{
    // The points' cycle starts are the whole numbers crossed by the start-
    // shifted phase on its way, unwrapped.
    const double increment = static_cast<double>(mRate[0]) * mFreeScale;
    const double from = mOneMinusStart + mFreePhase;
    const double distance = increment * static_cast<double>(steps);
    const double crossed = Floor(from + distance) - Floor(from);
    mFreePhase = Frac(mFreePhase + distance);
    mPointPhase = mFreePhase;
    mPreviousRate = mRate[0];
    if (!(crossed > 0.0))
        return false;
    mCycleCounter += static_cast<float>(crossed);
    if (mCycleCounter > 0.0f)
        mOneCycleDone = true;
    return true;
}

bool IGenerator::QuietStateHolds()
{
    if (mRate == nullptr || mResyncPending || mSynced || mSwingOn || params[kKbTracking].GetNormalized() > 0.5f)
        return false;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &mControlRateValue, sizeof bits);
    return mRateHeld == bits;
}

template <bool kResting>
inline bool IGenerator::RunQuietBlock(const ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mMaxFrames);
    // A transport that keeps playing only moves the song position on; a
    // start, a stop, a stopped position moved or one moved back take the
    // full pass.
    const bool playing = context.playing != 0;
    const float position = context.songPosition;
    if (!mQuietState || resetPending || anyChanged || frames == 0 || playing != mLastPlaying ||
        (playing ? !(position >= mLastSongPosition) : position != mLastSongPosition) || context.tempo != mTempo)
        return false;
    const std::uint32_t points = mControlRate ? 1 : frames;
    if (mCycleZeroFrom > points || mCycleZeroTo < frames)
        return false;
    // The rows hold the rate FillRateBlock would write again.
    if ((rateModulationMode == kPerBlock || rateModulationMode == kPerPoint) &&
        context.IsInputLive(rateModulationInput))
        return false;
    if (mRateHeldCount < frames)
        return false;
    const bool skip = mOutputsUnread && points > 1 && CanSkipPoints() && AdvancesByArithmetic(frames);
    if (points > 1 && !skip)
        return false;
    if (kResting)
        mRestSkip = skip;
    return StepQuietBlock<kResting>(context, frames, points, skip);
}

template <bool kResting>
inline bool IGenerator::StepQuietBlock(const ProcessContext& context, std::uint32_t frames, std::uint32_t points,
                                       bool skip)
{
    const bool playing = context.playing != 0;
    const float position = context.songPosition;
    mOutputsUnread = false;
    mRowsWritten = true;

    // As AudioPass: keyboard factor 1, no transport change, free steps.
    if (position != mLastSongPosition)
        mLastSongPosition = position;
    const double step = static_cast<double>(frames / points);
    const double beatNow = playing ? static_cast<double>(mLastSongPosition) : mBeatClock + step * mBeatsPerSample;
    const double k = 1.0;
    mFreeScale = mSampleRate > 0.0f ? step * k / mSampleRate : 0.0;
    // A finished one-cycle clock holds its phase.
    float cycleStart = 0.0f;
    if (mMode == 0 && mOneCycleDone)
    {
        mPointPhase = mFreePhase;
        mCycleIndex[0] = 0.0f;
    }
    else
    {
        FreeStep(0, cycleStart);
    }
    mCycleStart[0] = cycleStart;
    mPhase[0] = std::min(std::max(static_cast<float>(mPointPhase), 0.0f), kBelowOne);
    mCycleZeroFrom = std::max(mCycleZeroFrom, points);
    if (skip)
    {
        if (AdvanceFreeClock(points - 1))
            mCycleStart[0] = 1.0f;
        mBeatClock = beatNow + (points - 1) * mBeatsPerSample;
    }
    else
    {
        mBeatClock = beatNow;
    }
    ++mQuietBlocks;
    // Resting, the point is left out where it leaves nothing behind.
    if (kResting && !PointKeepsState(context, mCycleStart[0]))
        return true;
    // The one-point context, copied whole rather than field by field.
    ProcessContext point = context;
    point.frameCount = 1;
    Generate(point);
    return true;
}

bool IGenerator::RunRestingBlock(const ProcessContext& context)
{
    SettleRest();
    // The quiet form refuses a block with a change or reset pending or a new
    // tempo: the control pass and the flags' clearing then have nothing to do.
    if (!mOutputsUnread)
        return false;
    if (!RunQuietBlock<true>(context))
        return false;
    ++mRestingBlocks;
    return true;
}

void IGenerator::RepeatRestingBlockInFull(const ProcessContext& context)
{
    SettleRest();
    if (StartBatch(context))
        return;
    const std::uint32_t frames = std::min(context.frameCount, mMaxFrames);
    mRepeatingRest = true;
    StepQuietBlock<true>(context, frames, mControlRate ? 1 : frames, mRestSkip);
    mRepeatingRest = false;
    ++mRestingBlocks;
}

bool IGenerator::StartBatch(const ProcessContext& context)
{
    // A free control-rate clock, stopped, that runs on at its held rate:
    // the quiet form's block then moves the phase and beat by one sum each
    // and leaves the rest as the block before left it, but at a cycle start.
    // A finished one-cycle clock holds its phase, and its block reads no
    // rate: only its beat moves.
    const std::uint32_t frames = std::min(context.frameCount, mMaxFrames);
    const bool held = mMode == 0 && mOneCycleDone;
    if (!mControlRate || mRestSkip || mSynced || mSwingOn || context.playing != 0 || frames == 0 ||
        (!held && std::memcmp(&mPreviousRate, &mRate[0], sizeof(float)) != 0) || !RestAnswerStands() ||
        PointKeepsState(context, 0.0f))
        return false;
    // As StepQuietBlock: one point of `frames` frames, keyboard factor 1.
    const double step = static_cast<double>(frames);
    const double k = 1.0;
    mFreeScale = mSampleRate > 0.0f ? step * k / mSampleRate : 0.0;
    mBatchIncrement = mPreviousRate * mFreeScale;
    mBatchBeats = step * mBeatsPerSample;
    mBatchHeld = held;
    // The blocks before the next cycle start; a held phase never reaches one.
    double p = mFreePhase;
    double beat = mBeatClock;
    std::uint32_t blocks = 0;
    if (held)
    {
        beat = BeatSums(beat, mBatchBeats, kBatchBlocks);
        blocks = kBatchBlocks;
    }
    // The blocks that cannot reach a cycle start or the phase's wrap are
    // summed without the test: the test holds for each of them, and each
    // sum stays in [1, 2), where Frac takes exactly 1 off. Both sums go by
    // whole runs, to the bit as block by block.
    const std::uint32_t plain = held ? 0 : BlocksBeforeCycleStart(p, mBatchIncrement, mOneMinusStart, kBatchBlocks);
    if (plain > 0)
    {
        p = PhaseSums(p, mBatchIncrement, plain);
        beat = BeatSums(beat, mBatchBeats, plain);
        blocks = plain;
    }
    while (blocks < kBatchBlocks && Trunc(mOneMinusStart + p) == Trunc(mOneMinusStart + p + mBatchIncrement))
    {
        BatchStep(p, beat, mBatchIncrement, mBatchBeats);
        ++blocks;
    }
    if (blocks == 0)
        return false;
    mBatchLength = blocks;
    mBatchPlain = plain;
    mBatchTaken = 1;
    mBatchFrames = context.frameCount;
    mBatchPosition = context.songPosition;
    mBatchPhase = p;
    mBatchBeat = beat;
    return true;
}

void IGenerator::SumBatch(std::uint32_t blocks, double& phase, double& beat) const
{
    // The same sums as StartBatch's from the same start: by runs where it
    // summed by runs (BatchStep's Frac takes exactly 1 off there), then
    // block by block.
    double p = mFreePhase;
    double b = mBeatClock;
    if (mBatchHeld)
    {
        b = BeatSums(b, mBatchBeats, blocks);
    }
    else
    {
        const std::uint32_t plain = std::min(blocks, mBatchPlain);
        p = PhaseSums(p, mBatchIncrement, plain);
        b = BeatSums(b, mBatchBeats, plain);
        for (std::uint32_t i = plain; i < blocks; ++i)
            BatchStep(p, b, mBatchIncrement, mBatchBeats);
    }
    phase = p;
    beat = b;
}

void IGenerator::StoreBatch()
{
    double p = mBatchPhase;
    double beat = mBatchBeat;
    if (mBatchTaken != mBatchLength)
        SumBatch(mBatchTaken, p, beat);
    // What each block's FreeStep and StepQuietBlock left: no cycle start
    // (a finished clock's phase held, its cycle index 0).
    mFreePhase = p;
    mPointPhase = p;
    mCycleIndex[0] = mBatchHeld ? 0.0f : mCycleCounter;
    mCycleStart[0] = 0.0f;
    mPhase[0] = std::min(std::max(static_cast<float>(p), 0.0f), kBelowOne);
    mBeatClock = beat;
    mQuietBlocks += mBatchTaken;
    mRestingBlocks += mBatchTaken;
    const std::uint32_t leftOut = mBatchTaken - 1;
    mBatchTaken = 0;
    mBatchLength = 0;
    TakeLeftOutPoints(leftOut);
}

bool IGenerator::AudioPass(const ProcessContext& context)
{
    SettleRest();
    if (RunQuietBlock(context))
        return true;
    // Never more points than the buffers were prepared for.
    const std::uint32_t frames = std::min(context.frameCount, mMaxFrames);
    if (frames == 0 || mRate == nullptr)
        return true;
    mRowsWritten = true;
    const std::uint32_t points = mControlRate ? 1 : frames;
    // The point loop writes the first `points` cycle starts; the rest are
    // zero, and stay so from one block to the next.
    if (mCycleZeroFrom > points || mCycleZeroTo < frames)
    {
        std::fill(mCycleStart + points, mCycleStart + frames, 0.0f);
        mCycleZeroFrom = points;
        mCycleZeroTo = frames;
    }

    const bool playing = context.playing != 0;
    const bool transportChanged = playing != mLastPlaying;
    if (transportChanged)
    {
        mLastPlaying = playing;
        if (playing && mMode == 2)
            Restart();
    }

    FillRateBlock(context.WithFrames(frames));

    const float position = context.songPosition;
    const float last = mLastSongPosition;
    if (position != last)
    {
        if (position < last && (!transportChanged || !playing) && (mMode != 2 || playing))
        {
            const float jump = (last - position) + static_cast<float>(mBeatsPerSample * frames);
            mBeatClock -= jump;
            if (mMode != 2)
                mReferenceBeat -= jump;
        }
        // Kept as given: a count-in's positions below beat 0 move on as any
        // playing transport's do.
        mLastSongPosition = position;
    }

    const double step = static_cast<double>(frames / points);
    const double songBeat = mLastSongPosition;
    const double stepBeats = step * mBeatsPerSample;
    if (transportChanged && mMode != 2)
    {
        if (playing)
            mReferenceBeat = mReferenceBeat + songBeat - (mBeatClock + stepBeats);
        mBeatClock = songBeat - stepBeats;
    }
    const double beatNow = playing ? songBeat : mBeatClock + stepBeats;
    const double k = KeyboardFactor(context);
    if (mResyncPending)
        Resynchronise(beatNow, step, k, playing, transportChanged);
    // Cycles per point of a free rate of 1 Hz (none without a sample rate).
    mFreeScale = mSampleRate > 0.0f ? step * k / mSampleRate : 0.0;

    // Unread outputs: the first point as ever, the others by arithmetic.
    const bool skip = mOutputsUnread && points > 1 && CanSkipPoints() && AdvancesByArithmetic(frames);
    mOutputsUnread = false;
    const std::uint32_t stepped = skip ? 1 : points;

    double prev = mBeatClock;
    double beat = beatNow;
    for (std::uint32_t i = 0; i < stepped; ++i)
    {
        beat = beatNow + i * mBeatsPerSample;
        float cycleStart = 0.0f;
        if (mMode == 0 && mOneCycleDone)
        {
            mPointPhase = mSynced ? mSyncedPhase : mFreePhase;
            mCycleIndex[i] = 0.0f;
        }
        else if (mSynced && mMode == 0)
        {
            SyncedOneCycleStep(i, step, k, cycleStart);
        }
        else if (mSynced)
        {
            SyncedBeatStep(i, beat, prev, step, k, cycleStart);
        }
        else
        {
            FreeStep(i, cycleStart);
        }
        mCycleStart[i] = cycleStart;
        mPhase[i] = std::min(std::max(static_cast<float>(mPointPhase), 0.0f), kBelowOne);
        prev = beat;
    }
    // The points' rows past the first keep what they held: nothing reads them.
    mCycleZeroFrom = std::max(mCycleZeroFrom, points);
    if (skip)
    {
        if (AdvanceFreeClock(points - 1))
            mCycleStart[0] = 1.0f;
        mBeatClock = beatNow + (points - 1) * mBeatsPerSample;
        Generate(context.WithFrames(1));
        mQuietState = QuietStateHolds();
        return true;
    }
    mBeatClock = beat;

    Generate(context.WithFrames(points));
    mQuietState = QuietStateHolds();
    return true;
}
} // namespace Quilvane::dsp
