#include "Processing/PrePlugInHandler.h"

#include "CLog.h"

namespace Quilvane::WrapperLib
{
std::unique_ptr<PlugInHandler> CreateMultiPlugInHandler(const std::string& name, std::int32_t instrumentIndex,
                                                        const ProcessorFactories& factories,
                                                        std::unique_ptr<PrePlugInHandler>& sharedPreHandler,
                                                        IPerformanceManager* performanceManager)
{
    (void)sharedPreHandler;
    CLog::LogParts("process", CLog::kError, "Pre-processor of ", name,
                   " is not driven: handlers for pre-processors are not available, the processor runs alone");
    return std::make_unique<PlugInHandler>(name, instrumentIndex, factories.second, performanceManager);
}
} // namespace Quilvane::WrapperLib
