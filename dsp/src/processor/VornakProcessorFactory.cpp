#include "processor/VornakProcessorFactory.h"

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include "CLog.h"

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
    try
    {
        return ProductProcessor::Create();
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
