#pragma once
// The FIR head of the convolution engine: the first samples of the impulse
// response convolved directly, so that the engine adds no latency.

#include "framework/ProcessContext.h"
#include "ipps.h"

#include <cstdint>

namespace Quilvane::dsp
{
/** Two single-rate FIR filters (left and right impulse) with their delay
    lines and work buffers, all from the IPP allocator. */
struct ConvolutionHead
{
    ConvolutionHead() = default;
    ConvolutionHead(const ConvolutionHead&) = delete;
    ConvolutionHead& operator=(const ConvolutionHead&) = delete;
    ~ConvolutionHead();

    std::uint64_t tapCount = 0;
    /** The impulse has no right channel: channel 1 uses the left taps. */
    std::uint8_t monoImpulse = 0;
    std::uint64_t reserved = 0;
    Ipp8u* filterSetup[2] = {nullptr, nullptr};
    /** T - 1 floats each: the inputs before the block, oldest first. */
    float* delayLine[2] = {nullptr, nullptr};
    Ipp8u* work[2] = {nullptr, nullptr};

    /** Releases every buffer. */
    void Release();
};

/** The name the convolution engine uses for its head. */
using ConvolutionHeadFilter = ConvolutionHead;

/** Sizes both filters for T taps (releasing earlier buffers) and zeroes the
    delay lines. Not for the audio thread. */
void SetupHead(ConvolutionHead& head, std::uint64_t tapCount, bool monoImpulse);

/** Loads up to T taps (fewer are padded with zeros) into one channel's
    filter. Not for the audio thread. */
void LoadHeadTaps(ConvolutionHead& head, std::uint32_t channel, const float* taps, std::uint64_t count);

/** Zeroes both delay lines. */
void ClearHead(ConvolutionHead& head);

/** Filters the context's block: input c to output c for each input channel
    (two when input 1 exists); one input with two outputs gives output 1 the
    right filter of input 0, or a copy of output 0 for a mono impulse.
    Always true. */
bool ProcessHead(ConvolutionHead& head, const ProcessContext& block);
} // namespace Quilvane::dsp
