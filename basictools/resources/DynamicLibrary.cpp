#include "DynamicLibrary.h"

#include "stlutils.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>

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
} // namespace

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
        return mHandle != nullptr;
    }
    mHandle = ::dlopen(path, RTLD_LAZY);
    if (mHandle == nullptr)
        mLastError = TakeLoaderError();
    return mHandle != nullptr;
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
