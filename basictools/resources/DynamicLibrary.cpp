#include "DynamicLibrary.h"

#include "stlutils.h"

#include <cstdio>
#include <dlfcn.h>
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
} // namespace

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

void DynamicLibrary::Close()
{
    if (mHandle != nullptr)
        ::dlclose(mHandle);
    mHandle = nullptr;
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
