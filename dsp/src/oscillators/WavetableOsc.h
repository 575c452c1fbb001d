#pragma once
// The wavetable oscillator engine of a voice: it scans a table of up to 256
// single-cycle frames (each stored with nine band-limited mip levels) by a
// frame position, optionally crossfading neighbouring frames, in up to eight
// unison voices. Around the table read: one modulation oscillator per voice
// (or an external signal) for linear or exponential FM, phase modulation,
// ring modulation, modulation of the phase distortion and of the folder, and
// as a hard-sync master; a built-in phase distortion and six table-driven
// phase transforms; a wave folder with three shapes. The table is read at
// twice the sample rate and decimated by an eighth-order low-pass.

#include "framework/AlignedAllocator.h"
#include "framework/ZeroPageAllocator.h"
#include "framework/Smoothers.h"
#include "oscillators/OscUnisonContainer.h"
#include "oscillators/WavetableBandLimit.h"
#include "oscillators/WavetableOutputs.h"
#include "oscillators/WavetableReads.h"
#include "dsp/WavetableShapes.h"
#include "primitives/ModOsc.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::dsp
{
/** One wavetable oscillator per voice, module name "WTOsc". Positions 0..7
    are the unison's parameters, 8..40 the own ones (Param + 8). Inputs
    0..14 modulate own parameters (see Input), 15..19 are the unison's
    inputs, 20 a cross-modulation signal. Outputs: 0 and 1 left and right,
    2 the modulator signal of unison voice 0. Everything but construction
    runs on the rendering side, one block at a time; nothing allocates after
    PrepareImpl. */
class WTOsc : public OscUnisonContainer
{
public:
    /** Own parameter indices (container position = index + 8). */
    enum Param : std::uint32_t
    {
        kFreq = 0,
        kCoarse,
        kQuantize,
        kScale,
        kFine,
        kFrameIndex,
        kMorph,
        kModOscWf,
        kModOscTuningMode,
        kModOscCoarse,
        kModOscFreq,
        kModOscFine,
        kModOscRatio,
        kFreqCoeff,
        kFMAmount,
        kRMAmount,
        kModType,
        kPhase,
        kPMAmount,
        kPhaseTransform,
        kPhaseDist,
        kPDAmount,
        kFold,
        kFoldAmount,
        kFoldSourceIndex,
        kSync,
        kMainVolume,
        kModOscVolume,
        kMasterTuneFactor,
        kKeyTrack,
        kIsStereo,
        kCrossModConnected,
        kDoubleCrossModConnected,
        kNumParams
    };

    /** Input channels. */
    enum Input : std::uint32_t
    {
        kInCoarse = 0,
        kInFine = 1,
        kInModOscPitch = 2,
        kInModOscFine = 3,
        kInFreqCoeff = 4,
        kInFMRMAmount = 5,
        kInPhase = 6,
        kInPMAmount = 7,
        kInPhaseDist = 8,
        kInPDAmount = 9,
        kInFold = 10,
        kInFoldAmount = 11,
        kInFrameIndex = 12,
        kInMainVolume = 13,
        kInModOscVolume = 14,
        kInUnison = 15,
        kInCrossMod = 20,
        kNumInputs = 21
    };

    /** "ModType" values. */
    enum ModType : std::int32_t
    {
        kLinearFM = 0,
        kExponentialFM = 1,
        kRingModulation = 2
    };

    /** "Sync" values. */
    enum SyncMode : std::int32_t
    {
        kSyncFree = 0,
        kSyncToModOsc = 1,
        kSyncToBasePitch = 2,
        kSyncRandomStart = 3
    };

    static constexpr std::uint32_t kMaxVoices = 8;
    static constexpr std::uint32_t kPhaseTransformCount = WavetableShapes::kPhaseTransformCount;
    static constexpr std::uint32_t kFoldShapeCount = WavetableShapes::kFoldShapeCount;
    /** Entries of a phase-transform or fold table. */
    static constexpr std::uint32_t kShapeTableSize = WavetableShapes::kShapeTableSize;
    /** The note frequency used without key tracking. */
    static constexpr float kUntrackedFrequency = 261.62558f;

    /** A seed of 0 takes the random state from the system clock. */
    explicit WTOsc(std::uint32_t seed = 0);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** Gives the oscillator a computed table, the frame records [first,
        last) (at most 256 are used). The records stay owned by the caller,
        which keeps them alive until the oscillator has the next table. Call
        between blocks, then Reset(false). Allocates nothing. */
    void SetWavetable(const MipMapFrame* first, const MipMapFrame* last);
    /** Re-seeds the random state (0 is replaced, as xorshift never leaves it). */
    void SetRandomSeed(std::uint32_t seed);
    /** On (the default), a block whose reads are all plain reads every voice
        in one pass; off, each voice is read by itself, the loop that every
        read can take. The sound is the same to the bit either way; off is
        there for checks. */
    void SetVoicesReadTogether(bool together) { mReadTogether = together; }

    /** Frames of the current table (0 before the first SetWavetable). */
    std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(mFrames.size()); }
    /** The base frequency of the last control pass. */
    float BaseFrequency() const { return mBaseFrequency; }
    /** The sync master's increment, table samples per output sample. */
    float SyncMasterIncrement() const { return mSyncMasterIncrement; }
    /** The running phase (table samples) of voice v. */
    float RunningPhase(std::uint32_t v) const { return mPhases[8 + v]; }
    /** The phase-offset state (table samples) of voice v. */
    float PhaseOffsetState(std::uint32_t v) const { return mPhases[v]; }
    /** The modulation oscillator of unison voice v. */
    ModOsc& ModOscPart(std::uint32_t v) { return mModOscs[v]; }
    /** The pitch class that pitch class c (0..11) moves to under "Scale". */
    std::int32_t ScaleEntry(std::uint32_t c) const { return mScaleTable[c % 12]; }
    /** The scale-quantised value of a whole-semitone offset. */
    std::int32_t QuantizeSemitones(std::int32_t q) const;

    /** The shared constant shapes: phase-transform table t (1..6) and fold
        table g (0..2), 2049 entries each. */
    static const float* PhaseTransformTable(std::uint32_t t);
    static const float* FoldTable(std::uint32_t g);

private:
    /** Buffer indices of the scratch pool (each one block long). */
    enum Buffer : std::uint32_t
    {
        kBufIncrement = 0,
        kBufLevel = 8,
        kBufFrame = 16,
        kBufMainGain = 17,
        kBufModGain = 18,
        kBufModulator = 19,
        kBufSyncFlag = 27,
        kBufSyncOffset = 35,
        kBufExpFM = 43,
        kBufPhaseOffset = 44,
        kBufPMDepth = 52,
        kBufDistortion = 53,
        kBufPDDepth = 61,
        kBufFold = 62,
        kBufFoldDepth = 70,
        kBufRing = 71,
        kBufferCount = 72
    };

    float* Buf(std::uint32_t n) { return mScratch.data() + n * mBufferLength; }
    float* Doubled(std::uint32_t n) { return mDoubled.data() + n * mDoubledLength; }
    ModuleParam& Own(std::uint32_t p) { return GetOwnParam(p); }
    float OwnValue(std::uint32_t p) { return GetOwnParam(p).GetValue(); }
    float OwnPositionOf(std::uint32_t p) { return GetOwnParam(p).GetNormalized(); }
    bool OwnSwitch(std::uint32_t p) { return GetOwnParam(p).GetNormalized() > 0.5f; }
    std::uint32_t NextRandom();

    /** A parameter's position plus an input's first sample, within 0..1. */
    float AddedPosition(const ProcessContext& context, std::uint32_t p, std::uint32_t input);
    /** The plain value of a parameter under its modulation input. */
    float Modulated(const ProcessContext& context, std::uint32_t p, std::uint32_t input);
    /** The frame position of the block (frames, from "FrameIndex"). */
    float FramePosition(const ProcessContext& context);
    void ComputeBaseFrequency();
    void BuildScaleTable(std::int32_t mask);
    /** The block pitch with coarse and fine modulation. */
    float BlockFrequency(const ProcessContext& context, float keyFrequency);
    /** Runs the modulation oscillators, or copies the cross-modulation input. */
    void RenderModulators(const ProcessContext& context, std::uint32_t voices, float blockFrequency,
                          float keyFrequency);
    /** Per-voice increments, levels, phase deltas, distortion and fold drives. */
    void ComputeVoiceBuffers(std::uint32_t v, std::uint32_t frames, float base, float fmDepth);
    /** Adds the modulators' direct signal to outputs 0 and 1. */
    void MixModulators(const ProcessContext& context, std::uint32_t voices, bool stereo);
    /** The doubled-rate phases of voices `first` to `first + count - 1` (one
        to eight) without sync into their rows (VoicePhases), the voices side
        by side in the lanes of two registers, each lane's recursion the one
        RenderVoice runs alone, to the bit; the running phases left behind
        are stored. */
    void ComputeFreePhases(std::uint32_t first, std::uint32_t count, std::uint32_t frames);
    /** Voice v's row of doubled-rate phases. */
    float* VoicePhases(std::uint32_t v) { return mVoicePhases.data() + v * mDoubledLength; }
    /** Voice v's doubled-rate phases under sync into its row (VoicePhases),
        its running phase left behind stored. */
    void ComputeSyncedPhases(std::uint32_t v, std::uint32_t frames);
    /** No voice's read of this block is shaped (phase transform, phase
        distortion, fold or ring modulation). */
    bool PlainReadsOnly(std::uint32_t voices, std::uint32_t frames);
    /** Writes the left and right sums of every voice's plain read in one
        pass, each sum as RenderVoice's one voice after another. */
    void SumVoicesTogether(std::uint32_t voices, std::uint32_t frames, bool stereo);
    /** Adds voice v's read at the doubled rate, at the phases of its row,
        into the left and right sums. */
    void RenderVoice(std::uint32_t v, std::uint32_t frames, bool stereo);
    /** One table read at phase x for voice v at output sample i. */
    float ReadTable(float x, float distortion, float frame, std::uint32_t level) const;
    /** The current table as the plain reads take it. */
    wavetablereads::TableView ReadView() const;
    /** Decimates the doubled-rate sums into outputs 0 and 1. */
    void Decimate(float* out0, float* out1, std::uint32_t frames, bool stereo);

    /** The rows above; on fresh pages, so that a voice's rows take memory
        only once the voice renders this oscillator. */
    ZeroPageFloatVector mScratch;
    AlignedFloatVector mDoubled;
    /** kMaxVoices rows of doubled-rate phases. */
    AlignedFloatVector mVoicePhases;
    std::uint32_t mBufferLength = 0;
    std::uint32_t mDoubledLength = 0;

    float mBaseFrequency = 1.0f;
    float mMasterTune = 1.0f;
    bool mKeyTrack = true;
    std::int32_t mModType = kExponentialFM;
    std::array<ModOsc, kMaxVoices> mModOscs;
    /** The modulation oscillators' inputs of this block (inputs 2 and 3). */
    std::array<float*, 2> mModOscInputs{};
    std::int32_t mTuningMode = 0;
    wavetableoutputs::DecimatorState mLeftState;
    wavetableoutputs::DecimatorState mRightState;
    bool mQuantize = false;
    std::array<std::int32_t, 12> mScaleTable{};

    /** The current table: one level-0 pointer per frame. */
    const MipMapFrame* mTable = nullptr;
    std::vector<const float*> mFrames;
    bool mTableChanged = true;

    float mStep = 0.0f;
    /** 0..7 phase-offset states, 8..15 running phases (table samples). */
    std::array<float, 16> mPhases{};
    bool mMorph = false;
    std::int32_t mPhaseTransform = 0;
    std::int32_t mTransformIndex = 0;
    std::int32_t mFoldSource = 0;
    float mFoldOffset = 6.0f;
    std::int32_t mSyncMode = kSyncFree;
    std::array<float, kMaxVoices> mSyncMasterPhases{};
    float mSyncMasterIncrement = 0.0f;
    std::array<std::uint8_t, kMaxVoices> mSyncPending{};
    std::uint32_t mRandom = 0;
    float mMainFloor = 1.0f;
    float mModFloor = 1.0f;
    bool mCrossMod = false;
    bool mDoubleCrossMod = false;
    bool mReadTogether = true;

    SmootherInterpLPF mMainGain;
    SmootherInterpLPF mModGain;
    SmootherLPF mPhaseSmoother;
    SmootherInterpLPF mPMSmoother;
    SmootherSRL mDistortion;
    SmootherSRL mDistortionMod;
    SmootherInterpLPF mFoldSmoother;
    SmootherInterpLPF mFoldMod;
    SmootherInterpLPF mFrameSmoother;
    SmootherInterpLPF mRingSmoother;

    // Per block.
    bool mMainSilent = false;
    std::array<float*, 3> mModOscOutputs{};
};
} // namespace Quilvane::dsp
