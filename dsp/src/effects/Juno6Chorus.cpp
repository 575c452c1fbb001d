#include "effects/Juno6Chorus.h"

#include "modsources/XorShift32.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr float kCellBias = 6.960326f;

enum ChorusRow : std::uint32_t
{
    kChorusLFOLeft = 0,
    kChorusLFORight,
    kChorusWetLeft,
    kChorusWetRight,
    kChorusWetGain,
    kChorusDryGain,
    kClockLeft,
    kClockRight,
    kInLeft,
    kInRight,
    kChorusRowCount
};

void OnePoleHighPass(Tdf2Filter<1>& f, double c, double fs)
{
    const double k = c * fs;
    f.b[0] = float(k / (1.0 + k));
    f.b[1] = -f.b[0];
    f.d[0] = float((1.0 - k) / (1.0 + k));
}

void OnePoleLowPass(Tdf2Filter<1>& f, float w, float fs)
{
    const float K = std::tan(w / fs);
    f.b[0] = f.b[1] = K / (1.0f + K);
    f.d[0] = (K - 1.0f) / (K + 1.0f);
}
} // namespace

Juno6Chorus::Juno6Chorus(bool randomPhase, std::uint32_t cells)
    : LFOEffect("Juno6Chorus", 4, 2,
                {"ModeSelector", "WetMix", "RateHz", "MidiSync", "RateSync", "DepthMs", "ManLFOPhase", "NoiseGaindB",
                 "WetMixKnobOn", "DistA", "DistB", "OutputGainLin"}),
      mCells(std::max<std::uint32_t>(cells, 1))
{
    mNoise = XorShift32::SeedOrClock(0);
    LFO& lfo = GetLFO();
    lfo.SetParamMapping(IGenerator::kRateUnSynced, fx::kLinearMapping, false, 0.0f, 100.0f, 1.0f, 0.5f);
    lfo.SetParameterValue(IGenerator::kRateUnSynced, 0.5f);
    lfo.SetParameterValue(LFO::kStereoSpread, 180.0f);
    lfo.SetParameterValue(LFO::kWaveform, 1.0f);
    lfo.SetParameter(LFO::kStereo, 1.0f);
    if (randomPhase)
    {
        XorShift32 noise(mNoise);
        lfo.SetParameterValue(IGenerator::kPhaseInit, float(noise.Next()) * 8.381903e-8f);
        mNoise = noise.state;
    }
    else
    {
        lfo.SetParameterValue(IGenerator::kPhaseInit, 0.0f);
    }
    lfo.SetTableParams(FlangerBelLite::SyncTable(), {});

    SetParamStepped(kModeSelector, 4, 0.0f, 1.0f);
    SetParamMapping(kWetMix, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kRateHz, fx::kExponentialMapping, false, 0.05f, 15.0f, 4.0f, 0.5f);
    SetParamStepped(kMidiSync, 2, 0.0f, 1.0f);
    SetParamStepped(kRateSync, 28, 0.0f, 1.0f);
    SetParamMapping(kDepthMs, fx::kExponentialMapping, false, 0.0f, 10.0f, 3.0f, 0.5f);
    SetParamMapping(kManLFOPhase, fx::kExponentialMapping, false, 0.0f, 180.0f, 2.2f, 0.5f);
    SetParamMapping(kNoiseGaindB, fx::kLinearMapping, false, -60.0f, 60.0f, 1.0f, 0.5f);
    SetParamStepped(kWetMixKnobOn, 2, 0.0f, 1.0f);
    SetParamMapping(kDistA, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kDistB, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kOutputGainLin, fx::kLinearMapping, false, 1.0f, 10.0f, 1.0f, 0.5f);
    SetParameterValue(kRateHz, 0.4038f);
    SetParameterValue(kDepthMs, 4.435f);
    for (BucketBrigade& bbd : mDelay)
        bbd.Resize(mCells);
}

void Juno6Chorus::UpdateFilters()
{
    const double fs = mSampleRate;
    OnePoleHighPass(mHP1, 0.022259430959820747, fs);
    OnePoleHighPass(mHP2, 0.04390481114387512, fs);
    OnePoleLowPass(mLP1, 22726.281f, mSampleRate);
    OnePoleLowPass(mLP2, 12566.371f, mSampleRate);
    {
        const double a[5] = {1.0, 4.309848713808456e-05, 8.699535371444339e-10, 1.053822803240835e-14,
                             5.875199526718142e-20};
        const double K = 59690.26207923889 / std::tan(29845.131039619446 / fs);
        const double k[5] = {1.0, a[1] * K, a[2] * K * K, a[3] * K * K * K, a[4] * K * K * K * K};
        const double t = 1.0 / (k[0] + k[1] + k[2] + k[3] + k[4]);
        const double g = 0.9992352916103167 * t;
        const double binomial[5] = {1, 4, 6, 4, 1};
        for (int i = 0; i < 5; ++i)
            mLP4.b[i] = float(g * binomial[i]);
        mLP4.d[0] = float((4 + 2 * k[1] - 2 * k[3] - 4 * k[4]) * t);
        mLP4.d[1] = float((6 - 2 * k[2] + 6 * k[4]) * t);
        mLP4.d[2] = float((4 - 2 * k[1] + 2 * k[3] - 4 * k[4]) * t);
        mLP4.d[3] = float((1 - k[1] + k[2] - k[3] + k[4]) * t);
    }
    {
        const double a[6] = {1.0,
                             5.029699235399508e-05,
                             1.192873811356072e-09,
                             1.624648773043822e-14,
                             1.306339604984537e-19,
                             3.189219180616161e-25};
        const double K = 62831.854820251465 / std::tan(31415.927410125732 / fs);
        double k[6];
        double power = 1.0;
        for (int i = 0; i < 6; ++i, power *= K)
            k[i] = a[i] * power;
        const double t = 1.0 / (k[0] + k[1] + k[2] + k[3] + k[4] + k[5]);
        const double g = 0.8862673237310055 * t;
        const double binomial[6] = {1, 5, 10, 10, 5, 1};
        for (int i = 0; i < 6; ++i)
            mLP5.b[i] = float(g * binomial[i]);
        mLP5.d[0] = float((5 + 3 * k[1] + k[2] - k[3] - 3 * k[4] - 5 * k[5]) * t);
        mLP5.d[1] = float((10 + 2 * k[1] - 2 * k[2] - 2 * k[3] + 2 * k[4] + 10 * k[5]) * t);
        mLP5.d[2] = float((10 - 2 * k[1] - 2 * k[2] + 2 * k[3] + 2 * k[4] - 10 * k[5]) * t);
        mLP5.d[3] = float((5 - 3 * k[1] + k[2] + k[3] - 3 * k[4] + 5 * k[5]) * t);
        mLP5.d[4] = float((1 - k[1] + k[2] - k[3] + k[4] - k[5]) * t);
    }
    {
        const float w0 = 67858.41f / mSampleRate;
        const float alpha = std::sin(w0) * 0.32258067f;
        mBP.b[0] = alpha / (1.0f + alpha);
        mBP.b[1] = 0.0f;
        mBP.b[2] = -mBP.b[0];
        mBP.d[0] = -2.0f * std::cos(w0) / (1.0f + alpha);
        mBP.d[1] = (1.0f - alpha) / (1.0f + alpha);
    }
    for (auto* f : {&mHP1, &mHP2, &mLP1, &mLP2})
        f->Clear();
    mLP4.Clear();
    mLP5.Clear();
}

void Juno6Chorus::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mBlock = maxFrames;
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kChorusRowCount) * mRowSize);
    UpdateFilters();
    mNoiseNorm = std::sqrt(sampleRate) * 3.8095238e-6f;
    fx::SetUpSmoother(mWetSmoother, 0.01, sampleRate, maxFrames);
}

void Juno6Chorus::ResetImpl(bool)
{
    UpdateFilters();
    ClearTail(Own(kDistA).GetValue() - kCellBias, false);
    mDepthWasActive = true;
    mResting = false;
    mRestCheckWait = 0;
}

void Juno6Chorus::ClearTail(float cell, bool keepClocks)
{
    for (BucketBrigade& bbd : mDelay)
    {
        if (keepClocks)
            bbd.Settle(cell);
        else
            bbd.Fill(cell);
    }
    for (auto* f : {&mHP1, &mHP2, &mLP1, &mLP2})
        f->Clear();
    mLP4.Clear();
    mLP5.Clear();
    mBP.Clear();
}

float Juno6Chorus::QuietCellValue() const
{
    // A silent input leaves the input filters at +0; the curve maps 0 to
    // its offset, and the hiss is off whenever this is asked.
    return (mNonlinear ? mA : 0.0f) - kCellBias;
}

float Juno6Chorus::WetLevel(float readOut) const
{
    return 1.15f * (readOut + kCellBias - mA);
}

void Juno6Chorus::CheckForRest(float* const outs[2], std::uint32_t n)
{
    if (mRestCheckWait > 0)
    {
        --mRestCheckWait;
        return;
    }
    const float cell = QuietCellValue();
    // Cells at the quiet value read out that value, and the output filters
    // take a constant that is 0 only where the curve's offset is exact in
    // the cells' float; the first high-pass (b1 = -b0) then holds b1 times
    // it and gives exactly 0.
    const float wet = WetLevel(cell);
    const float highPassState = mHP2.b[1] * wet;
    bool rests = fx::IsSilentBlock(outs[0], n, fx::kRestLevel) && fx::IsSilentBlock(outs[1], n, fx::kRestLevel) &&
                 mHP1.IsQuiet(fx::kRestLevel) && mHP2.IsQuiet(fx::kRestLevel, highPassState) &&
                 mLP1.IsQuiet(fx::kRestLevel) && mLP2.IsQuiet(fx::kRestLevel) && mLP4.IsQuiet(fx::kRestLevel) &&
                 mLP5.IsQuiet(fx::kRestLevel) && mBP.IsQuiet(fx::kRestLevel);
    for (const BucketBrigade& bbd : mDelay)
        rests = rests && bbd.HoldsOnly(cell, fx::kRestLevel);
    if (!rests)
    {
        mRestCheckWait = fx::kRestCheckInterval;
        return;
    }
    // What is left lies below the rest level: the tail takes the state a
    // silent input settles it in; the clocks run on from where they are.
    ClearTail(cell, true);
    mHP2.s[0][0] = mHP2.s[1][0] = highPassState;
    mRestCell = cell;
    mRestWet = wet;
    mResting = true;
}

bool Juno6Chorus::ControlPass(const ProcessContext& context)
{
    const auto changedOwn = [&](std::uint32_t index) { return IsOwnChanged(index - kModeSelector); };
    const bool depthActive = context.inputCount >= 4 && context.IsInputLive(3);
    if (changedOwn(kModeSelector) || changedOwn(kRateHz) || changedOwn(kDepthMs) || changedOwn(kManLFOPhase) ||
        changedOwn(kMidiSync) || changedOwn(kRateSync) || depthActive || mDepthWasActive)
    {
        LFO& lfo = GetLFO();
        mMode = std::clamp(static_cast<std::int32_t>(Own(kModeSelector).GetValue()), 0, 3);
        if (mMode == 3)
        {
            lfo.SetParameterValue(LFO::kStereoSpread, Own(kManLFOPhase).GetValue());
            lfo.SetParameterValue(LFO::kWaveform, 1.0f);
            if (changedOwn(kModeSelector) || changedOwn(kRateHz) || changedOwn(kMidiSync) || changedOwn(kRateSync))
            {
                if (Own(kMidiSync).GetNormalized() >= 0.5f)
                {
                    lfo.SetParameter(IGenerator::kMidiSync, 1.0f);
                    lfo.SetParameterValue(IGenerator::kRateSynced, Own(kRateSync).GetValue());
                }
                else
                {
                    lfo.SetParameter(IGenerator::kMidiSync, 0.0f);
                    mRate = Own(kRateHz).GetValue();
                    lfo.SetParameterValue(IGenerator::kRateUnSynced, mRate);
                }
            }
            if (changedOwn(kModeSelector) || changedOwn(kDepthMs) || depthActive || mDepthWasActive)
            {
                const double h = Own(kDepthMs).GetModulatedValue(context, 3) * 0.5;
                const double shift = std::clamp(h - 3.1930935, 0.0, 100.0);
                const double lo = std::clamp(3.2930934 - h + shift, 0.1, 100.0);
                const double hi = std::clamp(3.2930934 + h + shift, 0.1, 100.0);
                mTmin = lo * 0.001 / mCells;
                mTrange = hi * 0.001 / mCells - mTmin;
            }
        }
        else
        {
            struct Preset
            {
                float rate;
                float waveform;
                float spread;
                double g;
                double f;
            };
            static const Preset kPresets[3] = {{0.40896f, 1.0f, 180.0f, 23227.0, 119030.0},
                                               {0.74727f, 1.0f, 180.0f, 23227.0, 119030.0},
                                               {8.016f, 0.0f, 0.0f, 36846.0, 42446.0}};
            const Preset& preset = kPresets[mMode];
            lfo.SetParameter(IGenerator::kMidiSync, 0.0f);
            lfo.SetParameterValue(LFO::kWaveform, preset.waveform);
            lfo.SetParameterValue(LFO::kStereoSpread, preset.spread);
            const double kc = mCells * 0.0078125;
            mTmin = 1.0 / (kc * preset.f);
            mTrange = 1.0 / (kc * preset.g) - mTmin;
            mRate = preset.rate;
            lfo.SetParameterValue(IGenerator::kRateUnSynced, mRate);
        }
    }
    mDepthWasActive = depthActive;
    if (changedOwn(kNoiseGaindB))
        mNoiseGain = Own(kNoiseGaindB).GetNormalized() > 0.0f ? fx::DecibelsToGain(Own(kNoiseGaindB).GetValue()) : 0.0f;
    if (changedOwn(kOutputGainLin))
        mOutputGain = Own(kOutputGainLin).GetValue();
    if (changedOwn(kDistA) || changedOwn(kDistB))
    {
        mA = Own(kDistA).GetValue();
        mB = Own(kDistB).GetValue();
        mNonlinear = std::fabs(mA) > 1e-6f || std::fabs(mB) > 1e-6f;
    }
    return true;
}

bool Juno6Chorus::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    const auto row = [&](std::uint32_t r) { return mWork.data() + std::size_t(r) * mRowSize; };
    float* lfoRows[2] = {row(kChorusLFOLeft), row(kChorusLFORight)};
    float* noInputs[3] = {nullptr, nullptr, nullptr};
    RunLFO(context, noInputs, 3, lfoRows, 2);

    const bool knob = Own(kWetMixKnobOn).GetNormalized() >= 0.5f;
    float* wetGain = row(kChorusWetGain);
    float* dryGain = row(kChorusDryGain);
    const float mix = Own(kWetMix).GetModulatedValue(context, 2);
    if (resetPending)
        mWetSmoother.Reset(mix);
    if (knob)
    {
        fx::Retarget(mWetSmoother, mix);
        mWetSmoother.Process(wetGain, n);
    }

    const float* inputs[2] = {context.Input(0), context.Input(1) != nullptr ? context.Input(1) : context.Input(0)};
    if (inputs[0] == nullptr)
        return true;
    float* outs[2] = {context.Output(0), context.Output(1)};
    const bool quietIn = mNoiseGain == 0.0f && fx::IsSilentBlock(inputs[0], n) && fx::IsSilentBlock(inputs[1], n);
    if (mResting && quietIn && QuietCellValue() == mRestCell && WetLevel(mRestCell) == mRestWet)
    {
        // Nothing in the delays, the filters or the input, no hiss, and the
        // cells hold what a silent input gives them: the output is exact
        // silence. The LFO and the mix's smoother ran on as above (the mix
        // gains are not needed), and the clocks move as they would, so that
        // the next sound meets them where a running chorus has them.
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < n; ++i)
                mDelay[c].TickQuietly(mSampleRate / ClockFrequency(lfoRows[c][i]));
        for (float* out : outs)
            if (out != nullptr)
                std::fill(out, out + n, 0.0f);
        return true;
    }
    mResting = false;
    if (knob)
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float x = wetGain[i] * fx::kPi * 0.5f;
            wetGain[i] = std::sin(x);
            dryGain[i] = std::cos(x);
        }
    float* wetRows[2] = {row(kChorusWetLeft), row(kChorusWetRight)};
    float* clockRows[2] = {row(kClockLeft), row(kClockRight)};
    float* inRows[2] = {row(kInLeft), row(kInRight)};
    const float noise = mNoiseGain * mNoiseNorm;
    XorShift32 random(mNoise);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        BucketBrigade& bbd = mDelay[c];
        const float* lfo = lfoRows[c];
        const float hissScale = 50.0f + 50.0f * lfo[0];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float r1 = random.NextBipolar();
            const float r2 = random.NextBipolar();
            float l = mLP1.Run(c, mLP4.Run(c, mHP1.Run(c, inputs[c][i])));
            inRows[c][i] = l;
            const float hiss = mBP.Run(c, r2 * noise);
            if (mNonlinear)
                l = (1.0f - (mB * l + mA) * l) * l + mA;
            const float f = ClockFrequency(lfo[i]);
            clockRows[c][i] = f * 1e-6f;
            const float v = l + hiss * hissScale + r1 * noise - kCellBias;
            const float y = WetLevel(bbd.Step(v, mSampleRate / f));
            wetRows[c][i] = mLP2.Run(c, mLP5.Run(c, mHP2.Run(c, y)));
        }
    }
    mNoise = random.state;

    if (outs[1] == nullptr)
        for (std::uint32_t i = 0; i < n; ++i)
            wetRows[0][i] = (wetRows[0][i] + wetRows[1][i]) * 0.5f;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        if (outs[c] == nullptr)
            continue;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float wet = wetRows[c][i];
            const float dry = inputs[c][i];
            outs[c][i] =
                knob ? (wet * wetGain[i] + dry * dryGain[i]) * mOutputGain : (wet + dry) * 0.70795f * mOutputGain;
        }
    }
    if (quietIn)
        CheckForRest(outs, n);
    return true;
}
} // namespace Quilvane::dsp
