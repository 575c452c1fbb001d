#pragma once
// The order in which the arpeggiator walks its expanded note list.

#include "arp/ArpNoteList.h"

#include <array>
#include <cstdint>

namespace Quilvane::engine
{
/** Rebuilds `expanded` from `held` repeated over `octaves` (1 to 4) octaves,
    each repeat 12 semitones higher; notes beyond the list's capacity are
    refused. */
void RebuildExpanded(const ArpNoteList& held, std::uint32_t octaves, ArpNoteList& expanded);

/** Indices into the expanded list in the order of an `ArpMode` 0 to 5, in
    fixed storage (at most twice the list's capacity). */
class ArpPlayOrder
{
public:
    /** Rebuilds the order for `mode` over `expanded`; answers its length. */
    std::uint32_t Build(const ArpNoteList& expanded, std::int32_t mode);

    /** The length an order of `mode` has over `count` entries: count, 2 count
        for mode 5, 2 count - 2 (1 for one entry) for mode 4. */
    static std::uint32_t LengthFor(std::uint32_t count, std::int32_t mode);

    std::uint32_t Size() const { return mSize; }
    std::uint32_t operator[](std::uint32_t i) const { return mIndices[i]; }

private:
    std::array<std::uint32_t, 2 * ArpNoteList::kCapacity> mIndices{};
    std::uint32_t mSize = 0;
};
} // namespace Quilvane::engine
