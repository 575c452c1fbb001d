#include "DynamicLibrary.h"

#include "stlutils.h"

#include <cstdio>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace Quilvane
{
namespace
{
/** The shared library inside a plug-in bundle folder:
    "X.vst3" -> "X.vst3/Contents/x86_64-linux/X.so". */
std::string BundleBinaryPath(const std::string& bundlePath)
{
    const std::string folder = bundlePath.substr(0, bundlePath.find_last_not_of('/') + 1);
    const std::string name = stlutils::RemoveExtension(stlutils::GetFileName(folder));
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

/** The loader's pending error text, "" when it has none (reading clears it). */
std::string TakeLoaderError()
{
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string();
}

/** The entry a Linux plug-in bundle exports to be told it has been loaded. */
using BundleEntryFunction = bool (*)(void*);
constexpr const char* kBundleEntryName = "ModuleEntry";

/** A handle set aside by a thread that must not enter the loader. */
struct PendingClose
{
    void* mHandle;
    PendingClose* mNext;
};

// The list is built from constant-initialised objects without destructors, so
// it stays usable while the module's static objects are being destroyed (the
// message loop's destructor closes the list last).
std::mutex gPendingMutex;
PendingClose* gPending = nullptr;
std::size_t gPendingCount = 0;
thread_local bool tClosesDeferred = false;

/** What the search for a module's relocation table looks for and finds: the
    module with a segment holding `mAddress`, or, when `mHeaders` is set, the
    module whose program headers those are. */
struct RelocationSearch
{
    std::uintptr_t mAddress = 0;
    const ElfW(Phdr) * mHeaders = nullptr;
    DynamicLibrary::PageRange mPages;
};

/** The module's own address of a dynamic entry's pointer: glibc rewrites
    them to run-time addresses when it loads a module, other loaders leave
    them relative to the load base. */
std::uintptr_t DynamicAddress(std::uintptr_t base, std::uintptr_t value)
{
    return value >= base ? value : base + value;
}

/** dl_iterate_phdr callback: stops at the module searched for and fills in
    the whole pages of its relocation table. */
int FindRelocationTable(dl_phdr_info* info, std::size_t, void* data)
{
    auto& search = *static_cast<RelocationSearch*>(data);
    const std::uintptr_t base = info->dlpi_addr;
    const ElfW(Phdr)* dynamic = nullptr;
    bool isSearched = search.mHeaders != nullptr && info->dlpi_phdr == search.mHeaders;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_DYNAMIC)
            dynamic = &segment;
        else if (search.mHeaders == nullptr && segment.p_type == PT_LOAD &&
                 search.mAddress - (base + segment.p_vaddr) < segment.p_memsz)
            isSearched = true;
    }
    if (!isSearched)
        return 0;
    if (dynamic == nullptr)
        return 1;
    std::uintptr_t table = 0;
    std::uintptr_t size = 0;
    std::uintptr_t packed = 0;
    std::uintptr_t packedSize = 0;
    for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(base + dynamic->p_vaddr); entry->d_tag != DT_NULL; ++entry)
    {
        switch (entry->d_tag)
        {
        case DT_RELA:
        case DT_REL:
            table = DynamicAddress(base, entry->d_un.d_ptr);
            break;
        case DT_RELASZ:
        case DT_RELSZ:
            size = entry->d_un.d_val;
            break;
        case DT_RELR:
            packed = DynamicAddress(base, entry->d_un.d_ptr);
            break;
        case DT_RELRSZ:
            packedSize = entry->d_un.d_val;
            break;
        case DT_TEXTREL:
            // Pages the loader wrote to are the module's own copies: leave all.
            return 1;
        case DT_FLAGS:
            if ((entry->d_un.d_val & DF_TEXTREL) != 0)
                return 1;
            break;
        default:
            break;
        }
    }
    // The packed relative relocations are read once too: with the other table
    // when one follows the other (a word's alignment apart at most), else the
    // larger of the two.
    if (packed != 0 && packedSize != 0)
    {
        const std::uintptr_t gap = sizeof(ElfW(Addr));
        if (table != 0 && packed >= table + size && packed - (table + size) <= gap)
        {
            size = packed + packedSize - table;
        }
        else if (table != 0 && table >= packed + packedSize && table - (packed + packedSize) <= gap)
        {
            size = table + size - packed;
            table = packed;
        }
        else if (table == 0 || packedSize > size)
        {
            table = packed;
            size = packedSize;
        }
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (table + page - 1) / page * page;
    const std::uintptr_t end = (table + size) / page * page;
    if (table == 0 || end <= begin)
        return 1;
    // Only a table inside one read-only segment of the file.
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = base + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) == 0 && table >= start &&
            table + size <= start + segment.p_filesz)
        {
            search.mPages = {begin, end};
            break;
        }
    }
    return 1;
}

/** Gives the resident pages of a found table back to the system; answers
    them, or nothing when the system refused. */
DynamicLibrary::PageRange GiveBackRelocationPages(const DynamicLibrary::PageRange& pages)
{
    if (pages.Size() != 0 && ::madvise(reinterpret_cast<void*>(pages.mBegin), pages.Size(), MADV_DONTNEED) != 0)
        return {};
    return pages;
}
} // namespace

DynamicLibrary::PageRange DynamicLibrary::RelocationTablePages(const void* address)
{
    RelocationSearch search;
    search.mAddress = reinterpret_cast<std::uintptr_t>(address);
    if (address != nullptr)
        ::dl_iterate_phdr(&FindRelocationTable, &search);
    return search.mPages;
}

DynamicLibrary::PageRange DynamicLibrary::ReleaseRelocationTable(const void* address)
{
    return GiveBackRelocationPages(RelocationTablePages(address));
}

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

void DynamicLibrary::Close()
{
    if (mHandle == nullptr)
        return;
    if (tClosesDeferred)
    {
        std::lock_guard<std::mutex> lock(gPendingMutex);
        gPending = new PendingClose{mHandle, gPending};
        ++gPendingCount;
    }
    else
    {
        ::dlclose(mHandle);
    }
    mHandle = nullptr;
}

void DynamicLibrary::SetClosesDeferredOnThisThread(bool deferred)
{
    tClosesDeferred = deferred;
}

bool DynamicLibrary::AreClosesDeferredOnThisThread()
{
    return tClosesDeferred;
}

std::size_t DynamicLibrary::ClosePending()
{
    if (tClosesDeferred)
        return 0;
    PendingClose* pending = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPendingMutex);
        pending = gPending;
        gPending = nullptr;
        gPendingCount = 0;
    }
    // Closed outside the lock: a library's own destructors may close others.
    // Oldest first, as they would have been closed.
    PendingClose* reversed = nullptr;
    while (pending != nullptr)
    {
        PendingClose* next = pending->mNext;
        pending->mNext = reversed;
        reversed = pending;
        pending = next;
    }
    std::size_t closed = 0;
    while (reversed != nullptr)
    {
        PendingClose* next = reversed->mNext;
        ::dlclose(reversed->mHandle);
        delete reversed;
        reversed = next;
        ++closed;
    }
    return closed;
}

std::size_t DynamicLibrary::PendingCloseCount()
{
    std::lock_guard<std::mutex> lock(gPendingMutex);
    return gPendingCount;
}

bool DynamicLibrary::Load(const char* path, bool isBundle)
{
    // A second load replaces the first library instead of leaking its handle.
    Close();
    mIsBundle = isBundle;
    if (path == nullptr)
        return false;
    if (isBundle)
    {
        // A bundle that cannot be opened leaves the last error as it was.
        mHandle = ::dlopen(BundleBinaryPath(path).c_str(), RTLD_LAZY);
        TakeLoaderError();
        ReleaseLoadedRelocationTable();
        return mHandle != nullptr;
    }
    mHandle = ::dlopen(path, RTLD_LAZY);
    if (mHandle == nullptr)
        mLastError = TakeLoaderError();
    ReleaseLoadedRelocationTable();
    return mHandle != nullptr;
}

void DynamicLibrary::ReleaseLoadedRelocationTable() const
{
    if (mHandle == nullptr)
        return;
        // The module is found by the address of its program headers, compared in
        // the loader's list of modules (dl_iterate_phdr, which walks it under the
        // loader's lock), and its record in the loader (link_map) is never read.
        // That record is allocated and written by whichever thread opened the
        // library first: the bundle and the processor library each open
        // libsndfile at their first use, on threads of their own. Only the
        // loader's internal lock orders that write before a second opener's read,
        // and a race detector cannot see that lock.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 36))
    // glibc names a module's program headers since 2.36 (RTLD_DI_PHDR).
    RelocationSearch search;
    if (::dlinfo(mHandle, RTLD_DI_PHDR, &search.mHeaders) > 0 && search.mHeaders != nullptr)
    {
        ::dl_iterate_phdr(&FindRelocationTable, &search);
        GiveBackRelocationPages(search.mPages);
    }
#else
    // A loader too old to name a module's program headers: its record is read
    // once the open has returned, which the loader's lock orders after the write.
    link_map* module = nullptr;
    if (::dlinfo(mHandle, RTLD_DI_LINKMAP, &module) == 0 && module != nullptr)
        ReleaseRelocationTable(module->l_ld);
#endif
}

void* DynamicLibrary::GetSymbol(const char* name, bool callBundleEntry)
{
    // Without a library the loader would search the whole process instead.
    if (mHandle == nullptr || name == nullptr)
        return nullptr;
    if (mIsBundle)
    {
        if (callBundleEntry)
        {
            TakeLoaderError();
            auto entry = reinterpret_cast<BundleEntryFunction>(::dlsym(mHandle, kBundleEntryName));
            if (entry == nullptr)
            {
                std::puts("Bundle Entry not found");
            }
            else if (!entry(mHandle))
            {
                std::puts("FAILED what happened here ??? ");
                Close();
                return nullptr;
            }
        }
        void* function = ::dlsym(mHandle, name);
        if (function == nullptr)
            std::printf("Function not found %s\n", name);
        TakeLoaderError();
        return function;
    }
    TakeLoaderError();
    void* function = ::dlsym(mHandle, name);
    if (function == nullptr)
        mLastError = TakeLoaderError();
    return function;
}
} // namespace Quilvane
