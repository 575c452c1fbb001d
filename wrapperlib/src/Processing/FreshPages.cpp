#include "Processing/FreshPages.h"

#include <sys/mman.h>

namespace Quilvane::WrapperLib
{
void* MapFreshPages(std::size_t bytes)
{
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
} // namespace Quilvane::WrapperLib
