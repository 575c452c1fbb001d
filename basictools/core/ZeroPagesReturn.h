#pragma once
// Giving back pages that hold nothing but zeros. A constructor that sets up a
// large object in fresh pages (MapFreshPages) may write zeros where the pages
// already held them (an index set to 0, a flag set to false), and each such
// write brings a whole page into memory. Returned, such a page reads as zeros
// again and takes memory only when it is next written.

#include <cstddef>

namespace Quilvane
{
/** Gives back to the system every whole page from `first` to `first + bytes`
    that is in memory and holds only zero bytes; the pages read as zeros
    afterwards, as before. Answers the bytes given back. The memory must be
    private anonymous pages (those of MapFreshPages) that no other thread reads
    or writes during the call: right after a constructor, before anyone else
    knows the object. Not for the audio thread. */
std::size_t ReturnZeroPages(void* first, std::size_t bytes) noexcept;
} // namespace Quilvane
