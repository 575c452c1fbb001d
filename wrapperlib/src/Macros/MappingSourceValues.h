#pragma once
// The macro sources' last values, as either thread evaluated them: one entry per
// value key of a snapshot's sources (MappingSnapshot::Source::mValueKey), holding
// its owner's id beside the value, so that a snapshot still read after a newer one
// gave the entry to another source never reads that source's value as its own.
// Lock-free on both threads: nothing here allocates, locks or logs.

#include "Macros/MappingSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class MappingSourceValues
{
public:
    /** Every entry owned by no source. */
    MappingSourceValues();
    MappingSourceValues(const MappingSourceValues&) = delete;
    MappingSourceValues& operator=(const MappingSourceValues&) = delete;

    /** Gives the entry `key` to `owner`, holding `value` (the message thread, before it
        publishes the snapshot whose source has that key). */
    void Assign(std::uint32_t key, std::uint32_t owner, float value);
    /** A snapshot source's last value: its entry's while that entry is the source's own,
        else the value it had when its snapshot was published. */
    float Read(const MappingSnapshot::Source& from) const;
    /** Stores a snapshot source's value in its entry, unless a newer snapshot gave that
        entry to another source. */
    void Store(const MappingSnapshot::Source& from, float value);

private:
    std::array<std::atomic<std::uint64_t>, MappingSnapshot::kMaxSources> mEntries{};
};
} // namespace Quilvane::WrapperLib
