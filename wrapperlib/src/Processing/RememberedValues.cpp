#include "Processing/RememberedValues.h"

#include <limits>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
static_assert(sizeof(RememberedValues::Entry) == 24, "an entry is written for every parameter a block changes");

namespace
{
std::uint32_t CheckedCapacity(std::uint32_t capacity)
{
    if (capacity > RememberedValues::kLargestCapacity)
        throw std::length_error("RememberedValues: capacity above what an index slot names");
    return capacity;
}
} // namespace

RememberedValues::RememberedValues(std::uint32_t capacity)
    : mEntries(MakeFreshArray<Entry>(CheckedCapacity(capacity))), mCapacity(capacity)
{
    // At most half of the index is ever used, so probe runs stay short.
    std::uint32_t slots = 1;
    while (slots < capacity * 2)
        slots <<= 1;
    // Both tables are fresh zero pages: an empty index costs no memory until
    // ids are automated.
    mSlots = MakeFreshArray<std::uint16_t>(slots);
    mMask = slots - 1;
}

std::uint32_t RememberedValues::Home(std::int32_t id) const
{
    return (static_cast<std::uint32_t>(id) * 2654435761u) & mMask;
}

std::uint32_t RememberedValues::SlotOf(std::int32_t id) const
{
    std::uint32_t slot = Home(id);
    while (mSlots[slot] != 0 && mEntries[mSlots[slot] - 1].mId != id)
        slot = (slot + 1) & mMask;
    return slot;
}

RememberedValues::Entry* RememberedValues::Find(std::int32_t id)
{
    const std::uint32_t slot = SlotOf(id);
    return mSlots[slot] != 0 ? &mEntries[mSlots[slot] - 1] : nullptr;
}

RememberedValues::Entry* RememberedValues::FindOrAdd(std::int32_t id)
{
    const std::uint32_t slot = SlotOf(id);
    if (mSlots[slot] != 0)
        return &mEntries[mSlots[slot] - 1];
    if (mCount == mCapacity)
        return nullptr;
    Entry& entry = mEntries[mCount];
    // An added entry must not pass for a known value: a frame of 0 and a sent
    // value of 0 would make the rebufferizer hand out a 0 it never received.
    entry = Entry{kNoFrame, id, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0};
    mSlots[slot] = static_cast<std::uint16_t>(++mCount);
    return &entry;
}

void RememberedValues::RemoveAt(std::uint32_t index)
{
    // Empty the entry's index slot, shifting later members of its probe run
    // back so that every remaining id stays reachable from its home slot.
    std::uint32_t hole = SlotOf(mEntries[index].mId);
    for (std::uint32_t next = (hole + 1) & mMask; mSlots[next] != 0; next = (next + 1) & mMask)
    {
        const std::uint32_t home = Home(mEntries[mSlots[next] - 1].mId);
        const bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!staysPut)
        {
            mSlots[hole] = mSlots[next];
            hole = next;
        }
    }
    mSlots[hole] = 0;

    // Move the last entry into the freed place.
    const std::uint32_t last = mCount - 1;
    if (index != last)
    {
        mSlots[SlotOf(mEntries[last].mId)] = static_cast<std::uint16_t>(index + 1);
        mEntries[index] = mEntries[last];
    }
    --mCount;
}

void RememberedValues::Clear()
{
    // Only the slots in use are written: the untouched pages stay unmapped.
    for (std::uint32_t slot = 0; slot <= mMask; ++slot)
    {
        if (mSlots[slot] != 0)
            mSlots[slot] = 0;
    }
    mCount = 0;
}
} // namespace Quilvane::WrapperLib
