#include "framework/FreshBlocks.h"

#include "Sanitizers.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include <sys/mman.h>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace Quilvane::dsp
{
namespace
{
/** The address range reserved once for all chunks: inaccessible and free
    of charge until a chunk of it is first handed out. */
constexpr std::size_t kReservedBytes = std::size_t(512) * 1024 * 1024;
constexpr std::uint32_t kChunkCount = static_cast<std::uint32_t>(kReservedBytes / kFreshChunkBytes);
constexpr std::uint32_t kNoChunk = ~0u;
/** The smallest page the system maps (chunks are whole numbers of any
    larger one). */
constexpr std::uintptr_t kPageBytes = 4096;

#if defined(ORVELLA_ADDRESS_SANITIZER)
/** Under the address checker every block is followed by this many bytes
    marked unreadable (in the checker's shadow only: the pages themselves are
    not touched), as is the tail its size is rounded up by, so an overrun
    into the next block is reported as one of the heap's would be. */
constexpr std::uint32_t kGuardBytes = 64;
#else
constexpr std::uint32_t kGuardBytes = 0;
#endif

/** The bytes a block of `bytes` takes from its chunk, its guard included. */
std::uint32_t CarvedBytes(std::size_t bytes)
{
    const auto rounded = static_cast<std::uint32_t>(
        bytes == 0 ? kFreshBlockAlignment : (bytes + kFreshBlockAlignment - 1) & ~(kFreshBlockAlignment - 1));
    return rounded + kGuardBytes;
}

struct Chunk
{
    /** Blocks handed out and not yet released. */
    std::uint32_t live;
    /** Bytes handed out from the chunk's start since it was last zeroed. */
    std::uint32_t used;
};

/** The whole state: constant-initialised and never destroyed, so blocks may
    be released at any point of the process's end. */
struct Arena
{
    std::mutex lock;
    std::atomic<char*> base{nullptr};
    bool reserveFailed = false;
    /** Chunks made accessible so far (from the range's start). */
    std::uint32_t opened = 0;
    /** The chunk blocks of each kind are carved from. */
    std::uint32_t current[kFreshKindCount] = {kNoChunk, kNoChunk};
    /** Zeroed chunks with no block, ready to be carved again. */
    std::uint32_t freeCount = 0;
    std::uint32_t freeList[kChunkCount];
    Chunk chunks[kChunkCount];
};

static_assert(std::is_trivially_destructible_v<Arena>, "the arena outlives every block");
Arena gArena;

char* ChunkStart(std::uint32_t index)
{
    return gArena.base.load(std::memory_order_relaxed) + std::size_t(index) * kFreshChunkBytes;
}

/** The range, reserved on first use; null when the system refused it. */
char* Base()
{
    char* base = gArena.base.load(std::memory_order_relaxed);
    if (base != nullptr || gArena.reserveFailed)
        return base;
    void* range = ::mmap(nullptr, kReservedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED)
    {
        gArena.reserveFailed = true;
        return nullptr;
    }
#if defined(ORVELLA_ADDRESS_SANITIZER)
    // Blocks here may hold the only pointers to heap blocks: the leak checker
    // reads the opened chunks as it reads the heap (it skips the parts of the
    // range that cannot be read). One region for the whole range: the checker
    // reads the list of the process's mappings once per region at each check.
    __lsan_register_root_region(range, kReservedBytes);
#endif
    gArena.base.store(static_cast<char*>(range), std::memory_order_release);
    return static_cast<char*>(range);
}

/** A chunk with nothing carved from it: a released one, else the next one
    of the range made accessible; kNoChunk when neither can be had. */
std::uint32_t TakeChunk()
{
    if (gArena.freeCount > 0)
        return gArena.freeList[--gArena.freeCount];
    if (gArena.opened == kChunkCount)
        return kNoChunk;
    const std::uint32_t index = gArena.opened;
    if (::mprotect(ChunkStart(index), kFreshChunkBytes, PROT_READ | PROT_WRITE) != 0)
        return kNoChunk;
    ++gArena.opened;
    return index;
}

/** Gives a chunk's pages back to the system: they read as zeros again. */
void ZeroChunk(std::uint32_t index)
{
    Chunk& chunk = gArena.chunks[index];
    if (chunk.used > 0)
        ::madvise(ChunkStart(index), kFreshChunkBytes, MADV_DONTNEED);
    chunk.used = 0;
}
} // namespace

void* AllocateFreshBlock(std::size_t bytes, FreshKind kind) noexcept
{
    if (bytes > kFreshBlockMaxBytes)
        return nullptr;
    const std::uint32_t size = CarvedBytes(bytes);
    std::lock_guard<std::mutex> guard(gArena.lock);
    if (Base() == nullptr)
        return nullptr;
    std::uint32_t& current = gArena.current[static_cast<std::uint32_t>(kind)];
    if (current == kNoChunk || gArena.chunks[current].used + size > kFreshChunkBytes)
    {
        // The full chunk keeps its blocks; its last release frees it.
        const std::uint32_t next = TakeChunk();
        if (next == kNoChunk)
            return nullptr;
        current = next;
    }
    Chunk& chunk = gArena.chunks[current];
    char* block = ChunkStart(current) + chunk.used;
    chunk.used += size;
    ++chunk.live;
#if defined(ORVELLA_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(block + bytes, size - bytes);
#endif
    return block;
}

bool IsFreshBlock(const void* block) noexcept
{
    const char* base = gArena.base.load(std::memory_order_acquire);
    const auto* at = static_cast<const char*>(block);
    return base != nullptr && at >= base && at < base + kReservedBytes;
}

std::uint32_t FreshBlockNumber(const void* block) noexcept
{
    static_assert(kReservedBytes / kFreshBlockAlignment < kFreshBlockNumberLimit, "a number fits in 30 bits");
    const char* base = gArena.base.load(std::memory_order_relaxed);
    return static_cast<std::uint32_t>(std::size_t(static_cast<const char*>(block) - base) / kFreshBlockAlignment) + 1;
}

void* FreshBlockAt(std::uint32_t number) noexcept
{
    return gArena.base.load(std::memory_order_relaxed) + std::size_t(number - 1) * kFreshBlockAlignment;
}

bool ReleaseFreshBlock(void* block, std::size_t bytes) noexcept
{
    if (!IsFreshBlock(block))
        return false;
#if defined(ORVELLA_ADDRESS_SANITIZER)
    // The place may be carved again, in other sizes, once its chunk is free.
    ASAN_UNPOISON_MEMORY_REGION(block, CarvedBytes(bytes));
#endif
    // Pages no other block shares read as zeros again from here on.
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + kPageBytes - 1) & ~(kPageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPageBytes - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    std::lock_guard<std::mutex> guard(gArena.lock);
    const auto index =
        static_cast<std::uint32_t>(std::size_t(static_cast<char*>(block) - ChunkStart(0)) / kFreshChunkBytes);
    Chunk& chunk = gArena.chunks[index];
    if (--chunk.live > 0)
        return true;
    ZeroChunk(index);
    if (std::find(std::begin(gArena.current), std::end(gArena.current), index) == std::end(gArena.current))
        gArena.freeList[gArena.freeCount++] = index;
    return true;
}
} // namespace Quilvane::dsp
