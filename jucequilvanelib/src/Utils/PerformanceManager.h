#pragma once
// The controller's performance manager as the rest of the system sees it:
// audio-block and render-frame records, their summaries and short histories,
// named measurements, recordings and the JSON report.

#include "Utils/ScopedTimer.h"

#include <cstddef>
#include <cstdint>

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

/** One frame that the editor's OpenGL context rendered: seven timings, all in ms. */
struct OpenGLStatistics
{
    /** From the start of the previous frame to the start of this one (0 for the first). */
    float mFrameInterval = 0.0f;
    /** This frame's work, from after the frame-rate pause to after the buffer swap. */
    float mFrameTime = 0.0f;
    /** Waiting for the message thread's lock (0 when the frame did not need it). */
    float mMessageLockWait = 0.0f;
    /** Painting the components into the frame's image. */
    float mRepaint = 0.0f;
    /** The root view's OpenGL drawing. */
    float mRenderOpenGL = 0.0f;
    /** Flushing and swapping the buffers. */
    float mSwapBuffers = 0.0f;
    /** GPU time of an earlier frame's drawing (0 until the first timer query answered). */
    float mGpu = 0.0f;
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

/** A two-word result that a manager may fill with statistics of its own. */
struct OptionalStatistics
{
    std::uint64_t mFirst = 0;
    std::uint64_t mSecond = 0;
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

class IPerformanceManager : public IPerformanceRecorder
{
public:
    /** Whether the summaries follow the histories (while off they keep their last values). */
    virtual void SetStatisticsEnabled(bool enabled) = 0;
    /** True while records are taken; the audio thread asks before it builds one. */
    virtual bool IsAudioStatisticsActive() const = 0;
    /** Audio thread: a copy into a fixed ring; false (dropped) when the ring is full. */
    virtual bool PushAudioStatistics(const AudioProcessingStatistics& statistics) = 0;
    virtual StatisticsSummary<AudioProcessingStatistics> GetAudioStatisticsSummary() const = 0;
    /** The audio history's capacity in records (about one second of blocks). */
    virtual std::size_t GetAudioHistoryCapacity() const = 0;
    /** Copies the newest min(size, maxCount) records of the audio history, oldest first;
        returns the number of records the history holds. */
    virtual std::size_t CopyAudioHistory(AudioProcessingStatistics* out, std::size_t maxCount) const = 0;
    /** True while the thread that drains the records runs. */
    virtual bool IsRunning() const = 0;
    /** Render thread: a copy into a fixed ring; false (dropped) when the ring is full. */
    virtual bool PushRenderStatistics(const OpenGLStatistics& statistics) = 0;
    virtual StatisticsSummary<OpenGLStatistics> GetRenderStatisticsSummary() const = 0;
    /** Copies the newest min(size, maxCount) records of the frame history, oldest first;
        returns the number copied. */
    virtual std::size_t CopyRenderHistory(OpenGLStatistics* out, std::size_t maxCount) const = 0;
    /** Stores the value under the name; at most two characters of the unit are kept. */
    virtual void SetNamedDataPoint(const char* name, const char* unit, float value) = 0;
    /** For a known name: points `unit` at its two unit characters (not terminated) and sets
        `value`, true when it has been set; an unknown name leaves both and answers false. */
    virtual bool GetNamedDataPoint(const char* name, const char** unit, float* value) const = 0;
    virtual void ClearNamedDataPoints() = 0;
    /** Fills the two words when the manager has such statistics; false otherwise. */
    virtual bool GetOptionalStatistics(OptionalStatistics* result) const = 0;
    virtual void StartRecording(const char* name) = 0;
    virtual void StopRecording() = 0;
    /** Writes the report to `path` (the log when null or empty); false when the file cannot be written. */
    virtual bool DumpStatistics(const char* path, std::uint64_t flags) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib::Performance
