#pragma once
// The grains of one unison voice of the sample/granular oscillator: a fixed
// array of grain records, a stack of released indices and the list of live
// grains in creation order. Nothing here allocates.

#include "oscillators/SampleGranularFx.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace Quilvane::dsp
{
/** One sounding grain: a windowed stretch of a slot's sample. */
struct GrainRecord
{
    /** Nominal and read positions (they differ only under frequency
        modulation) and the signed increment, in sample frames. */
    double nominal = 0.0;
    double read = 0.0;
    double increment = 0.0;
    double endPosition = 0.0;
    /** The window's origin: t = (p - origin) / length, sign flipped for a reversed slot. */
    double origin = 0.0;
    float length = 1.0f;
    /** The first output sample of the current block at which it sounds. */
    std::uint32_t firstSample = 0;
    float rootFrequency = 261.62558f;
    const float* left = nullptr;
    const float* right = nullptr;
    std::uint32_t frames = 0;
    /** The sample slot the grain reads (-1: none). */
    std::int32_t slot = -1;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    std::int32_t envelope = 0;
    float shapeA = 0.0f;
    float shapeB = 0.0f;
    std::uint32_t bank = 0;
    bool killed = false;
    float lastWindow = 0.0f;
    BitCrushChannel crush[2];
    float period = 1.0f;
    float inversePeriod = 1.0f;
    bool reverseSlot = false;
    bool movesDown = false;
    bool finished = false;
    std::uint16_t prev = 0xFFFF;
    std::uint16_t next = 0xFFFF;
};
// Records are made in place when taken and never destroyed one by one.
static_assert(std::is_trivially_destructible_v<GrainRecord>, "grain records are dropped without destruction");

/** Room for one grain record, left unwritten until the record is made. */
struct alignas(GrainRecord) GrainRecordSlot
{
    std::byte bytes[sizeof(GrainRecord)];
};

/** The grains of one voice. Indices are 16 bits; 0xFFFF is none. The
    records live in storage of kCapacity slots that the owner provides
    (the sample/granular oscillator keeps its voices' slots in one block of
    zero pages); a record is made in its slot when it is taken, so the
    memory of grains that never sound is never written and its pages never
    become resident. The stack of released indices (kCapacity entries, also
    the owner's) is written only as grains are released: indices never taken
    since the last reset are counted, not listed. */
class GrainPool
{
public:
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr std::uint32_t kCapacity = 258;

    /** `slots`: kCapacity slots, `released`: kCapacity entries; both outlive
        the pool, and `released` is never read before it is written. */
    GrainPool(GrainRecordSlot* slots, std::uint16_t* released) : mSlots(slots), mReleased(released) {}

    /** Every grain dropped, every index free. */
    void Reset();
    /** Takes a free record, appends it to the live list (newest) and answers
        its index, or kNone when the pool is full: the index released last,
        else the lowest never taken since the reset. */
    std::uint16_t Take();
    /** Unlinks a live record and frees its index. */
    void Release(std::uint16_t index);

    std::uint32_t Count() const { return mCount; }
    std::uint16_t Oldest() const { return mHead; }
    /** A taken record (only those are ever read). */
    GrainRecord& operator[](std::uint16_t index)
    {
        return *std::launder(reinterpret_cast<GrainRecord*>(mSlots + index));
    }
    const GrainRecord& operator[](std::uint16_t index) const
    {
        return *std::launder(reinterpret_cast<const GrainRecord*>(mSlots + index));
    }

private:
    GrainRecordSlot* mSlots;
    std::uint16_t* mReleased;
    std::uint32_t mReleasedCount = 0;
    /** Indices from here up were not taken since the reset. */
    std::uint32_t mUntaken = 0;
    std::uint32_t mCount = 0;
    std::uint16_t mHead = kNone;
    std::uint16_t mTail = kNone;
};
} // namespace Quilvane::dsp
