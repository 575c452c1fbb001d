#pragma once
// The additive sound engine of a voice's synthesizer part: up to 512 sine
// partials with their own gains (left and right), frequency positions and
// 32-bit phases, shaped by a weighting, a spectral tilt, an odd/even balance
// and a two-shape formant filter; one of three layout effects (partial
// selection, cluster, Shepard glissando); a stereo spread; frequency or phase
// modulation by an internal modulation oscillator or an external input.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "framework/ZeroPageAllocator.h"
#include "modsources/XorShift32.h"
#include "primitives/ModOsc.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::dsp
{
/** The harmonic oscillator, module "HarmonicOsc": 32 inputs (see Input),
    3 outputs (0 left, 1 right, 2 the modulation source), 54 parameters (see
    Param). Every parameter starts at position 0 except "MasterTuneFactor"
    (1.0); presets and the owner supply the rest. Audio thread only; all
    per-partial storage is made by the constructor, the block buffers by
    PrepareImpl, nothing during processing. */
class HarmonicOsc : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kHarmNb = 0,
        kLimit,
        kAmpSmoother,
        kTilt,
        kTiltOffset,
        kOddEven,
        kFormSection,
        kFormDepth,
        kFormAB,
        kFormA,
        kFormB,
        kHiPassOn,
        kLoPassOn,
        kRatio,
        kFM,
        kSelEffect,
        kClusterSelect,
        kClusterWindow,
        kClusterSize,
        kClusterDW,
        kPartialSelect,
        kPartialWindow,
        kParSeFM,
        kParSeGain,
        kShepSelect,
        kShepWindow,
        kShepPhi,
        kShepGain,
        kSelStereo,
        kStereoOdd,
        kStereoEven,
        kStereoRndDepth,
        kStereoRndRate,
        kStereoPerDepth,
        kStereoPeriods,
        kVolume,
        kModOscVolume,
        kModOscWf,
        kModOscTuningMode,
        kModOscCoarse,
        kModOscFreq,
        kModOscFine,
        kModOscRatio,
        kFreq,
        kCoarse,
        kFine,
        kQuantize,
        kScale,
        kKeyTrack,
        kMasterTuneFactor,
        kCrossModConnected,
        kModType,
        kRandPhaseOn,
        kEnableEffect,
        kParamCount
    };

    /** The input that modulates each parameter (see the parameter table). */
    enum Input : std::uint32_t
    {
        kHarmNbIn = 0,
        kTiltIn,
        kTiltOffsetIn,
        kOddEvenIn,
        kFormSectionIn,
        kFormDepthIn,
        kFormABIn,
        kRatioIn,
        kFMIn,
        kClusterSizeIn,
        kClusterDWIn,
        kPartialSelectIn,
        kPartialWindowIn,
        kParSeFMIn,
        kParSeGainIn,
        kShepSelectIn,
        kShepWindowIn,
        kShepPhiIn,
        kShepGainIn,
        kStereoOddIn,
        kStereoEvenIn,
        kStereoRndDepthIn,
        kStereoRndRateIn,
        kStereoPerDepthIn,
        kStereoPeriodsIn,
        kVolumeIn,
        kModOscVolumeIn,
        kModOscIn0,
        kModOscIn1,
        kCoarseIn,
        kFineIn,
        kCrossModIn,
        kInputCount
    };

    static constexpr std::uint32_t kPartials = 512;
    /** Partials whose frequency exceeds this (Hz) are not summed. */
    static constexpr float kFrequencyLimit = 16000.0f;
    /** One cycle of the sine table, in table units. */
    static constexpr float kTableCycle = 65536.0f;

    HarmonicOsc();
    ~HarmonicOsc() override;

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Per-block control update; true. */
    bool ControlPass(const ProcessContext& context) override;
    /** Gains, layout and the partial sum of one block; true. */
    bool AudioPass(const ProcessContext& context) override;

    /** The 65536-entry sine table plus its guard entry 0. */
    static const float* SineTable();
    /** The approximations of log2 and 2^x that the engine uses. */
    static float FastLog2(float x);
    static float FastPow2(float x);

    // Observers of the state of the last pass.
    std::uint32_t Limit() const { return mLimit; }
    std::uint32_t PartialCount() const { return mCount; }
    float LastPartialFactor() const { return mLastFactor; }
    float BaseFrequency() const { return mF0; }
    float OutputGain() const { return mOutputGain; }
    std::uint32_t RenderCount() const { return mRenderCount; }
    float CurrentGain(std::uint32_t k, std::uint32_t channel) const { return Row(channel == 0 ? kCurL : kCurR)[k]; }
    float FrequencyPosition(std::uint32_t k) const { return Row(kPosition)[k]; }
    float TiltGain(std::uint32_t k) const { return Row(kTiltRow)[k]; }
    float FormantGain(std::uint32_t k) const { return Row(kFormant)[k]; }
    float OddEvenGain(std::uint32_t k) const { return Row(kOddEvenRow)[k]; }
    float EffectGain(std::uint32_t k) const { return Row(kEffect)[k]; }
    std::uint32_t Phase(std::uint32_t k) const { return mPhases[k]; }
    /** The per-partial rows, phase steps and phases (for tests of what is in memory). */
    const std::vector<float, ZeroPageAllocator<float>>& PartialRows() const { return mPartials; }
    const std::vector<std::uint32_t, ZeroPageAllocator<std::uint32_t>>& PhaseSteps() const { return mSteps; }
    const std::vector<std::uint32_t, ZeroPageAllocator<std::uint32_t>>& Phases() const { return mPhases; }
    bool StereoActive() const { return mStereoActive; }

    // What the editor shows of a voice: partial k sounds at
    // (FrequencyPosition(k) × PartialStretch() + 1) × CurrentFrequency() while
    // k is below Limit() and RenderCount() and that frequency is not above
    // FrequencyLimit(); DisplaySignal(0 or 1) is the left or right output of
    // the last audio pass (DisplayFrames() frames, 0 after a reset).
    float PartialStretch() const { return mRatio; }
    float CurrentFrequency() const { return mFrequency; }
    static constexpr float FrequencyLimit() { return kFrequencyLimit; }
    const float* DisplaySignal(std::uint32_t channel) const { return channel == 0 ? mDisplayL : mDisplayR; }
    std::uint32_t DisplayFrames() const { return mDisplayFrames; }
    /** The modulation oscillator. */
    const ModOsc& ModOscPart() const { return mModOsc; }

private:
    /** Rows of the per-partial block, 512 floats each. The rows that a
        preparation and a reset set (written by the first pass, see
        WritePendingRows) come first, together in as few pages as they fill;
        an oscillator that never plays keeps none of its block in memory.
        (The rows every oscillator holds alike are FixedRows, once per
        process.) */
    enum Row : std::uint32_t
    {
        kPosition = 0,
        kRndDirection,
        kRndBound,
        kRndNew,
        kPerPhase,
        kTiltRow,
        kTargetA,
        kTargetB,
        kCurrentA,
        kCurrentB,
        kFormant,
        kBase,
        kEffect,
        kOddEvenRow,
        kProduct,
        kStereoL,
        kStereoR,
        kWindow,
        kProductL,
        kProductR,
        kClusterL,
        kClusterR,
        kLayoutL,
        kLayoutR,
        kCurL,
        kCurR,
        kRndDrift,
        kRndPrevious,
        kRndDepth,
        kPerOffset,
        kPerDepth,
        kClusterPrevious,
        kIncrement,
        kMagnitude,
        kTerm,
        kRandomOffset,
        kSpare,
        kRowCount
    };
    static_assert(kRowCount == 37, "one block of 37 x 512 floats");

    /** What a preparation gives every oscillator alike: the partials' weights,
        their plain positions (k), the fixed cluster offsets and the cluster
        generator's state after them. */
    struct FixedRows
    {
        std::array<float, kPartials> weight;
        std::array<float, kPartials> plainPosition;
        std::array<float, kPartials> clusterOffset;
        std::uint32_t clusterState;
    };
    /** Made on first use, which a constructor makes (never the audio thread). */
    static const FixedRows& Fixed();

    float* Row(std::uint32_t r) { return mPartials.data() + std::size_t(r) * kPartials; }
    const float* Row(std::uint32_t r) const { return mPartials.data() + std::size_t(r) * kPartials; }
    float Value(std::uint32_t p) { return params[p].GetValue(); }
    float Modulated(const ProcessContext& c, std::uint32_t p, std::uint32_t input)
    {
        return params[p].GetModulatedValue(c, input);
    }
    /** A parameter read as a position, with its input added when live. */
    float ModulatedPosition(const ProcessContext& c, std::uint32_t p, std::uint32_t input);
    bool Changed(std::uint32_t p) const { return changed[p] != 0; }

    /** The stereo spread depths of a control pass: random and periodic. */
    struct StereoDepths
    {
        float random;
        float periodic;
    };

    // The control pass's steps, in the order it takes them.
    /** Effect on/off, the effect selected and the partial limit. */
    void UpdateEffectSelection();
    /** The first pass after a reset jumps the smoothers to their targets. */
    void JumpSmoothers(const ProcessContext& c);
    /** The smoothed partial count; a move marks what depends on it. */
    void UpdatePartialCount(const ProcessContext& c, float shepardExtra, bool limitChanged);
    /** The gain smoothing coefficient of the block. */
    void UpdateGainSmoothing(const ProcessContext& c, bool limitChanged);
    /** The fundamental and the modulation oscillator's frequency. */
    void UpdatePitch();
    /** Switches and the modulation oscillator's settings. */
    void UpdateSwitches();
    /** The partial ratio and the modulation depth. */
    void UpdateRatioAndDepth(const ProcessContext& c);
    /** The tilt exponent. */
    void UpdateTilt(const ProcessContext& c, bool limitChanged);
    /** Tilt offset, odd/even and the formants. */
    void UpdateOddEvenAndFormants(const ProcessContext& c, bool limitChanged);
    /** The partial selection window and its gain. */
    void UpdatePartialSelection(const ProcessContext& c, bool limitChanged);
    /** The cluster range and its dry/wet. */
    void UpdateCluster(const ProcessContext& c, bool limitChanged);
    /** The Shepard window, clamped to the partial count, and its gain. */
    void UpdateShepardWindow(const ProcessContext& c, bool limitChanged);
    /** The stereo controls; answers the random and periodic depths. */
    StereoDepths UpdateStereoControls(const ProcessContext& c, bool limitChanged);
    /** The stereo mode and whether it acts. */
    void UpdateStereoMode(const ProcessContext& c, const StereoDepths& depths);
    /** The output gain and the cross-modulation switch. */
    void UpdateOutputGain(const ProcessContext& c);

    // The audio pass's steps, in the order it takes them.
    /** The block's frequency under coarse and fine modulation. */
    void ApplyPitchModulation(const ProcessContext& c);
    /** Random start phases after a reset or a toggle of the switch. */
    void UpdateRandomStartPhases();
    /** The modulation source (also output 2) and its level per sample. */
    void RenderModulationLevel(const ProcessContext& c, std::uint32_t frames);
    /** Every partial's gains and layout for the block. */
    void UpdatePartialGains();
    /** The render count and each partial's increment and phase step. */
    void ComputeIncrements();
    /** The sample loop: sums the partials into the outputs and steps their phases. */
    void RenderPartials(const ProcessContext& c, std::uint32_t frames);

    void ComputeStereoGains();
    void ComputeTilt();
    void ComputeFormantTargets();
    void GlideFormants();
    void ComputeEffectGains();
    // The steps of ComputeEffectGains, in the order it takes them.
    /** The formant gains from the two shapes' glide. */
    void MixFormantGains();
    /** The base gains: formant, tilt and weight. */
    void ComputeBaseGains();
    /** The effect gains through the selection or Shepard window; answers
        whether a window is in effect. */
    bool ApplyEffectWindow();
    /** The odd/even gains. */
    void ComputeOddEven();
    /** The product of the odd/even and effect gains and the weights. */
    void MultiplyGains(bool windowed);
    /** The product per channel. */
    void ApplyStereoProduct();
    void ApplyCluster();
    void ApplyShepard();
    void SmoothGains();
    void ApplyClusterPhaseSpread();
    void ApplyRandomPhases(bool apply);
    void DrawRandomOffsets();
    void RenderModulationSource(const ProcessContext& c, std::uint32_t frames);
    std::uint32_t ComputeRenderCount();
    float QuantizedOffset(float d) const;
    static void AdvancePhase(std::uint32_t& phase, float v);
    /** True when a watched control differs from its value of the last pass
        (or a reset forgot it); stores the new value. */
    bool Moved(std::uint32_t watched, float value);

    /** Tests set the stereo generator's state, to pin what it draws. */
    friend struct HarmonicOscTestAccess;

    ModOsc mModOsc;
    /** The per-partial rows, on fresh zero pages: a voice whose oscillator
        never sounds keeps none of them in memory. */
    std::vector<float, ZeroPageAllocator<float>> mPartials;
    /** No pass has run since the rows were made: they still hold the zeros
        a reset would write. */
    bool mRowsUntouched = true;
    /** The rows a preparation sets (positions, the random stereo directions,
        bounds and targets) are written by the next pass, from the stereo
        generator as the preparation found it, so an oscillator that never
        sounds keeps its rows out of memory. */
    bool mPreparedRowsPending = false;
    XorShift32 mStereoRandomAtPrepare;
    /** While the rows are untouched, a reset's start phases of the periodic
        stereo: a reset of limit 8 << b writes bands 0 to b (band 0 is partials
        1 to 7, band b partials 8 << (b - 1) to (8 << b) - 1), so each band
        holds the phase of the last reset that reached it. */
    static constexpr std::uint32_t kPhaseBands = 7;
    std::array<float, kPhaseBands> mPendingPhases{};
    std::uint32_t mPendingPhaseBands = 0;
    /** Writes what the preparation and the resets left for the first pass. */
    void WritePendingRows();
    /** Per-partial phases, in fresh zero pages: only passes write them, so
        they are zeros while the rows are untouched. */
    std::vector<std::uint32_t, ZeroPageAllocator<std::uint32_t>> mPhases;
    /** Per-partial phase steps of the block without modulation (wrapping),
        in fresh zero pages: a voice that never plays never writes them. */
    std::vector<std::uint32_t, ZeroPageAllocator<std::uint32_t>> mSteps;
    /** Modulation source (the child's output 0), its outputs 1 and 2, its gain per sample. */
    AlignedFloatVector mBlocks;
    float* mSource = nullptr;
    float* mModOut1 = nullptr;
    float* mModOut2 = nullptr;
    float* mModGain = nullptr;
    /** The outputs of the last pass, kept for the editor. */
    float* mDisplayL = nullptr;
    float* mDisplayR = nullptr;
    std::uint32_t mDisplayFrames = 0;
    std::uint32_t mMaxFrames = 0;
    std::array<std::int32_t, 12> mScaleTable{};

    SmootherLPF mRatioSmoother{0.01};
    SmootherLPF mCountSmoother{0.05};
    SmootherLPF mDepthSmoother{0.05};
    SmootherLPF mClusterDWSmoother{0.05};
    SmootherLPF mOddSmoother{0.01};
    SmootherLPF mEvenSmoother{0.01};
    SmootherInterpLPF mLevelSmoother;

    XorShift32 mPhaseRandom;
    XorShift32 mStereoRandom;

    float mSampleRate = 48000.0f;
    float mIncrementScale = 65536.0f / 48000.0f;
    float mI16 = 0.0f;
    float mPeriodicStep = 0.0f;
    float mFMScale = 0.0f;
    float mFloorGain = 0.0f;
    std::array<float, 12> mGlide{};
    std::uint32_t mGlideLength = 1;
    std::uint32_t mGlideCounter = 0;

    std::uint32_t mLimit = 64;
    std::uint32_t mCount = 0;
    std::uint32_t mOddCount = 0;
    bool mEvenCount = false;
    float mSmoothedCount = 0.0f;
    float mPreviousCount = 0.0f;
    float mLastFactor = 1.0f;
    float mNoteFrequency = 261.62558f;
    float mTune = 1.0f;
    float mF0 = 261.62558f;
    float mFrequency = 261.62558f;
    float mBaseIncrement = 0.0f;
    bool mPitchModulated = false;
    float mRatio = 0.0f;
    float mDepth = 0.0f;
    float mModScale = 1.0f;
    bool mPhaseModulation = false;
    bool mKeyTrack = false;
    bool mQuantize = false;
    bool mCrossMod = false;
    bool mRandomPhase = false;
    bool mRandomPhaseToggled = false;
    bool mRandomPending = false;
    std::int32_t mModOscMode = 0;
    float mGainCoefficient = 1.0f;
    float mOutputGain = 0.0f;

    bool mEnabled = false;
    bool mEffectToggled = false;
    bool mSelection = false;
    bool mCluster = false;
    bool mShepard = false;
    std::int32_t mSelectionIndex = 0;
    bool mLimitChanged = false;
    bool mCountChanged = false;

    bool mTiltDirty = false;
    bool mOddEvenDirty = false;
    bool mFormantTargetsDirty = false;
    bool mFormantMixDirty = false;
    bool mGliding = false;
    bool mGainsChanged = false;
    bool mSelWindowDirty = false;
    bool mSelGainDirty = false;
    bool mShepWindowDirty = false;
    bool mShepGainDirty = false;
    bool mClusterDirty = false;

    float mPreviousTilt = 2.0f;
    float mTiltExponent = 0.0f;
    std::uint32_t mTiltIndex = 0;
    float mTiltOffset = 1.0f;
    float mOddEvenPosition = 0.0f;
    float mFormSection = 0.0f;
    float mFormDepth = 0.0f;
    float mFormExcess = 0.0f;
    float mFormAB = 0.0f;
    std::uint32_t mShapeA = 0;
    std::uint32_t mShapeB = 0;
    bool mLowCut = false;
    bool mHighCut = false;

    float mSelLow = 0.0f;
    float mSelHigh = 1.0f;
    std::uint32_t mSelFirst = 0;
    std::uint32_t mSelEnd = 0;
    float mSelWindowMod = 0.0f;
    float mSelGain = 0.0f;
    float mShepLow = 0.0f;
    float mShepHigh = 1.0f;
    std::uint32_t mShepFirst = 0;
    std::uint32_t mShepEnd = 0;
    float mShepPhi = 0.0f;
    float mPreviousPhi = 0.0f;
    float mShepGain = 0.0f;
    bool mShepWrap = false;

    std::uint32_t mClusterStart = 0;
    std::uint32_t mClusterEnd = 0;
    float mClusterSize = 1.0f;
    float mClusterDW = 0.0f;
    float mPhaseSpread = 0.0f;
    float mClusterDry = 1.0f;
    float mClusterLow = 0.0f;
    float mClusterHigh = 0.0f;

    std::int32_t mStereoMode = 0;
    bool mStereoActive = false;
    float mStereoOdd = 0.5f;
    float mStereoEven = 0.5f;
    float mRndDepthPrev = -1.0f;
    float mRndRate = 0.0f;
    float mRndT = 0.0f;
    float mPerDepthPrev = -1.0f;
    float mPeriodsPrev = -1.0f;
    /** Last values of the controls compared block by block (see Watched). */
    std::array<float, 16> mPrevious{};

    float mPreviousModulation = 0.0f;
    std::uint32_t mRenderCount = 0;
};
} // namespace Quilvane::dsp
