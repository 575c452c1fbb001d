#pragma once
// The lock-free single-producer single-consumer ring the engine and the
// wrapper hand work and data through: a write index that only the producer
// advances and a read index that only the consumer advances. An index is
// stored with release once its place is filled (or emptied) and the other
// side's index is loaded with acquire, so that a place's contents travel
// with the index. Pushing and popping never block and never allocate.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

namespace Quilvane
{
/** The place count of a ring whose places are counted when it is built
    (LockFreeRingIndices<kPlacesAtRunTime>). */
inline constexpr std::size_t kPlacesAtRunTime = 0;

namespace LockFreeRingDetail
{
/** A place count fixed when compiled. */
template <std::size_t Places>
struct Counted
{
    static constexpr std::size_t Get() { return Places; }
};

/** A place count set at construction or by Reset. */
template <>
struct Counted<kPlacesAtRunTime>
{
    std::size_t mPlaces = 1;
    std::size_t Get() const { return mPlaces; }
};
} // namespace LockFreeRingDetail

/** The two indices of a ring of `Places` places, which holds at most
    Places - 1 entries: one place always stays free to tell full from empty.
    The owner keeps the entries; the indices tell which place to fill or read
    next and publish it. `IndexAlign` places the indices (64 keeps them on
    separate cache lines). With Places = kPlacesAtRunTime the count is given
    to the constructor or to Reset (one place, which holds nothing, before). */
template <std::size_t Places, std::size_t IndexAlign = alignof(std::atomic<std::size_t>)>
class LockFreeRingIndices : private LockFreeRingDetail::Counted<Places>
{
    using Count = LockFreeRingDetail::Counted<Places>;

public:
    LockFreeRingIndices() = default;
    /** A ring of `places` places (at least 1) counted at run time. */
    explicit LockFreeRingIndices(std::size_t places) { Reset(places); }
    LockFreeRingIndices(const LockFreeRingIndices&) = delete;
    LockFreeRingIndices& operator=(const LockFreeRingIndices&) = delete;

    /** Places of a ring counted at run time become `places` (at least 1),
        all of them empty. Only while neither side uses the ring. */
    void Reset(std::size_t places)
    {
        static_assert(Places == kPlacesAtRunTime, "only a ring counted at run time changes its places");
        this->mPlaces = places < 1 ? 1 : places;
        mWrite.store(0, std::memory_order_relaxed);
        mRead.store(0, std::memory_order_release);
    }

    /** The ring's places; it holds one entry fewer. */
    std::size_t PlaceCount() const { return Count::Get(); }

    /** The place after `place`, wrapping to 0. */
    std::size_t After(std::size_t place) const { return place + 1 == Count::Get() ? 0 : place + 1; }

    /** Producer: sets `place` to the place to fill next; false when full. */
    bool Writable(std::size_t& place) const
    {
        place = mWrite.load(std::memory_order_relaxed);
        // Acquire: the consumer has finished with the place about to be reused.
        return After(place) != mRead.load(std::memory_order_acquire);
    }
    /** Producer: publishes the place that Writable gave, now filled. */
    void Written(std::size_t place) { mWrite.store(After(place), std::memory_order_release); }

    /** Producer: calls `fill(place, index)` for the next free places, up to
        `count` of them in order (index 0, 1, ...), and publishes them all at
        once; answers how many were filled. */
    template <class Fill>
    std::size_t WriteUpTo(std::size_t count, Fill&& fill)
    {
        std::size_t write = mWrite.load(std::memory_order_relaxed);
        // Acquire: the consumer has finished with the places about to be reused.
        const std::size_t read = mRead.load(std::memory_order_acquire);
        const std::size_t taken = std::min(count, Count::Get() - 1 - Queued(write, read));
        for (std::size_t index = 0; index < taken; ++index)
        {
            fill(write, index);
            write = After(write);
        }
        mWrite.store(write, std::memory_order_release);
        return taken;
    }

    /** Consumer: sets `place` to the oldest filled place; false when empty. */
    bool Readable(std::size_t& place) const
    {
        place = mRead.load(std::memory_order_relaxed);
        // Acquire: the producer's writes to the place are visible.
        return place != mWrite.load(std::memory_order_acquire);
    }
    /** Consumer: releases the place that Readable gave to the producer. */
    void Consumed(std::size_t place) { mRead.store(After(place), std::memory_order_release); }

    /** Consumer: calls `take(place, index)` for the oldest filled places, up
        to `count` of them in order, and releases them all at once; answers
        how many were taken. */
    template <class Take>
    std::size_t ReadUpTo(std::size_t count, Take&& take)
    {
        std::size_t read = mRead.load(std::memory_order_relaxed);
        // Acquire: the producer's writes to the places are visible.
        const std::size_t write = mWrite.load(std::memory_order_acquire);
        const std::size_t taken = std::min(count, Queued(write, read));
        for (std::size_t index = 0; index < taken; ++index)
        {
            take(read, index);
            read = After(read);
        }
        mRead.store(read, std::memory_order_release);
        return taken;
    }

    /** Consumer: calls `visit(place)` for every place filled now, oldest
        first, and releases them all at once. */
    template <class Visit>
    void ConsumeAll(Visit&& visit)
    {
        ReadUpTo(Count::Get(), [&](std::size_t place, std::size_t) { visit(place); });
    }

    /** Consumer: drops every entry queued now. */
    void Drain() { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

    /** True when nothing is queued (exact only on the consumer thread). */
    bool IsEmpty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    /** True when no entry fits (exact only on the producer thread). */
    bool IsFull() const
    {
        const std::size_t write = mWrite.load(std::memory_order_acquire);
        return After(write) == mRead.load(std::memory_order_acquire);
    }
    /** Entries queued (exact only when neither side moves). */
    std::size_t Size() const
    {
        const std::size_t write = mWrite.load(std::memory_order_acquire);
        return Queued(write, mRead.load(std::memory_order_acquire));
    }

private:
    /** Entries between the read and the write index. */
    std::size_t Queued(std::size_t write, std::size_t read) const
    {
        return write >= read ? write - read : write + Count::Get() - read;
    }

    alignas(IndexAlign) std::atomic<std::size_t> mWrite{0};
    alignas(IndexAlign) std::atomic<std::size_t> mRead{0};
};

/** A ring holding at most N copyable entries in place. */
template <class T, std::size_t N>
class LockFreeRing
{
public:
    static constexpr std::size_t kCapacity = N;

    /** Producer: false when full. */
    bool Push(const T& entry)
    {
        std::size_t place = 0;
        if (!mIndices.Writable(place))
            return false;
        mEntries[place] = entry;
        mIndices.Written(place);
        return true;
    }

    /** Consumer: false when empty. */
    bool Pop(T& entry)
    {
        std::size_t place = 0;
        if (!mIndices.Readable(place))
            return false;
        entry = mEntries[place];
        mIndices.Consumed(place);
        return true;
    }

    /** Consumer: the next entry without taking it; false when empty. */
    bool Peek(T& entry) const
    {
        std::size_t place = 0;
        if (!mIndices.Readable(place))
            return false;
        entry = mEntries[place];
        return true;
    }

    bool IsEmpty() const { return mIndices.IsEmpty(); }
    bool IsFull() const { return mIndices.IsFull(); }
    std::size_t Size() const { return mIndices.Size(); }

private:
    // A place is always filled before it is read, so the entries start
    // without a value: a ring touches the memory of the places it has used
    // only (plain entries are neither zeroed nor written when it is built).
    std::array<T, N + 1> mEntries;
    LockFreeRingIndices<N + 1> mIndices;
};
} // namespace Quilvane
