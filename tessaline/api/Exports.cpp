// The eleven exported functions. Each checks its handle against the current
// instance and lets no exception out: a failure inside leaves the call
// without effect.

#include "HandleRegistry.h"
#include "ParserImpl.h"

#include <memory>

namespace
{
using Tessaline::ParserImpl;

/** The instance the library serves; one per process, used from one thread at a time. */
Tessaline::HandleRegistry<ParserImpl> gInstances;

/** The instance behind a handle that is the current one; null for any other handle. */
ParserImpl* CurrentInstance(ParserImpl* handle)
{
    return gInstances.find(handle);
}

/** The current instance when it may be changed: not refused, and not in the middle of its own parse. */
ParserImpl* IdleInstance(ParserImpl* handle)
{
    ParserImpl* instance = CurrentInstance(handle);
    return instance != nullptr && !instance->isParsing() ? instance : nullptr;
}

/** Frees an instance that is no longer current, or lets it free itself when its parse returns. */
void ReleaseInstance(ParserImpl* instance)
{
    if (instance->isParsing())
        instance->retire();
    else
        delete instance;
}

template <class Call>
void Guarded(Call call) noexcept
{
    try
    {
        call();
    }
    catch (...)
    {
        // Nothing may unwind into the caller, which need not be C++ at all.
    }
}
} // namespace

extern "C" {
TESSALINE_API ParserImpl* create()
{
    try
    {
        // Made before the current instance is touched: if the working directory
        // cannot be read, nothing changes.
        auto fresh = std::make_unique<ParserImpl>();
        ParserImpl* previous = nullptr;
        ParserImpl* handle = gInstances.add(fresh.release(), previous);
        if (previous != nullptr)
            ReleaseInstance(previous);
        return handle;
    }
    catch (...)
    {
        return nullptr;
    }
}

TESSALINE_API void destroy(ParserImpl* handle)
{
    if (ParserImpl* instance = gInstances.remove(handle))
        ReleaseInstance(instance);
}

TESSALINE_API void addListener(ParserImpl* handle, Tessaline::IParseListener* listener)
{
    if (ParserImpl* instance = IdleInstance(handle))
        Guarded([&] { instance->addListener(listener); });
}

TESSALINE_API void removeListener(ParserImpl* handle, Tessaline::IParseListener* listener)
{
    if (ParserImpl* instance = IdleInstance(handle))
        Guarded([&] { instance->removeListener(listener); });
}

TESSALINE_API void clear(ParserImpl* handle)
{
    if (ParserImpl* instance = IdleInstance(handle))
        Guarded([&] { instance->clear(); });
}

TESSALINE_API void parseFile(ParserImpl* handle, const char* path)
{
    ParserImpl* instance = IdleInstance(handle);
    if (instance == nullptr)
        return;
    Guarded([&] { instance->parseFile(path); });
    // Destroyed or replaced by a listener during the parse.
    if (instance->isRetired())
        delete instance;
}

TESSALINE_API void getOriginalDirectory(ParserImpl* handle, char* buffer)
{
    ParserImpl* instance = CurrentInstance(handle);
    if (instance != nullptr && buffer != nullptr)
        Guarded([&] { instance->writeOriginalDirectory(buffer); });
}

TESSALINE_API uint64_t getErrorCount(ParserImpl* handle)
{
    const ParserImpl* instance = CurrentInstance(handle);
    return instance != nullptr ? instance->errorCount() : 0;
}

TESSALINE_API uint64_t getWarningCount(ParserImpl* handle)
{
    const ParserImpl* instance = CurrentInstance(handle);
    return instance != nullptr ? instance->warningCount() : 0;
}

TESSALINE_API void getIncludeFiles(ParserImpl* handle, char* buffer)
{
    ParserImpl* instance = CurrentInstance(handle);
    if (instance != nullptr && buffer != nullptr)
        Guarded([&] { instance->writeIncludeFiles(buffer); });
}

TESSALINE_API void getDefines(ParserImpl* handle, char* buffer)
{
    ParserImpl* instance = CurrentInstance(handle);
    if (instance != nullptr && buffer != nullptr)
        Guarded([&] { instance->writeDefines(buffer); });
}
}
