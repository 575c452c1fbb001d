#pragma once
// The buffer of one audio stream of a processor: a ring of samples that the
// slot's processing thread fills and the editor reads, sized to hold 0.2 s at
// the stream's sample rate. A stream parameter carries the buffer's address to
// the engine, so the object stays where it is while its ring is replaced.

#include "LockFreeRing.h"

#include <cstdint>
#include <memory>

namespace Quilvane::WrapperLib
{
class SampleFifo
{
public:
    /** Seconds of samples the ring holds at its rate. */
    static constexpr double kSeconds = 0.2;

    /** A buffer at rate 0: a ring of one place, which holds nothing. */
    SampleFifo();
    SampleFifo(const SampleFifo&) = delete;
    SampleFifo& operator=(const SampleFifo&) = delete;

    /** For a rate other than the current one, puts in an empty ring of
        rate × 0.2 + 1 places (a rate of 0 gives one place). Only while no
        thread writes or reads the buffer (processing set-up). */
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mRate; }
    /** Places of the ring; it holds one sample fewer. */
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(mIndices.PlaceCount()); }

    /** Writer (the processing thread): appends what fits of `count` samples
        and answers how many; never blocks or allocates. */
    std::uint32_t Write(const float* samples, std::uint32_t count);
    /** Reader: takes up to `count` samples in order and answers how many. */
    std::uint32_t Read(float* out, std::uint32_t count);
    /** Reader: the samples waiting. */
    std::uint32_t GetReadable() const;
    /** Reader: drops every sample waiting. */
    void Drain();

private:
    std::unique_ptr<float[]> mBuffer;
    LockFreeRingIndices<kPlacesAtRunTime> mIndices;
    float mRate = 0.0f;
};
} // namespace Quilvane::WrapperLib
