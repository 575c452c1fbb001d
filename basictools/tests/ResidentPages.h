#pragma once
// How many pages of an address range are mapped in this process, from the
// present bits of /proc/self/pagemap (readable without privileges).

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport
{
/** Resident pages of [begin, end); `failed` is set when the map cannot be read. */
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
} // namespace testsupport
