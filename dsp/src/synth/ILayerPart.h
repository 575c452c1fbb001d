#pragma once
// What a layer sees of one of its engine parts (a synth part or a sample
// part): the layer starts, releases and ends voices through it and renders
// them, either in one call per block or split into a part-wide preparation
// and one render per voice for the render workers. The layer never knows
// which kind of engine the part holds.

#include "framework/ProcessContext.h"

#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** The voices one block renders (indices 0 to 15), in the order the
    processor gives them. The storage belongs to the caller. */
struct VoiceIndexList
{
    const std::uint32_t* voices = nullptr;
    std::uint32_t count = 0;

    const std::uint32_t* begin() const { return voices; }
    const std::uint32_t* end() const { return voices + count; }
    std::uint32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    std::uint32_t operator[](std::uint32_t i) const { return voices[i]; }
};

/** One engine part of a layer. Voice v writes its left channel to the
    context's output 2v and its right channel to output 2v + 1. */
class ILayerPart
{
public:
    /** Renders the listed voices of one block. */
    virtual bool ProcessVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices) = 0;
    /** Starts a voice at note-on (velocity 0 to 127). */
    virtual void StartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato) = 0;
    /** True when the voice no longer sounds in this part. */
    virtual bool HasVoiceEnded(std::uint32_t voice) = 0;
    /** Note-off of a voice. */
    virtual void ReleaseVoice(std::uint32_t voice) = 0;
    /** Forgets a voice the processor has freed. */
    virtual void EndVoice(std::uint32_t voice) = 0;
    /** Whether the part currently produces a stereo signal. */
    virtual bool IsStereo() = 0;
    /** Whether the voice, as it rendered last, produces a stereo signal
        (a mono voice writes its left channel to both). Asked on the thread
        that rendered it, while other voices may render on others. Never
        true where `IsStereo` would answer false in the same state: the layer
        leaves it unasked for a part that is mono as a whole. */
    virtual bool IsVoiceStereo(std::uint32_t voice) = 0;
    /** The layer's tuning, in semitones, as a plain value. */
    virtual void SetLayerTuning(float semitones) = 0;
    /** First half of a split render: the part-wide work of the block. */
    virtual bool PrepareVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices) = 0;
    /** Second half of a split render: one voice, possibly on a worker
        thread while other voices render on others. */
    virtual bool RenderOneVoice(const dsp::ProcessContext& context, std::uint32_t voice) = 0;
    /** Ends a split render after every voice rendered. */
    virtual bool ClearChangedFlags() = 0;
    /** Bypassed and faded out: the part renders nothing. */
    virtual bool IsFullyBypassed() = 0;
    /** `IsFullyBypassed() || HasVoiceEnded(voice)`, in that order, in one
        call: the part adds nothing more to the voice. */
    virtual bool IsDoneWithVoice(std::uint32_t voice) { return IsFullyBypassed() || HasVoiceEnded(voice); }
    /** True when HasVoiceEnded would answer true for every voice, as the
        part knows without asking each: no voice of the part plays at all.
        False where the part cannot tell so at once. */
    virtual bool PlaysNoVoice() { return false; }

protected:
    // Parts are owned and destroyed as the modules they are, never through
    // this interface.
    ~ILayerPart() = default;
};
} // namespace Processor
} // namespace Quilvane
