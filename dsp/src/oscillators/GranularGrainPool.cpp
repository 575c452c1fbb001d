#include "oscillators/GranularGrainPool.h"

namespace Quilvane::dsp
{
void GrainPool::Reset()
{
    // Handed out lowest index first.
    for (std::uint32_t i = 0; i < kCapacity; ++i)
        mFree[i] = static_cast<std::uint16_t>(kCapacity - 1 - i);
    mFreeCount = kCapacity;
    mCount = 0;
    mHead = kNone;
    mTail = kNone;
}

std::uint16_t GrainPool::Take()
{
    if (mFreeCount == 0)
        return kNone;
    const std::uint16_t index = mFree[--mFreeCount];
    GrainRecord& g = *new (static_cast<void*>(mSlots + index)) GrainRecord{};
    g.prev = mTail;
    g.next = kNone;
    if (mTail != kNone)
        (*this)[mTail].next = index;
    else
        mHead = index;
    mTail = index;
    ++mCount;
    return index;
}

void GrainPool::Release(std::uint16_t index)
{
    GrainRecord& g = (*this)[index];
    if (g.prev != kNone)
        (*this)[g.prev].next = g.next;
    else
        mHead = g.next;
    if (g.next != kNone)
        (*this)[g.next].prev = g.prev;
    else
        mTail = g.prev;
    g.prev = kNone;
    g.next = kNone;
    mFree[mFreeCount++] = index;
    --mCount;
}
} // namespace Quilvane::dsp
