#include "VST3/EngineCache.h"

namespace Quilvane::WrapperLib
{
bool EngineCache::SetSubstitute(std::uint32_t paramId, float value)
{
    for (std::size_t index = 0; index < mCount; ++index)
        if (mEntries[index].mParamId == paramId)
        {
            mEntries[index].mValue = value;
            return true;
        }
    if (mCount == kCapacity)
        return false;
    mEntries[mCount++] = {paramId, value};
    return true;
}

bool EngineCache::RemoveSubstitute(std::uint32_t paramId)
{
    for (std::size_t index = 0; index < mCount; ++index)
        if (mEntries[index].mParamId == paramId)
        {
            mEntries[index] = mEntries[--mCount];
            return true;
        }
    return false;
}

std::optional<float> EngineCache::FindSubstitute(std::uint32_t paramId) const
{
    for (std::size_t index = 0; index < mCount; ++index)
        if (mEntries[index].mParamId == paramId)
            return mEntries[index].mValue;
    return std::nullopt;
}
} // namespace Quilvane::WrapperLib
