#include "oscillators/GranularGrainPool.h"

namespace Quilvane::dsp
{
void GrainPool::Reset()
{
    mReleasedCount = 0;
    mUntaken = 0;
    mCount = 0;
    mHead = kNone;
    mTail = kNone;
}

std::uint16_t GrainPool::Take()
{
    std::uint16_t index = kNone;
    if (mReleasedCount > 0)
        index = mReleased[--mReleasedCount];
    else if (mUntaken < kCapacity)
        index = static_cast<std::uint16_t>(mUntaken++);
    else
        return kNone;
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
    mReleased[mReleasedCount++] = index;
    --mCount;
}
} // namespace Quilvane::dsp
