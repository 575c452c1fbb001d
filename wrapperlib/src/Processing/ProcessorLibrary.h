#pragma once
// Opening a processor library: its entries are resolved and called, and the
// factories that create its processors are handed to the caller. The library
// is opened only by an absolute path (one that the resource lookup found in
// the bundle's folders): a bare or relative name would let the system loader
// pick a library from the host's current folder or its search path.

#include "DynamicLibrary.h"
#include "ProcessorInterface.h"

#include <string>
#include <utility>

namespace Quilvane::WrapperLib
{
/** The factories of one processor library: first the pre-processor's (null
    when the library has none), then the processor's. Both null after a
    failure. The caller owns them and destroys them (deleting destructor)
    before the library is closed. */
using ProcessorFactories = std::pair<Processor::IProcessorFactory*, Processor::IProcessorFactory*>;

/** Opens the library at `path` through `library` (a library it held before is
    closed first) and returns its factories. Never throws; every failure is
    logged in category "process" and gives the empty pair. */
ProcessorFactories LoadProcessorLibrary(DynamicLibrary& library, const std::string& path);

/** The three texts a factory object carries after its interface table. */
std::string GetFactoryVersion(const Processor::IProcessorFactory& factory);
std::string GetFactoryVendor(const Processor::IProcessorFactory& factory);
std::string GetFactoryName(const Processor::IProcessorFactory& factory);
} // namespace Quilvane::WrapperLib
