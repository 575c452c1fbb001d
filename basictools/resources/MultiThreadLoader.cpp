#include "MultiThreadLoader.h"

#include "CLog.h"

#include <exception>
#include <map>
#include <mutex>

namespace Quilvane
{
namespace
{
struct Entry
{
    std::mutex mutex;
    std::int32_t outcome = MultiThreadLoader::kNotLoaded;
};

struct Registry
{
    std::mutex mutex;
    std::map<std::string, Entry> entries; // nodes never move, so entries stay put
};

Registry& GetRegistry()
{
    // Destroyed with the module that holds this code: a plug-in host that
    // loads and unloads the module must get the registry's memory back. Loads
    // run only while a user of the module lives, never during its unloading.
    static Registry registry;
    return registry;
}
} // namespace

MultiThreadLoader::~MultiThreadLoader() = default;

std::int32_t MultiThreadLoader::Load(const std::string& fileName, const std::string& argument)
{
    Registry& registry = GetRegistry();
    std::unique_lock<std::mutex> registryLock(registry.mutex);
    Entry& entry = registry.entries[fileName];
    // Entries are never erased: the registry is released before the entry is
    // waited for. Never both held at once: a Run that loads another file takes
    // the registry while its own entry is held, and a caller waiting here for
    // that entry with the registry held would stop both for good.
    registryLock.unlock();
    std::lock_guard<std::mutex> entryLock(entry.mutex);

    if (entry.outcome != kNotLoaded)
        return entry.outcome;

    mFileName = fileName;
    try
    {
        entry.outcome = Run(argument);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", fileName, " : ", error.what());
        entry.outcome = kFailed;
    }
    catch (...)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", fileName);
        entry.outcome = kFailed;
    }
    return entry.outcome;
}

void MultiThreadLoader::Forget(const std::string& fileName)
{
    Registry& registry = GetRegistry();
    std::unique_lock<std::mutex> registryLock(registry.mutex);
    const auto found = registry.entries.find(fileName);
    if (found == registry.entries.end())
        return;
    // Entries are never erased, so the registry need not be held while waiting.
    Entry& entry = found->second;
    registryLock.unlock();
    std::lock_guard<std::mutex> entryLock(entry.mutex);
    if (entry.outcome == kFailed)
        entry.outcome = kNotLoaded;
}
} // namespace Quilvane
