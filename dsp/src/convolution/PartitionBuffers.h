#pragma once
// The partition sets of the uniformly partitioned overlap-save convolution:
// one channel's frequency-domain delay line (input spectra against the
// spectra of a slice of the impulse response), its set-up, and the feeds
// that produce one output block whenever a partition length of input has
// arrived, in a plain form and in a cancellable form for worker threads.

#include "convolution/IppBuffer.h"
#include "oscillators/WavetableBandLimit.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Quilvane::dsp
{
/** One channel's partition set. Set up by InitPartition (allocates), then
    fed by one thread at a time without allocating. */
struct FDL
{
    /** Samples per partition and per processing step. */
    std::uint64_t partitionLength = 0;
    /** First impulse sample this set covers. */
    std::uint64_t impulseOffset = 0;
    /** 2P. */
    std::uint64_t fftLength = 0;
    RealFFT transform;
    /** Per partition, the spectrum (2P + 4 floats) of its P impulse samples. */
    std::vector<IppBuffer> impulseSpectra;
    /** The delay line of input spectra (2P + 4 floats each). */
    std::vector<IppBuffer> inputSpectra;
    /** 1 while an input spectrum was never written (skipped when summing). */
    std::vector<std::uint8_t> emptyFlags;
    /** Slot of the next input spectrum; moves downwards with wrap-around. */
    std::uint64_t newestIndex = 0;
    /** 2P floats: the previous P inputs, then the window being filled. */
    IppBuffer timeBuffer;
    /** 2P + 4 floats: the summed spectrum, then the time-domain result whose
        second half is the output block. */
    IppBuffer accumulator;
    /** Next write position in the time buffer (P..2P). */
    std::uint64_t fillPosition = 0;
    /** Samples of the current output block already taken (0..P). */
    std::uint64_t readPosition = 0;
    /** Input samples fed since set-up. */
    std::uint64_t inputCount = 0;
    /** Stream position of the first sample of the current output block. */
    std::uint64_t outputStamp = 0;
    /** Added to the output stamp; 0 after set-up. */
    std::uint64_t extraDelay = 0;

    /** Output samples of the current block not yet taken. */
    std::uint64_t Unread() const { return partitionLength - readPosition; }
    /** Copies n output samples and advances the read position and the
        output stamp by n; false (nothing copied) when fewer are unread. */
    bool TakeOutput(float* destination, std::uint64_t n);
};

/** The partition sets of the left and the right channel. */
struct StereoFDL
{
    FDL left;
    FDL right;
};

/** The name the convolution engine uses for one channel's set. */
using FrequencyDomainDelayLine = FDL;

/** Sets up a partition set: M partitions of length P covering the impulse
    samples O .. O + M P - 1 (those below L; null samples give silence).
    Reuses buffers whose sizes did not change. Not for the audio thread. */
void InitPartition(FDL& fdl, std::uint64_t impulseLength, const float* impulse, std::uint64_t partitionLength,
                   std::uint64_t partitionCount, std::uint64_t impulseOffset);

/** Forgets every input (as a fresh set-up does) and keeps the impulse. */
void ClearPartitionInput(FDL& fdl);

/** Feeds n <= P samples; when they complete a window, computes the next
    output block. False (and nothing done) when n > P. */
bool FeedPartition(FDL& fdl, std::uint64_t n, const float* input);

/** FeedPartition that gives up (false) as soon as `cancel` is above 0 at one
    of its check points, leaving the set part-way through a window with its
    input count not advanced. */
bool FeedPartitionCancellable(FDL& fdl, std::uint64_t n, const float* input, const std::atomic<std::int32_t>& cancel);
} // namespace Quilvane::dsp
