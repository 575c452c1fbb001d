#include "Macros/ReappliedSources.h"

namespace Quilvane::WrapperLib
{
ReappliedSources::ReappliedSources()
{
    for (auto& table : mTables)
        for (std::atomic<std::uint32_t>& entry : table)
            entry.store(kNone);
}

void ReappliedSources::Mark(std::uint32_t slot, std::size_t key, std::uint32_t source)
{
    if (slot >= kSlots || key >= MappingSnapshot::kMaxSources)
        return;
    mTables[slot][key].store(source);
    mMarked[slot].store(true);
}

void ReappliedSources::ForgetSourcesOf(std::uint32_t sourcesSlot)
{
    if (sourcesSlot >= kSlots)
        return;
    for (auto& table : mTables)
        for (std::size_t k = 0; k < MappingSnapshot::kSourcesPerSlot; ++k)
            table[sourcesSlot * MappingSnapshot::kSourcesPerSlot + k].store(kNone);
}

bool ReappliedSources::TakeFlag(std::uint32_t slot)
{
    // Looked at first: the flag is down in nearly every block, and a load that finds it down
    // takes what an exchange finding it down would (nothing), without a locked instruction.
    return slot < kSlots && mMarked[slot].load(std::memory_order_acquire) && mMarked[slot].exchange(false);
}

void ReappliedSources::PutBack(std::uint32_t slot, std::size_t key, std::uint32_t source)
{
    std::uint32_t none = kNone;
    mTables[slot][key].compare_exchange_strong(none, source);
    mMarked[slot].store(true);
}
} // namespace Quilvane::WrapperLib
