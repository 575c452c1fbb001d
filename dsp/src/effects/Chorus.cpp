#include "effects/Chorus.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> ChorusParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Linear("DryWet", 0.0f, 1.0f));
    p.push_back(Linear("Delay", 0.6f, 20.0f));
    p.push_back(Linear("Depth", 0.0f, 10.0f));
    p.push_back(Mapped("Freq", kExponentialMapping, 0.1f, 5.0f, 1.0f));
    p.push_back(Linear("Feedback", 0.0f, 0.9f));
    p.push_back(Stepped("FBPolarity", 2));
    p.push_back(Stepped("StereoMode", 2));
    p.push_back(Stepped("Voices", 3, 1.0f, 1.0f));
    p.push_back(Stepped("LFOShape", 2));
    p.push_back(Stepped("MidiSync", 2));
    p.push_back(Stepped("RateSyncedType", 3));
    p.push_back(Stepped("RateSynced", std::uint32_t(IGenerator::DefaultSyncedRates().size())));
    p.push_back(Linear("LPFfc", 20.0f, 20000.0f));
    p.push_back(Linear("HPFfc", 20.0f, 10000.0f));
    p.push_back(Stepped("LPFOn", 2));
    p.push_back(Stepped("HPFOn", 2));
    return p;
}

float Span(const ModuleParam& p)
{
    return p.Mapping().GetMaximum() - p.Mapping().GetMinimum();
}
} // namespace

Chorus::Chorus(std::string moduleName) : UnitModule(std::move(moduleName), 5, 2, ChorusParams())
{
    for (LFO& lfo : mLFOs)
    {
        lfo.SetParameter(IGenerator::kGateIn, 1.0f);
        lfo.SetParameter(LFO::kStereo, 0.0f);
        lfo.SetParameter(IGenerator::kControlRate, 1.0f);
    }
    SetParameterValue(kDryWet, 0.5f);
    SetParameterValue(kDelay, 5.0f);
    SetParameterValue(kDepth, 2.2f);
    SetParameterValue(kFreq, 0.99f);
    SetParameterValue(kFeedback, 0.0f);
    SetParameterValue(kVoices, 1.0f);
    SetParameterValue(kLFOShape, 0.0f);
    SetParameter(kMidiSync, 0.0f);
    SetParameter(kFBPolarity, 0.0f);
    // Both cut filters start open, so that switching one on is heard as a
    // gentle cut from the edge of the band, not as the whole band gone.
    SetParameterValue(kLPFfc, 20000.0f);
    SetParameterValue(kHPFfc, 20.0f);
}

void Chorus::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mDelayMax = params[kDelay].Mapping().GetMaximum();
    mDepthMax = params[kDepth].Mapping().GetMaximum();
    mFreqMin = params[kFreq].Mapping().GetMinimum();
    mFreqMax = params[kFreq].Mapping().GetMaximum();

    for (LFO& lfo : mLFOs)
    {
        lfo.Prepare(maxFrames, sampleRate);
        lfo.SetParamMapping(IGenerator::kRateUnSynced, fx::kExponentialMapping, false, mFreqMin, mFreqMax, 1.0f, 0.5f);
        lfo.SetParameterValue(LFO::kStereoSpread, 90.0f);
    }

    const std::int32_t longest = static_cast<std::int32_t>(std::ceil((mDelayMax + mDepthMax) * 0.001f * sampleRate));
    const std::int32_t step = static_cast<std::int32_t>(std::ceil(0.005f * sampleRate));
    for (std::uint32_t k = 0; k < kMaxVoices; ++k)
    {
        mVoiceOffset[k] = std::int32_t(k) * step;
        for (DelayLine& line : mLines[k])
            line.Resize(longest + 5 + mVoiceOffset[k]);
    }

    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(12) * mRowSize);

    fx::SetUpSmoother(mDryWetSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mDelaySmoother, 0.2, sampleRate);
    fx::SetUpSmoother(mDepthSmoother, 0.2, sampleRate);
    fx::SetUpSmoother(mFeedbackSmoother, 0.01, sampleRate);
    for (auto& voice : mLFOSmoothers)
        for (SmootherInterpLPF& smoother : voice)
            fx::SetUpSmoother(smoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSlew(mLowSlew, 0.1f, Span(params[kLPFfc]), sampleRate, maxFrames);
    fx::SetUpSlew(mHighSlew, 0.1f, Span(params[kHPFfc]), sampleRate, maxFrames);
}

void Chorus::DelayAndDepth(float& delay, float& depth)
{
    delay = std::max(GetParameterValue(kDelay) * mSampleRate * 0.001f, 2.0f);
    depth = std::clamp(GetParameterValue(kDepth) * mSampleRate * 0.001f, 0.0f, delay - 2.0f);
}

void Chorus::UpdateLowPass()
{
    const double g = std::tan(double(fx::kPi) * mLowCutoff / mSampleRate);
    mLow[0] = mLow[1] = static_cast<float>(g / (1.0 + g));
    mLow[2] = static_cast<float>((g - 1.0) / (g + 1.0));
}

void Chorus::UpdateHighPass()
{
    // No pre-warping on this filter.
    const double k = mSampleRate / (double(fx::kPi) * mHighCutoff);
    mHigh[0] = static_cast<float>(k / (k + 1.0));
    mHigh[1] = -mHigh[0];
    mHigh[2] = static_cast<float>((1.0 - k) / (k + 1.0));
}

void Chorus::ResetImpl(bool hard)
{
    mResting = false;
    mRestCheckWait = 0;
    ClearTail();
    for (std::uint32_t k = 0; k < kMaxVoices; ++k)
        mLFOs[k].Reset(hard);
    mDryWetSmoother.Reset(GetParameterValue(kDryWet));
    float delay = 0.0f;
    float depth = 0.0f;
    DelayAndDepth(delay, depth);
    mDelaySmoother.Reset(delay);
    mDepthSmoother.Reset(depth);
    mLowCutoff = GetParameterValue(kLPFfc);
    mHighCutoff = GetParameterValue(kHPFfc);
    mLowSlew.Reset(mLowCutoff);
    mHighSlew.Reset(mHighCutoff);
    UpdateLowPass();
    UpdateHighPass();
    const float feedback = GetParameterValue(kFeedback);
    mFeedbackSmoother.Reset(GetParameterValue(kFBPolarity) < 0.5f ? feedback : -feedback);
    mGainsValid = false;
}

bool Chorus::ControlPass(const ProcessContext&)
{
    if (anyChanged)
    {
        if (changed[kDelay] || changed[kDepth])
        {
            const float requestedDepth = GetParameterValue(kDepth) * mSampleRate * 0.001f;
            float delay = 0.0f;
            float depth = 0.0f;
            DelayAndDepth(delay, depth);
            if (changed[kDelay])
                fx::Retarget(mDelaySmoother, delay);
            if (changed[kDepth] || depth != requestedDepth)
                fx::Retarget(mDepthSmoother, depth);
        }
        if (changed[kFreq])
            mFreq = GetParameterValue(kFreq);
        if (changed[kVoices])
        {
            // A wrapper may offer more voices than there are voice slots.
            const float requested = GetParameterValue(kVoices);
            mVoiceCount = static_cast<std::uint32_t>(std::clamp(requested, 1.0f, float(kMaxVoices)));
            mInvVoices = 1.0f / float(mVoiceCount);
            mInvSqrtVoices = std::sqrt(mInvVoices);
            for (std::uint32_t k = 0; k < mVoiceCount; ++k)
            {
                mLFOs[k].ResetImpl(false);
                mLFOs[k].resetPending = true;
            }
        }
        if (changed[kFreq] || changed[kVoices])
            for (std::uint32_t k = 0; k < mVoiceCount; ++k)
            {
                mLFOs[k].SetParameterValue(IGenerator::kRateUnSynced, std::clamp(mFreq, mFreqMin, mFreqMax));
                mLFOs[k].SetParameterValue(IGenerator::kPhaseInit, 360.0f * float(k) / float(mVoiceCount));
            }
        if (changed[kDryWet])
            fx::Retarget(mDryWetSmoother, GetParameterValue(kDryWet));
        if (changed[kFBPolarity])
            mFeedbackSign = params[kFBPolarity].GetNormalized() < 0.5f ? 1.0f : -1.0f;
        if (changed[kStereoMode])
        {
            const float position = params[kStereoMode].GetNormalized();
            mStereo = position > 0.5f;
            for (LFO& lfo : mLFOs)
                lfo.SetParameter(LFO::kStereo, position);
            mChannelCount = mStereo ? 2 : 1;
        }
        if (changed[kLFOShape])
            for (LFO& lfo : mLFOs)
                lfo.SetParameterValue(LFO::kWaveform, GetParameterValue(kLFOShape) == 1.0f ? 1.0f : 0.0f);
        if (changed[kLPFOn])
            mLowOn = params[kLPFOn].GetNormalized() > 0.5f;
        if (changed[kHPFOn])
            mHighOn = params[kHPFOn].GetNormalized() > 0.5f;
        if (changed[kLPFfc])
            mLowSlew.SetTarget(GetParameterValue(kLPFfc));
        if (changed[kHPFfc])
            mHighSlew.SetTarget(GetParameterValue(kHPFfc));
        for (LFO& lfo : mLFOs)
        {
            if (changed[kMidiSync])
                lfo.SetParameter(IGenerator::kMidiSync, params[kMidiSync].GetNormalized());
            if (changed[kRateSynced])
                lfo.SetParameterValue(IGenerator::kRateSynced, GetParameterValue(kRateSynced));
            if (changed[kRateSyncedType])
                lfo.SetParameter(IGenerator::kRateSyncedType, params[kRateSyncedType].GetNormalized());
        }
    }
    if (mLowOn && mLowSlew.Next() != mLowCutoff)
    {
        mLowCutoff = mLowSlew.mCurrent;
        UpdateLowPass();
    }
    if (mHighOn && mHighSlew.Next() != mHighCutoff)
    {
        mHighCutoff = mHighSlew.mCurrent;
        UpdateHighPass();
    }
    return true;
}

Chorus::WorkRows Chorus::Rows()
{
    float* row[12];
    for (std::uint32_t r = 0; r < 12; ++r)
        row[r] = mWork.data() + std::size_t(r) * mRowSize;
    WorkRows rows;
    for (std::uint32_t r = 0; r < 6; ++r)
        rows.lfo[r] = row[r];
    rows.mix = row[6];
    rows.delay = row[7];
    rows.depth = row[8];
    rows.dry = row[9];
    rows.wet = row[10];
    rows.feedback = row[11];
    return rows;
}

bool Chorus::SmoothMix(const ProcessContext& context, const WorkRows& rows, std::uint32_t n)
{
    const float mix = params[kDryWet].GetModulatedValue(context, 2);
    fx::Retarget(mDryWetSmoother, mix);
    const bool steady = mDryWetSmoother.mCurrent == mDryWetSmoother.mTarget;
    if (!steady)
        mGainsValid = false;
    mDryWetSmoother.Process(rows.mix, n);
    return steady;
}

void Chorus::FillDelayRows(const ProcessContext& context, const WorkRows& rows, std::uint32_t n)
{
    fx::Retarget(mFeedbackSmoother, params[kFeedback].GetModulatedValue(context, 4) * mFeedbackSign);
    fx::FillSmoothed(mFeedbackSmoother, rows.feedback, n);
    fx::FillSmoothed(mDelaySmoother, rows.delay, n);
    fx::FillSmoothed(mDepthSmoother, rows.depth, n);
}

void Chorus::RunLFOs(const ProcessContext& context, const WorkRows& rows, std::uint32_t n)
{
    float* rateInput = context.IsInputLive(3) ? context.inputs[3] : nullptr;
    for (std::uint32_t k = 0; k < mVoiceCount; ++k)
    {
        float* lfoIn[2] = {rateInput, nullptr};
        float* lfoOut[2] = {rows.lfo[k], rows.lfo[3 + k]};
        RunModule(mLFOs[k], context.WithChannels(lfoIn, 2, lfoOut, 2));
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            SmootherInterpLPF& smoother = mLFOSmoothers[k][c];
            float* row = rows.lfo[3 * c + k];
            if (resetPending)
                smoother.Reset(row[0]);
            fx::Retarget(smoother, row[0]);
            smoother.Process(row, n);
        }
    }
}

void Chorus::UpdateMixGains(bool steady, const WorkRows& rows, std::uint32_t n)
{
    if (!(steady && mGainsValid))
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float x = rows.mix[i] * (fx::kPi * 0.5f);
            rows.dry[i] = std::cos(x);
            rows.wet[i] = std::sin(x);
        }
        mGainsValid = steady;
    }
}

void Chorus::RenderVoices(const ProcessContext& context, const WorkRows& rows, std::uint32_t n)
{
    const float* inL = context.Input(0);
    const float* inR = context.Input(1);
    float* outL = context.Output(0);
    float* outR = context.Output(1);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float left = inL != nullptr ? inL[i] : 0.0f;
        float u[2] = {left, inR != nullptr ? inR[i] : left};
        if (!mStereo && inR != nullptr)
            u[0] = (left + inR[i]) * 0.5f;
        if (rows.depth[i] >= rows.delay[i])
            rows.depth[i] = rows.delay[i] - 1.0f;
        float a[2] = {0.0f, 0.0f};
        for (std::uint32_t c = 0; c < mChannelCount; ++c)
            for (std::uint32_t k = 0; k < mVoiceCount; ++k)
            {
                DelayLine& line = mLines[k][c];
                const float q = float(mVoiceOffset[k]) + rows.delay[i] + rows.depth[i] * rows.lfo[3 * c + k][i];
                const float whole = std::floor(q);
                const std::int32_t j = static_cast<std::int32_t>(whole);
                float y = u[c];
                if (j > 0)
                {
                    const float f = q - whole;
                    const float xj = line.Read(j);
                    const float xj1 = line.Read(j + 1);
                    y = xj1 + (xj - line.auxState) * (1.0f - f) / (1.0f + f);
                    line.auxState = y;
                }
                if (mLowOn)
                {
                    const float out = mLow[0] * y + mLowState[k][c];
                    mLowState[k][c] = mLow[1] * y - mLow[2] * out;
                    y = out;
                }
                if (mHighOn)
                {
                    const float out = mHigh[0] * y + mHighState[k][c];
                    mHighState[k][c] = mHigh[1] * y - mHigh[2] * out;
                    y = out;
                }
                line.Write(u[c] - rows.feedback[i] * y);
                a[c] += rows.dry[i] * u[c] * mInvVoices + rows.wet[i] * y * mInvSqrtVoices;
            }
        if (outL != nullptr)
            outL[i] = a[0];
        if (outR != nullptr)
            outR[i] = mStereo ? a[1] : a[0];
    }
}

bool Chorus::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    const WorkRows rows = Rows();
    const bool steady = SmoothMix(context, rows, n);
    FillDelayRows(context, rows, n);
    RunLFOs(context, rows, n);
    UpdateMixGains(steady, rows, n);
    const bool silentIn = fx::IsSilentBlock(context.Input(0), n) && fx::IsSilentBlock(context.Input(1), n);
    if (mResting && silentIn)
    {
        // Nothing in the lines, the filters or the input: the output is exact
        // silence. The LFOs and smoothers ran on as above.
        for (std::uint32_t c = 0; c < 2; ++c)
            if (float* out = context.Output(c))
                std::fill(out, out + n, 0.0f);
        return true;
    }
    mResting = false;
    RenderVoices(context, rows, n);
    if (silentIn)
        CheckForRest(context, n);
    return true;
}

void Chorus::CheckForRest(const ProcessContext& context, std::uint32_t n)
{
    if (mRestCheckWait > 0)
    {
        --mRestCheckWait;
        return;
    }
    const auto quiet = [](float x) { return x <= fx::kRestLevel && -x <= fx::kRestLevel; };
    bool rests = fx::IsSilentBlock(context.Output(0), n, fx::kRestLevel) &&
                 fx::IsSilentBlock(context.Output(1), n, fx::kRestLevel);
    for (std::uint32_t k = 0; k < kMaxVoices && rests; ++k)
        for (std::uint32_t c = 0; c < 2 && rests; ++c)
            rests = mLines[k][c].IsSilent(fx::kRestLevel) && quiet(mLines[k][c].auxState) && quiet(mLowState[k][c]) &&
                    quiet(mHighState[k][c]);
    if (!rests)
    {
        mRestCheckWait = fx::kRestCheckInterval;
        return;
    }
    // The rest of the tail lies below the rest level: it goes.
    ClearTail();
    mResting = true;
}

void Chorus::ClearTail()
{
    for (std::uint32_t k = 0; k < kMaxVoices; ++k)
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            mLines[k][c].Clear();
            mLines[k][c].auxState = 0.0f;
            mLowState[k][c] = 0.0f;
            mHighState[k][c] = 0.0f;
        }
}
} // namespace Quilvane::dsp
