#include "Macros/MappingSourceValues.h"

#include <cstring>

namespace Quilvane::WrapperLib
{
namespace
{
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the processing side takes no lock");

constexpr std::uint32_t kNoOwner = 0xFFFFFFFFu;

/** An entry: the owner's id and the value's bits. */
std::uint64_t PackSourceValue(std::uint32_t owner, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (std::uint64_t(owner) << 32) | bits;
}

std::uint32_t PackedOwner(std::uint64_t packed)
{
    return static_cast<std::uint32_t>(packed >> 32);
}

float PackedValue(std::uint64_t packed)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(packed);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace

MappingSourceValues::MappingSourceValues()
{
    for (std::atomic<std::uint64_t>& entry : mEntries)
        entry.store(PackSourceValue(kNoOwner, 0.0f));
}

void MappingSourceValues::Assign(std::uint32_t key, std::uint32_t owner, float value)
{
    mEntries[key].store(PackSourceValue(owner, value));
}

float MappingSourceValues::Read(const MappingSnapshot::Source& from) const
{
    const std::uint64_t entry = mEntries[from.mValueKey].load();
    return PackedOwner(entry) == from.mId ? PackedValue(entry) : from.mPublishedValue;
}

void MappingSourceValues::Store(const MappingSnapshot::Source& from, float value)
{
    std::atomic<std::uint64_t>& entry = mEntries[from.mValueKey];
    const std::uint64_t mine = PackSourceValue(from.mId, value);
    std::uint64_t seen = entry.load();
    while (PackedOwner(seen) == from.mId && !entry.compare_exchange_weak(seen, mine))
    {
    }
}
} // namespace Quilvane::WrapperLib
