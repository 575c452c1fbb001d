#pragma once
// The record that every pass of a DSP module receives: the block's channel
// buffers, event lists, counts and transport values.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quilvane::Processor
{
struct EventList;
} // namespace Quilvane::Processor

namespace Quilvane::dsp
{
/** The float stored just before the first sample of a modulation channel
    that carries modulation. A channel whose leading float is 0.0 carries
    none. */
constexpr float kLiveMarker = 1.23456f;

/** One block as a module sees it. Parents build their children's contexts
    by copying their own and replacing the channel lists and counts. */
struct ProcessContext
{
    // The channel lists and counts come first, the fields a child context
    // takes over after them: `WithChannels` copies only those, so that it
    // never reads back a parent's channel fields just written one by one
    // (a wide load of narrower stores stalls until they retire).

    /** Input channel buffers (entries may be null). */
    float** inputs = nullptr;
    /** Output channel buffers (an adapter may hand a module null entries,
        which the module leaves unwritten). */
    float** outputs = nullptr;
    std::uint32_t inputCount = 0;
    std::uint32_t outputCount = 0;
    /** The host's extra event list, passed through untouched. */
    const void* extraEvents = nullptr;
    float** auxiliaryOutputs = nullptr;
    Processor::EventList* midiIn = nullptr;
    Processor::EventList* midiOut = nullptr;
    std::uint32_t extraEventCount = 0;
    std::uint32_t auxiliaryCount = 0;
    /** Frames in every buffer of the block; a multiple of 4. */
    std::uint32_t frameCount = 0;
    /** Beats per minute. */
    float tempo = 120.0f;
    /** In quarter notes. */
    float songPosition = 0.0f;
    /** 1 while the host transport plays. */
    std::uint8_t playing = 0;
    /** 1 when the host renders offline. */
    std::uint8_t offline = 0;
    std::int32_t hostWord = 0;
    float hostValue = 0.0f;
    /** Set by a pass that wrote an auxiliary output (null: nobody asks). Child contexts
        share it, the render workers' too: passes store true with relaxed order, and the
        owner reads it after the block's jobs are joined. */
    std::atomic<bool>* auxiliaryWritten = nullptr;

    /** A copy of this context with other channel lists; every other field
        (frame count, transport, event lists) is kept. */
    ProcessContext WithChannels(float** in, std::uint32_t inCount, float** out, std::uint32_t outCount) const
    {
        ProcessContext child;
        child.TakeChannels(*this, in, inCount, out, outCount);
        return child;
    }

    /** Makes this context `parent.WithChannels(in, inCount, out, outCount)`
        in place, without a copy through a temporary. */
    void TakeChannels(const ProcessContext& parent, float** in, std::uint32_t inCount, float** out,
                      std::uint32_t outCount)
    {
        inputs = in;
        outputs = out;
        inputCount = inCount;
        outputCount = outCount;
        std::memcpy(reinterpret_cast<char*>(this) + kKeptFrom, reinterpret_cast<const char*>(&parent) + kKeptFrom,
                    sizeof(ProcessContext) - kKeptFrom);
    }

    /** A copy of this context for `frames` frames. */
    ProcessContext WithFrames(std::uint32_t frames) const
    {
        ProcessContext child = WithChannels(inputs, inputCount, outputs, outputCount);
        // Stored only when it differs: a context copied from this one then
        // reads no narrow store still in flight.
        if (child.frameCount != frames)
            child.frameCount = frames;
        return child;
    }

    /** Where the fields a child context keeps begin (`extraEvents`). */
    static constexpr std::size_t kKeptFrom = 24;

    /** The buffer of input channel i, or null when there is none. */
    float* Input(std::uint32_t i) const { return (inputs != nullptr && i < inputCount) ? inputs[i] : nullptr; }

    /** The buffer of output channel i, or null when there is none. */
    float* Output(std::uint32_t i) const { return (outputs != nullptr && i < outputCount) ? outputs[i] : nullptr; }

    /** True when input channel i exists, has a buffer and its leading float
        marks it as carrying modulation. */
    bool IsInputLive(std::uint32_t i) const
    {
        const float* buffer = Input(i);
        return buffer != nullptr && buffer[-1] != 0.0f;
    }

    /** True when any input channel from `first` on is live (as IsInputLive).
        Every channel's leading float is read and their bits gathered, with
        no branch per channel: a block that checks many quiet inputs pays a
        few instructions each. */
    bool AnyInputLiveFrom(std::uint32_t first) const
    {
        if (inputs == nullptr)
            return false;
        // A channel without a buffer reads the second of these, after a +0.
        static constexpr float kNoBuffer[2] = {0.0f, 0.0f};
        std::uint32_t bits = 0;
        for (std::uint32_t i = first; i < inputCount; ++i)
        {
            const float* buffer = inputs[i] != nullptr ? inputs[i] : &kNoBuffer[1];
            std::uint32_t marker = 0;
            std::memcpy(&marker, buffer - 1, sizeof marker);
            bits |= marker;
        }
        // Only -0 besides +0 compares equal to 0: the sign bit is left out.
        return (bits & 0x7FFFFFFFu) != 0;
    }
};

/** A live one-sample modulation input built by a module for itself: three
    zero floats, the live marker, then the sample, which starts on a 16-byte
    boundary. */
struct alignas(16) SingleSampleInput
{
    float padding[3] = {0.0f, 0.0f, 0.0f};
    float marker = kLiveMarker;
    float sample = 0.0f;

    /** The channel buffer (the sample) to put into an input list. */
    float* Buffer() { return &sample; }
};
static_assert(offsetof(SingleSampleInput, sample) == 16, "the sample starts on a 16-byte boundary");
static_assert(offsetof(ProcessContext, extraEvents) == 24 && offsetof(ProcessContext, outputCount) < 24,
              "the kept fields follow the channel fields");
} // namespace Quilvane::dsp
