#include "effects/FlangerBelLite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
constexpr float kBias = -7.24f;

/** Rows of the work buffer. */
enum Row : std::uint32_t
{
    kDryRow0 = 0,
    kDryRow1,
    kDelayIn0,
    kDelayIn1,
    kLFO0,
    kLFO1,
    kClock0,
    kClock1,
    kMixRamp,
    kDryGain,
    kWetGain,
    kRowCount
};

/** Bilinear one-pole constants from c = 1 / (pi x cutoff), without pre-warping. */
void HighPass(float& b0, float& b1, float& a1, double c, double fs)
{
    const double k = c * fs;
    b0 = float(k / (k + 1.0));
    b1 = -b0;
    a1 = float((1.0 - k) / (k + 1.0));
}

void LowPass(float& b0, float& b1, float& a1, double c, double fs)
{
    const double k = c * fs;
    b0 = b1 = float(1.0 / (1.0 + k));
    a1 = float((1.0 - k) / (1.0 + k));
}

/** A third-order section −G / (a3 s³ + a2 s² + a1 s + 1) through the bilinear transform with constant K. */
template <class Section>
void ThirdOrderSection(Section& section, double gain, double a3, double a2, double a1, double K)
{
    const double K2 = K * K;
    const double K3 = K2 * K;
    const double t = 1.0 / (a3 * K3 + a2 * K2 + a1 * K + 1.0);
    section.b[0] = section.b[3] = float(-gain * t);
    section.b[1] = section.b[2] = float(-3.0 * gain * t);
    section.d[0] = float((3.0 + a1 * K - a2 * K2 - 3.0 * a3 * K3) * t);
    section.d[1] = float((3.0 - a1 * K - a2 * K2 + 3.0 * a3 * K3) * t);
    section.d[2] = float((1.0 - a1 * K + a2 * K2 - a3 * K3) * t);
}
} // namespace

void BucketBrigade::Resize(std::uint32_t count)
{
    cells.assign(std::max<std::uint32_t>(count, 1), 0.0f);
    writeIndex = 0;
}

void BucketBrigade::Fill(float bias)
{
    Settle(bias);
    phase = 0.0f;
    writeIndex = 0;
}

void BucketBrigade::Settle(float value)
{
    std::fill(cells.begin(), cells.end(), value);
    previousInput = c0 = c1 = c2 = value;
}

bool BucketBrigade::HoldsOnly(float value, float level) const
{
    const auto within = [&](float x) { return x - value <= level && value - x <= level; };
    if (!(within(previousInput) && within(c0) && within(c1) && within(c2)))
        return false;
    return std::all_of(cells.begin(), cells.end(), within);
}

float BucketBrigade::Kernel(float t)
{
    if (t < 1.0f)
        return (((0.125f * t - 1.0f / 3.0f) * t - 0.25f) * t + 1.0f) * t - 0.5f;
    if (t < 2.0f)
        return (((-t / 24.0f + 1.0f / 3.0f) * t - 11.0f / 12.0f) * t + 1.0f) * t - 1.0f / 3.0f;
    return 0.0f;
}

float BucketBrigade::Step(float v, float s)
{
    const std::uint32_t count = static_cast<std::uint32_t>(cells.size());
    if (count == 0)
        return 0.0f;
    phase += 1.0f / s;
    while (phase >= 1.0f)
    {
        c2 = c1;
        c1 = c0;
        c0 = cells[writeIndex];
        cells[writeIndex] = previousInput + (v - previousInput) * (1.0f + (1.0f - phase) * s);
        writeIndex = writeIndex + 1 == count ? 0 : writeIndex + 1;
        phase -= 1.0f;
    }
    previousInput = v;
    const auto at = [&](std::uint32_t k) { return cells[(writeIndex + k) % count]; };
    const float e0 = at(0);
    const float e1 = at(1);
    const float e2 = at(2);
    const float e3 = at(3);
    const float a = phase * s;
    const float b = (1.0f - phase) * s;
    return e0 - ((c0 - e0) * Kernel(a) + (c1 - c0) * Kernel(a + s) + (c2 - c1) * Kernel(a + 2.0f * s) +
                 (e1 - e0) * Kernel(b) + (e2 - e1) * Kernel(b + s) + (e3 - e2) * Kernel(b + 2.0f * s));
}

const std::vector<float>& FlangerBelLite::SyncTable()
{
    static const std::vector<float> table = {8.0f,     6.0f,       16.0f / 3.0f, 4.0f,     3.0f,      8.0f / 3.0f,
                                             2.0f,     1.5f,       4.0f / 3.0f,  1.0f,     0.75f,     2.0f / 3.0f,
                                             0.5f,     0.375f,     1.0f / 3.0f,  0.25f,    0.1875f,   1.0f / 6.0f,
                                             0.125f,   0.09375f,   1.0f / 12.0f, 0.0625f,  0.046875f, 1.0f / 24.0f,
                                             0.03125f, 0.0234375f, 1.0f / 48.0f, 0.015625f};
    return table;
}

float FlangerBelLite::ClockFrequency(float cv)
{
    const float c = std::clamp(cv, -0.625f, 8.0f);
    const float x = 0.47320858f * c - 1.5199747f;
    const float p = std::clamp(x * (27.0f + x * x) / (27.0f + 9.0f * x * x), -1.0f, 1.0f);
    return std::exp(1.822222f * p + 12.49773f);
}

FlangerBelLite::FlangerBelLite(std::string moduleName)
    : LFOEffect(std::move(moduleName), 4, 2,
                {"MixWet", "Regen", "AutoRateUnSync", "AutoRateSync", "AutoSync", "AutoDepth", "ManualRange",
                 "ReverseMod", "Stereo Input Mix"})
{
    SetParamMapping(kMixWet, fx::kExponentialMapping, false, 0.0f, 1.0f, -1.87f, 0.5f);
    SetParamMapping(kRegen, fx::kExponentialMapping, false, 0.0f, 1.0f, 2.0f, 0.5f);
    SetParamMapping(kAutoRateUnSync, fx::kExponentialMapping, false, 0.016835f, 5.0f, 6.0f, 0.5f);
    SetParamStepped(kAutoRateSync, 28, 0.0f, 1.0f);
    SetParamMapping(kAutoDepth, fx::kLinearMapping, false, 0.0f, 5.45f, 1.0f, 0.5f);
    SetParamMapping(kManualRange, fx::kLinearMapping, false, 0.0f, 5.264f, 1.0f, 0.5f);
    SetParamStepped(kReverseMod, 2, 0.0f, 1.0f);
    SetParamStepped(kStereoInputMix, 2, 0.0f, 1.0f);
    for (BucketBrigade& bbd : mDelay)
        bbd.Resize(256);

    LFO& lfo = GetLFO();
    lfo.SetParamMapping(IGenerator::kRateUnSynced, fx::kLinearMapping, false, 0.0f, 10.0f, 1.0f, 0.5f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 0.5f);
    lfo.SetParameterValue(LFO::kStereoSpread, 0.0f);
    lfo.SetParameterValue(LFO::kWaveform, 1.0f);
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetTableParams(SyncTable(), {});
}

void FlangerBelLite::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kRowCount) * mRowSize);
    const double fs = sampleRate;
    HighPass(mHigh725.b0, mHigh725.b1, mHigh725.a1, 0.04390481114387512, fs);
    HighPass(mHigh05.b0, mHigh05.b1, mHigh05.a1, 0.6366197466850281, fs);
    HighPass(mHigh380.b0, mHigh380.b1, mHigh380.a1, 0.0008376575424335897, fs);
    HighPass(mHigh11.b0, mHigh11.b1, mHigh11.a1, 0.028937261551618576, fs);
    LowPass(mLow7600.b0, mLow7600.b1, mLow7600.a1, 4.188287857687101e-05, fs);

    const double K1 = 87964.59674835205 / std::tan(43982.298374176025 / fs);
    const double K2 = 75398.22578430176 / std::tan(37699.11289215088 / fs);
    const double W = 20119711744.0;
    const double B = 283687.9375;
    const double D = K2 * K2 + B * K2 + W;
    mInB[0] = mInB[2] = float(W / D);
    mInB[1] = float(2.0 * W / D);
    mInA[0] = float((2.0 * W - 2.0 * K2 * K2) / D);
    mInA[1] = float((K2 * K2 - B * K2 + W) / D);
    ThirdOrderSection(mSectionA, 1.000431052565412, 2.818488562251638e-16, 9.471978209345218e-11, 9.462594457946725e-6,
                      K1);
    ThirdOrderSection(mSectionB, 1.000269465427823, 1.349645547014801e-15, 2.866020602968163e-10, 2.147780311111264e-5,
                      K2);

    fx::SetUpSmoother(mWetSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSlew(mInputMixSlew, 0.01f, 1.0f, sampleRate, 1);
    for (SmootherSRL& slew : mVoltageSlew)
        fx::SetUpSlew(slew, 0.01f, 1.0f, sampleRate, 1);
}

void FlangerBelLite::ResetImpl(bool)
{
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mDelay[c].Fill(kBias);
        mFeedback[c] = 0.0f;
        mInS[c][0] = mInS[c][1] = 0.0f;
        for (ThirdOrder* section : {&mSectionA, &mSectionB})
            std::fill(std::begin(section->s[c]), std::end(section->s[c]), 0.0f);
        for (OnePole* filter : {&mHigh380, &mHigh11, &mLow7600})
            filter->z[c] = 0.0f;
        mHigh725.z[c] = -0.12f;
        mHigh05.z[c] = 8.9e-06f;
    }
    mInputMixSlew.Reset(Own(kStereoInputMix).GetValue());
    mWetSmoother.Reset(Own(kMixWet).GetValue());
}

bool FlangerBelLite::ControlPass(const ProcessContext& context)
{
    const auto changedOwn = [&](std::uint32_t index) { return IsOwnChanged(index - kMixWet); };
    if (changedOwn(kAutoRateUnSync) || changedOwn(kAutoRateSync) || changedOwn(kAutoSync) || changedOwn(kAutoDepth))
    {
        LFO& lfo = GetLFO();
        if (Own(kAutoSync).GetNormalized() >= 0.5f)
        {
            lfo.SetParameter(IGenerator::kMidiSync, 1.0f);
            lfo.SetParameterValue(IGenerator::kRateSynced, Own(kAutoRateSync).GetValue());
        }
        else
        {
            lfo.SetParameter(IGenerator::kMidiSync, 0.0f);
            lfo.SetParameterValue(IGenerator::kRateUnSynced, Own(kAutoRateUnSync).GetValue());
        }
        mDepth = Own(kAutoDepth).GetValue();
    }
    mManual = Own(kManualRange).GetModulatedValue(context, 3);

    const std::uint32_t n = context.frameCount;
    float* dryGain = mWork.data() + std::size_t(kDryGain) * mRowSize;
    float* wetGain = mWork.data() + std::size_t(kWetGain) * mRowSize;
    fx::Retarget(mWetSmoother, Own(kMixWet).GetModulatedValue(context, 2));
    if (mWetSmoother.mCurrent != mWetSmoother.mTarget || resetPending)
    {
        mWetSmoother.Process(wetGain, n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float rest = 1.0f - wetGain[i] * wetGain[i];
            dryGain[i] = rest < std::numeric_limits<float>::min() ? 0.0f : std::sqrt(rest);
        }
    }
    if (changedOwn(kRegen))
        mRegen = Own(kRegen).GetValue();
    if (changedOwn(kStereoInputMix))
        mInputMixSlew.SetTarget(Own(kStereoInputMix).GetValue());
    return true;
}

float* FlangerBelLite::WorkRow(std::uint32_t r)
{
    return mWork.data() + std::size_t(r) * mRowSize;
}

void FlangerBelLite::FilterInput(const float* inL, const float* inR, std::uint32_t n)
{
    float* dry[2] = {WorkRow(kDryRow0), WorkRow(kDryRow1)};
    float* delayIn[2] = {WorkRow(kDelayIn0), WorkRow(kDelayIn1)};
    const bool mixSettled = mInputMixSlew.mCurrent == mInputMixSlew.mTarget;
    float* ramp = WorkRow(kMixRamp);
    if (!mixSettled)
        mInputMixSlew.Process(ramp, n);
    const bool mono = mInputMixSlew.mTarget > 0.0f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float mid = 0.5f * (inL[i] + inR[i]);
        float l = inL[i];
        float r = inR[i];
        if (!mixSettled)
        {
            l = ramp[i] * mid + (1.0f - ramp[i]) * inL[i];
            r = ramp[i] * mid + (1.0f - ramp[i]) * inR[i];
        }
        else if (mono)
        {
            l = r = mid;
        }
        dry[0][i] = 1.07f * l;
        dry[1][i] = 1.07f * r;
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            const float x = dry[c][i];
            const float y = mInB[0] * x + mInS[c][0];
            mInS[c][0] = mInB[1] * x + mInS[c][1] - mInA[0] * y;
            mInS[c][1] = mInB[2] * x - mInA[1] * y;
            delayIn[c][i] = y;
        }
    }
}

void FlangerBelLite::ComputeClocks(const ProcessContext& context, std::uint32_t n)
{
    float* clocks[2] = {WorkRow(kClock0), WorkRow(kClock1)};
    float* lfoRows[2] = {WorkRow(kLFO0), WorkRow(kLFO1)};
    float* noInputs[2] = {nullptr, nullptr};
    RunLFO(context, noInputs, 2, lfoRows, 2);
    const bool reverse = Own(kReverseMod).GetNormalized() > 0.5f;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        if (resetPending)
            mVoltageSlew[c].Reset((5.45f - mManual) - (lfoRows[c][0] + 1.0f) * mDepth * 0.5f);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            mVoltageSlew[c].SetTarget((5.45f - mManual) - (lfoRows[c][i] + 1.0f) * mDepth * 0.5f);
            clocks[c][i] = mVoltageSlew[c].Next();
        }
    }
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (reverse)
            clocks[1][i] = 5.45f - clocks[0][i];
        clocks[0][i] = ClockFrequency(clocks[0][i]);
        clocks[1][i] = ClockFrequency(clocks[1][i]);
    }
}

void FlangerBelLite::RunDelays(const ProcessContext& context, std::uint32_t n)
{
    const float* dry[2] = {WorkRow(kDryRow0), WorkRow(kDryRow1)};
    const float* delayIn[2] = {WorkRow(kDelayIn0), WorkRow(kDelayIn1)};
    const float* clocks[2] = {WorkRow(kClock0), WorkRow(kClock1)};
    const float* dryGain = WorkRow(kDryGain);
    const float* wetGain = WorkRow(kWetGain);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        float* out = context.Output(c);
        BucketBrigade& bbd = mDelay[c];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float f = clocks[c][i];
            const float k = std::clamp(24505.58f / f - 0.03076599f, 0.0f, 1.0f);
            const float x = -0.56234133f * delayIn[c][i] + (0.85f + 0.22f * k) * 1.1809168f * mRegen * mFeedback[c];
            const float v = 0.63f * x * (1.0f - 0.0756f * x) - 7.24f;
            float y = std::clamp(bbd.Step(v, mSampleRate / f) + 7.36f, -2.3f, 1.8f);
            y = mHigh725.Run(c, y) * 2.465f;
            y = mSectionB.Run(c, mSectionA.Run(c, y));
            const float wet = mHigh05.Run(c, y) * 0.6896551f;
            mFeedback[c] = mLow7600.Run(c, mHigh11.Run(c, mHigh380.Run(c, wet))) * 0.52723f;
            if (out != nullptr)
                out[i] = std::clamp(-1.4579438f * (0.869f * wet * wetGain[i] - 0.64f * dry[c][i] * dryGain[i]), -10.0f,
                                    10.0f);
        }
        mLastClock[c] = clocks[c][n > 0 ? n - 1 : 0];
    }
}

bool FlangerBelLite::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    const float* inL = context.Input(0);
    const float* inR = context.Input(1) != nullptr ? context.Input(1) : inL;
    if (inL == nullptr)
        return true;
    FilterInput(inL, inR, n);
    ComputeClocks(context, n);
    RunDelays(context, n);
    return true;
}
} // namespace Quilvane::dsp
