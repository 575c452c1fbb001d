#pragma once
// The rebufferizer's memory of automated parameters: per engine id the last
// known value with the host frame it belongs to, and the value last handed to
// the processor. It serves as the point before a block's first automation
// point, and holds values that arrived after a block's last slice boundary
// until a slice can carry them. Fixed capacity, allocated at construction:
// finding, adding and removing never allocate. A host may change every
// parameter in one block, so the whole table can be written at once: an
// entry is kept at 24 bytes and an index slot at 2.

#include "Memory/FreshPages.h"

#include <cstdint>
#include <limits>

namespace Quilvane::WrapperLib
{
class RememberedValues
{
public:
    /** The frame of an entry whose value is not known yet. */
    static constexpr std::int64_t kNoFrame = std::numeric_limits<std::int64_t>::min();

    /** The most entries a table holds: an index slot names one in 16 bits. */
    static constexpr std::uint32_t kLargestCapacity = 65535;

    struct Entry
    {
        std::int64_t mFrame; // host frame counted from the start of processing
        std::int32_t mId;
        float mValue;         // the value at mFrame
        float mSentValue;     // the last value handed to the processor (NaN: none)
        std::uint32_t mStamp; // the block in which the id was last automated (see StampOf)
    };

    /** The stamp of a block: its number's low 32 bits. An entry lives on without
        being automated only until the next slice start hands its value out, so
        within a slice's frames of blocks (each of one frame at least): two
        blocks an entry could tell apart never share a stamp. */
    static constexpr std::uint32_t StampOf(std::uint64_t blockNumber)
    {
        return static_cast<std::uint32_t>(blockNumber);
    }

    /** Throws std::length_error for a capacity above kLargestCapacity. */
    explicit RememberedValues(std::uint32_t capacity);

    /** The entry of an id, or null. */
    Entry* Find(std::int32_t id);
    /** The entry of an id, added when missing with its frame kNoFrame and
        its sent value NaN (nothing known, nothing sent); null when the memory
        is full. */
    Entry* FindOrAdd(std::int32_t id);

    /** Removes every entry for which `remove(entry)` is true; entry order is not kept. */
    template <class Predicate>
    void RemoveIf(Predicate remove)
    {
        for (std::uint32_t index = 0; index < mCount;)
        {
            if (remove(mEntries[index]))
                RemoveAt(index);
            else
                ++index;
        }
    }

    Entry* begin() { return mEntries.get(); }
    Entry* end() { return mEntries.get() + mCount; }
    std::uint32_t Size() const { return mCount; }
    std::uint32_t Capacity() const { return mCapacity; }
    void Clear();

private:
    std::uint32_t Home(std::int32_t id) const;
    /** The index slot of an id, or the empty slot where it would go. */
    std::uint32_t SlotOf(std::int32_t id) const;
    void RemoveAt(std::uint32_t index);

    FreshArray<Entry> mEntries;       // dense, mCount in use
    std::uint32_t mCapacity = 0;      // entries
    FreshArray<std::uint16_t> mSlots; // open addressing: entry index + 1, 0 = empty
    std::uint32_t mMask = 0;
    std::uint32_t mCount = 0;
};
} // namespace Quilvane::WrapperLib
