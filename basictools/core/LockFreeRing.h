#pragma once
// The lock-free single-producer single-consumer ring the engine and the
// wrapper hand work and data through: a write index that only the producer
// advances and a read index that only the consumer advances. An index is
// stored with release once its place is filled (or emptied) and the other
// side's index is loaded with acquire, so that a place's contents travel
// with the index. Pushing and popping never block and never allocate.

#include <array>
#include <atomic>
#include <cstddef>

namespace Quilvane
{
/** The two indices of a ring of `Places` places, which holds at most
    Places - 1 entries: one place always stays free to tell full from empty.
    The owner keeps the entries; the indices tell which place to fill or read
    next and publish it. `IndexAlign` places the indices (64 keeps them on
    separate cache lines). */
template <std::size_t Places, std::size_t IndexAlign = alignof(std::atomic<std::size_t>)>
class LockFreeRingIndices
{
public:
    static_assert(Places >= 1, "a ring has at least one place");

    /** The place after `place`, wrapping to 0. */
    static constexpr std::size_t After(std::size_t place) { return place + 1 == Places ? 0 : place + 1; }

    /** Producer: sets `place` to the place to fill next; false when full. */
    bool Writable(std::size_t& place) const
    {
        place = mWrite.load(std::memory_order_relaxed);
        // Acquire: the consumer has finished with the place about to be reused.
        return After(place) != mRead.load(std::memory_order_acquire);
    }
    /** Producer: publishes the place that Writable gave, now filled. */
    void Written(std::size_t place) { mWrite.store(After(place), std::memory_order_release); }

    /** Consumer: sets `place` to the oldest filled place; false when empty. */
    bool Readable(std::size_t& place) const
    {
        place = mRead.load(std::memory_order_relaxed);
        // Acquire: the producer's writes to the place are visible.
        return place != mWrite.load(std::memory_order_acquire);
    }
    /** Consumer: releases the place that Readable gave to the producer. */
    void Consumed(std::size_t place) { mRead.store(After(place), std::memory_order_release); }

    /** Consumer: calls `visit(place)` for every place filled now, oldest
        first, and releases them all at once. */
    template <class Visit>
    void ConsumeAll(Visit&& visit)
    {
        std::size_t read = mRead.load(std::memory_order_relaxed);
        const std::size_t write = mWrite.load(std::memory_order_acquire);
        while (read != write)
        {
            visit(read);
            read = After(read);
        }
        mRead.store(read, std::memory_order_release);
    }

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
        const std::size_t read = mRead.load(std::memory_order_acquire);
        return write >= read ? write - read : write + Places - read;
    }

private:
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
    std::array<T, N + 1> mEntries{};
    LockFreeRingIndices<N + 1> mIndices;
};
} // namespace Quilvane
