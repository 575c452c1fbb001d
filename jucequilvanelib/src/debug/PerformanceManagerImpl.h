#pragma once
// The controller's performance manager: audio-block and render-frame records
// pushed without a lock into fixed rings, drained by one process-wide thread
// into a short history and, while a recording runs, into the recording;
// named data points; and a JSON report of one test suite. The thread drains
// every millisecond while a manager records or summarises; otherwise it rests
// until woken, and whoever reads a history or a report first takes what waits
// in the rings.

#include "Utils/PerformanceManager.h"

#include <boost/circular_buffer.hpp>
#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Performance
{
class PerformanceManagerImpl : public IPerformanceManager
{
public:
    /** Records held before the manager thread takes them; a push beyond them is dropped. */
    static constexpr std::size_t kQueueCapacity = 4096;
    /** Room a recording takes at once, so that long recordings do not reallocate. */
    static constexpr std::size_t kRecordingReserve = 1u << 20;
    /** The render ring's records: an editor draws at most a few hundred frames a second,
        so half of it (the wake mark) is seconds of frames. */
    static constexpr std::size_t kRenderQueueCapacity = 1024;
    /** Records in the audio ring that wake the resting manager thread (half of each ring). */
    static constexpr std::size_t kWakeMark = kQueueCapacity / 2;

    PerformanceManagerImpl();
    ~PerformanceManagerImpl() override;
    PerformanceManagerImpl(const PerformanceManagerImpl&) = delete;
    PerformanceManagerImpl& operator=(const PerformanceManagerImpl&) = delete;

    // ---- audio thread: no lock, no allocation
    bool IsAudioStatisticsActive() const override;
    bool PushAudioStatistics(const AudioProcessingStatistics& statistics) override;
    bool IsRunning() const override;

    // ---- render thread (the first frame with a GPU time also sets "First onscreen paint")
    bool PushRenderStatistics(const OpenGLStatistics& statistics) override;

    // ---- named data points (any thread)
    void RecordValue(const std::string& name, const std::string& unit, float value) override;
    void SetNamedDataPoint(const char* name, const char* unit, float value) override;
    bool GetNamedDataPoint(const char* name, const char** unit, float* value) const override;
    /** The unit and value of a name that has been set; nothing for an unknown name. */
    std::optional<std::pair<std::string, float>> FindValue(const std::string& name) const;
    void ClearNamedDataPoints() override;
    /** This manager has no such statistics: both words 0, false. */
    bool GetOptionalStatistics(OptionalStatistics* result) const override;

    // ---- recordings and reports (message thread, console)
    void StartRecording(const char* name) override;
    void StopRecording() override;
    bool DumpStatistics(const char* path, std::uint64_t flags) override;
    /** The report's text. */
    std::string BuildReport(std::uint64_t flags);

    // ---- summaries and histories (any thread but the audio and render threads)
    void SetStatisticsEnabled(bool enabled) override;
    StatisticsSummary<AudioProcessingStatistics> GetAudioStatisticsSummary() const override;
    std::size_t GetAudioHistoryCapacity() const override;
    std::size_t CopyAudioHistory(AudioProcessingStatistics* out, std::size_t maxCount) const override;
    StatisticsSummary<OpenGLStatistics> GetRenderStatisticsSummary() const override;
    std::size_t CopyRenderHistory(OpenGLStatistics* out, std::size_t maxCount) const override;

    /** The manager thread's pass: moves the pending records into the history and the recording. */
    void ProcessPendingStatistics();
    /** The manager thread's pass, after the former: the summaries of the histories (when enabled). */
    void UpdateSummaries();
    /** True while the manager records or summarises: the thread then drains every millisecond. */
    bool IsWatched() const;
    /** Records refused so far because their ring was full (any thread). A report names them. */
    std::uint64_t DroppedAudioRecords() const;
    std::uint64_t DroppedRenderFrames() const;

    /** The process-wide thread's passes so far, and whether it rests now waiting to be woken. */
    static std::uint64_t ManagerThreadPasses();
    static bool ManagerThreadRests();

    /** The report file "perflog.json" in the user's data folder. */
    static std::string DefaultReportPath();

private:
    /** Tests only: holds `mLock`, so that the manager thread takes nothing while the holder's own calls go on. */
    friend struct PerformanceManagerDrainHold;

    struct NamedDataPoint
    {
        char mUnit[2] = {0, 0};
        std::uint16_t mUpdateCount = 0;
        float mValue = 0.0f;
    };
    template <class Record, std::size_t Capacity>
    struct Block
    {
        boost::lockfree::spsc_queue<Record, boost::lockfree::capacity<Capacity>> mQueue;
        boost::circular_buffer<Record> mHistory{100};
        std::vector<Record> mRecording;
        StatisticsSummary<Record> mSummary;
        /** The pusher has woken the thread for this ring since its last drain. */
        std::atomic<bool> mWakePosted{false};
        /** Pushes refused by the full ring, counted by the pusher (lock-free). */
        std::atomic<std::uint64_t> mDropped{0};
        /** Under the lock: `mDropped` when the recording started or was reset. */
        std::uint64_t mDroppedMark = 0;
        /** Under the lock: `mDropped` when the recording stopped (its count ends there). */
        std::uint64_t mDroppedEnd = 0;
    };
    template <class Record, std::size_t Capacity>
    static std::size_t Drain(Block<Record, Capacity>& block, bool recording);
    template <class Record, std::size_t Capacity>
    static bool Push(Block<Record, Capacity>& block, const Record& record);
    /** Under the lock: moves what waits in both rings into the histories and the recordings. */
    void TakePending() const;
    /** Under the lock: empties both recordings; their drop counts start from now. */
    void ClearRecordings();

    std::atomic<bool> mStatisticsEnabled{false};
    /** A recording runs (`mRecordingName` not empty), for the thread's cadence. */
    std::atomic<bool> mRecordingRuns{false};
    mutable std::recursive_mutex mLock;
    std::string mRecordingName;
    std::string mTestName;
    // Mutable: a reader takes the waiting records into the history before it reads.
    mutable Block<AudioProcessingStatistics, kQueueCapacity> mAudio;
    mutable Block<OpenGLStatistics, kRenderQueueCapacity> mRender;
    bool mFirstPaintPending = true;
    std::unordered_map<std::string, NamedDataPoint> mNamedDataPoints;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance
