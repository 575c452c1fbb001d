#pragma once
// The inner attack-decay-sustain-release envelope of a voice: curved
// segments, a smoothed sustain level, an attack-decay-release mode, soft or
// hard retrigger, and output once per sample or once per block.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A gate-driven envelope writing levels between 0 and 1 into output 0.
    Attack, decay and release each have a time in seconds and a curvature
    (-20..20; negative is fast-then-slow, positive slow-then-fast, near 0
    straight). Times, curvatures and the sustain level are modulated once per
    block by inputs 0 to 6. Only built as the inner part of a DADSR, which
    drives "GateIn" itself. Audio thread only; the passes allocate nothing. */
class ADSR : public UnitModule
{
public:
    /** The envelope's stage, published as the plain value of "OutState". */
    enum class Stage : std::uint32_t
    {
        Idle = 0,
        Attack = 1,
        Decay = 2,
        Sustain = 3,
        Release = 4
    };

    /** Parameter positions of the envelope part. */
    enum Param : std::uint32_t
    {
        kAttack = 0,
        kAttackCurve,
        kDecay,
        kDecayCurve,
        kSustain,
        kRelease,
        kReleaseCurve,
        kReleaseLink,
        kADRMode,
        kHardRetrig,
        kGateIn,
        kControlRate,
        kOutState,
        kOutStatePhase,
        kADSRParamCount
    };

    /** Input channels and the parameters they modulate. */
    enum Input : std::uint32_t
    {
        kAttackInput = 0,
        kAttackCurveInput,
        kDecayInput,
        kDecayCurveInput,
        kSustainInput,
        kReleaseInput,
        kReleaseCurveInput,
        kADSRInputCount
    };

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Reads times and curvatures (every block) and the switches (when
        changed), and starts or releases the envelope on a gate change. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Writes the block's levels into output 0 (only its first value in
        control-rate mode) and publishes stage and phase. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** Attack phase increment per sample: 1 / (time x rate), or 1 (a jump to
        the peak) when that span is not positive. */
    virtual float AttackRate(float time);
    /** Decay phase increment per sample; a span that is not positive gives 1,
        so the stage ends after its first value. */
    virtual float DecayRate(float time);
    /** Moves the sustain smoother towards `level` and fills the sustain
        buffer with `frames` smoothed values. */
    virtual void UpdateSustainBlock(std::uint32_t frames, float level);
    /** Release phase increment per sample, guarded as DecayRate. */
    virtual float ReleaseRate(float time);
    /** The attack curve at the current phase, 0 to 1. */
    virtual float AttackShape();
    /** The attack phase at which the attack curve gives the last level, for a
        soft retrigger that resumes without a jump; kept within 0..1. */
    virtual float AttackPhaseForLevel();
    /** The decay curve at the current phase, from 1 down to `sustainValue`. */
    virtual float DecayShape(float sustainValue);
    /** The release curve at the current phase, from `startLevel` down to 0. */
    virtual float ReleaseShape(float startLevel);

    Stage GetStage() const { return mStage; }
    float GetPhase() const { return mPhase; }
    /** The latest level written. */
    float GetLastLevel() const { return mLastLevel; }
    bool IsControlRate() const { return mControlRate; }
    /** The sustain level stands on its target (no move left to smooth). */
    bool IsSustainSettled() const { return mSustainSmoother.mCurrent == mSustainSmoother.mTarget; }
    /** The sustain level the smoother moves to. */
    double GetSustainTarget() const { return mSustainSmoother.mTarget; }

protected:
    /** The 14 envelope parameters, 7 inputs and 1 output; "ReleaseCurve" at
        -5, "HardRetrig" on, "ControlRate" off. */
    explicit ADSR(std::string moduleName);

    /** A curvature c with its normaliser e^c - 1 (0 for a straight line),
        and what the per-value shape needs of them: c log2 e and 1 / (e^c - 1). */
    struct Curve
    {
        float curvature = 1.0f;
        float normaliser = 0.0f;
        float exponentScale = 1.442695f;
        float inverseNormaliser = 0.0f;
    };

    /** The curve's value at phase p in 0..1. */
    static float Shape(const Curve& curve, float p);
    /** The curve of a curvature, snapped to straight within +-0.01. */
    static Curve MakeCurve(float curvature);

    Stage mStage = Stage::Idle;
    float mPhase = 0.0f;
    float mLastLevel = 0.0f;

private:
    /** Phase increment per value of the current stage (0 in Idle and Sustain). */
    float StageRate() const;
    /** The block without per-value stage tests; only when no stage ends. */
    void RenderBlock(float* out, std::uint32_t count);
    /** The block value by value, with stage changes. */
    void RenderValues(float* out, std::uint32_t count);
    /** Moves the phase on by `rate`; at 1 the stage ends into `next`, phase 0. */
    void Advance(float rate, Stage next);
    /** Writes stage and phase into "OutState" and "OutStatePhase" as newer
        plain values, without raising their changed flags. */
    void Publish();

    float mSampleRate = 0.0f;
    bool mControlRate = false;
    AlignedFloatVector mSustainBuffer;
    Curve mAttackCurve;
    Curve mDecayCurve;
    Curve mReleaseCurve;
    SmootherInterpLPF mSustainSmoother;
    bool mADR = false;
    float mReleaseStartLevel = 0.0f;
    float mAttackRate = 0.0f;
    float mDecayRate = 0.0f;
    float mReleaseRate = 0.0f;
    /** Values to write this block: the frame count, or 1 at control rate. */
    std::uint32_t mRenderCount = 0;
    bool mHardRetrig = true;
};
} // namespace Quilvane::dsp
