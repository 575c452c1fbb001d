#include "Processing/ProcessorLibrary.h"

#include "CLog.h"

#include <cstring>
#include <fstream>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kCategory = "process";
constexpr const char* kProcessorEntry = "GetProcessorFactory";
constexpr const char* kPreProcessorEntry = "GetPreProcessorFactory";

/** A factory text, read up to its NUL and never beyond its 256 bytes. */
std::string FactoryText(const Processor::IProcessorFactory& factory, std::size_t offset)
{
    const char* text = reinterpret_cast<const char*>(&factory) + offset;
    return std::string(text, strnlen(text, Processor::kFactoryTextSize));
}

bool FileCanBeRead(const std::string& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    const bool good = file.good();
    file.close();
    return good;
}

ProcessorFactories Load(DynamicLibrary& library, const std::string& path)
{
    // DynamicLibrary::Load releases an earlier library itself; doing it here
    // first keeps the old library from staying open through a failed check.
    if (library.IsLoaded())
        library.Load(nullptr, false);

    CLog::LogParts(kCategory, CLog::kNotice, "Loading PlugIn ", path, "...");
    if (path.empty() || path[0] != '/' || !FileCanBeRead(path))
    {
        CLog::LogParts(kCategory, CLog::kError, "Library not found - Path = ", path);
        return {};
    }
    if (!library.Load(path.c_str(), false))
    {
        CLog::LogParts(kCategory, CLog::kError, "Library not loaded - Path = ", path,
                       " Error : ", library.GetLastError());
        return {};
    }
    CLog::LogParts(kCategory, CLog::kInfo, "Loaded.");

    auto processorEntry =
        reinterpret_cast<Processor::GetProcessorFactoryFunction>(library.GetSymbol(kProcessorEntry, true));
    if (processorEntry == nullptr)
    {
        // Reported before the optional entry is looked up, so that the error
        // text is the one about the missing required entry.
        CLog::LogParts(kCategory, CLog::kError, "Factory Create Error : ", library.GetLastError());
        return {};
    }
    Processor::GetProcessorFactoryFunction preProcessorEntry = nullptr;
    if (library.IsLoaded())
        preProcessorEntry =
            reinterpret_cast<Processor::GetProcessorFactoryFunction>(library.GetSymbol(kPreProcessorEntry, true));
    CLog::LogParts(kCategory, CLog::kInfo, "Factory Create Ptr found.");

    Processor::IProcessorFactory* preProcessorFactory = preProcessorEntry != nullptr ? preProcessorEntry() : nullptr;
    Processor::IProcessorFactory* processorFactory = processorEntry();
    if (processorFactory == nullptr)
    {
        CLog::LogParts(kCategory, CLog::kError, "ERROR : Factory could not be created");
        delete preProcessorFactory;
        return {};
    }
    CLog::LogParts(kCategory, CLog::kInfo, "Factory loaded");
    CLog::LogParts(kCategory, CLog::kInfo, " -- Version : ", GetFactoryVersion(*processorFactory));
    CLog::LogParts(kCategory, CLog::kInfo, " -- Vendor  : ", GetFactoryVendor(*processorFactory));
    CLog::LogParts(kCategory, CLog::kInfo, " -- Name    : ", GetFactoryName(*processorFactory));
    return {preProcessorFactory, processorFactory};
}
} // namespace

ProcessorFactories LoadProcessorLibrary(DynamicLibrary& library, const std::string& path)
{
    try
    {
        return Load(library, path);
    }
    catch (...)
    {
        CLog::LogParts(kCategory, CLog::kError, "ERROR : exception caught");
        return {};
    }
}

std::string GetFactoryVersion(const Processor::IProcessorFactory& factory)
{
    return FactoryText(factory, Processor::kFactoryVersionOffset);
}

std::string GetFactoryVendor(const Processor::IProcessorFactory& factory)
{
    return FactoryText(factory, Processor::kFactoryVendorOffset);
}

std::string GetFactoryName(const Processor::IProcessorFactory& factory)
{
    return FactoryText(factory, Processor::kFactoryNameOffset);
}
} // namespace Quilvane::WrapperLib
