#pragma once
// The buffer of one feedback stream of a processor (the samples an
// oscilloscope or a stream tracer of the editor shows): a ring of samples
// that the slot's processing thread fills and the editor's readers empty,
// sized to hold 0.2 s at the stream's sample rate. A stream parameter carries
// the buffer's address to the engine, so the object stays where it is while
// its ring is replaced. The ring exists only while a reader is attached: the
// first reader makes it at the current rate, the last one's leave frees it.
// So an instance whose editor has not been opened holds none; once built, the
// editor's widgets keep their readers (and so the ring) until terminate or an
// instrument change, also while its window is closed.
//
// Three parties share it: one writer (the processing thread), which never
// blocks; readers, which take the hand-over flag while they work on the ring;
// and the resize (a new rate, a first reader or a last reader's leave), which
// takes the same flag, puts in the new ring (or none) and frees the old one
// only once the writer has left it. Resizes are serialised by a mutex the
// writer never takes.

#include "LockFreeRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Quilvane::JuceQuilvaneLib
{
class SampleFifo
{
public:
    /** Seconds of samples the ring holds at its rate. */
    static constexpr float kSeconds = 0.2f;

    /** A buffer at rate 0 without a ring: it takes and holds nothing. */
    SampleFifo() = default;
    SampleFifo(const SampleFifo&) = delete;
    SampleFifo& operator=(const SampleFifo&) = delete;
    ~SampleFifo();

    /** A reader's attachment: while at least one exists and a rate has been
        set, the buffer holds a ring at its rate. Made and ended on any
        thread but the writer's; it must end before the buffer does (the
        sanitizer trees stop the program on a buffer freed under one). */
    class Attachment
    {
    public:
        explicit Attachment(SampleFifo& fifo);
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;
        ~Attachment();

    private:
        SampleFifo& mFifo;
    };

    /** For a rate other than the current one (a NaN rate changes nothing),
        keeps the rate and, while a reader is attached, puts in an empty ring
        of rate × 0.2 + 1 places (one place, which holds nothing, for a rate
        of 0) and frees the old ring. Waits while a reader holds the
        hand-over flag and, before the old ring is freed, for the writer to
        finish an append it began on it. Any thread but the writer's. */
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mRate.load(std::memory_order_relaxed); }

    /** Writer (the processing thread): appends what fits of `count` samples
        and answers how many; never blocks, locks or allocates. */
    std::uint32_t Write(const float* samples, std::uint32_t count);

    /** Readers, under the hand-over flag. Places of the ring (it holds one
        sample fewer); 0 without a ring. */
    std::uint32_t GetCapacity() const;
    /** Takes up to `count` samples in order and answers how many. */
    std::uint32_t Read(float* out, std::uint32_t count);
    /** The message thread's read: as Read, but tries the hand-over flag once
        and takes nothing (answers 0) while a reader or the resize holds it. */
    std::uint32_t TryRead(float* out, std::uint32_t count);
    /** The samples waiting. */
    std::uint32_t GetReadable() const;
    /** Drops every sample waiting. */
    void Drain();

private:
    /** Lets the tests hold the hand-over flag as a reader or the resize does. */
    friend class SampleFifoProbe;

    struct Ring
    {
        explicit Ring(std::size_t places) : mIndices(places), mStorage(new float[mIndices.PlaceCount()]) {}

        LockFreeRingIndices<kPlacesAtRunTime, 64> mIndices;
        std::unique_ptr<float[]> mStorage;
    };

    /** Holds the hand-over flag for a reader or the resize: takes it,
        sleeping 1 ms between attempts while another holds it. */
    class HandOver
    {
    public:
        explicit HandOver(std::atomic<std::uint8_t>& flag);
        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;
        ~HandOver();

    private:
        std::atomic<std::uint8_t>& mFlag;
    };

    /** Puts in a ring of `places` (none for 0) and frees the old one once
        the writer has left it. Under mResize. */
    void ReplaceRing(std::size_t places);
    /** The places of a ring at the current rate: 0 (no ring) before a rate
        has been set. Under mResize. */
    std::size_t PlacesAtRate() const;

    static std::uint32_t ReadFrom(Ring& ring, float* out, std::uint32_t count);
    /** Calls `use` with the ring under the hand-over flag; `fallback` without one. */
    template <class Result, class Use>
    Result WithRing(Result fallback, Use&& use) const;

    /** 1 while a reader or the resize works on the ring. */
    mutable std::atomic<std::uint8_t> mHandOver{0};
    std::atomic<Ring*> mRing{nullptr};
    std::atomic<float> mRate{0.0f};
    /** Serialises the resizes and guards the two fields below; the writer
        never takes it. */
    std::mutex mResize;
    std::uint32_t mReaders = 0;
    bool mHasRate = false;
    /** Odd while the writer appends: counted up as an append begins and ends. */
    std::atomic<std::uint32_t> mWriterEpoch{0};
};
} // namespace Quilvane::JuceQuilvaneLib
