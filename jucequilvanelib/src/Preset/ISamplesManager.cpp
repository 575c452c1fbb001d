#include "Preset/ISamplesManager.h"

#include <array>
#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
std::string ISamplesManager::ErrorCodeToText(std::int32_t status)
{
    static constexpr std::array<const char*, 11> kTexts{"Success",
                                                        "Internal error",
                                                        "Indexer not found",
                                                        "Path not found in indexer",
                                                        "Path doesn't exist on filesystem",
                                                        "Invalid folder path format",
                                                        "File not found on filesystem",
                                                        "Invalid filename format",
                                                        "Invalid node dependency",
                                                        "Empty sample",
                                                        "Path to sample file is too long"};
    if (status < 0 || static_cast<std::size_t>(status) >= kTexts.size())
        return {};
    return kTexts[static_cast<std::size_t>(status)];
}

std::string ISamplesManager::SamplePathFromBytes(const std::string& bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

std::string ISamplesManager::SampleBytesFromPath(const std::string& path)
{
    std::string bytes = path.substr(0, kSamplePathBytes - 1);
    bytes.resize(kSamplePathBytes, '\0');
    return bytes;
}

std::string ISamplesManager::FileToRead(const std::string& path) const
{
    namespace fs = std::filesystem;
    if (path.empty() || fs::path(path).is_absolute())
        return path;
    std::string resolved;
    if (CheckSample(path, resolved) == kAccepted && fs::path(resolved).is_absolute())
        return resolved;
    const std::string folder = GetSamplesFolder();
    return folder.empty() ? path : (fs::path(folder) / path).string();
}
} // namespace Quilvane::JuceQuilvaneLib
