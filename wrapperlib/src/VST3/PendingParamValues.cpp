#include "VST3/PendingParamValues.h"

#include "Params/ParamIds.h"

namespace Quilvane::WrapperLib
{
static_assert(PendingParamValues::kHostPerSlot % 64 == 0 && PendingParamValues::kInternalPerSlot % 64 == 0);

PendingParamValues::PendingParamValues()
    : mValues(MakeFreshArray<std::atomic<std::uint64_t>>(kEntries)),
      mDirty(MakeFreshArray<std::atomic<std::uint64_t>>(kWords))
{
}

PendingParamValues::Stored PendingParamValues::Store(std::uint32_t id, float value, std::int32_t source,
                                                     bool asksForPass)
{
    const std::uint32_t slot = SlotOfParamId(id);
    const std::uint32_t index = IndexOfParamId(id);
    const bool internal = IsInternalParamId(id);
    if (slot >= kSlots || index >= (internal ? kInternalPerSlot : kHostPerSlot) || source < 0)
        return Stored::kNoRoom;
    const std::uint32_t entry = slot * kPerSlot + (internal ? kHostPerSlot + index : index);

    std::uint32_t valueBits = 0;
    std::memcpy(&valueBits, &value, sizeof valueBits);
    const std::uint64_t packed =
        (static_cast<std::uint64_t>(valueBits) << 32) | kPending | static_cast<std::uint32_t>(source);
    // A value still pending is replaced: the pass that takes it (one is due) takes this one.
    if ((mValues[entry].exchange(packed, std::memory_order_acq_rel) & kPending) == 0)
    {
        mDirty[entry / 64].fetch_or(std::uint64_t{1} << (entry % 64), std::memory_order_release);
        mDrainDue.store(true, std::memory_order_release);
    }
    // A pass is asked for once, by the first store that asks: one that does not ask (the audio
    // thread's) leaves it to the next, which would otherwise wait for a tick.
    if (!asksForPass)
        return Stored::kQueued;
    return mPassAsked.exchange(true, std::memory_order_acq_rel) ? Stored::kQueued : Stored::kQueuedFirst;
}

std::uint32_t PendingParamValues::IdOfEntry(std::uint32_t entry)
{
    const std::uint32_t slot = entry / kPerSlot;
    const std::uint32_t place = entry % kPerSlot;
    if (place < kHostPerSlot)
        return MakeVstParamId(slot, place);
    return MakeVstParamId(slot, place - kHostPerSlot) | kInternalParamFlag;
}
} // namespace Quilvane::WrapperLib
