#include "vst3platform/ModuleEntry.h"

#include "DynamicLibrary.h"
#include "vst3platform/MessageLoop.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

std::mutex gEntryMutex;
int gEntryCount = 0;
std::atomic<void*> gModuleHandle{nullptr};

// The module's relocation table is read once, by the loader, before any of
// the module's static objects is made; its pages go back to the system here,
// whichever host loaded the module.
const Quilvane::DynamicLibrary::PageRange gReleasedRelocations =
    Quilvane::DynamicLibrary::ReleaseRelocationTable (reinterpret_cast<const void*> (&gEntryCount));

} // namespace

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void* sharedLibraryHandle)
{
    std::lock_guard<std::mutex> lock (gEntryMutex);
    if (gEntryCount++ == 0)
        gModuleHandle = sharedLibraryHandle;
    return true;
}

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit ()
{
    {
        std::lock_guard<std::mutex> lock (gEntryMutex);
        // An unbalanced exit is refused rather than driving the count negative.
        if (gEntryCount == 0)
            return false;
        if (--gEntryCount > 0)
            return true;
        gModuleHandle = nullptr;
    }
    // The host unloads the module or exits next: a teardown it did not wait
    // for finishes first, and the message thread it left running ends.
    Quilvane::Vst3Platform::SettleMessageLoop (Quilvane::Vst3Platform::kSettleWaitMs);
    return true;
}

namespace Quilvane {
namespace Vst3Platform {

void* GetModuleHandle ()
{
    return gModuleHandle.load ();
}

std::string GetModulePath ()
{
    Dl_info info{};
    if (dladdr (reinterpret_cast<void*> (&GetModulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

} // namespace Vst3Platform
} // namespace Quilvane
