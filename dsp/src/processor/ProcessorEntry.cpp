#include "processor/ProcessorEntry.h"

#include "processor/VornakProcessorFactory.h"

#include <new>

extern "C" __attribute__((visibility("default"))) Quilvane::Processor::IProcessorFactory* GetProcessorFactory() noexcept
{
    return new (std::nothrow) Quilvane::Processor::VornakProcessorFactory();
}
