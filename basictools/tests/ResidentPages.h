#pragma once
// How much of a range the process really holds, for tests of storage that
// must stay untouched or must be given back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace residentpages
{
/** Pages of [begin, end) mapped in this process, from the present bits of
    /proc/self/pagemap (readable without privileges; file-backed pages count
    only where this process maps them); `failed` is set when the map cannot
    be read. */
inline std::size_t ResidentPages(std::uintptr_t begin, std::uintptr_t end, bool& failed)
{
    failed = false;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const int map = ::open("/proc/self/pagemap", O_RDONLY);
    if (map < 0)
    {
        failed = true;
        return 0;
    }
    std::size_t resident = 0;
    for (std::uintptr_t address = begin / page * page; address < end; address += page)
    {
        std::uint64_t entry = 0;
        const auto offset = static_cast<off_t>(address / page * sizeof(entry));
        if (::pread(map, &entry, sizeof(entry), offset) != static_cast<ssize_t>(sizeof(entry)))
        {
            failed = true;
            break;
        }
        resident += (entry >> 63) & 1u;
    }
    ::close(map);
    return resident;
}

/** How many of the pages under [data, data + bytes) are in memory (mincore);
    all ones when the kernel cannot tell. */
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

/** How many of the pages under [data, data + bytes) hold memory of this
    process's own: present and mapped here alone (pagemap bits 63 and 56).
    Reading fresh anonymous memory maps the system's shared zero page, which
    is present but neither counted as this process's memory nor its alone.
    All ones when the map cannot be read. */
inline std::size_t OwnPages(const void* data, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const int map = ::open("/proc/self/pagemap", O_RDONLY);
    if (map < 0)
        return ~std::size_t(0);
    const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    std::size_t own = 0;
    for (std::uintptr_t address = begin; address < end; address += page)
    {
        std::uint64_t entry = 0;
        const auto offset = static_cast<off_t>(address / page * sizeof(entry));
        if (::pread(map, &entry, sizeof(entry), offset) != static_cast<ssize_t>(sizeof(entry)))
        {
            own = ~std::size_t(0);
            break;
        }
        own += ((entry >> 63) & (entry >> 56)) & 1u;
    }
    ::close(map);
    return own;
}
} // namespace residentpages
