#pragma once
// The controller's performance manager as processor hosting uses it: a table
// of named timings and a queue of audio statistics. Only the operations the
// handlers and the mixer call are declared here; the controller's
// implementation provides them.

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
/** One host block as the mixer measured it. */
struct AudioStatistics
{
    float mProcessingMilliseconds = 0.0f;
    /** Render cost of each lane (0 for a lane that did not render). */
    float mLaneCosts[4] = {};
    std::uint16_t mFrameCount = 0;
    std::uint16_t mInputBusCount = 0;
    float mSampleRate = 0.0f;
};

class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;

    /** Stores a named value with its unit ("ms", "s") in the table of timings. */
    virtual void RecordValue(const std::string& name, const std::string& unit, float value) = 0;

    /** Whether audio statistics are being recorded. */
    virtual bool IsRecordingStatistics() = 0;

    /** Appends a block's statistics to the recording; false when its queue is
        full. Called on the audio thread: must not block or allocate. */
    virtual bool PushAudioStatistics(const AudioStatistics& statistics)
    {
        (void)statistics;
        return false;
    }
};
} // namespace Quilvane::WrapperLib
