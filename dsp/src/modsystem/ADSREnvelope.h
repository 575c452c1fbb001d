#pragma once
// The per-voice envelope of the modulation system: a delay-plus-ADSR
// envelope with one time multiplier over attack, decay and release, two
// release times chosen by a mode, a minimum attack while a delay is set, and
// the envelope's stage and phase published as parameters.

#include "framework/ModuleContainer.h"
#include "modsources/DADSR.h"

#include <cstdint>
#include <string>

namespace Quilvane::Processor
{
/** One voice's envelope around a `dsp::DADSR` child ("ADSR", positions 0 to
    24). Its own parameters (25 to 36) are the times the user sets; the
    control pass scales them by "TimeMultiplier" (under per-voice modulation)
    and hands them to the child. 13 inputs (0 attack, 2 decay, 4 sustain,
    5 release, 7 delay, 12 time multiplier), 2 outputs (0 the envelope
    block, 1 optionally its first value). Audio thread only; nothing is
    allocated by the passes. */
class ADSREnvelope : public dsp::ModuleContainer<dsp::DADSR>
{
public:
    /** Positions of the own parameters in the module's index space. */
    enum Position : std::uint32_t
    {
        kDelayTime = 25,
        kAttack,
        kDecay,
        kRelease,
        kNaturalRelease,
        kReleaseMode,
        kTimeMultiplier,
        kCtrlRate,
        kGateIn,
        kOutState,
        kOutStatePhase,
        kMinAttackWithDelay,
        kParameterCount
    };

    /** Modulation inputs the module reads. */
    enum Input : std::uint32_t
    {
        kAttackInput = 0,
        kDecayInput = 2,
        kSustainInput = 4,
        kReleaseInput = 5,
        kDelayInput = 7,
        kTimeMultiplierInput = 12,
        kInputCount = 13
    };

    static constexpr std::uint32_t kChildParameterCount = 25;
    /** The shortest decay and release the child is given, in seconds. */
    static constexpr float kMinimumTime = 0.001f;
    /** The longest natural release, in seconds. */
    static constexpr float kLongestNaturalRelease = 20.0f;

    explicit ADSREnvelope(std::string moduleName);

    dsp::DADSR& Envelope() { return Child<0>(); }
    const dsp::DADSR& Envelope() const { return Child<0>(); }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Forgets the attack floor until "MinAttackWithDelay" is set again. */
    void ResetImpl(bool hard) override;
    /** Scales and floors the times and hands them to the child. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Runs the child with inputs 4 and 7 only, publishes its stage and
        phase, and copies output 0's first value to output 1 when given. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** The attack floor in use while a delay is set (seconds). */
    float GetMinAttack() const { return mMinAttack; }
    /** For the next control pass only: its owner knows that no input the
        passes read carries modulation, so the inputs' markers are not read. */
    void TakeReadInputsQuiet() { mReadInputsQuiet = true; }
    /** The block after one that only repeated its outputs (at rest or on a
        settled sustain), when nothing reached the envelope since: no reset,
        no own change, the same frame count, and (its owner knows) no read
        input live. Writes the repeated outputs as that block's passes would
        and answers true; answers false, with nothing done, otherwise. */
    bool RepeatSkippedBlock(const dsp::ProcessContext& context);
    /** Whether a RepeatSkippedBlock now, on the output block `out` with
        `frameCount` frames, would answer true and leave everything as it is
        but output 1: the last block was such a repeat on `out` and nothing
        reached the envelope since. Reads only. */
    bool HoldsItsRepeat(const float* out, std::uint32_t frameCount) const;
    /** An own parameter's position (`position` from 25), read without
        writing the record's cache: what GetParameter answers. */
    float PeekPosition(std::uint32_t position) const { return GetOwnParam(Own(position)).PeekNormalized(); }
    /** The level a repeat writes: silence at rest, else the settled level. */
    float RepeatedLevel() const { return mBlockAtRest ? 0.0f : mSteadyLevel; }

private:
    static constexpr std::uint32_t Own(std::uint32_t position) { return position - kChildParameterCount; }
    float Modulated(std::uint32_t position, const dsp::ProcessContext& context, std::uint32_t input)
    {
        return GetOwnParam(Own(position)).GetModulatedValue(context, input);
    }

    /** A block in full: the child runs, then its stage and phase are
        published and a settled sustain is kept for the blocks after. */
    bool RunBlock(const dsp::ProcessContext& context);
    /** True when a modulation input the passes read carries modulation. */
    static bool AnyReadInputLive(const dsp::ProcessContext& context);
    /** True when this block can only repeat the last one at rest: the
        envelope ran the block before at rest, with no live input and the
        same frame count, and nothing was set or reset since. */
    bool RepeatsRestingBlock(const dsp::ProcessContext& context) const;
    /** True when this block can only repeat the last one holding a steady
        sustain: the block before began so and ended with the same targets,
        with no live input and the same frame count. */
    bool RepeatsSteadyBlock(const dsp::ProcessContext& context) const;
    /** After a block that began holding steady: keeps its level for the
        blocks that repeat it, when it ended on the targets it began with
        and wrote one level throughout. */
    void KeepSteadyBlock(const dsp::ProcessContext& context);
    /** The outputs of a block that repeats the last one (at rest or
        holding steady): its level (silence at rest; once at control rate),
        written only when the output block does not hold it yet, and its
        first value. The frame count is not 0. */
    void WriteRepeatedOutputs(const dsp::ProcessContext& context);

    float* mDadsrInputs[dsp::DADSR::kInputCount] = {};
    float* mDadsrOutput[1] = {};
    float mMinAttack = 0.0f;
    /** The frame count of the last block run at rest with no live input
        (0: the last block was not such a block). */
    std::uint32_t mRestingFrames = 0;
    /** This block runs at rest with no live input. */
    bool mBlockAtRest = false;
    /** Set by TakeReadInputsQuiet until the next control pass. */
    bool mReadInputsQuiet = false;
    /** This block is skipped: it would repeat the last one. */
    bool mSkipBlock = false;
    /** This block began holding a steady sustain with no live input. */
    bool mBlockSteady = false;
    /** The frame count of the last block that held steady throughout (0:
        the last block did not), and the level it wrote. */
    std::uint32_t mSteadyFrames = 0;
    float mSteadyLevel = 0.0f;
    /** The sustain and output level targets at the start of this block. */
    double mSteadySustainTarget = 0.0;
    double mSteadyLevelTarget = 0.0;
    /** The output block a repeated block filled, which holds that level
        until the next block in full (null: none does). */
    const float* mHeldBlock = nullptr;
};
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::DADSR>;
