#include "FreshPageMapping.h"

#include "Sanitizers.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if !defined(ORVELLA_ADDRESS_SANITIZER)
#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>
#endif

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstdint>
#endif

namespace Quilvane
{
namespace
{
constexpr const char* kTransparentHugePages = "/sys/kernel/mm/transparent_hugepage";

void* MapPages(void* at, std::size_t bytes, int protection, int flags)
{
    return ::mmap(at, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
}

/** The word a setting file of the system's transparent huge pages has
    chosen (in brackets: "always [madvise] never"); "?" when the file cannot
    be read or chooses none, empty when there is no such file. */
std::string ChosenSetting(const std::string& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? std::string() : std::string("?");
    char text[256];
    const ssize_t length = ::read(descriptor, text, sizeof text);
    ::close(descriptor);
    if (length <= 0)
        return "?";
    const std::string_view words(text, static_cast<std::size_t>(length));
    const std::size_t first = words.find('[');
    const std::size_t last = words.find(']', first);
    if (first == std::string_view::npos || last == std::string_view::npos)
        return "?";
    return std::string(words.substr(first + 1, last - first - 1));
}

#if defined(MADV_NOHUGEPAGE)
/** What the system's settings say of huge pages unasked: not read yet, or
    read and their answer. Made by a constant expression, without a guard. */
enum HugePagesRead : int
{
    kNotRead,
    kUnasked,
    kOnlyAsked,
};
std::atomic<int> hugePagesRead{kNotRead};

/** SystemMakesHugePagesUnasked for the system's own settings, read at the
    first mapping. Threads making their first mappings at once each read them
    (to the same answer) rather than wait for the one reading, and a process
    forked while one read them reads them again: none waits. */
bool HugePagesUnasked()
{
    int read = hugePagesRead.load(std::memory_order_relaxed);
    if (read == kNotRead)
    {
        read = SystemMakesHugePagesUnasked(kTransparentHugePages) ? kUnasked : kOnlyAsked;
        hugePagesRead.store(read, std::memory_order_relaxed);
    }
    return read == kUnasked;
}
#endif

/** Keeps the pages out of transparent huge pages where the system may give
    them unasked: a first write then brings in one small page, not a whole
    huge one zero-filled on the thread that writes, and the pages not written
    stay out of memory. Where it gives them only to mappings that ask for them
    (or never), the advice is left out: it is a call for every mapping made. */
void* SmallPagesOnly(void* pages, std::size_t bytes)
{
#if defined(MADV_NOHUGEPAGE)
    if (HugePagesUnasked())
        static_cast<void>(::madvise(pages, bytes, MADV_NOHUGEPAGE));
#endif
    return pages;
}

#if defined(ORVELLA_ADDRESS_SANITIZER)
// Objects placed in fresh pages hold the only pointers to heap blocks of their
// own: the leak checker reads the pages as it reads the heap. It reads the
// process's list of mappings once for each region it is given, at every check,
// so that with a region per mapping a check of a process holding a few hundred
// took seconds. The pages are mapped instead inside one address range reserved
// once and given to the checker as one region (it skips the parts that cannot
// be read); pages given back become inaccessible again and their address is not
// handed out twice. Once the range is used up, each mapping is a region of its
// own.
// Every mapping is followed by a page that cannot be touched (the next one of
// the range, never handed out, or one mapped so past the range), as a heap
// block is by a red zone: a write or read past the end stops the program.
constexpr std::size_t kCheckedRangeBytes = std::size_t(1) << 40;

struct CheckedRange
{
    CheckedRange() : page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
    {
        void* reserved = MapPages(nullptr, kCheckedRangeBytes, PROT_NONE, MAP_NORESERVE);
        if (reserved == MAP_FAILED)
            return;
        base = static_cast<char*>(reserved);
        __lsan_register_root_region(reserved, kCheckedRangeBytes);
    }

    std::size_t Rounded(std::size_t bytes) const { return (bytes + page - 1) / page * page; }

    const std::size_t page;
    char* base = nullptr;
    std::atomic<std::size_t> used{0};
};

CheckedRange& Range()
{
    static CheckedRange range;
    return range;
}

bool InRange(const CheckedRange& range, const void* pages)
{
    const auto at = reinterpret_cast<std::uintptr_t>(pages);
    const auto base = reinterpret_cast<std::uintptr_t>(range.base);
    return range.base != nullptr && at >= base && at - base < kCheckedRangeBytes;
}
#else
// A process makes and gives back the same mappings over and over: every
// instance of a plug-in maps its voices' buffers, and the next instance asks
// for the same sizes once the last one is gone. Mappings given back are kept
// (a bounded number, their pages returned to the system first, so that they
// read as zeros again and hold no memory) and handed out again for the next
// request of the same number of pages, without a new mapping or its advice.
// A mapping kept keeps the advice it was made with. Neither making nor giving
// back waits for the list's lock: when another thread holds it, a request gets
// a new mapping and pages given back are unmapped. (That also keeps a process
// forked while another thread held the lock from waiting for it for ever.)
// The list is in the order the mappings were given back; once full, a mapping
// given back takes the place of as many of those given back longest ago as it
// needs, which are unmapped: sizes no longer asked for (after a change of
// block length or sample rate) make room for newer ones. A kept mapping holds
// no memory, but still its address space, its page tables where the kernel
// keeps them, and its commit charge where the system counts one.
// An instance of the processor library gives back some 570 mappings (its
// voices' rows and controller values): the list holds all of one instance.
// The system's huge-page settings are read once, at the first mapping. A
// system switched to "always" later gets mappings without the advice, new
// ones and the kept ones handed out again alike: there a first write may
// zero-fill a whole huge page (unadvised neighbours merge, so that even small
// mappings can fill one), on whatever thread writes. Reading them again costs
// some 30 calls (a file for each page size) where the advice saved is one,
// and nothing here knows when an instance is set up.
constexpr std::size_t kMostKept = 1024;
constexpr std::size_t kMostKeptBytes = std::size_t(256) << 20;

struct KeptMappings
{
    struct Mapping
    {
        void* pages;
        std::size_t length; // whole pages
    };

    std::mutex lock;
    std::atomic<std::size_t> count{0}; // read without the lock only as a hint
    std::size_t bytes = 0;
    bool closed = false;
    Mapping mappings[kMostKept]{};
};

// The list is made by a constant expression, so it lies in the library's
// zeroed data from its load: nothing is made or allocated at load or at the
// first mapping, and with nothing to destroy it stays valid while statics are
// torn down (pages may be given back then) and until the library is unloaded.
static_assert(std::is_trivially_destructible_v<KeptMappings>, "the list is never destroyed");
static_assert((KeptMappings(), true), "the list is made by a constant expression");
KeptMappings freshPagesKept;

/** Unmaps the kept mappings when the library holding them is unloaded (a
    host that loads it again starts a list of its own), and keeps none after. */
struct KeptMappingsRelease
{
    ~KeptMappingsRelease()
    {
        const std::lock_guard<std::mutex> hold(freshPagesKept.lock);
        freshPagesKept.closed = true;
        const std::size_t count = freshPagesKept.count.load(std::memory_order_relaxed);
        for (std::size_t at = 0; at < count; ++at)
            ::munmap(freshPagesKept.mappings[at].pages, freshPagesKept.mappings[at].length);
        freshPagesKept.bytes = 0;
        freshPagesKept.count.store(0, std::memory_order_relaxed);
    }
};

KeptMappings& Kept()
{
    // The release is made at the first mapping: statics made before it are
    // destroyed after it and give their pages back to a list given up (the
    // pages are unmapped); those made after it are destroyed before it.
    static const KeptMappingsRelease release{};
    return freshPagesKept;
}

/** Whether a list of `count` mappings has room for one more. */
bool RoomForOneMore(std::size_t count) noexcept
{
    return count < kMostKept;
}

/** A kept mapping of exactly `length` bytes of whole pages, or null (also
    when another thread holds the list). */
void* TakeKept(std::size_t length)
{
    KeptMappings& kept = Kept();
    if (kept.count.load(std::memory_order_relaxed) == 0)
        return nullptr;
    const std::unique_lock<std::mutex> hold(kept.lock, std::try_to_lock);
    if (!hold.owns_lock())
        return nullptr;
    const std::size_t count = kept.count.load(std::memory_order_relaxed);
    // The newest of that length; the rest stay in their order.
    for (std::size_t at = count; at-- > 0;)
    {
        if (kept.mappings[at].length != length)
            continue;
        void* const pages = kept.mappings[at].pages;
        std::copy(kept.mappings + at + 1, kept.mappings + count, kept.mappings + at);
        kept.bytes -= length;
        kept.count.store(count - 1, std::memory_order_relaxed);
        return pages;
    }
    return nullptr;
}

/** Keeps `pages` (`length` bytes of whole pages, at most kMostKeptBytes,
    already read as zeros) for a later request, in place of the mappings kept
    longest ago where the list is full (those are unmapped); false when the
    list is busy or closed. */
bool Keep(void* pages, std::size_t length) noexcept
{
    KeptMappings& kept = Kept();
    std::unique_lock<std::mutex> hold(kept.lock, std::try_to_lock);
    if (!hold.owns_lock() || kept.closed)
        return false;
    const std::size_t count = kept.count.load(std::memory_order_relaxed);
    std::size_t oldest = 0;
    std::size_t bytes = kept.bytes;
    while (!RoomForOneMore(count - oldest) || bytes + length > kMostKeptBytes)
    {
        // The list is not empty here: one mapping alone is within both bounds.
        ::munmap(kept.mappings[oldest].pages, kept.mappings[oldest].length);
        bytes -= kept.mappings[oldest].length;
        ++oldest;
    }
    // The mappings left move to the front. Where none is given up there is
    // nothing to move (and std::copy may not copy a range onto itself).
    if (oldest != 0)
        std::copy(kept.mappings + oldest, kept.mappings + count, kept.mappings);
    kept.mappings[count - oldest] = {pages, length};
    kept.bytes = bytes + length;
    kept.count.store(count - oldest + 1, std::memory_order_relaxed);
    return true;
}

/** Whether a mapping of `length` bytes of whole pages can be kept at all:
    one larger than the list's bytes is unmapped at once, without its advice. */
bool RoomToKeep(std::size_t length) noexcept
{
    return length <= kMostKeptBytes;
}
#endif
} // namespace

std::size_t WholePages(std::size_t bytes) noexcept
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

bool SystemMakesHugePagesUnasked(const std::string& folder)
{
    // The size that has no setting of its own (before multi-size huge pages,
    // the only one) follows "enabled"; each size's own setting may be
    // "always", or "inherit" that one. A size without one is not for these
    // mappings (the shared memory's sizes). What cannot be read, and a
    // missing "enabled", may be "always".
    const std::string chosen = ChosenSetting(folder + "/enabled");
    if (chosen.empty() || chosen == "?" || chosen == "always")
        return true;
    DIR* const sizes = ::opendir(folder.c_str());
    if (sizes == nullptr)
        return true;
    bool unasked = false;
    while (const dirent* entry = ::readdir(sizes))
    {
        const std::string_view name(entry->d_name);
        if (name.rfind("hugepages-", 0) != 0)
            continue;
        const std::string own = ChosenSetting(folder + "/" + std::string(name) + "/enabled");
        if (own == "?" || own == "always")
        {
            unasked = true;
            break;
        }
    }
    ::closedir(sizes);
    return unasked;
}

void* MapFreshPages(std::size_t bytes)
{
    // The system maps no empty range: none is a page of its own.
    const std::size_t length = bytes == 0 ? 1 : bytes;
#if defined(ORVELLA_ADDRESS_SANITIZER)
    CheckedRange& range = Range();
    const std::size_t rounded = range.Rounded(length);
    if (range.base != nullptr && range.used.load(std::memory_order_relaxed) < kCheckedRangeBytes)
    {
        // The page after the mapping stays as reserved, inaccessible.
        const std::size_t at = range.used.fetch_add(rounded + range.page, std::memory_order_relaxed);
        if (at + rounded + range.page <= kCheckedRangeBytes)
        {
            void* pages = MapPages(range.base + at, rounded, PROT_READ | PROT_WRITE, MAP_FIXED);
            if (pages == MAP_FAILED)
                throw std::bad_alloc();
            return SmallPagesOnly(pages, rounded);
        }
    }
#else
    if (void* const pages = TakeKept(WholePages(length)))
        return pages;
#endif
#if defined(ORVELLA_ADDRESS_SANITIZER)
    void* pages = MapPages(nullptr, rounded + range.page, PROT_READ | PROT_WRITE, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    if (::mprotect(static_cast<char*>(pages) + rounded, range.page, PROT_NONE) != 0)
    {
        ::munmap(pages, rounded + range.page);
        throw std::bad_alloc();
    }
    __lsan_register_root_region(pages, length);
    return SmallPagesOnly(pages, rounded);
#else
    void* pages = MapPages(nullptr, length, PROT_READ | PROT_WRITE, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return SmallPagesOnly(pages, length);
#endif
}

void UnmapFreshPages(void* pages, std::size_t bytes) noexcept
{
    if (pages == nullptr)
        return;
    const std::size_t length = bytes == 0 ? 1 : bytes;
#if defined(ORVELLA_ADDRESS_SANITIZER)
    CheckedRange& range = Range();
    if (InRange(range, pages))
    {
        // The pages go back to the system; their addresses stay reserved.
        const std::size_t rounded = range.Rounded(length);
        MapPages(pages, rounded, PROT_NONE, MAP_FIXED | MAP_NORESERVE);
        return;
    }
    __lsan_unregister_root_region(pages, length);
    ::munmap(pages, range.Rounded(length) + range.page);
    return;
#else
    // The pages go back to the system before the mapping is kept: a later
    // request reads zeros, and the kept mapping holds no memory.
    const std::size_t whole = WholePages(length);
    if (RoomToKeep(whole) && ::madvise(pages, whole, MADV_DONTNEED) == 0 && Keep(pages, whole))
        return;
#endif
    ::munmap(pages, length);
}
} // namespace Quilvane
