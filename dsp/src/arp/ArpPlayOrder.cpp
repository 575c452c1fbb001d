#include "arp/ArpPlayOrder.h"

#include <algorithm>

namespace Quilvane::engine
{
void RebuildExpanded(const ArpNoteList& held, std::uint32_t octaves, ArpNoteList& expanded)
{
    expanded.Clear();
    for (std::uint32_t r = 0; r < octaves; ++r)
    {
        for (std::uint32_t i = 0; i < held.Size(); ++i)
        {
            ArpNote entry = held[i];
            entry.note = static_cast<std::uint8_t>(entry.note + 12 * r);
            entry.fieldA = 0;
            entry.fieldB = 0.0f;
            expanded.Append(entry);
        }
    }
}

std::uint32_t ArpPlayOrder::LengthFor(std::uint32_t count, std::int32_t mode)
{
    if (mode == 5)
        return 2 * count;
    if (mode == 4)
        return count <= 1 ? count : 2 * count - 2;
    return count;
}

std::uint32_t ArpPlayOrder::Build(const ArpNoteList& expanded, std::int32_t mode)
{
    const std::uint32_t count = expanded.Size();
    std::uint32_t* const first = mIndices.data();
    for (std::uint32_t i = 0; i < count; ++i)
        mIndices[i] = i;
    const auto ascending = [&expanded](std::uint32_t a, std::uint32_t b) {
        return expanded[a].note < expanded[b].note;
    };
    switch (mode)
    {
    case 1:
        std::reverse(first, first + count);
        break;
    case 2:
    case 4:
    case 5:
        std::sort(first, first + count, ascending);
        break;
    case 3:
        std::sort(first, first + count, [&](std::uint32_t a, std::uint32_t b) { return ascending(b, a); });
        break;
    default:
        break;
    }
    mSize = count;
    if (mode == 4 && count > 1)
    {
        // Back down without repeating the two ends.
        for (std::uint32_t i = count - 1; i-- > 1;)
            mIndices[mSize++] = mIndices[i];
    }
    else if (mode == 5)
    {
        for (std::uint32_t i = count; i-- > 0;)
            mIndices[mSize++] = mIndices[i];
    }
    return mSize;
}
} // namespace Quilvane::engine
