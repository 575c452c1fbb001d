#include "FreshPageMapping.h"

#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Quilvane
{
void* MapFreshPages(std::size_t bytes)
{
    // The system maps no empty range: none is a page of its own.
    void* pages = ::mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
#if defined(__SANITIZE_ADDRESS__)
    // Objects placed here hold the only pointers to heap blocks of their
    // own: the leak checker reads these pages as it reads the heap.
    __lsan_register_root_region(pages, bytes == 0 ? 1 : bytes);
#endif
    return pages;
}

void UnmapFreshPages(void* pages, std::size_t bytes) noexcept
{
    if (pages == nullptr)
        return;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(pages, bytes == 0 ? 1 : bytes);
#endif
    ::munmap(pages, bytes == 0 ? 1 : bytes);
}
} // namespace Quilvane
