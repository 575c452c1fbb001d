#pragma once
// The sample/granular sound engine of a voice's synthesizer part: plays one
// of six sample slots either as a sample player (trim region, loop,
// ping-pong, crossfade, end fade, reverse) or as a stream of windowed
// grains, in up to eight unison voices, with one optional effect (unison,
// resonator, bit crusher, ring and frequency modulation), a tilt filter and
// per-slot gain and pan.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/ZeroPageAllocator.h"
#include "framework/Smoothers.h"
#include "modsources/GranularPhaseHelper.h"
#include "modsources/XorShift32.h"
#include "oscillators/GranularGrainPool.h"
#include "oscillators/SampleGranularFx.h"
#include "oscillators/Unison.h"
#include "primitives/ModOsc.h"
#include "samples/SmartSampleData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane::dsp
{
extern template class ModuleContainer<Unison, GranularPhaseHelper>;

/** The engine. Positions 0 to 7 address the unison child, 8 to 21 the grain
    clock (the generator base's parameters), 22 + i own parameter i (168 of
    them). Samples reach it between blocks through SetSlotSample; the record
    must stay alive while a slot refers to it. Inputs: see Input. Outputs:
    0 left, 1 right, 2 the modulation oscillator of unison voice 0.
    Audio thread only; nothing allocates after PrepareImpl. */
class SampleGranularOsc : public ModuleContainer<Unison, GranularPhaseHelper>
{
public:
    static constexpr std::uint32_t kSlotCount = 6;
    static constexpr std::uint32_t kMaxVoices = 8;
    /** Own parameters; with the children's 22, 168 in all. */
    static constexpr std::uint32_t kOwnCount = 146;
    /** Positions before the own parameters: unison 8, grain clock 14. */
    static constexpr std::uint32_t kChildPositions = 22;

    enum Own : std::uint32_t
    {
        kStart = 0,
        kSpeed,
        kFreq,
        kCoarse,
        kQuantize,
        kScale,
        kFine,
        kFilter,
        // Per-slot families: base + slot.
        kSlotTranspose = 8,
        kSlotFine = 14,
        kSlotRootNote = 20,
        kSlotTrimStart = 26,
        kSlotTrimStop = 32,
        kSlotLoopStart = 38,
        kSlotLoopStop = 44,
        kSlotLoopOn = 50,
        kSlotLoopType = 56,
        kSlotReverse = 62,
        kSlotGain = 68,
        kSlotPan = 74,
        kSlotCrossFade = 80,
        kSampleMode = 86,
        kRoundRobinRandomPerKey,
        kSinglePick,
        kKeyMap,
        kKVKeyMap,
        kKVVeloMap,
        kSamplePick,
        kRoundRobinCounter,
        kGranularOn,
        kDensityType,
        kRandomDensity,
        kRandomDensityArrow,
        kRandomStart,
        kRandomStartArrow,
        kRandomPitch,
        kRandomPitchArrow,
        kRandomDirection,
        kSizeMode,
        kGrainSizeAbsolute,
        kGrainSizeSynced,
        kGrainSizeRatio,
        kGrainSizeRatioContinuous,
        kRandomSize,
        kRandomSizeArrow,
        kRandomPan,
        kPanMode,
        kRandomVolume,
        kEnvelope,
        kEnvelopeParam,
        kMasterTuneFactor,
        kMidiNote,
        kVelocity,
        kMaxGrains,
        kIsStereo,
        kMainVolume,
        kModOscVolume,
        kModOscWf,
        kModOscTuningMode,
        kModOscCoarse,
        kModOscFreq,
        kModOscFine,
        kModOscRatio,
        kFXOn,
        kFXType,
        kRingModAmount,
        kResonatorDryWet,
        kResonatorFcCoarse,
        kResonatorQ,
        kResonatorInharmonicity,
        kBitCrushDecimate,
        kBitCrushMode,
        kBitCrushBitDepth,
        kBitCrushPitchFollow,
        kFMAmount,
        kGateOut,
        kWidth,
        kKeyTrack,
        kBehaviorOnNewSample,
        kCrossModConnected,
        kDoubleCrossModConnected,
        kNamedCount
    };

    enum Input : std::uint32_t
    {
        kCoarseIn = 0,
        kFineIn = 1,
        kStartIn = 2,
        kSamplePickIn = 3,
        kFilterIn = 4,
        kRandomStartIn = 5,
        kRandomPitchIn = 6,
        kRandomDirectionIn = 7,
        kRateIn = 8,
        kGrainSizeIn = 9,
        kRandomSizeIn = 10,
        kRandomDensityIn = 11,
        kRandomVolumeIn = 12,
        kPanWidthIn = 13,
        kEnvelopeParamIn = 14,
        kUnisonIn = 15,
        kModOscIn0 = 20,
        kModOscIn1 = 21,
        kModOscVolumeIn = 22,
        kMainVolumeIn = 23,
        kRingModIn = 24,
        kResonatorDryWetIn = 25,
        kResonatorFcCoarseIn = 26,
        kResonatorQIn = 27,
        kResonatorInharmonicityIn = 28,
        kBitCrushDecimateIn = 29,
        kBitCrushBitDepthIn = 30,
        kFMAmountIn = 31,
        kCrossModIn = 32,
        kSpeedIn = 33,
        kInputCount = 34
    };

    /** The container position of own parameter i. */
    static constexpr std::uint32_t Position(std::uint32_t own) { return kChildPositions + own; }

    SampleGranularOsc();
    ~SampleGranularOsc() override;

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Parameter changes into flags, targets and coefficients; note start
        after a reset. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Renders one block. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** Hands a sample to slot 0..5 (null clears it; a record without
        channels empties a loaded slot). Between blocks only. */
    void SetSlotSample(const SmartSampleData* sample, std::uint32_t slot);
    /** Picks the current slot by "SampleMode". */
    void ChooseSlot(const ProcessContext& context);
    void UpdateKeyMap();
    void UpdateKeyVelocityMap();

    /** The current slot, or -1. */
    std::int32_t CurrentSlot() const { return mCurrentSlot; }
    const std::vector<std::uint32_t>& LoadedSlots() const { return mLoaded; }
    std::int32_t KeyMapBound(std::uint32_t slot) const { return mKeyBounds[slot]; }
    std::int32_t KeyVelocityBound(std::uint32_t slot) const { return mKVBounds[slot]; }
    /** Read position of a unison voice and channel (frames). */
    double ReadPosition(std::uint32_t voice, std::uint32_t channel) const { return mPos[voice][channel]; }
    bool IsFinished(std::uint32_t voice, std::uint32_t channel) const { return mFinished[voice][channel]; }
    bool IsLoopActive() const { return mLoopActive; }
    /** The block's work rows (45 of them, each a prepared block long, then
        unused room up to two pages). */
    const ZeroPageFloatVector& WorkRows() const { return mArena; }
    /** Region of the current slot: trim start/stop, loop start/end (frames). */
    std::uint32_t TrimStart() const { return mTrimStart; }
    std::uint32_t TrimStop() const { return mTrimStop; }
    std::uint32_t LoopStart() const { return mLoopStart; }
    std::uint32_t LoopEnd() const { return mLoopEnd; }
    float CrossFadeLength() const { return mCrossFade; }
    float Increment() const { return mIncrement; }
    /** Live grains of a unison voice. */
    std::uint32_t LiveGrains(std::uint32_t voice) const { return mPools[voice]->Count(); }
    /** The grains of a unison voice, oldest first (GrainRecord::next). */
    const GrainPool& Grains(std::uint32_t voice) const { return *mPools[voice]; }
    /** Grains started since construction (all voices), for observers. */
    std::uint64_t GrainsStarted() const { return mGrainsStarted; }
    /** The most live grains a voice may hold (the "MaxGrains" choice plus one). */
    std::uint32_t GrainCapacity() const { return mCapacity; }
    /** Marks the oldest `count` grains of a voice for release (fade-out). */
    void KillOldest(std::uint32_t voice, std::uint32_t count);
    /** Resonator bank `bank` (0 to 4) of a unison voice's grains, for
        observers; sample playback rings bank 0 of voice 0. */
    /** A unison voice's bank (a fresh one while the banks are not made). */
    const ResonatorBank& GrainBank(std::uint32_t voice, std::uint32_t bank) const;
    /** Whether the resonator effect has needed the banks yet. */
    bool ResonatorBanksMade() const { return mBanks != nullptr; }
    /** The modulation oscillator of unison voice v. */
    const ModOsc& ModOscPart(std::uint32_t v) const { return *mModOscs[v]; }

private:
    using Callback = void (SampleGranularOsc::*)(const ProcessContext&);

    ModuleParam& Own(std::uint32_t i) { return mOwnParams[i]; }
    float OwnValue(std::uint32_t i) { return mOwnParams[i].GetValue(); }
    float OwnModulated(const ProcessContext& c, std::uint32_t i, std::uint32_t input)
    {
        return mOwnParams[i].GetModulatedValue(c, input);
    }
    bool OwnChanged(std::uint32_t i) const { return mOwnChanged[i] != 0; }
    float SlotValue(std::uint32_t family, std::uint32_t slot) { return OwnValue(family + slot); }

    void StartPlayback(const ProcessContext& context, Callback place, bool restartOnly);
    void ResetPositions(const ProcessContext& context);
    void ClampPositions(const ProcessContext& context);
    /** Loop points and crossfade of the current slot (sample mode). */
    void ComputeLoopRegion(bool testPosition);
    void UpdatePlaybackIncrement(float coarse, float fine);
    float KeyFrequency() { return mKeyTrack ? OwnValue(kFreq) : 261.62558f; }
    /** Data of a channel of the current slot's sample (channel 0 for a
        missing second channel). */
    const float* ChannelData(const SmartSampleData& s, std::uint32_t channel) const;

    void RenderSamples(const ProcessContext& context, std::uint32_t voices, const float* const* gainsL,
                       const float* const* gainsR, const float* ratios, bool unisonStereo, float coarse, float fine);
    void RenderGrains(const ProcessContext& context, const float* ratios, const float* const* gainsL,
                      const float* const* gainsR, bool unisonStereo, std::uint32_t voices, float coarse, float fine);
    void SpawnGrains(const ProcessContext& context, std::uint32_t m, std::uint32_t voices, const float* ratios,
                     float coarse, float fine);
    void RenderPool(std::uint32_t voice, std::uint32_t n, const float* gainL, const float* gainR, float* outL,
                    float* outR, std::uint32_t channelCount);
    void ResonatorGrainBanks(std::uint32_t voice, std::uint32_t n, float* outL, float* outR, bool stereo);
    void ResetPools();
    void UpdateFilterCoefficients(float x);
    void NewVoicePositions(std::uint32_t voices, std::uint32_t added);
    float QuantizeSemitones(float s) const;
    std::uint32_t NextMinStd();
    float Draw() { return mRandom.NextUnipolar(); }
    float ArrowDraw(std::int32_t arrow);
    float GrainRate();
    bool InputLive(const ProcessContext& c, std::uint32_t i) const { return c.IsInputLive(i); }

    std::array<std::unique_ptr<ModOsc>, kMaxVoices> mModOscs;
    std::array<std::int32_t, 12> mScaleTable{};

    // Slots.
    std::array<const SmartSampleData*, kSlotCount> mSlots{};
    std::vector<std::uint32_t> mLoaded;
    std::vector<std::uint32_t> mRow1;
    std::vector<std::uint32_t> mRow2;
    std::array<std::int32_t, kSlotCount> mKeyBounds{};
    std::array<std::int32_t, kSlotCount> mKVBounds{};
    std::int32_t mCurrentSlot = -1;
    std::uint32_t mRoundRobin = 0;

    // Playback.
    std::uint32_t mChannels = 0;
    bool mReverse = false;
    bool mLoopActive = false;
    std::int32_t mLoopType = 0;
    bool mReleaseAtLoopEnd = false;
    std::uint32_t mTrimStart = 0;
    std::uint32_t mTrimStop = 0;
    std::uint32_t mStartPos = 0;
    std::uint32_t mEndPos = 0;
    std::uint32_t mLoopStart = 0;
    std::uint32_t mLoopEnd = 0;
    std::uint32_t mMinRegion = 1;
    float mCrossFade = 0.0f;
    float mEndFade = 0.0f;
    double mPos[kMaxVoices][2] = {};
    std::int32_t mDirection[kMaxVoices][2] = {};
    bool mFinished[kMaxVoices][2] = {};
    bool mCrossed[kMaxVoices][2] = {};
    float mPlaybackFrequency = 261.62558f;
    float mRootFrequency = 261.62558f;
    float mIncrement = 1.0f;

    // Control values.
    bool mGranular = false;
    bool mQuantize = false;
    bool mKeyTrack = false;
    bool mRoundRobinPerKey = false;
    bool mCrushPitchFollow = false;
    bool mFxUnison = false;
    bool mFxResonator = false;
    bool mFxCrusher = false;
    bool mFxRing = false;
    bool mFxFM = false;
    std::int32_t mModOscTuningMode = 0;
    std::int32_t mDensityArrow = 0;
    std::int32_t mStartArrow = 1;
    std::int32_t mPitchArrow = 2;
    std::int32_t mSizeArrow = 2;
    std::int32_t mPanMode = 1;
    std::int32_t mSizeMode = 0;
    bool mCrossMod = false;
    bool mDoubleCrossMod = false;
    std::uint32_t mCapacity = GrainPool::kCapacity;
    float mMasterTune = 1.0f;
    float mPhaseControl = 1.0f;
    double mScanOffset = 0.0;
    double mRandomDirection = 1.0;
    float mRandomDensity = 0.0f;
    float mRandomPitch = 0.0f;
    float mRandomStart = 0.0f;
    float mRandomSize = 0.0f;
    float mRandomPan = 0.0f;
    float mWidth = 0.0f;
    float mRandomVolume = 0.0f;
    float mResonatorCoarse = 0.0f;
    float mResonatorQ = 1.0f;
    float mFMAmount = 0.0f;
    double mSpeed = 0.0;
    float mAbsoluteSizeMs = 200.0f;
    float mSyncedSizeSeconds = 0.5f;
    float mSizeRatio = 1.0f;
    BitCrushSettings mCrush;
    BitCrushChannel mCrushState[2];
    float mCrushPeriod = 1.0f;

    // Signal state.
    TiltFilter mTilt;
    /** Five resonator banks per unison voice: each voice's grains ring
        their own modes (sample playback uses bank 0 of voice 0). */
    using BankArray = std::array<std::array<ResonatorBank, 5>, kMaxVoices>;
    /** The banks, made in mBankStorage when the resonator effect first
        needs them (most voices never use it); null before. Banks made later
        start as cleared ones, like those a reset would have cleared. */
    BankArray* mBanks = nullptr;
    /** Fresh zero pages for the banks, out of memory until they are made. */
    std::vector<std::byte, ZeroPageAllocator<std::byte>> mBankStorage;
    /** The banks, made on first use; writes memory but allocates nothing. */
    BankArray& Banks();
    std::uint32_t mBankCounter = 0;
    SmootherLPF mFilterSmoother{0.004};
    SmootherInterpLPF mGainSmoother;
    SmootherInterpLPF mPanSmoother;
    SmootherInterpLPF mMainVolumeSmoother;
    SmootherInterpLPF mModOscVolumeSmoother;
    SmootherInterpLPF mRingSmoother;
    SmootherInterpLPF mDryWetSmoother;
    SmootherInterpLPF mInharmonicitySmoother;
    float mMainVolumeFloor = 0.0f;
    float mModOscVolumeFloor = 0.0f;
    XorShift32 mRandom;
    std::uint32_t mMinStd = 1;
    std::array<float, kMaxVoices> mUnitRatios{};
    /** The grain records of every voice's pool in one block of zero pages. */
    std::vector<GrainRecordSlot, ZeroPageAllocator<GrainRecordSlot>> mGrainSlots;
    /** Every voice's pool's stack of released indices, in zero pages too. */
    std::vector<std::uint16_t, ZeroPageAllocator<std::uint16_t>> mGrainReleased;
    std::array<std::unique_ptr<GrainPool>, kMaxVoices> mPools;
    std::uint64_t mGrainsStarted = 0;
    bool mForceFirst = true;
    bool mGate = false;
    std::uint32_t mGateCounter = 0;
    std::uint32_t mGateLength = 960;
    float mDensityOffset = 0.0f;
    float mKillStep = 0.0f;
    float mAttackFrames = 24.0f;
    float mTempo = 1.0f;
    float mSampleRate = 48000.0f;
    float mInverseSampleRate = 1.0f / 48000.0f;
    std::uint32_t mMaxFrames = 0;
    std::uint32_t mRowLength = 0;

    /** Work rows of mRowLength floats: see the .cpp for their roles. Fresh
        zero pages at prepare, so a voice that never renders this engine
        keeps them out of memory. */
    ZeroPageFloatVector mArena;
    /** Whether a render may have written the arena since it last held only
        zeros; a reset clears it only then. */
    bool mArenaWritten = false;
    /** A row of unity gains, both channels' gains of a lone voice (only
        read). */
    AlignedFloatVector mUnitGains;
    /** The grain clock's one-value rate input. */
    SingleSampleInput mRateInput;
    std::array<std::array<float*, 2>, kMaxVoices> mModOscInputs{};
    std::array<std::vector<std::uint8_t>, 5> mBankActive;
    /** A grain's read positions (frames) over the block, filled before the
        reads. */
    std::vector<double> mReadPositions;
};
} // namespace Quilvane::dsp
