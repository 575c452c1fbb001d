#pragma once
// The controller's performance manager: audio-block and render-frame records
// pushed without a lock into fixed rings, drained every millisecond by one
// process-wide thread into a short history and, while a recording runs, into
// the recording; named data points; and a JSON report of one test suite.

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
/** One host block as the processor mixer measured it. */
struct AudioProcessingStatistics
{
    /** Processing time of the whole block, in ms. */
    float mTotalMilliseconds = 0.0f;
    /** Cost of each slot in µs per sample (0 without a measurement); the fourth is never reported. */
    float mMainSlot = 0.0f;
    float mSlotA = 0.0f;
    float mSlotB = 0.0f;
    float mFourthSlot = 0.0f;
    std::uint16_t mSampleCount = 0;
    std::uint16_t mInputCount = 0;
    float mSampleRate = 0.0f;
};

/** The smallest, largest and mean value of each timing column of a history;
    the records' other fields stay 0. */
template <class Record>
struct StatisticsSummary
{
    Record minimum{};
    Record maximum{};
    Record mean{};
};

/** What a report holds (DumpStatistics). */
enum DumpFlags : std::uint64_t
{
    DumpAudioProcessing = 0x1,
    DumpRenderFrames = 0x100,
    DumpNamedDataPoints = 0x10000,
    DumpFromHistory = 0x1000000,
    DumpResetRecording = 0x100000000ull
};

class PerformanceManagerImpl : public IPerformanceManager
{
public:
    /** Records held before the manager thread takes them; a push beyond them is dropped. */
    static constexpr std::size_t kQueueCapacity = 4096;
    /** Room a recording takes at once, so that long recordings do not reallocate. */
    static constexpr std::size_t kRecordingReserve = 1u << 20;

    PerformanceManagerImpl();
    ~PerformanceManagerImpl() override;
    PerformanceManagerImpl(const PerformanceManagerImpl&) = delete;
    PerformanceManagerImpl& operator=(const PerformanceManagerImpl&) = delete;

    // ---- audio thread: no lock, no allocation
    /** True while the manager thread runs (records are taken). */
    bool IsAudioStatisticsActive() const;
    /** Copies the record into the ring; false (dropped) when the ring is full. */
    bool PushAudioStatistics(const AudioProcessingStatistics& statistics);

    // ---- render thread
    void PushOpenGLStatistics(const OpenGLStatistics& statistics) override;

    // ---- named data points (any thread)
    void RecordValue(const std::string& name, const std::string& unit, float value) override;
    /** Stores the value under the name; at most two characters of the unit are kept. */
    void SetNamedDataPoint(const char* name, const char* unit, float value);
    /** The unit and value of a name that has been set; false for an unknown name. */
    std::optional<std::pair<std::string, float>> FindValue(const std::string& name) const;
    void ClearNamedDataPoints();

    // ---- recordings and reports (message thread, console)
    void StartRecording(const char* name);
    void StopRecording();
    /** Writes the report to `path` (the log when null or empty); false when the file cannot be written. */
    bool DumpStatistics(const char* path, std::uint64_t flags);
    /** The report's text. */
    std::string BuildReport(std::uint64_t flags);
    std::size_t GetAudioHistoryCapacity() const;

    // ---- summaries and histories (any thread but the audio and render threads)
    /** Whether the manager thread keeps the summaries up to date (off at construction;
        while off they keep their last values). */
    void SetStatisticsEnabled(bool enabled) { mStatisticsEnabled.store(enabled); }
    StatisticsSummary<AudioProcessingStatistics> GetAudioStatisticsSummary() const;
    StatisticsSummary<OpenGLStatistics> GetRenderStatisticsSummary() const;
    /** Copies the newest min(size, maxCount) records of the audio history, oldest first;
        returns the number of records the history holds. */
    std::size_t CopyAudioHistory(AudioProcessingStatistics* out, std::size_t maxCount) const;
    /** Copies the newest min(size, maxCount) records of the frame history, oldest first;
        returns the number copied. */
    std::size_t CopyRenderHistory(OpenGLStatistics* out, std::size_t maxCount) const;

    /** The manager thread's pass: moves the pending records into the history and the recording. */
    void ProcessPendingStatistics();
    /** The manager thread's pass, after the former: the summaries of the histories (when enabled). */
    void UpdateSummaries();

    /** The report file "perflog.json" in the user's data folder. */
    static std::string DefaultReportPath();

private:
    struct NamedDataPoint
    {
        char mUnit[2] = {0, 0};
        std::uint16_t mUpdateCount = 0;
        float mValue = 0.0f;
    };
    template <class Record>
    struct Block
    {
        boost::lockfree::spsc_queue<Record, boost::lockfree::capacity<kQueueCapacity>> mQueue;
        boost::circular_buffer<Record> mHistory{100};
        std::vector<Record> mRecording;
        StatisticsSummary<Record> mSummary;
    };
    template <class Record>
    std::size_t Drain(Block<Record>& block, bool recording);

    std::atomic<bool> mStatisticsEnabled{false};
    mutable std::recursive_mutex mLock;
    std::string mRecordingName;
    std::string mTestName;
    Block<AudioProcessingStatistics> mAudio;
    Block<OpenGLStatistics> mRender;
    bool mFirstPaintPending = true;
    std::unordered_map<std::string, NamedDataPoint> mNamedDataPoints;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance
