#include "Params/KeptMapping.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace Quilvane::WrapperLib
{
namespace
{
class MappingPool
{
public:
    const MappingTools::PotardMapping* Keep(const MappingTools::PotardMapping& mapping)
    {
        const std::size_t hash = mapping.Fingerprint();
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto [first, last] = mByHash.equal_range(hash);
        for (auto at = first; at != last; ++at)
            if (at->second->HoldsSameAs(mapping))
                return at->second;
        const MappingTools::PotardMapping* kept = &mMappings.emplace_back(mapping);
        mByHash.emplace(hash, kept);
        return kept;
    }

private:
    std::mutex mMutex;
    // A deque never moves its elements when it grows: the mappings handed out
    // stay valid while the pool lives.
    std::deque<MappingTools::PotardMapping> mMappings;
    std::unordered_multimap<std::size_t, const MappingTools::PotardMapping*> mByHash;
};

// A static object, not a leaked one: the plug-in module is unloaded by its
// host, and its pool goes with it. Holders only point into it and never read
// it when they go.
MappingPool& Pool()
{
    static MappingPool pool;
    return pool;
}
} // namespace

const MappingTools::PotardMapping* KeptMapping::Keep(const PotardMapping& mapping)
{
    return Pool().Keep(mapping);
}

const MappingTools::PotardMapping* KeptMapping::Default()
{
    static const PotardMapping* const linear = Keep(PotardMapping());
    return linear;
}

void KeptMapping::SetCustomMapping(const MappingTools::IPotardMappingCustom& mapping)
{
    PotardMapping changed(*mKept);
    changed.SetCustomMapping(mapping);
    *this = changed;
}

void KeptMapping::SetRange(float minimum, float maximum)
{
    PotardMapping changed(*mKept);
    changed.SetRange(minimum, maximum);
    *this = changed;
}

void KeptMapping::SetUserValues(std::int32_t first, std::int32_t second)
{
    PotardMapping changed(*mKept);
    changed.SetUserValues(first, second);
    *this = changed;
}

void KeptMapping::SetInverted(bool inverted)
{
    PotardMapping changed(*mKept);
    changed.SetInverted(inverted);
    *this = changed;
}
} // namespace Quilvane::WrapperLib
