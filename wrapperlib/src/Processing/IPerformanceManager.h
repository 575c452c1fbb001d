#pragma once
// The controller's performance manager as the processor handlers use it: a
// table of named timings. Only the operations the handlers call are declared
// here; the controller's implementation provides them.

#include <string>

namespace Quilvane::WrapperLib
{
class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;

    /** Stores a named value with its unit ("ms", "s") in the table of timings. */
    virtual void RecordValue(const std::string& name, const std::string& unit, float value) = 0;

    /** Whether audio statistics are being recorded. */
    virtual bool IsRecordingStatistics() = 0;
};
} // namespace Quilvane::WrapperLib
