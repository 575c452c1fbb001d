#include "Preset/UserSamplesManager.h"

#include "stlutils.h"

namespace Quilvane::WrapperLib
{
std::string UserSamplesManager::UserSamplesFolder()
{
    std::string folder;
    stlutils::GetKnownFolder(0, folder);
    if (folder.empty())
        return {};
    return folder + (folder.back() == '/' ? "" : "/") + "Quilvane/Samples/";
}

std::vector<std::string> UserSamplesManager::GetFileExtensions() const
{
    return {".wav", ".aif", ".aiff", ".flac"};
}

std::int32_t UserSamplesManager::SetSamplePath(const std::string& /*path*/, std::int32_t /*id*/, bool /*apply*/)
{
    return kUnknownId;
}
} // namespace Quilvane::WrapperLib
