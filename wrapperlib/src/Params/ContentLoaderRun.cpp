#include "Params/ContentLoader.h"

#include "CLog.h"

#include <sys/stat.h>

namespace Quilvane::WrapperLib
{
// The parse run of the contents file. The section readers (constants, tables,
// the "vst" section and its parameter blocks) are not part of this library yet:
// until they are, a run reports the file as not loaded-successfully (state 2)
// rather than leaving an empty descriptor set that looks loaded.
std::int32_t ContentLoader::Run(const std::string& hostName)
{
    mHostName = hostName;
    struct stat info;
    if (mFileName.empty() || ::stat(mFileName.c_str(), &info) != 0 || mInfo.mDescriptors == nullptr)
    {
        CLog::LogParts("description", CLog::kError, "[XML] File not initialized, unlock and exit.");
        return kFailed;
    }
    mInfo.mContentsPath = mFileName;
    CLog::LogParts("description", CLog::kError, "[XML] Contents sections cannot be read yet: ", mFileName);
    return kFailed;
}
} // namespace Quilvane::WrapperLib
