#pragma once
// The host object a processor receives at initialisation and calls back.

#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** The host's callbacks (slot order is binary interface). */
class IProcessorHandler
{
public:
    /** Log types: kLogWarning and kLogError are written at those levels, any
        other type as a notice. */
    static constexpr int32_t kLogNotice = 0;
    static constexpr int32_t kLogWarning = 1;
    static constexpr int32_t kLogError = 2;

    /** Slot 0: writes the text into the host's log (category "external"). */
    virtual void Log(const char* text, int32_t type) = 0;
    /** Slot 1: writes the bytes to a dump file of the host. */
    virtual void DumpData(const void* data, uint64_t size) = 0;
    /** Slots 2 and 3. */
    virtual ~IProcessorHandler() = default;
};

static_assert(sizeof(IProcessorHandler) == 8, "interface table only");
} // namespace Processor
} // namespace Quilvane
