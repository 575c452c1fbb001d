#pragma once
// Handlers for processor libraries that also supply a pre-processor. Only the
// creation entry is provided so far: a slot of such a library is driven by a
// plain handler over its processor, and the pre-processor is left unused.

#include "Processing/PlugInHandler.h"

#include <memory>
#include <string>

namespace Quilvane::WrapperLib
{
/** The handler of the pre-processor shared by every slot. */
class PrePlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;
};

/** The handler of a slot whose library has a pre-processor factory. */
std::unique_ptr<PlugInHandler> CreateMultiPlugInHandler(const std::string& name, std::int32_t instrumentIndex,
                                                        const ProcessorFactories& factories,
                                                        std::unique_ptr<PrePlugInHandler>& sharedPreHandler,
                                                        IPerformanceManager* performanceManager);
} // namespace Quilvane::WrapperLib
