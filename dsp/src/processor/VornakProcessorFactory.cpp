#include "processor/VornakProcessorFactory.h"

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include "framework/BackgroundTask.h"

#include "CLog.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>

namespace Quilvane
{
namespace Processor
{
/** The processor this library makes. */
using ProductProcessor = DsplibProcessor<Vornak>;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct VornakProcessorFactoryLayout
{
    static_assert(sizeof(VornakProcessorFactory) == kFactoryObjectSize, "factory object size");
    static_assert(offsetof(VornakProcessorFactory, mVersion) == kFactoryVersionOffset, "version");
    static_assert(offsetof(VornakProcessorFactory, mVendor) == kFactoryVendorOffset, "vendor");
    static_assert(offsetof(VornakProcessorFactory, mProductName) == kFactoryNameOffset, "name");
};
#pragma GCC diagnostic pop

namespace
{
/** Writes a text with its terminating NUL into a zeroed 256-byte field. */
void WriteText(char (&field)[kFactoryTextSize], const char* text)
{
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text, strnlen(text, sizeof(field) - 1));
}

void LogCreateFailure(const char* what) noexcept
{
    try
    {
        CLog::LogParts("external", CLog::kError, "CreateProcessor: exception caught: ", what);
    }
    catch (...)
    {
    }
}

/** An object of this file alone (internal linkage, so no other module's
    symbol can stand in for it): its address names the library that holds
    the engine. */
const char kEngineLibraryAnchor = 0;

/** The engine builds its tables once per process (the oscillators' sine and
    shape tables, the parameter names, the built-in wavetable's records):
    once the library has made an engine it stays loaded until the process
    ends, so that a host that lets its last instance go and makes another
    does not build them again. A library that only handed out a factory
    still unloads with its last close. */
void KeepEngineLibraryLoaded() noexcept
{
    static const bool kept = [] {
        Dl_info info{};
        if (::dladdr(&kEngineLibraryAnchor, &info) == 0 || info.dli_fname == nullptr)
            return false;
        // A reference that is never given back: the library stays mapped.
        return ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}
} // namespace

VornakProcessorFactory::VornakProcessorFactory()
{
    WriteText(mVersion, kVersionText);
    WriteText(mVendor, kVendorText);
    WriteText(mProductName, kProductText);
}

int32_t VornakProcessorFactory::GetInterfaceLevel() noexcept
{
    return kInterfaceLevel;
}

IProcessor* VornakProcessorFactory::CreateProcessor() noexcept
{
    KeepEngineLibraryLoaded();
    try
    {
        IProcessor* processor = ProductProcessor::Create();
        // The process-wide objects the engine's background work uses are made by now: a host
        // that exits with this processor still open ends that work before they are destroyed.
        dsp::BackgroundTask::StopAtExit();
        return processor;
    }
    catch (const std::exception& error)
    {
        LogCreateFailure(error.what());
    }
    catch (...)
    {
        LogCreateFailure("unknown exception");
    }
    return nullptr;
}
} // namespace Processor
} // namespace Quilvane
