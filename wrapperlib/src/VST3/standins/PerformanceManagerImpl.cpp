#include "VST3/standins/PerformanceManagerImpl.h"

namespace Quilvane::JuceQuilvaneLib::Performance
{
void PerformanceManagerImpl::RecordValue(const std::string& name, const std::string& unit, float value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTimings[name] = {unit, value};
}

std::optional<std::pair<std::string, float>> PerformanceManagerImpl::FindValue(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTimings.find(name);
    if (found == mTimings.end())
        return std::nullopt;
    return found->second;
}
} // namespace Quilvane::JuceQuilvaneLib::Performance
