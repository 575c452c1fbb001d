#include "Content/ProcessorDescriptors.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"

#include <filesystem>

namespace Quilvane::WrapperLib
{
namespace
{
void LogProcessorNotFound(std::string_view instanceName)
{
    CLog::LogParts("description", CLog::kError, "ProcessorDescriptors: processor not found: ", instanceName);
}

/** The next list state's number, unique in the process (never 0). */
std::uint64_t NewVersion()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

ProcessorDescriptors::ProcessorDescriptors() : mVersion(NewVersion())
{
}

std::int32_t ProcessorDescriptors::Add(const std::string& libraryPath, const std::string& instanceName, bool isMain,
                                       std::uint64_t reading)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ProcessorDescriptor descriptor;
    descriptor.mLibraryPath = libraryPath;
    descriptor.mInstanceName = instanceName;
    descriptor.mIndex = static_cast<std::int32_t>(mDescriptors.size());
    descriptor.mIsMain = isMain;
    // Room first: the two lists never differ in length.
    if (mReadings.capacity() == mReadings.size())
        mReadings.reserve(2 * mReadings.size() + 1);
    mDescriptors.push_back(std::move(descriptor));
    mReadings.push_back(reading);
    mVersion.store(NewVersion(), std::memory_order_release);
    return mDescriptors.back().mIndex;
}

const ProcessorDescriptor* ProcessorDescriptors::FindByInstance(std::string_view instanceName) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mInstanceName == instanceName)
            return &descriptor;
    return nullptr;
}

bool ProcessorDescriptors::Contains(const std::string& instanceName) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return FindByInstance(instanceName) != nullptr;
}

ProcessorDescriptor ProcessorDescriptors::GetMainProcessor() const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const ProcessorDescriptor& descriptor : mDescriptors)
            if (descriptor.mIsMain)
                return descriptor;
    }
    CLog::LogParts("description", CLog::kError, "ProcessorDescriptors: main processor not found.");
    return {};
}

ProcessorDescriptor ProcessorDescriptors::GetProcessorByInstance(const std::string& instanceName) const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (const ProcessorDescriptor* found = FindByInstance(instanceName))
            return *found;
    }
    LogProcessorNotFound(instanceName);
    return {};
}

std::int32_t ProcessorDescriptors::GetIndexByInstance(const std::string& instanceName) const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (const ProcessorDescriptor* found = FindByInstance(instanceName))
            return found->mInstanceName.empty() ? -1 : found->mIndex;
    }
    LogProcessorNotFound(instanceName);
    return -1;
}

std::int32_t ProcessorDescriptors::GetIndexByInstance(std::string_view instanceName, ProcessorIndexMemo& memo) const
{
    // The memo's answer is the one a look-up made when it was filled gives, and the
    // list has not changed since: no descriptor is read without the mutex.
    if (memo.mVersion == mVersion.load(std::memory_order_acquire) && memo.mName == instanceName)
        return memo.mIndex;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (const ProcessorDescriptor* found = FindByInstance(instanceName))
        {
            memo.mVersion = mVersion.load(std::memory_order_relaxed);
            memo.mName.assign(instanceName);
            memo.mIndex = found->mInstanceName.empty() ? -1 : found->mIndex;
            return memo.mIndex;
        }
    }
    LogProcessorNotFound(instanceName);
    return -1;
}

std::vector<ProcessorDescriptor> ProcessorDescriptors::GetAll() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptors;
}

std::size_t ProcessorDescriptors::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptors.size();
}

void ProcessorDescriptors::TruncateTo(std::size_t size)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (size < mDescriptors.size())
    {
        mDescriptors.resize(size);
        mReadings.resize(size);
        mVersion.store(NewVersion(), std::memory_order_release);
    }
}

std::uint64_t ProcessorDescriptors::NewReading()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ProcessorDescriptors::RemoveAddedBy(std::uint64_t reading)
{
    // The list stays tight: a descriptor after a removed one moves down and takes its
    // new position as its index. Only the list itself is renumbered: parameters already
    // set up by another read keep the old index, so removal is consistent only
    // when the removed descriptors are the last ones. Each move is logged as an error
    // (after the mutex is released).
    if (reading == 0)
        return;
    std::vector<std::string> moved;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::size_t kept = 0;
        for (std::size_t index = 0; index < mDescriptors.size(); ++index)
        {
            if (mReadings[index] == reading)
                continue;
            if (kept != index)
            {
                mDescriptors[kept] = std::move(mDescriptors[index]);
                mReadings[kept] = mReadings[index];
                moved.push_back(mDescriptors[kept].mInstanceName);
            }
            mDescriptors[kept].mIndex = static_cast<std::int32_t>(kept);
            ++kept;
        }
        if (kept == mDescriptors.size())
            return;
        mDescriptors.resize(kept);
        mReadings.resize(kept);
        mVersion.store(NewVersion(), std::memory_order_release);
    }
    for (const std::string& name : moved)
        CLog::LogParts("description", CLog::kError, "ProcessorDescriptors: processor '", name,
                       "' moved down after a read's processors were removed; "
                       "parameters already set up for it keep the old index");
}

namespace
{
[[noreturn]] void RefuseLibraryPath(const std::string& path, const std::string& why)
{
    const std::string message = "Processor library '" + path + "' refused: " + why;
    CLog::LogParts("description", CLog::kError, message);
    QUILVANE_THROW(message);
}

/** True when `path` is `folder` itself or lies below it (both canonical). */
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        if (f->empty())
            continue; // a trailing separator of the folder
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}
} // namespace

namespace
{
/** The library below `root` (canonical), refused when it leads out of `root`. */
std::filesystem::path ResolveInside(const std::filesystem::path& root, const std::filesystem::path& folderPart,
                                    const std::string& libName, const std::string& written)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path candidate = root / folderPart / ("lib" + libName + ".so");
    // weakly_canonical follows the symbolic links of the part that exists, so a
    // link that leads out of the bundle shows up here.
    const fs::path resolved = fs::weakly_canonical(candidate, error);
    if (error || !IsInside(resolved, root))
        RefuseLibraryPath(written, "it lies outside the bundle");
    return resolved;
}
} // namespace

std::string ResolveProcessorLibraryPath(const std::string& libPath, const std::string& libName,
                                        const std::string& resourcesFolder)
{
    namespace fs = std::filesystem;
    const std::string written = libPath + "/lib" + libName + ".so";
    // The contents file may only name engines shipped in the bundle: a library
    // loaded from anywhere else would run foreign code inside the host.
    if (libName.empty() || libName.find('/') != std::string::npos || libName.find('\\') != std::string::npos ||
        libName == "." || libName == "..")
        RefuseLibraryPath(written, "the library name must be a plain name");
    const fs::path folderPart(libPath);
    if (folderPart.is_absolute())
        RefuseLibraryPath(written, "absolute library folders are not allowed");
    for (const fs::path& part : folderPart)
        if (part == "..")
            RefuseLibraryPath(written, "library folders may not climb with '..'");

    const std::string root = resourcesFolder.empty() ? Resources::GetInstance()->GetResourcesFolder() : resourcesFolder;
    if (root.empty())
        RefuseLibraryPath(written, "the bundle's resources folder is unknown");
    std::error_code error;
    const fs::path canonicalRoot = fs::weakly_canonical(fs::path(root), error);
    if (error)
        RefuseLibraryPath(written, "the bundle's resources folder cannot be resolved");
    // The bundle installs its libraries beside its module, in the binary
    // folder next to the resources ("Contents/x86_64-linux"); a library found
    // there wins over one in the resources folder itself.
    const fs::path binaryFolder = fs::weakly_canonical(canonicalRoot.parent_path() / kBundleBinaryFolder, error);
    if (!error && fs::is_directory(binaryFolder, error))
    {
        const fs::path beside = ResolveInside(binaryFolder, folderPart, libName, written);
        if (fs::exists(beside, error))
            return beside.string();
    }
    return ResolveInside(canonicalRoot, folderPart, libName, written).string();
}
} // namespace Quilvane::WrapperLib
