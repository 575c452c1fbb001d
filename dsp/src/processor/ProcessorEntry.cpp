#include "processor/ProcessorEntry.h"

#include "processor/VornakProcessorFactory.h"

#include <dlfcn.h>

#include <new>

namespace
{
/** The engine builds its tables once per process (the oscillators' sine and
    shape tables, the parameter names, the built-in wavetable's records):
    once the library has handed out a factory it stays loaded until the
    process ends, so that a host that lets its last instance go and makes
    another does not build them again. */
void StayLoaded() noexcept
{
    static const bool kept = [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&GetProcessorFactory), &info) == 0 || info.dli_fname == nullptr)
            return false;
        // A reference that is never given back: the library stays mapped.
        return ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}
} // namespace

extern "C" __attribute__((visibility("default"))) Quilvane::Processor::IProcessorFactory* GetProcessorFactory() noexcept
{
    StayLoaded();
    return new (std::nothrow) Quilvane::Processor::VornakProcessorFactory();
}
