#include "effects/PitchShiftDelay.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr double kPitchShiftFilterAlpha = 0.70710355;
constexpr float kRestPhase = 0.4999f;
constexpr float kRestRamp = 0.00019997358f;

std::vector<ModuleParam> PitchShiftParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Stepped("Stereo", 2));
    p.push_back(Linear("DelayTimeMs", 1.0f, 2000.0f));
    p.push_back(Stepped("DelayTimeSynced", 9));
    p.push_back(ModuleParam::InitContinuous("Feedback"));
    p.push_back(Linear("PitchShift", -24.0f, 24.0f));
    p.push_back(Stepped("Window", 3));
    p.push_back(Mapped("Spray", kExponentialMapping, 0.0f, 500.0f, 3.0f));
    p.push_back(Mapped("HPFreq", kExponentialMapping, 20.0f, 10000.0f, 6.0f));
    p.push_back(Mapped("LPFreq", kExponentialMapping, 250.0f, 20000.0f, 6.0f));
    p.push_back(ModuleParam::InitContinuous("MidiSync"));
    p.push_back(Stepped("RateSyncedType", 3));
    p.push_back(Linear("DelayOffset", -20.0f, 20.0f));
    p.push_back(Linear("Detune", -100.0f, 100.0f));
    p.push_back(ModuleParam::InitContinuous("ModDelayConnected"));
    p.push_back(ModuleParam::InitContinuous("ModOffsetConnected"));
    p.push_back(ModuleParam::InitContinuous("ModPitchShiftConnected"));
    return p;
}

/** The engine's parabolic sine of an angle in [-pi, 3 pi]. */
inline float ParabolicSine(float theta)
{
    if (theta > 3.1415927f)
        theta -= 6.2831855f;
    const float y = theta * (1.2732395f - 0.40528473f * std::fabs(theta));
    return y + 0.225f * (y * std::fabs(y) - y);
}

/** Steps a double one-pole ramp toward its target, landing under a threshold. */
inline void FillRamp(double& current, double target, double k, double floorThreshold, float* row, std::uint32_t n)
{
    if (current == target)
    {
        std::fill(row, row + n, static_cast<float>(current));
        return;
    }
    const double threshold = std::max(std::fabs(target) * 1e-12, floorThreshold);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const double step = (target - current) * k;
        current = std::fabs(step) < threshold ? target : current + step;
        row[i] = static_cast<float>(current);
    }
}

/** A history line read at a fractional delay with linear interpolation. */
inline float ReadLinear(const DelayLine& line, float d)
{
    const std::int32_t j = static_cast<std::int32_t>(d);
    const float a = line.Read(j);
    return a + (d - float(j)) * (line.Read(j + 1) - a);
}
} // namespace

ShiftWindow ShiftWindow::For(float s)
{
    const float magnitude = std::fabs(s);
    float length = 0.029985627f;
    if (magnitude > 2.63155f)
        length = 0.0100279f * magnitude - 0.0002163307f +
                 (0.02872614f - 0.008806685f * magnitude) / (1.0f + std::pow(0.34744045f * magnitude, 8.770802f));
    const float ratio = std::exp2(s * 0.083333336f);
    const float rate = s >= 0.0f ? (ratio - 1.0f) / length : -(1.0f - ratio) / length;
    const float fade = std::clamp(0.498f * std::fabs(rate) / (1.0f + 0.498f * std::fabs(rate)), 0.0f, 0.5f);
    return {length, rate, fade};
}

float HeadWindow(float x, float fade, std::int32_t shape)
{
    const float g = fade == 0.0f ? 1e-8f : fade;
    float r;
    if (x < g)
        r = x / g;
    else if (1.0f - x < g)
        r = (1.0f - x) / g;
    else
        return 1.0f;
    if (shape == 0)
        return 0.5f + 0.5f * ParabolicSine(fx::kTwoPi * FractionFloor(r * 0.5f + 0.75f));
    if (shape == 1)
        return ParabolicSine(fx::kTwoPi * FractionFloor(r * 0.25f));
    return r;
}

PitchShiftDelay::PitchShiftDelay(std::string moduleName)
    : UnitModule(std::move(moduleName), 2, 2, PitchShiftParams()),
      mSyncNotes(std::begin(fx::kEchoSyncNotes), std::end(fx::kEchoSyncNotes))
{
    SetParameter(kStereo, 1.0f);
}

void PitchShiftDelay::SetSyncNotes(const std::vector<float>& notes)
{
    mSyncNotes = notes;
    SetParamStepped(kDelayTimeSynced, static_cast<std::uint32_t>(std::max<std::size_t>(notes.size(), 1)), 0.0f, 1.0f);
}

void PitchShiftDelay::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mSamplesPerMs = sampleRate * 0.001f;
    mMaxBlock = maxFrames;

    const float longestMs = params[kDelayTimeMs].Mapping().GetMaximum();
    mMaxDelay = longestMs >= 4000.0f ? sampleRate * (longestMs * 0.001f + 0.02f) : sampleRate * 4.02f;
    mMinDelay = sampleRate * 0.001f * params[kDelayTimeMs].Mapping().GetMinimum();
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mHistory[c].Resize(static_cast<std::int32_t>(std::ceil(2.0f * sampleRate)) + 5);
        mEcho[c].Resize(static_cast<std::int32_t>(mMaxDelay) + 5);
        fx::SetUpSmoother(mShift[c], 0.5, sampleRate);
        fx::SetUpSmoother(mWindowFast[c], 0.01, sampleRate);
        fx::SetUpSmoother(mWindowSlow[c], 1.0, sampleRate);
        fx::SetUpSmoother(mFade[c], 0.01, sampleRate);
    }
    fx::SetUpSlew(mBypass, 0.5f, 1.0f, sampleRate, 1);
    fx::SetUpSmoother(mDetune, 0.1, sampleRate, maxFrames);
    const auto span = [&](std::uint32_t i) {
        return params[i].Mapping().GetMaximum() - params[i].Mapping().GetMinimum();
    };
    fx::SetUpSlew(mHighSlew, 0.004f, span(kHPFreq), sampleRate, maxFrames);
    fx::SetUpSlew(mLowSlew, 0.004f, span(kLPFreq), sampleRate, maxFrames);
    mDelayCoefficient = 1.0 - std::exp(-5.0 / (0.5 * double(sampleRate)));
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(2) * mRowSize);
}

void PitchShiftDelay::RestHeads(std::uint32_t c)
{
    mPhase[c] = kRestPhase;
    mPrevRampA[c] = kRestRamp;
}

void PitchShiftDelay::ResetImpl(bool)
{
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mEcho[c].Clear();
        mHistory[c].Clear();
        mSprayA[c] = 0.0f;
        mSprayB[c] = 0.0f;
        RestHeads(c);
    }
}

double PitchShiftDelay::RequestedDelay()
{
    if (mSynced && !mSyncNotes.empty())
    {
        const std::size_t index = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(GetParameterValue(kDelayTimeSynced), 0.0f)), mSyncNotes.size() - 1);
        float seconds = std::clamp(mSyncNotes[index] * 240.0f / mTempo, 0.0001f, 4.0f);
        if (mSyncedType == 2)
            seconds *= 1.5f;
        else if (mSyncedType == 1)
            seconds *= 0.6666667f;
        return double(seconds) * mSampleRate;
    }
    return double(mSamplesPerMs) * GetParameterValue(kDelayTimeMs);
}

void PitchShiftDelay::ApplyWindowLaw(std::uint32_t c, float semitones, bool jump)
{
    // A settled shift gives the same targets again: skip the exponentials.
    if (!jump && semitones == mLawShift[c])
        return;
    mLawShift[c] = semitones;
    const ShiftWindow law = ShiftWindow::For(semitones);
    const float samples = law.length * mSampleRate;
    if (jump)
    {
        mFade[c].Reset(law.fade);
        mWindowFast[c].Reset(samples);
        mWindowSlow[c].Reset(samples);
    }
    else
    {
        fx::Retarget(mFade[c], law.fade);
        fx::Retarget(mWindowFast[c], samples);
        fx::Retarget(mWindowSlow[c], samples);
    }
    mRate[c] = law.rate;
}

void PitchShiftDelay::SnapToParameters(float tempo)
{
    mTempo = tempo;
    // The time mode is read here too, so that the first block starts at the
    // set time rather than gliding from the other mode's.
    mSynced = GetParameterValue(kMidiSync) >= 0.5f;
    mSyncedType = static_cast<std::int32_t>(GetParameterValue(kRateSyncedType));
    mDelayCurrent = mDelayTarget = RequestedDelay();
    mOffsetCurrent = mOffsetTarget = double(mSamplesPerMs) * 0.5 * GetParameterValue(kDelayOffset);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mHighState[c].Clear();
        mLowState[c].Clear();
    }
    const float detune = GetParameterValue(kDetune);
    mDetune.Reset(std::min(1.0f, std::fabs(detune) * 0.5f));
    const float shift = GetParameterValue(kPitchShift);
    const float half = 0.005f * detune;
    mShift[0].Reset(shift - half);
    mShift[1].Reset(shift + half);
    ApplyWindowLaw(0, shift - half, true);
    ApplyWindowLaw(1, shift + half, true);
    mBypass.Reset(shift == 0.0f ? 1.0f : 0.0f);
}

bool PitchShiftDelay::ControlPass(const ProcessContext& context)
{
    const bool first = resetPending;
    if (first)
        SnapToParameters(context.tempo);
    if (changed[kStereo])
        mChannels = GetParameterValue(kStereo) > 0.5f ? 2 : 1;
    if (changed[kWindow])
        mWindowShape = static_cast<std::int32_t>(GetParameterValue(kWindow));
    if (changed[kMidiSync])
        mSynced = GetParameterValue(kMidiSync) >= 0.5f;
    if (changed[kRateSyncedType])
        mSyncedType = static_cast<std::int32_t>(GetParameterValue(kRateSyncedType));

    const float shift = GetParameterValue(kPitchShift);
    const float half = 0.005f * GetParameterValue(kDetune);
    const float modulated = GetParameterValue(kModPitchShiftConnected);
    fx::Retarget(mShift[0], shift - half);
    fx::Retarget(mShift[1], shift + half);
    if (shift != 0.0f || modulated > 0.5f || half != 0.0f)
    {
        mBypass.SetTarget(0.0f);
    }
    else
    {
        mBypass.SetTarget(1.0f);
        if (mBypass.mCurrent == mBypass.mTarget)
            for (std::uint32_t c = 0; c < mChannels; ++c)
                RestHeads(c);
    }
    fx::Retarget(mDetune, std::min(1.0f, std::fabs(GetParameterValue(kDetune)) * 0.5f));
    mSpray = mSamplesPerMs * GetParameterValue(kSpray);

    const std::uint32_t n = context.frameCount;
    float* delayRow = mWork.data();
    float* offsetRow = delayRow + mRowSize;
    mDelayTarget = std::clamp(RequestedDelay(), double(mMinDelay), double(mMaxDelay));
    FillRamp(mDelayCurrent, mDelayTarget, mDelayCoefficient, 1e-15, delayRow, n);
    mOffsetTarget = double(mSamplesPerMs) * 0.5 * GetParameterValue(kDelayOffset);
    FillRamp(mOffsetCurrent, mOffsetTarget, mDelayCoefficient, 1e-20, offsetRow, n);

    const float highTarget = GetParameterValue(kHPFreq);
    const float lowTarget = GetParameterValue(kLPFreq);
    if (first)
    {
        mHighSlew.Reset(highTarget);
        mLowSlew.Reset(lowTarget);
    }
    mHighSlew.SetTarget(highTarget);
    mLowSlew.SetTarget(lowTarget);
    if (mHighSlew.Next() != mHighCutoff || first)
    {
        mHighCutoff = mHighSlew.mCurrent;
        mHighPass.SetHighPass(mHighCutoff, mSampleRate, kPitchShiftFilterAlpha);
    }
    if (mLowSlew.Next() != mLowCutoff || first)
    {
        mLowCutoff = mLowSlew.mCurrent;
        mLowPass.SetLowPass(mLowCutoff, mSampleRate, kPitchShiftFilterAlpha);
    }
    mFeedback = GetParameterValue(kFeedback);
    return true;
}

bool PitchShiftDelay::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    mTempo = context.tempo;
    const std::uint32_t n = context.frameCount;
    const float* delayRow = mWork.data();
    const float* offsetRow = delayRow + mRowSize;
    const bool interpolateBlock = GetParameterValue(kModDelayConnected) > 0.5f ||
                                  GetParameterValue(kModOffsetConnected) > 0.5f || mDelayCurrent != mDelayTarget ||
                                  mOffsetCurrent != mOffsetTarget;
    const std::uint32_t channels = mChannels;
    const float* inputs[2] = {context.Input(0), context.Input(1)};
    float* outputs[2] = {context.Output(0), context.Output(1)};

    for (std::uint32_t i = 0; i < n; ++i)
    {
        float shift[2] = {0.0f, 0.0f};
        float fast[2] = {0.0f, 0.0f};
        float slow[2] = {0.0f, 0.0f};
        float rampA[2] = {0.0f, 0.0f};
        float rampB[2] = {0.0f, 0.0f};
        float a[2] = {0.0f, 0.0f};
        float b[2] = {0.0f, 0.0f};
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            shift[c] = mShift[c].Next();
            ApplyWindowLaw(c, shift[c], false);
            fast[c] = mWindowFast[c].Next();
            slow[c] = mWindowSlow[c].Next();
            float phase = mPhase[c] + mRate[c] * mInvSampleRate;
            phase -= std::trunc(phase);
            mPhase[c] = phase;
            const float p = phase < 0.0f ? phase + 1.0f : phase;
            const float pb = FractionFloor(p + 0.5f);
            a[c] = 1.0f - 2.0f * p;
            b[c] = 1.0f - 2.0f * pb;
            rampA[c] = 1.0f - p;
            rampB[c] = 1.0f - pb;
        }

        // Echo reads.
        float echo[2] = {0.0f, 0.0f};
        const bool windowMoving =
            mWindowSlow[0].mCurrent != mWindowSlow[0].mTarget || mWindowSlow[1].mCurrent != mWindowSlow[1].mTarget;
        const bool interpolate = interpolateBlock || windowMoving;
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            const float sign = c == 0 ? -1.0f : 1.0f;
            const float d = std::clamp(delayRow[i] - 0.5f * slow[c] + sign * offsetRow[i], mMinDelay, mMaxDelay);
            const std::int32_t whole = static_cast<std::int32_t>(d);
            echo[c] = interpolate ? mEcho[c].ReadInterpolated(whole, d - float(whole)) : mEcho[c].Read(whole);
        }

        const float r1 = mRandom.NextUnipolar();
        const float r2 = mRandom.NextUnipolar();
        const float det = mDetune.Next();
        const float byp = mBypass.Next();

        float wA[2] = {}, wB[2] = {}, wC[2] = {}, dA[2] = {}, dB[2] = {}, dC[2] = {};
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            const float g = mFade[c].Next();
            const float s = shift[c];
            const float magnitude = std::fabs(s);
            const float scale = magnitude * mSpray / (magnitude + 0.01f);
            const float prev = mPrevRampA[c];
            if ((s >= 0.0f && rampA[c] > prev) || (s < 0.0f && rampA[c] < prev))
                mSprayA[c] = r1 * scale;
            if ((s >= 0.0f && rampA[c] <= 0.5f && prev > 0.5f) || (s < 0.0f && rampA[c] >= 0.5f && prev < 0.5f))
                mSprayB[c] = r2 * scale;
            mPrevRampA[c] = rampA[c];
            const auto position = [g](float v) { return std::clamp(g + (1.0f - g) * v, 0.0f, 1.0f); };
            wA[c] = HeadWindow(position(a[c]), g, mWindowShape);
            wB[c] = HeadWindow(position(b[c]), g, mWindowShape);
            wC[c] = HeadWindow(position(0.00020003319f), g, mWindowShape);
            dA[c] = mSprayA[c] + 1.0f + fast[c] * rampA[c];
            dB[c] = mSprayB[c] + 1.0f + fast[c] * rampB[c];
            dC[c] = 1.0f + fast[c] * 0.5001f;
        }

        float shifted[2];
        const DelayLine& hl = mHistory[0];
        shifted[0] = byp * wC[0] * ReadLinear(hl, dC[0]) +
                     (1.0f - byp) * (wA[0] * ReadLinear(hl, dA[0]) + wB[0] * ReadLinear(hl, dB[0]));
        if (channels > 1)
        {
            const DelayLine& hr = mHistory[1];
            const float withLeftHeads = wA[0] * ReadLinear(hr, dA[0]) + wB[0] * ReadLinear(hr, dB[0]);
            const float withOwnHeads = wA[1] * ReadLinear(hr, dA[1]) + wB[1] * ReadLinear(hr, dB[1]);
            shifted[1] = (1.0f - byp) * ((1.0f - det) * withLeftHeads + det * withOwnHeads) +
                         byp * ((1.0f - det) * wC[0] * ReadLinear(hr, dC[0]) + det * wC[1] * ReadLinear(hr, dC[1]));
        }
        for (std::uint32_t c = 0; c < channels; ++c)
            mHistory[c].Write(echo[c]);
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            const float y = mLowState[c].Process(mLowPass, mHighState[c].Process(mHighPass, shifted[c]));
            const float in = inputs[c] != nullptr ? inputs[c][i] : 0.0f;
            mEcho[c].Write(in + mFeedback * y);
            if (outputs[c] != nullptr)
                outputs[c][i] = y;
        }
    }
    return true;
}
} // namespace Quilvane::dsp
