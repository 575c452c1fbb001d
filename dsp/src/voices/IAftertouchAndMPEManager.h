#pragma once
// Continuous expression of the voices besides note number and velocity: pitch
// bend, pressure (channel pressure and polyphonic key pressure) and
// brightness. Normally all voices share one pitch bend and either one channel
// pressure or a pressure per voice; in MPE mode every MIDI channel carries its
// own pitch bend, pressure and brightness, and each voice follows the channel
// its note arrived on. This class keeps that state and its smoothers and
// routes each value to the voices through five operations that its owner
// implements (the matrix sources for pressure and brightness live with the
// modulation system).
//
// How the processor calls it (it derives from IAftertouchAndMPEManager<16>;
// everything runs on the audio thread, without allocation):
//   - PrepareExpression(blockSize, sampleRate) when prepared;
//   - ResetExpression() on an engine reset;
//   - from the control pass: OnChannelPressure, OnPitchBend,
//     OnGlobalBrightness, OnChannelPitchBend, OnChannelAftertouch,
//     OnChannelBrightness, SetMpeEnabled, for the parameters that changed;
//   - at each voice start (after the voice's matrix setup): OnVoiceStart with
//     the current expression parameters; when a voice is freed: OnVoiceFreed;
//   - each block, with MPE off, for each polyphonic key pressure message of
//     the block's MIDI input: OnPolyPressure; then AdvanceBlock(active voices);
//   - the voice pitch reads GetPitchOffset(voice) in semitones.

#include "framework/Smoothers.h"

#include <cstddef>
#include <cstdint>

namespace Quilvane::engine
{
/** Voice numbers in a fixed array (a channel's voices, or the voices that
    play a note). */
class VoiceIndexList
{
public:
    static constexpr std::size_t kCapacity = 32;

    std::size_t Size() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    std::uint8_t operator[](std::size_t i) const { return mItems[i]; }
    const std::uint8_t* begin() const { return mItems; }
    const std::uint8_t* end() const { return mItems + mCount; }
    bool Contains(std::uint32_t voice) const;
    /** Appends unless full; answers whether it did. */
    bool Append(std::uint32_t voice);
    /** Removes the first occurrence; answers whether there was one. */
    bool Remove(std::uint32_t voice);
    void Clear() { mCount = 0; }

private:
    std::uint8_t mItems[kCapacity] = {};
    std::size_t mCount = 0;
};

template <std::size_t NumVoices>
class IAftertouchAndMPEManager
{
public:
    static constexpr std::size_t kChannelCount = 16;
    /** Seconds a retargeted expression smoother takes to arrive. */
    static constexpr float kRampSeconds = 0.04f;

    /** One expression smoother of an indexed set (per channel or per voice):
        a slew-rate smoother with the expression ramp time. */
    class IndexedSmoother : public dsp::SmootherSRL
    {
    public:
        IndexedSmoother() : dsp::SmootherSRL(kRampSeconds) {}
    };

    /** The expression parameters a voice reads when it starts, for its channel
        (ids of the processor's own table). */
    struct NoteExpression
    {
        float pitchBend = 0.0f;         ///< "VST3_PitchBend"
        float pitchBendRange = 0.0f;    ///< "PitchBendRange", semitones
        float channelPitchBend = 0.0f;  ///< "MPE_PitchBend_"n
        float channelPitchRange = 0.0f; ///< "MPE_PitchRange", semitones
        float channelAftertouch = 0.0f; ///< "MPE_Aftertouch_"n
        float globalBrightness = 0.0f;  ///< "MPE_GlobalBrightness"
        float channelBrightness = 0.0f; ///< "MPE_Brightness_"n
    };

    IAftertouchAndMPEManager();
    virtual ~IAftertouchAndMPEManager() = default;

    // The owner's operations.
    /** Matrix source 2 (pressure): one value shared by all voices, or one per voice. */
    virtual void SetPressureShared(bool shared) = 0;
    /** Appends every voice that plays (state 1) this note on this channel. */
    virtual void CollectVoicesForNote(std::uint8_t note, std::uint8_t channel, VoiceIndexList& voices) = 0;
    /** Source 2 of the voice = pressure curve(value), value 0..1. */
    virtual void SetVoicePressure(std::uint32_t voice, float value) = 0;
    /** The shared source 2 = pressure curve(value). */
    virtual void SetGlobalPressure(float value) = 0;
    /** Source 4 (brightness) of the voice = brightness curve(value). */
    virtual void SetVoiceBrightness(std::uint32_t voice, float value) = 0;

    /** Gives every expression smoother the sample rate and, as its step count,
        the block size: they advance once per block. */
    void PrepareExpression(std::uint32_t blockSize, float sampleRate);
    /** Returns the expression state to rest. */
    void ResetExpression();

    // Control-pass changes.
    /** "VST3_AfterTouch": ramps the channel pressure; with MPE off, channel
        pressure then drives all voices through the shared source. */
    void OnChannelPressure(float value);
    /** "PitchBendRange" x "VST3_PitchBend", semitones: ramps the global bend. */
    void OnPitchBend(float semitones);
    /** "MPE_GlobalBrightness" (MPE on only): every channel's voices get their
        channel's brightness plus this. */
    void OnGlobalBrightness(float value);
    /** "MPE_PitchRange" x "MPE_PitchBend_"n, semitones: ramps the channel's bend. */
    void OnChannelPitchBend(std::uint32_t channel, float semitones);
    /** "MPE_Aftertouch_"n: the channel's pressure at once, handed to its voices. */
    void OnChannelAftertouch(std::uint32_t channel, float value);
    /** "MPE_Brightness_"n: ramps the channel's brightness. */
    void OnChannelBrightness(std::uint32_t channel, float value);
    /** "MPE_Enabled" above 0.5. A change of state resets the expression; MPE
        on also makes pressure per voice. Answers whether the state changed. */
    bool SetMpeEnabled(bool on);

    // Voices.
    /** A voice starts (or restarts legato) on a channel: it joins the
        channel's list and receives its expression. */
    void OnVoiceStart(std::uint32_t voice, std::uint8_t channel, bool legato, const NoteExpression& expression);
    /** A voice became free. */
    void OnVoiceFreed(std::uint32_t voice);

    // Per block.
    /** A polyphonic key pressure message (MPE off): pressure becomes per voice
        and the voices that play the key on the channel ramp to data2 / 127. */
    void OnPolyPressure(std::uint8_t note, std::uint8_t channel, std::uint8_t data2);
    /** Advances the moving smoothers once and hands the new values to the
        voices; `active` lists the sounding voices. */
    void AdvanceBlock(const std::uint8_t* active, std::size_t activeCount)
    {
        // With no voice, MPE off and both shared smoothers settled, nothing
        // moves and nothing is handed on.
        if (activeCount != 0 || !SharedSmoothersRest())
            AdvanceMoving(active, activeCount);
    }
    /** MPE off and both shared smoothers settled: with no voice, AdvanceBlock changes
        nothing, and only a message moves them again. */
    bool SharedSmoothersRest() const { return !mMpeEnabled && !IsMoving(mChannelPressure) && !IsMoving(mPitchBend); }

    // State.
    /** Channel bend plus global bend of the voice, semitones. */
    float GetPitchOffset(std::uint32_t voice) const { return mPitchOffsets[voice]; }
    bool IsMpeEnabled() const { return mMpeEnabled; }
    bool IsChannelPressureMode() const { return mChannelPressureMode; }
    bool IsVoiceActive(std::uint32_t voice) const { return mVoiceActive[voice] != 0; }
    const VoiceIndexList& GetChannelVoices(std::uint32_t channel) const { return mChannelVoices[channel]; }
    float GetGlobalBrightness() const { return mGlobalBrightness; }
    const dsp::SmootherSRL& GetChannelPressureSmoother() const { return mChannelPressure; }
    const dsp::SmootherSRL& GetPitchBendSmoother() const { return mPitchBend; }
    const IndexedSmoother& GetPressureSmoother(std::uint32_t index) const { return mPressure[index]; }
    const IndexedSmoother& GetBrightnessSmoother(std::uint32_t channel) const { return mBrightness[channel]; }
    const IndexedSmoother& GetChannelPitchSmoother(std::uint32_t channel) const { return mChannelPitch[channel]; }

private:
    /** AdvanceBlock's work while anything may move. */
    void AdvanceMoving(const std::uint8_t* active, std::size_t activeCount);
    /** Hands clamp(channel pressure + the channel's pressure) to the channel's voices. */
    void SendChannelPressure(std::uint32_t channel);
    /** Hands clamp(channel brightness + global brightness) to the channel's voices. */
    void SendChannelBrightness(std::uint32_t channel);
    /** Sets the channel's voices' pitch offsets to channel bend + global bend. */
    void SendChannelPitch(std::uint32_t channel);

    VoiceIndexList mChannelVoices[kChannelCount];
    bool mMpeEnabled = false;
    std::uint8_t mVoiceActive[NumVoices] = {};
    dsp::SmootherSRL mChannelPressure{kRampSeconds};
    IndexedSmoother mPressure[kChannelCount > NumVoices ? kChannelCount : NumVoices];
    bool mChannelPressureMode = false;
    float mGlobalBrightness = 0.0f;
    IndexedSmoother mBrightness[kChannelCount];
    dsp::SmootherSRL mPitchBend{kRampSeconds};
    IndexedSmoother mChannelPitch[kChannelCount];
    float mPitchOffsets[NumVoices] = {};
};

extern template class IAftertouchAndMPEManager<16>;
} // namespace Quilvane::engine
