#pragma once
// The process-wide image manager, as far as the GUI build drives it so far:
// the image-set name that replaces "__SIZE__" in image paths. Setting a
// different name stores it and reloads the images; the same name changes
// nothing. The image cache itself comes with the look-and-feel library.

#include "CSingleton.h"

#include <mutex>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class QuilvaneImageManager : public CSingleton<QuilvaneImageManager>
{
public:
    /** Stores the image set that "__SIZE__" stands for; true when it changed
        (the images are reloaded then). */
    bool SetImageSetName(const std::string& name);
    std::string GetImageSetName() const;
    /** How many times the images were reloaded for a new image set. */
    int GetReloadCount() const;

private:
    mutable std::mutex mMutex;
    std::string mImageSetName;
    int mReloads = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
