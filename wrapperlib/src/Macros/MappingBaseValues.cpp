#include "Macros/MappingBaseValues.h"

#include "CLog.h"
#include "Params/ParamIds.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
bool MappingBaseValues::Set(std::uint32_t id, float value)
{
    const auto found =
        std::find_if(mValues.begin(), mValues.end(), [id](const Entry& entry) { return entry.first == id; });
    if (found == mValues.end())
    {
        mValues.emplace_back(id, value);
        return true;
    }
    const bool changed = found->second != value;
    found->second = value;
    return changed;
}

std::optional<float> MappingBaseValues::Find(std::uint32_t id) const
{
    for (const auto& [key, base] : mValues)
        if (key == id)
            return base;
    return std::nullopt;
}

float MappingBaseValues::GetOrAdd(std::uint32_t id, float fallback)
{
    if (const std::optional<float> base = Find(id))
        return *base;
    mValues.emplace_back(id, fallback);
    return fallback;
}

void MappingBaseValues::CopyTo(std::vector<Entry>& out) const
{
    const std::size_t count = mValues.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (mValues.size() != count)
        {
            CLog::LogParts("parameters", CLog::kError, "Base Value size change during the process. Previous size was:'",
                           count, "', new size is:'", mValues.size(), "'");
            if (mValues.size() < count)
                return;
        }
        out.push_back(mValues[i]);
    }
}

void MappingBaseValues::ForgetSlot(std::uint32_t slot)
{
    mValues.erase(std::remove_if(mValues.begin(), mValues.end(),
                                 [slot](const Entry& entry) { return SlotOfParamId(entry.first) == slot; }),
                  mValues.end());
}
} // namespace Quilvane::WrapperLib
