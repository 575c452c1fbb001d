#pragma once
// The controller's performance manager: a table of named timings under a
// mutex. Audio and OpenGL frame statistics are not recorded by this
// implementation.

#include "Processing/IPerformanceManager.h"
#include "Utils/PerformanceManager.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::Performance
{
class PerformanceManagerImpl : public WrapperLib::IPerformanceManager, public IPerformanceManager
{
public:
    /** Both faces' named measurements. */
    void RecordValue(const std::string& name, const std::string& unit, float value) override;
    bool IsRecordingStatistics() override { return false; }
    void PushOpenGLStatistics(const OpenGLStatistics& /*statistics*/) override {}

    /** The value recorded under a name, with its unit. */
    std::optional<std::pair<std::string, float>> FindValue(const std::string& name) const;

private:
    mutable std::mutex mMutex;
    std::map<std::string, std::pair<std::string, float>> mTimings;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance
