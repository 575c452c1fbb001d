#include "modsystem/ADSREnvelope.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace Quilvane::Processor
{
namespace
{
constexpr std::uint32_t kLinearType = 1;
constexpr std::uint32_t kPolynomialType = 2;
constexpr std::uint32_t kExponentialType = 4;
constexpr std::uint32_t kHarmonicType = 12;
constexpr float kTimeOrder = 4.0f;
/** The modulation inputs the envelope's passes read. */
constexpr std::uint32_t kReadInputs[] = {ADSREnvelope::kAttackInput,  ADSREnvelope::kDecayInput,
                                         ADSREnvelope::kSustainInput, ADSREnvelope::kReleaseInput,
                                         ADSREnvelope::kDelayInput,   ADSREnvelope::kTimeMultiplierInput};

dsp::ModuleParam Polynomial(const char* name, float minimum, float maximum)
{
    return dsp::ModuleParam::InitMapped(name, kPolynomialType, false, minimum, maximum, kTimeOrder, 0.5f);
}

dsp::ModuleParam Switch(const char* name)
{
    return dsp::ModuleParam::InitStepped(name, 2, 0.0f, 1.0f);
}
} // namespace

ADSREnvelope::ADSREnvelope(std::string moduleName)
    : dsp::ModuleContainer<dsp::DADSR>(std::move(moduleName), kInputCount, 2, std::make_tuple(std::string("ADSR")))
{
    AddOwnParameter(dsp::ModuleParam::InitContinuous("DelayTime"));
    AddOwnParameter(Polynomial("Attack", 0.0f, 20.0f));
    AddOwnParameter(Polynomial("Decay", kMinimumTime, 20.0f));
    AddOwnParameter(Polynomial("Release", kMinimumTime, 20.0f));
    AddOwnParameter(Polynomial("NaturalRelease", kMinimumTime, 20.0f));
    AddOwnParameter(Switch("ReleaseMode"));
    // 1 / (10 - 18p) below the middle, 18p - 8 above: a tenth to ten times.
    AddOwnParameter(dsp::ModuleParam::InitMapped("TimeMultiplier", kHarmonicType, false, 0.1f, 10.0f, 10.0f, 0.5f));
    AddOwnParameter(Switch("CtrlRate"));
    AddOwnParameter(Switch("GateIn"));
    AddOwnParameter(dsp::ModuleParam::InitContinuous("OutState"));
    AddOwnParameter(dsp::ModuleParam::InitContinuous("OutStatePhase"));
    AddOwnParameter(Polynomial("MinAttackWithDelay", 0.0f, 0.01f));

    // The child's times are set in seconds by the control pass; its ranges
    // must hold the scaled times (up to ten times the own ranges).
    dsp::DADSR& child = Envelope();
    child.SetParamMapping(dsp::DADSR::kDelayTime, kExponentialType, false, 0.0f, 4.0f, kTimeOrder, 0.5f);
    child.SetParamMapping(dsp::ADSR::kAttack, kPolynomialType, false, 0.0f, 200.0f, kTimeOrder, 0.5f);
    child.SetParamMapping(dsp::ADSR::kDecay, kPolynomialType, false, kMinimumTime, 200.0f, kTimeOrder, 0.5f);
    child.SetParamMapping(dsp::ADSR::kRelease, kPolynomialType, false, kMinimumTime, 200.0f, kTimeOrder, 0.5f);
    child.SetParamMapping(dsp::ADSR::kSustain, kLinearType, false, 0.0f, 1.0f, 1.0f, 0.5f);
    child.SetParamMapping(dsp::ADSR::kAttackCurve, kLinearType, false, -20.0f, 20.0f, 1.0f, 0.5f);
    child.SetParamMapping(dsp::ADSR::kDecayCurve, kLinearType, false, -20.0f, 20.0f, 1.0f, 0.5f);
    child.SetParameterValue(dsp::ADSR::kAttackCurve, 0.0f);
    child.SetParameterValue(dsp::ADSR::kDecayCurve, 0.0f);

    SetParameterValue(kTimeMultiplier, 1.0f);

    AddConnection(Own(kDelayTime), dsp::DADSR::kDelayTime);
    AddConnection(Own(kCtrlRate), dsp::ADSR::kControlRate);
    AddConnection(Own(kGateIn), dsp::DADSR::kDADSRGate);
}

void ADSREnvelope::PrepareImpl(std::uint32_t, float)
{
}

void ADSREnvelope::ResetImpl(bool)
{
    mMinAttack = 0.0f;
    mRestingFrames = 0;
    mSteadyFrames = 0;
    mHeldBlock = nullptr;
    mReadInputsQuiet = false;
}

bool ADSREnvelope::AnyReadInputLive(const dsp::ProcessContext& context)
{
    if (context.inputs == nullptr)
        return false;
    // With the whole layout present, every read input is checked without a
    // branch per input.
    if (context.inputCount >= kInputCount)
    {
        bool live = false;
        for (const std::uint32_t input : kReadInputs)
        {
            const float* buffer = context.inputs[input];
            live |= buffer != nullptr && buffer[-1] != 0.0f;
        }
        return live;
    }
    bool live = false;
    for (const std::uint32_t input : kReadInputs)
        live = live || context.IsInputLive(input);
    return live;
}

bool ADSREnvelope::RepeatsRestingBlock(const dsp::ProcessContext& context) const
{
    return mRestingFrames != 0 && mRestingFrames == context.frameCount;
}

bool ADSREnvelope::RepeatsSteadyBlock(const dsp::ProcessContext& context) const
{
    return mSteadyFrames != 0 && mSteadyFrames == context.frameCount;
}

void ADSREnvelope::KeepSteadyBlock(const dsp::ProcessContext& context)
{
    mSteadyFrames = 0;
    const dsp::DADSR& child = Envelope();
    const float* out = context.Output(0);
    const std::uint32_t frames = context.frameCount;
    if (!mBlockSteady || out == nullptr || frames == 0 || !child.IsHoldingSteady() ||
        child.GetSustainTarget() != mSteadySustainTarget || child.GetLevelTarget() != mSteadyLevelTarget)
        return;
    const std::uint32_t written = child.IsControlRate() ? 1 : frames;
    for (std::uint32_t i = 1; i < written; ++i)
        if (out[i] != out[0])
            return;
    mSteadyFrames = frames;
    mSteadyLevel = out[0];
}

void ADSREnvelope::WriteRepeatedOutputs(const dsp::ProcessContext& context)
{
    float* out = context.Output(0);
    if (out == nullptr)
        return;
    const float level = RepeatedLevel();
    // Only this envelope writes its output block: once a repeat has filled
    // it, it still holds the level the repeats after would write again.
    if (out != mHeldBlock)
    {
        std::fill(out, out + (Envelope().IsControlRate() ? 1 : context.frameCount), level);
        mHeldBlock = out;
    }
    float* first = context.Output(1);
    if (first != nullptr)
        first[0] = level;
}

bool ADSREnvelope::RepeatSkippedBlock(const dsp::ProcessContext& context)
{
    // The control pass's decision with nothing changed and the inputs quiet.
    if (!mSkipBlock || resetPending || IsAnyOwnChanged())
        return false;
    const dsp::DADSR& envelope = Envelope();
    const bool atRest = envelope.IsAtRest();
    const bool steady = !atRest && envelope.IsHoldingSteady();
    if (!((atRest && RepeatsRestingBlock(context)) || (steady && RepeatsSteadyBlock(context))))
        return false;
    mBlockAtRest = atRest;
    mBlockSteady = steady;
    mReadInputsQuiet = false;
    WriteRepeatedOutputs(context);
    // Nothing is left to finish (`dsp::FinishModuleBlock`): the reset flag
    // and the own changed bytes were found clear above, and the child,
    // which does not run, was found holding steady or at rest with none set.
    return true;
}

bool ADSREnvelope::HoldsItsRepeat(const float* out, std::uint32_t frameCount) const
{
    if (!mSkipBlock || resetPending || IsAnyOwnChanged() || mReadInputsQuiet || out == nullptr || out != mHeldBlock)
        return false;
    const dsp::DADSR& envelope = Envelope();
    const bool atRest = envelope.IsAtRest();
    const bool steady = !atRest && envelope.IsHoldingSteady();
    if (atRest != mBlockAtRest || steady != mBlockSteady)
        return false;
    return atRest ? mRestingFrames != 0 && mRestingFrames == frameCount
                  : steady && mSteadyFrames != 0 && mSteadyFrames == frameCount;
}

bool ADSREnvelope::ControlPass(const dsp::ProcessContext& context)
{
    // At rest with no live input, a block changes nothing once one such
    // block has run (every value the passes compute follows from parameters
    // that did not change): a repeat of it only writes its silent outputs.
    // The same holds for a sustain that has settled: a block that began
    // and ended on the same settled targets leaves every state as it found
    // it, and its repeats write its level again.
    // Only the inputs the passes read count.
    const bool quiet = mReadInputsQuiet;
    mReadInputsQuiet = false;
    const bool unchanged = !resetPending && !IsAnyOwnChanged() && (quiet || !AnyReadInputLive(context));
    const dsp::DADSR& envelope = Envelope();
    mBlockAtRest = unchanged && envelope.IsAtRest();
    // At rest the envelope is idle, so it cannot also be holding a sustain.
    mBlockSteady = unchanged && !mBlockAtRest && envelope.IsHoldingSteady();
    mSkipBlock = (mBlockAtRest && RepeatsRestingBlock(context)) || (mBlockSteady && RepeatsSteadyBlock(context));
    if (mSkipBlock)
        return true;
    mSteadySustainTarget = envelope.GetSustainTarget();
    mSteadyLevelTarget = envelope.GetLevelTarget();

    if (IsOwnChanged(Own(kMinAttackWithDelay)))
        mMinAttack = GetOwnParam(Own(kMinAttackWithDelay)).GetValue();

    const float multiplier = Modulated(kTimeMultiplier, context, kTimeMultiplierInput);
    const float floor = Modulated(kDelayTime, context, kDelayInput) > 0.0f ? mMinAttack : 0.0f;
    dsp::DADSR& child = Envelope();
    child.SetParameterValue(dsp::ADSR::kAttack,
                            std::max(Modulated(kAttack, context, kAttackInput) * multiplier, floor));
    child.SetParameterValue(dsp::ADSR::kDecay,
                            std::max(Modulated(kDecay, context, kDecayInput) * multiplier, kMinimumTime));

    // The user's release may reach 200 s through the multiplier; the
    // natural release is an instrument's own and stays within 20 s.
    const auto mode = static_cast<std::int32_t>(GetOwnParam(Own(kReleaseMode)).GetValue());
    const float release =
        mode == 0 ? Modulated(kRelease, context, kReleaseInput) * multiplier
                  : std::min(Modulated(kNaturalRelease, context, kReleaseInput) * multiplier, kLongestNaturalRelease);
    child.SetParameterValue(dsp::ADSR::kRelease, std::max(release, kMinimumTime));
    return true;
}

bool ADSREnvelope::AudioPass(const dsp::ProcessContext& context)
{
    if (mSkipBlock)
    {
        WriteRepeatedOutputs(context);
        return true;
    }
    return RunBlock(context);
}

bool ADSREnvelope::RunBlock(const dsp::ProcessContext& context)
{
    mRestingFrames = mBlockAtRest ? context.frameCount : 0;
    mHeldBlock = nullptr;
    mDadsrOutput[0] = context.Output(0);
    mDadsrInputs[kDelayInput] = context.Input(kDelayInput);
    mDadsrInputs[kSustainInput] = context.Input(kSustainInput);
    const dsp::ProcessContext childContext =
        context.WithChannels(mDadsrInputs, dsp::DADSR::kInputCount, mDadsrOutput, 1);
    dsp::DADSR& child = Envelope();
    const bool result = dsp::RunModule(child, childContext);

    SetParameter(kOutState, child.GetParameter(dsp::ADSR::kOutState));
    SetParameter(kOutStatePhase, child.GetParameter(dsp::ADSR::kOutStatePhase));

    float* first = context.Output(1);
    if (first != nullptr && mDadsrOutput[0] != nullptr && context.frameCount > 0)
        first[0] = mDadsrOutput[0][0];
    if (result)
        KeepSteadyBlock(context);
    else
        mSteadyFrames = 0;
    return result;
}
} // namespace Quilvane::Processor

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::DADSR>;
