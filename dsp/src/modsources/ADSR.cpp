#include "modsources/ADSR.h"

#include "DspMath.h"
#include "modsources/FastMath.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
/** Curvatures closer to 0 than this are drawn as straight lines. */
constexpr float kStraightCurvature = 0.01f;
constexpr float kLog2E = 1.442695f;

/** 1 / (time x rate), or 1 when the span is not positive: a zero (or
    negative, or unprepared) time ends the segment after one value instead of
    dividing by zero. */
inline float RateForSpan(float time, float sampleRate)
{
    const float span = time * sampleRate;
    return span > 0.0f ? 1.0f / span : 1.0f;
}

ModuleParam MappedCurve(const char* name)
{
    return ModuleParam::InitMapped(name, 1, false, -20.0f, 20.0f, 1.0f, 0.5f);
}

std::vector<ModuleParam> EnvelopeParameters()
{
    std::vector<ModuleParam> params;
    params.reserve(ADSR::kADSRParamCount);
    params.push_back(ModuleParam::InitContinuous("Attack"));
    params.push_back(MappedCurve("AttackCurve"));
    params.push_back(ModuleParam::InitContinuous("Decay"));
    params.push_back(MappedCurve("DecayCurve"));
    params.push_back(ModuleParam::InitContinuous("Sustain"));
    params.push_back(ModuleParam::InitContinuous("Release"));
    params.push_back(MappedCurve("ReleaseCurve"));
    params.push_back(ModuleParam::InitStepped("ReleaseLink", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitContinuous("ADRMode"));
    params.push_back(ModuleParam::InitContinuous("HardRetrig"));
    params.push_back(ModuleParam::InitContinuous("GateIn"));
    params.push_back(ModuleParam::InitContinuous("ControlRate"));
    params.push_back(ModuleParam::InitStepped("OutState", 5, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitContinuous("OutStatePhase"));
    return params;
}
} // namespace

ADSR::ADSR(std::string moduleName) : UnitModule(std::move(moduleName), kADSRInputCount, 1, EnvelopeParameters())
{
    SetParameterValue(kReleaseCurve, -5.0f);
    SetParameter(kControlRate, 0.0f);
    SetParameter(kHardRetrig, 1.0f);
    mSustainSmoother.mTime = 0.01;
    mSustainSmoother.Reset(0.0f);
}

void ADSR::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mSustainSmoother.mSampleRate = sampleRate;
    mSustainSmoother.mStepCount = 1;
    mSustainSmoother.SetInterpolationLength(maxFrames);
    mSustainSmoother.UpdateCoefficients();
    ResizeZeroed(mSustainBuffer, RoundUpToFour(maxFrames));
}

void ADSR::ResetImpl(bool)
{
    mStage = Stage::Idle;
    mPhase = 0.0f;
    mLastLevel = 0.0f;
    Publish();
    mSustainSmoother.Reset(params[kSustain].GetValue());
}

float ADSR::AttackRate(float time)
{
    return RateForSpan(time, mSampleRate);
}

float ADSR::DecayRate(float time)
{
    return RateForSpan(time, mSampleRate);
}

float ADSR::ReleaseRate(float time)
{
    return RateForSpan(time, mSampleRate);
}

void ADSR::UpdateSustainBlock(std::uint32_t frames, float level)
{
    mSustainSmoother.SetTarget(level);
    mSustainSmoother.Process(mSustainBuffer.data(), frames);
}

float ADSR::Shape(const Curve& curve, float p)
{
    if (curve.normaliser == 0.0f)
        return p;
    return (FastPow2(curve.exponentScale * p) - 1.0f) * curve.inverseNormaliser;
}

ADSR::Curve ADSR::MakeCurve(float curvature)
{
    if (std::fabs(curvature) < kStraightCurvature)
        curvature = 0.0f;
    const float normaliser = FastExp(curvature) - 1.0f;
    return Curve{curvature, normaliser, curvature * kLog2E, normaliser != 0.0f ? 1.0f / normaliser : 0.0f};
}

float ADSR::AttackShape()
{
    return Shape(mAttackCurve, mPhase);
}

float ADSR::AttackPhaseForLevel()
{
    if (mAttackCurve.normaliser == 0.0f)
        return mLastLevel;
    // At the steepest curvature the normaliser rounds to -1 and a full level
    // would ask for the logarithm of 0; the phase stays within the segment.
    return Clamp01(FastLn(mLastLevel * mAttackCurve.normaliser + 1.0f) / mAttackCurve.curvature);
}

float ADSR::DecayShape(float sustainValue)
{
    return (sustainValue - 1.0f) * Shape(mDecayCurve, mPhase) + 1.0f;
}

float ADSR::ReleaseShape(float startLevel)
{
    return startLevel - Shape(mReleaseCurve, mPhase) * startLevel;
}

bool ADSR::ControlPass(const ProcessContext& context)
{
    mAttackRate = AttackRate(params[kAttack].GetModulatedValue(context, kAttackInput));
    mAttackCurve = MakeCurve(params[kAttackCurve].GetModulatedValue(context, kAttackCurveInput));
    mDecayRate = DecayRate(params[kDecay].GetModulatedValue(context, kDecayInput));
    mDecayCurve = MakeCurve(params[kDecayCurve].GetModulatedValue(context, kDecayCurveInput));
    mReleaseCurve = mDecayCurve;
    mReleaseRate = mDecayRate;
    if (!(params[kReleaseLink].GetValue() > 0.5f))
    {
        mReleaseRate = ReleaseRate(params[kRelease].GetModulatedValue(context, kReleaseInput));
        mReleaseCurve = MakeCurve(params[kReleaseCurve].GetModulatedValue(context, kReleaseCurveInput));
    }

    if (changed[kADRMode])
    {
        mADR = params[kADRMode].GetNormalized() > 0.5f;
        if (mADR && mStage == Stage::Sustain)
            mStage = Stage::Release;
        if (!(params[kGateIn].GetValue() > 0.5f) && mStage != Stage::Idle)
            mStage = Stage::Release;
    }
    if (changed[kHardRetrig])
        mHardRetrig = params[kHardRetrig].GetNormalized() > 0.5f;
    if (changed[kGateIn])
    {
        if (params[kGateIn].GetValue() > 0.5f)
        {
            mStage = Stage::Attack;
            mPhase = mHardRetrig ? 0.0f : AttackPhaseForLevel();
        }
        else if (!mADR)
        {
            if (mStage != Stage::Idle)
                mStage = Stage::Release;
            mPhase = 0.0f;
        }
    }
    if (changed[kControlRate])
        mControlRate = params[kControlRate].GetNormalized() > 0.5f;

    if (mControlRate)
    {
        const auto frames = static_cast<float>(context.frameCount);
        mAttackRate *= frames;
        mDecayRate *= frames;
        mReleaseRate *= frames;
        mRenderCount = 1;
    }
    else
    {
        mRenderCount = context.frameCount;
    }
    return true;
}

float ADSR::StageRate() const
{
    switch (mStage)
    {
    case Stage::Attack:
        return mAttackRate;
    case Stage::Decay:
        return mDecayRate;
    case Stage::Release:
        return mReleaseRate;
    default:
        return 0.0f;
    }
}

bool ADSR::AudioPass(const ProcessContext& context)
{
    float* out = context.Output(0);
    if (out == nullptr)
        return true;
    // Never more values than the buffers prepared for; a longer block gets
    // silence after them.
    const std::uint32_t frames =
        std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mSustainBuffer.size()));
    const std::uint32_t count = std::min(mRenderCount, frames);
    if (!mControlRate && context.frameCount > frames)
        std::fill(out + frames, out + context.frameCount, 0.0f);

    const bool timedStage = mStage == Stage::Attack || mStage == Stage::Decay || mStage == Stage::Release;
    const bool canEnd = timedStage && static_cast<float>(count) * StageRate() + mPhase >= 1.0f;

    UpdateSustainBlock(frames, params[kSustain].GetModulatedValue(context, kSustainInput));

    std::uint32_t timeInput = kAttackInput;
    if (mStage == Stage::Decay)
        timeInput = kDecayInput;
    else if (mStage == Stage::Release)
        timeInput = kReleaseInput;
    const bool timeModulated = timedStage && context.IsInputLive(timeInput);

    if (count > 0)
    {
        if (!canEnd && !mControlRate && !timeModulated)
            RenderBlock(out, count);
        else
            RenderValues(out, count);
    }
    Publish();
    return true;
}

// The render loops call the shapes statically: they are the envelope's own
// and no subclass replaces them, and a call per value must stay cheap.

void ADSR::RenderBlock(float* out, std::uint32_t count)
{
    const float* sustain = mSustainBuffer.data();
    switch (mStage)
    {
    case Stage::Idle:
        std::fill(out, out + count, 0.0f);
        break;
    case Stage::Attack:
        for (std::uint32_t i = 0; i < count; ++i)
        {
            out[i] = Clamp01(ADSR::AttackShape());
            mPhase += mAttackRate;
        }
        break;
    case Stage::Decay:
        for (std::uint32_t i = 0; i < count; ++i)
        {
            out[i] = Clamp01(ADSR::DecayShape(sustain[i]));
            mPhase += mDecayRate;
        }
        break;
    case Stage::Sustain:
        std::copy(sustain, sustain + count, out);
        break;
    case Stage::Release:
        for (std::uint32_t i = 0; i < count; ++i)
        {
            out[i] = ADSR::ReleaseShape(mReleaseStartLevel);
            mPhase += mReleaseRate;
        }
        break;
    }
    const float last = out[count - 1];
    if (mStage == Stage::Attack || mStage == Stage::Decay || mStage == Stage::Sustain)
        mReleaseStartLevel = last;
    mPhase = Clamp01(mPhase);
    mLastLevel = last;
}

void ADSR::RenderValues(float* out, std::uint32_t count)
{
    const float* sustain = mSustainBuffer.data();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        float value = 0.0f;
        switch (mStage)
        {
        case Stage::Attack:
            if (mAttackRate >= 1.0f)
            {
                value = 1.0f;
                mReleaseStartLevel = 1.0f;
                mStage = Stage::Decay;
                mPhase = 0.0f;
                break;
            }
            value = Clamp01(ADSR::AttackShape());
            mReleaseStartLevel = value;
            Advance(mAttackRate, Stage::Decay);
            break;
        case Stage::Decay:
            value = Clamp01(ADSR::DecayShape(sustain[i]));
            mReleaseStartLevel = value;
            Advance(mDecayRate, mADR ? Stage::Release : Stage::Sustain);
            break;
        case Stage::Sustain:
            value = Clamp01(sustain[i]);
            mReleaseStartLevel = value;
            break;
        case Stage::Release:
            value = Clamp01(ADSR::ReleaseShape(mReleaseStartLevel));
            Advance(mReleaseRate, Stage::Idle);
            break;
        case Stage::Idle:
            break;
        }
        out[i] = value;
        mLastLevel = value;
    }
}

void ADSR::Advance(float rate, Stage next)
{
    mPhase += rate;
    if (mPhase >= 1.0f)
    {
        mStage = next;
        mPhase = 0.0f;
    }
}

void ADSR::Publish()
{
    params[kOutState].StoreValue(static_cast<float>(mStage));
    params[kOutStatePhase].StoreValue(mPhase);
}
} // namespace Quilvane::dsp
