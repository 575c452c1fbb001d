#include "effects/Reverb.h"

#include "primitives/PolyBlepMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<ReverbCore>;

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kWetScale = 0.26801017f;

/** One transposed-direct-form-II first-order step. */
inline float FirstOrder(const float* c, float& state, float x)
{
    const float y = c[0] * x + state;
    state = c[1] * x - c[2] * y;
    return y;
}
} // namespace

Reverb::Reverb(std::string moduleName) : ModuleContainer<ReverbCore>(std::move(moduleName), 11, 2)
{
    AddOwnParameters({"LPBandWith", "HPBandWith", "Wet", "OutputGain", "MSMix"});
    SetParamMapping(kLPBandWith, fx::kExponentialMapping, false, 100.0f, 20000.0f, 6.0f, 0.5f);
    SetParamMapping(kHPBandWith, fx::kExponentialMapping, false, 30.0f, 10000.0f, 6.0f, 0.5f);
    SetParamMapping(kWet, fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParamMapping(kOutputGain, fx::kLinearMapping, false, -20.0f, 20.0f, 1.0f, 0.5f);
    SetParamMapping(kMSMix, fx::kLinearMapping, false, 0.0f, 0.5f, 1.0f, 0.5f);
    SetParameter(kLPBandWith, 0.9995f);
    SetParameter(kHPBandWith, 0.0005f);
    SetParameter(kWet, 0.5f);
    SetParameterValue(kOutputGain, 0.0f);
    SetParameterValue(kMSMix, 0.5f);
}

void Reverb::UpdateLowPass()
{
    const double g = std::tan(3.1415927 * double(mLowCutoff) / mSampleRate);
    mLow[0] = mLow[1] = static_cast<float>(g / (1.0 + g));
    mLow[2] = static_cast<float>((g - 1.0) / (g + 1.0));
}

void Reverb::UpdateHighPass()
{
    const double k = 3.1415927 * double(mHighCutoff) / mSampleRate;
    mHigh[0] = static_cast<float>(1.0 / (1.0 + k));
    mHigh[1] = -mHigh[0];
    mHigh[2] = static_cast<float>((k - 1.0) / (k + 1.0));
}

void Reverb::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate > 0.0f ? sampleRate : DattorroCore::kReferenceRate;
    fx::SetUpSmoother(mWetSmoother, 0.002, mSampleRate, maxFrames);
    fx::SetUpSmoother(mWidthSmoother, 0.002, mSampleRate, maxFrames);
    fx::SetUpSmoother(mGainSmoother, 0.002, mSampleRate, maxFrames);
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(7) * mRowSize);
    mLowCutoff = Own(kLPBandWith).GetValue();
    mHighCutoff = Own(kHPBandWith).GetValue();
    UpdateLowPass();
    UpdateHighPass();
}

void Reverb::ResetImpl(bool)
{
    mLowState[0] = mLowState[1] = mHighState[0] = mHighState[1] = 0.0f;
    const float dB = Own(kOutputGain).GetValue();
    mGainSmoother.Reset(dB);
    mGain = fx::DecibelsToGain(dB);
    mLowModulated = mHighModulated = true;
}

bool Reverb::ControlPass(const ProcessContext& context)
{
    if (resetPending)
    {
        mWetSmoother.Reset(Own(kWet).GetModulatedValue(context, 2) * kHalfPi);
        mWidthSmoother.Reset(1.0f - 2.0f * Own(kMSMix).GetModulatedValue(context, 10));
    }
    if (IsOwnChanged(kOutputGain - kLPBandWith))
        fx::Retarget(mGainSmoother, Own(kOutputGain).GetValue());
    if (mGainSmoother.mCurrent != mGainSmoother.mTarget)
        mGain = fx::DecibelsToGain(mGainSmoother.Next());

    const bool lowLive = context.IsInputLive(3);
    const bool highLive = context.IsInputLive(4);
    const bool lowDue = IsOwnChanged(kLPBandWith - kLPBandWith) || lowLive || mLowModulated;
    const bool highDue = IsOwnChanged(kHPBandWith - kLPBandWith) || highLive || mHighModulated;
    if (!lowDue && !highDue)
        return true;
    if (lowDue)
    {
        mLowCutoff = Own(kLPBandWith).GetModulatedValue(context, 3);
        UpdateLowPass();
    }
    if (highDue)
    {
        mHighCutoff = Own(kHPBandWith).GetModulatedValue(context, 4);
        UpdateHighPass();
    }
    mLowModulated = lowLive;
    mHighModulated = highLive;
    return true;
}

bool Reverb::RestsSettled()
{
    const auto at = [](const SmootherInterpLPF& smoother, float target) {
        return fx::IsSettled(smoother) && smoother.mTarget == static_cast<double>(target);
    };
    return !resetPending && !IsAnyOwnChanged() && !mLowModulated && !mHighModulated && mLowState[0] == 0.0f &&
           mLowState[1] == 0.0f && mHighState[0] == 0.0f && mHighState[1] == 0.0f &&
           mGainSmoother.mCurrent == mGainSmoother.mTarget && at(mWetSmoother, Own(kWet).GetValue() * kHalfPi) &&
           at(mWidthSmoother, 1.0f - 2.0f * Own(kMSMix).GetValue()) && GetCore().RestsSettled();
}

void Reverb::RepeatRest(std::uint32_t n, std::uint32_t count)
{
    // The flags a first block clears stay clear through the run: clearing
    // them once leaves what clearing them after each block leaves.
    static_cast<DattorroCore&>(GetCore()).RepeatRest(n, count);
    FinishModuleBlock(*this);
}

bool Reverb::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = context.frameCount;
    const auto row = [&](std::uint32_t r) { return mWork.data() + std::size_t(r) * mRowSize; };
    float* angleRow = row(0);
    float* monoRow = row(1);
    float* coreOut[2] = {row(4), row(5)};
    float* widthRow = row(6);
    const float* inL = context.Input(0);
    const float* inR = context.Input(1);
    if (inR == nullptr)
        inR = inL;
    if (inL == nullptr)
        return true;

    // Silence into filters at rest gives silence and leaves them at rest.
    const bool silentIn = mInputsSilent || (fx::IsSilentBlock(inL, n) && fx::IsSilentBlock(inR, n));
    const bool filtersAtRest =
        mLowState[0] == 0.0f && mLowState[1] == 0.0f && mHighState[0] == 0.0f && mHighState[1] == 0.0f;
    if (silentIn && filtersAtRest)
    {
        std::fill(monoRow, monoRow + n, 0.0f);
    }
    else
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float l = FirstOrder(mHigh, mHighState[0], FirstOrder(mLow, mLowState[0], inL[i]));
            const float r = FirstOrder(mHigh, mHighState[1], FirstOrder(mLow, mLowState[1], inR[i]));
            row(2)[i] = l;
            row(3)[i] = r;
            monoRow[i] = (l + r) * 0.5f;
        }
        // Silence into the filters decays their states towards +0, but where
        // denormals are not flushed (a thread without the flush, or a CPU
        // emulator that ignores it) they stop at the smallest denormal and
        // the plate would never see its input silent. Denormal states go;
        // where the flush is in force, no state is ever denormal.
        if (silentIn)
            for (float* state : {mLowState, mHighState})
                for (std::uint32_t c = 0; c < 2; ++c)
                    if (std::fabs(state[c]) < std::numeric_limits<float>::min())
                        state[c] = 0.0f;
    }

    float* coreIn[6] = {monoRow, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (std::uint32_t k = 1; k < 6; ++k)
        coreIn[k] = context.Input(4 + k);
    RunModule(GetCore(), context.WithChannels(coreIn, 6, coreOut, 2));

    fx::Retarget(mWetSmoother, Own(kWet).GetModulatedValue(context, 2) * kHalfPi);
    fx::Retarget(mWidthSmoother, 1.0f - 2.0f * Own(kMSMix).GetModulatedValue(context, 10));
    const bool silentOut = silentIn && fx::IsSilentBlock(coreOut[0], n) && fx::IsSilentBlock(coreOut[1], n);
    // A silent block reads no gain row: settled ones need not be written.
    if (!(silentOut && fx::IsSettled(mWetSmoother) && fx::IsSettled(mWidthSmoother)))
    {
        mWetSmoother.Process(angleRow, n);
        mWidthSmoother.Process(widthRow, n);
    }

    float* outL = context.Output(0);
    float* outR = context.Output(1);
    if (silentOut)
    {
        // Dry and wet both silent: so is their mix, whatever the gains.
        for (float* out : {outL, outR})
            if (out != nullptr)
                std::fill(out, out + n, 0.0f);
        return true;
    }
    // The equal-power law, its sines and cosines four samples at a time.
    float sines[4];
    float cosines[4];
    const auto mix = [&](std::uint32_t i, std::uint32_t lane) {
        const float dry = cosines[lane] * mGain;
        const float wet = sines[lane] * kWetScale * mGain;
        const float w = widthRow[i];
        const float cL = coreOut[0][i];
        const float cR = coreOut[1][i];
        if (outL != nullptr)
            outL[i] = dry * inL[i] + wet * (cL + w * cR);
        if (outR != nullptr)
            outR[i] = dry * inR[i] + wet * (cR + w * cL);
    };
    polyblep::ForEachGroup(
        n,
        [&](std::uint32_t i) {
            __m128 s;
            __m128 c;
            polyblep::SinCos4(_mm_loadu_ps(angleRow + i), s, c);
            _mm_storeu_ps(sines, s);
            _mm_storeu_ps(cosines, c);
            for (std::uint32_t lane = 0; lane < 4; ++lane)
                mix(i + lane, lane);
        },
        [&](std::uint32_t i) {
            polyblep::SinCos(angleRow[i], sines[0], cosines[0]);
            mix(i, 0);
        });
    return true;
}
} // namespace Quilvane::dsp
