#include "effects/StereoPan.h"

#include "primitives/PolyBlepMath.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<LFO, MultibandSplitter>;

namespace
{
constexpr float kQuarterPi = 0.7853982f;

/** Rows of the work buffer. */
enum PanRow : std::uint32_t
{
    kPanLFOLeft = 0,
    kPanLFORight,
    kSpare,
    kAmountRow,
    kPanRow,
    kBands,
    kPanRowCount = kBands + 6
};
} // namespace

StereoPan::StereoPan(std::string moduleName)
    : ModuleContainer<LFO, MultibandSplitter>(std::move(moduleName), 5, 2, std::forward_as_tuple("LFO", 1u),
                                              std::forward_as_tuple("MultibandSplitter"))
{
    AddOwnParameters({"Amount", "LoMono", "LoMonoCutoff", "Pan", "PanMode", "Invert"});
    SetParamMapping(kAmount, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kLoMonoCutoff, fx::kLinearMapping, false, 50.0f, 200.0f, 1.0f, 0.5f);
    SetParamMapping(kPan, fx::kLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
    SetParamStepped(kPanMode, 2, 0.0f, 1.0f);
    SetParameterValue(kLoMonoCutoff, 150.0f);
    SetParameterValue(kPan, 0.0f);

    LFO& lfo = GetLFO();
    lfo.SetParameterValue(LFO::kWaveform, 0.0f);
    lfo.SetParameter(IGenerator::kControlRate, 1.0f);
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetParameter(LFO::kStereoSpread, 0.5f);
    lfo.SetParameterValue(IGenerator::kPhaseInit, 0.0f);
    MultibandSplitter& splitter = GetSplitter();
    splitter.SetParameter(MultibandSplitter::kLowMidCrossover, 0.0f);
    splitter.SetParameter(MultibandSplitter::kMidHighCrossover, 0.0f);
    splitter.SetParameter(MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameter(MultibandSplitter::kHighOnOff, 0.0f);
    splitter.SetParameter(MultibandSplitter::kStereo, 1.0f);
}

float StereoPan::Gain(std::int32_t law, bool invert, float amount, float lfo, float pan)
{
    const float sweep = invert ? -amount * lfo : amount * lfo;
    if (law == 0)
        return 1.0f + pan + sweep;
    // Both sines in one pass of the four-lane polynomial.
    __m128 sines;
    __m128 cosines;
    polyblep::SinCos4(
        _mm_setr_ps((1.0f + pan + sweep) * kQuarterPi, (1.0f + amount + std::fabs(pan)) * kQuarterPi, 0.0f, 0.0f),
        sines, cosines);
    float lanes[4];
    _mm_storeu_ps(lanes, sines);
    return lanes[0] / lanes[1];
}

void StereoPan::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kPanRowCount) * mRowSize);
    for (SmootherInterpLPF* s : {&mLFOSmoother[0], &mLFOSmoother[1], &mAmountSmoother, &mPanSmoother})
        fx::SetUpSmoother(*s, 0.05, sampleRate, maxFrames);
    fx::SetUpSmoother(mCutoffSmoother, 0.05, sampleRate, maxFrames);
}

void StereoPan::ResetImpl(bool)
{
    mLFOSmoother[0].Reset(0.0f);
    mLFOSmoother[1].Reset(0.0f);
    mCutoffSmoother.Reset(Own(kLoMonoCutoff).GetValue());
}

bool StereoPan::ControlPass(const ProcessContext& context)
{
    if (resetPending)
    {
        mAmountSmoother.Reset(Own(kAmount).GetModulatedValue(context, 3));
        mPanSmoother.Reset(Own(kPan).GetModulatedValue(context, 4));
    }
    const auto changedOwn = [&](std::uint32_t index) { return IsOwnChanged(index - kAmount); };
    if (changedOwn(kLoMono))
        mLowMono = Own(kLoMono).GetNormalized() > 0.5f;
    if (changedOwn(kLoMonoCutoff))
        fx::Retarget(mCutoffSmoother, Own(kLoMonoCutoff).GetValue());
    if (changedOwn(kPanMode))
        mLaw = static_cast<std::int32_t>(Own(kPanMode).GetValue());
    if (changedOwn(kInvert))
        mInvert = Own(kInvert).GetNormalized() > 0.5f;
    return true;
}

bool StereoPan::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = context.frameCount;
    const auto row = [&](std::uint32_t r) { return mWork.data() + std::size_t(r) * mRowSize; };
    float* amountRow = row(kAmountRow);
    float* panRow = row(kPanRow);

    fx::Retarget(mAmountSmoother, Own(kAmount).GetModulatedValue(context, 3));
    mAmountSmoother.Process(amountRow, n);

    float* lfoIn[2] = {context.Input(2), nullptr};
    float* lfoOut[2] = {row(kPanLFOLeft), row(kPanLFORight)};
    RunModule(GetLFO(), context.WithChannels(lfoIn, 2, lfoOut, 2));
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        fx::Retarget(mLFOSmoother[c], lfoOut[c][0]);
        mLFOSmoother[c].Process(lfoOut[c], n);
    }

    const float* inputs[2] = {context.Input(0), context.Input(1)};
    if (inputs[1] == nullptr)
        inputs[1] = inputs[0];
    if (inputs[0] == nullptr)
        return true;
    const float cutoff = mCutoffSmoother.Next();
    const float* signals[2] = {inputs[0], inputs[1]};
    if (mLowMono)
    {
        GetSplitter().SetParameterValue(MultibandSplitter::kLowMidCrossover, cutoff);
        float* splitIn[2] = {const_cast<float*>(inputs[0]), const_cast<float*>(inputs[1])};
        float* splitOut[6];
        for (std::uint32_t k = 0; k < 6; ++k)
            splitOut[k] = row(kBands + k);
        RunModule(GetSplitter(), context.WithChannels(splitIn, 2, splitOut, 6));
        signals[0] = splitOut[2];
        signals[1] = splitOut[3];
    }

    fx::Retarget(mPanSmoother, Own(kPan).GetModulatedValue(context, 4));
    const bool panMoving = mPanSmoother.mCurrent != mPanSmoother.mTarget;
    mPanSmoother.Process(panRow, n);
    if (mPanSmoother.mCurrent != 0.0 || panMoving || (context.inputCount > 4 && context.IsInputLive(4)))
        for (std::uint32_t i = 0; i < n; ++i)
            amountRow[i] *= std::min(1.0f + panRow[i], 1.0f - panRow[i]);

    float* outL = context.Output(0);
    float* outR = context.Output(1);
    const float* lowL = row(kBands);
    const float* lowR = row(kBands + 1);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float bass = mLowMono ? (lowL[i] + lowR[i]) * 0.5f : 0.0f;
        const float left = Gain(mLaw, mInvert, amountRow[i], lfoOut[0][i], -panRow[i]) * signals[0][i] + bass;
        const float right = Gain(mLaw, mInvert, amountRow[i], lfoOut[1][i], panRow[i]) * signals[1][i] + bass;
        if (outL != nullptr)
            outL[i] = left;
        if (outR != nullptr)
            outR[i] = right;
    }
    return true;
}
} // namespace Quilvane::dsp
