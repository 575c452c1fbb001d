#pragma once
// The virtual-analog oscillator engine of a voice: three band-limited
// oscillators and a noise source, hard sync of oscillator 2 to oscillator 1,
// linear FM of oscillators 1 and 2 by oscillator 3 mixed with noise (or by an
// external signal), random pitch drift and start phases, scale-quantised
// coarse-tune modulation, all stacked in up to eight unison voices.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "oscillators/OscUnisonContainer.h"
#include "primitives/NoiseGenerator.h"
#include "primitives/PolyBlepPhaseGenBase.h"
#include "primitives/PolyBlepPostFilter.h"
#include "primitives/PolyBlepSawBase.h"
#include "primitives/PolyBlepSineBase.h"
#include "primitives/PolyBlepSquareBase.h"
#include "primitives/PolyBlepTriangleBase.h"
#include "primitives/ScaleQuantizer.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace Quilvane::dsp
{
/** One virtual-analog oscillator per voice. Positions 0..7 are the unison's
    parameters, 8..48 the own ones (Param + 8). Inputs: 0..18 modulation of
    the own parameters (see the audio pass), 19..23 the unison's inputs, 24 a
    cross-modulation signal. Outputs: 0 and 1 left and right, 2 the modulator
    signal. Everything but construction runs on the audio thread. */
class VA3Osc : public OscUnisonContainer
{
public:
    /** Own parameter indices (container position = index + 8). */
    enum Param : std::uint32_t
    {
        kFreq = 0,
        kCoarseTune,
        kQuantize,
        kScale,
        kFineTune,
        kModMix,
        kFMGain,
        kHardSync,
        kOsc1Range,
        kOsc2Range,
        kOsc3Range,
        kOsc1Wave,
        kOsc2Wave,
        kOsc3Wave,
        kOsc1PulseWidth,
        kOsc2PulseWidth,
        kOsc3PulseWidth,
        kOsc1Volume,
        kOsc2Volume,
        kOsc3Volume,
        kOsc1Detune,
        kOsc2Detune,
        kOsc3Detune,
        kOsc2FreqOffset,
        kOsc3FreqOffset,
        kOsc2FreqOffsetMode,
        kOsc3FreqOffsetMode,
        kOsc1Key,
        kOsc2Key,
        kOsc3Key,
        kOsc1FM,
        kOsc2FM,
        kOsc3FM,
        kNoiseGain,
        kNoiseType,
        kModOscOn,
        kPitchDriftST,
        kMasterTuneFactor,
        kKeyTrack,
        kIsStereo,
        kCrossModConnected,
        kNumParams
    };

    /** Input channels. */
    enum Input : std::uint32_t
    {
        kInFineTune = 0,
        kInModMix = 1,
        kInFMGain = 2,
        kInOsc2Detune = 3,
        kInOsc1Range = 5,
        kInOsc2FreqOffset = 8,
        kInOsc1PulseWidth = 10,
        kInOsc1Volume = 13,
        kInNoiseGain = 16,
        kInNoiseType = 17,
        kInCoarseTune = 18,
        kInUnison = 19,
        kInCrossMod = 24,
        kNumInputs = 25
    };

    static constexpr std::uint32_t kMaxVoices = 8;
    static constexpr std::uint32_t kOscCount = 3;
    /** Wave selections of "Osc1Wave".."Osc3Wave". */
    enum Wave : std::int32_t
    {
        kSine = 0,
        kTriangle = 1,
        kSawFalling = 2,
        kSawRising = 3,
        kPulse = 4
    };
    /** The note frequency used without key tracking. */
    static constexpr float kUntrackedFrequency = 261.62558f;

    /** A seed of 0 takes the random state from the system clock. */
    explicit VA3Osc(std::string moduleName = "VA3Osc", std::uint32_t seed = 0);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The control-rate frequency of oscillator i (0..2) in hertz. */
    float OscFrequency(std::uint32_t i) const { return mOsc[i].frequency; }
    /** The random pitch offset of oscillator i (0..2) in semitones. */
    float OscDrift(std::uint32_t i) const { return mOsc[i].drift; }
    /** The current control-rate pulse width of oscillator i (0..2). */
    float OscPulseWidth(std::uint32_t i) const { return mOsc[i].pulseWidth; }
    /** The wave selection of oscillator i (0..2). */
    std::int32_t OscWave(std::uint32_t i) const { return mOsc[i].wave; }
    /** Oscillator i (0..2) was computed in the last rendered block. */
    bool OscRendered(std::uint32_t i) const { return mOsc[i].rendered; }
    /** The scale note (0..12, 12 being the next root) that pitch class c
        (0..11) moves to under "Scale". */
    std::int32_t ScaleEntry(std::uint32_t c) const { return static_cast<std::int32_t>(mScale.map[c % 12]); }
    /** The block coarse tune after modulation and quantisation. */
    float BlockCoarseTune() const { return mCoarseBlock; }

    using PhaseGen = PolyBlepPhaseGenBase<true>;
    using Sine = PolyBlepSineBase<true>;
    using Square = PolyBlepSquareBase<true>;
    using Saw = PolyBlepSawBase<true>;
    using Triangle = PolyBlepTriangleBase<true>;

    /** The sub-modules of unison voice k and oscillator i (0..2). */
    PhaseGen& PhaseGenerator(std::uint32_t k, std::uint32_t i) { return mPhaseGens[k * kOscCount + i]; }
    Sine& SineModule(std::uint32_t k, std::uint32_t i) { return mSines[k * kOscCount + i]; }
    Square& SquareModule(std::uint32_t k, std::uint32_t i) { return mSquares[k * kOscCount + i]; }
    Saw& SawModule(std::uint32_t k, std::uint32_t i) { return mSaws[k * kOscCount + i]; }
    Triangle& TriangleModule(std::uint32_t k, std::uint32_t i) { return mTriangles[k * kOscCount + i]; }
    PolyBlepPostFilter& PostFilter(std::uint32_t k, std::uint32_t i) { return mPostFilters[k * kOscCount + i]; }
    NoiseGenerator& Noise() { return mNoise; }

    /** Unison lanes of a lone heard saw run up to four at a time (the
        default), or, turned off, each lane alone: the same output to the
        bit, for comparing the two. */
    void SetLanesTogether(bool together) { mLanesTogether = together; }
    /** A block that derives from the same values as the last one keeps the
        flags that one derived (the default), or, turned off, derives them
        again: the same output to the bit, for comparing the two. */
    void SetHoldingFlags(bool holding) { mHolding = holding; }

private:
    static constexpr std::uint32_t kSlots = kMaxVoices * kOscCount;
    static constexpr std::make_index_sequence<kSlots> kEverySlot{};
    static constexpr std::uint32_t kBufferCount = 17;

    /** What one oscillator keeps between blocks and computes per block. */
    struct OscState
    {
        std::int32_t wave = 0;
        float range = 0.0f;
        float detune = 0.0f;
        float offset = 0.0f;
        bool offsetMode = false;
        bool key = false;
        bool fm = false;
        float pulseWidth = 0.0f;
        float base = 0.0f;
        float frequency = 0.0f;
        float drift = 0.0f;
        // Per block.
        float blockFrequency = 0.0f;
        bool pitchModulated = false;
        bool active = false;
        bool steady = false;
        bool rendered = false;
    };

    float* Buf(std::uint32_t n) { return mScratch.data() + n * mBufferLength; }
    ModuleParam& Own(std::uint32_t p) { return GetOwnParam(p); }
    float OwnValue(std::uint32_t p) { return GetOwnParam(p).GetValue(); }
    bool OwnSwitch(std::uint32_t p) { return GetOwnParam(p).GetNormalized() > 0.5f; }
    bool Changed(std::uint32_t p) const { return IsOwnChanged(p); }
    std::uint32_t NextRandom();

    /** Frequency of oscillator i from the control-rate state. */
    void ComputeFrequency(std::uint32_t i);
    /** The block coarse tune, quantised to the scale when asked. */
    float QuantizedCoarse(float modulated);
    void BuildScaleTable(std::int32_t mask);
    /** Calls f(module) on every sub-module of every voice and oscillator. */
    template <class F>
    void ForEachSubModule(F&& f);
    /** Where a saw adds itself to the outputs: both channels, at a steady
        level or along a level ramp (when not null). */
    struct DirectMix
    {
        float* out0 = nullptr;
        float* out1 = nullptr;
        float level = 0.0f;
        const float* ramp = nullptr;
    };
    /** What the control passes of a lane's phase generator, saw and post
        filter answered, and whether the three then run free in one pass. */
    struct SawPasses
    {
        bool gen = false;
        bool saw = false;
        bool post = false;
        bool free = false;
    };
    SawPasses RunSawControlPasses(const ProcessContext& genContext, const ProcessContext& wave, std::uint32_t k,
                                  std::uint32_t i);
    /** The saw of oscillator i of unison voice k after its control passes:
        phase generator, saw and post filter, in one pass where they run
        free. Into buffer 5, or, when `mix` is given and the pass runs free,
        mixed into the outputs (answering true). */
    bool RenderSaw(SawPasses passes, const ProcessContext& genContext, const ProcessContext& wave, std::uint32_t k,
                   std::uint32_t i, const DirectMix* mix);
    /** Lanes ks[0 .. Count) of oscillator i's saw, each running free, mixed
        straight into the outputs together: each lane as RenderSaw gives it,
        added in the same order, to the bit. */
    template <std::size_t Count>
    void RenderSawsTogether(const std::uint32_t* ks, std::uint32_t i, std::uint32_t frames, const DirectMix& mix);
    /** Oscillator i, the only one rendered, a heard saw that modulates
        nothing, over unison voices 0 .. voices: free-running lanes up to
        four at a time, any other lane alone in its place. */
    void RenderSawLanes(const ProcessContext& context, std::uint32_t i, std::uint32_t voices);
    /** The steps of voice k's oscillator i before its wave: the pulse-width
        switch and the generator's frequency. Answers whether the pulse width
        is modulated per sample. */
    bool PrepareOscillator(const ProcessContext& context, std::uint32_t k, std::uint32_t i);
    /** Where oscillator i's saw is mixed straight into the outputs. */
    DirectMix SawMix(const ProcessContext& context, std::uint32_t i);
    /** The block's level targets and each oscillator's steady and active
        flags (levels on the move ramped into their buffers). Answers
        whether every level, the noise's too, stands still. */
    bool DeriveLevels(const ProcessContext& context, std::uint32_t frames);
    /** The generators' on and FM switches of unison voices 0 .. voices, each
        sent where it changed. */
    void SendSwitches(std::uint32_t voices);
    /** The modulator's block mix and depth, the block pitch and each
        rendered oscillator's modulated frequency and pulse width. */
    void DeriveBlockPitch(const ProcessContext& context, std::uint32_t frames, bool needModulator, bool mixModulated);
    /** Clears both channels where the block's first write into them is
        still to come. */
    void ClearPendingChannels(std::uint32_t frames);
    /** Renders oscillator i of unison voice k into buffer 5 and mixes it. */
    void RenderOscillator(const ProcessContext& context, std::uint32_t k, std::uint32_t i, bool modulator);
    /** Voice k's oscillator i from buffer 5: the modulator's share, then the
        mix into the outputs. */
    void MixOscillator(const ProcessContext& context, std::uint32_t k, std::uint32_t i, bool modulator);

    std::array<PhaseGen, kSlots> mPhaseGens;
    std::array<Sine, kSlots> mSines;
    std::array<Square, kSlots> mSquares;
    std::array<Saw, kSlots> mSaws;
    std::array<Triangle, kSlots> mTriangles;
    std::array<PolyBlepPostFilter, kSlots> mPostFilters;
    NoiseGenerator mNoise;

    float mSampleRate = 0.0f;
    std::uint32_t mMaxFrames = 0;
    std::uint32_t mRandom = 0;
    bool mQuantize = false;
    ScaleQuantizer mScale;
    float mCoarse = 0.0f;
    float mFine = 0.0f;
    float mMasterTune = 1.0f;
    bool mKeyTrack = true;
    float mMix = 0.0f;
    float mMixComplement = 1.0f;
    float mFMGain = 0.0f;
    bool mHardSync = false;
    bool mModOsc = false;
    bool mCrossMod = false;
    bool mFrequenciesDirty = false;
    float mVolumeFloor = 0.0f;
    std::array<OscState, kOscCount> mOsc;

    // Per block.
    float mCoarseBlock = 0.0f;
    float mFineBlock = 0.0f;
    float mMixBlock = 0.0f;
    float mMixBlockComplement = 1.0f;
    float mFMBlock = 0.0f;
    bool mFMActive = false;
    bool mNoiseActive = false;
    /** What the last block derived, for the next to keep: valid when that
        block had no input live, no own change and no reset pending and its
        levels stood still; its frames and unison voices; and the two flags
        the audio pass keeps only in locals. */
    struct HeldFlags
    {
        bool valid = false;
        std::uint32_t frames = 0;
        std::uint32_t voices = 0;
        bool needModulator = false;
        bool noiseForMix = false;
    };
    HeldFlags mHeld;
    bool mHolding = true;
    /** The block's two channels, not yet cleared or written. */
    bool mChannelsPending = false;
    float* mPendingOut0 = nullptr;
    float* mPendingOut1 = nullptr;

    /** The switches last sent to each slot's phase generator ("On"), to
        its pulse and triangle ("PWMOn") and to its generator and waves
        ("FMOn", oscillators 1 and 2): 0 or 1, -1 before the first. A switch
        is sent only when it changes. */
    std::array<std::int8_t, kSlots> mGenOnSent;
    std::array<std::int8_t, kSlots> mPwmSent;
    std::array<std::int8_t, kSlots> mFmOnSent;

    std::array<SmootherSRL, kOscCount> mPulseWidthControl;
    std::array<SmootherSRL, kOscCount> mPulseWidthSample;
    std::array<SmootherInterpLPF, kOscCount> mLevel;
    SmootherInterpLPF mNoiseLevel;

    /** A level in decibels and its gain, converted again only when the
        level moves (the same level gives the same gain). */
    struct LevelGain
    {
        float decibels = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;
        float Of(float level);
    };
    /** The oscillators' levels' gains, then the noise's. */
    std::array<LevelGain, kOscCount + 1> mLevelGains;

    AlignedFloatVector mScratch;
    /** Lanes run together, and a window for each (8 + the longest block). */
    static constexpr std::uint32_t kLanesTogether = 4;
    bool mLanesTogether = true;
    AlignedFloatVector mLaneWindows;
    std::uint32_t mBufferLength = 0;

    // Channel lists of the children's contexts, pointing into mScratch.
    std::array<float*, 4> mGenIn{};
    std::array<float*, 5> mGenOut{};
    std::array<float*, 6> mWaveIn{};
    std::array<float*, 1> mWaveOut{};
    std::array<float*, 1> mNoiseOut{};
};
} // namespace Quilvane::dsp
