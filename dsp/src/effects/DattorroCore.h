#pragma once
// The plate reverberator behind the algorithmic reverb: a predelay, four
// input diffusers and a figure-eight tank of two modulated halves, with 14
// signed output taps, every length scaled by a size that can glide, and a
// freeze mode that makes the tank lossless.

#include "effects/EffectTools.h"
#include "effects/PhaseSum.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"
#include "primitives/DelayLine.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Inputs: 0 mono audio, 1..4 modulation of Decay, E_Size, Predelay and
    Damping, 5 a size offset (0.1 x its first sample). Outputs: left, right.
    Lengths are given in samples at the reference rate of 29761 Hz and
    scaled to the running rate. Audio thread only after Prepare. */
class DattorroCore : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kPredelay = 0,
        kId1,
        kId2,
        kDecay,
        kDd1,
        kDd2,
        kDamping,
        kExcursion,
        kMKFosc,
        kMDFosc,
        kSize,
        kSmoothTimeDelay,
        kFreeze,
        kInterpType,
        kParamCount
    };

    /** The rings, in the order of the signal path. */
    enum Line : std::uint32_t
    {
        kP = 0,
        kA1,
        kA2,
        kA3,
        kA4,
        kA5,
        kD1,
        kA6,
        kD2,
        kA7,
        kD3,
        kA8,
        kD4,
        kLineCount
    };

    static constexpr std::uint32_t kTapCount = 14;
    static constexpr float kReferenceRate = 29761.0f;

    /** A modulation phase brought into one turn: `std::fmod(phase, 2 pi)`
        to the bit, without its call for a phase below two turns. */
    static float WrapPhase(float phase);

    explicit DattorroCore(std::string moduleName = "");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The settled (integer) length of a ring's delay or all-pass. */
    std::int32_t GetLength(Line line) const { return mLength[line]; }
    /** The settled (integer) position of output tap i (left taps 0..6, right 7..13). */
    std::int32_t GetTap(std::uint32_t i) const { return mTapLength[i]; }
    std::int32_t GetCapacity(Line line) const { return mLines[line].GetSize(); }
    float GetSize() const { return mSize; }
    /** The phase modulation oscillator k (0 or 1) has reached, in [0, 1). */
    float GetModulationPhase(std::uint32_t k) const { return mPhase[k]; }
    bool IsFrozen() const { return mFrozen; }
    /** True while silence in silence out lets the tank stand still. */
    bool IsResting() const { return mResting; }
    /** Entry i of modulation oscillator k's offset row, as a freeze of the
        next block would find it (what blocks at rest left pending is
        completed first). */
    float ModulationOffset(std::uint32_t k, std::uint32_t i);
    /** True when a block on silent inputs that carry no live modulation
        would only move the modulation phases on and write silence: the
        tank resting, not frozen, nothing changed and every smoother at the
        target its parameter gives. */
    bool RestsSettled();
    /** What `count` such blocks of n frames in a row leave besides their
        silence: the modulation phases moved on, the flags cleared; to the
        bit what as many calls for one block leave. */
    void RepeatRest(std::uint32_t n, std::uint32_t count = 1);
    float GetEffectiveRate() const { return mRate; }

private:
    /** The block's rows of the work buffer. */
    struct WorkRows
    {
        float* decay;
        float* predelay;
        float* offsets[2];
        float* phases[2];
        const float* zeros;
        float* predelayed;
        const float* excursion;
    };
    WorkRows Rows();

    // The audio pass's steps, in the order it takes them.
    /** The two modulation oscillators' offsets (held while frozen). */
    void RunModulationOscillators(const WorkRows& rows, std::uint32_t n);
    /** The oscillators' phases over a block at rest, their offsets pending;
        the rows, when the caller has none (a repeated rest), made only if
        an earlier block's are to be completed. */
    void AdvanceModulationAtRest(const WorkRows* rows, std::uint32_t n);
    /** The offsets of the rows' first mPendingOffsets phases, as
        RunModulationOscillators would have written them. */
    void CompletePendingOffsets(const WorkRows& rows);
    /** The rows' phases of the last block at rest, which it did not store. */
    void StoreUnstoredPhases(const WorkRows& rows);
    /** One oscillator's phase after `blocks` further blocks at rest of n
        frames, each like AdvanceModulationAtRest's after one before it of
        the same length and settled excursion; `lastFrom` takes where the
        last one started. */
    static float PhaseAfterRestingBlocks(float phase, float increment, std::uint32_t n, std::uint32_t blocks,
                                         phasesum::BlockSum& last, float& lastFrom);
    /** The decay row; answers the damping coefficient (0 while frozen). */
    float SmoothDecay(const ProcessContext& context, const WorkRows& rows, std::uint32_t n);
    /** The predelay row and the size target. */
    void SmoothPredelayAndSize(const ProcessContext& context, const WorkRows& rows, std::uint32_t n);
    /** The input through the predelay line into the predelayed row. */
    void RunPredelay(const float* input, const WorkRows& rows, std::uint32_t n);
    /** The diffusers and the tank, sample by sample, into the outputs. */
    void RunTank(const ProcessContext& context, const WorkRows& rows, float damping, std::uint32_t n);

    /** All lengths and taps for the current size. */
    void UpdateLengths();
    /** A ring read at an integer length plus a fraction (linear when interpolating). */
    float ReadLine(Line line, std::int32_t whole, float fraction, bool interpolate) const;
    /** One tank half: the modulated all-pass fed with x, the first delay,
        the damping filter, the second all-pass into the second delay. */
    void TankHalf(std::uint32_t half, Line modulated, Line first, Line allPass, Line second, float x, float offset,
                  float damping, bool gliding);
    /** One all-pass step on ring `line` at its current length. */
    float AllPass(Line line, float x, bool interpolate);
    /** True when the predelay, every ring and the damping filters hold exact silence. */
    bool StateIsSilent() const;
    /** After a block: whether the reverb may rest from the next silent block on. */
    void CheckForRest(const float* input, const ProcessContext& context, std::uint32_t n);

    float mRate = kReferenceRate;
    float mScale = 0.99999994f;
    std::uint32_t mBlock = 0;
    float mSize = 1.0f;
    float mSizeMin = 0.1f;
    float mSizeMax = 1.9f;

    DelayLine mLines[kLineCount];
    float mCoefficient[kLineCount] = {};
    std::int32_t mLength[kLineCount] = {};
    float mRemainder[kLineCount] = {};
    std::int32_t mTapLength[kTapCount] = {};
    float mTapRemainder[kTapCount] = {};

    float mDampState[2] = {0.0f, 0.0f};
    float mPhase[2] = {0.0f, 1.0f};
    float mIncrement[2] = {0.0f, 0.0f};
    float mSettledExcursion = 0.0f;
    bool mExcursionSettled = false;
    bool mFrozen = false;
    /** Silent state and silent input give silence: the rings are not run
        while the reverb rests. */
    bool mResting = false;
    /** The first rows' entries whose offsets are still to be computed from
        their phases, at excursion mPendingExcursion: blocks at rest leave
        them (the rows keep the last offsets for a freeze to hold). */
    std::uint32_t mPendingOffsets = 0;
    float mPendingExcursion = 0.0f;
    /** The last block at rest left its first mUnstoredPhases rows' phases
        unstored: they run from mUnstoredFrom by mUnstoredIncrement. */
    std::uint32_t mUnstoredPhases = 0;
    float mUnstoredFrom[2] = {0.0f, 0.0f};
    float mUnstoredIncrement[2] = {0.0f, 0.0f};
    /** The last block each resting sum took at once (a cache of their own
        arithmetic; nothing else reads it). */
    phasesum::BlockSum mLastBlockSums[2];
    /** Blocks to wait before the state is looked at again after it was not silent. */
    std::uint32_t mRestCheckWait = 0;

    SmootherLPF mPredelaySmoother{0.5};
    SmootherLPF mDecaySmoother{0.05};
    SmootherInterpLPF mSizeSmoother;
    SmootherInterpLPF mExcursionSmoother;

    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
