#include "ZeroPagesReturn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace Quilvane
{
namespace
{
/** Whether the page at `page` holds only zero bytes. Read word by word without
    the address checker: an object in the pages may have parts it poisons (the
    unused tail of a table), which are plain memory all the same. */
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address", "hwaddress")))
#endif
bool PageHoldsOnlyZeros(const unsigned char* page, std::size_t pageBytes) noexcept
{
    const auto* word = reinterpret_cast<const volatile std::uint64_t*>(page);
    const std::size_t words = pageBytes / sizeof(std::uint64_t);
    for (std::size_t at = 0; at < words; ++at)
        if (word[at] != 0)
            return false;
    return true;
}
} // namespace

std::size_t ReturnZeroPages(void* first, std::size_t bytes) noexcept
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (first == nullptr || pageSize <= 0)
        return 0;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    // Only pages that lie wholly within the bytes: a page shared with other
    // memory may be written by whoever owns that.
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end <= begin)
        return 0;
    const std::size_t pages = (end - begin) / page;
    // Pages not in memory hold nothing to give back, and reading them would
    // only map the system's zero page for nothing.
    std::vector<unsigned char> resident;
    try
    {
        resident.resize(pages);
    }
    catch (...)
    {
        return 0;
    }
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
        return 0;
    std::size_t returned = 0;
    std::size_t runStart = 0;
    std::size_t runLength = 0;
    const auto giveBack = [&] {
        if (runLength == 0)
            return;
        const std::size_t length = runLength * page;
        if (::madvise(reinterpret_cast<void*>(begin + runStart * page), length, MADV_DONTNEED) == 0)
            returned += length;
        runLength = 0;
    };
    for (std::size_t index = 0; index < pages; ++index)
    {
        const bool zero = (resident[index] & 1u) != 0 &&
                          PageHoldsOnlyZeros(reinterpret_cast<const unsigned char*>(begin + index * page), page);
        if (!zero)
        {
            giveBack();
            continue;
        }
        if (runLength == 0)
            runStart = index;
        ++runLength;
    }
    giveBack();
    return returned;
}
} // namespace Quilvane
