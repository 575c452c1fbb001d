#include "modsources/DADSR.h"

#include <emmintrin.h>

#include <algorithm>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
} // namespace

DADSR::DADSR(std::string moduleName) : ADSR(std::move(moduleName))
{
    AddParameter(ModuleParam::InitContinuous("DADSRGate"));
    AddParameter(ModuleParam::InitContinuous("DelayTime"));
    AddParameter(ModuleParam::InitContinuous("Scale"));
    AddParameter(ModuleParam::InitContinuous("KeyboardOn"));
    AddParameter(MappedLinear("KeyboardNote", 0.0f, 127.0f));
    AddParameter(MappedLinear("KeyboardTimeAmount", -1.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("VelocityOn"));
    AddParameter(ModuleParam::InitStepped("VelocityValue", 128, 0.0f, 1.0f));
    AddParameter(MappedLinear("VelocityTimeAmount", -1.0f, 1.0f));
    AddParameter(MappedLinear("VelocityScaleAmount", -1.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("ConfRetrigBehavior", 2, 0.0f, 1.0f));
    SetParameter(kControlRate, 1.0f);
    numInputs = kInputCount;
    SetParameterValue(kScale, 1.0f);
    SetParameter(kKeyboardOn, 0.0f);
    SetParameter(kVelocityOn, 0.0f);
    SetParameterValue(kConfRetrigBehavior, 0.0f);
    mAudioLevelSmoother.mTime = 0.005;
}

void DADSR::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mControlLevelSmoother.mSampleRate = sampleRate;
    // One step stands for a whole block (at least one frame, so that an
    // empty preparation still gives a defined coefficient).
    mControlLevelSmoother.mStepCount = std::max<std::uint32_t>(maxFrames, 1);
    mControlLevelSmoother.UpdateCoefficients();
    mAudioLevelSmoother.mSampleRate = sampleRate;
    mAudioLevelSmoother.mStepCount = 1;
    mAudioLevelSmoother.SetInterpolationLength(maxFrames);
    mAudioLevelSmoother.UpdateCoefficients();
    ResizeZeroed(mLevelBuffer, RoundUpToFour(maxFrames));
    ADSR::PrepareImpl(maxFrames, sampleRate);
}

void DADSR::ResetImpl(bool hard)
{
    mDelayStage = DelayStage::Off;
    mDelayPhase = 0.0f;
    // A restart requested before the reset belongs to the note the reset ended.
    mPendingRetrigger = false;
    ADSR::ResetImpl(hard);
}

float DADSR::DelayRate(std::uint32_t frames, float delayTime)
{
    const float span = delayTime * mSampleRate;
    return delayTime > 0.0f && span > 0.0f ? static_cast<float>(frames) / span : 1.0f;
}

void DADSR::RetriggerInnerGate()
{
    SetParameter(kGateIn, 0.0f);
    SetParameter(kGateIn, 1.0f);
}

ProcessContext DADSR::InnerContext(const ProcessContext& context)
{
    if (!mKeyboardOn && !mVelocityOn)
        // The caller's own table, never read beyond the entries it has.
        return context.WithChannels(context.inputs, std::min<std::uint32_t>(context.inputCount, kADSRInputCount),
                                    context.outputs, context.outputCount);
    for (std::uint32_t i = 0; i < kADSRInputCount; ++i)
        mInnerInputs[i] = context.Input(i);
    const auto shifted = [&](std::uint32_t input) {
        const float modulation = context.IsInputLive(input) ? context.inputs[input][0] : 0.0f;
        return std::min(std::max(mTimeModulation + modulation, -1.0f), 1.0f);
    };
    mDecayCell.sample = shifted(kDecayInput);
    mReleaseCell.sample = shifted(kReleaseInput);
    mInnerInputs[kDecayInput] = mDecayCell.Buffer();
    mInnerInputs[kReleaseInput] = mReleaseCell.Buffer();
    return context.WithChannels(mInnerInputs, kADSRInputCount, context.outputs, context.outputCount);
}

bool DADSR::ControlPass(const ProcessContext& context)
{
    if (changed[kConfRetrigBehavior])
        mConfRetrig = params[kConfRetrigBehavior].GetNormalized() > 0.5f;
    if (mPendingRetrigger)
    {
        RetriggerInnerGate();
        mPendingRetrigger = false;
    }

    const float delayTime = params[kDelayTime].GetModulatedValue(context, kDelayTimeInput);
    mDelayRate = DelayRate(context.frameCount, delayTime);

    if (changed[kDADSRGate])
    {
        if (!(params[kDADSRGate].GetNormalized() > 0.5f))
        {
            if (mDelayStage == DelayStage::Delaying)
            {
                mDelayStage = DelayStage::Off;
                mDelayPhase = 0.0f;
            }
            else
            {
                SetParameter(kGateIn, 0.0f);
            }
        }
        else if (mConfRetrig || params[kHardRetrig].GetNormalized() >= 0.5f || mDelayStage != DelayStage::Running ||
                 mStage == Stage::Idle)
        {
            mDelayPhase = 0.0f;
            if (delayTime != 0.0f)
            {
                mDelayStage = DelayStage::Delaying;
            }
            else
            {
                RetriggerInnerGate();
                mDelayStage = DelayStage::Running;
            }
        }
        else
        {
            // The note is sounding and nothing asks for a restart: resume the
            // attack from the present level, without a delay.
            RetriggerInnerGate();
            mDelayStage = DelayStage::Running;
        }
    }

    if (anyChanged)
    {
        if (changed[kKeyboardNote])
            mKeyTracking =
                std::min(std::max(params[kKeyboardNote].GetValue() * 0.027777778f - 1.6666666f, -1.0f), 1.0f);
        if (changed[kVelocityValue])
            mVelocity = params[kVelocityValue].GetValue() * 0.007874016f;
        if (changed[kKeyboardOn])
            mKeyboardOn = params[kKeyboardOn].GetNormalized() > 0.5f;
        if (changed[kVelocityOn])
            mVelocityOn = params[kVelocityOn].GetNormalized() > 0.5f;
    }

    mTimeModulation = 0.0f;
    if (mKeyboardOn)
        mTimeModulation =
            -params[kKeyboardTimeAmount].GetModulatedValue(context, kKeyboardTimeAmountInput) * mKeyTracking;
    if (mVelocityOn)
    {
        mTimeModulation += params[kVelocityTimeAmount].GetModulatedValue(context, kVelocityTimeAmountInput) * mVelocity;
        const float amount = params[kVelocityScaleAmount].GetModulatedValue(context, kVelocityScaleAmountInput);
        mVelocityLevelFactor = amount > 0.0f ? (mVelocity - 1.0f) * amount + 1.0f : mVelocity * amount + 1.0f;
    }
    else
        // Without velocity scaling the level is the envelope's own, whatever velocity scaled it before.
        mVelocityLevelFactor = 1.0f;

    ADSR::ControlPass(InnerContext(context));

    float scale = params[kScale].GetNormalized();
    if (context.inputCount > kScaleInput && context.IsInputLive(kScaleInput))
        scale = std::min(std::max(scale + context.inputs[kScaleInput][0], 0.0f), 1.0f);
    const float level = scale * mVelocityLevelFactor;
    if (changed[kControlRate] || resetPending)
    {
        mControlLevelSmoother.Reset(level);
        mAudioLevelSmoother.Reset(level);
    }
    if (IsControlRate())
        mControlLevelSmoother.SetTarget(level);
    else
        mAudioLevelSmoother.SetTarget(level);
    return true;
}

bool DADSR::AudioPass(const ProcessContext& context)
{
    float* out = context.Output(0);
    if (out == nullptr)
        return true;
    std::fill(out, out + (IsControlRate() ? std::min<std::uint32_t>(context.frameCount, 1) : context.frameCount), 0.0f);

    if (mDelayStage == DelayStage::Delaying && params[kDADSRGate].GetNormalized() > 0.5f)
    {
        mDelayPhase += mDelayRate;
        // With the "continue" retrigger choice the previous note keeps
        // sounding through the delay (unscaled).
        if (mConfRetrig)
            ADSR::AudioPass(InnerContext(context));
        if (mDelayPhase >= 1.0f)
        {
            mDelayStage = DelayStage::Running;
            mPendingRetrigger = true;
        }
        return true;
    }
    if (mDelayStage != DelayStage::Running)
        return true;

    ADSR::AudioPass(InnerContext(context));
    ApplyLevel(out, std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mLevelBuffer.size())));
    if (mStage == Stage::Idle)
    {
        mDelayStage = DelayStage::Off;
        mDelayPhase = 0.0f;
    }
    return true;
}

void DADSR::ApplyLevel(float* out, std::uint32_t frames)
{
    if (frames == 0)
        return;
    if (IsControlRate())
    {
        out[0] *= mControlLevelSmoother.Next();
        return;
    }
    float* level = mLevelBuffer.data();
    mAudioLevelSmoother.Process(level, frames);
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(out + i), _mm_load_ps(level + i)));
    for (; i < frames; ++i)
        out[i] *= level[i];
}
} // namespace Quilvane::dsp
