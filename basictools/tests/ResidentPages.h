#pragma once
// How much of a block the process really holds: the pages under it that are
// in memory (mincore), for tests of storage that must stay untouched.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace residentpages
{
/** How many of the pages under [data, data + bytes) are in memory; all ones
    when the kernel cannot tell. */
inline std::size_t ResidentPages(const void* data, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
        return ~std::size_t(0);
    std::size_t n = 0;
    for (unsigned char r : resident)
        n += r & 1u;
    return n;
}
} // namespace residentpages
