#include "FreshPageMapping.h"

#include <new>

#include <sys/mman.h>

namespace Quilvane
{
void* MapFreshPages(std::size_t bytes)
{
    // The system maps no empty range: none is a page of its own.
    void* pages = ::mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return pages;
}

void UnmapFreshPages(void* pages, std::size_t bytes) noexcept
{
    if (pages != nullptr)
        ::munmap(pages, bytes == 0 ? 1 : bytes);
}
} // namespace Quilvane
