#pragma once
// The engine's ring-buffer delay line: a lazily cleared ring of samples with
// integer reads and a smooth fractional read for modulated delays.

#include "framework/ZeroPageAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Quilvane::dsp
{
/** A ring of `size` samples. Delays are counted in writes: when a module
    reads before it writes within a sample step, delay 1 is the sample written
    in the previous step and delay `size` is the oldest one still stored.

    Clearing is constant-time: the slots not written since the last Resize or
    Clear form one "unwritten" region that reads as silence, whatever old
    audio the storage still holds there.

    A line of size 0 (never resized, or resized to 0) ignores writes and reads
    as silence. Resize allocates and belongs in a module's PrepareImpl; every
    other operation is allocation-free and belongs to the thread that runs
    the owning module. */
template <class T>
class DelayLineBase
{
public:
    DelayLineBase() = default;
    virtual ~DelayLineBase() = default;

    DelayLineBase(const DelayLineBase& other) { *this = other; }
    DelayLineBase& operator=(const DelayLineBase& other)
    {
        if (this != &other)
        {
            storage = other.storage;
            data = storage.empty() ? nullptr : storage.data();
            filled = other.filled;
            size = other.size;
            writePos = other.writePos;
            auxState = other.auxState;
            unwrittenBegin = other.unwrittenBegin;
            unwrittenEnd = other.unwrittenEnd;
            emptyValue = other.emptyValue;
        }
        return *this;
    }

    /** Reallocates the ring to n zeroed samples (n below 1 gives an empty,
        silent line) and marks all of it unwritten. Not for the audio thread. */
    void Resize(std::int32_t n)
    {
        if (n < 0)
            n = 0;
        // A fresh block: its pages read as zeros and stay unmapped until
        // written.
        storage = Storage();
        storage.resize(static_cast<std::size_t>(n));
        data = storage.empty() ? nullptr : storage.data();
        filled = 1;
        size = n;
        writePos = 0;
        unwrittenBegin = 0;
        unwrittenEnd = n;
    }

    /** Makes the whole line read as silence at once, without touching the
        storage. */
    void Clear()
    {
        writePos = 0;
        unwrittenBegin = 0;
        unwrittenEnd = size;
        emptyValue = T(0);
    }

    /** Takes another line's samples and position, as if it had been written
        the same way. Both lines must have the same size; only the slots the
        other has written are copied, so nothing is allocated. */
    void CopyWrittenFrom(const DelayLineBase& other)
    {
        if (other.size != size || size <= 0)
            return;
        std::copy(other.data, other.data + other.unwrittenBegin, data);
        std::copy(other.data + other.unwrittenEnd, other.data + size, data + other.unwrittenEnd);
        writePos = other.writePos;
        auxState = other.auxState;
        unwrittenBegin = other.unwrittenBegin;
        unwrittenEnd = other.unwrittenEnd;
        emptyValue = other.emptyValue;
    }

    /** True when every read of this line gives what the same read of
        `other` gives, to the bit, now and after the same writes: the same
        size, position and unwritten region, and the same written samples.
        The samples are compared oldest first, up to the first difference:
        two lines that are growing alike (the same writes into both) differ
        longest in their oldest samples, so most calls stop at once. */
    bool ReadsAs(const DelayLineBase& other) const
    {
        if (size != other.size || writePos != other.writePos || unwrittenBegin != other.unwrittenBegin ||
            unwrittenEnd != other.unwrittenEnd || std::memcmp(&auxState, &other.auxState, sizeof(T)) != 0)
            return false;
        return size <= 0 || (WrittenAlike(other, writePos, size) && WrittenAlike(other, 0, writePos));
    }

    /** Appends one sample, overwriting the oldest. */
    void Write(T x)
    {
        if (size <= 0)
            return;
        data[writePos] = x;
        // Slots are written in ring order from slot 0 after a clear, so the
        // unwritten region only ever shrinks from its front.
        if (writePos == unwrittenBegin && writePos < unwrittenEnd)
            unwrittenBegin = writePos + 1;
        ++writePos;
        if (writePos >= size)
            writePos -= size;
    }

    /** The sample written d writes ago; any integer d wraps into the ring
        (Read(0) and Read(size) both give the oldest sample). */
    T Read(std::int32_t d) const
    {
        if (size <= 0)
            return emptyValue;
        return Slot(SlotIndex(d));
    }

    /** The value at the fractional delay d + f (0 ≤ f < 1) through a 4-point,
        5th-order polynomial that joins consecutive segments with continuous
        first and second derivatives. Meaningful delays lie in
        [1, size − 2]: a delay beyond that range reads at its nearest end
        (the oldest neighbour would otherwise wrap onto the newest samples),
        and at delays below 2 the missing newer neighbour is taken equal to
        the nearest stored sample. */
    T ReadInterpolated(std::int32_t d, float f) const;

    /** True when no slot reads louder than `level` (0: exact silence). */
    bool IsSilent(T level = T(0)) const
    {
        const auto quiet = [level](T x) { return x <= level && -x <= level; };
        for (std::int32_t i = 0; i < unwrittenBegin; ++i)
            if (!quiet(data[i]))
                return false;
        for (std::int32_t i = unwrittenEnd; i < size; ++i)
            if (!quiet(data[i]))
                return false;
        return true;
    }

    /** The ring length in samples. */
    std::int32_t GetSize() const { return size; }

    using Storage = std::vector<T, ZeroPageAllocator<T>>;
    Storage storage;
    /** The start of `storage` (null while the line is empty). */
    T* data = nullptr;
    /** Set by Resize; owners may reset it; no read depends on it. */
    std::uint8_t filled = 0;
    std::int32_t size = 0;
    /** The slot that the next write fills. */
    std::int32_t writePos = 0;
    /** One value of interpolation state kept for the owner (an all-pass
        reader keeps its state here); the line itself never uses it. */
    T auxState = T(0);
    /** The unwritten region [unwrittenBegin, unwrittenEnd). */
    std::int32_t unwrittenBegin = 0;
    std::int32_t unwrittenEnd = 0;
    /** What an unwritten slot reads as: always 0. */
    T emptyValue = T(0);

private:
    /** True when the written slots of [lo, hi) hold the same bits in both lines
        (which have the same unwritten region). */
    bool WrittenAlike(const DelayLineBase& other, std::int32_t lo, std::int32_t hi) const
    {
        const std::int32_t beforeGap = std::min(hi, unwrittenBegin);
        const std::int32_t afterGap = std::max(lo, unwrittenEnd);
        return (lo >= beforeGap || std::memcmp(data + lo, other.data + lo, sizeof(T) * (beforeGap - lo)) == 0) &&
               (afterGap >= hi ||
                std::memcmp(data + afterGap, other.data + afterGap, sizeof(T) * (hi - afterGap)) == 0);
    }

    /** (writePos − d) reduced into [0, size); size must be positive. */
    std::int32_t SlotIndex(std::int32_t d) const
    {
        std::int32_t i = writePos - d;
        if (i >= 0 && i < size)
            return i;
        i %= size;
        return i < 0 ? i + size : i;
    }

    T Slot(std::int32_t i) const { return (i >= unwrittenBegin && i < unwrittenEnd) ? emptyValue : data[i]; }
};

extern template class DelayLineBase<float>;

/** The engine's delay line. */
using DelayLine = DelayLineBase<float>;
} // namespace Quilvane::dsp
