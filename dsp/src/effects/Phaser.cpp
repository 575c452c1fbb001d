#include "effects/Phaser.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
const float kCompensation[101] = {
    1.05925f, 1.05844f, 1.05763f, 1.05682f, 1.05601f, 1.0552f,  1.05439f, 1.05358f, 1.05277f, 1.05196f, //
    1.05115f, 1.05035f, 1.04954f, 1.04874f, 1.04793f, 1.04713f, 1.04633f, 1.04552f, 1.04472f, 1.04392f, //
    1.04312f, 1.04232f, 1.04152f, 1.04072f, 1.03992f, 1.03912f, 1.03648f, 1.03384f, 1.03121f, 1.02858f, //
    1.02597f, 1.02336f, 1.02075f, 1.01815f, 1.01556f, 1.01298f, 1.0104f,  1.00783f, 1.00526f, 1.00271f, //
    1.00015f, 0.99761f, 0.99507f, 0.99254f, 0.99001f, 0.98749f, 0.98498f, 0.98247f, 0.97997f, 0.97748f, //
    0.97499f, 0.96924f, 0.96353f, 0.95786f, 0.95221f, 0.9466f,  0.94102f, 0.93548f, 0.92997f, 0.92449f, //
    0.91904f, 0.91271f, 0.90643f, 0.90019f, 0.89399f, 0.88784f, 0.88173f, 0.87566f, 0.86963f, 0.86364f, //
    0.8577f,  0.84853f, 0.83946f, 0.83049f, 0.82161f, 0.81283f, 0.80291f, 0.79311f, 0.78343f, 0.77387f, //
    0.76442f, 0.75278f, 0.74131f, 0.72778f, 0.71231f, 0.69716f, 0.68444f, 0.67194f, 0.65564f, 0.63582f, //
    0.6166f,  0.59452f, 0.57324f, 0.54639f, 0.52079f, 0.49166f, 0.45709f, 0.41687f, 0.36308f, 0.2873f,  //
    0.2873f};

constexpr float kPhaserTwoPi = 6.2831855f;
} // namespace

float PhaserCompensation(float feedback)
{
    // Out-of-range or NaN feedback reads the nearest end of the table.
    const float t = std::clamp(feedback * 100.0f, 0.0f, 100.0f);
    if (!(t > 0.0f))
        return kCompensation[0];
    const std::int32_t j = std::min(static_cast<std::int32_t>(t), 99);
    return kCompensation[j] + (kCompensation[j + 1] - kCompensation[j]) * (t - float(j));
}

Phaser::Phaser(std::string moduleName)
    : LFOEffect(std::move(moduleName), 6, 2,
                {"Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform"})
{
    SetParamMapping(kGain, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kFreq, fx::kExponentialMapping, false, 30.0f, 15000.0f, 6.0f, 0.5f);
    SetParamStepped(kNPoles, 6, 2.0f, 2.0f);
    SetParamMapping(kFeedback, fx::kLinearMapping, false, 0.0f, 0.99f, 1.0f, 0.5f);
    SetParamMapping(kLFOAmount, fx::kExponentialMapping, false, 0.0f, 1.0f, 2.6f, 0.5f);
    SetParamMapping(kStereo, fx::kLinearMapping, false, 0.0f, 180.0f, 1.0f, 0.5f);
    SetParamStepped(kLFOWaveform, 6, 0.0f, 1.0f);

    LFO& lfo = GetLFO();
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetParameter(IGenerator::kControlRate, 1.0f);
    lfo.SetParameterValue(IGenerator::kPhaseInit, 0.0f);
    lfo.SetParamMapping(IGenerator::kRateUnSynced, fx::kExponentialMapping, false, 0.1f, 10.0f, 6.0f, 0.5f);
}

float Phaser::CoefficientFor(float hz) const
{
    const float w = kPhaserTwoPi * hz;
    return (mTwoFs - w) / (w + mTwoFs);
}

void Phaser::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mTwoFs = 2.0f * sampleRate;
    // The container has prepared and reset the LFO already.
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    // Rows: feedback, compensation, gain, normaliser, two coefficient rows
    // and the LFO's two outputs (one value per frame with its "ControlRate"
    // off).
    ResizeZeroed(mWork, std::size_t(8) * mRowSize);
    fx::SetUpSmoother(mFeedbackSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mGainSmoother, 0.01, sampleRate, maxFrames);
    for (SmootherSRL& slew : mCoefficientSlew)
        fx::SetUpSlew(slew, 0.01f, 1.0f, sampleRate, 1);
}

void Phaser::ResetImpl(bool)
{
    mFeedbackSmoother.Reset(GetParameterValue(kFeedback));
    mGainSmoother.Reset(GetParameterValue(kGain));
    mA0 = CoefficientFor(GetParameterValue(kFreq));
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mCoefficientSlew[c].Reset(mA0);
        mPrevInput[c] = 0.0f;
        std::fill(std::begin(mStageOut[c]), std::end(mStageOut[c]), 0.0f);
    }
}

bool Phaser::ControlPass(const ProcessContext&)
{
    if (!IsAnyOwnChanged())
        return true;
    const auto changedOwn = [&](std::uint32_t index) { return IsOwnChanged(index - LFO::kParamCount); };
    if (changedOwn(kFreq))
        mA0 = CoefficientFor(GetParameterValue(kFreq));
    if (changedOwn(kNPoles))
        mStages = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(GetParameterValue(kNPoles)), 1, kMaxStages);
    if (changedOwn(kLFOAmount))
    {
        mHalfAmount = GetParameterValue(kLFOAmount) * 0.5f;
        mAmountOn = mHalfAmount != 0.0f;
    }
    if (changedOwn(kStereo))
        GetLFO().SetParameterValue(LFO::kStereoSpread, GetParameterValue(kStereo));
    if (changedOwn(kLFOWaveform))
        GetLFO().SetParameterValue(LFO::kWaveform, GetParameterValue(kLFOWaveform));
    return true;
}

bool Phaser::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    float* feedbackRow = mWork.data();
    float* compensationRow = feedbackRow + mRowSize;
    float* gainRow = compensationRow + mRowSize;
    float* normRow = gainRow + mRowSize;
    float* coefficientRows[2] = {normRow + mRowSize, normRow + 2 * mRowSize};

    ModuleParam& gainParam = mOwnParams[std::uint32_t{kGain} - LFO::kParamCount];
    ModuleParam& feedbackParam = mOwnParams[std::uint32_t{kFeedback} - LFO::kParamCount];
    ModuleParam& freqParam = mOwnParams[std::uint32_t{kFreq} - LFO::kParamCount];

    fx::Retarget(mGainSmoother, gainParam.GetModulatedValue(context, 2));
    mGainSmoother.Process(gainRow, n);
    for (std::uint32_t i = 0; i < n; ++i)
        normRow[i] = 1.0f / (1.0f + gainRow[i]);
    fx::Retarget(mFeedbackSmoother, feedbackParam.GetModulatedValue(context, 4));
    mFeedbackSmoother.Process(feedbackRow, n);
    for (std::uint32_t i = 0; i < n; ++i)
        compensationRow[i] = PhaserCompensation(feedbackRow[i]);

    const bool external = context.IsInputLive(5);
    if (!mAmountOn && !external)
    {
        mCoefficientSlew[0].SetTarget(mA0);
        mCoefficientSlew[1].SetTarget(mA0);
    }
    else
    {
        float offsets[2] = {0.0f, 0.0f};
        if (mAmountOn)
        {
            float* lfoIn[1] = {context.IsInputLive(3) ? context.inputs[3] : nullptr};
            float* lfoOut[2] = {coefficientRows[1] + mRowSize, coefficientRows[1] + 2 * mRowSize};
            lfoOut[0][0] = 0.0f;
            lfoOut[1][0] = 0.0f;
            RunLFO(context, lfoIn, 1, lfoOut, 2);
            offsets[0] = lfoOut[0][0] * mHalfAmount;
            offsets[1] = lfoOut[1][0] * mHalfAmount;
        }
        if (external)
        {
            offsets[0] += context.inputs[5][0];
            offsets[1] += context.inputs[5][0];
        }
        const float centre = freqParam.GetNormalized();
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            const float position = std::clamp(centre + offsets[c], 0.0f, 1.0f);
            mCoefficientSlew[c].SetTarget(CoefficientFor(freqParam.ValueOf(position)));
        }
    }
    mCoefficientSlew[0].Process(coefficientRows[0], n);
    mCoefficientSlew[1].Process(coefficientRows[1], n);

    const float* inputs[2] = {context.Input(0), context.Input(1)};
    if (inputs[1] == nullptr)
        inputs[1] = inputs[0];
    const std::uint32_t last = mStages - 1;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        const float* in = inputs[c];
        float* out = context.Output(c);
        if (in == nullptr)
            continue;
        const float* a = coefficientRows[c];
        float* stage = mStageOut[c];
        float prevInput = mPrevInput[c];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float x = in[i] + feedbackRow[i] * stage[last];
            AllPassCascade(stage, mStages, a[i], x, prevInput);
            if (out != nullptr)
                out[i] = (in[i] + stage[last] * compensationRow[i] * gainRow[i]) * normRow[i];
        }
        mPrevInput[c] = prevInput;
    }
    return true;
}
} // namespace Quilvane::dsp
