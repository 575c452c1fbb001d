#pragma once
// The controller's performance manager, with the face that processor hosting
// pushes its audio-block statistics through.

#include "Processing/IPerformanceManager.h"
#include "debug/PerformanceManagerImpl.h"

namespace Quilvane::WrapperLib
{
class ControllerPerformanceManager : public JuceQuilvaneLib::Performance::PerformanceManagerImpl,
                                     public IPerformanceManager
{
public:
    // Written out, not defaulted: value-initialisation (`T()`) would
    // otherwise zero the whole object first, making the render ring's pages
    // resident in every instance although only an open editor writes them.
    ControllerPerformanceManager() {}
    using PerformanceManagerImpl::PushAudioStatistics;
    void RecordValue(const std::string& name, const std::string& unit, float value) override
    {
        PerformanceManagerImpl::RecordValue(name, unit, value);
    }
    bool IsRecordingStatistics() override { return IsAudioStatisticsActive(); }
    /** Audio thread: a copy into the manager's ring, nothing else. */
    bool PushAudioStatistics(const AudioStatistics& statistics) override
    {
        JuceQuilvaneLib::Performance::AudioProcessingStatistics record;
        record.mTotalMilliseconds = statistics.mProcessingMilliseconds;
        record.mMainSlot = statistics.mLaneCosts[0];
        record.mSlotA = statistics.mLaneCosts[1];
        record.mSlotB = statistics.mLaneCosts[2];
        record.mFourthSlot = statistics.mLaneCosts[3];
        record.mSampleCount = statistics.mFrameCount;
        record.mInputCount = statistics.mInputBusCount;
        record.mSampleRate = statistics.mSampleRate;
        return PerformanceManagerImpl::PushAudioStatistics(record);
    }
};
} // namespace Quilvane::WrapperLib
