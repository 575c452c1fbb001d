#pragma once
// Glide (portamento): each voice's pitch, in semitones on the MIDI note
// scale, slides from where the last note left off to the voice's new note.

#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Quilvane::engine
{
/** Per-voice slew-rate-limited pitch. The processor starts a glide at
    note-on (StartVoice), may retarget held voices for continuous tuning,
    and reads each voice's pitch per block (GetVoicePitch); the audio pass
    moves every gliding voice one block further, with the glide time
    modulated through input 0. Parameters: 0 "On", 1 "Time" (seconds),
    2 "Speed" (0: every glide takes "Time"; 1: 12 semitones per "Time"),
    3 "Quantize", 4 "Continuous_Tuning", 5 "StartFromLastTarget". Audio
    thread only; nothing allocates after construction. */
template <std::uint32_t Voices, class Smoother>
class Glider : public dsp::UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kOn = 0,
        kTime,
        kSpeed,
        kQuantize,
        kContinuousTuning,
        kStartFromLastTarget,
        kParamCount
    };
    /** The shortest glide time, in seconds. */
    static constexpr float kMinimumTime = 1e-12f;
    /** `mLastValues` entry of a voice with nothing to glide from. */
    static constexpr float kNoPitch = -1.0f;

    /** The six parameters in their order; "Glider", one input, no output. */
    explicit Glider(std::vector<dsp::ModuleParam>&& parameters);
    /** The six parameters built here (continuous, the last two stepped). */
    Glider();

    /** Every smoother advances once per block of `maxFrames` frames. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Forgets the published pitches and the last voice; glides go on. */
    void ResetImpl(bool hard) override;
    /** "Speed" at 1 sets every smoother's range to an octave;
        "Continuous_Tuning" is latched. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** One step for every gliding voice (when "On"), and the last started
        voice's pitch published as every voice's start. True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** Note-on of a voice at pitch p (already tuned and clamped to 0..127),
        for note and channel (kept for retuning). */
    void StartVoice(std::uint32_t voice, float pitch, std::int8_t note, std::int8_t channel);
    /** Moves a voice's target (continuous tuning of a held voice). */
    void SetVoiceTarget(std::uint32_t voice, float pitch)
    {
        mVoices[voice].SetTarget(pitch);
        mMoving |= std::uint32_t(1) << voice;
    }
    /** The pitch the voice sounds at this block: its glide value (whole
        semitones when quantised) while "On", else its target. */
    float GetVoicePitch(std::uint32_t voice);

    float GetLastValue(std::uint32_t voice) const { return mLastValues[voice]; }
    const Smoother& GetSmoother(std::uint32_t voice) const { return mVoices[voice]; }
    std::pair<std::int8_t, std::int8_t> GetVoiceNote(std::uint32_t voice) const { return mVoiceNotes[voice]; }
    bool IsContinuousTuning() const { return mContinuousTuning; }
    bool HasLastVoice() const { return mHasLastVoice; }
    /** True when a block would step no voice: "On" is off, or every voice
        is on its target. */
    bool IsStill() { return !IsOn() || mMoving == 0; }
    std::uint64_t GetLastVoice() const { return mLastVoice; }

private:
    bool IsOn() { return params[kOn].GetValue() > 0.5f; }
    /** Whole semitones toward the glide's start: ceil at or above the
        target, floor below it. */
    static float Quantized(const Smoother& smoother);

    static_assert(Voices <= 32, "one bit a voice in mMoving");
    static constexpr std::uint32_t kAllVoices = Voices == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << Voices) - 1;

    std::array<float, Voices> mLastValues;
    /** A bit for every voice whose pitch may differ from its target: set by
        whatever moves a target, cleared by the audio pass once the voice is
        on it (a NaN pitch or target never is), so the pass visits only
        those. */
    std::uint32_t mMoving = kAllVoices;
    std::array<Smoother, Voices> mVoices;
    std::array<std::pair<std::int8_t, std::int8_t>, Voices> mVoiceNotes{};
    bool mContinuousTuning = true;
    std::uint64_t mLastVoice = 0;
    bool mHasLastVoice = false;
    std::uint32_t mBlockFrames = 0;
};

extern template class Glider<16, dsp::SmootherSRL>;
} // namespace Quilvane::engine
