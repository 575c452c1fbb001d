#include "effects/Delay.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
constexpr double kFilterAlpha = 0.70710355;
constexpr float kMaxSyncedSeconds = 4.0f;

std::vector<ModuleParam> DelayParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Mapped("DelayTimeMs", kExponentialMapping, 2.0f, 2000.0f, 3.0f));
    p.push_back(Linear("Feedback", 0.0f, 1.0f));
    p.push_back(Linear("Wet", 0.0f, 1.0f));
    p.push_back(Mapped("HPFreq", kExponentialMapping, 20.0f, 10000.0f, 6.0f));
    p.push_back(Mapped("LPFreq", kExponentialMapping, 250.0f, 20000.0f, 6.0f));
    p.push_back(Linear("StereoWidth", 0.0f, 0.2f));
    p.push_back(Linear("StereoWidthPP", 0.0f, 1.0f));
    p.push_back(Stepped("StereoMode", 2));
    p.push_back(Stepped("MidiSync", 2));
    p.push_back(Stepped("RateSyncedType", 3));
    p.push_back(Stepped("DelayTimeSynced", 9));
    p.push_back(Mapped("DelayFineMs", kBipolarPolynomialMapping, -50.0f, 50.0f, 3.0f));
    p.push_back(Linear("VibratoMaxAmount", 0.0f, 100.0f));
    return p;
}

/** Reads a line at a delay, whole-sample or interpolated. */
inline float ReadAt(const DelayLine& line, float delay, bool interpolate)
{
    const std::int32_t whole = static_cast<std::int32_t>(delay);
    return interpolate ? line.ReadInterpolated(whole, delay - static_cast<float>(whole)) : line.Read(whole);
}
} // namespace

Delay::Delay(std::string moduleName) : UnitModule(std::move(moduleName), 10, 2, DelayParams())
{
    SetParameterValue(kDelayFineMs, 0.0f);
    SetParameterValue(kVibratoMaxAmount, 100.0f);
}

float Delay::SyncedSeconds(std::int32_t index, std::int32_t type, float tempo)
{
    const float multiplier = type == 2 ? 1.5f : (type == 1 ? 2.0f / 3.0f : 1.0f);
    const float wholeNote = 240.0f / tempo;
    index = std::clamp(index, 0, 8);
    float seconds = fx::kEchoSyncNotes[index] * wholeNote * multiplier;
    if (seconds > kMaxSyncedSeconds)
    {
        // The longest note of the table that still fits strictly under 4 s.
        seconds = 0.0f;
        for (float note : fx::kEchoSyncNotes)
        {
            const float candidate = note * wholeNote * multiplier;
            if (candidate > 0.0f && candidate < kMaxSyncedSeconds)
                seconds = std::max(seconds, candidate);
        }
    }
    return seconds;
}

void Delay::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mSamplesPerMs = sampleRate * 0.001f;
    mMaxBlock = maxFrames;

    const float longestMs = params[kDelayTimeMs].Mapping().GetMaximum();
    const float maxSeconds = longestMs >= 4000.0f ? longestMs / 1000.0f : 4.0f;
    mMaxDelay = std::trunc(maxSeconds * sampleRate);
    mMaxRightDelay = std::trunc(mMaxDelay * (1.0f + params[kStereoWidth].Mapping().GetMaximum()));
    mLeft.Resize(static_cast<std::int32_t>(mMaxDelay) + 5);
    mRight.Resize(static_cast<std::int32_t>(mMaxRightDelay) + 5);

    mMinDelay = std::trunc(params[kDelayTimeMs].Mapping().GetMinimum() * sampleRate * 0.001f);
    if (mMinDelay < 3.0f)
        mMinDelay = 2.0f;

    fx::SetUpSmoother(mDelaySmoother, 0.2, sampleRate);
    fx::SetUpSmoother(mWidthSmoother, 0.2, sampleRate);
    fx::SetUpSmoother(mWetSmoother, 0.002, sampleRate, maxFrames);
    fx::SetUpSmoother(mPingPongSmoother, 0.002, sampleRate, maxFrames);
    const auto span = [&](std::uint32_t i) {
        return params[i].Mapping().GetMaximum() - params[i].Mapping().GetMinimum();
    };
    fx::SetUpSlew(mHighSlew, 0.004f, span(kHPFreq), sampleRate, maxFrames);
    fx::SetUpSlew(mLowSlew, 0.004f, span(kLPFreq), sampleRate, maxFrames);

    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(5) * mRowSize);
    UpdateHighPass();
    UpdateLowPass();
}

void Delay::UpdateHighPass()
{
    mHighPass.SetHighPass(mHighCutoff, mSampleRate, kFilterAlpha);
}

void Delay::UpdateLowPass()
{
    mLowPass.SetLowPass(mLowCutoff, mSampleRate, kFilterAlpha);
}

void Delay::ResetImpl(bool)
{
    mLeft.Clear();
    mRight.Clear();
    mWidthSmoother.Reset(GetParameterValue(kStereoWidth));
    mWetSmoother.Reset(2.0f * GetParameterValue(kWet));
    mPingPongSmoother.Reset(GetParameterValue(kStereoWidthPP));
    mHighCutoff = GetParameterValue(kHPFreq);
    mLowCutoff = GetParameterValue(kLPFreq);
    mHighSlew.Reset(mHighCutoff);
    mLowSlew.Reset(mLowCutoff);
    UpdateHighPass();
    UpdateLowPass();
    for (int c = 0; c < 2; ++c)
    {
        mHighState[c].Clear();
        mLowState[c].Clear();
    }
    mResting = false;
    mRestCheckWait = 0;
}

bool Delay::ControlPass(const ProcessContext& context)
{
    mTempo = context.tempo;
    if (anyChanged)
    {
        if (changed[kStereoMode])
            mStereo = GetParameterValue(kStereoMode) < 0.5f;
        if (changed[kHPFreq])
        {
            mHighCutoff = GetParameterValue(kHPFreq);
            UpdateHighPass();
        }
        if (changed[kLPFreq])
        {
            mLowCutoff = GetParameterValue(kLPFreq);
            UpdateLowPass();
        }
        if (changed[kMidiSync])
            mSynced = GetParameterValue(kMidiSync) >= 0.5f;
        if (changed[kRateSyncedType])
            mSyncedType = static_cast<std::int32_t>(GetParameterValue(kRateSyncedType));
        if (changed[kVibratoMaxAmount])
            mVibratoDepthMs = GetParameterValue(kVibratoMaxAmount);
    }
    if (resetPending)
    {
        // Start at the requested time rather than gliding from zero.
        ProcessContext unmodulated = context;
        unmodulated.inputCount = 0;
        mDelaySmoother.Reset(BaseDelaySamples(unmodulated));
    }
    return true;
}

float Delay::BaseDelaySamples(const ProcessContext& context)
{
    if (mSynced)
    {
        const float index = params[kDelayTimeSynced].GetModulatedValue(context, 3);
        const float seconds = SyncedSeconds(static_cast<std::int32_t>(index), mSyncedType, mTempo);
        return std::max(seconds, 0.0001f) * mSampleRate;
    }
    return params[kDelayTimeMs].GetModulatedValue(context, 3) * mSampleRate * 0.001f;
}

Delay::WorkRows Delay::Rows()
{
    WorkRows rows;
    rows.wet = mWork.data();
    rows.dry = rows.wet + mRowSize;
    rows.delay = rows.dry + mRowSize;
    rows.width = rows.delay + mRowSize;
    rows.pingPong = rows.width + mRowSize;
    return rows;
}

bool Delay::RetargetDelayTime(const ProcessContext& context)
{
    float delay = BaseDelaySamples(context);
    delay += params[kDelayFineMs].GetModulatedValue(context, 8) * mSamplesPerMs;
    const bool vibrato = context.inputCount >= 10 && context.IsInputLive(9);
    if (vibrato)
        delay += mVibratoDepthMs * mSamplesPerMs * context.inputs[9][0];
    delay = std::clamp(delay, mMinDelay, mMaxDelay);
    fx::Retarget(mDelaySmoother, delay);
    return vibrato;
}

void Delay::RetargetStereoSpread(const ProcessContext& context)
{
    const float widthTarget = mStereo ? params[kStereoWidth].GetModulatedValue(context, 7)
                                      : params[kStereoWidthPP].GetModulatedValue(context, 7);
    if (mStereo)
        fx::Retarget(mWidthSmoother, widthTarget);
    else
        fx::Retarget(mPingPongSmoother, widthTarget);
}

void Delay::RetargetMix(const ProcessContext& context)
{
    // The smoother holds twice Wet so that 0.5 keeps both at unity.
    fx::Retarget(mWetSmoother, 2.0f * params[kWet].GetModulatedValue(context, 2));
}

bool Delay::RestsSettled(const ProcessContext& context) const
{
    return mResting && !resetPending && !anyChanged && context.tempo == mTempo && RowsSettled() &&
           mHighSlew.mCurrent == mHighSlew.mTarget && mHighCutoff == mHighSlew.mCurrent &&
           mLowSlew.mCurrent == mLowSlew.mTarget && mLowCutoff == mLowSlew.mCurrent;
}

bool Delay::RowsSettled() const
{
    return fx::IsSettled(mDelaySmoother) && fx::IsSettled(mWetSmoother) &&
           (mStereo ? fx::IsSettled(mWidthSmoother) : fx::IsSettled(mPingPongSmoother));
}

void Delay::FillRows(const WorkRows& rows, std::uint32_t m)
{
    fx::FillSmoothed(mDelaySmoother, rows.delay, m);
    if (mStereo)
    {
        fx::FillSmoothed(mWidthSmoother, rows.width, m);
    }
    else
    {
        std::fill(rows.width, rows.width + m, 0.0f);
        mPingPongSmoother.Process(rows.pingPong, m);
    }
    mWetSmoother.Process(rows.wet, m);
    for (std::uint32_t k = 0; k < m; ++k)
    {
        const float w = rows.wet[k];
        rows.dry[k] = std::min(std::max(2.0f - w, 0.0f), 1.0f);
        rows.wet[k] = std::min(std::max(w, 0.0f), 1.0f);
    }
}

bool Delay::ReadsBetweenSamples(const ProcessContext& context, bool vibrato) const
{
    return mDelaySmoother.mCurrent != mDelaySmoother.mTarget || mWidthSmoother.mCurrent != mWidthSmoother.mTarget ||
           vibrato || context.IsInputLive(3) || (mStereo && context.inputCount > 7 && context.IsInputLive(7));
}

void Delay::UpdateFeedbackAndFilters(const ProcessContext& context)
{
    mFeedbackGain = params[kFeedback].GetModulatedValue(context, 4);
    mHighSlew.SetTarget(params[kHPFreq].GetModulatedValue(context, 5));
    mLowSlew.SetTarget(params[kLPFreq].GetModulatedValue(context, 6));
    if (mHighSlew.Next() != mHighCutoff)
    {
        mHighCutoff = mHighSlew.mCurrent;
        UpdateHighPass();
    }
    if (mLowSlew.Next() != mLowCutoff)
    {
        mLowCutoff = mLowSlew.mCurrent;
        UpdateLowPass();
    }
}

void Delay::RunEchoLoop(const ProcessContext& context, const WorkRows& rows, std::uint32_t m, bool interpolate)
{
    const float* inL = context.Input(0);
    const float* inR = context.Input(1);
    float* outL = context.Output(0);
    float* outR = context.Output(1);
    const float fb = mFeedbackGain;
    // The right line carries the left echo in ping-pong mode, so it is read
    // there even when the source is mono.
    const bool readRight = inR != nullptr || !mStereo;
    for (std::uint32_t k = 0; k < m; ++k)
    {
        const float d = rows.delay[k];
        const float l = inL != nullptr ? inL[k] : 0.0f;
        const float r = inR != nullptr ? inR[k] : 0.0f;
        const float dL = ReadAt(mLeft, d, interpolate);
        const float dR = readRight ? ReadAt(mRight, (1.0f + rows.width[k]) * d, interpolate) : 0.0f;
        const float yL = mLowState[0].Process(mLowPass, mHighState[0].Process(mHighPass, dL));
        const float yR = mLowState[1].Process(mLowPass, mHighState[1].Process(mHighPass, dR));
        float wetL;
        float wetR;
        if (mStereo)
        {
            mLeft.Write(fb * yL + l);
            mRight.Write(fb * yR + r);
            wetL = yL;
            wetR = yR;
        }
        else
        {
            mRight.Write(yL);
            mLeft.Write((l + r) * 0.5f + fb * dR);
            const float p = rows.pingPong[k];
            const float mid = (yL + dR) * 0.5f;
            wetL = p * yL + (1.0f - p) * mid;
            wetR = p * dR + (1.0f - p) * mid;
        }
        if (outL != nullptr)
            outL[k] = rows.dry[k] * l + rows.wet[k] * wetL;
        if (outR != nullptr)
            outR[k] = rows.dry[k] * r + rows.wet[k] * wetR;
    }
}

bool Delay::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t m = context.frameCount;
    const WorkRows rows = Rows();
    const bool vibrato = RetargetDelayTime(context);
    RetargetStereoSpread(context);
    RetargetMix(context);
    const bool silentIn = fx::IsSilentBlock(context.Input(0), m) && fx::IsSilentBlock(context.Input(1), m);
    // A resting echo reads no row: settled rows need not be written.
    if (!(mResting && silentIn && RowsSettled()))
        FillRows(rows, m);
    const bool interpolate = ReadsBetweenSamples(context, vibrato);
    UpdateFeedbackAndFilters(context);
    if (mResting && silentIn)
    {
        // Nothing in the lines, the filters or the input: the output is exact silence.
        for (std::uint32_t c = 0; c < 2; ++c)
            if (float* out = context.Output(c))
                std::fill(out, out + m, 0.0f);
        return true;
    }
    mResting = false;
    RunEchoLoop(context, rows, m, interpolate);
    if (silentIn)
        CheckForRest(context, m);
    return true;
}

void Delay::CheckForRest(const ProcessContext& context, std::uint32_t m)
{
    if (mRestCheckWait > 0)
    {
        --mRestCheckWait;
        return;
    }
    if (!fx::IsSilentBlock(context.Output(0), m, fx::kRestLevel) ||
        !fx::IsSilentBlock(context.Output(1), m, fx::kRestLevel))
        return;
    mResting = mLeft.IsSilent(fx::kRestLevel) && mRight.IsSilent(fx::kRestLevel);
    for (int c = 0; c < 2; ++c)
        mResting = mResting && mHighState[c].IsAtRest(fx::kRestLevel) && mLowState[c].IsAtRest(fx::kRestLevel);
    if (!mResting)
    {
        mRestCheckWait = fx::kRestCheckInterval;
        return;
    }
    // The rest of the tail lies below the rest level: it goes.
    mLeft.Clear();
    mRight.Clear();
    for (int c = 0; c < 2; ++c)
    {
        mHighState[c].Clear();
        mLowState[c].Clear();
    }
}
} // namespace Quilvane::dsp
