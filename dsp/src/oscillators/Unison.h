#pragma once
// The voice-stacking controller of the oscillators: per block it decides how
// many unison voices sound, the frequency factor and start phase of each, and
// per sample a left and a right gain for each. It renders no audio itself;
// the oscillator that owns it plays its waveform once per voice.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"
#include "modsources/XorShift32.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::dsp
{
/** Three modes: classic (voices spread evenly in pitch over ±0.06 × Detune
    semitones), chord (voices on a chord's intervals and their octaves) and
    super (seven voices with a fixed detune pattern and a centre/side mix).
    Module name "Unison", five modulation inputs ("Voices", "Detune",
    "Stereo", "Chord", "Mix"), no outputs. After each audio pass the owner
    reads activeVoices, newVoices, ratios, startPhases, leftGains,
    rightGains and stereoActive. Runs on the thread of its owner's voice;
    allocates nothing after PrepareImpl. */
class Unison : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kMode = 0,
        kVoices,
        kDetune,
        kStereo,
        kChord,
        kMix,
        kOn,
        kPhaseControl,
        kParamCount
    };

    /** Each input adds its first sample to one parameter's position. */
    enum Input : std::uint32_t
    {
        kVoicesInput = 0,
        kDetuneInput,
        kStereoInput,
        kChordInput,
        kMixInput,
        kInputCount
    };

    enum Mode : std::int32_t
    {
        kClassicMode = 0,
        kChordMode = 1,
        kSuperMode = 2
    };

    /** The most voices any owner stacks (the height of the pan table). */
    static constexpr std::uint32_t kMaxVoices = 8;
    /** The voices of the super mode. */
    static constexpr std::uint32_t kSuperVoices = 7;

    /** A unison of at most `maxVoices` voices (see Setup). */
    explicit Unison(std::uint32_t maxVoices = kMaxVoices);

    /** The copy's gain pointers lead into its own storage. */
    Unison(const Unison& other);
    Unison& operator=(const Unison& other);

    /** Builds the parameter table for at most M voices (1 to 8; the super
        mode needs 7), sizes the per-voice state, seeds the random state from
        the clock and switches "On" and "PhaseControl" to 1. Not for the audio
        thread. */
    void Setup(std::uint32_t maxVoices);

    /** Smoother rates for the sample rate, and the gain storage for blocks of
        up to maxFrames (rounded up to 4) frames. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Re-centres the pans, resets the ratios to 1, re-reads "PhaseControl",
        "On" and "Mode" and recomputes the start phases. */
    void ResetImpl(bool hard) override;
    /** Follows changes of "On" and "Mode". True. */
    bool ControlPass(const ProcessContext& context) override;
    /** Voice count, ratios and the per-sample gains of the block. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** The pan (0 left, 1 right) of voice i among n voices. */
    static float PanOf(std::uint32_t voice, std::uint32_t voiceCount);

    /** The largest voice count M. */
    std::uint32_t maxVoices = 1;
    /** Voices sounding in the last block (at least 1). */
    std::uint32_t activeVoices = 1;
    /** Voices that became active in the last block (the highest-numbered). */
    std::uint32_t newVoices = 0;
    /** Frequency factor per voice. */
    std::vector<float> ratios;
    /** Start phase per voice, 0..1. */
    std::vector<float> startPhases;
    /** Per-voice gain rows of the last block, pointing into the gain storage. */
    std::vector<float*> leftGains;
    std::vector<float*> rightGains;
    /** The voices spread across the stereo field: the owner needs both rows. */
    bool stereoActive = false;

private:
    /** Points the stereo row and the gain rows into mGainStorage. */
    void LinkGainRows();
    void ComputeStartPhases();
    /** Amplitude and pan targets (or jumps) for a voice count x. */
    void ApplyVoiceCount(float x, bool jump);
    /** The frequency factors of the first `voices` voices. */
    void ComputeRatios(const ProcessContext& context, std::uint32_t voices, float lastAmplitude);
    /** Per-sample gains of the first `voices` voices for n frames; nothing
        when the rows already hold them (`stereoSettled`: the stereo row was
        one value throughout). */
    void ComputeGains(std::uint32_t voices, std::uint32_t n, bool stereoSettled);
    /** Whether every smoother the gains of `voices` voices come from stands
        on its target and has the values the rows were last computed from,
        for at least n frames. */
    bool GainRowsCurrent(std::uint32_t voices, std::uint32_t n) const;
    /** A parameter's position plus an input's first sample, within 0..1. */
    float ModulatedPosition(const ProcessContext& context, Param param, Input input);

    /** One stereo row, then M left rows, then M right rows, of B floats each. */
    AlignedFloatVector mGainStorage;
    float* mStereoRow = nullptr;
    std::uint32_t mRowLength = 0;
    std::uint32_t mPreviousActive = 1;
    float mLastVoices = 0.0f;
    std::int32_t mMode = kClassicMode;
    std::vector<SmootherSRL> mAmplitudeSmoothers;
    std::vector<SmootherSRL> mPanSmoothers;
    SmootherInterpLPF mStereoSmoother;
    XorShift32 mRandom;
    bool mOn = true;
    /** The normalised "PhaseControl" as read at the last reset. */
    float mPhaseControl = 1.0f;
    /** What the detuned ratios were last computed from: the mode, the
        detune, the voice count and the last voice's amplitude (the ratios
        are not current after a reset). */
    bool mRatiosCurrent = false;
    std::int32_t mRatiosMode = kClassicMode;
    float mRatiosDetune = 0.0f;
    std::uint32_t mRatiosVoices = 0;
    float mRatiosAmplitude = 0.0f;
    /** The gain rows hold constant gains, computed from settled smoothers:
        for mSettledVoices voices and mSettledFrames frames, from the
        amplitudes, pans and stereo amount in mSettledInputs. */
    bool mRowsSettled = false;
    std::uint32_t mSettledVoices = 0;
    std::uint32_t mSettledFrames = 0;
    std::array<float, 2 * kMaxVoices + 1> mSettledInputs{};
    /** The last block ended with every smoother it reads on its target, in
        the classic mode with its ratios current, no input live and the
        voice count applied: a block with no changed parameter, no reset, no
        live input and no more frames than the rows hold gives the same
        voices, ratios and rows, and no new voice. */
    bool mHeld = false;
};
} // namespace Quilvane::dsp
