// The eleven exported functions. Each checks its handle against the current
// instance and lets no exception out: a failure inside leaves the call
// without effect.

#include "ParserImpl.h"

#include <memory>

namespace
{
using Tessaline::ParserImpl;

/** The instance the library serves; one per process, used from one thread at a time. */
ParserImpl* gCurrentInstance = nullptr;

bool IsCurrentInstance(const ParserImpl* handle)
{
    return handle != nullptr && handle == gCurrentInstance;
}

/** The current instance when it may be changed: not refused, and not in the middle of its own parse. */
ParserImpl* IdleInstance(ParserImpl* handle)
{
    return IsCurrentInstance(handle) && !handle->isParsing() ? handle : nullptr;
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
        ParserImpl* previous = gCurrentInstance;
        gCurrentInstance = fresh.release();
        if (previous != nullptr)
            ReleaseInstance(previous);
        return gCurrentInstance;
    }
    catch (...)
    {
        return nullptr;
    }
}

TESSALINE_API void destroy(ParserImpl* handle)
{
    if (!IsCurrentInstance(handle))
        return;
    gCurrentInstance = nullptr;
    ReleaseInstance(handle);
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
    if (IsCurrentInstance(handle) && buffer != nullptr)
        Guarded([&] { handle->writeOriginalDirectory(buffer); });
}

TESSALINE_API uint64_t getErrorCount(ParserImpl* handle)
{
    return IsCurrentInstance(handle) ? handle->errorCount() : 0;
}

TESSALINE_API uint64_t getWarningCount(ParserImpl* handle)
{
    return IsCurrentInstance(handle) ? handle->warningCount() : 0;
}

TESSALINE_API void getIncludeFiles(ParserImpl* handle, char* buffer)
{
    if (IsCurrentInstance(handle) && buffer != nullptr)
        Guarded([&] { handle->writeIncludeFiles(buffer); });
}

TESSALINE_API void getDefines(ParserImpl* handle, char* buffer)
{
    if (IsCurrentInstance(handle) && buffer != nullptr)
        Guarded([&] { handle->writeDefines(buffer); });
}
}
