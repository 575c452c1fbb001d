#include "Utils/QuilvaneImageManager.h"

namespace Quilvane::JuceQuilvaneLib
{
bool QuilvaneImageManager::SetImageSetName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (name == mImageSetName)
        return false;
    mImageSetName = name;
    // No image is cached yet: a reload only counts.
    ++mReloads;
    return true;
}

std::string QuilvaneImageManager::GetImageSetName() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImageSetName;
}

int QuilvaneImageManager::GetReloadCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mReloads;
}
} // namespace Quilvane::JuceQuilvaneLib
